#pragma once

// New pictures made from pictures: fitted and cropped thumbnails and plain
// generated pictures. Sizes and positions are in picture coordinates (y grows
// upwards); a size makes a picture of that many pixels (rounded). The
// arguments stay unchanged; a null QImage is "none", an invalid QColor
// "no colour". Any thread.

#include <QColor>
#include <QImage>
#include <QSizeF>

namespace NSImageExtend {

// Black, with the whole picture aspect-fitted and centred; 108 x 72 when the
// size is not positive. None for no picture or a picture without pixels.
QImage prepareThumbnail(const QImage& picture, const QSizeF& imgSize);
// Filled edge to edge by the picture's centred part of the size's aspect
// ratio; 100 x 100 when the size is not positive. None for no picture or a
// picture without pixels.
QImage prepareSquareThumbnail(const QImage& picture, const QSizeF& imgSize);
// As prepareSquareThumbnail (the picture's size truncated to whole pixels),
// then maskImage drawn over the whole size. None for no picture, a picture
// without pixels or an empty size.
QImage compositeThumbnail(const QImage& picture, const QSizeF& size, const QImage& maskImage);

// Filled with the colour (white when none); 64 x 64 when the size is empty.
QImage generatePureColorImage(const QColor& color, const QSizeF& size);
// Opaque black with a 1-pixel line of the colour (black when none) across the
// whole width at y = 1; 110 x 35 when the size is empty.
QImage generateSingleLineImage(const QColor& color, const QSizeF& size);
// A rounded rectangle (radius 2) of the colour (white when none) over the
// whole size, the icon at its own size at (8, (height - icon height) / 2).
// None for an empty size.
QImage generateBgImage(const QColor& color, const QImage& icon, const QSizeF& size);

} // namespace NSImageExtend
