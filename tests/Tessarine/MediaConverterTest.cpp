/*
 * Converts generated clips, tones and authored disc titles through MediaConverter and judges the
 * finished files with outside programs such as ffprobe, dvdauthor and mpv. A test usually makes an
 * item, writes its encode block, adds trims, children or edits, converts to a fresh path and
 * probes the result. The item carries these settings, so they must be in place before the
 * conversion starts. Failure tests look at the error and at whether an output remains. Pausing and
 * cancelling go through a ConvertControl that the progress callback also reaches, and the last
 * test drives a conversion as a task through the event loop.
 */
#include "Tessarine/MediaConverter.h"
#include "Tessarine/Tessarine.h"

#include "Pelliform/HXMediaFileInfo.h"
#include "Pelliform/OY_MediaItem.h"

#include "Quillon/QuillonUtilities.h"

#include "../Palleck/TestDiscs.h"
#include "fixtures/MediaFixtures.h"
#include "fixtures/MediaItems.h"
#include "support/OutsideReaders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <utility>

using namespace Tessarine;
using Pelliform::OY_MediaItem;
using Pelliform::OY_MediaItemRef;
using Quillon::fourCC;

namespace {

using MediaItems::itemFor;


// The DVD block as the authoring engine fills it.
void setDvdBlock(OY_MediaItem& item, bool ntsc, int resizeStyle, int bitrate = 5'000'000)
{
    // This starts the encode block afresh, so call it before changing single fields. Trims,
    // children and edits are set through other calls on the item, and the tests make those on
    // either side of this one.
    Pelliform::tagEncodeParamEx& p = *item.encodeParam();
    p.clear();
    p.video.dwFourCC = fourCC("mp2v");
    p.video.nWidth = 720;
    p.video.nHeight = ntsc ? 480 : 576;
    p.video.dFrameRate = ntsc ? 30000.0 / 1001.0 : 25.0;
    p.video.nBitrate = bitrate;
    p.video.nMaxBitrate = 9'800'000; // the record's cap, which the converter lowers
    // By the DVD test below, 2 gives a 16:9 title and 3 a 4:3 one. The stored picture stays 720
    // wide in both cases, so only the display aspect tells them apart.
    p.video.nResizeStyle = resizeStyle;
    p.video.nInterpolation = 2;
    p.video.dwCompression = fourCC("YV12");
    p.video.nBitsDepth = 12;
    p.video.dwFormat = 8;
    p.video.dwNorm = ntsc ? 2 : 1;
    p.video.dwAspect = 1;
    // The block asks for MP2 in both norms, yet the tests expect AC-3 from an NTSC conversion: the
    // converter chooses the DVD sound codec by norm and does not simply follow this field.
    p.audio.dwFourCC = fourCC("MP2A");
    p.audio.nSampleRate = 48'000;
    p.audio.nChannels = 2;
    p.audio.nBitrate = 320'000;
    p.audio.nBitsPerSample = 16;
    p.dwFourCC = fourCC("mpg2");
}

// The block the save-to-MP4 sheet writes (the source's size, rate and sound).
void setH264Block(OY_MediaItem& item, uint32_t container)
{
    // Unlike setDvdBlock, this does not clear the block first, so fields not written here keep
    // what the item already had.
    Pelliform::tagEncodeParamEx& p = *item.encodeParam();
    const Pelliform::tagMediaInfo& info = *item.mediaInfo();
    p.video.dwFourCC = fourCC("H264");
    p.video.nWidth = info.video.width;
    p.video.nHeight = info.video.height;
    p.video.dFrameRate = info.video.dFrameRate;
    // The estimate is cut to whole megabits and raised by one, so it never drops to zero. For 320
    // x 240 at 25 fps the quotient is 0.29, giving 1,000,000; for 1280 x 720 at 30 fps it is 4.2,
    // giving 5,000,000.
    p.video.nBitrate = int(
        (int(info.video.dFrameRate * info.video.width * info.video.height * 8 / 52428800.0) + 1) * 1'000'000);
    p.audio.dwFourCC = fourCC("AAC ");
    p.audio.nSampleRate = info.audio.nSampleRate;
    p.audio.nChannels = info.audio.nChannels;
    p.audio.nBitrate = info.audio.nBitrate;
    p.dwFourCC = container;
}

// The control is local and the callback empty, so nothing can pause, cancel or watch this
// conversion. Tests that need to do so call MediaConverter::convert themselves.
Host::Result<void> convert(const OY_MediaItem& item, const QString& output)
{
    ConvertControl control;
    return MediaConverter::convert(item, output, control, {});
}

// What the tests compare about an output: its first video and first audio stream, and the number
// of streams of any kind, which shows whether an MP3 carries something besides its sound.
struct Probe
{
    QJsonObject video;
    QJsonObject audio;
    double duration = 0;
    int streams = 0;
};

Probe probe(const QString& path)
{
    const QJsonObject root = OutsideReaders::ffprobe(path);
    Probe result;
    result.video = OutsideReaders::firstStream(root, QStringLiteral("video"));
    result.audio = OutsideReaders::firstStream(root, QStringLiteral("audio"));
    result.streams = int(root.value(QStringLiteral("streams")).toArray().size());
    // The length is the container's, from ffprobe's format section, so it covers picture and sound
    // together and not one stream alone.
    result.duration =
        OutsideReaders::number(root.value(QStringLiteral("format")).toObject(), QStringLiteral("duration"));
    return result;
}

// For values ffprobe writes as JSON strings, which include numbers such as sample_rate and
// bit_rate. A missing key, or a value that is not a string, gives an empty string, so the
// comparison fails instead of crashing.
QString str(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toString();
}

// For values ffprobe writes as JSON numbers, such as width and channels. A string value would read
// as 0 here, which is why sample rates go through str() instead.
int integer(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toInt();
}

// dvdauthor's log for one title made of `mpg`: exit code and its lines.
QString dvdauthor(const QString& mpg, bool ntsc, int* exitCode)
{
    // Checks in this function use EXPECT, because gtest's ASSERT macros return without a value and
    // so do not compile in a function that returns a QString.
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("dvd"));
    const QString xml = dir + QStringLiteral("/dvd.xml");
    QFile f(xml);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    QString text =
        QStringLiteral("<dvdauthor dest=\"%1/out\"><vmgm/><titleset><titles><pgc><vob file=\"%2\"/>"
                       "</pgc></titles></titleset></dvdauthor>\n")
            .arg(dir, mpg);
    f.write(text.toUtf8());
    // Closing flushes the buffered text; dvdauthor is a separate process and could otherwise read
    // an empty or partial file.
    f.close();
    const OutsideReaders::ToolRun run = OutsideReaders::runTool(
        QStringLiteral("/usr/bin/dvdauthor"), {QStringLiteral("-x"), xml},
        {{QStringLiteral("VIDEO_FORMAT"), ntsc ? QStringLiteral("NTSC") : QStringLiteral("PAL")}});
    *exitCode = run.exitCode;
    return run.text();
}

