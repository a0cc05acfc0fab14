// The frame-sequence player's passes and reports (stepped by hand, and once
// by its own timer), the progress bars' fills in grabbed pixels, the waiting
// and busy views' start and stop rules, and the capacity bar's colours.

#include "CocoaControl/Progress/ProgressDrawing.h"

#include "Foundation/BusyIndicator.h"
#include "Foundation/CircleAnimationView.h"
#include "Foundation/CircleImageView.h"
#include "Foundation/CustomerProgressView.h"
#include "Foundation/DVDCapacityBar.h"
#include "Foundation/FrameSequencePlayer.h"
#include "Foundation/MGAnimationView.h"
#include "Foundation/MGProgressIndicator.h"
#include "Foundation/SimpleHUDView.h"
#include "Foundation/TMFixingAnimationView.h"
#include "Foundation/ThinProgressView.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

namespace {

// The widget's own drawing (and its children's) on a transparent picture.
QImage grabbed(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // DrawWindowBackground is left out on purpose: the palette's background stays off, and a pixel
    // that nothing painted keeps alpha 0.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QImage plain(int width, int height, const QColor& colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QList<QImage> colouredFrames(int count)
{
    // Hues 30 degrees apart keep the frames distinguishable. This works for up to 12 frames, since
    // a thirteenth would ask for hue 360, which is out of range; the largest count used here is
    // 11.
    QList<QImage> frames;
    for (int i = 0; i < count; ++i)
        frames.append(plain(4, 4, QColor::fromHsv(i * 30, 255, 255)));
    return frames;
}

// The last column (at the bar's middle row) where two pictures differ; -1
// when none does.
int lastDifferentColumn(const QImage& a, const QImage& b)
{
    // Both pictures must have the same size, because b is read at positions taken from a.
    const int row = a.height() / 2;
    for (int x = a.width() - 1; x >= 0; --x)
        if (a.pixel(x, row) != b.pixel(x, row))
            return x;
    return -1;
}

// A widget that counts the presses and wheel turns that reach it.
class CountingParent : public QWidget
{
public:
    // Qt hands a mouse or wheel event that a child ignores on to its parent, so a count above 0
    // means that the child let the event through.
    int presses = 0;
    int wheels = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void wheelEvent(QWheelEvent*) override { ++wheels; }
};

void sendWheel(QWidget& widget)
{
    const QPointF at(5, 5);
    // An angle delta of 120 is one notch of an ordinary wheel. Sending the event through
    // QApplication matters, because that is where ignored wheel events are passed up to the
    // parents.
    QWheelEvent wheel(at, widget.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &wheel);
}

} // namespace

// ---- the player ----

TEST(FrameSequencePlayer, PassesEndAfterTheRepeatCountHoldingTheLastStep)
{
    struct Case
    {
        std::uint32_t repeatCount;
        int stepsUntilFinished; // -1: never within the cases' 3000 steps
    };
    // Steps are frames times passes, so two passes over 3 frames take 6. A repeat count of 0 still
    // plays one pass, and both the endless constant and the largest 32-bit value run on without an
    // end.
    const Case cases[] = {
        {0, 3}, {1, 3}, {2, 6}, {FrameSequencePlayer::endless, -1}, {std::uint32_t(-1), -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repeatCount);
        FrameSequencePlayer player;
        player.setFrames(colouredFrames(3));
        QSignalSpy started(&player, &FrameSequencePlayer::didStart);
        QSignalSpy stopped(&player, &FrameSequencePlayer::didStop);
        player.start(1000, c.repeatCount); // the timer never fires during the case
        EXPECT_EQ(started.count(), 1);
        EXPECT_EQ(player.currentFrame(), player.frames().at(0));
        int steps = 0;
        // The limit keeps the endless cases from hanging the test; 3000 steps are 1000 passes over
        // the three frames.
        while (player.isRunning() && steps < 3000) {
            player.advance();
            ++steps;
        }
        if (c.stepsUntilFinished < 0) {
            EXPECT_TRUE(player.isRunning());
            EXPECT_TRUE(stopped.isEmpty());
            continue;
        }
        EXPECT_EQ(steps, c.stepsUntilFinished);
        ASSERT_EQ(stopped.count(), 1);
        EXPECT_TRUE(stopped.at(0).at(0).toBool()); // finished by itself
        // Kept in place on its last picture, as an animation kept on completion.
        EXPECT_TRUE(player.hasAnimation());
        EXPECT_EQ(player.currentFrame(), player.frames().at(2));
        // A step after the end must do nothing, or listeners would hear of the same end twice.
        player.advance();
        EXPECT_EQ(stopped.count(), 1);
    }
}

TEST(FrameSequencePlayer, StopAndRestartReportUnfinished)
{
    FrameSequencePlayer player;
    player.setFrames(colouredFrames(11));
    QSignalSpy started(&player, &FrameSequencePlayer::didStart);
    QSignalSpy stopped(&player, &FrameSequencePlayer::didStop);

    player.stop(); // nothing to stop
    EXPECT_TRUE(stopped.isEmpty());

    player.start(0.5, 3);
    EXPECT_EQ(player.intervalMs(), 45); // equal intervals: 500 ms over 11 frames
    // Moves off the first step, so that the check for step 0 below proves that the restart
    // rewinds.
    player.advance();
    player.start(2.2, 1); // replaces the running sequence from its first step
    EXPECT_EQ(player.intervalMs(), 200);
    EXPECT_EQ(player.currentStep(), 0);
    // Replacing a running sequence counts as stopping it: one stop report with false, next to the
    // second start report.
    ASSERT_EQ(stopped.count(), 1);
    EXPECT_FALSE(stopped.at(0).at(0).toBool());
    EXPECT_EQ(started.count(), 2);

    // An explicit stop drops the animation and its picture, whereas a run that ends by itself
    // keeps its last one.
    player.stop();
    EXPECT_FALSE(player.hasAnimation());
    EXPECT_TRUE(player.currentFrame().isNull());
    ASSERT_EQ(stopped.count(), 2);
    EXPECT_FALSE(stopped.at(1).at(0).toBool());
    // With nothing left to stop, a repeated stop sends no further report.
    player.stop();
    EXPECT_EQ(stopped.count(), 2);
}

TEST(FrameSequencePlayer, ItsTimerPlaysToTheEnd)
{
    FrameSequencePlayer player;
    player.setStepCount(4); // a sequence without pictures still takes its time
    QSignalSpy stopped(&player, &FrameSequencePlayer::didStop);
    // 20 ms over 4 steps is 5 ms a step, so two passes take about 40 ms; the 5 seconds below only
    // leave room for a slow machine.
    player.start(0.02, 2);
    EXPECT_TRUE(player.currentFrame().isNull());
    // The wait runs the event loop, without which the player's timer could not fire.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stopped.isEmpty(); }, 5000));
    EXPECT_TRUE(stopped.at(0).at(0).toBool());
    EXPECT_EQ(player.passesDone(), 2u);
}

// ---- the sliced progress bar ----

class PlainProgressIndicator : public MGProgressIndicator
{
public:
    // Clears the track picture that the base class has set up, which leads the bar to its plain
    // drawing. The field is reached from a subclass because the test cannot set it from outside.
    PlainProgressIndicator() { m_bgImage = QPixmap(); }
};

TEST(MGProgressIndicator, FillWidthsInPixels)
{
    struct Case
    {
        const char* name;
        double min, max, value;
        // Not a rectangle but four insets packed into one: x is left, y bottom, width right and
        // height top.
        QRectF margins;
        float width; // the fill width
        bool full;   // drawn to the last column
    };
    // The fill is the value's share of the width left by the margins: (200 - 10 - 30) x 0.5 = 80.
    // Once the value is within one unit of the maximum the full 200 is used and the margins are
    // ignored, so 0.5 in a range of 0 to 1 is already full. An empty range or a value that is no
    // number gives 0.
    const Case cases[] = {
        {"empty", 0, 100, 0, {}, 0, false},
        {"half inside the margins", 0, 100, 50, QRectF(10, 0, 30, 0), 80, false},
        {"within one unit of the maximum", 0, 100, 99.5, QRectF(10, 0, 30, 0), 200, true},
        {"beyond the maximum", 0, 100, 150, {}, 200, true},
        {"a range of 0 to 1", 0, 1, 0.5, {}, 200, true},
        {"empty range", 50, 50, 10, {}, 0, false},
        {"no number", 0, 100, std::nan(""), {}, 0, false},
    };
    // A bar at its starting value serves as the reference: any column that differs from it was
    // painted by the fill.
    MGProgressIndicator empty;
    empty.resize(200, 20);
    const QImage track = grabbed(empty);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MGProgressIndicator bar;
        bar.resize(200, 20);
        bar.setMinValue(c.min);
        bar.setMaxValue(c.max);
        bar.setDoubleValue(c.value);
        bar.setFillMargins(c.margins);
        EXPECT_FLOAT_EQ(bar.fillWidth(), c.width);
        // The sliced fill starts at column 0 even when there is a left margin, so a width of 80
        // ends at column 79, give or take one for a soft edge.
        const int last = lastDifferentColumn(grabbed(bar), track);
        if (c.full)
            EXPECT_GE(last, 198);
        else if (c.width == 0)
            EXPECT_EQ(last, -1); // no visible fill
        else
            EXPECT_NEAR(last, c.width - 1, 1);
    }
}

