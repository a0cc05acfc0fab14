/*
 * Checks the media probe against files made during the run: a fixture is read once by the probe
 * and once by ffprobe, and the two readings are compared field by field. The table in mediaCases
 * adds expectations of its own, such as container codes, stream IDs and four-character codes.
 * Other tests cover input that can't be read, the view of a plain file as a list of one, and the
 * results in dictionary form. That form goes through a keyed archive and back, and is then spoiled
 * one change at a time to see it refused.
 */
#include "Pelliform/HXMediaFileInfo.h"

#include "Host/KeyedArchiver.h"
#include "Quillon/QuillonUtilities.h"
#include "fixtures/MediaFixtures.h"
#include "support/TestEnvironment.h"

#include "support/OutsideReaders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>
#include <functional>
#include <limits>

using namespace Pelliform;

namespace {

// ---- what ffprobe reads ------------------------------------------------------

QJsonObject ffprobe(const QString& path)
{
    // expectAgreesWithFfprobe reads the "format", "streams" and "programs" sections, and these
    // three options ask for them. Without -show_programs, for example, the loop over program IDs
    // would have nothing to run over and would pass without checking anything.
    return OutsideReaders::ffprobe(path, {QStringLiteral("-show_format"), QStringLiteral("-show_streams"),
                                          QStringLiteral("-show_programs")});
}

// A missing key gives an empty string, and so does a value that is a JSON number, because
// QJsonValue::toString() converts nothing. ffprobe writes some numbers as strings ("size",
// "bit_rate") and others as JSON integers ("width", "index"), so the reader used for a field has
// to match how ffprobe writes it.
QString text(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

double number(const QJsonObject& object, const char* key)
{
    return OutsideReaders::number(object, QLatin1String(key));
}

// Turns a fraction as ffprobe writes it into a number: "30000/1001" gives about 29.97. Text that
// is not two parts around a slash gives 0, and so does a zero denominator as in "0/0". The frame
// rate check takes that 0 as "no average known".
double rate(const QString& fraction)
{
    const QStringList parts = fraction.split(QLatin1Char('/'));
    // The size is tested first because parts[1] does not exist when the text has no slash.
    if (parts.size() != 2 || parts[1].toDouble() == 0)
        return 0;
    return parts[0].toDouble() / parts[1].toDouble();
}

// Clockwise degrees from ffprobe's display matrix (which it reports
// counter-clockwise).
int probedRotation(const QJsonObject& stream)
{
    // A stream without side data gives an empty array and so a rotation of 0. ffprobe's -90
    // becomes (90 + 360) % 360 = 90, and its 90 becomes (-90 + 360) % 360 = 270. The 360 is added
    // before the second remainder because % keeps the sign of a negative left side in C++.
    for (const QJsonValue& data : stream.value(QStringLiteral("side_data_list")).toArray()) {
        const QJsonObject entry = data.toObject();
        if (entry.contains(QStringLiteral("rotation")))
            return ((-entry.value(QStringLiteral("rotation")).toInt()) % 360 + 360) % 360;
    }
    return 0;
}

// Finds a stream by its index in the file. The probe sorts streams into lists by kind, so a
// position in one list says nothing about file order: a cover after the sound is still first in
// the video list. The returned pointer is borrowed and lasts as long as the program holds the
// stream; null means that no list has the index.
const HXStreamInfo* findStream(const HXProgramInfo& program, int index)
{
    for (const auto& info : program.videoStreamInfos)
        if (info->index == index)
            return info.get();
    for (const auto& info : program.audioStreamInfos)
        if (info->index == index)
            return info.get();
    for (const auto& info : program.subPicStreamInfos)
        if (info->index == index)
            return info.get();
    return nullptr;
}

// Every value of the probe against ffprobe's reading of the same file.
void expectAgreesWithFfprobe(const HXFileInfo& file, const QString& path)
{
    const QJsonObject probe = ffprobe(path);
    const QJsonObject format = probe.value(QStringLiteral("format")).toObject();
    EXPECT_EQ(file.formatName, text(format, "format_name"));
    EXPECT_EQ(file.fileSize, qint64(number(format, "size")));
    // The size is held against the file system as well, so the check does not rest on ffprobe
    // alone.
    EXPECT_EQ(file.fileSize, QFileInfo(path).size());
    // ffprobe prints seconds with six decimals, so an exact comparison would fail on rounding.
    EXPECT_NEAR(file.mediaLength, number(format, "duration"), 1e-5);
    // ffprobe leaves the key out when it knows no overall rate, and then there is nothing to
    // compare.
    if (format.contains(QStringLiteral("bit_rate"))) {
        EXPECT_EQ(file.bitrate, qint64(number(format, "bit_rate")));
    }
    EXPECT_EQ(file.mediaFileName, QFileInfo(path).fileName());
    EXPECT_EQ(file.mediaFilePath, QFileInfo(path).absoluteFilePath());

    const QJsonArray programs = probe.value(QStringLiteral("programs")).toArray();
    // ffprobe lists no programs for containers without a program table, such as MP4 or Matroska,
    // yet the probe must still give one: max(0, 1) = 1. This is an ASSERT because first() below
    // needs a list that is not empty.
    ASSERT_EQ(file.programInfos.size(), std::max<qsizetype>(programs.size(), 1));
    for (int p = 0; p < programs.size(); ++p)
        EXPECT_EQ(file.programInfos[p]->ID,
                  programs[p].toObject().value(QStringLiteral("program_id")).toInt());
    // The streams below are looked up in this first program, so the helper suits files whose
    // streams belong to a single program.
    const HXProgramInfo& program = *file.programInfos.first();
    // A lone program covers the whole file, so its length and rate must equal the file's own.
    if (file.programInfos.size() == 1) {
        EXPECT_EQ(program.mediaLength, file.mediaLength);
        EXPECT_EQ(program.bitRate, file.bitrate);
    }

    // findStream notices a stream the probe missed, but not one it made up or listed twice.
    // Comparing this count with the sizes of the three lists at the end closes that gap.
    int probedStreams = 0;
    for (const QJsonValue& value : probe.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = text(stream, "codec_type");
        // Streams of other kinds, such as data, have no list in the program, so they are neither
        // looked up nor counted.
        if (type != QLatin1String("video") && type != QLatin1String("audio") &&
            type != QLatin1String("subtitle"))
            continue;
        ++probedStreams;
        const int index = stream.value(QStringLiteral("index")).toInt();
        SCOPED_TRACE(QStringLiteral("stream %1").arg(index).toStdString());
        const HXStreamInfo* info = findStream(program, index);
        // A failed ASSERT leaves this helper before info is used, but the calling test goes on
        // with its own checks.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->codecName, text(stream, "codec_name"));
        if (stream.contains(QStringLiteral("id"))) {
            // ffprobe writes the ID as text such as "0x1e0"; toInt with base 16 accepts the prefix
            // and gives 480. Containers without stream IDs have no such key.
            EXPECT_EQ(info->ID, text(stream, "id").toInt(nullptr, 16));
        }
        // Some rates are estimates from the first frames read (AAC in a
        // transport stream), which ffprobe's reading options move a little.
        const double bitRate = number(stream, "bit_rate");
        // The margin is 2 % of ffprobe's figure, so a rate of 192000 may differ by 3840 either
        // way.
        EXPECT_NEAR(double(info->bitRate), bitRate, bitRate * 0.02);
        // Some containers, Matroska among them, give a stream no duration of its own. The probe is
        // then expected to report the file's length for it.
        const double length = stream.contains(QStringLiteral("duration")) ? number(stream, "duration")
                                                                          : number(format, "duration");
        EXPECT_NEAR(info->mediaLength, length, 1e-5);
        EXPECT_EQ(
            info->language,
            stream.value(QStringLiteral("tags")).toObject().value(QStringLiteral("language")).toString());
        // The tag is hexadecimal text whose lowest byte is the first letter: 0x31637661 spells
        // "avc1". ffprobe shows bytes that can't be printed in brackets, as in "[27]", which makes
        // the text longer than four characters. Such a tag is a number and no code, so it is left
        // out here, and the table says what the probe gives instead.
        const quint32 tag = text(stream, "codec_tag").toUInt(nullptr, 16);
        if (tag != 0 && QStringView(text(stream, "codec_tag_string")).size() == 4) {
            EXPECT_EQ(info->fourCC, tag) << "the container's own code comes first";
        }

        // The type of the object the probe built picks the branch, and the first check inside
        // compares that choice with ffprobe's codec_type. A subtitle stream ends up in the last
        // branch.
        if (const auto* video = dynamic_cast<const HXVideoStreamInfo*>(info)) {
            EXPECT_EQ(type, QLatin1String("video"));
            EXPECT_EQ(video->width, stream.value(QStringLiteral("width")).toInt());
            EXPECT_EQ(video->height, stream.value(QStringLiteral("height")).toInt());
            EXPECT_EQ(video->pixelFormat, text(stream, "pix_fmt"));
            EXPECT_EQ(video->rotation, probedRotation(stream));
            const bool cover = stream.value(QStringLiteral("disposition"))
                                   .toObject()
                                   .value(QStringLiteral("attached_pic"))
                                   .toInt() == 1;
            EXPECT_EQ(video->isAttachedPicture, cover);
            const double average = rate(text(stream, "avg_frame_rate"));
            // A cover must report 0 whatever ffprobe says of it. For other video the average rate
            // wins when it is above 0, and r_frame_rate stands in when the average is "0/0".
            EXPECT_DOUBLE_EQ(video->frameRate, cover         ? 0
                                               : average > 0 ? average
                                                             : rate(text(stream, "r_frame_rate")));
        } else if (const auto* audio = dynamic_cast<const HXAudioStreamInfo*>(info)) {
            EXPECT_EQ(type, QLatin1String("audio"));
            EXPECT_EQ(audio->sampleRate, int(number(stream, "sample_rate")));
            EXPECT_EQ(audio->channels, stream.value(QStringLiteral("channels")).toInt());
        } else {
            EXPECT_EQ(type, QLatin1String("subtitle"));
        }
    }
    EXPECT_EQ(probedStreams, program.videoStreamInfos.size() + program.audioStreamInfos.size() +
                                 program.subPicStreamInfos.size());
}

// Comparing codes as text lets a failed check print "avc1" and not a bare number.
QString fourCCText(quint32 code)
{
    return Quillon::FourCCToString(code);
}

// ---- the media table ------------------------------------------------------------

struct StreamExpectation
{
    // The ID follows the container's own numbering: the table expects 0x1e0 in a program stream,
    // 0x100 in a transport stream, 1 for the first MP4 track and 0 for the first Matroska stream.
    int ID;
    const char* fourCC;
};

// One row of the table. The stream lists are compared by length as well as by entry, so an empty
// list demands that the file has no stream of that kind.
struct MediaCase
{
    const char* name;
    // A function and not a path, so that building the table creates no files. The file is made
    // once the test has set its trace to the row, and a failure while making it carries the row's
    // name.
    std::function<QString()> make;
    const char* container; // containerFourCC
    QList<StreamExpectation> video;
    QList<StreamExpectation> audio;
    QList<StreamExpectation> subtitles;
    // Compared with the first video stream where there is one. Rows that leave out the last two
    // fields expect an upright picture and a file that is no still.
    int rotation = 0;
    bool isPicture = false;
};

// Sets what the rows have in common. Fields not named here keep the defaults of VideoSpec, and a
// row changes them on the returned copy before making the file.
MediaFixtures::VideoSpec videoSpec(const char* videoCodec, const char* audioCodec, const char* extension)
{
    MediaFixtures::VideoSpec spec;
    spec.videoCodec = QLatin1String(videoCodec);
    spec.audioCodec = QLatin1String(audioCodec);
    spec.extension = QLatin1String(extension);
    spec.durationSeconds = 1.5;
    return spec;
}

// Codes have four characters, so shorter names end in a space that must stay: "SRT ", "png ", "TS1
// ". The same codec can have different codes: H.264 is "avc1" in MP4, where the container has its
// own code, but "H264" in Matroska and in a transport stream.
QList<MediaCase> mediaCases()
{
    return {
        {"mkv h264 opus srt",
         [] {
             auto spec = videoSpec("libx264", "libopus", "mkv");
             spec.subtitleCodec = QStringLiteral("srt");
             return MediaFixtures::video(spec);
         },
         "MKV ",
         {{0, "H264"}},
         {{1, "Opus"}},
         {{2, "SRT "}}},
        {"mpeg-ps mpeg2 mp2",
         [] {
             // In a program stream the ID comes from the packet start code: 0xE0 is the first
             // video stream and 0xC0 the first MPEG audio stream, which appear as 0x1e0 and 0x1c0.
             auto spec = videoSpec("mpeg2video", "mp2", "mpg");
             spec.width = 352;
             spec.height = 288;
             return MediaFixtures::video(spec);
         },
         "mpg2",
         {{0x1e0, "mp2v"}},
         {{0x1c0, "MP2A"}},
         {}},
        // The WAVE format number of MP3 in AVI is no four-character code.
        {"avi mpeg4 mp3",
         [] {
             auto spec = videoSpec("mpeg4", "libmp3lame", "avi");
             spec.sampleRate = 44100;
             return MediaFixtures::video(spec);
         },
         "AVI ",
         {{0, "FMP4"}},
         {{1, "MP3 "}},
         {}},
        {"mov mjpeg pcm",
         [] {
             // MOV stores little-endian 16-bit PCM under the code "sowt". yuvj420p is FFmpeg's
             // name for full-range 4:2:0, the usual input of its MJPEG encoder.
             auto spec = videoSpec("mjpeg", "pcm_s16le", "mov");
             spec.pixelFormat = QStringLiteral("yuvj420p");
             return MediaFixtures::video(spec);
         },
         "MOV ",
         {{1, "jpeg"}},
         {{2, "sowt"}},
         {}},
        {"webm vp9 opus",
         [] { return MediaFixtures::video(videoSpec("libvpx-vp9", "libopus", "webm")); },
         "WEBM",
         {{0, "VP90"}},
         {{1, "Opus"}},
         {}},
        {"mpeg-ts h264 aac",
         [] { return MediaFixtures::video(videoSpec("libx264", "aac", "ts")); },
         "TS1 ",
         {{0x100, "H264"}},
         {{0x101, "AAC "}},
         {}},
        {"mp4 rotated 90",
         [] {
             auto spec = videoSpec("libx264", "aac", "mp4");
             spec.rotation = 90;
             return MediaFixtures::video(spec);
         },
         "MP4 ",
         {{1, "avc1"}},
         {{2, "mp4a"}},
         {},
         90},
        {"mp4 rotated 270",
         [] {
             auto spec = videoSpec("libx264", "", "mp4");
             spec.rotation = 270;
             return MediaFixtures::video(spec);
         },
         "MP4 ",
         {{1, "avc1"}},
         {},
         {},
         270},
        {"png",
         [] {
             return MediaFixtures::picture({64, 48, QStringLiteral("png")});
         },
         "IMG ",
         {{0, "png "}},
         {},
         {},
         0,
         true},
        {"jpeg",
         [] {
             return MediaFixtures::picture({100, 80, QStringLiteral("jpg")});
         },
         "IMG ",
         {{0, "MJPG"}},
         {},
         {},
         0,
         true},
        // The cover comes as a video stream after the sound.
        {"mp3 with cover",
         [] {
             // isPicture stays false in this row although the file has a video stream: a cover
             // does not turn a sound file into a picture.
             MediaFixtures::ToneSpec spec;
             spec.extension = QStringLiteral("mp3");
             spec.coverWidth = 120;
             spec.coverHeight = 90;
             return MediaFixtures::tone(spec);
         },
         "MP3 ",
         {{1, "MJPG"}},
         {{0, "MP3 "}},
         {}},
    };
}

TEST(HXMediaFileInfo, ProbesContainersAsFfprobeDoes)
{
    for (const MediaCase& c : mediaCases()) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        ASSERT_FALSE(path.isEmpty());
        QString error;
        // The error text is passed in on success too, since it must stay empty when a file is
        // returned.
        const HXFileInfoRef file = HXMediaFileInfo::probeFile(path, &error);
        ASSERT_TRUE(file) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        expectAgreesWithFfprobe(*file, path);

        EXPECT_EQ(fourCCText(file->containerFourCC), QLatin1String(c.container));
        EXPECT_EQ(file->isPicture, c.isPicture);
        const HXProgramInfo& program = *file->programInfos.first();
        // The parameter is generic because the three lists hold different stream types. The sizes
        // are asserted first since the loop uses positions of the expected list in the probed one;
        // a mismatch leaves the lambda but not the row.
        const auto expectStreams = [](const auto& infos, const QList<StreamExpectation>& expected) {
            ASSERT_EQ(infos.size(), expected.size());
            for (int i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(infos[i]->ID, expected[i].ID);
                EXPECT_EQ(fourCCText(infos[i]->fourCC), QLatin1String(expected[i].fourCC));
            }
        };
        expectStreams(program.videoStreamInfos, c.video);
        expectStreams(program.audioStreamInfos, c.audio);
        expectStreams(program.subPicStreamInfos, c.subtitles);
        if (!program.videoStreamInfos.isEmpty()) {
            EXPECT_EQ(program.videoStreamInfos.first()->rotation, c.rotation);
        }
    }
}

// Covers fields the table has no column for: text subtitles, language, sample depth, a fixed frame
// rate and the size of a cover.
TEST(HXMediaFileInfo, StreamDetails)
{
    auto mkvSpec = videoSpec("libx264", "libopus", "mkv");
    mkvSpec.subtitleCodec = QStringLiteral("srt");
    const HXFileInfoRef mkv = HXMediaFileInfo::probeFile(MediaFixtures::video(mkvSpec));
    ASSERT_TRUE(mkv);
    const HXProgramInfo& program = *mkv->programInfos.first();
    ASSERT_EQ(program.subPicStreamInfos.size(), 1);
    EXPECT_TRUE(program.subPicStreamInfos.first()->isText);
    EXPECT_EQ(program.subPicStreamInfos.first()->language, QLatin1String("eng"));
    EXPECT_EQ(program.audioStreamInfos.first()->bitsPerSample, 0) << "opus has no fixed depth";
    EXPECT_FALSE(mkv->isPicture);

    auto movSpec = videoSpec("mjpeg", "pcm_s16le", "mov");
    movSpec.pixelFormat = QStringLiteral("yuvj420p");
    const HXFileInfoRef mov = HXMediaFileInfo::probeFile(MediaFixtures::video(movSpec));
    ASSERT_TRUE(mov);
    // PCM has a fixed depth, so pcm_s16le must report 16 where Opus reports 0.
    EXPECT_EQ(mov->programInfos.first()->audioStreamInfos.first()->bitsPerSample, 16);
    EXPECT_DOUBLE_EQ(mov->programInfos.first()->videoStreamInfos.first()->frameRate, 25);

    MediaFixtures::ToneSpec coverSpec;
    coverSpec.extension = QStringLiteral("mp3");
    coverSpec.coverWidth = 120;
    coverSpec.coverHeight = 90;
    const HXFileInfoRef mp3 = HXMediaFileInfo::probeFile(MediaFixtures::tone(coverSpec));
    ASSERT_TRUE(mp3);
    const HXVideoStreamInfoRef cover = mp3->programInfos.first()->videoStreamInfos.first();
    EXPECT_TRUE(cover->isAttachedPicture);
    EXPECT_EQ(cover->width, 120);
    EXPECT_EQ(cover->height, 90);
    EXPECT_EQ(cover->frameRate, 0);
    EXPECT_FALSE(mp3->isPicture);
    // The spec sets no length, so the 2 seconds come from ToneSpec's default. MP3 holds whole
    // frames, which can lengthen the sound a little, hence the margin of a tenth.
    EXPECT_NEAR(mp3->mediaLength, 2.0, 0.1);
}

// Every path is tried in two ways. probeFile gives null and an error text, while
// initWithMediaFilePath still gives an object with the path as passed and one child slot that
// yields null. Code using the second way must therefore test the child and not the object.
TEST(HXMediaFileInfo, UnreadableFilesGiveNullWithAnError)
{
    // The folder has two uses: it is itself a path that is no file, and it is the parent of a name
    // that is not created.
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("unreadable"));
    const struct
    {
        const char* name;
        QString path;
    } cases[] = {
        {"empty file", MediaFixtures::badMedia(MediaFixtures::BadMedia::Empty)},
        {"garbage", MediaFixtures::badMedia(MediaFixtures::BadMedia::Garbage)},
        {"text named .mp4", MediaFixtures::badMedia(MediaFixtures::BadMedia::Text)},
        {"truncated mp4", MediaFixtures::badMedia(MediaFixtures::BadMedia::TruncatedMp4)},
        {"container without streams", MediaFixtures::badMedia(MediaFixtures::BadMedia::NoStreams)},
        {"missing file", folder + QStringLiteral("/missing.mp4")},
        {"folder", folder},
        {"empty path", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(HXMediaFileInfo::probeFile(c.path, &error));
        EXPECT_FALSE(error.isEmpty());

        // errorString is read after the child was asked for, so the check holds whether the file
        // is probed at once or on that first request.
        const auto info = HXMediaFileInfo::initWithMediaFilePath(c.path);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->mediaFilePath(), c.path);
        EXPECT_EQ(info->childFileCount(), 1);
        EXPECT_FALSE(info->mediafileInfoAtchildFileIndex(0));
        EXPECT_FALSE(info->errorString().isEmpty());
    }
}