// The counter lives as long as the process, so two calls with the same name, such as title.mpg in
// a loop, get different directories and no test reads an earlier case's output.
QString outputPath(const QString& name)
{
    static int counter = 0;
    return TestEnvironment::makeScratchDir(QStringLiteral("out%1").arg(++counter)) + QLatin1Char('/') + name;
}

} // namespace

// NTSC/PAL x 16:9/4:3 from a 4:3 source with a trim: streams, sizes,
// rates, aspect and length as read by ffprobe, and dvdauthor takes the
// file without a warning.
TEST(MediaConverter, DvdOutputsMatchTheBlock)
{
    MediaFixtures::VideoSpec spec;
    spec.durationSeconds = 3;
    const QString source = MediaFixtures::video(spec);
    struct Case
    {
        bool ntsc;
        int resizeStyle;
        const char* aspect;
    };
    // The norm decides height, rate and sound codec, while the resize style decides only the
    // aspect. Running the four combinations shows that neither setting disturbs the other.
    for (const Case& c :
         {Case{true, 2, "16:9"}, Case{true, 3, "4:3"}, Case{false, 2, "16:9"}, Case{false, 3, "4:3"}}) {
        SCOPED_TRACE(std::string(c.ntsc ? "NTSC " : "PAL ") + c.aspect);
        OY_MediaItemRef item = itemFor(source);
        ASSERT_TRUE(item);
        setDvdBlock(*item, c.ntsc, c.resizeStyle);
        // Keeps 2.0 s starting at 0.4 s, so neither end of the 3 s clip is used and the expected
        // length differs from the source's.
        item->addTrimSectionStart(0.4, 2.0);
        const QString out = outputPath(QStringLiteral("title.mpg"));
        auto result = convert(*item, out);
        ASSERT_TRUE(result.ok()) << result.error().toString().toStdString();

        const Probe p = probe(out);
        EXPECT_EQ(str(p.video, "codec_name"), QLatin1String("mpeg2video"));
        EXPECT_EQ(integer(p.video, "width"), 720);
        EXPECT_EQ(integer(p.video, "height"), c.ntsc ? 480 : 576);
        EXPECT_EQ(str(p.video, "r_frame_rate"), c.ntsc ? QLatin1String("30000/1001") : QLatin1String("25/1"));
        EXPECT_EQ(str(p.video, "display_aspect_ratio"), QLatin1String(c.aspect));
        // NTSC players must play AC-3, PAL players MP2.
        EXPECT_EQ(str(p.audio, "codec_name"), c.ntsc ? QLatin1String("ac3") : QLatin1String("mp2"));
        EXPECT_EQ(str(p.audio, "sample_rate"), QLatin1String("48000"));
        EXPECT_EQ(integer(p.audio, "channels"), 2);
        // The tolerance is one picture of the output: 1001/30000 = 0.033 s for NTSC and 1/25 =
        // 0.04 s for PAL.
        EXPECT_NEAR(p.duration, 2.0, c.ntsc ? 1001.0 / 30000 : 0.04);

        int exitCode = 0;
        // The log is searched as well as the exit code, because dvdauthor can warn about a stream
        // and still exit with 0.
        const QString log = dvdauthor(out, c.ntsc, &exitCode);
        EXPECT_EQ(exitCode, 0) << log.toStdString();
        EXPECT_FALSE(log.contains(QLatin1String("WARN"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QLatin1String("ERR"))) << log.toStdString();
    }
}

// Sources that differ in size, rate, rotation and sound all make a DVD
// title: with a silent track where they have no sound.
TEST(MediaConverter, UnlikeSourcesConvertToDvd)
{
    struct Case
    {
        const char* name;
        MediaFixtures::VideoSpec spec;
    };
    MediaFixtures::VideoSpec silent;
    silent.width = 640;
    silent.height = 360;
    silent.frameRate = QStringLiteral("30000/1001");
    // An empty codec makes a clip with no audio stream at all. The output must still have
    // two-channel AC-3 at 48 kHz, so the converter has to supply the silence itself.
    silent.audioCodec.clear();
    MediaFixtures::VideoSpec mono;
    mono.width = 176;
    mono.height = 144;
    mono.frameRate = QStringLiteral("15");
    mono.sampleRate = 22050;
    mono.channels = 1;
    MediaFixtures::VideoSpec surround;
    surround.frameRate = QStringLiteral("50");
    surround.channels = 6;
    MediaFixtures::VideoSpec rotated;
    rotated.rotation = 90;
    for (const Case& c : {Case{"no audio", silent}, Case{"mono 22 kHz", mono}, Case{"5.1", surround},
                          Case{"rotated", rotated}}) {
        SCOPED_TRACE(c.name);
        OY_MediaItemRef item = itemFor(MediaFixtures::video(c.spec));
        ASSERT_TRUE(item);
        // One NTSC 16:9 block serves the four sources, so 15, 25, 29.97 and 50 fps, and mono as
        // well as six channels, must all be brought to the same form without changing the 2 s
        // length.
        setDvdBlock(*item, true, 2);
        const QString out = outputPath(QStringLiteral("title.mpg"));
        auto result = convert(*item, out);
        ASSERT_TRUE(result.ok()) << result.error().toString().toStdString();
        const Probe p = probe(out);
        EXPECT_EQ(integer(p.video, "width"), 720);
        EXPECT_EQ(integer(p.video, "height"), 480);
        EXPECT_EQ(str(p.audio, "codec_name"), QLatin1String("ac3"));
        EXPECT_EQ(str(p.audio, "sample_rate"), QLatin1String("48000"));
        EXPECT_EQ(integer(p.audio, "channels"), 2);
        EXPECT_NEAR(p.duration, 2.0, 0.034);
    }
}

// H.264/AAC in MP4 and MOV from the save sheet's block; a rotated source
// comes out upright; both play in mpv.
TEST(MediaConverter, H264OutputsPlay)
{
    MediaFixtures::VideoSpec plain;
    MediaFixtures::VideoSpec rotated;
    rotated.rotation = 90;
    struct Case
    {
        const char* container;
        const char* extension;
        MediaFixtures::VideoSpec spec;
        int width, height;
    };
    for (const Case& c : {Case{"MP4 ", "mp4", plain, 320, 240}, Case{"MOV ", "mov", plain, 320, 240},
                          Case{"MP4 ", "mp4", rotated, 240, 320}}) {
        SCOPED_TRACE(std::string(c.container) + " " + std::to_string(c.width));
        OY_MediaItemRef item = itemFor(MediaFixtures::video(c.spec));
        ASSERT_TRUE(item);
        // A FourCC has four characters, so the table keeps the trailing space in \"MP4 \" and
        // \"MOV \"; the file extension is a separate column.
        setH264Block(*item, Quillon::StringToFourCC(QLatin1String(c.container)));
        const QString out = outputPath(QStringLiteral("movie.") + QLatin1String(c.extension));
        auto result = convert(*item, out);
        ASSERT_TRUE(result.ok()) << result.error().toString().toStdString();
        const Probe p = probe(out);
        EXPECT_EQ(str(p.video, "codec_name"), QLatin1String("h264"));
        EXPECT_EQ(integer(p.video, "width"), c.width);
        EXPECT_EQ(integer(p.video, "height"), c.height);
        EXPECT_EQ(str(p.video, "r_frame_rate"), QLatin1String("25/1"));
        EXPECT_EQ(str(p.audio, "codec_name"), QLatin1String("aac"));
        EXPECT_EQ(str(p.audio, "sample_rate"), QLatin1String("48000"));
        EXPECT_NEAR(p.duration, 2.0, 0.05);

        // The null video and audio outputs let mpv decode the whole file without a screen or sound
        // device, and --no-config keeps a user's settings from changing the outcome.
        const OutsideReaders::ToolRun played =
            OutsideReaders::runTool(QStringLiteral("/usr/bin/mpv"),
                                    {QStringLiteral("--vo=null"), QStringLiteral("--ao=null"),
                                     QStringLiteral("--no-config"), QStringLiteral("--really-quiet"), out});
        const int exitCode = played.exitCode;
        const QString log = played.text();
        EXPECT_EQ(exitCode, 0) << log.toStdString();
    }
}

// A trimmed item keeps its sections' length; a merged item plays its
// children one after another (different sizes and rates); MP3 merges songs.
// Every frame of the kept material reaches the output, the last included:
// whole clips, a trimmed one and a merged pair, at the output's own rate.
TEST(MediaConverter, EveryKeptFrameReachesTheOutput)
{
    MediaFixtures::VideoSpec ntsc;
    ntsc.frameRate = QStringLiteral("30000/1001");
    // 3.003 s at 30000/1001 fps is exactly 90 pictures; a plain 3 s would be 89.91 and leave the
    // expected count to rounding.
    ntsc.durationSeconds = 3.003; // 90 frames
    MediaFixtures::VideoSpec pal;
    pal.durationSeconds = 3; // 75 frames
    struct Case
    {
        const char* name;
        MediaFixtures::VideoSpec spec;
        bool ntsc;
        double trimStart; // with trimLength: one kept section; 0 length: the whole clip
        double trimLength;
        bool mergedWithItself;
        int frames;
    };
    // The counts are kept length times rate: 3 s x 25 = 75, a 2.0 s section x 25 = 50, and two
    // children of 90 pictures = 180. Source and output rates match in each case, so a missing or
    // repeated picture changes the count.
    for (const Case& c : {Case{"NTSC", ntsc, true, 0, 0, false, 90}, Case{"PAL", pal, false, 0, 0, false, 75},
                          Case{"PAL trimmed", pal, false, 0.4, 2.0, false, 50},
                          Case{"NTSC merged", ntsc, true, 0, 0, true, 180}}) {
        SCOPED_TRACE(c.name);
        const QString source = MediaFixtures::video(c.spec);
        OY_MediaItemRef item = itemFor(source);
        ASSERT_TRUE(item);
        // Once an item has children, only they are played. The expected 180 pictures are the two
        // children's; counting the parent's own clip too would give 270.
        if (c.mergedWithItself) {
            ASSERT_TRUE(item->addChild(itemFor(source)));
            ASSERT_TRUE(item->addChild(itemFor(source)));
        }
        if (c.trimLength > 0)
            item->addTrimSectionStart(c.trimStart, c.trimLength);
        setDvdBlock(*item, c.ntsc, 2);
        const QString out = outputPath(QStringLiteral("title.mpg"));
        auto result = convert(*item, out);
        ASSERT_TRUE(result.ok()) << result.error().toString().toStdString();
        // With -count_frames ffprobe decodes the stream and counts what comes out, so the number
        // does not rest on a header or on duration times rate.
        const QJsonObject counted = OutsideReaders::firstStream(
            OutsideReaders::ffprobe(out, {QStringLiteral("-count_frames"), QStringLiteral("-show_streams")}),
            QStringLiteral("video"));
        EXPECT_EQ(OutsideReaders::number(counted, QStringLiteral("nb_read_frames")), c.frames);
    }
}

// Members of a merged title (the first trimmed, the second at another rate)
// each begin a closed GOP, on the picture memberStartSeconds names, so a
// chapter marked there starts cleanly.
TEST(MediaConverter, MembersOfAMergedTitleStartClosedGops)
{
    MediaFixtures::VideoSpec plain;
    plain.durationSeconds = 2;
    MediaFixtures::VideoSpec other;
    other.width = 640;
    other.height = 480;
    other.frameRate = QStringLiteral("30");
    other.durationSeconds = 1.5;
    OY_MediaItemRef first = itemFor(MediaFixtures::video(plain));
    OY_MediaItemRef second = itemFor(MediaFixtures::video(other));
    OY_MediaItemRef merged = itemFor(MediaFixtures::video(plain));
    ASSERT_TRUE(first && second && merged);
    // With this trim the second member starts at 1.1 s, which does not fall on a picture of the
    // NTSC output and so exercises the rounding checked below.
    first->addTrimSectionStart(0.3, 1.1);
    ASSERT_TRUE(merged->addChild(first));
    ASSERT_TRUE(merged->addChild(second));
    ASSERT_TRUE(merged->addChild(itemFor(MediaFixtures::video(plain))));
    setDvdBlock(*merged, true, 2);

    const double frame = 1001.0 / 30000.0;
    const QList<double> starts = MediaConverter::memberStartSeconds(*merged);
    ASSERT_EQ(starts.size(), 3);
    EXPECT_EQ(starts[0], 0.0);
    // Starts are rounded to the nearest output picture. 1.1 s is 32.97 pictures, so the second
    // member begins on picture 33, at 1.1011 s.
    EXPECT_NEAR(starts[1], std::round(1.1 / frame) * frame, 1e-9);
    // Here the running sum is rounded, not each member's length, so rounding errors do not pile
    // up. With a 1.5 s second member, 2.6 s is 77.92 pictures, which gives picture 78 at 2.6026 s.
    EXPECT_NEAR(starts[2], std::round((1.1 + second->trimLength()) / frame) * frame, 1e-9);
    EXPECT_EQ(MediaConverter::memberStartSeconds(*first), QList<double>{0.0}) << "one member, one start";

    const QString out = outputPath(QStringLiteral("members.mpg"));
    const auto result = convert(*merged, out);
    ASSERT_TRUE(result.ok()) << result.error().toString().toStdString();

    // Intra pictures as ffprobe reads them, in seconds from the first picture.
    const QJsonObject frames = OutsideReaders::ffprobe(
        out, {QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
              QStringLiteral("frame=pts_time,pict_type")});
    QList<double> intra;
    // A negative value means that no picture has been seen yet. The first timestamp in an MPEG
    // program stream need not be zero, while memberStartSeconds counts from zero, so times are
    // taken relative to the first picture.
    double firstTime = -1;
    for (const QJsonValue& value : frames.value(QStringLiteral("frames")).toArray()) {
        const QJsonObject f = value.toObject();
        const double time = OutsideReaders::number(f, QStringLiteral("pts_time"));
        if (firstTime < 0)
            firstTime = time;
        if (str(f, "pict_type") == QLatin1String("I"))
            intra.append(time - firstTime);
    }
    for (double start : starts) {
        // Half a picture is about 0.017 s and neighbouring pictures are 0.033 s apart, so an intra
        // picture one place too early or too late does not count as a match.
        const bool found = std::any_of(intra.begin(), intra.end(),
                                       [&](double t) { return std::abs(t - start) < frame / 2; });
        EXPECT_TRUE(found) << "no intra picture at " << start;
    }

    // Every GOP header says the GOP is closed.
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    int gops = 0;
    // 00 00 01 B8 is the start code of an MPEG video group header. The length 4 is passed
    // explicitly because the literal begins with zero bytes, and the loop ends before a header
    // whose flag byte would lie past the end of the file.
    for (qsizetype at = bytes.indexOf(QByteArray("\x00\x00\x01\xb8", 4)); at >= 0 && at + 7 < bytes.size();
         at = bytes.indexOf(QByteArray("\x00\x00\x01\xb8", 4), at + 4)) {
        ++gops;
        // After the 4-byte start code come 25 bits of time code. They fill bytes 4 to 6 and the
        // top bit of byte 7, so the closed-GOP flag is the next bit, 0x40.
        EXPECT_TRUE(bytes[at + 7] & 0x40) << "open GOP at byte " << at;
    }
    // At least one group per member. This also keeps the loop above from passing merely because it
    // found no header.
    EXPECT_GE(gops, 3);
}

TEST(MediaConverter, TrimmedAndMergedLengths)
{
    MediaFixtures::VideoSpec longer;
    longer.durationSeconds = 4;
    OY_MediaItemRef trimmed = itemFor(MediaFixtures::video(longer));
    ASSERT_TRUE(trimmed);
    // Two separate sections are kept and joined: 1.0 s and 1.5 s give 2.5 s, and the gap from 1.5
    // s to 2.0 s must not appear in the output.
    trimmed->addTrimSectionStart(0.5, 1.0);
    trimmed->addTrimSectionStart(2.0, 1.5);
    setDvdBlock(*trimmed, false, 3);
    QString out = outputPath(QStringLiteral("trimmed.mpg"));
    auto result = convert(*trimmed, out);
    ASSERT_TRUE(result.ok()) << result.error().toString().toStdString();
    EXPECT_NEAR(probe(out).duration, 2.5, 0.04);

    MediaFixtures::VideoSpec other;
    other.width = 640;
    other.height = 480;
    other.frameRate = QStringLiteral("30");
    other.durationSeconds = 1.5;
    // The second child has no sound, while the first does. The merged title must still last for
    // both, 2.0 + 1.5 = 3.5 s, with the parent's own clip left out.
    other.audioCodec.clear();
    OY_MediaItemRef merged = itemFor(MediaFixtures::video(MediaFixtures::VideoSpec{}));
    ASSERT_TRUE(merged);
    ASSERT_TRUE(merged->addChild(itemFor(MediaFixtures::video(MediaFixtures::VideoSpec{}))));
    ASSERT_TRUE(merged->addChild(itemFor(MediaFixtures::video(other))));
    setDvdBlock(*merged, true, 2);
    out = outputPath(QStringLiteral("merged.mpg"));
    result = convert(*merged, out);
    ASSERT_TRUE(result.ok()) << result.error().toString().toStdString();
    EXPECT_NEAR(probe(out).duration, 3.5, 0.034);

    MediaFixtures::ToneSpec song;
    song.durationSeconds = 1.5;
    MediaFixtures::ToneSpec monoSong;
    monoSong.channels = 1;
    monoSong.sampleRate = 22050;
    monoSong.extension = QStringLiteral("mp3");
    OY_MediaItemRef songs = itemFor(MediaFixtures::tone(song));
    ASSERT_TRUE(songs);
    ASSERT_TRUE(songs->addChild(itemFor(MediaFixtures::tone(song))));
    ASSERT_TRUE(songs->addChild(itemFor(MediaFixtures::tone(monoSong))));
    // Unlike the DVD cases, this block turns the picture off and names MP3 as both codec and
    // container. The two children, which may differ in rate and channels, must come out as one 48
    // kHz stereo stream.
    Pelliform::tagEncodeParamEx& p = *songs->encodeParam();
    p.audio.dwFourCC = fourCC("MP3 ");
    p.audio.nSampleRate = 48'000;
    p.audio.nChannels = 2;
    p.audio.nBitrate = 320'000;
    p.bVideoDisable = 1;
    p.dwFourCC = fourCC("MP3 ");
    out = outputPath(QStringLiteral("songs.mp3"));
    result = convert(*songs, out);
    ASSERT_TRUE(result.ok()) << result.error().toString().toStdString();
    const Probe mp3 = probe(out);
    EXPECT_EQ(mp3.streams, 1);
    EXPECT_EQ(str(mp3.audio, "codec_name"), QLatin1String("mp3"));
    EXPECT_EQ(str(mp3.audio, "sample_rate"), QLatin1String("48000"));
    EXPECT_EQ(integer(mp3.audio, "channels"), 2);
    // An MP3 frame holds 1152 samples, 0.024 s at 48 kHz, so the tolerance leaves room for about
    // two frames of encoder padding.
    EXPECT_NEAR(mp3.duration, 3.5, 0.06);
}

// Volume 0 silences the sound; the MP3 entry writes MP3 whatever the block.
TEST(MediaConverter, Mp3WithVolume)
{
    MediaFixtures::ToneSpec tone;
    OY_MediaItemRef item = itemFor(MediaFixtures::tone(tone));
    ASSERT_TRUE(item);
    item->effect()->nVolume = 0;
    // No codec or container is written here; convertToMP3 must choose MP3 itself, and the bit rate
    // check below expects 320,000 from it.
    item->encodeParam()->audio.nSampleRate = 48'000; // as the engine sets it for music
    const QString out = outputPath(QStringLiteral("music.mp3"));
    ConvertControl control;
    auto result = MediaConverter::convertToMP3(*item, out, control, {});
    ASSERT_TRUE(result.ok()) << result.error().toString().toStdString();
    const Probe p = probe(out);
    EXPECT_EQ(str(p.audio, "codec_name"), QLatin1String("mp3"));
    EXPECT_EQ(str(p.audio, "sample_rate"), QLatin1String("48000"));
    EXPECT_EQ(str(p.audio, "bit_rate"), QLatin1String("320000"));
    // volumedetect reports through ffmpeg's log at info level, so -v info is needed, and the
    // decoded sound goes to the null muxer. It reports 16-bit digital silence as about -91 dB.
    const QString log =
        OutsideReaders::runTool(QStringLiteral("/usr/bin/ffmpeg"),
                                {QStringLiteral("-v"), QStringLiteral("info"), QStringLiteral("-i"), out,
                                 QStringLiteral("-af"), QStringLiteral("volumedetect"), QStringLiteral("-f"),
                                 QStringLiteral("null"), QStringLiteral("-")})
            .text();
    EXPECT_TRUE(log.contains(QLatin1String("max_volume: -91")) ||
                log.contains(QLatin1String("max_volume: -inf")))
        << log.toStdString();
}

// A disc title converts from its cells: the image's item (its longest title)
// and title 3 of the folder, the second title in its VOB.
TEST(MediaConverter, DiscTitlesConvertFromTheirCells)
{
    const QString folder = TestDiscs::authoredFolder();
    const QString image = TestDiscs::authoredImage();
    ASSERT_FALSE(folder.isEmpty() || image.isEmpty());
    const QList<double> lengths = OutsideReaders::lsdvdLengths(folder);
    // Title numbers index this list further down, so it must hold three entries before title 3 can
    // be looked up.
    ASSERT_EQ(lengths.size(), 3);
    auto block = std::make_unique<Pelliform::tagMediaInfo>();
    block->clear();
    Pelliform::writeText(block->szMediaPath, image);
    OY_MediaItemRef ofImage = OY_MediaItem::initWithMediaInfo(block.get());
    ASSERT_TRUE(ofImage);
    ASSERT_EQ(ofImage->mediaType(), 2);
    // Starts from the record the image's item was given, then points it at title 3 and at the
    // folder. Both changes come before convert(), which takes the title and path from the item.
    OY_MediaItemRef title3 = OY_MediaItem::initWithMediaInfo(ofImage->mediaInfo(), 1);
    title3->mediaInfo()->nProgramID = 3;
    Pelliform::writeText(title3->mediaInfo()->szMediaPath, folder);
    for (const OY_MediaItemRef& item : {ofImage, title3}) {
        SCOPED_TRACE(item->mediaPath().toStdString());
        setDvdBlock(*item, true, 2);
        const QString out = outputPath(QStringLiteral("title%1.mpg").arg(item->programID()));
        const auto result = convert(*item, out);
        ASSERT_TRUE(result.ok()) << result.error().message.toStdString();
        const Probe p = probe(out);
        EXPECT_EQ(integer(p.video, "width"), 720);
        EXPECT_FALSE(p.audio.isEmpty());
        // Titles count from 1 and the list from 0, so title 3 is compared with entry 2. The
        // expected length is lsdvd's reading of the same disc structure, not a figure from the
        // converter.
        EXPECT_NEAR(p.duration, lengths.at(item->programID() - 1), 0.2);
    }
}

// Unreadable sources and bad blocks fail with a message and leave no file.
TEST(MediaConverter, BadInputFailsClearly)
{
    const QString garbage = MediaFixtures::badMedia(MediaFixtures::BadMedia::Garbage);
    auto info = std::make_unique<Pelliform::tagMediaInfo>();
    info->clear();
    Pelliform::writeText(info->szMediaPath, garbage);
    OY_MediaItemRef item = OY_MediaItem::initWithMediaInfo(info.get());
    // An item can be made for a file that is not media at all; the failure is expected only when
    // the conversion opens the source.
    ASSERT_TRUE(item);
    setDvdBlock(*item, true, 2);
    QString out = outputPath(QStringLiteral("bad.mpg"));
    auto result = convert(*item, out);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().domain, QLatin1String("Tessarine"));
    EXPECT_TRUE(result.error().message.contains(garbage)) << result.error().message.toStdString();
    EXPECT_FALSE(QFile::exists(out));

    OY_MediaItemRef good = itemFor(MediaFixtures::video(MediaFixtures::VideoSpec{}));
    ASSERT_TRUE(good);
    // Now the source is good and the block is bad: the container code is not one the converter
    // writes. The message must name that code, and the path from the first half is used again, as
    // no file should be there.
    good->encodeParam()->dwFourCC = fourCC("WMV3");
    result = convert(*good, out);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().message.contains(QLatin1String("WMV3")))
        << result.error().message.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

