/*
 * Makes small pictures: thumbnails fitted between black bars or cropped to fill, plain colour
 * tiles, a line on black, and a rounded background with an icon. All of them draw on a canvas with
 * a pixel ratio of 1, so sizes count as pixels there, while the source picture is measured in
 * device-independent units and converted to its own pixels for cropping. A null image is the one
 * sign of failure, for a picture without pixels or a canvas that could not be made.
 */
#include "Foundation/NSImage+Extend.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

QSizeF orDefault(const QSizeF& size, const QSizeF& fallback)
{
    // Both sides are replaced together: 50 x 0 becomes the whole fallback, not 50 by the fallback
    // height.
    return size.width() <= 0 || size.height() <= 0 ? fallback : size;
}

// A transparent picture of the size (rounded to pixels); none when that is
// empty or cannot be allocated.
QImage canvas(const QSizeF& size)
{
    // A size of 0.4 x 20 passes orDefault but rounds to zero width here, so callers must still
    // check for a null image.
    const QSize pixels = size.toSize();
    if (pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull())
        image.fill(Qt::transparent);
    return image;
}

// The picture has pixels to scale: thumbnails divide by its size.
bool hasPixels(const QImage& picture)
{
    const QSizeF size = picture.deviceIndependentSize();
    return !picture.isNull() && size.width() > 0 && size.height() > 0;
}

// The picture's centred part that has the aspect ratio of size, in QImage
// pixels.
QRectF centredPart(const QImage& picture, const QSizeF& pictureSize, const QSizeF& size)
{
    // The larger ratio marks the side with a surplus. A 300 x 100 picture for a 100 x 100 target
    // gives g = 3 and h = 1, so the part is 100 x 100 and starts at x = 100.
    const qreal g = pictureSize.width() / size.width();
    const qreal h = pictureSize.height() / size.height();
    QSizeF part = pictureSize;
    if (g > h)
        part.setWidth(h * size.width());
    else if (g < h)
        part.setHeight(g * size.height());
    // Up to here the sizes are device-independent, but drawImage expects its source rectangle in
    // image pixels.
    const qreal ratio = picture.devicePixelRatio();
    return QRectF((pictureSize.width() - part.width()) / 2 * ratio,
                  (pictureSize.height() - part.height()) / 2 * ratio, part.width() * ratio,
                  part.height() * ratio);
}

QImage fillWithCentredPart(const QImage& picture, const QSizeF& pictureSize, const QSizeF& size)
{
    QImage image = canvas(size);
    if (image.isNull())
        return {};
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), size), picture, centredPart(picture, pictureSize, size));
    return image;
}

QColor orColor(const QColor& color, Qt::GlobalColor fallback)
{
    return color.isValid() ? color : QColor(fallback);
}

} // namespace

QImage NSImageExtend::prepareThumbnail(const QImage& picture, const QSizeF& imgSize)
{
    if (!hasPixels(picture))
        return {};
    // The size is settled before the canvas is made, because the fitting below divides by it.
    const QSizeF size = orDefault(imgSize, QSizeF(108, 72));
    QImage image = canvas(size);
    if (image.isNull())
        return {};
    // This ground stays visible as bars wherever the fitted picture does not reach.
    image.fill(Qt::black);
    const QSizeF pictureSize = picture.deviceIndependentSize();
    // Single precision, as the fitted size has always been computed.
    const float f =
        std::max(float(pictureSize.width() / size.width()), float(pictureSize.height() / size.height()));
    // Dividing by the larger ratio keeps the whole picture inside: 216 x 72 in 108 x 72 gives f =
    // 2, a drawn size of 108 x 36 and bars of 18 rows above and below. A smaller picture is
    // enlarged in the same way.
    const QSizeF drawn(pictureSize.width() / f, pictureSize.height() / f);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(
        QRectF(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2), drawn),
        picture);
    return image;
}

QImage NSImageExtend::prepareSquareThumbnail(const QImage& picture, const QSizeF& imgSize)
{
    if (!hasPixels(picture))
        return {};
    return fillWithCentredPart(picture, picture.deviceIndependentSize(),
                               orDefault(imgSize, QSizeF(100, 100)));
}

QImage NSImageExtend::compositeThumbnail(const QImage& picture, const QSizeF& size, const QImage& maskImage)
{
    if (!hasPixels(picture))
        return {};
    const QSizeF pictureSize = picture.deviceIndependentSize();
    // Fractions are cut off before the aspect ratio is taken, so a picture less than one unit wide
    // or high counts as empty below.
    const QSizeF whole(int(pictureSize.width()), int(pictureSize.height()));
    if (whole.isEmpty() || size.width() <= 0 || size.height() <= 0)
        return {};
    QImage image = fillWithCentredPart(picture, whole, size);
    if (image.isNull())
        return {};
    if (!maskImage.isNull()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Drawn over the picture in the default source-over mode and stretched to the full size:
        // opaque parts of the mask cover the picture, and its transparent parts leave the picture
        // as it is.
        painter.drawImage(QRectF(QPointF(0, 0), size), maskImage);
    }
    return image;
}

QImage NSImageExtend::generatePureColorImage(const QColor& color, const QSizeF& size)
{
    QImage image = canvas(orDefault(size, QSizeF(64, 64)));
    if (!image.isNull())
        image.fill(orColor(color, Qt::white));
    return image;
}

QImage NSImageExtend::generateSingleLineImage(const QColor& color, const QSizeF& size)
{
    QImage image = canvas(orDefault(size, QSizeF(110, 35)));
    if (image.isNull())
        return {};
    image.fill(Qt::black);
    // y = 1 counted from the bottom row.
    QPainter painter(&image);
    // In an image of 35 rows the line is on row 33, one above the last; an image of a single row
    // gets no line.
    painter.fillRect(QRectF(0, image.height() - 2, image.width(), 1), orColor(color, Qt::black));
    return image;
}

QImage NSImageExtend::generateBgImage(const QColor& color, const QImage& icon, const QSizeF& size)
{
    // No default size applies here, so an empty size gives a null image.
    QImage image = canvas(size);
    if (image.isNull())
        return {};
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), size), 2, 2);
    painter.fillPath(path, orColor(color, Qt::white));
    if (!icon.isNull()) {
        const QSizeF iconSize = icon.deviceIndependentSize();
        // The icon keeps its own size, 8 from the left edge and centred vertically: one 16 high on
        // a height of 36 starts at y = 10.
        painter.drawImage(QPointF(8, (size.height() - iconSize.height()) / 2), icon);
    }
    return image;
}
