/*
 * Paints panels with a fill, optional rounded corners and one-point lines, plus a variant that
 * swallows mouse events and one with a shaded edge. Geometry is worked out in y-up numbers and
 * passes through toWidget, which mirrors it unless the view is flipped. m_boundsToMask decides the
 * shape: 0 is a plain rectangle, other values round the corners and may square some of them again.
 */
#include "Foundation/BackgroundView.h"

#include "PanelGeometry.h"

#include "Host/Geometry.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

BackgroundView::BackgroundView(QWidget* parent)
    : QWidget(parent)
{
}

// With display false a caller can change several colours and repaint once. An invalid colour
// paints as white.
void BackgroundView::setBackgroundColor(const QColor& color, bool display)
{
    m_backgroundColor = color;
    if (display)
        update();
}

void BackgroundView::setBoundsLineColor(const QColor& color, bool display)
{
    m_boundsLineColor = color;
    if (display)
        update();
}

void BackgroundView::setBottomLineColor(const QColor& color, bool display)
{
    m_bottomLineColor = color;
    if (display)
        update();
}

QRectF BackgroundView::toWidget(const QRectF& rect) const
{
    return isFlipped() ? rect : Host::flipRect(rect, height());
}

void BackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor fill = m_backgroundColor.isValid() ? m_backgroundColor : QColor(Qt::white);
    QRectF bounds(0, 0, width(), height());
    // The margin is taken off the maximum-y side, which is the top only
    // when y grows upwards.
    if (m_marginHeight > 0)
        bounds.setHeight(bounds.height() - m_marginHeight);
    const auto drawBottomLine = [&] {
        if (m_bottomLineColor.isValid())
            painter.fillRect(toWidget(QRectF(bounds.x(), bounds.y(), bounds.width(), 1)), m_bottomLineColor);
    };
    if (m_boundsToMask == 0) {
        painter.fillRect(toWidget(bounds), fill);
        drawBottomLine();
        return;
    }
    // Stored back, so a radius of 0 reads as 4 after the first rounded paint.
    m_cornerRadius = PanelGeometry::effectiveCornerRadius(m_cornerRadius);
    const double radius = m_cornerRadius;
    QPainterPath rounded;
    rounded.addRoundedRect(toWidget(bounds), radius, radius);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(rounded, fill);
    // Masks 15 and 3 keep all four corners round. Only here is the bounds line drawn, and the
    // bottom line is left out.
    if (m_boundsToMask == 15 || m_boundsToMask == 3) {
        if (m_boundsLineColor.isValid())
            painter.strokePath(rounded, QPen(m_boundsLineColor, 1));
        return;
    }
    // Smoothing is turned off so that the squaring strip and the bottom line get hard edges.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // With mask 1 and radius 4 the strip is the lowest 4 points in y-up numbers, which fills in
    // the two corners there.
    painter.fillRect(toWidget(PanelGeometry::squaringRect(bounds, m_boundsToMask, radius)), fill);
    drawBottomLine();
}

EventBlockBackgroundView::EventBlockBackgroundView(QWidget* parent)
    : BackgroundView(parent)
{
    // Tracking delivers moves made with no button held, so those are blocked from the parent too.
    setMouseTracking(true);
}

void EventBlockBackgroundView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void EventBlockBackgroundView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void EventBlockBackgroundView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void EventBlockBackgroundView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

// Ignores the mask, the margin and the line colours of the base class; only its background colour
// is used.
void GradientBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds(0, 0, width(), height());
    painter.fillRect(bounds, m_backgroundColor.isValid() ? m_backgroundColor : QColor(70, 66, 67));
    // Five bands of 2 points each, covering y 0 to 10; the plain fill shows beyond them.
    static const QColor shades[] = {{60, 56, 57}, {58, 54, 55}, {57, 53, 54}, {56, 52, 55}, {55, 51, 52}};
    double y = 0;
    for (const QColor& shade : shades) {
        painter.fillRect(toWidget(QRectF(0, y, bounds.width(), 2)), shade);
        y += 2;
    }
}
