// The slideshow player: a whole play to its end frame, pause and resume
// without a skipped frame, seek, the repeat range, slideshows without frames,
// and the song's player with an untrimmed song.

#include "BrennowCode/PJSlideShowView.h"
#include "BrennowCode/PJSlideshowPlayer.h"
#include "BrennowCode/SlideRecord.h"

#include "SlideFixtures.h"

#include "../fixtures/MediaFixtures.h"
#include "../support/TestEnvironment.h"

#include "Vornack/OY_EffectPlayer.h"
#include "Vornack/PlayerTesting.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <mutex>
#include <vector>

using namespace SlideKey;
using TestEnvironment::processEventsUntil;

namespace {

Host::Dictionary slide(QColor color, int duration, int kind = 0, int transitionSeconds = 1)
{
    return SlideFixtures::flatSlide(color, QSize(32, 24), duration, kind, transitionSeconds);
}

using SlideFixtures::slides;

// Counts the player's callbacks and stores the time or index read back from the player at each
// report. The tests judge playback from these lists, since a skipped or repeated frame shows up as
// a wrong value at its place in times.
struct Recorder : PJSlideshowPlayerDelegate
{
    void slideshowWillStart(PJSlideshowPlayer*) override { ++starts; }
    void slideshowDidPaused(PJSlideshowPlayer*) override { ++pauses; }
    void slideshowDidResumed(PJSlideshowPlayer*) override { ++resumes; }
    void slideshowProgress(PJSlideshowPlayer* player) override { times.push_back(player->time()); }
    void slideshowDidStop(PJSlideshowPlayer*) override { ++stops; }
    void slideshowDidChangeCurrentIndex(PJSlideshowPlayer* player) override
    {
        indexes.push_back(player->index());
    }

    int starts = 0, pauses = 0, resumes = 0, stops = 0;
    std::vector<double> times;
    std::vector<qint32> indexes;
};

// Gives 0 when the view has no image. That is transparent black, which differs from the opaque
// values of qRgb, so a missing picture cannot pass for a black one.
QRgb centreOf(const PJSlideShowView& view)
{
    const QImage image = view.image();
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2);
}

class SlidePlayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Vornack::Testing::useNullSound(true);
        view.resize(32, 24);
        player.setImgv(&view);
        player.setDelegate(&recorder);
    }
    void TearDown() override { player.setDelegate(nullptr); }

    // Members are destroyed in reverse order, so the player goes first, while the view and the
    // recorder it was given still exist. Keep the player declared last.
    PJSlideShowView view;
    Recorder recorder;
    PJSlideshowPlayer player;
};

} // namespace

TEST_F(SlidePlayer, PlaysToItsEndFrame)
{
    player.play(Host::Array::make()); // empty: nothing
    EXPECT_FALSE(player.isPlay());
    EXPECT_EQ(player.length(), 0);

    // One second of red, one second of transition and one second of blue make the length of 3
    // checked below.
    player.setSlides(slides({slide(Qt::red, 1, 2, 1), slide(Qt::blue, 1)}));
    player.play();
    EXPECT_TRUE(player.isPlay());
    EXPECT_EQ(recorder.starts, 1);
    // Had this call replaced the running show, the length would now be 4.
    player.play(slides({slide(Qt::green, 4)})); // while playing: nothing
    EXPECT_EQ(player.length(), 3);

    ASSERT_TRUE(processEventsUntil([&] { return recorder.stops > 0; }, 10000));
    EXPECT_FALSE(player.isPlay());
    EXPECT_EQ(recorder.stops, 1);
    EXPECT_EQ(player.time(), 3);
    EXPECT_EQ(player.progress(), 1);
    // 3 seconds at 0.04 seconds a frame are 75 reports. The loop below leaves out the last one and
    // checks that the others are evenly spaced from 0.
    ASSERT_EQ(recorder.times.size(), 75u); // every frame, none skipped
    for (size_t f = 0; f + 1 < recorder.times.size(); ++f)
        EXPECT_NEAR(recorder.times[f], f * 0.04, 1e-9);
    // Each slide is reported once; the transition between them adds no index change of its own.
    EXPECT_EQ(recorder.indexes, (std::vector<qint32>{0, 1}));
    EXPECT_EQ(centreOf(view), qRgb(0, 0, 255));
}

