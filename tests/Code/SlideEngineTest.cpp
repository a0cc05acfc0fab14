// The frame engine: the timeline of key frames, end frame and timestamps,
// starts inside a part, transition frames from the right slides, slide lists
// without frames or with parts of 0 seconds, and runs that ignore edits of
// the caller's slides.

#include "BrennowCode/PJSlideshowEngine.h"
#include "BrennowCode/SlideRecord.h"

#include "SlideFixtures.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <vector>

using namespace SlideKey;
using namespace std::chrono_literals;

namespace {

// The same size as the flat test pictures, so each slide fills its frame and the centre pixel
// shows the slide's own colour.
const QSizeF kSize(64, 48);

QImage flat(QColor color)
{
    return SlideFixtures::flatPicture(color, QSize(64, 48));
}

// With kind 0 a slide has no transition frames, whatever transitionSeconds says, so the default 3
// s add nothing. Kind 2 is the dissolve. The transition belongs to the slide it leads away from.
Host::Dictionary slide(QColor color, int duration, int kind = 0, int transitionSeconds = 3)
{
    return SlideFixtures::flatSlide(color, QSize(64, 48), duration, kind, transitionSeconds);
}

using SlideFixtures::slides;

// Red 4 s, a 3 s dissolve, blue 4 s: 11 s, 275 frames.
Host::Array redDissolveBlue()
{
    return slides({slide(Qt::red, 4, 2, 3), slide(Qt::blue, 4)});
}

// Every frame of a run, up to and with the end frame.
std::vector<PJSlideshowFrameRef> run(PJSlideshowEngine& engine, double start = 0)
{
    std::vector<PJSlideshowFrameRef> frames;
    // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns void.
    // If the start fails, the result is an empty or short vector, which the callers' size checks
    // catch.
    EXPECT_TRUE(engine.start(start));
    // A null frame, as after 5 s without a new one, ends the loop too, so a stuck worker shows up
    // as too few frames and not as a hang.
    while (auto frame = engine.frame(5000ms)) {
        frames.push_back(frame);
        // Nothing follows the end frame; without the break the loop would ask once more.
        if (frame->isEndFrame())
            break;
    }
    engine.stop();
    return frames;
}

QRgb centre(const PJSlideshowFrameRef& frame)
{
    const QImage image = frame->image();
    return image.pixel(image.width() / 2, image.height() / 2);
}

// Compares each colour channel by itself and leaves alpha out. The tolerance takes up rounding in
// the mixing of two pictures.
bool isNear(QRgb pixel, int red, int green, int blue, int tolerance = 4)
{
    return std::abs(qRed(pixel) - red) <= tolerance && std::abs(qGreen(pixel) - green) <= tolerance &&
           std::abs(qBlue(pixel) - blue) <= tolerance;
}

} // namespace

TEST(SlideEngine, TimelineOfTwoSlidesAndATransition)
{
    PJSlideshowEngine engine;
    engine.setArrSlides(redDissolveBlue());
    engine.setFrameSize(kSize);
    ASSERT_EQ(engine.length(), 11);
    ASSERT_EQ(engine.frameCount(), 275);

    const std::vector<PJSlideshowFrameRef> frames = run(engine);
    ASSERT_EQ(frames.size(), 275u);

    // A stretch of frames, begin included and end excluded, that belongs to one part of the
    // timeline.
    struct Range
    {
        int begin, end, index;
        // True for a transition, where each picture differs. In a still part just the first frame
        // is a key frame.
        bool isEveryFrameKey;
    };
    // At 25 frames a second, 4 s of red are frames 0 to 99, the 3 s dissolve is 100 to 174 and 4 s
    // of blue are 175 to 274. The dissolve carries index 0, that of the slide it leaves.
    const Range ranges[] = {{0, 100, 0, false}, {100, 175, 0, true}, {175, 275, 1, false}};
    for (const Range& range : ranges) {
        for (int f = range.begin; f < range.end; ++f) {
            SCOPED_TRACE(f);
            const PJSlideshowFrameRef& frame = frames[size_t(f)];
            EXPECT_EQ(frame->index(), range.index);
            EXPECT_EQ(frame->isKeyFrame(), range.isEveryFrameKey || f == range.begin);
            EXPECT_EQ(frame->isEndFrame(), f == 274);
            // Frames are 0.04 s apart, which would put frame 274 at 10.96 s. The end frame carries
            // the full length, 11 s, instead.
            EXPECT_DOUBLE_EQ(frame->timestamp(), f == 274 ? 11.0 : f * 0.04);
            if (!range.isEveryFrameKey) { // a still part shares one picture
                EXPECT_EQ(frame->image().cacheKey(), frames[size_t(range.begin)]->image().cacheKey());
            }
        }
    }
    EXPECT_TRUE(isNear(centre(frames[0]), 255, 0, 0));
    EXPECT_TRUE(isNear(centre(frames[274]), 0, 0, 255));
    // Rendering the dissolve must not leave its cached filter in the slides the engine gives back.
    EXPECT_TRUE(engine.arrSlides().dictionaryAt(0).value(kFilter).isNull());
}