TEST(MGProgressIndicator, NarrowFillIsTwoHalvesOfItsEnds)
{
    const QSizeF image(100, 8);
    // The arguments are the picture's size, the bar's size, the cap width and the fill width. A
    // picture 8 high centred in a bar 20 high gives y = 6. A fill of 4 has no room beyond its two
    // caps of 2, so there is no middle piece.
    const auto pieces = ProgressDrawing::fillPieces(image, QSizeF(200, 20), 2, 4);
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_EQ(pieces[0].target, QRectF(0, 6, 2, 8));
    EXPECT_EQ(pieces[0].source, QRectF(0, 0, 2, 8));
    EXPECT_EQ(pieces[1].target, QRectF(1, 6, 2, 8));
    EXPECT_EQ(pieces[1].source, QRectF(97.5, 0, 2, 8));
    // At width 50 the right cap ends at 47.5 + 2 = 49.5. The middle is the last piece in the list
    // and runs from 1.5 to 48.5, overlapping both caps so that no seam can show; its source is the
    // 100 of the picture less a cap of 2 on either side.
    const auto wide = ProgressDrawing::fillPieces(image, QSizeF(200, 20), 2, 50);
    ASSERT_EQ(wide.size(), 3);
    EXPECT_EQ(wide[1].target, QRectF(47.5, 6, 2, 8));
    EXPECT_EQ(wide[2].target, QRectF(1.5, 6, 47, 8));
    EXPECT_EQ(wide[2].source, QRectF(2, 0, 96, 8));
}

