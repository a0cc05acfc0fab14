#pragma once

// What the sliced progress bars share: a track stretched between fixed end
// caps, and a fill from x 0 that is cut into two halves of its ends while it
// is no wider than both caps. Rectangles in the view's y-up points; source
// rectangles in points of the track picture (the fill is read with the
// track's size). Arithmetic in single precision, as the bars store floats.

#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>

class QPainter;
class QWidget;

namespace ProgressDrawing {

struct Piece
{
    QRectF target;
    QRectF source;
};

// Left cap, right cap, middle.
QList<Piece> trackPieces(const QSizeF& imageSize, const QSizeF& bounds, float cap);
// Left cap, right cap, middle; or the two halves.
QList<Piece> fillPieces(const QSizeF& imageSize, const QSizeF& bounds, float cap, float fillWidth);

// Draws both pictures' pieces (source-over, full opacity) into a view of the
// bounds' size; a null picture draws nothing.
void drawBar(QPainter& painter, const QSizeF& bounds, const QPixmap& track, const QPixmap& fill, float cap,
             float fillWidth);

// The frame a waiting view shows in place of its own drawing, stretched over
// the view as a layer's contents are.
void drawFrame(QPainter& painter, const QWidget& view, const QImage& frame);

} // namespace ProgressDrawing
