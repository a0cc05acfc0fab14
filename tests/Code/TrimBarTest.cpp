// The trim bar's rates, hit tests, drags and keys (synthesized events,
// offscreen) and the players' time texts.

#include "BrennowCode/NSString+Player.h"
#include "BrennowCode/SlideAudioEditProcessView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// With the catalogue's slices: Lw = Rw = 10, Lh = 24, Pw = Ph = 14, so a
// 300-wide bar is 38 high with a 280-wide track.
constexpr int kBarWidth = 300;
constexpr int kBarHeight = 38;

// Notes each callback together with the drag type at that moment, as in "trim:1". The expected
// "release:0" thus also shows that the release is reported before the drag type goes back to -1.
struct TrimBarRecorder : SlideAudioEditProcessViewDelegate
{
    QStringList calls;
    void processDidChange(SlideAudioEditProcessView* bar) override { note("process", bar); }
    void trimDidChange(SlideAudioEditProcessView* bar) override { note("trim", bar); }
    void dragWillRelease(SlideAudioEditProcessView* bar) override { note("release", bar); }
    void note(const char* what, SlideAudioEditProcessView* bar)
    {
        calls << QStringLiteral("%1:%2").arg(QLatin1String(what)).arg(bar->dragType());
    }
};

// x and y are the widget's (y down).
void sendMouse(QWidget& widget, QEvent::Type type, double x, double y)
{
    const QPointF point(x, y);
    // buttons() means those still held after the event, so a release carries none, while presses
    // and moves report the left button as down.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, point, widget.mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so tests can check the bar on the next line
    // without an event loop.
    QApplication::sendEvent(&widget, &event);
}

void sendKey(QWidget& widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

class TrimBarTest : public ::testing::Test
{
protected:
    // The height of 99 is deliberately not the bar's own; the first test shows that the bar
    // settles on 38.
    TrimBarTest() : bar(QRect(5, 7, kBarWidth, 99)) { bar.setDelegate(&recorder); }
    ~TrimBarTest() override { bar.setDelegate(nullptr); }

    // Declared before the bar, so that it is built first and outlives it; the bar only points to
    // it.
    TrimBarRecorder recorder;
    SlideAudioEditProcessView bar;
};

} // namespace

TEST_F(TrimBarTest, StartsAsTheFrameAndTheSlicesSay)
{
    EXPECT_EQ(bar.geometry(), QRect(5, 7, kBarWidth, kBarHeight));
    EXPECT_DOUBLE_EQ(bar.trimBeginRate(), 0.2);
    EXPECT_DOUBLE_EQ(bar.trimEndRate(), 0.7);
    EXPECT_DOUBLE_EQ(bar.playRate(), 0);
    // The value -1 stands for no drag; 0 is the knob, 1 the left handle and 2 the right one.
    EXPECT_EQ(bar.dragType(), -1);
    EXPECT_FALSE(bar.editEnabled());
    EXPECT_TRUE(bar.showText());
    EXPECT_DOUBLE_EQ(bar.trackWidth(), 280);
    // Before a length: no minimum gap, no maximum.
    bar.setTrimEndRate(0.1);
    // The end asked for at 0.1 stops at the start, 0.2, so the two may meet but not cross.
    EXPECT_DOUBLE_EQ(bar.trimEndRate(), 0.2);
    bar.setTrimEndRate(1);
    EXPECT_DOUBLE_EQ(bar.trimBeginRate(), 0.2);
}