TEST(MGProgressIndicator, PlainDrawingWithoutTheTrackSlice)
{
    const QColor grey(196, 196, 196), coral(246, 63, 89);
    PlainProgressIndicator bar;
    bar.resize(200, 20);
    // So small a value would fill about 0.0001 of a column, so the ground must still be grey
    // throughout.
    bar.setDoubleValue(0.00005);
    const QImage ground = grabbed(bar);
    for (int x : {0, 100, 199})
        EXPECT_EQ(ground.pixelColor(x, 10), grey);

    // Margins: left 10, bottom 2, right 10, top 3; F = 180 x 0.5.
    bar.setFillMargins(QRectF(10, 2, 10, 3));
    // Unlike the sliced fill, the plain one begins after the left margin: 90 columns from 10 on,
    // which makes 99 the last coral column and 100 grey again.
    bar.setDoubleValue(50);
    const QImage half = grabbed(bar);
    EXPECT_EQ(half.pixelColor(50, 10), coral);
    EXPECT_EQ(half.pixelColor(99, 10), coral);
    EXPECT_EQ(half.pixelColor(100, 10), grey);
    EXPECT_EQ(half.pixelColor(9, 10), grey);
    EXPECT_EQ(half.pixelColor(50, 2), grey); // the top margin, rows 0 to 2
    EXPECT_EQ(half.pixelColor(50, 3), coral);
    EXPECT_EQ(half.pixelColor(50, 17), coral);
    EXPECT_EQ(half.pixelColor(50, 18), grey); // the bottom margin, rows 18 and 19

    // Within one unit of the maximum the margins no longer apply, so even the top right corner is
    // filled.
    bar.setDoubleValue(99.5);
    EXPECT_EQ(grabbed(bar).pixelColor(199, 0), coral);
}

