/*
 * Paints a black balloon, a rounded body with a triangular pointer, on a translucent widget.
 * balloonPath builds the shape in y-up numbers with the pointer at the low end, and paintEvent
 * mirrors it, so the pointer hangs from the widget's bottom edge. Wheel events are logged and go
 * no further.
 */
#include "Foundation/ATBorderView.h"

#include "Quillon/OY_Logger.h"

#include <QDebug>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

ATBorderView::ATBorderView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

QPainterPath ATBorderView::balloonPath(const QRectF& bounds)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(bounds.x(), bounds.y() + 10, bounds.width(), bounds.height() - 10), 4, 4);
    // The pointer is 20 wide and 10 high, its left end on a whole point: a width of 101 gives 40,
    // with the tip at 50.
    const double x0 = std::floor(bounds.x() + bounds.width() * 0.5 - 10);
    QPolygonF pointer;
    pointer << QPointF(x0, bounds.y() + 10) << QPointF(x0 + 10, bounds.y()) << QPointF(x0 + 20, bounds.y() + 10);
    path.addPolygon(pointer);
    path.closeSubpath();
    return path;
}

void ATBorderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // y-up path: mirrored once into the widget.
    painter.translate(0, height());
    painter.scale(1, -1);
    // The drawing context's own fill colour: nothing sets another.
    painter.fillPath(balloonPath(QRectF(0, 0, width(), height())), Qt::black);
}

void ATBorderView::wheelEvent(QWheelEvent* event)
{
    QString description;
    QDebug(&description) << event;
    OY_Logger::share().logInfo(QStringLiteral("%@"), description);
    // Accepting keeps the wheel from scrolling a parent of this view.
    event->accept();
}
