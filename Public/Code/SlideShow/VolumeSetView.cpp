/*
 * Draws a vertical slider and turns mouse and key input into a rate from 0 to 1. User input goes
 * through dragTo, which stores the clamped rate with setVolumeRate and then hands it to the
 * delegate. setVolumeRate alone only repaints, so a caller can update the display without the
 * delegate being told. The end of a drag and each handled key also call volumeSetMouseUp.
 */
#include "BrennowCode/VolumeSetView.h"

#include "Foundation/ShellLook.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr double kVolumeKnob = 12;
constexpr double kVolumeTrackWidth = 4;

} // namespace

VolumeSetView::VolumeSetView(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Volume"));
    setToolTip(tr("Volume"));
}

void VolumeSetView::setVolumeRate(float rate)
{
    m_rate = std::clamp(rate, 0.0f, 1.0f);
    update();
}

QRectF VolumeSetView::trackRect() const
{
    // The margin is the knob's radius plus 2, here 8, so the knob is not cut off at either end: a
    // height of 100 gives a track from 8 to 92.
    const double margin = kVolumeKnob / 2 + 2;
    return QRectF((width() - kVolumeTrackWidth) / 2, margin, kVolumeTrackWidth,
                  std::max(0.0, height() - 2 * margin));
}

float VolumeSetView::rateAtY(double y) const
{
    const QRectF track = trackRect();
    // A widget with no room for a track would otherwise divide by zero.
    if (track.height() <= 0)
        return 0;
    // y grows downwards, so the rate is measured from the bottom: with a track from 8 to 92, y =
    // 50 gives 42 / 84 = 0.5.
    return float(std::clamp((track.bottom() - y) / track.height(), 0.0, 1.0));
}

void VolumeSetView::dragTo(float rate)
{
    setVolumeRate(rate);
    if (m_delegate)
        m_delegate->setAudioVolume(m_rate);
}

void VolumeSetView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect();
    const double levelY = track.bottom() - m_rate * track.height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ShellLook::raisedGrey.lighter(130));
    painter.drawRoundedRect(track, 2, 2);
    QColor fill = ShellLook::accent;
    if (!isEnabled())
        fill.setAlphaF(0.5);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(track.left(), levelY, track.width(), track.bottom() - levelY), 2, 2);
    const QRectF knob(width() / 2.0 - kVolumeKnob / 2, levelY - kVolumeKnob / 2, kVolumeKnob, kVolumeKnob);
    painter.setBrush(m_pressed ? ShellLook::textGrey.darker(115) : ShellLook::textGrey);
    painter.drawEllipse(knob);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ShellLook::accent, 2));
        painter.drawEllipse(knob.adjusted(-2, -2, 2, 2));
    }
}

void VolumeSetView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    dragTo(rateAtY(event->position().y()));
}

void VolumeSetView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressed)
        dragTo(rateAtY(event->position().y()));
}

void VolumeSetView::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go of another button during a drag does not end it.
    if (!m_pressed || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    update();
    if (m_delegate)
        m_delegate->volumeSetMouseUp();
}

void VolumeSetView::keyPressEvent(QKeyEvent* event)
{
    float rate = m_rate;
    switch (event->key()) {
    case Qt::Key_Up: rate += 0.05f; break;
    case Qt::Key_Down: rate -= 0.05f; break;
    case Qt::Key_PageUp: rate += 0.25f; break;
    case Qt::Key_PageDown: rate -= 0.25f; break;
    case Qt::Key_Home: rate = 0; break;
    case Qt::Key_End: rate = 1; break;
    default: return QWidget::keyPressEvent(event);
    }
    // The sum may lie outside 0 to 1; dragTo clamps it, so 0.9 plus a page step ends at 1.
    dragTo(rate);
    // A key has no drag to finish, so the end of the change is reported at once.
    if (m_delegate)
        m_delegate->volumeSetMouseUp();
}
