/*
 * Cuts a rectangle, given in device-independent units from the bottom left, out of a picture and
 * keeps the picture's pixel ratio. With a ratio of 2 and a picture 200 pixels high, a rectangle at
 * y 10 with height 30 starts at pixel row 200 - 40 * 2 = 120.
 */
#include "Foundation/NSImage+Crop.h"

#include <QPainter>

#include <cmath>

QImage NSImageCrop::imageFromRect(const QImage& picture, const QRectF& rect)
{
    if (picture.isNull())
        return {};
    const qreal ratio = picture.devicePixelRatio();
    const QSize pixels(qRound(rect.width() * ratio), qRound(rect.height() * ratio));
    // Also catches negative sides and those that round to zero pixels.
    if (pixels.isEmpty())
        return {};
    QImage result(pixels, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull()) // too large to allocate
        return {};
    result.setDevicePixelRatio(ratio);
    result.fill(Qt::transparent);
    // Picture coordinates count rows from the bottom; QImage from the top.
    const QRectF source(rect.x() * ratio, picture.height() - (rect.y() + rect.height()) * ratio,
                        pixels.width(), pixels.height());
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(QPointF(0, 0), rect.size()), picture, source);
    return result;
}