TEST(MGProgressIndicator, WaitingFramesReplaceTheBarUntilStopped)
{
    MGProgressIndicator bar;
    bar.resize(120, 20);
    bar.setDoubleValue(30);
    EXPECT_EQ(bar.animationFrames().size(), 11);
    bar.initCoverAnimcationImages(); // frames are not loaded twice
    EXPECT_EQ(bar.animationFrames().size(), 11);
    // Taken before the animation starts, to show later that stopping brings back the very same bar
    // with its value of 30.
    const QImage drawnBar = grabbed(bar);

    QSignalSpy started(&bar.player(), &FrameSequencePlayer::didStart);
    bar.startAnimation();
    // The player restarts when it is started twice and reports that, so the bar itself has to skip
    // a second start while it is animating.
    bar.startAnimation();
    EXPECT_EQ(started.count(), 1);
    EXPECT_TRUE(bar.isAnimating());
    EXPECT_EQ(bar.player().repeatCount(), FrameSequencePlayer::endless);
    const QImage first = grabbed(bar);
    EXPECT_NE(first, drawnBar);
    // One step by hand has to change what is drawn, which shows that the widget paints the
    // player's current frame.
    bar.player().advance();
    EXPECT_NE(grabbed(bar), first);

    bar.stopAnimation();
    EXPECT_FALSE(bar.isAnimating());
    EXPECT_EQ(grabbed(bar), drawnBar);
    bar.stopAnimation();
    EXPECT_EQ(grabbed(bar), drawnBar);
}

// A screen reader hears a named progress bar with a value in its range.
TEST(MGProgressIndicator, IsAProgressBarWithItsValue)
{
    MGProgressIndicator bar;
    bar.setAccessibleName(QStringLiteral("Progress"));
    bar.setMinValue(0);
    bar.setMaxValue(200);
    bar.setDoubleValue(50);
    // Qt owns and caches this interface, so the test must not delete it.
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&bar);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::ProgressBar);
    EXPECT_EQ(access->text(QAccessible::Name), "Progress");
    // The text is a share of the range and not the raw value: 50 of 0 to 200 is 25%.
    EXPECT_EQ(access->text(QAccessible::Value), "25%");
    QAccessibleValueInterface* value = access->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toDouble(), 50);
    EXPECT_EQ(value->minimumValue().toDouble(), 0);
    EXPECT_EQ(value->maximumValue().toDouble(), 200);
    value->setCurrentValue(120); // shown, not set
    EXPECT_EQ(bar.doubleValue(), 50);
    bar.setDoubleValue(200);
    // The interface fetched earlier reads the bar afresh, so it follows later changes without
    // being queried again.
    EXPECT_EQ(value->currentValue().toDouble(), 200);
    EXPECT_EQ(access->text(QAccessible::Value), "100%");
    EXPECT_TRUE(access->state().readOnly);
    EXPECT_FALSE(access->state().busy);
    // The busy state is tied to the waiting animation and has to appear and vanish with it.
    bar.startAnimation();
    EXPECT_TRUE(access->state().busy);
    bar.stopAnimation();
}

// ---- the picture progress bar ----

