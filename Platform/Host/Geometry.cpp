/*
 * Stateless arithmetic on Qt rectangles and points that mirrors the y axis, scales between sizes,
 * tests containment and grows rectangles to whole coordinates.
 */
#include "Host/Geometry.h"

#include <cmath>

namespace Host {

QRectF flipRect(const QRectF& rect, double containerHeight)
{
    // The height is subtracted too because the opposite edge becomes the origin: y 10, height 20
    // in 100 gives 70, and flipping again gives 10.
    return QRectF(rect.x(), containerHeight - rect.y() - rect.height(), rect.width(), rect.height());
}

QPointF flipPoint(const QPointF& point, double containerHeight)
{
    return QPointF(point.x(), containerHeight - point.y());
}

double roundThroughFloat(double value)
{
    return static_cast<double>(static_cast<float>(value));
}

QRectF scaleRect(const QRectF& rect, const QSizeF& srcSize, const QSizeF& dstSize, bool roundFloat)
{
    // A zero source dimension makes the factor 0, which collapses that axis instead of dividing by
    // zero.
    const double sx = srcSize.width() != 0 ? dstSize.width() / srcSize.width() : 0;
    const double sy = srcSize.height() != 0 ? dstSize.height() / srcSize.height() : 0;
    auto r = [roundFloat](double v) { return roundFloat ? roundThroughFloat(v) : v; };
    return QRectF(r(rect.x() * sx), r(rect.y() * sy), r(rect.width() * sx), r(rect.height() * sy));
}

bool pointInRect(const QPointF& point, const QRectF& rect)
{
    // Far edges are excluded, so an empty rect contains no point.
    return point.x() >= rect.x() && point.x() < rect.x() + rect.width() && point.y() >= rect.y() &&
           point.y() < rect.y() + rect.height();
}

QRectF integralRect(const QRectF& rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return QRectF(0, 0, 0, 0);
    // Edges are rounded outwards, not the size: x 0.5, width 1 becomes 0 to 2, width 2.
    const double left = std::floor(rect.x());
    const double bottom = std::floor(rect.y());
    const double right = std::ceil(rect.x() + rect.width());
    const double top = std::ceil(rect.y() + rect.height());
    return QRectF(left, bottom, right - left, top - bottom);
}

} // namespace Host