TEST(SlideEngine, OffsetsAndLocationsOnTheTimeline)
{
    PJSlideshowEngine engine;
    engine.setArrSlides(redDissolveBlue());

    // Seconds times 25, cut to a whole frame: 5.5 s is 137.5 and gives 137, 10.99 s is 274.75 and
    // gives 274. From the full length on, the result is 273, the last frame but one, so such a run
    // still has two frames. Negative times give 0.
    const std::pair<double, int> offsets[] = {{-1, 0},      {0, 0},    {2, 50},  {5.5, 137},
                                              {10.99, 274}, {11, 273}, {50, 273}};
    for (const auto& [seconds, frame] : offsets)
        EXPECT_EQ(engine.validOffset(seconds), frame) << seconds;

    // animation is -1 in a still part, otherwise the whole second within the transition: frame 137
    // is 37 frames into the dissolve, and 37 / 25 gives 1. A frame past the end, such as 400,
    // counts as the last slide.
    struct Location
    {
        int frame, index, animation;
    };
    const Location locations[] = {{0, 0, -1},  {99, 0, -1},  {100, 0, 0},  {137, 0, 1},
                                  {174, 0, 2}, {175, 1, -1}, {274, 1, -1}, {400, 1, -1}};
    for (const Location& location : locations) {
        // Both start at 7, a value no row expects, so an output that was not written would show.
        qint32 index = 7, animation = 7;
        engine.getSlideIndex(&index, &animation, location.frame);
        EXPECT_EQ(index, location.index) << location.frame;
        EXPECT_EQ(animation, location.animation) << location.frame;
    }
    qint32 untouched = 7;
    // With no place for the animation the call writes nothing at all; otherwise the index would
    // now be 0.
    engine.getSlideIndex(&untouched, nullptr, 100);
    EXPECT_EQ(untouched, 7);
}

