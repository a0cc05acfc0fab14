#pragma once

// A frame animation that redraws its delegate view on every frame, and the
// shared animation helpers: the slideshow's pictures for the frame engine (a
// slide's still picture and the single frames of the transition from one
// slide to the next) and the window and view effects.
//
// An animation object lives on the GUI thread. The slideshow picture helpers
// may run on any thread, one thread per slide array at a time: the
// transition frames cache their filter in the current slide's "Filter" entry.

#include "BrennowCode/SlideTransitionFilter.h"

#include "Host/Value.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QTimeLine>

#include <memory>

class QObject;
class QPropertyAnimation;
class QVariantAnimation;
class QWidget;

class FashionAnimation : public QTimeLine
{
    Q_OBJECT

public:
    // ---- frame animation (FashionAnimation+Frames.cpp; GUI thread) ---------
    // Runs on the event loop's timer (never a nested loop): start() plays it
    // from progress 0 to 1 over its duration, with a linear curve, at 25
    // frames a second unless told otherwise; every frame that moves the
    // progress, and every setCurrentProgress(), repaints the delegate at once.
    // Durations below one millisecond count as one.
    explicit FashionAnimation(double seconds = 1, QObject* parent = nullptr);

    // The view that draws the animation; not owned, forgotten when destroyed.
    // Repainting a hidden view draws nothing.
    QWidget* delegate() const;
    void setDelegate(QWidget* view);

    double frameRate() const;
    // Frames a second; a rate that is not above 0 (or not finite) is ignored.
    void setFrameRate(double framesPerSecond);

    // Elapsed share of the duration, 0 to 1, before the curve.
    double currentProgress() const;
    // Moves the animation to progress (clamped to 0..1), then repaints the
    // delegate at once, whether or not the progress changed.
    void setCurrentProgress(double progress);

    // ---- slideshow pictures (FashionAnimation.cpp; any thread) -------------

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

    // ---- window and view animations (FashionAnimation+Windows.cpp; GUI thread)
    // Animations run on the event loop's timers; none of these waits.

    // A stopped animation of the window's property key over seconds, owned by
    // the window; "alphaValue" names the window opacity. Start it to change
    // the property; its finished() signal is the end. (WindowFade's, which
    // the start library uses.)
    static QPropertyAnimation* createAnimationForWindow(QWidget* window, double seconds, const QByteArray& key);
    // The same for any object; finished() is also connected to the delegate's
    // animationDidStop() slot when it has one.
    static QPropertyAnimation* createAnimationForView(QObject* view, double seconds, const QByteArray& key,
                                                      QObject* delegate);
    // A stopped scale animation from 1 to multiple, ease in and out, that
    // keeps its end value; owned by delegate (may be null: the caller owns it).
    static QVariantAnimation* sizeAnimation(double seconds, int multiple, QObject* delegate);
    // The window's new frame for height: same left, top and width.
    static QRect slipFrame(const QRect& frame, int height);
    // Gives the window its new height at once, top edge kept; returns at once
    // (a waiting animation would spin a nested event loop).
    static void slipWindow(QWidget* window, int height);
    // The 128 x 128 progress picture: the icon over the square and a pie of
    // percent (0..100) from twelve o'clock clockwise, centred 90 from the left
    // and 80 from the bottom, radius 20, black 3-pixel outline, fill
    // (0, 0.6, 0.9) at 0.8 opacity.
    static QImage dockTileImage(const QImage& icon, int percent);
    // Shows dockTileImage of the application's icon as the window icon.
    static void updateDockTile(int percent);
    static QImage imgByMaskFilter(const QImage& picture, const QImage& mask);
    // The view's current drawing of its whole bounds, on transparent.
    static QImage imgFromView(QWidget* view);
    // Sets every byte of the picture to 0; a null picture is left alone.
    static void clearBitmapImageRep(QImage& bitmap);
    // A picture of the picture's size: the picture at half size at the bottom
    // left and count in the 10-point system font at (26, 3) from the bottom
    // left.
    static QImage drawDragRemoveImage(const QImage& picture, int count);

private:
    void display();

    QPointer<QWidget> m_delegate;
    bool m_isSettingProgress = false;
};