TEST(CustomerProgressView, FillGrowsFromTheLeft)
{
    const QColor green(0, 200, 0);
    CustomerProgressView view;
    view.resize(100, 10);
    view.setBgImage(QPixmap::fromImage(plain(20, 6, Qt::gray)));
    view.setFillImage(QPixmap::fromImage(plain(20, 6, green)));
    // Sets the cap length at both ends of the fill; fills up to 3 + 3 = 6 wide therefore have no
    // middle part.
    view.setRedianLength(3);
    // Finds the last column whose colour is exactly the fill's. A blended edge pixel does not
    // match, hence the tolerance of 1 in most checks below.
    const auto greenUpTo = [&] {
        const QImage image = grabbed(view);
        int last = -1;
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, 5) == green)
                last = x;
        return last;
    };
    EXPECT_EQ(grabbed(view).pixelColor(50, 5), QColor(Qt::gray));
    EXPECT_EQ(greenUpTo(), -1); // value 0: the background only

    view.setValue(50);
    EXPECT_NEAR(greenUpTo(), 49, 1); // up to F - 0.5 = 49.5
    view.setMaxValue(200);           // the rate follows only at the next value
    EXPECT_NEAR(greenUpTo(), 49, 1);
    // Setting the value again recomputes the rate with the new maximum: 50 of 200 over 100 columns
    // is 25, less the half point at the edge.
    view.setValue(50);
    EXPECT_NEAR(greenUpTo(), 24, 1);

    // The maximum has to be set before the value, since the rate is computed when the value is
    // set.
    view.setMaxValue(100);
    view.setValue(4); // F 4, within both caps: two 2-point halves at 0 and 1
    EXPECT_EQ(greenUpTo(), 2);

    // A maximum of 0 would make the rate a division by zero; it is expected to come out as 0, with
    // nothing filled.
    view.setMaxValue(0);
    view.setValue(10);
    EXPECT_EQ(view.progressRate(), 0.0f);
    EXPECT_EQ(greenUpTo(), -1);
}

// ---- the frame animation view ----

class RecordingDelegate : public MGAnimationViewDelegate
{
public:
    // Starts and stops go into one list, so that their order across a restart can be checked and
    // not just their number.
    QStringList reports;
    void animationDidStart(MGAnimationView*) override { reports << QStringLiteral("start"); }
    void animationDidStop(MGAnimationView*, bool finished) override
    {
        reports << (finished ? QStringLiteral("finished") : QStringLiteral("stopped"));
    }
};

TEST(MGAnimationView, ReportsStartsRestartsAndTheEnd)
{
    MGAnimationView view;
    EXPECT_EQ(view.animationImages().size(), 6); // the download frames
    RecordingDelegate delegate;
    view.setDelegate(&delegate);

    view.stopAnimation(); // nothing runs
    EXPECT_TRUE(delegate.reports.isEmpty());

    // The null image in the middle is dropped, which leaves two frames.
    view.setAnimationImages({plain(4, 4, Qt::red), QImage(), plain(4, 4, Qt::blue)});
    ASSERT_EQ(view.animationImages().size(), 2);
    view.startAnimation();
    // Starting again while running replaces the first run, which adds "stopped" and then "start"
    // to the list. Two frames in two passes make 4 steps, so the fourth advance below ends the
    // run.
    view.startAnimationWithDuration(3, 2);
    for (int i = 0; i < 4; ++i)
        view.player().advance();
    EXPECT_EQ(delegate.reports, (QStringList{"start", "stopped", "start", "finished"}));
    EXPECT_TRUE(view.isAnimating()); // kept, holding the last frame
    // The finished run is still held in place, so this stop has something to remove and sends a
    // "stopped" of its own after the earlier "finished".
    view.stopAnimation();
    EXPECT_FALSE(view.isAnimating());
    EXPECT_EQ(delegate.reports.last(), QStringLiteral("stopped"));
    // The delegate is declared after the view and so is destroyed before it; clearing the pointer
    // keeps the view from holding on to a dead object.
    view.setDelegate(nullptr);
}