// Limits are given in seconds and work as fractions of the length. The trim lasts at least one
// second, which is 0.1 of a 10 s audio, and at most the second argument of setAudioLong, so 15 of
// 60 s makes 0.25. A longest trim of -1 sets no maximum.
TEST_F(TrimBarTest, RatesKeepTheGapLimits)
{
    struct Case
    {
        const char* name;
        std::function<void(SlideAudioEditProcessView&)> steps;
        double begin;
        double end;
    };
    const Case cases[] = {
        {"60 s, longest 15: the left handle to 0.1 drags the right one to 0.35",
         [](auto& b) {
             // Set before the length, while no limit applies, so that the right handle starts at
             // 0.9. Moving the left one to 0.1 then puts the right one at 0.1 + 0.25.
             b.setRateForAudioTrim(0.5, 0.9);
             b.setAudioLong(60, 15);
             b.setTrimBeginRate(0.1);
         },
         0.1, 0.35},
        {"60 s, longest 15: the right handle to 0.9 drags the left one to 0.65",
         [](auto& b) {
             // Starts from the default 0.2 and 0.7. The moved handle keeps its place and the other
             // follows: 0.9 - 0.25 is 0.65.
             b.setAudioLong(60, 15);
             b.setTrimEndRate(0.9);
         },
         0.65, 0.9},
        {"longest trim pulls the right rate back",
         [](auto& b) {
             // When both rates are set together the start wins, and the end comes back to 0.1 +
             // 0.25.
             b.setAudioLong(60, 15);
             b.setRateForAudioTrim(0.1, 0.9);
         },
         0.1, 0.35},
        {"10 s: the right handle stops a second after the left",
         [](auto& b) {
             // Against the minimum the moved handle gives way, not the other one: 0.25 becomes 0.2
             // + 0.1.
             b.setAudioLong(10, -1);
             b.setTrimEndRate(0.25);
         },
         0.2, 0.3},
        {"10 s: the left handle stops a second before the right",
         [](auto& b) {
             b.setAudioLong(10, -1);
             b.setTrimBeginRate(0.65);
         },
         0.6, 0.7},
        {"an end before the start keeps one second",
         [](auto& b) {
             b.setAudioLong(10, 15);
             b.setRateForAudioTrim(0.5, 0.4);
         },
         0.5, 0.6},
        {"an end at the start at the bar's end backs the start off",
         [](auto& b) {
             // The end has no room to move past 1, so here the start yields and goes to 1 - 0.1.
             b.setAudioLong(10, 15);
             b.setRateForAudioTrim(1, 1);
         },
         0.9, 1},
        {"rates outside 0..1 are clamped", [](auto& b) { b.setRateForAudioTrim(-1, 2); }, 0, 1},
        {"not a number keeps the rate", [](auto& b) { b.setRateForAudioTrim(std::nan(""), 0.4); }, 0.2, 0.4},
        {"a handle setter below 0 reads back as 0", [](auto& b) { b.setTrimBeginRate(-0.5); }, 0, 0.7},
        {"half a second of audio: the trim is the whole bar",
         [](auto& b) {
             // One second is twice the length here, so the minimum can't be met and the widest
             // possible trim is used.
             b.setAudioLong(0.5f, -1);
             b.setRateForAudioTrim(0.2, 0.3);
         },
         0, 1},
        {"no audio (length 0) sets no limits",
         [](auto& b) {
             b.setAudioLong(0, 15);
             b.setRateForAudioTrim(0.4, 0.4);
         },
         0.4, 0.4},
        {"a length that is not a number is none",
         [](auto& b) {
             // The gap of 0.75 shows that the 15 has no effect without a usable length.
             b.setAudioLong(std::nanf(""), 15);
             b.setTrimEndRate(0.95);
         },
         0.2, 0.95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new bar for each case, so that the rates start from 0.2 and 0.7 and no length carries
        // over.
        SlideAudioEditProcessView fresh(QRect(0, 0, kBarWidth, 0));
        c.steps(fresh);
        // Sums such as 0.1 + 0.25 aren't exact in binary, hence the small tolerance.
        EXPECT_NEAR(fresh.trimBeginRate(), c.begin, 1e-12);
        EXPECT_NEAR(fresh.trimEndRate(), c.end, 1e-12);
    }
}

TEST_F(TrimBarTest, PlayRateIsStoredAsGivenAndReadClamped)
{
    bar.setPlayRate(1.5);
    // The knob is drawn at the track's end: Lw - Pw / 2 + T.
    EXPECT_EQ(bar.knobRect(), QRectF(283, 24, 14, 14));
    // The getter clamps the 1.5 stored above, and the lower bound of 0 below is applied in the
    // same way.
    EXPECT_DOUBLE_EQ(bar.playRate(), 1);
    bar.setRateForAudioPlay(-0.5); // no lower bound when stored
    EXPECT_DOUBLE_EQ(bar.playRate(), 0);
}

// The track runs from x 10 to 290. A press at 150 gives (150 - 10) / 280 = 0.5. The left handle at
// rate 0.2 ends at 10 + 56 = 66 and is 10 wide, so 56 hits and 66 misses. The handles lie below
// the knob band, which is why their cases press at y 30.
TEST_F(TrimBarTest, PressesHitTheElementsInTheirBands)
{
    struct Case
    {
        const char* name;
        bool editing;
        double x, y; // widget coordinates (y down): the knob band is y 0..14
        // The drag type between press and release; after the release it has to be -1 in each case.
        int type;
        // Holds the callbacks of the press and the release together; a miss reports nothing at
        // either.
        QStringList calls;
        double playRate;
    };
    const Case cases[] = {
        {"the knob", false, 10, 5, 0, {"process:0", "release:0"}, 0},
        {"the track moves the knob", false, 150, 5, 0, {"process:0", "release:0"}, 0.5},
        {"a handle with editing off falls through", false, 60, 30, -1, {}, 0},
        {"the left handle", true, 60, 30, 1, {"trim:1", "release:1"}, 0},
        {"the left handle's left edge is inside", true, 56, 30, 1, {"trim:1", "release:1"}, 0},
        {"its right edge is outside", true, 66, 30, -1, {}, 0},
        {"the right handle", true, 210, 30, 2, {"trim:2", "release:2"}, 0},
        {"a miss", true, 5, 30, -1, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrimBarRecorder rec;
        SlideAudioEditProcessView fresh(QRect(0, 0, kBarWidth, 0));
        fresh.setDelegate(&rec);
        fresh.setEditEnabled(c.editing);
        sendMouse(fresh, QEvent::MouseButtonPress, c.x, c.y);
        EXPECT_EQ(fresh.dragType(), c.type);
        sendMouse(fresh, QEvent::MouseButtonRelease, c.x, c.y);
        EXPECT_EQ(fresh.dragType(), -1);
        EXPECT_EQ(rec.calls, c.calls);
        EXPECT_DOUBLE_EQ(fresh.playRate(), c.playRate);
        fresh.setDelegate(nullptr);
    }
}

TEST_F(TrimBarTest, DraggingAHandleKeepsTheLimitsAndReportsEachStep)
{
    // The limits become 0.1 at least and 0.3 at most, from one and three seconds out of 10.
    bar.setAudioLong(10, 3);
    bar.setEditEnabled(true);
    sendMouse(bar, QEvent::MouseButtonPress, 212, 30); // right handle at 0.7
    sendMouse(bar, QEvent::MouseMove, 500, 30);        // past the bar's end
    // Positions past the track are clamped, so 500 counts as 1, and the start follows to 1 - 0.3.
    EXPECT_DOUBLE_EQ(bar.trimEndRate(), 1);
    EXPECT_DOUBLE_EQ(bar.trimBeginRate(), 0.7); // pulled along by the longest trim
    sendMouse(bar, QEvent::MouseMove, 0, 30);   // far left: a second after the start
    EXPECT_NEAR(bar.trimEndRate(), 0.8, 1e-12);
    // The first text is the time at the dragged handle, 0.8 of 10 s, and the second is the length
    // of the trim, from 0.7 to 0.8.
    EXPECT_EQ(bar.timeTexts(), QStringList({"00:00:08", "00:00:01"}));
    sendMouse(bar, QEvent::MouseButtonRelease, 0, 30);
    EXPECT_EQ(recorder.calls, QStringList({"trim:2", "trim:2", "trim:2", "release:2"}));
    // The texts show only during a drag, so the release empties the list.
    EXPECT_TRUE(bar.timeTexts().isEmpty());

    // Editing turned off during a drag: the handle stays.
    recorder.calls.clear();
    // The left handle now ends at 10 + 0.7 * 280 = 206, so a press at 200 hits it.
    sendMouse(bar, QEvent::MouseButtonPress, 200, 30); // left handle at 0.7
    bar.setEditEnabled(false);
    sendMouse(bar, QEvent::MouseMove, 100, 30);
    EXPECT_NEAR(bar.trimBeginRate(), 0.7, 1e-12);
    sendMouse(bar, QEvent::MouseButtonRelease, 100, 30);
    // The move after editing was turned off reports nothing, yet the release still does, so the
    // delegate gets an end for the drag it saw begin.
    EXPECT_EQ(recorder.calls, QStringList({"trim:1", "release:1"}));
}

TEST_F(TrimBarTest, TimeTextsStayOnTheBar)
{
    struct Case
    {
        const char* name;
        int type;
        double begin, end;
        bool trimmedLength;
        // Expected positions for a bar 300 wide. The start at 0.25 puts the left handle's right
        // edge at 80 and the text at its left edge, 70. The midpoint of 0.25 and 0.5 is 0.375,
        // giving 10 + 105 = 115. A text 40 wide that has to end at 300 starts at 260.
        QRectF rect; // model coordinates, for a 40 x 8 text
    };
    const Case cases[] = {
        {"begin time at the left handle", 1, 0.25, 0.5, false, QRectF(70, 30, 40, 8)},
        {"trimmed length from the midpoint", 1, 0.25, 0.5, true, QRectF(115, 16, 40, 8)},
        {"end time past the right edge ends at it", 2, 0.2, 1, false, QRectF(260, 30, 40, 8)},
        {"trimmed length left of the bar starts at 0", 2, 0, 0.05, true, QRectF(0, 16, 40, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No length is set yet, so the gap limits leave these rates as they are.
        bar.setRateForAudioTrim(c.begin, c.end);
        bar.setDragType(c.type);
        EXPECT_EQ(bar.timeTextRect(c.trimmedLength, QSizeF(40, 8)), c.rect);
    }
    bar.setAudioLong(60, -1);
    bar.setEditEnabled(true);
    bar.setRateForAudioTrim(0.25, 0.5);
    bar.setDragType(1);
    // Both texts read 15 s, because the start lies at 0.25 of 60 s and the trim is just as long.
    EXPECT_EQ(bar.timeTexts(), QStringList({"00:00:15", "00:00:15"}));
    bar.setShowText(false);
    EXPECT_TRUE(bar.timeTexts().isEmpty());
}

TEST_F(TrimBarTest, KeysMoveTheFocusedElement)
{
    bar.setAudioLong(10, -1);
    bar.setEditEnabled(true);
    EXPECT_EQ(bar.accessibleName(), "Play position");
    sendKey(bar, Qt::Key_Right);
    // One arrow press moves the knob by 0.1, which is one second of these 10.
    EXPECT_NEAR(bar.playRate(), 0.1, 1e-12);
    // A key press reports a change and a release, just as a click does, and leaves no drag behind.
    EXPECT_EQ(recorder.calls, QStringList({"process:0", "release:0"}));
    EXPECT_EQ(bar.dragType(), -1);

    // Tab walks the handles before it leaves the bar.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(&bar, &tab);
    // keyElement counts like the drag type: 0 for the knob, 1 and 2 for the handles.
    EXPECT_EQ(bar.keyElement(), 1);
    EXPECT_EQ(bar.accessibleName(), "Trim start");
    recorder.calls.clear();
    sendKey(bar, Qt::Key_Left);
    EXPECT_NEAR(bar.trimBeginRate(), 0.1, 1e-12);
    sendKey(bar, Qt::Key_End); // stops a second before the end handle
    // End aims at the far end of the bar, but the other handle is at 0.7 and one second is 0.1.
    EXPECT_NEAR(bar.trimBeginRate(), 0.6, 1e-12);
    EXPECT_EQ(recorder.calls, QStringList({"trim:1", "release:1", "trim:1", "release:1"}));
    QApplication::sendEvent(&bar, &tab);
    EXPECT_EQ(bar.toolTip(), "Trim end");
    sendKey(bar, Qt::Key_PageUp);
    EXPECT_DOUBLE_EQ(bar.trimEndRate(), 1);

    // Editing off: the handles leave the keyboard's walk.
    bar.setEditEnabled(false);
    // The focus was on the right handle; it falls back to the knob, so the Home key below moves
    // the play position and leaves the trim alone.
    EXPECT_EQ(bar.keyElement(), 0);
    const double before = bar.trimEndRate();
    sendKey(bar, Qt::Key_Home);
    EXPECT_DOUBLE_EQ(bar.playRate(), 0);
    EXPECT_DOUBLE_EQ(bar.trimEndRate(), before);
}

TEST_F(TrimBarTest, PaintsTheTrimLineOnlyWhileEditing)
{
    bar.setRateForAudioTrim(0.2, 0.7);
    // Takes a new picture of the bar on each call, so the result reflects the state at that
    // moment.
    const auto redAt = [&](int x) {
        const QImage picture = bar.grab().toImage();
        // The line runs at Lh / 2 = 12 up from the bottom.
        for (int y : {25, 26}) {
            // Counted from the top, the line lies at 38 - 12 = 26, on the border between rows 25
            // and 26, so red in either one is accepted.
            if (picture.pixelColor(x, y) == QColor(216, 0, 27))
                return true;
        }
        return false;
    };
    EXPECT_FALSE(redAt(150));
    bar.setEditEnabled(true);
    // At x 150 the rate is 0.5, inside the trim of 0.2 to 0.7, which spans x 66 to 206.
    EXPECT_TRUE(redAt(150));
    EXPECT_FALSE(redAt(250)); // beyond the right handle
}

TEST(TimeTexts, PartsAndWholeTimes)
{
    struct Part
    {
        qint32 seconds;
        int type;
        const char* text;
    };
    // 3725 s is 1 h 2 min 5 s. Types 0, 1 and 2 pick seconds, minutes and hours; the unlisted type
    // 7 gives the plain number. Negative seconds count as 0.
    const Part parts[] = {
        {3725, 0, "05"}, {3725, 1, "02"},   {3725, 2, "01"},   {0, 0, "00"}, {59, 0, "59"},
        {3600, 1, "00"}, {3600, 2, "01"},   {219600, 2, "01"}, // 61 hours: the hours part wraps at 60
        {-5, 0, "00"},   {3725, 7, "3725"},
    };
    for (const Part& p : parts)
        EXPECT_EQ(NSStringPlayer::stringWithPartOfTime(p.seconds, p.type), p.text)
            << p.seconds << " " << p.type;

    // The first argument is the total and the second the position, but the text shows the position
    // first.
    EXPECT_EQ(NSStringPlayer::stringWithLength(3725, 61), "00:01:01/01:02:05");
    EXPECT_EQ(NSStringPlayer::stringWithLength(0, 0), "00:00:00/00:00:00");
    EXPECT_EQ(NSStringPlayer::stringWithLength(-1, -30), "00:00:00/00:00:00");

    struct Length
    {
        double seconds;
        const char* text;
    };
    // Fractions are cut off, not rounded. Infinity is held at the largest 32-bit integer,
    // 2147483647 s, which is 596523 h 14 min 7 s, while a value that isn't a number reads as 0.
    const Length lengths[] = {
        {0, "00:00:00"},
        {59.9, "00:00:59"},
        {59.999, "00:00:59"},
        {3600, "01:00:00"},
        {3725.5, "01:02:05"},
        {360000, "100:00:00"}, // not wrapped here
        {-3, "00:00:00"},
        {std::nan(""), "00:00:00"},
        {std::numeric_limits<double>::infinity(), "596523:14:07"},
    };
    for (const Length& l : lengths)
        EXPECT_EQ(NSStringPlayer::stringWithMediaLength(l.seconds), l.text) << l.seconds;
    EXPECT_EQ(NSStringPlayer::timeFormat(1, 2, 3), "01:02:03");
}
