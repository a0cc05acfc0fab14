/*
 * Paints an optional colour and over it a picture in one of three ways, tested in this order:
 * three parts side by side, one picture stretched over the view, or one picture centred at its own
 * size. The setters here repaint at once.
 */
#include "Foundation/ImageBackgroundView.h"

#include "Host/Geometry.h"

#include <QPainter>

ImageBackgroundView::ImageBackgroundView(QWidget* parent)
    : QWidget(parent)
{
}

void ImageBackgroundView::setBackgroundImage(const QPixmap& image)
{
    m_backgroundImage = image;
    update();
}

void ImageBackgroundView::setIsThreePartMode(bool mode)
{
    m_isThreePartMode = mode;
    update();
}

void ImageBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds(0, 0, width(), height());
    if (m_backgroundColor.isValid())
        painter.fillRect(bounds, m_backgroundColor);
    if (m_isThreePartMode) {
        // All three parts are needed; with one missing only the colour shows.
        if (m_leftPartImg.isNull() || m_middlePartImg.isNull() || m_rightPartImg.isNull())
            return;
        // End caps at their own width, the middle stretched between them,
        // all three the bounds' height.
        const double leftWidth = m_leftPartImg.deviceIndependentSize().width();
        const double rightWidth = m_rightPartImg.deviceIndependentSize().width();
        painter.drawPixmap(QRectF(0, 0, leftWidth, bounds.height()), m_leftPartImg, m_leftPartImg.rect());
        // The middle takes what the caps leave: in a 200-wide view with caps of 10 and 15 it
        // starts at 10 and is 175 wide.
        painter.drawPixmap(QRectF(leftWidth, 0, bounds.width() - leftWidth - rightWidth, bounds.height()),
                           m_middlePartImg, m_middlePartImg.rect());
        painter.drawPixmap(QRectF(bounds.width() - rightWidth, 0, rightWidth, bounds.height()), m_rightPartImg,
                           m_rightPartImg.rect());
        return;
    }
    if (m_backgroundImage.isNull())
        return;
    // Stretched to the whole view without regard to the picture's proportions.
    if (m_isSourceOverMode) {
        painter.drawPixmap(bounds, m_backgroundImage, m_backgroundImage.rect());
        return;
    }
    // Size in points, not pixels: 200 by 100 pixels at a device ratio of 2 count as 100 by 50.
    const QSizeF size = m_backgroundImage.deviceIndependentSize();
    const float pictureWidth = float(size.width());
    const float pictureHeight = float(size.height());
    // A picture larger than the view gets a negative origin and is cropped equally on opposite
    // sides.
    const QRectF target((bounds.width() - pictureWidth) / 2, (bounds.height() - pictureHeight) / 2, pictureWidth,
                        pictureHeight);
    painter.drawPixmap(Host::flipRect(target, bounds.height()), m_backgroundImage, m_backgroundImage.rect());
}
