/*
 * Loads menu pictures and places them on canvases. The two rectangle functions only compute
 * centred geometry and return an empty rectangle for unusable sizes; the drawing functions pass
 * their rectangles through Host::flipRect with the target's height before painting.
 */
#include "Lumivane/PictureHelpers.h"

#include "Host/Geometry.h"
#include "Quillon/OY_Logger.h"

#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Lumivane {

namespace {

// Menu pictures are decoded within this budget (megabytes).
constexpr int kMenuPictureAllocationLimitMB = 256;

// Rules out zero, negative, infinite and NaN sides, so the divisions by a side below stay finite
// for ordinary sizes.
bool isDrawableSize(const QSizeF& size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 &&
           size.height() > 0;
}

} // namespace

QImage loadMenuPicture(const QString& path)
{
    QImageReader reader(path);
    // This is a process-wide Qt setting, not one of this reader alone. A picture that needs more
    // memory comes back null.
    reader.setAllocationLimit(kMenuPictureAllocationLimitMB);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        OY_Logger::share().logError(QStringLiteral("Menu picture: cannot load %@ (%@)"), path, reader.errorString());
        return {};
    }
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QRectF aspectFitRect(const QSizeF& picture, const QSizeF& canvas)
{
    if (!isDrawableSize(picture) || !isDrawableSize(canvas))
        return {};
    const double cw = canvas.width();
    const double ch = canvas.height();
    const double pw = picture.width();
    const double ph = picture.height();
    // The wider shape fills the width: 1600x900 on 400x400 becomes 400x225, placed 87.5 from the
    // edge.
    if (pw / ph > cw / ch) {
        const double h = cw * ph / pw;
        return {0, (ch - h) * 0.5, cw, h};
    }
    const double w = ch * pw / ph;
    return {(cw - w) * 0.5, 0, w, ch};
}

QRectF imageRectFromImgSize(const QSizeF& size, double maxW, double maxH)
{
    if (!isDrawableSize(size) || !std::isfinite(maxW) || !std::isfinite(maxH))
        return {};
    const double w = size.width();
    const double h = size.height();
    // Unlike aspectFitRect, a picture that already fits is not enlarged: 100x50 in 400x400 keeps
    // its size at (150, 175).
    if (w <= maxW && h <= maxH)
        return {(maxW - w) * 0.5, (maxH - h) * 0.5, w, h};
    // The smaller scale wins. For 800x200 in 400x300 the scales are 0.5 and 1.5, giving 400x100.
    if (maxH / h > maxW / w) {
        const double fittedH = maxW / w * h;
        return {0, (maxH - fittedH) * 0.5, maxW, fittedH};
    }
    const double fittedW = maxH / h * w;
    return {(maxW - fittedW) * 0.5, 0, fittedW, maxH};
}

QImage maskedPicture(const QImage& source, const QImage& mask)
{
    if (source.isNull())
        return {};
    if (mask.isNull())
        return source;
    QImage result = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRectF rect = imageRectFromImgSize(source.size(), mask.width(), mask.height());
    if (rect.isEmpty())
        return result;
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Keeps the picture in proportion to the alpha already in result, so the mask's shape counts
    // and its colours do not show through.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.drawImage(Host::flipRect(rect, mask.height()), source);
    return result;
}

void drawPictureInRect(QImage& canvas, const QImage& picture, const QRectF& rect, double fraction)
{
    // A fraction that is not finite becomes 0 and draws nothing; 1.7 becomes 1.
    const double strength = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    if (canvas.isNull() || picture.isNull() || !isDrawableSize(rect.size()) || !std::isfinite(rect.x()) ||
        !std::isfinite(rect.y()) || strength <= 0)
        return;
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(strength);
    painter.drawImage(Host::flipRect(rect, canvas.height()), picture);
}

} // namespace Lumivane
