#include "Foundation/NSImage+FrameDrawer.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace NSImageFrameDrawer {

namespace {

constexpr qreal kCornerRadius = 5;
const QColor kOutline(128, 128, 128);

QImage blankImage(const QSize& size)
{
    QImage image(size.expandedTo(QSize(0, 0)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// White ground and a 1-pixel outline kept inside the image.
void drawFrame(QPainter& painter, const QSize& size, bool ellipse)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(kOutline, 1));
    const QRectF box = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5);
    if (ellipse)
        painter.drawEllipse(box);
    else
        painter.drawRoundedRect(box, kCornerRadius, kCornerRadius);
    painter.restore();
}

QRectF innerRect(const QSize& size, unsigned borderWidth)
{
    const qreal border = borderWidth;
    return QRectF(border, border, size.width() - 2 * border, size.height() - 2 * border);
}

} // namespace

QImage imageWithRoundRectSize(const QImage& picture, const QSize& size, unsigned borderWidth)
{
    QImage image = blankImage(size);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    drawFrame(painter, size, false);
    const QRectF inner = innerRect(size, borderWidth);
    if (picture.isNull() || inner.width() <= 0 || inner.height() <= 0)
        return image;
    QRectF source(picture.rect());
    if (picture.height() > picture.width()) {
        const qreal bandHeight = picture.width() * (inner.height() / inner.width());
        source = QRectF(0, (picture.height() - bandHeight) / 2, picture.width(), bandHeight);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(inner, picture, source);
    return image;
}

QImage imageWithRoundSize(const QImage& picture, const QSize& size, unsigned borderWidth)
{
    QImage image = blankImage(size);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    drawFrame(painter, size, true);
    const QRectF inner = innerRect(size, borderWidth);
    if (picture.isNull() || inner.width() <= 0 || inner.height() <= 0)
        return image;
    const qreal scale =
        std::max(qreal(size.width()) / picture.width(), qreal(size.height()) / picture.height());
    const QSizeF part(size.width() / scale, size.height() / scale);
    const QRectF source(QPointF((picture.width() - part.width()) / 2, (picture.height() - part.height()) / 2),
                        part);
    QPainterPath clip;
    clip.addEllipse(inner);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(clip);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), picture, source);
    return image;
}

} // namespace NSImageFrameDrawer
