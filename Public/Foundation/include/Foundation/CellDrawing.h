#pragma once

// What the toolkit's cells share when they paint: the control view they draw
// in, the system colours they fall back to and the keyboard focus ring.
//
// A cell works in its control view's coordinates: y grows downwards from the
// top in a flipped view and upwards from the bottom otherwise. The painter
// always works in Qt's coordinates of that view; CellView converts once.

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;
class QPixmap;
class QString;
class QWidget;

struct CellView
{
    bool flipped = true;
    double height = 0; // of the view's bounds, for unflipped views

    QRectF toPainter(const QRectF& rect) const;
    QPointF toPainter(const QPointF& point) const;
};

namespace CellDrawing {

// The colour of control titles that carry no colour of their own.
QColor controlTextColor();
// The accent of selection, the default button and the focus ring.
QColor accentColor();

// The slice at the painter's device pixel ratio; a null pixmap when unknown.
QPixmap sliceNamed(const QPainter& painter, const QString& sliceName, const QString& imageName);

// Draws the slice over the rectangle (painter coordinates) in a draw mode:
// 1 three-part, 2 nine-part, any other value the slice stretched; upright
// whatever the view's flipping. Nothing for an empty or unknown name.
void drawSlice(QPainter& painter, const QRectF& rect, const QString& sliceName, const QString& imageName,
               qint64 drawMode);

// Draws three pictures as one: the end caps at their own length along the
// run (width when horizontal, height when vertical, the start cap at the
// left or top), the middle stretched between them, all three as thick as the
// rectangle across the run (painter coordinates). Nothing when one is null.
void drawThreePartImage(QPainter& painter, const QRectF& rect, const QPixmap& start, const QPixmap& middle,
                        const QPixmap& end, bool vertical = false);

// A control shows its focus ring while it has focus that came from the
// keyboard (as Qt's own styles decide it).
bool showsFocusRing(const QWidget& widget);
// The 1-point accent ring just inside the rectangle (painter coordinates).
void drawFocusRing(QPainter& painter, const QRectF& rect);

} // namespace CellDrawing
