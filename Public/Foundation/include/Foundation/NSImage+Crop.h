#pragma once

// Cutting a rectangle out of a picture. Any thread.

#include <QImage>
#include <QRectF>

namespace NSImageCrop {

// A new picture of the rectangle's size holding the part of the picture
// inside the rectangle, given in picture coordinates (y grows upwards from
// the bottom row) and in device-independent pixels; parts outside the
// picture are transparent. Keeps the picture's device pixel ratio. None for
// no picture or an empty rectangle.
QImage imageFromRect(const QImage& picture, const QRectF& rect);

// No picture of the application uses flipped coordinates.
constexpr bool isFlipped(const QImage& = {})
{
    return false;
}

} // namespace NSImageCrop
