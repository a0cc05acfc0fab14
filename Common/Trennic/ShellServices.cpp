/*
 * Sizes and converts pictures, formats durations, builds menu frame masks and recognises DVD
 * folders, keeping no state between calls. For a mask, videoAreaMask loads the picture file named
 * in the frame, fits it to the area through MediaDVDCreater::clipImage where needed, and may then
 * run the result through imgByMaskFilter. The picture functions answer unusable input with a null
 * image, so a caller has to test isNull() before drawing.
 */
#include "Trennic/ShellServices.h"

#include "Trennic/MediaDVDCreater.h"
#include "Trennic/MenuPageKeys.h"

#include "Lumivane/PictureHelpers.h"

#include "Host/Geometry.h"

#include <QFileInfo>
#include <QPainter>

#include <cmath>

namespace Trennic {

QImage ToolFunction::createEmptyImg(const QSizeF& size)
{
    // Rounding comes before the size test, so a side of 0.4 gives a null image while 0.5 gives one
    // pixel.
    const int width = static_cast<int>(std::lround(size.width()));
    const int height = static_cast<int>(std::lround(size.height()));
    if (width <= 0 || height <= 0)
        return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // QImage leaves new pixels uninitialised, and is null when the allocation failed.
    if (!image.isNull())
        image.fill(Qt::transparent);
    return image;
}

QRectF ToolFunction::imageRectFromImgSize(double width, double height, double maxW, double maxH)
{
    return Lumivane::imageRectFromImgSize(QSizeF(width, height), maxW, maxH);
}

QImage ToolFunction::nsImageFromCIImage(const QImage& image, const QSizeF& size)
{
    const int width = static_cast<int>(std::lround(size.width()));
    const int height = static_cast<int>(std::lround(size.height()));
    if (image.isNull() || width <= 0 || height <= 0)
        return {};
    // Converting before scaling makes the smoothing work on premultiplied colours, so colour
    // hidden in transparent pixels does not bleed into the edges.
    const QImage converted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (converted.width() == width && converted.height() == height)
        return converted;
    return converted.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage ToolFunction::nsImageToCIImage(const QImage& picture)
{
    if (picture.isNull())
        return {};
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QString ToolFunction::timeFormat(int32_t seconds)
{
    // 3725 seconds splits into 1, 2 and 5, giving "01:02:05". Hours do not wrap at a day: 360000
    // gives "100:00:00".
    return timeFormat(seconds / 3600, (seconds % 3600) / 60, seconds % 60);
}

QString ToolFunction::timeFormat(int32_t hours, int32_t minutes, int32_t seconds)
{
    const auto part = [](int32_t value) {
        return value < 10 ? QStringLiteral("0%1").arg(value) : QString::number(value);
    };
    return part(hours) + QLatin1Char(':') + part(minutes) + QLatin1Char(':') + part(seconds);
}

QImage FashionAnimation::imgByMaskFilter(const QImage& picture, const QImage& mask)
{
    if (mask.isNull())
        return {};
    const QImage maskImage = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage canvas(maskImage.size(), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    // Opaque black stays wherever the picture does not reach; a null picture therefore gives a
    // black shape cut out by the mask.
    canvas.fill(Qt::black);
    if (!picture.isNull()) {
        const QRectF rect = ToolFunction::imageRectFromImgSize(picture.width(), picture.height(),
                                                               canvas.width(), canvas.height());
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Source mode replaces the black, alpha included, so transparent parts of the picture stay
        // transparent.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(Host::flipRect(rect, canvas.height()), picture);
    }
    // Blend with the mask over a transparent background: every premultiplied
    // channel scaled by the mask's green.
    for (int y = 0; y < canvas.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(canvas.scanLine(y));
        const auto* in = reinterpret_cast<const QRgb*>(maskImage.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            // The green is premultiplied, so a transparent mask pixel counts as 0 whatever its
            // colour was.
            const int m = qGreen(in[x]);
            const QRgb p = out[x];
            // Adding 127 rounds to nearest: 150 * 100 gives 59, not 58. Alpha shares the factor,
            // so no colour exceeds it, as the premultiplied format requires.
            const auto scale = [m](int channel) { return (channel * m + 127) / 255; };
            out[x] = qRgba(scale(qRed(p)), scale(qGreen(p)), scale(qBlue(p)), scale(qAlpha(p)));
        }
    }
    return canvas;
}

QRectF MenuPreviewGeometry::rectExchangeWithSrcRect(const QRectF& rect, const QSizeF& srcSize,
                                                    const QSizeF& dstSize)
{
    return Host::scaleRect(rect, srcSize, dstSize, true);
}

QImage MenuFrameMask::videoAreaMask(const Host::Dictionary& frame, const QSizeF& areaSize,
                                    qint64 maskFunction)
{
    const QString maskFile = frame.string(menu_frameMaskFile);
    const QImage maskPicture = maskFile.isEmpty() ? QImage() : QImage(maskFile);
    if (maskPicture.isNull())
        return {};
    QImage mask;
    // An explicit mask area wins even when the picture already has the area's size.
    if (frame.contains(menu_frameMaskArea))
        mask = MediaDVDCreater::clipImage(maskPicture, frame.rect(menu_frameMaskArea), areaSize);
    else if (QSizeF(maskPicture.size()) == areaSize)
        mask = maskPicture;
    else
        mask = MediaDVDCreater::clipImage(maskPicture, QRectF(), areaSize);
    // The mask serves as its own picture here, so opaque black turns transparent and opaque white
    // stays.
    if (maskFunction == 0 && !mask.isNull())
        mask = ToolFunction::nsImageFromCIImage(FashionAnimation::imgByMaskFilter(mask, mask),
                                                QSizeF(mask.size()));
    return mask;
}

bool IsVTSFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo ifo(path + QStringLiteral("/VIDEO_TS.IFO"));
    return QFileInfo(path).isDir() && ifo.exists() && ifo.isFile();
}

bool IsDVDFolder(const QString& path)
{
    // Without the empty test, an empty path would look for /VIDEO_TS at the file system root.
    return IsVTSFolder(path) || (!path.isEmpty() && IsVTSFolder(path + QStringLiteral("/VIDEO_TS")));
}

} // namespace Trennic
