// Movies the slideshow exporter writes, read back by ffprobe and decoded by
// ffmpeg: stream kinds, size, rate and length; the song's pieces, fades and
// volume; near-lossless pictures against the engine's own.

#include "SlideExportSupport.h"
#include "SlideFixtures.h"

#include "BrennowCode/PJSlideshowEngine.h"
#include "BrennowCode/SlideRecord.h"
#include "BrennowCode/SliderConverterTask.h"
#include "BrennowCode/ToolFunction.h"

#include "fixtures/MediaFixtures.h"
#include "support/FfmpegPictures.h"
#include "support/OutsideReaders.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using SlideExportSupport::Recorder;
using SlideExportSupport::waitForEnd;
using namespace SlideMusicKey;

namespace {

// The 64x48 picture has the same 4:3 shape as the 640x480 movies. With the defaults a slide has
// kind 0 and a transition of 0 seconds, so a single one makes a movie of one unchanging colour.
Host::Dictionary flat(QColor color, int seconds, int kind = 0, int transitionSeconds = 0)
{
    return SlideFixtures::flatSlide(color, QSize(64, 48), seconds, kind, transitionSeconds);
}

// Runs one export to its end; false when it did not finish.
bool exportShow(SliderConverterTask& task, Recorder& recorder, const Host::Array& slides,
                const QString& output)
{
    // Slides and path must be set before start(), since a run without either never begins. The
    // delegate is cleared after the wait, so the task keeps no pointer to the caller's recorder.
    task.setDelegate(&recorder);
    task.setSlides(slides);
    task.setStrOutputPath(output);
    task.start();
    const bool ended = waitForEnd(task);
    task.setDelegate(nullptr);
    return ended && task.state() == SliderConverterTask::kStateFinished;
}

// A song whose loudness tells where in it a sample comes from: a 440 Hz tone
// of amplitude 0.05 * (1 + t) at t seconds, 8 s long.
QString rampSong()
{
    const QString path =
        TestEnvironment::makeScratchDir(QStringLiteral("ramp-song")) + QStringLiteral("/song.wav");
    // Several tests ask for the song, so it is made only when the file is not there yet. EXPECT is
    // used because gtest's ASSERT macros cannot return from a function that has a result; the path
    // comes back even when ffmpeg failed.
    if (!QFile::exists(path))
        EXPECT_TRUE(FfmpegPictures::run({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                         QStringLiteral("aevalsrc=0.05*(1+t)*sin(2*PI*440*t):s=48000:d=8"),
                                         QStringLiteral("-ac"), QStringLiteral("2"), path}));
    return path;
}

// Must stay the same formula as the aevalsrc expression in rampSong(). At 1.75 s it gives 0.05 *
// 2.75 = 0.1375, a level that no other time in the song has.
double songAmplitude(double songSeconds)
{
    return 0.05 * (1 + songSeconds);
}

// The movie's sound as mono 48 kHz samples, decoded by ffmpeg.
std::vector<float> decodedSound(const QString& movie)
{
    const QString raw = movie + QStringLiteral(".f32");
    // When ffmpeg fails the result is empty, which the caller sees as a sound of length 0.
    if (!FfmpegPictures::run({QStringLiteral("-i"), movie, QStringLiteral("-vn"), QStringLiteral("-ac"),
                              QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("48000"),
                              QStringLiteral("-f"), QStringLiteral("f32le"), raw}))
        return {};
    const QByteArray bytes = TestEnvironment::readFile(raw);
    // Four bytes make one sample; the division drops an incomplete one at the end. The bytes are
    // little-endian floats copied as they are, so this needs a little-endian machine.
    std::vector<float> samples(std::size_t(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

// Peak amplitude of a sine from the RMS of a 0.1 s window centred on seconds.
double amplitudeAt(const std::vector<float>& samples, double seconds)
{
    // The start is held at 0 because a negative value must not be converted to size_t. For 0.75 s
    // the window runs from about sample 33600 to 38400: 4800 samples, or 44 whole periods of the
    // 440 Hz tone, so the phase hardly matters.
    const std::size_t first = std::size_t(std::max(0.0, (seconds - 0.05) * 48000));
    const std::size_t last = std::min(samples.size(), std::size_t((seconds + 0.05) * 48000));
    double sum = 0;
    for (std::size_t i = first; i < last; ++i)
        sum += double(samples[i]) * samples[i];
    // A sine's peak is its RMS times the square root of 2. A window that lies past the end of the
    // sound holds no samples and gives 0 instead of a division by zero.
    return last > first ? std::sqrt(sum / double(last - first)) * std::sqrt(2.0) : 0;
}

bool moovBeforeMdat(const QString& path)
{
    // An MP4 box begins with four bytes of size, then its type, so a name that is found sits above
    // 0 and a missing one gives -1. With moov first, a player can start before it has read the
    // whole file.
    const QByteArray bytes = TestEnvironment::readFile(path);
    const qsizetype moov = bytes.indexOf("moov");
    const qsizetype mdat = bytes.indexOf("mdat");
    return moov > 0 && mdat > 0 && moov < mdat;
}

} // namespace

TEST(SlideExportMovie, WritesH264AtTheTableSizeRateAndLength)
{
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("export-movie"));
    struct Case
    {
        const char* what;
        qint32 quality;
        bool isAsc43;
        Host::Array slides;
        bool hasSong;
        QSize size;
    };
    const Case cases[] = {
        {"two slides and a crossfade",
         480,
         false,
         SlideFixtures::slides({flat(Qt::red, 2, 2, 1), flat(Qt::blue, 2)}),
         false,
         {640, 480}},
        {"4:3 with a song", 540, true, SlideFixtures::slides({flat(Qt::green, 3)}), true, {720, 540}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Named after the quality, so the two cases write different files.
        const QString output = folder + QStringLiteral("/%1.mp4").arg(c.quality);
        Recorder recorder;
        SliderConverterTask task;
        task.setExportQuality(c.quality);
        task.setIsAsc43(c.isAsc43);
        if (c.hasSong)
            task.setSlideMusic(
                Host::Dictionary::fromVariantMap({{kMusicPath, rampSong()}, {kMusicVolume, 100}}));
        ASSERT_TRUE(exportShow(task, recorder, c.slides, output)) << task.errorMessage().toStdString();

        const double seconds = ToolFunction::slideLength(c.slides);
        // With -count_frames ffprobe decodes the stream and fills in nb_read_frames, so the frame
        // check below does not rest on what the container claims.
        const QJsonObject probe =
            OutsideReaders::ffprobe(output, {QStringLiteral("-count_frames"), QStringLiteral("-show_format"),
                                             QStringLiteral("-show_streams")});
        const QJsonObject video = OutsideReaders::firstStream(probe, QStringLiteral("video"));
        EXPECT_EQ(video.value("codec_name").toString(), QStringLiteral("h264"));
        EXPECT_EQ(video.value("width").toInt(), c.size.width());
        EXPECT_EQ(video.value("height").toInt(), c.size.height());
        EXPECT_EQ(video.value("r_frame_rate").toString(), QStringLiteral("25/1"));
        EXPECT_EQ(OutsideReaders::number(video, QStringLiteral("nb_read_frames")), seconds * 25);
        // One frame at 25 per second lasts 0.04 s, which is the slack allowed here and for the
        // sound.
        EXPECT_NEAR(OutsideReaders::number(video, QStringLiteral("duration")), seconds, 0.04);
        const QJsonObject audio = OutsideReaders::firstStream(probe, QStringLiteral("audio"));
        if (c.hasSong) {
            EXPECT_EQ(audio.value("codec_name").toString(), QStringLiteral("aac"));
            EXPECT_EQ(audio.value("sample_rate").toString(), QStringLiteral("48000"));
            EXPECT_EQ(audio.value("channels").toInt(), 2);
            EXPECT_NEAR(OutsideReaders::number(audio, QStringLiteral("duration")), seconds, 0.04);
        } else {
            EXPECT_TRUE(audio.isEmpty());
        }
        EXPECT_TRUE(moovBeforeMdat(output));

        // Progress every 15 frames, then 1.0 and the finish.
        const std::vector<float> progress = recorder.progress();
        // A 3 s movie has 75 frames: 75 / 15 = 5 reports and the closing one make 6. The fifth is
        // already 1.0, so that value may come twice in a row.
        ASSERT_EQ(progress.size(), std::size_t(seconds * 25 / 15) + 1);
        // The loop leaves out the closing report. For a 3 s movie the first value is 15 / 25 / 3 =
        // 0.2.
        for (std::size_t k = 0; k + 1 < progress.size(); ++k)
            EXPECT_NEAR(progress[k], 15.0 * double(k + 1) / 25 / seconds, 1e-5);
        EXPECT_EQ(progress.back(), 1.0f);
        EXPECT_EQ(recorder.finishCount(), 1);
        EXPECT_EQ(recorder.failureCount(), 0);
        EXPECT_EQ(task.progressPercent(), 100);
    }
}

// The song's pieces from "TrimBegin" on, each with its own fades, at the
// player's volume: the decoded sound's amplitude at chosen times against the
// ramp song's amplitude at the time the piece plays from.
TEST(SlideExportMovie, SongPiecesFadesAndVolume)
{
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("export-song"));
    struct Point
    {
        // The sound is measured at movieSeconds. The expected level is the ramp song's amplitude
        // at songSeconds times gain, where gain is fade and volume multiplied together.
        double movieSeconds;
        double gain;
        double songSeconds;
    };
    struct Case
    {
        const char* what;
        int videoSeconds;
        double trimBegin, trimEnd;
        int fadeIn, fadeOut, volume;
        std::vector<Point> points;
    };
    // In the first case the fades ask for 3 + 5 = 8 s of a 4 s piece, so both are halved in time
    // but keep their slope. At 0.75 s the gain is 0.75 / 3 = 0.25; at 3.0 s, 1 s before the piece
    // ends, it is 1 / 5 = 0.2. 4.75 s lies 0.75 s into the second piece and repeats the first
    // point. In the last case 4.5 s is 0.5 s into the third 2 s piece, so song time 6.5; the
    // doubled peak stays below 0.05 * 9 * 2 = 0.9, short of full scale.
    const Case cases[] = {
        // 4 s pieces; fades 3 and 5 shrink to 1.5 s up to 0.5 and 2.5 s down from 0.5.
        {"fades shared in a short piece",
         8,
         1,
         5,
         3,
         5,
         100,
         {{0.75, 0.25, 1.75}, {1.5, 0.5, 2.5}, {3.0, 0.2, 4.0}, {4.75, 0.25, 1.75}, {7.0, 0.2, 4.0}}},
        // A fade-out of 5 s over a 4 s piece falls from 0.8; half volume.
        {"fade-out over the whole piece",
         4,
         0,
         4,
         0,
         5,
         50,
         {{0.5, 0.35, 0.5}, {2.0, 0.2, 2.0}, {3.5, 0.05, 3.5}}},
        // No "TrimEnd": 2 s pieces from 6 s to the song's end, looped; double volume.
        {"to the song's end, looped",
         5,
         6,
         0,
         0,
         0,
         200,
         {{1.0, 2.0, 7.0}, {3.0, 2.0, 7.0}, {4.5, 2.0, 6.5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one file name, so each movie is decoded before the next export begins.
        const QString output = folder + QStringLiteral("/song.mp4");
        Recorder recorder;
        SliderConverterTask task;
        task.setExportQuality(480);
        task.setSlideMusic(Host::Dictionary::fromVariantMap({{kMusicPath, rampSong()},
                                                             {kTrimBegin, c.trimBegin},
                                                             {kTrimEnd, c.trimEnd},
                                                             {kFadeIn, c.fadeIn},
                                                             {kFadeOut, c.fadeOut},
                                                             {kMusicVolume, c.volume}}));
        ASSERT_TRUE(
            exportShow(task, recorder, SlideFixtures::slides({flat(Qt::gray, c.videoSeconds)}), output))
            << task.errorMessage().toStdString();
        const std::vector<float> sound = decodedSound(output);
        // Stops the test when the sound is missing or has the wrong length, as the points below
        // would then measure nothing useful.
        ASSERT_NEAR(double(sound.size()) / 48000, c.videoSeconds, 0.05);
        for (const Point& p : c.points) {
            const double expected = p.gain * songAmplitude(p.songSeconds);
            // The fixed 0.003 keeps quiet points from getting too narrow a margin: the softest
            // expects 0.05 * 0.225 = 0.01125, of which 4 % is only 0.00045.
            EXPECT_NEAR(amplitudeAt(sound, p.movieSeconds), expected, 0.04 * expected + 0.003)
                << "at " << p.movieSeconds << " s";
        }
    }
}

TEST(SlideExportMovie, CancelWithASongLeavesNoFiles)
{
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("export-song-cancel"));
    // The song lives in a scratch folder of its own, so the check for an empty folder at the end
    // sees only what the exporter left.
    const QString song = rampSong();
    // Declared before the task and so destroyed after it: the delegate stays valid even when an
    // ASSERT leaves the test early.
    Recorder recorder;
    SliderConverterTask task;
    task.setDelegate(&recorder);
    task.setExportQuality(480);
    // 300 s of movie keep the run busy long after its first progress report, so the cancel meets
    // it while it writes.
    task.setSlides(SlideFixtures::slides({flat(Qt::red, 300)}));
    task.setSlideMusic(Host::Dictionary::fromVariantMap({{kMusicPath, song}, {kMusicVolume, 100}}));
    task.setStrOutputPath(folder + QStringLiteral("/song.mp4"));
    task.start();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !recorder.progress().empty(); }, 60'000));
    task.syncCancel();
    // There is no further wait: once syncCancel() has returned, the run must already have ended
    // and its files must be gone.
    EXPECT_TRUE(task.isStop());
    EXPECT_EQ(task.state(), SliderConverterTask::kStateCancelled);
    EXPECT_EQ(recorder.finishCount() + recorder.failureCount(), 0);
    EXPECT_TRUE(QDir(folder).isEmpty());
    task.setDelegate(nullptr);
}

// The burn job's movie is converted again: its pictures, a still and a
// crossfade's middle, stay within 45 dB of what the engine renders.
TEST(SlideExportMovie, NearLosslessPicturesMatchTheEngine)
{
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("export-lossless"));
    const QString picturePath = MediaFixtures::picture({});
    ASSERT_FALSE(picturePath.isEmpty());
    // The black picture is only a placeholder, replaced on the next line; the slide keeps its 2 s
    // duration and its 1 s transition of kind 2.
    Host::Dictionary pictureSlide = flat(Qt::black, 2, 2, 1);
    pictureSlide.setValue(SlideKey::kImage, QImage(picturePath));
    const Host::Array slides = SlideFixtures::slides({pictureSlide, flat(QColor(30, 90, 200), 2)});

    const QString output = folder + QStringLiteral("/lossless.mp4");
    Recorder recorder;
    SliderConverterTask task;
    task.setExportQuality(480);
    task.setNearLossless(true);
    ASSERT_TRUE(exportShow(task, recorder, slides, output)) << task.errorMessage().toStdString();

    PJSlideshowEngine engine;
    engine.setArrSlides(slides);
    // Must equal the movie's size at quality 480, so that the pictures can be compared pixel by
    // pixel.
    engine.setFrameSize(QSizeF(640, 480));
    // Frame 25 is at 1.0 s, inside the first slide's 2 s. Frame 62 is at 2.48 s, next to the
    // middle of the crossfade that runs from 2 to 3 s.
    for (int frame : {25, 62}) {
        // The filter counts frames from 0. The comma is escaped because a bare one would end the
        // filter in ffmpeg's syntax.
        const QImage written =
            FfmpegPictures::frame(output, -1, QStringLiteral("select=eq(n\\,%1)").arg(frame));
        // The extra 0.001 s puts the time just inside the frame, so that rounding in frame * 0.04
        // cannot fall into the one before.
        const QImage rendered =
            engine.getFrameBytime(frame * 0.04 + 0.001).convertToFormat(QImage::Format_RGB32);
        // A higher value means closer pictures. For 8-bit channels 45 dB is an RMS error of about
        // 1.4 levels out of 255.
        EXPECT_GE(FfmpegPictures::psnr(written, rendered), 45.0) << "frame " << frame;
    }
}
