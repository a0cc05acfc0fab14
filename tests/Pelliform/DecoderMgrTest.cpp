/*
 * Checks how HXDecoderMgr reads media information and lengths and judges audio files, with
 * generated fixtures as input and ffprobe as the outside reference. The manager and the user
 * defaults are process-wide, and the key currentUseOldMode decides between decode modes 4 and 11.
 * The tests therefore share that state, and the fixture class clears the key after each one so
 * that none depends on the order they run in.
 */
#include "Pelliform/HXDecoderMgr.h"

#include "Host/UserDefaults.h"
#include "fixtures/MediaFixtures.h"
#include "support/TestEnvironment.h"

#include "support/OutsideReaders.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <functional>

using namespace Pelliform;

namespace {

double ffprobeDuration(const QString& path)
{
    return OutsideReaders::number(OutsideReaders::ffprobe(path, {QStringLiteral("-show_format")})
                                      .value(QStringLiteral("format"))
                                      .toObject(),
                                  QStringLiteral("duration"));
}

QString toneFile(double seconds, const char* extension)
{
    MediaFixtures::ToneSpec spec;
    spec.durationSeconds = seconds;
    spec.extension = QLatin1String(extension);
    return MediaFixtures::tone(spec);
}

class DecoderMgr : public testing::Test
{
protected:
    // Removes the key instead of setting it to false, because DecodeModeFollowsTheUserDefault
    // starts by checking the unset state. It also runs after a failed ASSERT.
    void TearDown() override { defaults().removeObjectForKey(QStringLiteral("currentUseOldMode")); }

    static Host::UserDefaults& defaults() { return Host::UserDefaults::standardUserDefaults(); }
    static HXDecoderMgr& manager() { return HXDecoderMgr::defaultHXDecoderMgr(); }
};

TEST_F(DecoderMgr, MediaInfoForBothDecodeModes)
{
    const QString path = MediaFixtures::video(MediaFixtures::VideoSpec{});
    const HXFileInfoRef old = manager().getMediaInfo(path, 4);
    const HXFileInfoRef current = manager().getMediaInfo(path, 11);
    ASSERT_TRUE(old);
    ASSERT_TRUE(current);
    // With equal dictionaries, the checks below on the mode 11 result hold for mode 4 as well.
    EXPECT_TRUE(old->toDictionary().isEqualTo(current->toDictionary()));
    // ffprobe prints durations with six decimals, so its rounding stays well inside 1e-5.
    EXPECT_NEAR(current->mediaLength, ffprobeDuration(path), 1e-5);
    EXPECT_EQ(current->programInfos.size(), 1);

    QString error;
    EXPECT_FALSE(manager().getMediaInfo(path, 5, &error));
    EXPECT_FALSE(error.isEmpty());
    // Emptied so that the last check sees text from the garbage file and not what mode 5 left
    // behind.
    error.clear();
    EXPECT_FALSE(
        manager().getMediaInfo(MediaFixtures::badMedia(MediaFixtures::BadMedia::Garbage), 11, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(DecoderMgr, DecodeModeFollowsTheUserDefault)
{
    EXPECT_EQ(HXDecoderMgr::currentDecodeMode(), 11) << "unset";
    defaults().setBool(true, QStringLiteral("currentUseOldMode"));
    EXPECT_EQ(HXDecoderMgr::currentDecodeMode(), 4);
    const QString path = toneFile(2.0, "mp3");
    // getMediaLong is given no mode, so the length is read once with the key true and once with it
    // false, and the two are compared.
    const double oldModeLength = manager().getMediaLong(path);
    defaults().setBool(false, QStringLiteral("currentUseOldMode"));
    EXPECT_EQ(HXDecoderMgr::currentDecodeMode(), 11);
    // Both modes read the same length.
    EXPECT_DOUBLE_EQ(manager().getMediaLong(path), oldModeLength);
}

TEST_F(DecoderMgr, MediaLongIsTheLengthOrZero)
{
    for (const char* extension : {"wav", "mp3", "m4a"}) {
        SCOPED_TRACE(extension);
        const QString path = toneFile(2.0, extension);
        EXPECT_NEAR(manager().getMediaLong(path), ffprobeDuration(path), 1e-5);
    }
    // An empty path, a truncated file and a missing file give the same 0, so the value alone does
    // not tell a caller what went wrong.
    EXPECT_EQ(manager().getMediaLong(QString()), 0);
    EXPECT_EQ(manager().getMediaLong(MediaFixtures::badMedia(MediaFixtures::BadMedia::TruncatedMp4)), 0);
    EXPECT_EQ(manager().getMediaLong(TestEnvironment::makeScratchDir(QStringLiteral("x")) +
                                     QStringLiteral("/no.mp3")),
              0);
}

TEST_F(DecoderMgr, RightAudioNeedsAReadableFileOfAtLeastOneSecond)
{
    const struct
    {
        const char* name;
        // A function and not a string, so that each fixture is made inside the loop, under the
        // trace that names its case.
        std::function<QString()> path;
        bool expected;
    } cases[] = {
        {"empty path", [] { return QString(); }, false},
        {"two seconds of mp3", [] { return toneFile(2.0, "mp3"); }, true},
        {"two seconds of m4a", [] { return toneFile(2.0, "m4a"); }, true},
        {"exactly one second of wav", [] { return toneFile(1.0, "wav"); }, true},
        {"just under a second of wav", [] { return toneFile(0.99, "wav"); }, false},
        {"half a second of mp3", [] { return toneFile(0.5, "mp3"); }, false},
        // Only readability and length count, not the kinds of stream.
        {"a movie", [] { return MediaFixtures::video(MediaFixtures::VideoSpec{}); }, true},
        {"garbage", [] { return MediaFixtures::badMedia(MediaFixtures::BadMedia::Garbage); }, false},
        {"empty file", [] { return MediaFixtures::badMedia(MediaFixtures::BadMedia::Empty); }, false},
        {"no streams", [] { return MediaFixtures::badMedia(MediaFixtures::BadMedia::NoStreams); }, false},
        {"missing file", [] { return QStringLiteral("/nonexistent/song.mp3"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(manager().isRightAudio(c.path()), c.expected);
    }
    // The limit includes 1.0 s. If this file came out slightly longer, the table's case would also
    // pass with a strict comparison, so its measured length is pinned here. PCM in a wav can hold
    // exactly one second, while mp3 comes in whole frames.
    const QString exact = toneFile(1.0, "wav");
    EXPECT_DOUBLE_EQ(manager().getMediaLong(exact), 1.0) << "the boundary case must really be 1 s";
}

} // namespace