TEST(SlideEngine, StartsInsideAPart)
{
    struct Case
    {
        double seconds;
        int firstFrame;
        int nextKeyFrame; // the first key frame after the first one
    };
    // A start at 2 s is in red's still part, so the next key frame is 100, where the dissolve
    // begins. At 5.5 s the run is inside the dissolve and the very next frame is a key frame. From
    // 10 s on just blue's still part is left, without a further one.
    const Case cases[] = {{2, 50, 100}, {5.5, 137, 138}, {10, 250, -1}, {100, 273, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        PJSlideshowEngine engine;
        engine.setArrSlides(redDissolveBlue());
        engine.setFrameSize(kSize);
        const std::vector<PJSlideshowFrameRef> frames = run(engine, c.seconds);
        ASSERT_EQ(frames.size(), size_t(275 - c.firstFrame));
        // The first frame of a run is a key frame wherever the run starts; frame 50 is not one in
        // a run from 0.
        EXPECT_TRUE(frames.front()->isKeyFrame());
        EXPECT_DOUBLE_EQ(frames.front()->timestamp(), c.firstFrame * 0.04);
        EXPECT_TRUE(frames.back()->isEndFrame());
        int nextKey = -1;
        for (size_t i = 1; i < frames.size() && nextKey < 0; ++i)
            if (frames[i]->isKeyFrame())
                nextKey = c.firstFrame + int(i);
        if (c.nextKeyFrame >= 0)
            EXPECT_EQ(nextKey, c.nextKeyFrame);
        else // the rest of slide 1's still part
            EXPECT_EQ(nextKey, -1);
    }
    // 5.5 s is second 1 of the dissolve, its frame 37: time 37 * 0.04 / 3.
    PJSlideshowEngine engine;
    engine.setArrSlides(redDissolveBlue());
    engine.setFrameSize(kSize);
    const std::vector<PJSlideshowFrameRef> frames = run(engine, 5.5);
    ASSERT_FALSE(frames.empty());
    // 37 * 0.04 is 1.48 s of 3 s, about 0.493 of the way. Red is then 255 * 0.507, rounded to 129,
    // and blue 255 * 0.493, rounded to 126.
    const double time = 37 * 0.04 / 3;
    EXPECT_TRUE(isNear(centre(frames.front()), int(255 * (1 - time) + 0.5), 0, int(255 * time + 0.5)));
    EXPECT_EQ(frames.front()->index(), 0);
}

TEST(SlideEngine, TransitionMidpointsMixTheRightSlides)
{
    // Red 1 s, dissolve 2 s, green 1 s, dissolve 2 s, blue 1 s.
    PJSlideshowEngine engine;
    engine.setArrSlides(slides({slide(Qt::red, 1, 2, 2), slide(Qt::green, 1, 2, 2), slide(Qt::blue, 1)}));
    engine.setFrameSize(kSize);
    const std::vector<PJSlideshowFrameRef> frames = run(engine);
    ASSERT_EQ(frames.size(), 175u);
    // The first dissolve covers frames 25 to 74, so frame 50 is exactly half way and mixes red and
    // green to 128 each. The second covers 100 to 149, with its middle at 125. Frame 80 lies in
    // green's still part between them.
    EXPECT_TRUE(isNear(centre(frames[50]), 128, 128, 0, 2));
    EXPECT_EQ(frames[50]->index(), 0);
    EXPECT_TRUE(isNear(centre(frames[125]), 0, 128, 128, 2));
    EXPECT_EQ(frames[125]->index(), 1);
    EXPECT_TRUE(isNear(centre(frames[80]), 0, 255, 0));

    // The snapshot at the same times, rendered apart from any run.
    EXPECT_TRUE(isNear(engine.getFrameBytime(2.0).pixel(32, 24), 128, 128, 0, 2));
    // 5 s * 25 is frame 125 and the 2 s above are frame 50, so the expected colours are the same
    // as in the run.
    EXPECT_TRUE(isNear(engine.getFrameBytime(5.0).pixel(32, 24), 0, 128, 128, 2));
}

TEST(SlideEngine, PartsOfNoSecondsHaveNoFrames)
{
    // Red 2 s, 1 s dissolve, green 0 s, 1 s dissolve, white 1 s with a
    // transition of 0 s, yellow 1 s with 1 s of a kind that does not exist,
    // blue 2 s: 9 s.
    PJSlideshowEngine engine;
    engine.setArrSlides(slides({slide(Qt::red, 2, 2, 1), slide(Qt::green, 0, 2, 1), slide(Qt::white, 1, 4, 0),
                                slide(Qt::yellow, 1, 12, 1), slide(Qt::blue, 2)}));
    engine.setFrameSize(kSize);
    // Red has frames 0 to 49 and its dissolve 50 to 74. Green has none, so its own dissolve takes
    // 75 to 99. White follows from 100 to 124, yellow from 125 to 149, the unknown kind fills 150
    // to 174, and blue has 175 to 224.
    ASSERT_EQ(engine.frameCount(), 25 * 9);

    const std::vector<PJSlideshowFrameRef> frames = run(engine);
    ASSERT_EQ(frames.size(), 225u);
    for (size_t f = 0; f < frames.size(); ++f) {
        EXPECT_DOUBLE_EQ(frames[f]->timestamp(), f == 224 ? 9.0 : f * 0.04) << f;
        EXPECT_EQ(frames[f]->isEndFrame(), f == 224) << f;
    }
    struct Expected
    {
        int frame, index;
        QRgb colour;
    };
    const Expected expected[] = {
        {0, 0, qRgb(255, 0, 0)},     {49, 0, qRgb(255, 0, 0)},
        {75, 1, qRgb(0, 255, 0)},    {100, 2, qRgb(255, 255, 255)},
        {125, 3, qRgb(255, 255, 0)}, {174, 3, qRgb(255, 255, 0)}, // kind 12: the slide stands
        {175, 4, qRgb(0, 0, 255)}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.frame);
        EXPECT_EQ(frames[size_t(e.frame)]->index(), e.index);
        EXPECT_TRUE(
            isNear(centre(frames[size_t(e.frame)]), qRed(e.colour), qGreen(e.colour), qBlue(e.colour)));
    }
    // Green's dissolve follows red's at once, from pure green; the unknown
    // kind is one still picture.
    EXPECT_TRUE(frames[75]->isKeyFrame());
    // Equal cache keys mean one shared picture and not merely equal pixels, so nothing was
    // rendered again during the second of the unknown kind.
    EXPECT_EQ(frames[150]->image().cacheKey(), frames[174]->image().cacheKey());
    EXPECT_FALSE(frames[151]->isKeyFrame());
}

