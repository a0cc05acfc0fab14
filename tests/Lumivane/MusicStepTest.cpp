// The music step: the plan of pieces and ramps, and the music heard in real movies.

#include "MusicStep.h"
#include "Lumivane/Lumivane.h"

#include "Host/DispatchQueue.h"
#include "fixtures/MediaFixtures.h"
#include "support/OutsideReaders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <atomic>
#include <cmath>

using namespace Lumivane;

namespace {

struct Finish : LumivaneDelegate
{
    std::atomic<int> finishes{0};
    std::atomic<bool> onMain{false};
    std::unique_ptr<::Lumivane::Lumivane>* release = nullptr;
    void videoCreatorDidFinish(::Lumivane::Lumivane*) override
    {
        onMain = Host::isMainThread();
        if (release)
            release->reset();
        ++finishes;
    }
};

// A page of one grey picture with music, rendered; the movie's path.
QString renderWithMusic(const QString& dirName, double seconds, const QString& music, const QVariantMap& info,
                        Finish& finish, double timeLimitSeconds = 300)
{
    const QString dir = TestEnvironment::makeScratchDir(dirName);
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::gray);
    const QString picture = QDir(dir).filePath(QStringLiteral("p.png"));
    image.save(picture);
    BackgroundMedia medium;
    medium.setMediaFile(picture);
    auto renderer = ::Lumivane::Lumivane::initwithBackgroundMeidas({medium}, seconds, {64, 48});
    const QString out = QDir(dir).filePath(QStringLiteral("menu.mov"));
    renderer->setOutputPath(out);
    renderer->setBackgroundAudio(music, info);
    renderer->setMusicFinishDelayMs(10);
    renderer->setMusicTimeLimitSeconds(timeLimitSeconds);
    renderer->setDelegate(&finish);
    finish.release = &renderer; // the caller's habit: release in the report
    EXPECT_TRUE(renderer->start());
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return finish.finishes > 0; }, 60000));
    TestEnvironment::processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(finish.finishes, 1);
    return out;
}

// Mono 48 kHz samples of a file's first audio stream, decoded by ffmpeg.
std::vector<float> decodeAudio(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("/usr/bin/ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                  QStringLiteral("-vn"), QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
                  QStringLiteral("48000"), QStringLiteral("-f"), QStringLiteral("f32le"),
                  QStringLiteral("-")});
    EXPECT_TRUE(ffmpeg.waitForFinished(60000));
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    std::vector<float> samples(size_t(bytes.size()) / sizeof(float));
    memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

// RMS over 40 ms centred on a time.
double rmsAt(const std::vector<float>& samples, double seconds)
{
    const qint64 mid = qint64(seconds * 48000), half = 960;
    double sum = 0;
    qint64 n = 0;
    for (qint64 i = std::max<qint64>(0, mid - half); i < std::min<qint64>(qint64(samples.size()), mid + half);
         ++i, ++n)
        sum += double(samples[size_t(i)]) * samples[size_t(i)];
    return n ? std::sqrt(sum / n) : 0;
}

} // namespace