// Progress climbs to the kept length; a cancel stops the conversion and
// removes what it wrote.
TEST(MediaConverter, ProgressAndCancel)
{
    MediaFixtures::VideoSpec spec;
    spec.durationSeconds = 4;
    OY_MediaItemRef item = itemFor(MediaFixtures::video(spec));
    ASSERT_TRUE(item);
    setDvdBlock(*item, true, 2);
    item->addTrimSectionStart(1.0, 2.0);

    ConvertControl control;
    int reports = 0;
    double last = -1;
    bool monotonic = true;
    QString out = outputPath(QStringLiteral("progress.mpg"));
    // The total must be the kept 2.0 s, not the clip's 4 s. Because last starts at -1, a first
    // report of 0 passes, and equal reports in a row are allowed.
    auto result = MediaConverter::convert(*item, out, control, [&](double done, double total) {
        ++reports;
        monotonic = monotonic && done >= last && std::abs(total - 2.0) < 1e-9;
        last = done;
    });
    ASSERT_TRUE(result.ok()) << result.error().toString().toStdString();
    EXPECT_TRUE(monotonic);
    EXPECT_GE(reports, 10);
    EXPECT_DOUBLE_EQ(last, 2.0);

    ConvertControl cancelling;
    out = outputPath(QStringLiteral("cancelled.mpg"));
    bool existedWhileRunning = false;
    result = MediaConverter::convert(*item, out, cancelling, [&](double done, double) {
        // The isCancelled test makes this run once. A report arriving after the cancel could
        // otherwise look for the file again once it had been removed and overwrite the answer.
        if (done > 0.5 && !cancelling.isCancelled()) {
            existedWhileRunning = QFile::exists(out);
            cancelling.cancel();
        }
    });
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, MediaConverter::kCancelled);
    // Shows that the file was there before the cancel, so its absence afterwards means it was
    // removed and not that it was never created.
    EXPECT_TRUE(existedWhileRunning);
    EXPECT_FALSE(QFile::exists(out));
}

