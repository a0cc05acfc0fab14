// The effect player's sound: a chosen replacement file overrides the media's
// sound until cleared, without changing the item; the item's own volume
// goes through the graph, the listening volume only to the output, so the
// two multiply once.

#include "PlayerSupport.h"

#include "Vornack/PlayerTesting.h"

#include "fixtures/MediaFixtures.h"
#include "support/FfmpegPictures.h"
#include "support/TestEnvironment.h"

#include <QTest>

#include <functional>
#include <mutex>

namespace {

constexpr int kWaitMs = 20000;

// The loudest block the null output hears while the player plays to its end.
float loudestPlayed(OY_EffectPlayer& player)
{
    std::mutex mutex;
    float loudest = 0;
    Vornack::Testing::setSoundRecorder([&](double, double, float peak) {
        std::lock_guard lock(mutex);
        loudest = std::max(loudest, peak);
    });
    RecordingDelegate delegate;
    player.setDelegate(&delegate);
    player.seekRealPlayTime(0);
    player.play();
    EXPECT_TRUE(QTest::qWaitFor([&] { return delegate.events().contains(QStringLiteral("stop")); }, kWaitMs));
    player.setDelegate(nullptr);
    Vornack::Testing::setSoundRecorder(nullptr);
    std::lock_guard lock(mutex);
    return loudest;
}

} // namespace

TEST(EffectPlayerSound, ReplacementOverridesUntilClearedAndVolumesMultiplyOnce)
{
    Vornack::Testing::useNullSound(true);
    // The media's own tone; the replacement peaks at 0.5 (-6 dBFS).
    Pelliform::OY_MediaItemRef item = itemFor(MediaFixtures::video({}));
    ASSERT_TRUE(item);
    const QString replacement =
        TestEnvironment::makeScratchDir(QStringLiteral("replacement")) + QStringLiteral("/loud.wav");
    ASSERT_TRUE(FfmpegPictures::run(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=f=1000:r=48000:d=3,volume=12.04dB,pan=stereo|c0=c0|c1=c0"), replacement}));

    OY_EffectPlayer player(QRectF(), nullptr, false);
    player.setMediaItem(item);
    const float own = loudestPlayed(player);
    ASSERT_GT(own, 0.02f);
    ASSERT_LT(own, 0.3f);

    RecordingDelegate loads;
    player.setLoadDelegate(&loads);
    ASSERT_TRUE(player.changedAudioFile(replacement));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loads.loadReports().isEmpty(); }, kWaitMs));
    EXPECT_EQ(loads.loadReports(), QStringList{QStringLiteral("loaded")});
    player.setLoadDelegate(nullptr);
    EXPECT_NEAR(loudestPlayed(player), 0.5f, 0.02f);
    EXPECT_EQ(item->mediaInfo()->bKeepOriginalAudio, 1) << "the item keeps its own choice";

    struct Case
    {
        const char* name;
        int listening;
        int effect;
        float factor;
    };
    for (const Case& c : {Case{"listening 50", 50, 100, 0.5f}, Case{"effect 50", 100, 50, 0.5f},
                          Case{"both 50", 50, 50, 0.25f}}) {
        SCOPED_TRACE(c.name);
        player.setVolume(c.listening);
        player.setEffectVolume(c.effect);
        EXPECT_EQ(item->effect()->nVolume, c.effect) << "the listening volume stays out of the item";
        EXPECT_NEAR(loudestPlayed(player), 0.5f * c.factor, 0.02f);
    }
    player.setVolume(100);
    player.setEffectVolume(100);

    player.clearAudioFile();
    EXPECT_NEAR(loudestPlayed(player), own, 0.01f);

    EXPECT_FALSE(player.changedAudioFile(replacement + QStringLiteral(".gone")));
    EXPECT_NEAR(loudestPlayed(player), own, 0.01f);
    player.setMediaItem(nullptr);
}
