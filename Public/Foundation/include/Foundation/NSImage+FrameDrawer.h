#pragma once

// Pictures framed on a white ground with a 1-pixel grey outline, for the
// toolkit's image view. Safe on any thread (QImage only).

#include <QImage>
#include <QSize>

namespace NSImageFrameDrawer {

// A new image of the size: a white rounded rectangle (radius 5) with the
// outline, and the picture drawn inside the border; of a picture taller than
// wide only a band centred vertically is drawn, with the inner box's shape.
QImage imageWithRoundRectSize(const QImage& picture, const QSize& size, unsigned borderWidth);
// A new image of the size: a white ellipse with the outline, and the picture
// filling the ellipse inside the border without distortion (its centre part
// of the image's shape, cut at the longer sides).
QImage imageWithRoundSize(const QImage& picture, const QSize& size, unsigned borderWidth);

} // namespace NSImageFrameDrawer
