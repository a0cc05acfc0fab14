#pragma once

// A button drawn from pictures only: its image stretched over the bounds with
// a background picture centred on it at its own size; no title. It fires on
// the press, showing its alternate image for the press.

#include <QPixmap>
#include <QPushButton>

class BackgroundButton : public QPushButton
{
    Q_OBJECT

public:
    explicit BackgroundButton(QWidget* parent = nullptr);

    QPixmap image() const { return m_image; }
    void setImage(const QPixmap& image);
    QPixmap alternateImage() const { return m_alternateImage; }
    void setAlternateImage(const QPixmap& image) { m_alternateImage = image; }
    QPixmap backgroundImg() const { return m_backgroundImg; }
    void setBackgroundImg(const QPixmap& image);

    static constexpr bool isFlipped() { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap m_image;
    QPixmap m_alternateImage;
    QPixmap m_backgroundImg;
    QPixmap m_tempImg; // the picture shown now
};