TEST(LumivaneMusicPlan, PiecesAndRamps)
{
    MusicSettings fades;
    fades.fadeIn = 2;
    fades.fadeOut = 2;
    const MusicPlan plan = planMusic(10, 3, fades);
    ASSERT_EQ(plan.pieces.size(), 4u);
    const double starts[] = {0, 3, 6, 9};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(plan.pieces[i].startSeconds, starts[i]);
    EXPECT_DOUBLE_EQ(plan.pieces[3].lengthSeconds, 1);

    struct Point
    {
        double seconds;
        float volume;
    };
    // Shrunk fades meet at 3 / 4 = 0.75 on full pieces and 1 / 4 on the last.
    const Point points[] = {{0, 0},      {0.75, 0.375}, {1.5, 0.75},   {2.25, 0.375}, {3, 0},
                            {4.5, 0.75}, {7.5, 0.75},   {9.25, 0.125}, {9.5, 0.25},   {9.75, 0.125}};
    for (const Point& p : points)
        EXPECT_NEAR(plan.volumeAt(p.seconds), p.volume, 1e-4) << p.seconds;

    // A lone fade-out longer than its piece covers the piece from its start.
    MusicSettings loneOut;
    loneOut.fadeOut = 5;
    const MusicPlan out = planMusic(4, 3, loneOut);
    ASSERT_EQ(out.pieces.size(), 2u);
    EXPECT_NEAR(out.volumeAt(0), 0.6f, 1e-4); // 3 / 5
    EXPECT_NEAR(out.volumeAt(3), 0.2f, 1e-4); // 1 / 5 on the 1 s piece

    // A short lone fade-out: each piece starts at full volume again.
    MusicSettings shortOut;
    shortOut.fadeOut = 1;
    const MusicPlan again = planMusic(10, 3, shortOut);
    EXPECT_FLOAT_EQ(again.volumeAt(1), 1);
    EXPECT_NEAR(again.volumeAt(2.5), 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(again.volumeAt(3.5), 1); // not the 0 the first fade-out ended at
    EXPECT_NEAR(again.volumeAt(5.5), 0.5f, 1e-4);

    // Trim settings: pieces of the trim length from the trim start.
    MusicSettings trimmed;
    trimmed.trimStart = 1.5f;
    trimmed.trimLength = 2;
    const MusicPlan t = planMusic(5, 30, trimmed);
    ASSERT_EQ(t.pieces.size(), 3u);
    EXPECT_DOUBLE_EQ(t.pieces[1].sourceSeconds, 1.5);
    EXPECT_DOUBLE_EQ(t.pieces[2].lengthSeconds, 1);
    EXPECT_FLOAT_EQ(t.volumeAt(2.5), 1);

    // Short movies get no music; a tail of 0.1 s or less gets no piece.
    EXPECT_TRUE(planMusic(0.1f, 3, fades).pieces.empty());
    EXPECT_EQ(planMusic(6.05f, 3, fades).pieces.size(), 2u);
    EXPECT_TRUE(planMusic(10, 0, fades).pieces.empty());
}

TEST(LumivaneMusicStep, MusicUnderTheMovieWithItsRamps)
{
    MediaFixtures::ToneSpec spec;
    spec.durationSeconds = 3;
    spec.sampleRate = 44100; // resampled to 48 kHz on the way
    const QString tone = MediaFixtures::tone(spec);
    ASSERT_FALSE(tone.isEmpty());
    Finish finish;
    const QString out = renderWithMusic(QStringLiteral("music"), 10, tone,
                                        {{kMusicFadeInKey, 2.0}, {kMusicFadeOutKey, 2.0}}, finish);
    EXPECT_TRUE(finish.onMain);
    EXPECT_FALSE(QFile::exists(out + QStringLiteral(".mp4")));

    const QJsonObject probe = OutsideReaders::ffprobe(out);
    const QJsonObject video = OutsideReaders::firstStream(probe, QStringLiteral("video"));
    const QJsonObject audio = OutsideReaders::firstStream(probe, QStringLiteral("audio"));
    EXPECT_EQ(OutsideReaders::number(video, QStringLiteral("nb_frames")), 240);
    EXPECT_EQ(video.value(QStringLiteral("time_base")).toString(), QStringLiteral("1/24000"));
    EXPECT_EQ(audio.value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
    EXPECT_EQ(OutsideReaders::number(audio, QStringLiteral("sample_rate")), 48000);
    EXPECT_EQ(OutsideReaders::number(audio, QStringLiteral("channels")), 2);

    const std::vector<float> heard = decodeAudio(out);
    const double full = rmsAt(decodeAudio(tone), 1.5);
    ASSERT_GT(full, 0.01);
    struct Level
    {
        double seconds;
        double volume;
    };
    const Level levels[] = {{0.02, 0.0}, {0.75, 0.375}, {1.5, 0.75}, {2.25, 0.375}, {3.0, 0.0},
                            {4.5, 0.75}, {7.5, 0.75},   {9.5, 0.25}, {9.98, 0.0}};
    for (const Level& l : levels)
        EXPECT_NEAR(rmsAt(heard, l.seconds) / full, l.volume, 0.06) << l.seconds;
}

TEST(LumivaneMusicStep, FailuresKeepTheSilentMovie)
{
    MediaFixtures::ToneSpec spec;
    spec.durationSeconds = 3;
    const QString tone = MediaFixtures::tone(spec);
    struct Case
    {
        const char* name;
        double movieSeconds;
        QString music;
        double timeLimitSeconds;
        bool reportOnMain;
    };
    const Case cases[] = {
        // A movie of 0.1 s or less gets no music.
        {"short", 0.1, tone, 300, true},
        {"corrupt", 1, MediaFixtures::badMedia(MediaFixtures::BadMedia::Garbage), 300, true},
        // A music step past its time limit keeps the silent movie.
        {"timelimit", 1, tone, 0, true},
        // Missing music: no music step at all; the report comes on the render thread.
        {"missing", 1, QStringLiteral("/nonexistent/music.wav"), 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Finish finish;
        const QString out = renderWithMusic(QString::fromLatin1(c.name), c.movieSeconds, c.music, {}, finish,
                                            c.timeLimitSeconds);
        EXPECT_EQ(finish.onMain, c.reportOnMain);
        EXPECT_FALSE(QFile::exists(out + QStringLiteral(".mp4")));
        const QJsonObject probe = OutsideReaders::ffprobe(out);
        EXPECT_FALSE(OutsideReaders::firstStream(probe, QStringLiteral("video")).isEmpty());
        EXPECT_TRUE(OutsideReaders::firstStream(probe, QStringLiteral("audio")).isEmpty());
    }
}