TEST(MGAnimationView, ShowsTheFramesAndNothingWithout)
{
    MGAnimationView view;
    view.resize(8, 8);
    view.setAnimationImages({plain(4, 4, Qt::red), plain(4, 4, Qt::blue)});
    view.startAnimationWithDuration(1, std::uint32_t(-1));
    EXPECT_EQ(grabbed(view).pixelColor(4, 4), QColor(Qt::red));
    view.player().advance();
    EXPECT_EQ(grabbed(view).pixelColor(4, 4), QColor(Qt::blue));

    MGAnimationView bare;
    bare.resize(8, 8);
    // Replaces the default frames with none. The animation still counts as running, but nothing is
    // painted.
    bare.setAnimationImages({});
    bare.startAnimation();
    EXPECT_TRUE(bare.isAnimating());
    EXPECT_EQ(grabbed(bare).pixelColor(4, 4).alpha(), 0);
}

// ---- the numbered-frame view ----

TEST(TMFixingAnimationView, StepsInItsWindowAndStopsAfterTheLastFrame)
{
    QWidget window;
    window.resize(100, 100);
    auto* view = new TMFixingAnimationView(&window);
    view->setType(4);
    EXPECT_EQ(view->animationFrames().size(), 30);

    view->startAnimate(); // the window is not shown
    EXPECT_FALSE(view->isAnimating());

    window.show();
    // Starting has just been refused without a shown window, so the test waits until the window is
    // really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    view->setRepeat(false);
    view->startAnimate();
    ASSERT_TRUE(view->isAnimating());
    // The ticks are made by hand without returning to the event loop, so no timer can add one.
    // Thirty ticks show frames 0 to 29, and the one after them finds no frame left and stops.
    for (int i = 0; i < 30; ++i)
        view->updateAnimate();
    EXPECT_TRUE(view->isAnimating());
    // Both sides are brought to one format first, because images in different formats compare as
    // unequal even when they look the same.
    EXPECT_EQ(view->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
              view->animationFrameAtIndex(29).convertToFormat(QImage::Format_ARGB32));
    view->updateAnimate();
    EXPECT_FALSE(view->isAnimating());

    // A restart continues from the number reached; repeating wraps around.
    view->setRepeat(true);
    view->startAnimate();
    view->updateAnimate();
    // Repeating does not reset the index. It runs on past the 30 frames, and the frame is picked
    // by the remainder: 31 mod 30 = 1.
    EXPECT_EQ(view->imgIndex(), 31);
    EXPECT_EQ(view->animationFrameAtIndex(31), view->animationFrameAtIndex(1));

    window.hide(); // out of its window, the next tick stops
    view->updateAnimate();
    EXPECT_FALSE(view->isAnimating());
}

TEST(TMFixingAnimationView, OtherTypesHaveNoFramesAndKeepTheirOwnList)
{
    TMFixingAnimationView view;
    EXPECT_TRUE(view.animationFrames().isEmpty());
    // With no frames there is nothing to take a remainder by, so the lookup has to return a null
    // image for any index.
    EXPECT_TRUE(view.animationFrameAtIndex(3).isNull());
    {
        QList<QImage> frames = colouredFrames(2);
        view.setAnimationFrames(frames);
        // Clearing the caller's list and leaving its scope must not affect the view, which has to
        // hold the frames itself.
        frames.clear();
    }
    EXPECT_EQ(view.animationFrames().size(), 2);
    // The index wraps here too: 3 mod 2 = 1, the second frame.
    EXPECT_EQ(view.animationFrameAtIndex(3), colouredFrames(2).at(1));
}

// ---- capacity and thin bars ----

