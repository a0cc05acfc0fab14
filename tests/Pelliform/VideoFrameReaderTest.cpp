/*
 * Compares the pictures VideoFrameReader hands out with what the ffmpeg command-line tool decodes
 * from the same file. Small helpers describe a clip, MediaFixtures turns the description into a
 * file path, and a test opens a reader on that path and asks frameAt() for pictures by time in
 * seconds. Pictures from two different decoders are mostly compared by PSNR, while pictures that
 * both came from the reader must be equal. lastFrameTime() and seekCount() reflect the requests
 * made so far, so the order of calls inside a test is part of what it checks.
 */
#include "Pelliform/VideoFrameReader.h"

#include "fixtures/MediaFixtures.h"
#include "support/OutsideReaders.h"
#include "support/FfmpegPictures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QProcess>

#include <cmath>
#include <thread>
#include <vector>

using Pelliform::VideoFrameReader;


namespace {

using FfmpegPictures::psnr;
using FfmpegPictures::run;
// Seeks by time, so it suits only files where ffmpeg's seek is exact; ffmpegFrameNumber() counts
// frames instead.
QImage ffmpegFrame(const QString& path, double seconds) { return FfmpegPictures::frame(path, seconds); }
QImage ffmpegPicture(const QString& path) { return FfmpegPictures::picture(path); }

// One clip for the frame comparison, with the way its reference pictures have to be fetched.
struct VideoCase
{
    const char* name;
    MediaFixtures::VideoSpec spec;
    QList<int> frames; // frame numbers to check
    // ffmpeg's -ss lands a key frame late in MPEG program streams (it has no
    // index there); those are checked against the frame of that number.
    bool ffmpegSeeksExactly;
};

// Several tests rely on these defaults: frame numbers up to 49, times in steps of 1/25 s, and an
// audio track to be refused as a video.
MediaFixtures::VideoSpec h264Mp4()
{
    return {}; // 320x240, 25 fps, 2 s, H.264 with B-frames, AAC
}

// The fractional rate makes frame times that are not round numbers. Two seconds at 30000/1001 come
// to 59.94 frames, which the comparison rounds to 60, so frame 59 is the last one it can ask for.
MediaFixtures::VideoSpec mpeg2Vob()
{
    MediaFixtures::VideoSpec spec;
    spec.width = 352;
    spec.height = 240;
    spec.frameRate = QStringLiteral("30000/1001");
    spec.videoCodec = QStringLiteral("mpeg2video");
    spec.audioCodec = QStringLiteral("mp2");
    spec.extension = QStringLiteral("vob");
    spec.muxer = QStringLiteral("dvd");
    return spec;
}

MediaFixtures::VideoSpec mpeg4Mkv()
{
    MediaFixtures::VideoSpec spec;
    spec.frameRate = QStringLiteral("24");
    spec.videoCodec = QStringLiteral("mpeg4");
    spec.audioCodec.clear();
    spec.extension = QStringLiteral("mkv");
    return spec;
}

// Frame number k as ffmpeg decodes it, regardless of timestamps.
QImage ffmpegFrameNumber(const QString& path, int k)
{
    QProcess ffmpeg;
    // The select filter lets through only the frame whose counter equals k. Its comma is escaped
    // because a bare comma would end the filter in ffmpeg's syntax, and passthrough keeps ffmpeg
    // from repeating or dropping frames to even out the timestamps.
    ffmpeg.start(
        QStringLiteral("/usr/bin/ffmpeg"),
        {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
         path, QStringLiteral("-vf"), QStringLiteral("select=eq(n\\,%1)").arg(k), QStringLiteral("-fps_mode"),
         QStringLiteral("passthrough"), QStringLiteral("-frames:v"), QStringLiteral("1"),
         QStringLiteral("-f"), QStringLiteral("image2pipe"), QStringLiteral("-c:v"), QStringLiteral("png"),
         QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
    // waitForFinished() also gives false when ffmpeg could not be started. The failure is recorded
    // here and the caller gets a null image.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg failed on " << path.toStdString() << ": "
                      << ffmpeg.readAllStandardError().toStdString();
        return {};
    }
    return QImage::fromData(ffmpeg.readAllStandardOutput(), "PNG");
}

// Start of the first video stream relative to the file's start, by ffprobe.
double ffprobeVideoOffset(const QString& path)
{
    const QJsonObject root =
        OutsideReaders::ffprobe(path, {QStringLiteral("-show_entries"),
                                       QStringLiteral("format=start_time:stream=start_time,codec_type")});
    const QJsonObject video = OutsideReaders::firstStream(root, QStringLiteral("video"));
    // NaN fails the caller's EXPECT_NEAR, so a file without a video stream cannot pass as one with
    // offset 0.
    if (video.isEmpty())
        return std::nan("");
    // Both start times are on the container's own clock, which need not begin at zero. The
    // difference is what the reader's lastFrameTime() is compared with.
    return OutsideReaders::number(video, QStringLiteral("start_time")) -
           OutsideReaders::number(root.value(QStringLiteral("format")).toObject(),
                                  QStringLiteral("start_time"));
}

TEST(VideoFrameReader, FrameAtMatchesFfmpegAtThatTime)
{
    // Each list holds the clip's first and last frame and some between: at 25 fps for 2 s the last
    // is 49, at 24 fps it is 47.
    const VideoCase cases[] = {
        {"h264 mp4", h264Mp4(), {0, 12, 25, 38, 49}, true},
        {"mpeg2 vob", mpeg2Vob(), {0, 15, 30, 59}, false},
        {"mpeg4 mkv", mpeg4Mkv(), {0, 11, 30, 47}, true},
    };
    for (const VideoCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = MediaFixtures::video(c.spec);
        ASSERT_FALSE(path.isEmpty());
        VideoFrameReader reader;
        ASSERT_TRUE(reader.open(path)) << reader.errorString().toStdString();
        EXPECT_EQ(reader.frameSize(), QSize(c.spec.width, c.spec.height));
        const double fps = reader.frameRate();
        // Stops here on a missing rate, since the frame times below divide by it.
        ASSERT_GT(fps, 20);
        ASSERT_FALSE(reader.frameAt(0).isNull());
        // The video may start later than the file does, so this offset is added to all expected
        // times below.
        const double firstFrame = reader.lastFrameTime();
        EXPECT_NEAR(firstFrame, ffprobeVideoOffset(path), 1e-4);
        auto reference = [&](int k) {
            return c.ffmpegSeeksExactly ? ffmpegFrame(path, firstFrame + k / fps)
                                        : ffmpegFrameNumber(path, k);
        };
        for (int k : c.frames) {
            SCOPED_TRACE(k);
            // From the start each time, so that every frame is sought.
            ASSERT_FALSE(reader.frameAt(0).isNull());
            // For frame 12 at 25 fps this is 0.48 s after the first frame. The request goes to
            // 0.50 s and the frame lasts until 0.52 s, so rounding in timestamps cannot tip it
            // into a neighbour.
            const double start = firstFrame + k / fps;
            // Halfway through the frame's interval: still that frame.
            const QImage ours = reader.frameAt(start + 0.5 / fps);
            ASSERT_FALSE(ours.isNull()) << reader.errorString().toStdString();
            EXPECT_EQ(ours.format(), QImage::Format_RGB32);
            EXPECT_NEAR(reader.lastFrameTime(), start, 1e-3);
            const double same = psnr(ours, reference(k));
            EXPECT_GT(same, 30);
            // The last frame has no successor to compare with: with 50 frames, k = 49 gives 50 <
            // 50 and the check is skipped.
            if (k + 1 < std::lround(fps * c.spec.durationSeconds)) {
                // The next frame is a worse match: the frame is not off by one.
                EXPECT_GT(same, psnr(ours, reference(k + 1)) + 3) << "the next frame matches as well";
            }
        }
    }
}

TEST(VideoFrameReader, SequentialReadingNeverSeeks)
{
    const QString path = MediaFixtures::video(h264Mp4());
    ASSERT_FALSE(path.isEmpty());
    VideoFrameReader reader;
    ASSERT_TRUE(reader.open(path));
    EXPECT_NEAR(reader.durationSeconds(), 2.0, 0.05);
    EXPECT_DOUBLE_EQ(reader.frameRate(), 25);

    // A 50 fps renderer over a 25 fps video: every frame twice, in order.
    QList<QImage> frames;
    // Below any real frame time, so the first comparison passes.
    double previous = -1;
    for (int i = 0; i < 100; ++i) {
        const QImage image = reader.frameAt(i / 50.0);
        ASSERT_FALSE(image.isNull()) << i;
        const double time = reader.lastFrameTime();
        // The integer division i / 2 is the frame number. For i = 3 the request is 0.06 s and the
        // answer is frame 1, which starts at 0.04 s.
        EXPECT_NEAR(time, (i / 2) / 25.0, 1e-6) << i;
        EXPECT_GE(time, previous);
        previous = time;
        // Only even steps add a picture, so frames ends up with 50 entries and its index is the
        // frame number. The lookups further down depend on that.
        if (i % 2 == 0)
            frames.append(image);
        else
            EXPECT_EQ(image, frames.last()) << "a frame asked for twice changed";
    }
    // Repeated and forward requests are met by keeping the current frame or decoding on. A seek
    // here would mean the reader lost its place.
    EXPECT_EQ(reader.seekCount(), 0);

    // Back to an earlier time: one seek, and the same picture as decoded in order.
    EXPECT_EQ(reader.frameAt(1.0), frames.at(25));
    EXPECT_EQ(reader.seekCount(), 1);
    EXPECT_EQ(reader.frameAt(1.04), frames.at(26));
    // 1.04 s is frame 26, right after the one just shown, so the count from the step back stays at
    // 1.
    EXPECT_EQ(reader.seekCount(), 1);

    // Past the end: the last frame stays.
    EXPECT_EQ(reader.frameAt(2.5), frames.last());
    EXPECT_EQ(reader.frameAt(1e6), frames.last());
    // The time reported is the start of the last frame, 1.96 s, not the time asked for.
    EXPECT_NEAR(reader.lastFrameTime(), 49 / 25.0, 1e-6);
    // Before the start: the first frame.
    EXPECT_EQ(reader.frameAt(-3), frames.first());
    // NaN has no nearest frame, so unlike times outside the clip it gives a null image and an
    // error text.
    EXPECT_TRUE(reader.frameAt(std::nan("")).isNull());
    EXPECT_FALSE(reader.errorString().isEmpty());
}

TEST(VideoFrameReader, RotatedVideoGivesTurnedPictures)
{
    for (int rotation : {90, 180, 270}) {
        SCOPED_TRACE(rotation);
        MediaFixtures::VideoSpec spec = h264Mp4();
        spec.rotation = rotation;
        const QString path = MediaFixtures::video(spec);
        ASSERT_FALSE(path.isEmpty());
        VideoFrameReader reader;
        ASSERT_TRUE(reader.open(path)) << reader.errorString().toStdString();
        EXPECT_EQ(reader.rotation(), rotation);
        // frameSize() stays the stored size whatever the rotation; only displaySize() and the
        // pictures are turned.
        EXPECT_EQ(reader.frameSize(), QSize(320, 240));
        const QSize shown = rotation == 180 ? QSize(320, 240) : QSize(240, 320);
        EXPECT_EQ(reader.displaySize(), shown);
        // Frame 25 covers 1.00 to 1.04 s, so 1.02 s lies in its middle and matches the reference
        // taken at 1.0 s.
        const QImage ours = reader.frameAt(1.02);
        EXPECT_EQ(ours.size(), shown);
        EXPECT_GT(psnr(ours, ffmpegFrame(path, 1.0)), 30);

        // Fitting into a box fits the turned picture.
        reader.setTargetSize(QSize(120, 120));
        // The longer side shrinks from 320 to 120, a factor of 0.375, which takes 240 to 90.
        // Fitting before turning and fitting after must not be mixed up, or the sides would be
        // swapped.
        const QSize fitted = rotation == 180 ? QSize(120, 90) : QSize(90, 120);
        EXPECT_EQ(reader.displaySize(), fitted);
        EXPECT_EQ(reader.frameAt(1.02).size(), fitted);
    }
}

TEST(VideoFrameReader, ScalingAndSampleAspect)
{
    // An anamorphic 16:9 DVD picture: 720x480 stored, 853x480 shown.
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("anamorphic"));
    const QString path = QDir(folder).filePath(QStringLiteral("wide.mpg"));
    ASSERT_TRUE(
        run({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("testsrc2=size=720x480:rate=25:duration=1"), QStringLiteral("-c:v"),
                   QStringLiteral("mpeg2video"), QStringLiteral("-aspect"), QStringLiteral("16:9"), path}));

    VideoFrameReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.errorString().toStdString();
    // The pixel shape is the shown shape over the stored one: 16/9 divided by 720/480 is 32/27.
    // Then 720 * 32/27 = 853.3, hence the width of 853 below.
    EXPECT_NEAR(reader.sampleAspect(), 32.0 / 27.0, 1e-9);
    // The stored size comes out first because the sample aspect is applied only on request.
    EXPECT_EQ(reader.frameAt(0.5).size(), QSize(720, 480));
    reader.setApplySampleAspect(true);
    EXPECT_EQ(reader.displaySize(), QSize(853, 480));
    EXPECT_EQ(reader.frameAt(0.5).size(), QSize(853, 480));
    reader.setTargetSize(QSize(320, 320));
    // The box is fitted with the widened 16:9 shape: 320 wide gives 180 high. Fitting the stored
    // 3:2 shape would give 213.
    EXPECT_EQ(reader.frameAt(0.5).size(), QSize(320, 180));
    // Scaling goes up as well as down.
    reader.setTargetSize(QSize(1706, 2000));
    EXPECT_EQ(reader.frameAt(0.5).size(), QSize(1706, 960));
    // An empty size lifts the fitting, so the stored size returns on a reader that is already
    // open.
    reader.setTargetSize(QSize());
    reader.setApplySampleAspect(false);
    const QImage stored = reader.frameAt(0.5);
    EXPECT_EQ(stored.size(), QSize(720, 480));
    EXPECT_GT(psnr(stored, ffmpegFrame(path, 0.48)), 30);
}

TEST(VideoFrameReader, StillPicturesGiveTheirPictureAtAnyTime)
{
    for (const char* extension : {"png", "jpg"}) {
        SCOPED_TRACE(extension);
        MediaFixtures::PictureSpec spec;
        spec.extension = QString::fromLatin1(extension);
        const QString path = MediaFixtures::picture(spec);
        ASSERT_FALSE(path.isEmpty());
        VideoFrameReader reader;
        ASSERT_TRUE(reader.open(path)) << reader.errorString().toStdString();
        EXPECT_TRUE(reader.isStill());
        EXPECT_EQ(reader.durationSeconds(), 0);
        const QImage first = reader.frameAt(0);
        EXPECT_EQ(first.size(), QSize(640, 480));
        // A still has duration 0, yet a later time and a step back to 0 both give the same
        // picture.
        EXPECT_EQ(reader.frameAt(7.5), first);
        EXPECT_EQ(reader.frameAt(0), first);
        EXPECT_GT(psnr(first, ffmpegPicture(path)), 30);
        // Qt's own decoder as a second reader: lossless PNG matches exactly.
        if (spec.extension == QLatin1String("png")) {
            EXPECT_EQ(psnr(first, QImage(path)), 100);
        }
        reader.setTargetSize(QSize(64, 64));
        EXPECT_EQ(reader.frameAt(3).size(), QSize(64, 48));
    }
}

TEST(VideoFrameReader, TransparentPictureKeepsItsAlpha)
{
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("alpha"));
    const QString path = QDir(folder).filePath(QStringLiteral("half.png"));
    QImage picture(40, 20, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so the right half must be filled before the left
    // half is painted.
    picture.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            picture.setPixel(x, y, qRgba(255, 0, 0, 255));
    ASSERT_TRUE(picture.save(path));

    VideoFrameReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.errorString().toStdString();
    const QImage image = reader.frameAt(0);
    // Video frames come as RGB32, which has no alpha; a picture with transparency needs this other
    // format. Opaque red is unchanged by premultiplying, so the pixel check can be exact.
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(image.pixel(5, 5), qRgba(255, 0, 0, 255));
    EXPECT_EQ(qAlpha(image.pixel(30, 5)), 0);
}

TEST(VideoFrameReader, CoverArtOfAnAudioFile)
{
    MediaFixtures::ToneSpec spec;
    spec.extension = QStringLiteral("mp3");
    spec.coverWidth = 300;
    spec.coverHeight = 200;
    const QString path = MediaFixtures::tone(spec);
    ASSERT_FALSE(path.isEmpty());
    VideoFrameReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.errorString().toStdString();
    // The cover counts as a still, so any time gives it, although the file itself holds sound.
    EXPECT_TRUE(reader.isStill());
    const QImage cover = reader.frameAt(1);
    EXPECT_EQ(cover.size(), QSize(300, 200));
    EXPECT_GT(psnr(cover, ffmpegPicture(path)), 30);
    EXPECT_EQ(reader.frameAt(0), cover);
}

// A valid PNG whose header claims another size (the CRC fixed to match).
QByteArray pngClaimingSize(quint32 width, quint32 height)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::gray);
    small.save(&buffer, "PNG");
    // PNG stores numbers with the high byte first: 40000 is 0x00009C40 and is written as 00 00 9C
    // 40.
    auto put32 = [&data](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            data[at + i] = char(value >> (24 - 8 * i));
    };
    put32(16, width); // signature (8), length (4), "IHDR" (4), then width, height
    put32(20, height);
    // The CRC-32 that PNG uses: start with all ones, work through the bits low end first, and
    // store the complement. Without it a decoder could refuse the header for its checksum, and the
    // size would never be judged.
    quint32 crc = 0xffffffffu;
    for (int i = 12; i < 29; ++i) { // type and the 13 bytes of IHDR
        // The cast keeps a byte above 127 from being sign-extended into the upper bits of the CRC.
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    put32(29, ~crc);
    return data;
}

