/*
 * Measures, centres, empties and resizes widgets. The measuring functions treat a null widget as a
 * rectangle of zeros, so those built on them need no check of their own. Positions are the
 * widget's own x and y, with y growing downwards, and the functions that change a widget do
 * nothing when it is null.
 */
#include "Foundation/NSView+Frame.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPointer>
#include <QWidget>

#include <cmath>

namespace {

// The centring offsets take the difference in single precision.
double halfDifference(double a, double b)
{
    // The sign is dropped, so 100 against 40 and 40 against 100 both give 30.
    return std::fabs(static_cast<float>(a - b)) * 0.5;
}

} // namespace

namespace NSViewFrame {

double width(const QWidget* view)
{
    return view ? view->width() : 0;
}

double height(const QWidget* view)
{
    return view ? view->height() : 0;
}

double minX(const QWidget* view)
{
    return view ? view->x() : 0;
}

double minY(const QWidget* view)
{
    return view ? view->y() : 0;
}

double maxX(const QWidget* view)
{
    return minX(view) + width(view);
}

double maxY(const QWidget* view)
{
    return minY(view) + height(view);
}

double midX(const QWidget* view)
{
    return minX(view) + width(view) * 0.5;
}

double midY(const QWidget* view)
{
    return minY(view) + height(view) * 0.5;
}

double frameCenterX(const QWidget* view, const QRectF& rect)
{
    // The view's own position is included: a view at x = 10 with width 100 and a rectangle 40 wide
    // give 10 + 30 = 40.
    return minX(view) + halfDifference(width(view), rect.width());
}

double frameCenterY(const QWidget* view, const QRectF& rect)
{
    return minY(view) + halfDifference(height(view), rect.height());
}

QPointF frameCenterPoint(const QWidget* view, const QRectF& rect)
{
    return {frameCenterX(view, rect), frameCenterY(view, rect)};
}

double viewCenterX(const QWidget* view, const QWidget* other)
{
    // With another widget, the result is that widget's left edge plus half the difference in
    // width; without one, it is the middle of the view itself.
    return other ? minX(other) + halfDifference(width(view), width(other)) : midX(view);
}

double viewCenterY(const QWidget* view, const QWidget* other)
{
    return other ? minY(other) + halfDifference(height(view), height(other)) : midY(view);
}

QPointF viewCenterPoint(const QWidget* view, const QWidget* other)
{
    return {viewCenterX(view, other), viewCenterY(view, other)};
}

void moveToViewCenter(QWidget* view, const QWidget* other)
{
    if (!view)
        return;
    // The other widget's position is not added, which suits a view that is its child. A view
    // larger than the other widget stays at 0, and so does one centred on null.
    const double x = std::max(0.0, (width(other) - width(view)) * 0.5);
    const double y = std::max(0.0, (height(other) - height(view)) * 0.5);
    view->move(static_cast<int>(x), static_cast<int>(y));
}

void removeAllSubViews(QWidget* view)
{
    if (!view)
        return;
    const QList<QWidget*> children = view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (const QPointer<QWidget> child : children) {
        if (!child || child->isWindow()) // dialogs parented to the view are not its subviews
            continue;
        child->hide();
        // Detaching takes the child out of the view at once, while deleteLater leaves its
        // destruction to the event loop, so a child whose own handler is running is not destroyed
        // under it.
        child->setParent(nullptr);
        child->deleteLater();
    }
}

void frameToFit(QWidget* view)
{
    // The cast gives null for a null view and for a widget that is no button, so both are left
    // alone.
    auto* button = qobject_cast<QAbstractButton*>(view);
    if (!button || button->text().isEmpty())
        return;
    const int oldWidth = button->width();
    // Rounding up keeps the last fraction of a pixel of the text, and 10 pixels are added as room
    // around it.
    const int newWidth =
        static_cast<int>(std::ceil(QFontMetricsF(button->font()).horizontalAdvance(button->text()))) + 10;
    // The right edge stays in place: a button at x = 100 that shrinks from 80 to 60 moves to x =
    // 120.
    button->setGeometry(button->x() + oldWidth - newWidth, button->y(), newWidth, button->height());
}

} // namespace NSViewFrame
