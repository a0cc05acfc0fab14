/*
 * Draws a slider as two flat rounded bars with a white round knob: drawBarInside() paints the full
 * track and then the filled part, whose length is taken from where knobRect() begins.
 */
#include "Foundation/CustomSliderCell.h"

#include "Foundation/ThemeManager.h"

#include <QPainter>
#include <QPainterPath>

QRectF CustomSliderCell::knobRect(const SliderCellFrame& frame) const
{
    const QRectF system = systemKnobRect(frame);
    // The knob travels the width less 12: in bounds 112 wide, a fraction of 0.5 puts it at 50 and
    // 1 puts it at 100.
    return {fraction(frame) * (frame.bounds.width() - 12), system.y() + 5, 10, 10};
}

QRectF CustomSliderCell::trackRect(const SliderCellFrame& frame) const
{
    // A height below 21 counts as 21, so in bounds 15 high the bar starts at y 9.5.
    const double h = std::max(frame.bounds.height(), 21.0);
    return {frame.bounds.x(), (h - 2) / 2, frame.bounds.width(), 2};
}

QRectF CustomSliderCell::filledRect(const SliderCellFrame& frame, const QRectF& knob) const
{
    QRectF filled = trackRect(frame);
    if (frame.vertical)
        filled.setHeight(knob.y());
    else
        filled.setWidth(knob.x());
    return filled;
}

void CustomSliderCell::drawBarInside(QPainter& painter, const SliderCellFrame& frame) const
{
    const auto fillRounded = [&painter](const QRectF& rect, const QColor& colour) {
        if (!(rect.width() > 0) || !(rect.height() > 0))
            return;
        QPainterPath path;
        path.addRoundedRect(rect, 2, 2);
        painter.fillPath(path, colour);
    };
    fillRounded(trackRect(frame), ThemeManager::share().defaultTheme()->headerBackgroundColor());
    fillRounded(filledRect(frame, knobRect(frame)), QColor(247, 117, 99));
}

void CustomSliderCell::drawKnob(QPainter& painter, const SliderCellFrame&, const QRectF& knob) const
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
    painter.restore();
}
