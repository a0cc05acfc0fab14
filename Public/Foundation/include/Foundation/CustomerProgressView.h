#pragma once

// A progress bar drawn from a background picture and a fill picture of the
// same size, each stretched between fixed end caps; the fill grows from the
// left with value / maxValue. GUI thread only.

#include <QPixmap>
#include <QWidget>

class CustomerProgressView : public QWidget
{
    Q_OBJECT
public:
    explicit CustomerProgressView(QWidget* parent = nullptr);

    QPixmap bgImage() const { return m_bgImage; }
    void setBgImage(const QPixmap& image);
    QPixmap fillImage() const { return m_fillImage; }
    void setFillImage(const QPixmap& image);
    float redianLength() const { return m_redianLength; }
    void setRedianLength(float length);
    float maxValue() const { return m_maxValue; }
    // The rate follows at the next setValue.
    void setMaxValue(float value) { m_maxValue = value; }
    float value() const { return m_value; }
    // Also sets the rate to value / maxValue (0, the range start, for a
    // maximum of 0) and redraws.
    void setValue(float value);
    float progressRate() const { return m_progressRate; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_bgImage;
    QPixmap m_fillImage;
    float m_maxValue = 100;
    float m_value = 0;
    float m_redianLength = 0;
    float m_progressRate = 0;
};