// A pause holds both the pipeline and the writing (progress and the file
// stand still); a cancel while paused ends the conversion at once.
TEST(MediaConverter, PauseHoldsAndCancelWhilePausedEnds)
{
    MediaFixtures::VideoSpec spec;
    spec.durationSeconds = 4;
    OY_MediaItemRef item = itemFor(MediaFixtures::video(spec));
    ASSERT_TRUE(item);
    setDvdBlock(*item, true, 2);
    const QString out = outputPath(QStringLiteral("paused.mpg"));

    ConvertControl control;
    // Atomic because the progress callback writes it while the watcher thread reads it.
    std::atomic<double> done{0};
    std::thread watcher;
    // Each pair starts with unequal values, so the comparisons at the end fail if the watcher did
    // not fill them in. The test reads them only after join(), which makes the watcher's plain
    // writes visible.
    qint64 sizeEarly = -1, sizeLate = -2;
    double doneEarly = -1, doneLate = -2;
    auto result = MediaConverter::convert(*item, out, control, [&](double seconds, double) {
        done = seconds;
        // The joinable test keeps a later report from starting a second watcher; assigning to a
        // std::thread that is still joinable terminates the program.
        if (seconds > 1.0 && !control.isPaused() && !watcher.joinable()) {
            control.pause();
            // A separate thread is needed because the test's own thread is inside convert(), which
            // does not return while paused. The watcher measures, then cancels to let it go.
            watcher = std::thread([&] {
                // The encoder drains what was queued: the file settles.
                qint64 seen = -1;
                TestEnvironment::waitUntil(
                    [&] {
                        // exchange stores the new size and returns the previous one, so the wait
                        // ends when two readings in a row agree. Sizes of 100, 140 and 140 give
                        // false, false, true; the initial -1 keeps the first reading from
                        // matching.
                        const qint64 now = QFileInfo(out).size();
                        return std::exchange(seen, now) == now;
                    },
                    5000, 150);
                // Taken only after the file has settled, so data queued before the pause is not
                // mistaken for writing during it.
                sizeEarly = QFileInfo(out).size();
                doneEarly = done;
                // Nothing may move while paused.
                EXPECT_FALSE(TestEnvironment::waitUntil(
                    [&] { return QFileInfo(out).size() != sizeEarly || done != doneEarly; }, 400));
                sizeLate = QFileInfo(out).size();
                doneLate = done;
                // Cancels without resuming first, so convert() must wake from the pause by the
                // cancel alone; if it did not, the test would hang here.
                control.cancel();
            });
        }
    });
    // Joined before the first ASSERT, because a failed ASSERT returns from the test and destroying
    // a joinable std::thread terminates the program.
    watcher.join();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, MediaConverter::kCancelled);
    EXPECT_EQ(sizeEarly, sizeLate);
    EXPECT_DOUBLE_EQ(doneEarly, doneLate);
    // The pause was asked for just after 1.0 s of a 4 s clip, so this limits how far work already
    // under way may run on.
    EXPECT_LT(doneLate, 2.0);
    EXPECT_FALSE(QFile::exists(out));
}

