#pragma once

// A rounded panel with a one-point border kept inside its edge. Setting a
// property does not redraw. GUI thread only.

#include <QColor>
#include <QWidget>

class RoundBackgroundView : public QWidget
{
    Q_OBJECT
public:
    explicit RoundBackgroundView(QWidget* parent = nullptr);

    // Stored only: the border is always one point wide.
    double bordValue() const { return m_bordValue; }
    void setBordValue(double value) { m_bordValue = value; }
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius) { m_cornerRadius = radius; }
    QColor bordColor() const { return m_bordColor; }
    void setBordColor(const QColor& color) { m_bordColor = color; }
    QColor bgColor() const { return m_bgColor; }
    void setBgColor(const QColor& color) { m_bgColor = color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setupDefaultValue();

    double m_bordValue = 1.0;
    double m_cornerRadius = 4.0;
    QColor m_bordColor;
    QColor m_bgColor;
};