TEST(DVDCapacityBar, ColoursMeetAtTheCapacity)
{
    struct Case
    {
        float used, capacity;
        int capacityEnd; // last column of the capacity colour; -1 none
        bool over;
        const char* label;
    };
    // The larger of the two amounts spans the bar: 4.7 / 5.0 x 200 = 188 columns of capacity
    // colour, and 2.35 / 4.7 x 200 = 100 when there is room left. The labels count in units of
    // 1024 cubed, which turns 4.7e9 into 4.38.
    const Case cases[] = {
        {5.0e9f, 4.7e9f, 188, true, "4.66GB/4.38GB"},   // 94 % of the inner 200
        {2.35e9f, 4.7e9f, 100, false, "2.19GB/4.38GB"}, // half
        {4.7e9f, 4.7e9f, 200, true, "4.38GB/4.38GB"},   // the over part is empty
        {0, 0, -1, false, "0.00GB/0.00GB"},             // no share to show
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DVDCapacityBar bar;
        // One border column on either side leaves 200 columns inside, numbered 1 to 200.
        bar.resize(202, 24);
        bar.setValue(c.used);
        // Despite its name this takes the capacity, not the amount by which it is exceeded.
        bar.setOverValue(c.capacity);
        EXPECT_EQ(bar.labelText(), QString::fromLatin1(c.label));
        // With both amounts at 0 the share would be 0 / 0, so the widths are checked to be real
        // numbers before anything is drawn.
        EXPECT_TRUE(std::isfinite(bar.capacityRect().width()) && std::isfinite(bar.overRect().width()));
        const QImage image = grabbed(bar);
        const int row = 4; // above the label
        if (c.capacityEnd < 0) {
            EXPECT_TRUE(bar.capacityRect().isNull());
            EXPECT_EQ(image.pixelColor(100, row), QColor(42, 38, 39));
            continue;
        }
        EXPECT_EQ(image.pixelColor(1, row), bar.getCapacityColor());
        EXPECT_EQ(image.pixelColor(c.capacityEnd, row), bar.getCapacityColor());
        // When the capacity colour reaches column 200, the next column is already the border, so
        // there is nothing to compare.
        if (c.capacityEnd < 200) {
            EXPECT_EQ(image.pixelColor(c.capacityEnd + 1, row),
                      c.over ? bar.getOverColor() : QColor(42, 38, 39));
        }
        EXPECT_EQ(image.pixelColor(0, row), QColor(42, 38, 39));
        EXPECT_EQ(image.pixelColor(201, row), QColor(42, 38, 39));
    }
}

TEST(ThinProgressView, ProgressStaysBelowOne)
{
    ThinProgressView view;
    view.resize(100, 4);
    // Both a full and an overshooting value are held at 0.99.
    for (double full : {1.0, 5.0}) {
        view.setProgress(full);
        EXPECT_DOUBLE_EQ(view.progress(), 0.99);
    }
    view.setProgress(0.5);
    // Half of 100 columns puts the change of colour between columns 49 and 50.
    const QImage image = grabbed(view);
    EXPECT_EQ(image.pixelColor(49, 2), QColor(123, 77, 188));
    EXPECT_EQ(image.pixelColor(50, 2), QColor(246, 63, 89));
}

// ---- the busy overlay and the turning views ----

