#pragma once

// A faded mirror image for reflections. Any thread.

#include <QImage>

namespace NSImageBHReflectedImage {

// A picture of the same size: the picture mirrored vertically, visible only
// in the top fraction of the height, from half opacity at the top row down to
// clear. Fraction 0 gives a fully transparent picture; none for no picture.
QImage reflectedImage(const QImage& picture, float amountReflected);

} // namespace NSImageBHReflectedImage
