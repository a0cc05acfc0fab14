#pragma once

// A slider cell drawn from four sliced pictures: a three-part track, a filled
// part from the minimum up to the knob's centre, and a knob that changes while
// the user drags it. Disabled, the knob is drawn at 60 % opacity and the
// filled part not at all. The control size is always small and tick marks
// always sit below. GUI thread only.

#include "Foundation/SliderCell.h"

#include <QPixmap>

class HXCustomSliderCell : public SliderCell
{
public:
    // initDefaultParam: the default slices of "MainSlice", not pressed.
    HXCustomSliderCell();

    QPixmap sliderTrackImage() const { return m_sliderTrackImage; }
    void setSliderTrackImage(const QPixmap& image) { m_sliderTrackImage = image; }
    QPixmap knobFocusImage() const { return m_knobFocusImage; }
    void setKnobFocusImage(const QPixmap& image) { m_knobFocusImage = image; }
    QPixmap knobNormalImage() const { return m_knobNormalImage; }
    void setKnobNormalImage(const QPixmap& image) { m_knobNormalImage = image; }
    QPixmap sliderTrackPosImage() const { return m_sliderTrackPosImage; }
    void setSliderTrackPosImage(const QPixmap& image) { m_sliderTrackPosImage = image; }
    bool isPressed() const { return m_isPressed; }

    // The numbered house looks (0 and 1) from "MainSlice"; other numbers
    // change nothing.
    void setPJSliderStyle(int style);

    // The knob of the current picture (the pressed one while tracking).
    QSizeF knobSize(const SliderCellFrame& frame) const override;
    // knobRectFlipped: with tick marks 2 points taller and 2 points nearer them.
    QRectF knobRect(const SliderCellFrame& frame) const override;

    // The rectangles the track's three parts fill, left (top) cap first.
    QList<QRectF> trackParts(const SliderCellFrame& frame) const;
    // The filled part's rectangles, cap first; none with tick marks, when
    // disabled, or when the knob is at the start.
    QList<QRectF> filledParts(const SliderCellFrame& frame, const QRectF& knob) const;
    // Where the knob picture goes.
    QRectF knobImageRect(const SliderCellFrame& frame, const QRectF& knob) const;

    void drawBarInside(QPainter& painter, const SliderCellFrame& frame) const override;
    void drawKnob(QPainter& painter, const SliderCellFrame& frame, const QRectF& knob) const override;

    void startTracking() override { m_isPressed = true; }
    void stopTracking() override { m_isPressed = false; }

private:
    const QPixmap& knobImage() const { return m_isPressed ? m_knobFocusImage : m_knobNormalImage; }
    // The inset of the drawn track at each end along a horizontal slider.
    double trackInset(const SliderCellFrame& frame) const;

    QPixmap m_sliderTrackImage;
    QPixmap m_knobFocusImage;
    QPixmap m_knobNormalImage;
    QPixmap m_sliderTrackPosImage;
    bool m_isPressed = false;
};
