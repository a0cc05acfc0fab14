/*
 * A playback slider that takes and gives seconds but counts in whole milliseconds, together with
 * the two cells that draw a progress bar and a volume bar. The cells work out the knob's offset
 * from the value and range in the frame and place bar and knob from it. The mouse and key handlers
 * let the base slider handle the event before they emit an action, so receivers read the new
 * position. A delegate is also told when a drag starts and ends.
 */
#include "BrennowCode/MediaPlayerProgressIndicator.h"

#include "Foundation/CellDrawing.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double kUnitsPerSecond = 1000;
const QColor kBarTrackColour(45, 41, 42);
const QColor kPlayedColour(247, 117, 99);

// Rounds to the nearest unit: 1.2346 seconds become 1235. Clamping to half the int range keeps the
// conversion defined for huge values and lets the difference of two results still fit an int; the
// limit is about 12.4 days.
int toUnits(double seconds)
{
    const double units = std::round(seconds * kUnitsPerSecond);
    return int(std::clamp(units, double(INT_MIN / 2), double(INT_MAX / 2)));
}

// (value - min) x travel / (max - min); the start for an empty range.
double knobOffset(const SliderCellFrame& frame, double travel)
{
    // With a range of 0 to 120, a value of 30 and a travel of 200 the knob is at 50. The negated
    // test also catches a reversed range and NaN, so the division never sees a zero span.
    const double span = frame.maxValue - frame.minValue;
    if (!(span > 0))
        return 0;
    return (frame.value - frame.minValue) * (travel / span);
}

QPixmap slice(const QPainter& painter, const QString& name)
{
    return CellDrawing::sliceNamed(painter, name, QStringLiteral("MainSlice"));
}

} // namespace

// ---- progress cell ---------------------------------------------------------

QSizeF MediaPlayerProgressIndicatorCell::knobSize(const SliderCellFrame& frame) const
{
    return {kKnobWidth, frame.bounds.height()};
}

// The travel is the width less the knob's own width, so at the maximum the knob's right edge meets
// the end of the bar.
QRectF MediaPlayerProgressIndicatorCell::knobRect(const SliderCellFrame& frame) const
{
    const QRectF& b = frame.bounds;
    return {knobOffset(frame, b.width() - kKnobWidth), 0, kKnobWidth, b.height()};
}

QRectF MediaPlayerProgressIndicatorCell::barRect(const SliderCellFrame& frame)
{
    if (frame.bounds.height() < kMinimumBarHeight)
        return {0, 0, frame.bounds.width(), kMinimumBarHeight};
    return frame.bounds;
}

QRectF MediaPlayerProgressIndicatorCell::trackRect(const SliderCellFrame& frame)
{
    const QRectF bar = barRect(frame);
    return {bar.x(), (bar.height() - 3) / 2, bar.width(), 3};
}

// Centres a picture but never starts left of rect, and squeezes one that is too wide: 20 wide in a
// rect 12 wide at 0 gives x = 0 and width 12. The height is not limited and may stand out above
// and below.
QRectF MediaPlayerProgressIndicatorCell::sliceRectCenteredIn(const QSizeF& size, const QRectF& rect)
{
    const double x = std::max(rect.x(), rect.x() + (rect.width() - size.width()) / 2);
    const double y = rect.y() + (rect.height() - size.height()) / 2;
    const double width = x + size.width() > rect.right() ? rect.width() : size.width();
    return {x, y, width, size.height()};
}

void MediaPlayerProgressIndicatorCell::drawBarInside(QPainter& painter, const SliderCellFrame& frame) const
{
    const QRectF track = trackRect(frame);
    painter.fillRect(track, kBarTrackColour);
    const QRectF knob = knobRect(frame);
    // The played part is the track cut off at the knob's near edge, so at the minimum it has no
    // width and nothing is coloured.
    QRectF played = track;
    if (frame.vertical)
        played.setHeight(knob.y());
    else
        played.setWidth(knob.x());
    painter.fillRect(played, kPlayedColour);
}

void MediaPlayerProgressIndicatorCell::drawKnob(QPainter& painter, const SliderCellFrame&,
                                                const QRectF& knob) const
{
    const QPixmap picture = slice(painter, QStringLiteral("Player_Knob"));
    if (picture.isNull())
        return;
    // The target is in logical units and the source in the pixmap's own pixels. At a scale of 2, a
    // picture 40 pixels wide is drawn 20 units wide.
    painter.drawPixmap(sliceRectCenteredIn(picture.deviceIndependentSize(), knob), picture,
                       QRectF(QPointF(0, 0), picture.size()));
}

// ---- volume cell -----------------------------------------------------------

QSizeF MediaPlayerVolumeSliderCell::knobSize(const SliderCellFrame& frame) const
{
    return {3, frame.bounds.height()}; // the value runs over the track less 3
}

