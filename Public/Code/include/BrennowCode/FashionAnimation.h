#pragma once

// The slideshow's pictures for the frame engine: a slide's still picture and
// the single frames of the transition from one slide to the next.
//
// Any thread may call these, one thread per slide array at a time: the
// transition frames cache their filter in the current slide's "Filter" entry.

#include "BrennowCode/SlideTransitionFilter.h"

#include "Host/Value.h"

#include <QImage>
#include <QRectF>

#include <memory>

class FashionAnimation
{
public:
    FashionAnimation() = delete;

    // Frame dictionary: "Image" the slide rendered at rc's size on black,
    // "FrameRate" its "Duration" in frames of 1/25 s.
    static Host::Dictionary catchSlideMainImg(const Host::Dictionary& slide, const QRectF& rc);

    // Frame dictionary of transition frame currentFrame (counted from the
    // transition's start) from slide indexCurrent to the next one: "Image" at
    // time currentFrame * 0.04 / "TransitionsDuration", "FrameRate" 1. The
    // filter is built on first use and cached in the slide under "Filter".
    // A "Transitions" kind outside 1..9, or a missing next slide, shows the
    // current slide.
    static Host::Dictionary catchSlideAnimationImg(const Host::Array& slides, qint32 indexCurrent,
                                                   qint32 currentFrame, const QRectF& rc);

    // The filter of kind flag (1..9) between the two pictures at rc's size;
    // null for 0 and every other value.
    static std::shared_ptr<SlideTransitionFilter> createTransitionFilterForRect(const QRectF& rc,
                                                                                const QImage& initialImage,
                                                                                const QImage& finalImage,
                                                                                qint32 flag);

    // Time of transition frame frame of a transition of the given seconds,
    // clamped to 0..1.
    static float transitionTime(qint32 frame, qint64 transitionSeconds);
};
