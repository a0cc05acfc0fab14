/*
 * Turns a slider's value into knob, track and tick rectangles, and lets a Qt slider widget paint
 * and track the mouse with them. The widget packs its size, range and position into a
 * SliderCellFrame for each paint or hit test, so the geometry is worked out from fresh values.
 * Painting maps a value to a place and valueAtPoint inverts that mapping, so both must agree on
 * knob size and travel. A left press starts tracking, moves set the position, and the left release
 * ends it.
 */
#include "Foundation/SliderCell.h"
#include "Foundation/CellDrawing.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {
constexpr double systemKnobThickness = 12;
}

double SliderCell::fraction(const SliderCellFrame& frame)
{
    const double span = frame.maxValue - frame.minValue;
    // The negated test also catches a NaN span, and it keeps the division below from dividing by
    // zero.
    if (!(span > 0))
        return 0; // an empty range shows its start
    // A value of 50 in a range of 0 to 200 gives 0.25; values outside the range are pinned to the
    // nearer end.
    return std::clamp((frame.value - frame.minValue) / span, 0.0, 1.0);
}

QRectF SliderCell::systemTrackRect(const SliderCellFrame& frame)
{
    return frame.bounds;
}

QSizeF SliderCell::knobSize(const SliderCellFrame& frame) const
{
    return frame.vertical ? QSizeF(frame.bounds.width(), systemKnobThickness)
                          : QSizeF(systemKnobThickness, frame.bounds.height());
}

QRectF SliderCell::systemKnobRect(const SliderCellFrame& frame) const
{
    const QSizeF size = knobSize(frame);
    const QRectF& b = frame.bounds;
    const double f = fraction(frame);
    // Painter y grows downwards, so the fraction is turned round to put the maximum at the top.
    // With height 112, knob 12 and fraction 0.25 the knob starts 75 below the top.
    if (frame.vertical)
        return {b.x(), b.y() + (1 - f) * std::max(0.0, b.height() - size.height()), b.width(), size.height()};
    return {b.x() + f * std::max(0.0, b.width() - size.width()), b.y(), size.width(), b.height()};
}

QRectF SliderCell::rectOfTickMarkAtIndex(const SliderCellFrame& frame, int index) const
{
    const int count = frame.numberOfTickMarks;
    if (index < 0 || index >= count)
        return {};
    const QSizeF size = knobSize(frame);
    const QRectF& b = frame.bounds;
    // A single tick sits in the middle, which also avoids dividing by zero; with five ticks, index
    // 1 gives 0.25.
    const double share = count == 1 ? 0.5 : double(index) / (count - 1);
    if (frame.vertical) {
        const double travel = std::max(0.0, b.height() - size.height());
        const double y = b.y() + size.height() / 2 + (1 - share) * travel;
        return {b.right() - 4, std::floor(y), 4, 1};
    }
    const double travel = std::max(0.0, b.width() - size.width());
    // Half a knob is added because ticks mark the knob's centre: width 112 and share 0.25 give 6 +
    // 25 = 31.
    const double x = b.x() + size.width() / 2 + share * travel;
    return {std::floor(x), b.bottom() - 4, 1, 4};
}

void SliderCell::draw(QPainter& painter, const SliderCellFrame& frame) const
{
    drawBarInside(painter, frame);
    drawKnob(painter, frame, knobRect(frame));
}

CellSlider::CellSlider(std::unique_ptr<SliderCell> cell, Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent), m_cell(std::move(cell))
{
    setFocusPolicy(Qt::StrongFocus);
}

CellSlider::~CellSlider() = default;

SliderCellFrame CellSlider::cellFrame() const
{
    SliderCellFrame frame;
    frame.bounds = QRectF(QPointF(0, 0), QSizeF(size()));
    frame.vertical = orientation() == Qt::Vertical;
    frame.enabled = isEnabled();
    if (tickPosition() != QSlider::NoTicks) {
        // Without a tick interval the page step is used, and at least 1, so the division is
        // defined. A range of 0 to 100 in steps of 10 gives 11 ticks.
        const int step = tickInterval() > 0 ? tickInterval() : std::max(1, pageStep());
        frame.numberOfTickMarks = (maximum() - minimum()) / step + 1;
    }
    // sliderPosition follows the drag even when the slider's tracking property is off and value()
    // lags behind.
    frame.value = sliderPosition();
    frame.minValue = minimum();
    frame.maxValue = maximum();
    return frame;
}

int CellSlider::valueAtPoint(const QPointF& point) const
{
    const SliderCellFrame frame = cellFrame();
    const QSizeF knob = m_cell->knobSize(frame);
    double share = 0;
    if (frame.vertical) {
        const double travel = frame.bounds.height() - knob.height();
        if (travel > 0)
            share = 1 - (point.y() - knob.height() / 2) / travel;
    } else {
        const double travel = frame.bounds.width() - knob.width();
        if (travel > 0)
            share = (point.x() - knob.width() / 2) / travel;
    }
    share = std::clamp(share, 0.0, 1.0);
    // The range is computed in double because maximum minus minimum can overflow an int.
    return minimum() + int(std::lround(share * (double(maximum()) - minimum())));
}

void CellSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_cell->draw(painter, cellFrame());
    if (hasFocus())
        CellDrawing::drawFocusRing(painter, QRectF(rect()));
}

void CellSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QSlider::mousePressEvent(event);
        return;
    }
    event->accept();
    m_tracking = true;
    m_cell->startTracking();
    // The slider must be down before it moves, since QSlider emits sliderMoved only while it is
    // down.
    setSliderDown(true);
    setSliderPosition(valueAtPoint(event->position()));
    update();
}

void CellSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_tracking) {
        QSlider::mouseMoveEvent(event);
        return;
    }
    event->accept();
    setSliderPosition(valueAtPoint(event->position()));
}

void CellSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_tracking || event->button() != Qt::LeftButton) {
        QSlider::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    m_tracking = false;
    m_cell->stopTracking();
    setSliderDown(false);
    update();
}