// A file that is no disc or list counts as a list of one. Index 0 gives the file, and its
// neighbours 1 and -1 give null and are not pulled into range.
TEST(HXMediaFileInfo, PlainFileIsItsOwnChild)
{
    const QString path = MediaFixtures::video(videoSpec("libx264", "aac", "mp4"));
    const auto info = HXMediaFileInfo::initWithMediaFilePath(path);
    ASSERT_EQ(info->childFileCount(), 1);
    const HXFileInfoRef child = info->mediafileInfoAtchildFileIndex(0);
    ASSERT_TRUE(child);
    EXPECT_TRUE(info->errorString().isEmpty());
    EXPECT_EQ(child->mediaFilePath, path);
    EXPECT_EQ(child->programInfos.size(), 1);
    EXPECT_FALSE(info->mediafileInfoAtchildFileIndex(1));
    EXPECT_FALSE(info->mediafileInfoAtchildFileIndex(-1));
}

// ---- dictionaries ------------------------------------------------------------------

TEST(HXMediaFileInfo, DictionariesSurviveAKeyedArchive)
{
    // The three files differ in what they carry: a text subtitle, an attached picture and a turn
    // of 90 degrees. A flag lost on the way would fall back to its default and show up in one of
    // them.
    auto mkvSpec = videoSpec("libx264", "libopus", "mkv");
    mkvSpec.subtitleCodec = QStringLiteral("srt");
    MediaFixtures::ToneSpec coverSpec;
    coverSpec.extension = QStringLiteral("mp3");
    coverSpec.coverWidth = 120;
    coverSpec.coverHeight = 90;
    auto rotated = videoSpec("libx264", "aac", "mp4");
    rotated.rotation = 90;
    for (const QString& path :
         {MediaFixtures::video(mkvSpec), MediaFixtures::tone(coverSpec), MediaFixtures::video(rotated)}) {
        SCOPED_TRACE(path.toStdString());
        const HXFileInfoRef file = HXMediaFileInfo::probeFile(path);
        ASSERT_TRUE(file);
        const Host::Dictionary written = file->toDictionary();
        // Going through the archive also shows that the dictionary holds value types the archiver
        // can write, which a direct call of fromDictionary would not show.
        const auto data = Host::KeyedArchiver::archivedData(QVariant::fromValue(written));
        ASSERT_TRUE(data.ok()) << data.error().toString().toStdString();
        const auto root = Host::KeyedUnarchiver::unarchiveObjectWithData(data.value());
        ASSERT_TRUE(root.ok()) << root.error().toString().toStdString();
        const auto read = HXFileInfo::fromDictionary(Host::toDictionary(root.value()));
        ASSERT_TRUE(read);
        // Writing the object that was read and comparing dictionaries covers whatever toDictionary
        // writes, including keys with no line of their own below.
        EXPECT_TRUE(read->toDictionary().isEqualTo(written));

        // Spot checks that the values, not only the keys, came back.
        EXPECT_EQ(read->mediaFilePath, file->mediaFilePath);
        EXPECT_EQ(read->isPicture, file->isPicture);
        ASSERT_EQ(read->programInfos.size(), 1);
        const HXProgramInfo& before = *file->programInfos.first();
        const HXProgramInfo& after = *read->programInfos.first();
        ASSERT_EQ(after.videoStreamInfos.size(), before.videoStreamInfos.size());
        for (int i = 0; i < before.videoStreamInfos.size(); ++i) {
            EXPECT_EQ(after.videoStreamInfos[i]->fourCC, before.videoStreamInfos[i]->fourCC);
            EXPECT_EQ(after.videoStreamInfos[i]->rotation, before.videoStreamInfos[i]->rotation);
            EXPECT_EQ(after.videoStreamInfos[i]->isAttachedPicture,
                      before.videoStreamInfos[i]->isAttachedPicture);
            // Compared without tolerance: a double must come through the archive unchanged.
            EXPECT_EQ(after.videoStreamInfos[i]->frameRate, before.videoStreamInfos[i]->frameRate);
        }
        ASSERT_EQ(after.audioStreamInfos.size(), before.audioStreamInfos.size());
        ASSERT_EQ(after.subPicStreamInfos.size(), before.subPicStreamInfos.size());
        for (int i = 0; i < before.subPicStreamInfos.size(); ++i)
            EXPECT_EQ(after.subPicStreamInfos[i]->isText, before.subPicStreamInfos[i]->isText);
    }
}