TEST(VideoFrameReader, BadInputGivesErrorsNotCrashes)
{
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("bad"));
    // The QFile closes as the lambda returns, so the bytes are on disk before a reader opens the
    // path.
    auto write = [&folder](const QString& name, const QByteArray& bytes) {
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    MediaFixtures::ToneSpec tone;
    tone.extension = QStringLiteral("mp3");
    // The two PNGs fail for different reasons: 40000 by 4 is only 160,000 pixels but very wide,
    // while 12000 by 9000 is narrower yet claims 108 million pixels.
    const struct
    {
        const char* name;
        QString path;
    } cases[] = {
        {"empty", MediaFixtures::badMedia(MediaFixtures::BadMedia::Empty)},
        {"garbage", MediaFixtures::badMedia(MediaFixtures::BadMedia::Garbage)},
        {"text", MediaFixtures::badMedia(MediaFixtures::BadMedia::Text)},
        {"truncated mp4", MediaFixtures::badMedia(MediaFixtures::BadMedia::TruncatedMp4)},
        {"no streams", MediaFixtures::badMedia(MediaFixtures::BadMedia::NoStreams)},
        {"audio only", MediaFixtures::tone(tone)},
        {"missing file", QDir(folder).filePath(QStringLiteral("missing.mp4"))},
        {"folder", folder},
        {"too wide", write(QStringLiteral("wide.png"), pngClaimingSize(40000, 4))},
        {"too many pixels", write(QStringLiteral("huge.png"), pngClaimingSize(12000, 9000))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VideoFrameReader reader;
        const auto opened = reader.open(c.path);
        EXPECT_FALSE(opened);
        EXPECT_FALSE(opened.error().message.isEmpty());
        EXPECT_FALSE(reader.isOpen());
        // Asking a reader that failed to open is allowed: it gives a null image and keeps an error
        // text.
        EXPECT_TRUE(reader.frameAt(0).isNull());
        EXPECT_FALSE(reader.errorString().isEmpty());
    }

    // A stream that is not there, or not a video.
    const QString video = MediaFixtures::video(h264Mp4());
    VideoFrameReader reader;
    EXPECT_FALSE(reader.open(video, 99));
    EXPECT_FALSE(reader.open(video, 2)); // the AAC track (MP4 track ids 1 and 2)
    // The same reader opens properly after two refusals, so a failed open() must not leave state
    // behind that blocks the next one.
    ASSERT_TRUE(reader.open(video, 1));
    EXPECT_FALSE(reader.frameAt(0.5).isNull());
}

TEST(VideoFrameReader, ReadersRunInParallel)
{
    const QString path = MediaFixtures::video(h264Mp4());
    ASSERT_FALSE(path.isEmpty());
    VideoFrameReader reference;
    ASSERT_TRUE(reference.open(path));
    // 1.53 s lies in frame 38, which covers 1.52 to 1.56 s. The threads end on the same request,
    // 38 / 25 + 0.01.
    const QImage expected = reference.frameAt(1.53);

    // Sized before the threads start, so none of them grows the list; each writes only to its own
    // slot.
    QList<QImage> results(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&results, &path, i] {
            VideoFrameReader reader;
            // A failed open leaves the slot null, which then differs from the expected picture.
            if (!reader.open(path))
                return;
            // Decodes all frames up to 38 in order, while the reference jumped straight to its
            // time. Both ways must end on an identical picture.
            for (int f = 0; f <= 38; ++f)
                results[i] = reader.frameAt(f / 25.0 + 0.01);
        });
    // The threads hold references to results and path, so they are joined before the pictures are
    // read and the locals go away.
    for (std::thread& thread : threads)
        thread.join();
    for (const QImage& image : results)
        EXPECT_EQ(image, expected);
}

} // namespace
