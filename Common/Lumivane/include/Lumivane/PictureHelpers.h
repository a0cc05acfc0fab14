#pragma once

// Picture geometry and masking shared by the menu renderer, the authoring
// engine and the application (which links this library for them).
//
// Rectangles are in the model's coordinates: origin at the bottom left of the
// box or canvas, y growing upwards. Pictures are QImages (top-left origin);
// the helpers that draw flip once, inside.
//
// Free functions without state; any thread may call them, each with its own
// pictures.

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace Lumivane {

// A menu picture (an element's, a frame's) read as the renderer reads it:
// within a decoding budget, so a hostile file cannot exhaust memory, and
// premultiplied. Null, logged with the reader's reason, when it cannot be read.
QImage loadMenuPicture(const QString& path);

// Where a picture of `picture` size is drawn on a canvas of `canvas` size so
// that it fills the canvas in one direction, keeps its shape and is centred:
// a picture wider (by aspect) than the canvas gets the canvas width and bars
// above and below; otherwise the canvas height and bars left and right.
// Pictures smaller than the canvas are scaled up. An empty picture or canvas
// gives an empty rectangle.
QRectF aspectFitRect(const QSizeF& picture, const QSizeF& canvas);

// Where a picture of `size` is drawn in a box of maxW x maxH: its natural size,
// centred, when it fits; otherwise scaled down to fit, keeping its shape,
// centred. An empty size gives an empty rectangle.
QRectF imageRectFromImgSize(const QSizeF& size, double maxW, double maxH);

// A picture cut to the shape of a mask: a copy of the mask into which
// `source` is drawn at full strength with source-in compositing, inside
// imageRectFromImgSize(source size, mask width, mask height). Inside that
// rectangle the result has the source's colours where the mask is opaque
// (scaled by the mask's alpha) and stays transparent where the mask is
// transparent; outside it the mask's own pixels remain. The result is
// Format_ARGB32_Premultiplied of the mask's size. A null mask gives the source
// unchanged; a null source gives a null picture.
QImage maskedPicture(const QImage& source, const QImage& mask);

// Draws `picture` scaled into `rect` (model coordinates of `canvas`) with
// source-over compositing at strength `fraction` (clamped to 0..1). Null
// pictures, an empty rectangle or a zero strength draw nothing.
void drawPictureInRect(QImage& canvas, const QImage& picture, const QRectF& rect, double fraction);

} // namespace Lumivane