// A write that fails on the encoding thread (a full disk) stops the whole
// conversion with that error, though the pipeline was still producing.
TEST(MediaConverter, FailedWriteStopsTheConversion)
{
    MediaFixtures::VideoSpec spec;
    spec.durationSeconds = 4;
    OY_MediaItemRef item = itemFor(MediaFixtures::video(spec));
    ASSERT_TRUE(item);
    setDvdBlock(*item, true, 2);
    // A link, so that the cleanup removes the link, not the device.
    const QString out = outputPath(QStringLiteral("full.mpg"));
    // Linux's /dev/full opens normally but refuses writes with \"no space left\", so the failure
    // comes during encoding and not when the output is opened.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), out));
    auto result = convert(*item, out);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().domain, QLatin1String("Tessarine"));
    EXPECT_TRUE(result.error().message.contains(out)) << result.error().message.toStdString();
    // exists() follows the link to the device, which is still there, while isSymLink() looks at
    // the link itself. Both must be false for the link to be gone.
    EXPECT_FALSE(QFileInfo::exists(out) || QFileInfo(out).isSymLink());
}

// Crop, rotation, flips, picture adjustments and deinterlacing all go
// through the graph; the output takes the edited picture's size when the
// block leaves it open.
TEST(MediaConverter, EditsShapeThePicture)
{
    struct Case
    {
        const char* name;
        Pelliform::tagRECT crop;
        int angle;
        uint32_t flips;
        int brightness;
        int deinterlace;
        int width, height;
    };
    const QString source = MediaFixtures::video(MediaFixtures::VideoSpec{});
    // The crop is given by its edges: 200 - 40 = 160 wide and 140 - 20 = 120 high. It applies to
    // the unturned picture, so a quarter turn afterwards gives 120 x 160. An all-zero rectangle
    // means no crop, which leaves 320 x 240, or 240 x 320 after 270 degrees.
    for (const Case& c : {Case{"crop", {40, 20, 200, 140}, 0, 0, 0, 0, 160, 120},
                          Case{"crop and turn", {40, 20, 200, 140}, 90, 1, 0, 0, 120, 160},
                          Case{"half turn, adjustments, deinterlace", {0, 0, 0, 0}, 180, 2, 30, 3, 320, 240},
                          Case{"field repeat", {0, 0, 0, 0}, 270, 0, -20, 1, 240, 320}}) {
        SCOPED_TRACE(c.name);
        OY_MediaItemRef item = itemFor(source);
        ASSERT_TRUE(item);
        setH264Block(*item, fourCC("MP4 "));
        // setH264Block has just copied the source's size into the block. Zero leaves the size open
        // again, so the output must follow the crop and the turn.
        item->encodeParam()->video.nWidth = 0;
        item->encodeParam()->video.nHeight = 0;
        *item->cropRect() = c.crop;
        item->rotation()->nFlipAngle = c.angle;
        item->rotation()->dwFlipFlag = c.flips;
        item->effect()->nBrightness = c.brightness;
        item->effect()->nDeinterlace = c.deinterlace;
        const QString out = outputPath(QStringLiteral("edited.mp4"));
        auto result = convert(*item, out);
        ASSERT_TRUE(result.ok()) << result.error().toString().toStdString();
        const Probe p = probe(out);
        EXPECT_EQ(integer(p.video, "width"), c.width);
        EXPECT_EQ(integer(p.video, "height"), c.height);
        EXPECT_NEAR(p.duration, 2.0, 0.05);
    }
}

