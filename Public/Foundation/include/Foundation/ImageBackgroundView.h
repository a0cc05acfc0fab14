#pragma once

// A panel filled with a colour under a background picture (stretched over the
// bounds or centred at its own size) or a horizontal three-part picture.
// GUI thread only.

#include <QColor>
#include <QPixmap>
#include <QWidget>

class ImageBackgroundView : public QWidget
{
    Q_OBJECT
public:
    explicit ImageBackgroundView(QWidget* parent = nullptr);

    QPixmap backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const QPixmap& image); // redraws
    bool isThreePartMode() const { return m_isThreePartMode; }
    void setIsThreePartMode(bool mode); // redraws
    // true stretches the picture over the bounds, false centres it at its own
    // size. Stored only.
    bool isSourceOverMode() const { return m_isSourceOverMode; }
    void setIsSourceOverMode(bool mode) { m_isSourceOverMode = mode; }
    QPixmap leftPartImg() const { return m_leftPartImg; }
    void setLeftPartImg(const QPixmap& image) { m_leftPartImg = image; }
    QPixmap middlePartImg() const { return m_middlePartImg; }
    void setMiddlePartImg(const QPixmap& image) { m_middlePartImg = image; }
    QPixmap rightPartImg() const { return m_rightPartImg; }
    void setRightPartImg(const QPixmap& image) { m_rightPartImg = image; }
    // Invalid for none.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color) { m_backgroundColor = color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_backgroundImage;
    bool m_isThreePartMode = false;
    bool m_isSourceOverMode = true;
    QPixmap m_leftPartImg;
    QPixmap m_middlePartImg;
    QPixmap m_rightPartImg;
    QColor m_backgroundColor;
};