TEST(SimpleHUDView, BezelOnlyWhenWideAndTheTitleOnlyWhileBusy)
{
    struct Case
    {
        int width;
        int labelX;
        bool bezel;
    };
    // In the wide view the label, 112 wide, is centred at (400 - 112) / 2 = 144; in the narrow one
    // it starts at x 8 and there is no bezel.
    for (const Case& c : {Case{200, 8, false}, Case{400, 144, true}}) {
        SCOPED_TRACE(c.width);
        CountingParent parent;
        parent.resize(c.width, 300);
        auto* hud = new SimpleHUDView(&parent);
        hud->resize(c.width, 300);
        hud->setDrawRoundRect(true);
        const QImage image = grabbed(*hud);
        // Opacity is compared instead of colour: the bezel makes the middle more opaque than the
        // corner, which lies outside it.
        const bool darker = qAlpha(image.pixel(c.width / 2, 150)) > qAlpha(image.pixel(2, 2));
        EXPECT_EQ(darker, c.bezel);
        EXPECT_EQ(hud->roundRectFrame().isEmpty(), !c.bezel);

        BusyIndicator* spinner = hud->progressIndicator();
        // A 32-point square centred in the view; vertically that is (300 - 32) / 2 = 134.
        EXPECT_EQ(spinner->geometry(), QRect((c.width - 32) / 2, 134, 32, 32));
        EXPECT_TRUE(spinner->isLight());
        // 42 points below the spinner's bottom (y-up 134): y-up 92, 34 high.
        EXPECT_EQ(hud->lable()->geometry(), QRect(c.labelX, 300 - 92 - 34, 112, 34));
        EXPECT_EQ(hud->lable()->parent(), nullptr);

        hud->setTitle(QStringLiteral("Loading"));
        // Starting adds the label to the overlay and stopping takes it out again, so the title
        // cannot be seen while the view is idle.
        hud->startAnimation();
        EXPECT_EQ(hud->lable()->parentWidget(), hud);
        EXPECT_TRUE(spinner->isAnimating());
        hud->stopAnimation();
        EXPECT_EQ(hud->lable()->parent(), nullptr);
        EXPECT_FALSE(spinner->isAnimating());

        parent.show();
        // The overlay has to accept the press itself, or Qt would pass it on to the parent and the
        // content beneath would react.
        QTest::mouseClick(hud, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(parent.presses, 0);
    }
}

TEST(CircleAnimationView, OneTurningThatStopsInPlace)
{
    CountingParent parent;
    parent.resize(64, 64);
    auto* view = new CircleAnimationView(QPixmap::fromImage(plain(32, 32, Qt::darkGray)),
                                         QPixmap::fromImage(plain(32, 32, Qt::green)), &parent);
    view->resize(64, 64);
    QSignalSpy started(&view->player(), &FrameSequencePlayer::didStart);
    view->startAnimating();
    view->startAnimating();
    EXPECT_EQ(started.count(), 1);
    // One turn of 3 seconds in 90 steps; the integer division gives 33 ms.
    EXPECT_EQ(view->player().intervalMs(), 3000 / 90);
    const double before = view->rotation();
    // Thirty of the 90 steps are a third of a turn. That stays clear of the wrap at the full turn,
    // so a plain greater-than comparison is enough.
    for (int i = 0; i < 30; ++i)
        view->player().advance();
    EXPECT_GT(view->rotation(), before);

    view->stopAnimating();
    EXPECT_FALSE(view->isAnimating());
    EXPECT_FALSE(view->isHidden());
    const double stopped = view->rotation();
    // Once stopped, a further step must leave the angle where it is.
    view->player().advance();
    EXPECT_EQ(view->rotation(), stopped);

    // Hiding on stop has to be asked for; the stop above left the view visible.
    view->setHidesWhenStopped(true);
    view->startAnimating();
    view->stopAnimating();
    EXPECT_TRUE(view->isHidden());

    // The last stop hid the view, so it is shown again before it is sent input.
    view->show();
    parent.show();
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(5, 5));
    sendWheel(*view);
    EXPECT_EQ(parent.presses, 0);
    EXPECT_EQ(parent.wheels, 0);
}

TEST(CircleImageView, ThePictureMovesToTheTurningLayer)
{
    CircleImageView view;
    view.resize(16, 16);
    // Starting moves this picture from the label to the turning layer. The label's own pixmap
    // becomes null, so the picture is not drawn a second time, unturned, beneath the layer.
    view.setPixmap(QPixmap::fromImage(plain(16, 16, Qt::blue)));
    view.startAnimating();
    EXPECT_TRUE(view.pixmap().isNull());
    EXPECT_FALSE(view.imageLayer().isNull());
    EXPECT_EQ(grabbed(view).pixelColor(8, 8), QColor(Qt::blue));
    const double start = view.rotation();
    view.player().advance();
    EXPECT_LT(view.rotation(), start); // clockwise: 2 pi down to 0
    view.stopAnimating();
    // This view hides on stop without being asked, unlike CircleAnimationView, and the next start
    // has to show it again.
    EXPECT_TRUE(view.isHidden());
    EXPECT_FALSE(view.isAnimating());
    view.startAnimating();
    EXPECT_TRUE(view.isAnimating());
    EXPECT_FALSE(view.isHidden());
}