// A task made from a file converts by the block the caller writes before it
// runs, and reports the seconds it converted.
TEST(MediaConverter, FileTaskUsesTheBlockWrittenBeforeItRuns)
{
    MediaFixtures::ToneSpec tone;
    const QString out = outputPath(QStringLiteral("track.mp3"));
    OY_ConvertTaskRef task =
        Tessarine::Tessarine::createConvertTaskWithFile(MediaFixtures::tone(tone), out, nullptr, true);
    ASSERT_TRUE(task && task->mediaItem());
    // The task exposes its own item, and this block is written after the task was made but before
    // start(). The 44,100 Hz checked at the end shows that the conversion used these values.
    Pelliform::tagEncodeParamEx& p = *task->mediaItem()->encodeParam();
    p.audio.dwFourCC = fourCC("MP3 ");
    p.audio.nSampleRate = 44'100;
    p.audio.nChannels = 2;
    p.audio.nBitrate = 192'000;
    p.bVideoDisable = 1;
    p.dwFourCC = fourCC("MP3 ");

    ASSERT_TRUE(task->start());
    // The task runs while this thread handles events, so a plain sleep would not do. isStop() does
    // not say how the task ended, so the state is checked separately.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return task->isStop(); }, 60'000));
    ASSERT_EQ(task->state(), OY_ConvertTask::kStateFinished) << task->errorMessage().toStdString();
    EXPECT_NEAR(task->totalLength(), tone.durationSeconds, 0.05);
    // After a finished task the converted seconds must have reached the total, which the line
    // above ties to the length of the tone.
    EXPECT_NEAR(task->convertedLength(), task->totalLength(), 0.05);
    const Probe probed = probe(out);
    EXPECT_EQ(str(probed.audio, "codec_name"), QLatin1String("mp3"));
    EXPECT_EQ(str(probed.audio, "sample_rate"), QLatin1String("44100"));
}