// Builds a program that fromDictionary accepts, with one stream of each kind, so the spoilers
// below find an entry at position 0 of each list. It is built anew for each call because the cases
// change it in place.
Host::Dictionary sampleProgram()
{
    auto video = std::make_shared<HXVideoStreamInfo>();
    video->ID = 0x1e0;
    video->fourCC = Quillon::fourCC("mp2v");
    video->width = 720;
    video->height = 480;
    video->frameRate = 30000.0 / 1001;
    video->rotation = 180;
    auto audio = std::make_shared<HXAudioStreamInfo>();
    audio->ID = 0x1c0;
    audio->sampleRate = 48000;
    audio->channels = 2;
    auto subtitle = std::make_shared<HXSubPicStreamInfo>();
    subtitle->ID = 0x20;
    HXProgramInfo program;
    program.ID = 1;
    program.mediaLength = 12.5;
    program.videoStreamInfos = {video};
    program.audioStreamInfos = {audio};
    program.subPicStreamInfos = {subtitle};
    return program.toDictionary();
}

TEST(HXMediaFileInfo, HostileDictionariesAreRefused)
{
    // The untouched sample must be accepted first; without that, the refusals below would prove
    // nothing.
    ASSERT_TRUE(HXProgramInfo::fromDictionary(sampleProgram()));
    // The spoilers rely on the returned dictionary sharing its contents with the program, so that
    // setValue on it changes the program itself.
    const auto firstOf = [](const Host::Dictionary& program, const char* list) {
        return program.array(QLatin1String(list)).dictionaryAt(0);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* name;
        // Makes one change to an otherwise valid program, so a refusal can be put down to that
        // change.
        std::function<void(Host::Dictionary&)> spoil;
    } cases[] = {
        {"no ID", [](Host::Dictionary& p) { p.remove(QStringLiteral("ID")); }},
        {"ID as text", [](Host::Dictionary& p) { p.setValue(QStringLiteral("ID"), QStringLiteral("1")); }},
        {"ID beyond 32 bits",
         [](Host::Dictionary& p) { p.setValue(QStringLiteral("ID"), QVariant::fromValue(qint64(1) << 40)); }},
        {"length NaN", [&](Host::Dictionary& p) { p.setValue(QStringLiteral("mediaLength"), nan); }},
        {"length infinite",
         [&](Host::Dictionary& p) { p.setValue(QStringLiteral("mediaLength"), infinity); }},
        {"negative bit rate",
         [](Host::Dictionary& p) { p.setValue(QStringLiteral("bitRate"), QVariant::fromValue(qint64(-1))); }},
        {"stream list not a list",
         [](Host::Dictionary& p) { p.setValue(QStringLiteral("audioStreamInfos"), QStringLiteral("x")); }},
        {"stream entry not a dictionary",
         [](Host::Dictionary& p) {
             // The bad entry follows a valid one, so a reader that looked at the first entry alone
             // would miss it.
             p.array(QStringLiteral("videoStreamInfos")).append(QVariant::fromValue(qint64(3)));
         }},
        {"rotation 45",
         [&](Host::Dictionary& p) {
             // 45 lies within a full turn, so a plain range check would let it through; the
             // sample's own 180 is accepted.
             firstOf(p, "videoStreamInfos")
                 .setValue(QStringLiteral("rotation"), QVariant::fromValue(qint64(45)));
         }},
        {"negative width",
         [&](Host::Dictionary& p) {
             firstOf(p, "videoStreamInfos")
                 .setValue(QStringLiteral("width"), QVariant::fromValue(qint64(-320)));
         }},
        {"fractional height",
         [&](Host::Dictionary& p) {
             firstOf(p, "videoStreamInfos").setValue(QStringLiteral("height"), 480.5);
         }},
        {"frame rate as text",
         [&](Host::Dictionary& p) {
             firstOf(p, "videoStreamInfos").setValue(QStringLiteral("frameRate"), QStringLiteral("25"));
         }},
        {"zero sample aspect",
         [&](Host::Dictionary& p) {
             // Zero is finite and not negative, so the checks that catch the other bad numbers
             // would not catch it.
             firstOf(p, "videoStreamInfos").setValue(QStringLiteral("sampleAspect"), 0.0);
         }},
        {"FourCC beyond 32 bits",
         [&](Host::Dictionary& p) {
             // The low 32 bits of 1 << 33 are zero, so a reader that cut the value down would take
             // it for an ordinary 0. The ID of 1 << 40 above works the same way.
             firstOf(p, "videoStreamInfos")
                 .setValue(QStringLiteral("fourCC"), QVariant::fromValue(qint64(1) << 33));
         }},
        {"a billion channels",
         [&](Host::Dictionary& p) {
             // A billion fits in a 32-bit integer, so it takes a limit on the channel count itself
             // to refuse it.
             firstOf(p, "audioStreamInfos")
                 .setValue(QStringLiteral("channels"), QVariant::fromValue(qint64(1000000000)));
         }},
        {"flag as number",
         [&](Host::Dictionary& p) {
             firstOf(p, "subPicStreamInfos")
                 .setValue(QStringLiteral("isText"), QVariant::fromValue(qint64(1)));
         }},
        {"huge codec name",
         [&](Host::Dictionary& p) {
             firstOf(p, "audioStreamInfos")
                 .setValue(QStringLiteral("codecName"), QString(100000, QLatin1Char('a')));
         }},
        {"too many streams",
         [&](Host::Dictionary& p) {
             // Repeats one valid entry 5000 times, so the count alone is at fault. The list is put
             // in place after the loop because firstOf still reads the old one while it runs.
             Host::Array many = Host::Array::make();
             for (int i = 0; i < 5000; ++i)
                 many.append(QVariant::fromValue(firstOf(p, "audioStreamInfos")));
             p.setValue(QStringLiteral("audioStreamInfos"), QVariant::fromValue(many));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host::Dictionary program = sampleProgram();
        c.spoil(program);
        EXPECT_FALSE(HXProgramInfo::fromDictionary(program));

        // A file holding that program is refused as a whole.
        HXFileInfo file;
        file.mediaFilePath = QStringLiteral("/media/a.mpg");
        Host::Dictionary fileDict = file.toDictionary();
        // The append goes to the list inside fileDict, so the file's dictionary now holds the
        // spoiled program.
        fileDict.array(QStringLiteral("programInfos")).append(QVariant::fromValue(program));
        EXPECT_FALSE(HXFileInfo::fromDictionary(fileDict));
    }

    EXPECT_FALSE(HXProgramInfo::fromDictionary(Host::Dictionary()));
    EXPECT_FALSE(HXFileInfo::fromDictionary(Host::Dictionary()));
    EXPECT_FALSE(HXFileInfo::fromDictionary(Host::Dictionary::make()));
    // A default file writes a path key, so taking it out shows that the key is required on
    // reading.
    Host::Dictionary noPath = HXFileInfo().toDictionary();
    noPath.remove(QStringLiteral("mediaFilePath"));
    EXPECT_FALSE(HXFileInfo::fromDictionary(noPath));
    Host::Dictionary badSize = HXFileInfo().toDictionary();
    badSize.setValue(QStringLiteral("fileSize"), QVariant::fromValue(qint64(-5)));
    EXPECT_FALSE(HXFileInfo::fromDictionary(badSize));
}

} // namespace