TEST_F(SlidePlayer, PauseResumeAndSeekKeepThePosition)
{
    player.seek(1); // stopped: nothing
    EXPECT_EQ(recorder.pauses, 0);

    player.play(slides({slide(Qt::red, 2), slide(Qt::blue, 2)}));
    ASSERT_TRUE(processEventsUntil([&] { return recorder.times.size() >= 5; }));
    player.pause();
    EXPECT_TRUE(player.isPause());
    const size_t shown = recorder.times.size();
    // 200 ms would be time for about five frames, so running into the timeout is the expected
    // result here: a paused player reports no progress.
    EXPECT_FALSE(processEventsUntil([&] { return recorder.times.size() > shown; }, 200));
    player.resume();
    ASSERT_TRUE(processEventsUntil([&] { return recorder.times.size() >= shown + 5; }));
    // Checks the whole list across the pause. If the first frame after resuming were repeated or
    // skipped, all later times would be off by 0.04.
    for (size_t f = 0; f < recorder.times.size(); ++f)
        EXPECT_NEAR(recorder.times[f], f * 0.04, 1e-9) << f;

    // Second 3 lies in the blue slide, which runs from 2 to 4. Seeking leaves the player paused
    // but still in play, and the new picture is in the view before any resume.
    player.seek(3);
    EXPECT_TRUE(player.isPause());
    EXPECT_TRUE(player.isPlay());
    EXPECT_EQ(player.index(), 1);
    EXPECT_EQ(centreOf(view), qRgb(0, 0, 255));
    player.resume();
    ASSERT_TRUE(processEventsUntil([&] { return player.time() > 3; }));
    // The upper bound shows that playback went on from the sought position and did not jump ahead.
    EXPECT_LT(player.time(), 3.5);
    player.stop();
    EXPECT_EQ(recorder.stops, 1);
    // One pause comes from pause() and one from seek(), and each is matched by a resume() call.
    EXPECT_EQ(recorder.pauses, 2);
    EXPECT_EQ(recorder.resumes, 2);
}

TEST_F(SlidePlayer, RepeatRangeGoesBack)
{
    // The second argument is a length, not an end time: the range runs from 1 to 1.4 seconds.
    player.setRepeatPlayInStartTime(1, 0.4f);
    player.play(slides({slide(Qt::red, 1), slide(Qt::blue, 2)}));
    // The range holds about 10 frames, so 30 reports take roughly three passes through it.
    ASSERT_TRUE(processEventsUntil([&] { return recorder.times.size() >= 30; }));
    player.stop();
    EXPECT_EQ(recorder.times.front(), 1);
    for (double time : recorder.times) {
        EXPECT_GE(time, 1);
        // Allows one frame beyond the end of the range before playback goes back.
        EXPECT_LE(time, 1.4 + 0.04 + 1e-9);
    }
}

TEST_F(SlidePlayer, SlideshowWithoutFramesDoesNotHang)
{
    player.play(slides({slide(Qt::red, 0)}));
    EXPECT_FALSE(player.isPlay()); // nothing to play: no timer, no song, no start report
    EXPECT_EQ(recorder.starts, 0);
    player.seek(1); // returns
    EXPECT_FALSE(player.isPause());
    player.stop();
    EXPECT_EQ(recorder.stops, 0);
}

TEST_F(SlidePlayer, UntrimmedSongRunsToItsEnd)
{
    player.setVolume(50); // before any song: nothing
    Host::Dictionary music = Host::Dictionary::fromVariantMap({{SlideMusicKey::kMusicPath, QString()}});
    player.setSlideMusic(music);
    player.play(slides({slide(Qt::red, 2)}));
    ASSERT_NE(player.songPlayer(), nullptr);
    EXPECT_TRUE(player.songPlayer()->isStop()); // empty path: silent
    // This is the first stop report, which is why the wait for the second show below asks for more
    // than one.
    player.stop();

    MediaFixtures::ToneSpec spec;
    spec.durationSeconds = 1;
    const QString song = MediaFixtures::tone(spec);
    ASSERT_FALSE(song.isEmpty());
    music.setValue(SlideMusicKey::kMusicPath, song);
    music.setValue(SlideMusicKey::kTrimBegin, 0.5f);
    // With an end of 0 the song plays through to its own end, so a one-second tone begun at 0.5
    // gives passes of half a second, several of them within the 2-second show.
    music.setValue(SlideMusicKey::kTrimEnd, 0.0f);
    music.setValue(SlideMusicKey::kFadeOut, 1);
    music.setValue(SlideMusicKey::kMusicVolume, 100);
    std::mutex mutex;
    std::vector<double> positions; // mutex
    Vornack::Testing::setSoundRecorder([&](double seconds, double, float) {
        std::lock_guard lock(mutex);
        positions.push_back(seconds);
    });
    player.play(slides({slide(Qt::red, 2)}));
    // The song plays its last half second and starts again.
    ASSERT_TRUE(processEventsUntil([&] { return player.songPlayer()->isPlay(); }));
    EXPECT_TRUE(processEventsUntil([&] { return recorder.stops > 1; }, 10000));
    EXPECT_TRUE(player.songPlayer()->isStop());
    // The callback holds mutex and positions by reference, so it is taken away while both still
    // exist.
    Vornack::Testing::setSoundRecorder(nullptr);
    std::lock_guard lock(mutex);
    ASSERT_FALSE(positions.empty());
    int loops = 0;
    for (size_t i = 0; i < positions.size(); ++i) {
        // Leaves 10 ms of tolerance below the trim begin of 0.5. A restart from the song's start
        // would give positions near 0 and fail.
        EXPECT_GE(positions[i], 0.49) << i;
        // Positions grow within a pass, so a smaller one marks a new pass.
        if (i > 0 && positions[i] < positions[i - 1])
            ++loops;
    }
    EXPECT_GE(loops, 1);
}
