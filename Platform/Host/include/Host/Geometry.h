#pragma once

// Geometry in the model's coordinates (origin at the bottom left, y growing
// upwards) and the one place where they meet Qt's (origin at the top left).

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>

namespace Host {

// Integer rectangle in source pixels, top-down: left, top, right, bottom.
// A plain record: media parameter blocks and menu pages store it as bytes.
struct tagRECT
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    void clear() { *this = tagRECT{}; }
};

// Mirrors a rectangle or point vertically inside a container of the given
// height. The same call converts both ways.
QRectF flipRect(const QRectF& rect, double containerHeight);
QPointF flipPoint(const QPointF& point, double containerHeight);

// A double passed through a 32-bit float, as values stored in float fields are.
double roundThroughFloat(double value);

// Scales a rectangle given in srcSize into dstSize: x and width by the width
// ratio, y and height by the height ratio. With roundFloat each result is
// rounded through a 32-bit float. A zero source dimension gives 0 for that axis.
QRectF scaleRect(const QRectF& rect, const QSizeF& srcSize, const QSizeF& dstSize, bool roundFloat = false);

// Half-open containment: x in [minX, maxX), y in [minY, maxY).
bool pointInRect(const QPointF& point, const QRectF& rect);

// The smallest rectangle with integral edges that contains rect; an empty
// rectangle gives the zero rectangle.
QRectF integralRect(const QRectF& rect);

} // namespace Host
