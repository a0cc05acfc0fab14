#include "Foundation/NSImage+BHReflectedImage.h"

#include <QLinearGradient>
#include <QPainter>

QImage NSImageBHReflectedImage::reflectedImage(const QImage& picture, float amountReflected)
{
    if (picture.isNull())
        return {};
    QImage result(picture.size(), QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return {};
    result.setDevicePixelRatio(picture.devicePixelRatio());
    result.fill(Qt::transparent);
    const QSizeF size = picture.deviceIndependentSize();
    const qreal bandHeight = qreal(amountReflected) * size.height();
    QPainter painter(&result);
    if (bandHeight > 0) {
        // The band's opacity falls from half at the top row to none.
        QLinearGradient gradient(0, 0, 0, bandHeight);
        gradient.setColorAt(0, QColor(255, 255, 255, 128));
        gradient.setColorAt(1, QColor(255, 255, 255, 0));
        painter.fillRect(QRectF(0, 0, size.width(), bandHeight), gradient);
    }
    // Source-in keeps the mirrored picture only where the band has opacity.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.drawImage(QPointF(0, 0), picture.mirrored(false, true));
    return result;
}
