/*
 * Puts the progress, waiting and busy views into fixed states and draws them as one captioned
 * column. Small factories make one widget each; progressSheet() lists them with a caption and a
 * size, and sampleColumn() turns the list into the picture. Animated views are started and then
 * stepped through their player by hand, so the frame shown is chosen by a count and not by
 * waiting. The widgets are made without a parent, so ownership passes to whoever calls the
 * factory.
 */
#include "ProgressSheets.h"

#include "WidgetPictures.h"

#include "Foundation/BusyIndicator.h"
#include "Foundation/CircleAnimationView.h"
#include "Foundation/CircleImageView.h"
#include "Foundation/CustomerProgressView.h"
#include "Foundation/DVDCapacityBar.h"
#include "Foundation/MGAnimationView.h"
#include "Foundation/MGProgressIndicator.h"
#include "Foundation/SimpleHUDView.h"
#include "Foundation/TMFixingAnimationView.h"
#include "Foundation/ThinProgressView.h"
#include "Foundation/UIManager.h"

#include <QLabel>
#include <QWidget>

#include <functional>
#include <memory>

namespace Gallery {

namespace {

// The tweak runs after the value is set, so it can change the range under a value that is already
// in place. An empty tweak has to be skipped, because calling an empty std::function throws.
QWidget* indicator(double value, const std::function<void(MGProgressIndicator&)>& tweak = {})
{
    auto* bar = new MGProgressIndicator;
    bar->setDoubleValue(value);
    if (tweak)
        tweak(*bar);
    return bar;
}

// A bar without its track slice draws in plain colours.
class PlainIndicator : public MGProgressIndicator
{
public:
    PlainIndicator() { m_bgImage = QPixmap(); }
};

QWidget* pictureBar(float value)
{
    auto* bar = new CustomerProgressView;
    bar->setBgImage(UIManager::sliceNamedInMain(QStringLiteral("id2-650_")));
    bar->setFillImage(UIManager::sliceNamedInMain(QStringLiteral("id2-645_")));
    bar->setRedianLength(4);
    bar->setValue(value);
    return bar;
}

// The captions count frames from 1 and the start already shows the first, so n steps lead to frame
// n + 1: three steps give frame 4.
QWidget* download(int steps)
{
    auto* view = new MGAnimationView;
    view->startAnimation();
    for (int i = 0; i < steps; ++i)
        view->player().advance();
    return view;
}

// Takes one frame from the view by its index and shows it as a still picture; the animation is not
// started. The index counts from 0 and the captions from 1, so index 15 is frame 16. The type is
// set before a frame is asked for.
QWidget* numbered(int index)
{
    auto* view = new TMFixingAnimationView;
    view->setType(4);
    view->setPixmap(QPixmap::fromImage(view->animationFrameAtIndex(index)));
    return view;
}

// Both figures are in bytes, while the captions count 2^30 bytes as a GB: 4.7e9 / 1073741824 is
// 4.38, and 2.25e9 comes to 2.1. With 5.0e9 used, 4.66 is more than the disc's 4.38.
QWidget* capacity(float used, float disc)
{
    auto* bar = new DVDCapacityBar;
    bar->setValue(used);
    bar->setOverValue(disc);
    return bar;
}

QWidget* thin(double progress)
{
    auto* view = new ThinProgressView;
    view->setProgress(progress);
    return view;
}

// Busy: the title and spinner are placed for the size the view has then.
QWidget* hud(const QSize& size)
{
    auto* view = new SimpleHUDView;
    view->resize(size);
    // The square is asked for at both sizes. By the captions it appears at 300 by 180 and is left
    // out at 200 by 120, so the size alone decides between the two samples.
    view->setDrawRoundRect(true);
    view->setTitle(QStringLiteral("Loading..."));
    view->startAnimation();
    return view;
}

QWidget* circle(int steps)
{
    const QPixmap ring = UIManager::sliceNamedInUISlice1(QStringLiteral("id1-79_"));
    auto* view = new CircleAnimationView(QPixmap(), ring);
    // The caption calls 30 steps a quarter turn, which makes one step 90 / 30 = 3 degrees. A
    // change to the step angle needs a new count here.
    view->startAnimating();
    for (int i = 0; i < steps; ++i)
        view->player().advance();
    return view;
}

QImage progressSheet()
{
    const QSize bar(240, 12);
    // The size in a sample matters to its values. For the fill of 4 points, 100.0 * 4 / 240 is
    // 1.67 percent, and 1.67 percent of the 240 point bar is 4 points again; another bar width
    // would need another value. The size given for a busy overlay repeats the one passed to hud(),
    // which has already placed its parts for it.
    const QList<WidgetSample> samples = {
        {QStringLiteral("progress bar at 0"), [] { return indicator(0); }, bar},
        {QStringLiteral("progress bar, fill of 4 points"), [] { return indicator(100.0 * 4 / 240); }, bar},
        {QStringLiteral("progress bar at 45"), [] { return indicator(45); }, bar},
        {QStringLiteral("progress bar at 99.5 (full)"), [] { return indicator(99.5); }, bar},
        {QStringLiteral("progress bar, empty range"),
         [] {
             // Minimum and maximum are both 50, so the range has a span of 0 and the value's share
             // of it cannot be found by dividing. The value of 10, set before the tweak, lies
             // outside the range as well.
             return indicator(10, [](MGProgressIndicator& b) {
                 b.setMinValue(50);
                 b.setMaxValue(50);
             });
         },
         bar},
        {QStringLiteral("plain bar at 45, margins 4"),
         [] {
             auto* b = new PlainIndicator;
             b->setFillMargins(QRectF(4, 2, 4, 2));
             b->setDoubleValue(45);
             return static_cast<QWidget*>(b);
         },
         bar},
        {QStringLiteral("progress bar waiting, frame 4"),
         [] {
             // Starting shows frame 1 and three steps lead to frame 4. The value of 45 is set
             // before the animation starts.
             return indicator(45, [](MGProgressIndicator& b) {
                 b.startAnimation();
                 for (int i = 0; i < 3; ++i)
                     b.player().advance();
             });
         },
         QSize(32, 32)},
        {QStringLiteral("picture bar at 0"), [] { return pictureBar(0); }, bar},
        {QStringLiteral("picture bar at 60"), [] { return pictureBar(60); }, bar},
        {QStringLiteral("download animation, frame 1"), [] { return download(0); }, QSize(24, 24)},
        {QStringLiteral("download animation, frame 4"), [] { return download(3); }, QSize(24, 24)},
        {QStringLiteral("repair animation, frame 1"), [] { return numbered(0); }, QSize(64, 64)},
        {QStringLiteral("repair animation, frame 16"), [] { return numbered(15); }, QSize(64, 64)},
        {QStringLiteral("capacity 2.1 of 4.38 GB"), [] { return capacity(2.25e9f, 4.7e9f); }, QSize(300, 16)},
        {QStringLiteral("capacity 4.66 of 4.38 GB (over)"), [] { return capacity(5.0e9f, 4.7e9f); },
         QSize(300, 16)},
        {QStringLiteral("capacity 0 of 0"), [] { return capacity(0, 0); }, QSize(300, 16)},
        {QStringLiteral("thin strip at 0"), [] { return thin(0); }, QSize(240, 3)},
        {QStringLiteral("thin strip at 0.4"), [] { return thin(0.4); }, QSize(240, 3)},
        {QStringLiteral("busy overlay with square"), [] { return hud(QSize(300, 180)); }, QSize(300, 180)},
        {QStringLiteral("busy overlay, narrow (no square)"), [] { return hud(QSize(200, 120)); },
         QSize(200, 120)},
        {QStringLiteral("spinner, light"),
         [] {
             auto* spinner = new BusyIndicator;
             spinner->setLight(true);
             spinner->startAnimation();
             return static_cast<QWidget*>(spinner);
         },
         QSize(32, 32)},
        {QStringLiteral("spinner, dark, step 5"),
         [] {
             auto* spinner = new BusyIndicator;
             spinner->startAnimation();
             // Five steps after the start. This caption counts the steps, unlike the animation
             // captions above, which count frames from 1.
             for (int i = 0; i < 5; ++i)
                 spinner->player().advance();
             return static_cast<QWidget*>(spinner);
         },
         QSize(32, 32)},
        {QStringLiteral("turning circle, a quarter turn"), [] { return circle(30); }, QSize(48, 48)},
        {QStringLiteral("turning image"),
         [] {
             auto* view = new CircleImageView;
             view->setPixmap(UIManager::sliceNamedInUISlice1(QStringLiteral("id1-83_")));
             view->startAnimating();
             for (int i = 0; i < 20; ++i)
                 view->player().advance();
             return static_cast<QWidget*>(view);
         },
         QSize(32, 32)},
    };
    return sampleColumn(QStringLiteral("Progress, waiting and busy views"), samples);
}

} // namespace

QList<Sheet> progressSheets()
{
    // The function is stored, not called, so no widget is made until the sheet is drawn.
    return {{QStringLiteral("progress"), progressSheet}};
}

} // namespace Gallery