TEST(SlideEngine, SlideshowsWithoutFramesDoNotStart)
{
    // Four ways to have no frames: a default-made array, an empty one, slides of 0 s whose
    // transition has kind 0, and a single slide of 0 s with a dissolve. The last has no frames
    // because there is no following slide to dissolve to.
    const Host::Array cases[] = {Host::Array(), Host::Array::make(),
                                 slides({slide(Qt::red, 0, 0, 3), slide(Qt::blue, 0)}),
                                 slides({slide(Qt::red, 0, 2, 3)})};
    for (const Host::Array& list : cases) {
        PJSlideshowEngine engine;
        engine.setArrSlides(list);
        EXPECT_EQ(engine.frameCount(), 0);
        EXPECT_EQ(engine.validOffset(3), 0);
        EXPECT_FALSE(engine.start(0));
        EXPECT_FALSE(engine.isRun());
        EXPECT_EQ(engine.frame(10s), nullptr); // returns at once
        EXPECT_TRUE(engine.getFrameBytime(0).isNull());
        // stop() must also be accepted by an engine whose start was refused.
        engine.stop();
    }
}

TEST(SlideEngine, RunsOnItsOwnCopyOfTheSlides)
{
    Host::Array list = redDissolveBlue();
    Host::Dictionary first = list.dictionaryAt(0);
    // The text and its location are set before the engine gets the list, so the run has a caption
    // to draw. The location is read again at the end to see that the caller's value is unchanged.
    first.setValue(kText, QStringLiteral("Hello"));
    first.setValue(kLocation, 4);
    PJSlideshowEngine engine;
    engine.setArrSlides(list);
    engine.setFrameSize(kSize);
    ASSERT_TRUE(engine.start(0));
    EXPECT_FALSE(engine.start(0)); // already running

    // The editor changes the slides while the worker renders.
    for (int i = 0; i < 50; ++i) {
        // Pictures, durations and the length of the list all change after start(). Had the run
        // followed them, the count would not stay at 275 and the end frame would not be blue.
        first.setValue(kImage, flat(Qt::green));
        first.setValue(kDuration, i);
        list.dictionaryAt(1).setValue(kImage, flat(Qt::green));
    }
    list.removeAt(1);

    std::vector<PJSlideshowFrameRef> frames;
    // The frames are collected by hand, because run() would call start() itself and this run is
    // already going.
    while (auto frame = engine.frame(5000ms)) {
        frames.push_back(frame);
        if (frame->isEndFrame())
            break;
    }
    engine.stop();
    ASSERT_EQ(frames.size(), 275u);
    // A pixel near the corner, since this slide carries a text that could cover the centre. Red
    // must still be 255 there; the green picture put in later would give 0.
    EXPECT_EQ(qRed(frames[10]->image().pixel(2, 2)), 255);
    EXPECT_TRUE(isNear(centre(frames[274]), 0, 0, 255));
    // Neither the caption keys nor the transition cache reach the caller.
    EXPECT_EQ(first.integer(kLocation), 4);
    EXPECT_FALSE(first.contains(kXRate));
    EXPECT_FALSE(first.contains(kFilter));
}

TEST(SlideEngine, StopEndsARunAndAnotherMayStart)
{
    PJSlideshowEngine engine;
    engine.setArrSlides(redDissolveBlue());
    engine.setFrameSize(kSize);
    // 4 s is frame 100, the first frame of the dissolve.
    ASSERT_TRUE(engine.start(4));
    engine.stop(); // while the worker renders the transition
    EXPECT_FALSE(engine.isRun());
    EXPECT_EQ(engine.frame(), nullptr);
    EXPECT_EQ(engine.queue(), nullptr);

    // The stopped engine is used again. A start at 10 s is frame 250, which leaves 275 - 250 = 25
    // frames.
    const std::vector<PJSlideshowFrameRef> frames = run(engine, 10);
    ASSERT_EQ(frames.size(), 25u);
    EXPECT_TRUE(frames.back()->isEndFrame());
}

TEST(SlideEngine, QueueKeepsItsCapacityAndOrder)
{
    PJSlideshowQueue queue(2);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.dequeue(), nullptr);
    queue.enqueue(nullptr);
    EXPECT_TRUE(queue.isEmpty());
    // Three frames go into a queue of two. The third is dropped: the call neither blocks nor
    // pushes out an older frame, as the dequeues of 0 and 1 and the null after them show.
    for (int i = 0; i < 3; ++i)
        queue.enqueue(PJSlideshowFrame::frameWithImage({}, i * 0.04, i));
    EXPECT_TRUE(queue.isFull());
    // topFrame() looks without removing, so the dequeue after it returns the same frame.
    EXPECT_EQ(queue.topFrame()->index(), 0);
    EXPECT_EQ(queue.dequeue()->index(), 0);
    EXPECT_EQ(queue.dequeue(1ms)->index(), 1);
    EXPECT_EQ(queue.dequeue(1ms), nullptr);
    queue.close();
    // The queue is empty here, so there would be room; false reports that it was closed, which
    // lets a waiting producer end.
    EXPECT_FALSE(queue.waitUntilNotFull());
}
