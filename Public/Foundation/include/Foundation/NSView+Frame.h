#pragma once

// Geometry of a widget's frame, centring, and clearing a container. Values
// are in the parent's coordinates as Qt gives them (y grows downwards); the
// centring rules read the same in either direction. A null widget gives 0.
// Main thread.

#include <QPointF>
#include <QRectF>

class QWidget;

namespace NSViewFrame {

double width(const QWidget* view);
double height(const QWidget* view);
double minX(const QWidget* view);
double minY(const QWidget* view);
double maxX(const QWidget* view); // x + width
double maxY(const QWidget* view); // y + height
double midX(const QWidget* view); // x + width * 0.5
double midY(const QWidget* view); // y + height * 0.5

// minX + |width - rect.width| / 2 (and likewise for y): where the view starts
// when centred over a rectangle beside it.
double frameCenterX(const QWidget* view, const QRectF& rect);
double frameCenterY(const QWidget* view, const QRectF& rect);
QPointF frameCenterPoint(const QWidget* view, const QRectF& rect);

// other's minX + |width - other's width| / 2 (likewise y); without other the
// view's own midX / midY.
double viewCenterX(const QWidget* view, const QWidget* other);
double viewCenterY(const QWidget* view, const QWidget* other);
QPointF viewCenterPoint(const QWidget* view, const QWidget* other);

// Moves the view to ((other width - width) / 2, (other height - height) / 2),
// never below 0: centred in other when other is its parent.
void moveToViewCenter(QWidget* view, const QWidget* other);

// Removes every child widget: each is hidden, taken out and deleted once
// control returns to the event loop (so a child may clear its own parent from
// its handler). A controller that keeps one of them takes it out first.
void removeAllSubViews(QWidget* view);

// For a button with a title: width = title width + 10, keeping the right
// edge and the height. Anything else is left alone.
void frameToFit(QWidget* view);

} // namespace NSViewFrame
