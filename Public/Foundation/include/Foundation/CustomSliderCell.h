#pragma once

// A slider cell without pictures: a thin rounded track in the theme's header
// colour, a coral filled part up to the knob and a small white round knob.
// GUI thread only.

#include "Foundation/SliderCell.h"

class CustomSliderCell : public SliderCell
{
public:
    // knobRectFlipped: 10 x 10 at the value's share of the width less 12, 5
    // points below the system knob's top; at the start for an empty range.
    QRectF knobRect(const SliderCellFrame& frame) const override;
    // The track and the filled part, in the bar raised to 21 points high.
    QRectF trackRect(const SliderCellFrame& frame) const;
    QRectF filledRect(const SliderCellFrame& frame, const QRectF& knob) const;

    void drawBarInside(QPainter& painter, const SliderCellFrame& frame) const override;
    void drawKnob(QPainter& painter, const SliderCellFrame& frame, const QRectF& knob) const override;
};
