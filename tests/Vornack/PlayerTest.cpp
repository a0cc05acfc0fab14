/*
 * Plays fixture files through the two player classes and checks their states, their delegate
 * reports and the blocks that the null sound output is given. Waits go through QTest::qWaitFor,
 * which keeps the event loop running so that reports meant for the main thread can arrive. Sound
 * checks compare the start, length and peak of recorded blocks, not audio data. Each delegate is
 * declared after its player and so destroyed first, which is why it is detached before its scope
 * ends.
 */
#include "PlayerSupport.h"

#include "Vornack/OY_Player.h"
#include "Vornack/OY_PlayerCoverView.h"
#include "Vornack/PlayerTesting.h"

#include "fixtures/MediaFixtures.h"

#include <QTest>
#include <QWidget>

#include <functional>
#include <mutex>
#include <vector>

namespace {

// An upper limit only: a wait ends as soon as its condition holds.
constexpr int kWaitMs = 20000;

class PlayerTest : public ::testing::Test
{
protected:
    void SetUp() override { Vornack::Testing::useNullSound(true); }
    void TearDown() override { Vornack::Testing::setSoundRecorder(nullptr); }
};

// One block of sound. In trims mode seconds counts virtual time, so it stays below the kept length
// and is not a position in the file.
struct Heard
{
    double seconds, length;
    float peak;
};

// The loudest block starting in [from, to).
float loudestBetween(const std::vector<Heard>& heard, double from, double to)
{
    // No block in the range gives 0, the same as silence, so a test for silence must also check
    // that blocks were heard.
    float loudest = 0;
    for (const Heard& h : heard)
        if (h.seconds >= from && h.seconds < to)
            loudest = std::max(loudest, h.peak);
    return loudest;
}

// Records what the null output hears.
class Recorder
{
public:
    Recorder()
    {
        // The callback keeps this object's address, so the destructor has to unset it. The lock
        // lets blocks arrive on another thread while the test reads.
        Vornack::Testing::setSoundRecorder([this](double seconds, double length, float peak) {
            std::lock_guard lock(m_mutex);
            m_heard.push_back({seconds, length, peak});
        });
    }
    ~Recorder() { Vornack::Testing::setSoundRecorder(nullptr); }
    std::vector<Heard> heard() const
    {
        std::lock_guard lock(m_mutex);
        return m_heard;
    }
    double total() const
    {
        double sum = 0;
        // Sums over a copy that heard() takes under the lock. Holding m_mutex here as well would
        // deadlock, as the mutex is not recursive.
        for (const Heard& h : heard())
            sum += h.length;
        return sum;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Heard> m_heard;
};


} // namespace

// Reports come in order on the main thread; exactly one state holds.
TEST_F(PlayerTest, ReportsInOrderOnTheMainThread)
{
    QWidget view;
    view.resize(320, 240);
    OY_EffectPlayer player(QRectF(0, 0, 320, 240), &view, true);
    RecordingDelegate delegate;
    player.setDelegate(&delegate);
    player.setLoadDelegate(&delegate);
    player.setMediaItem(itemFor(MediaFixtures::video({})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.loadReports().isEmpty(); }, kWaitMs));
    EXPECT_EQ(delegate.loadReports(), QStringList{QStringLiteral("loaded")});
    // Loading reports from a thread other than the main one; the main-thread rule checked at the
    // end concerns start and stop.
    EXPECT_FALSE(delegate.loadOnMain);

    const auto oneState = [&] { return int(player.isPlay()) + int(player.isPause()) + int(player.isStop()); };
    player.play();
    EXPECT_TRUE(player.isPlay());
    EXPECT_EQ(oneState(), 1);
    // Several progress reports show that playback is really under way before it is paused.
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.progress > 2; }, kWaitMs));
    player.pause();
    EXPECT_TRUE(player.isPause());
    const double pausedAt = player.realProgressTime();
    QTest::qWait(150);
    EXPECT_DOUBLE_EQ(player.realProgressTime(), pausedAt) << "the clock holds while paused";
    player.seekRealPlayTime(1.0);
    EXPECT_TRUE(player.isPause());
    EXPECT_NEAR(player.realProgressTime(), 1.0, 1e-9);
    player.resume();
    EXPECT_TRUE(player.isPlay());
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.realProgressTime() > 1.1; }, kWaitMs));
    player.stop();
    EXPECT_TRUE(player.isStop());
    EXPECT_EQ(oneState(), 1);
    // The state changes within stop(), but the report may come later through the event loop, so
    // the list is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.events().size() == 2; }, kWaitMs));
    EXPECT_EQ(delegate.events(), (QStringList{QStringLiteral("start"), QStringLiteral("stop")}));
    EXPECT_FALSE(delegate.offMain);
    player.setDelegate(nullptr);
    player.setLoadDelegate(nullptr);
}

