#pragma once

// The rounded-panel rules shared by BackgroundView and CustomBox, in y-up
// numbers.

#include <QRectF>

#include <cstdint>

namespace PanelGeometry {

// The radius a rounded panel draws with: 4 when the stored one is 0 or less
// (the caller stores it back).
inline double effectiveCornerRadius(double radius)
{
    return radius <= 0 ? 4.0 : radius;
}

// The strip that squares the rounded corners again: bit 1 keeps the bottom r
// points, bit 2 the top r, bit 4 the right r, bit 8 the left r, applied in
// that order onto one rectangle.
inline QRectF squaringRect(const QRectF& bounds, uint64_t mask, double radius)
{
    QRectF strip = bounds;
    if (mask & 1)
        strip.setHeight(radius);
    if (mask & 2) {
        strip.moveTop(bounds.y() + bounds.height() - radius);
        strip.setHeight(radius);
    }
    if (mask & 4) {
        strip.moveLeft(bounds.x() + bounds.width() - radius);
        strip.setWidth(radius);
    }
    if (mask & 8)
        strip.setWidth(radius);
    return strip;
}

} // namespace PanelGeometry