QRectF MediaPlayerVolumeSliderCell::knobRect(const SliderCellFrame& frame) const
{
    const QRectF& b = frame.bounds;
    // The drawn knob is 15 wide and centred on the 3 that the value counts with (6 + 3 + 6). It
    // therefore starts at -6 for the minimum, and at 94 for the maximum of a bar 103 wide.
    return {knobOffset(frame, b.width() - 3) - 6, 0, 15, b.height()};
}

void MediaPlayerVolumeSliderCell::drawBarInside(QPainter& painter, const SliderCellFrame& frame) const
{
    const QPixmap picture = slice(painter, QStringLiteral("Slice-picture-310_"));
    if (picture.isNull())
        return;
    const QRectF& b = frame.bounds;
    const double height = picture.deviceIndependentSize().height();
    // Stretches the picture over the full width but keeps its own height, centred in the frame.
    painter.drawPixmap(QRectF(b.x(), b.y() + (b.height() - height) / 2, b.width(), height), picture,
                       QRectF(QPointF(0, 0), picture.size()));
}

void MediaPlayerVolumeSliderCell::drawKnob(QPainter& painter, const SliderCellFrame&,
                                           const QRectF& knob) const
{
    const QPixmap picture = slice(painter, m_highlighted ? QStringLiteral("Slice-picture-310_")
                                                         : QStringLiteral("Slice-picture-313_"));
    if (picture.isNull())
        return;
    const QSizeF size = picture.deviceIndependentSize();
    painter.drawPixmap(QRectF(knob.x() + (knob.width() - size.width()) / 2,
                              (knob.height() - size.height()) / 2, size.width(), size.height()),
                       picture, QRectF(QPointF(0, 0), picture.size()));
}

// ---- indicator -------------------------------------------------------------

MediaPlayerProgressIndicator::MediaPlayerProgressIndicator(QWidget* parent)
    : MediaPlayerProgressIndicator(std::make_unique<MediaPlayerProgressIndicatorCell>(), parent)
{}

MediaPlayerProgressIndicator::MediaPlayerProgressIndicator(std::unique_ptr<SliderCell> cell, QWidget* parent)
    : CellSlider(std::move(cell), Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("progressIndicator"));
    setAccessibleName(tr("Progress"));
    // The range is empty until a maximum is set, and the knob rests at the start meanwhile. The
    // steps below are one second and ten seconds in slider units.
    setRange(0, 0);
    setSingleStep(int(kUnitsPerSecond));
    setPageStep(int(10 * kUnitsPerSecond));
}

void MediaPlayerProgressIndicator::setMinValue(double seconds)
{
    setMinimum(toUnits(seconds));
}

double MediaPlayerProgressIndicator::minValue() const
{
    return minimum() / kUnitsPerSecond;
}

void MediaPlayerProgressIndicator::setMaxValue(double seconds)
{
    setMaximum(toUnits(seconds));
}

double MediaPlayerProgressIndicator::maxValue() const
{
    return maximum() / kUnitsPerSecond;
}

void MediaPlayerProgressIndicator::setDoubleValue(double seconds)
{
    setValue(toUnits(seconds));
}

// Uses the slider position rather than value(), because during a drag it follows the knob even if
// the slider holds its value back until release. The divisor is a double, so 1500 gives 1.5.
double MediaPlayerProgressIndicator::doubleValue() const
{
    return sliderPosition() / kUnitsPerSecond;
}

void MediaPlayerProgressIndicator::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        CellSlider::mousePressEvent(event);
        return;
    }
    // The delegate hears of the drag before the base class handles the press, which may already
    // move the knob.
    if (m_delegate)
        m_delegate->progressIndicatorWillStartToDrag();
    m_dragging = true;
    CellSlider::mousePressEvent(event);
    emit action(EventPress);
}

void MediaPlayerProgressIndicator::mouseMoveEvent(QMouseEvent* event)
{
    CellSlider::mouseMoveEvent(event);
    if (m_dragging)
        emit action(EventDrag);
}

void MediaPlayerProgressIndicator::mouseReleaseEvent(QMouseEvent* event)
{
    // Only releasing the left button ends a drag; letting go of another button while dragging
    // leaves it running. No action is emitted at the end, only the delegate call.
    const bool ended = m_dragging && event->button() == Qt::LeftButton;
    CellSlider::mouseReleaseEvent(event);
    if (!ended)
        return;
    m_dragging = false;
    if (m_delegate)
        m_delegate->progressIndicatorDidEndToDrag();
}

void MediaPlayerProgressIndicator::keyPressEvent(QKeyEvent* event)
{
    // Comparing positions tells whether the key did anything: a key the slider does not use, or
    // one pressed at the end of the range, emits nothing.
    const int before = sliderPosition();
    CellSlider::keyPressEvent(event);
    if (sliderPosition() != before)
        emit action(EventKey);
}