// Trims mode plays exactly the kept pieces, counted in virtual time, and
// reports the end.
TEST_F(PlayerTest, TrimsModePlaysOnlyTheKeptPieces)
{
    Recorder recorder;
    QWidget view;
    view.resize(160, 120);
    OY_EffectPlayer player(QRectF(0, 0, 160, 120), &view, true);
    RecordingDelegate delegate;
    player.setDelegate(&delegate);
    Pelliform::OY_MediaItemRef item = itemFor(MediaFixtures::video({}));
    ASSERT_TRUE(item);
    // The arguments are start and length: the pieces are 0.2 to 0.5 s and 1.4 to 1.7 s. In virtual
    // time they are 0 to 0.3 and 0.3 to 0.6, so virtual 0.4 is 1.4 + (0.4 - 0.3) = 1.5 s in the
    // file.
    item->addTrimSectionStart(0.2, 0.3);
    item->addTrimSectionStart(1.4, 0.3);
    player.setMediaItem(item);
    player.setTrimsPlayMode(true);
    EXPECT_NEAR(player.virtualLength(), 0.6, 1e-6);
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.events().contains(QStringLiteral("stop")); }, kWaitMs));
    // Playing the gap between the pieces would add 0.9 s, far beyond the tolerance.
    EXPECT_NEAR(recorder.total(), 0.6, 0.03);
    for (const Heard& h : recorder.heard())
        EXPECT_LT(h.seconds, 0.6 + 1e-6);
    player.seekVirtualPlayTime(0.4);
    EXPECT_NEAR(player.realProgressTime(), 1.5, 1e-6) << "virtual 0.4 s lies 0.1 s into the second piece";
    player.setDelegate(nullptr);
}

// Volume and fades shape the samples after the graph.
TEST_F(PlayerTest, VolumeAndFadesShowInTheSamples)
{
    const QString tone = MediaFixtures::tone({1.5, 440, 48000, 2, QStringLiteral("wav")});
    // Each call uses a new player, so no setting carries over to the next recording. The settings
    // are applied after the item is set and before play. The recorder is declared first and so
    // outlives the player that feeds it.
    const auto playAndRecord = [&](const std::function<void(OY_EffectPlayer&)>& set) {
        Recorder recorder;
        OY_EffectPlayer player(QRectF(), nullptr, false);
        RecordingDelegate delegate;
        player.setDelegate(&delegate);
        player.setMediaItem(itemFor(tone));
        set(player);
        player.play();
        EXPECT_TRUE(QTest::qWaitFor([&] { return delegate.events().contains(QStringLiteral("stop")); }, kWaitMs));
        player.setDelegate(nullptr);
        return recorder.heard();
    };
    const auto plain = playAndRecord([](OY_EffectPlayer&) {});
    const float level = loudestBetween(plain, 0, 1.5);
    // Without a clearly audible reference the comparisons below would mean nothing: twice a level
    // of 0 is still 0.
    ASSERT_GT(level, 0.05f);
    const auto doubled = playAndRecord([](OY_EffectPlayer& p) { p.setVolume(200); });
    EXPECT_NEAR(loudestBetween(doubled, 0, 1.5), 2 * level, 0.02);
    // A straight rise over 1 s would reach a tenth of the level at 0.1 s, under the 0.15 limit,
    // and at least 0.8 of it from 0.8 s on, over the 0.75 limit.
    const auto faded = playAndRecord([](OY_EffectPlayer& p) { p.setFadeInStartTime(0, 1.0, 1.0, 5.0); });
    EXPECT_LT(loudestBetween(faded, 0, 0.1), 0.15 * level) << "the fade-in starts silent";
    EXPECT_GT(loudestBetween(faded, 0.8, 1.0), 0.75 * level);
    EXPECT_LT(loudestBetween(faded, 1.3, 1.5), 0.95 * level) << "the fade-out, clamped to the file, has begun";
    const auto silent = playAndRecord([](OY_EffectPlayer& p) { p.setSilentMode(true); });
    EXPECT_FALSE(silent.empty()) << "the clock runs on the muted sound";
    EXPECT_EQ(loudestBetween(silent, 0, 1.5), 0.0f);
}

// Sound without pictures shows the cover; pictures without sound play on a
// steady clock; both reach their end.
TEST_F(PlayerTest, SoundOnlyAndPicturesOnlyPlayToTheEnd)
{
    QWidget view;
    view.resize(320, 240);
    // Declared between view and player: it outlives the player that is given its address and is
    // gone before view is destroyed.
    OY_PlayerCoverView cover(&view);
    OY_Player player(QRectF(0, 0, 320, 240), &view);
    player.setEffectPlayerCoverView(&cover);
    RecordingDelegate delegate;
    player.setDelegate(&delegate);

    player.setMediaItem(itemFor(MediaFixtures::tone({0.5})));
    EXPECT_TRUE(cover.bShouldDisplay_);
    EXPECT_FALSE(cover.isHidden());
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.events().size() == 2; }, kWaitMs));

    MediaFixtures::VideoSpec silent;
    silent.audioCodec.clear();
    silent.durationSeconds = 0.6;
    player.setMediaItem(itemFor(MediaFixtures::video(silent)));
    EXPECT_FALSE(cover.bShouldDisplay_);
    EXPECT_TRUE(cover.isHidden());
    player.play();
    // The delegate keeps its list across both items: two events from the sound, then two more from
    // the video.
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.events().size() == 4; }, kWaitMs));
    EXPECT_EQ(delegate.events().last(), QStringLiteral("stop"));
    EXPECT_TRUE(player.isStop());
    player.setDelegate(nullptr);
}
