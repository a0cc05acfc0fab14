/*
 * Draws a scroll bar as a plain colour, or as the system groove and arrows while no valid colour
 * is set, with a rounded blue knob on top. A left press on the knob goes through trackKnob(),
 * which marks the drag as running until the left button is released. dropTrackable() ends such a
 * drag from code by handing the scroller a release event.
 */
#include "Foundation/MGScroller.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

MGScroller::MGScroller(QWidget* parent) : SkinnedScroller(parent)
{}

MGScroller::~MGScroller() = default;

void MGScroller::setCurrentColor(const QColor& color)
{
    m_currentColor = color;
    update();
}

void MGScroller::drawRect(QPainter& painter)
{
    if (m_currentColor.isValid())
        painter.fillRect(rect(), m_currentColor);
    else
        drawSystemParts(painter, QStyle::SC_ScrollBarGroove | QStyle::SC_ScrollBarSubLine |
                                     QStyle::SC_ScrollBarAddLine);
    drawKnob(painter);
}

QRectF MGScroller::knobFillRect() const
{
    const QRectF k = rectForPart(QStyle::SC_ScrollBarSlider);
    if (k.isEmpty())
        return {};
    if (k.width() > 25)
        return {k.x(), k.y() + 4, k.width(), k.height() - 8};
    // A knob no wider than 25 loses 8 of its width: 16 wide at x 0 becomes 8 wide at x 4, or at x
    // 7 when a colour is set.
    return {k.x() + (m_currentColor.isValid() ? 7 : 4), k.y(), k.width() - 8, k.height()};
}

void MGScroller::drawKnob(QPainter& painter)
{
    const QRectF knob = knobFillRect();
    if (knob.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(63, 179, 244));
    painter.drawRoundedRect(knob, 5, 5);
    painter.restore();
}

void MGScroller::trackKnob(QMouseEvent* event)
{
    // Tracking is recorded before the base class sees the press, so whatever the press sets off
    // already finds the drag marked as running.
    m_trackingContext = TrackingContext{window() ? window()->windowHandle() : nullptr, event->timestamp()};
    m_isTrackingKnob = true;
    SkinnedScroller::mousePressEvent(event);
}

void MGScroller::dropTrackable()
{
    // The drag ends here, in this scroller: other windows and the events
    // still queued for the application are none of its business.
    if (!m_trackingContext || !m_isTrackingKnob)
        return;
    const QPointF local = mapFromGlobal(QCursor::pos());
    QMouseEvent release(QEvent::MouseButtonRelease, local, mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // Called directly, not posted, so the drag is over on return; the handler clears
    // m_isTrackingKnob, which makes a second call do nothing.
    mouseReleaseEvent(&release);
    qInfo("Event Posed!+++++++++++++++++++++++++++++++");
}

void MGScroller::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && testPart(event->position()) == QStyle::SC_ScrollBarSlider) {
        trackKnob(event);
        return;
    }
    SkinnedScroller::mousePressEvent(event);
}

void MGScroller::mouseReleaseEvent(QMouseEvent* event)
{
    SkinnedScroller::mouseReleaseEvent(event);
    if (m_isTrackingKnob && event->button() == Qt::LeftButton) {
        m_isTrackingKnob = false;
        qInfo("trackKnob out!|||||||||||||||||||||||||||||");
    }
}
