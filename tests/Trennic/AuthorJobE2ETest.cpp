// End to end: author-job authors real clips of differing sources into DVD
// folders and images, and outside readers (lsdvd, libdvdread, mpv, isoinfo)
// check what it made.

#include "DiscRecording/DiscRecording.h"
#include "Joriant/DiscReader.h"
#include "fixtures/MediaFixtures.h"
#include "support/OutsideReaders.h"
#include "support/VobPacks.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

namespace {

using OutsideReaders::lsdvdLengths;
using OutsideReaders::runTool;

// Runs the author-job program as a child process on JSON jobs and judges it by its exit code, its
// report lines and what other programs read from the disc it made. runJobText writes the job file,
// starts the child and returns a JobRun; the tests expect exit 0 for done, 1 for a failed output,
// 2 for a refused job and 3 for a stopped one. The clips are made once per test process and
// shared, so a test that puts a title at risk copies it first. Disc jobs go through PseudoDrive,
// and two tests start this same binary again in a namespace of its own to mount a small file
// system before it turns into author-job.
constexpr int kJobTimeoutMs = 600'000;
const QString kMpv = QStringLiteral("/usr/bin/mpv");

QString authorJobProgram()
{
    // Found from the test binary's own folder, so the working directory does not matter.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/author-job"));
}

// Three titles of differing sources: size, rate, container and audio layout.
struct Clips
{
    QString hd;  // 1280x720 30 fps H.264, stereo AAC, MP4
    QString vga; // 640x480 25 fps H.264, mono MP3 44.1 kHz, Matroska
    QString pal; // 720x576 25 fps MPEG-2, 5.1 AC-3, MPEG-PS
};

const Clips& clips()
{
    // The function-local static makes the clips on the first call and keeps them for the rest of
    // the process, since encoding them for each test would be slow. Settings not given here keep
    // the defaults of VideoSpec.
    static const Clips made = [] {
        MediaFixtures::VideoSpec hd;
        hd.width = 1280;
        hd.height = 720;
        hd.frameRate = QStringLiteral("30");
        hd.durationSeconds = 3;

        MediaFixtures::VideoSpec vga;
        vga.width = 640;
        vga.height = 480;
        vga.durationSeconds = 3;
        vga.audioCodec = QStringLiteral("libmp3lame");
        vga.channels = 1;
        vga.sampleRate = 44100;
        vga.extension = QStringLiteral("mkv");

        MediaFixtures::VideoSpec pal;
        pal.width = 720;
        pal.height = 576;
        pal.durationSeconds = 3;
        pal.videoCodec = QStringLiteral("mpeg2video");
        pal.audioCodec = QStringLiteral("ac3");
        pal.channels = 6;
        pal.extension = QStringLiteral("mpg");

        // The order must follow the members of Clips: hd, vga, pal. All three are strings, so a
        // mix-up would compile.
        return Clips{MediaFixtures::video(hd), MediaFixtures::video(vga), MediaFixtures::video(pal)};
    }();
    return made;
}

struct JobRun
{
    // Stays at -1 when the program did not start, ran out of time or crashed, so it matches none
    // of the exit codes the tests expect.
    int exitCode = -1;
    QStringList lines; // stdout
    QString errors;    // stderr
    double seconds = 0;
};

// Runs author-job on the job text written into folder; `environment` adds to
// the test's own, and `wrapper` is a command line that author-job runs under.
JobRun runJobText(const QByteArray& text, const QString& folder,
                  const QMap<QString, QString>& environment = {}, const QStringList& wrapper = {})
{
    // Each run in the same folder replaces this file. Relative paths in a job are expected to
    // count from here: the case of the missing project looks for it in this folder, although the
    // child inherits the test's working directory.
    const QString jobFile = QDir(folder).filePath(QStringLiteral("JOB.json"));
    QFile file(jobFile);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    // Closed before the child starts, so that the whole text is in the file when it is read.
    file.close();

    JobRun run;
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    if (!environment.isEmpty()) {
        // Setting an environment on a QProcess replaces the inherited one as a whole, so the
        // additions go into a copy of the test's own. With nothing to add, the child simply
        // inherits.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = environment.begin(); it != environment.end(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
    }
    // Without a wrapper the first element is author-job itself. With one, the wrapper is started
    // and receives author-job and the job file as its last two arguments.
    const QStringList command = wrapper + QStringList{authorJobProgram(), jobFile};
    process.start(command.first(), command.mid(1));
    // Ten seconds to start and ten minutes to finish. On a timeout the child is killed and waited
    // for, so it does not outlive the test.
    if (!process.waitForStarted(10'000) || !process.waitForFinished(kJobTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "author-job did not run to its end: " << process.errorString().toStdString();
        return run;
    }
    run.seconds = timer.elapsed() / 1000.0;
    // After a crash the exit code means nothing, so it is replaced by -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Dropping empty parts removes the piece after the final line break, which makes the last
    // element the program's last report.
    run.lines =
        QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

JobRun runJob(const QJsonObject& job, const QString& folder)
{
    return runJobText(QJsonDocument(job).toJson(), folder);
}

// A picture file of the given size holding only its header and a few bytes
// (the decoders refuse such sizes, so the pixels are never read).
QString hugePicture(const QString& folder, const char* format, quint32 width, quint32 height)
{
    // PNG stores its numbers with the highest byte first, BMP with the lowest first, hence the two
    // helpers. As an example, littleEndian(54, 4) gives the bytes 36 00 00 00 in hex.
    const auto bigEndian = [](quint32 value) {
        const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
        return QByteArray(bytes, 4);
    };
    const auto littleEndian = [](quint32 value, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out.append(char(value >> (8 * i)));
        return out;
    };
    QByteArray bytes;
    if (qstrcmp(format, "png") == 0) {
        // The checksum that PNG wants on each chunk, worked out bit by bit. The term in brackets
        // is all ones when the lowest bit is set and zero otherwise, so the polynomial is applied
        // without a branch.
        const auto crc32 = [](const QByteArray& data) {
            quint32 crc = 0xFFFFFFFFu;
            for (const char byte : data) {
                // The cast matters where char is signed: a byte FF would otherwise widen to
                // FFFFFFFF and disturb the upper bits as well.
                crc ^= quint8(byte);
                for (int bit = 0; bit < 8; ++bit)
                    crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            }
            return ~crc;
        };
        const auto chunk = [&](const QByteArray& type, const QByteArray& data) {
            // The length counts the data alone, while the checksum covers the type and the data.
            return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
        };
        // 8-bit RGB, then the compressed start of one filtered row of zeros.
        const QByteArray header =
            bigEndian(width) + bigEndian(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
        // qCompress puts a four-byte length before the zlib stream, which PNG does not want, so
        // mid(4) cuts it off. The 25 bytes are one filter byte and eight pixels of three bytes.
        bytes = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
                chunk("IDAT", qCompress(QByteArray(25, '\0')).mid(4)) + chunk("IEND", {});
    } else {
        // The 14-byte file header and the 40-byte picture header end at offset 54, where the
        // pixels begin. With 16 bytes of pixels the file is 70 bytes long. The 24 zeros fill the
        // rest of the picture header.
        bytes = "BM" + littleEndian(70, 4) + littleEndian(0, 4) + littleEndian(54, 4) + littleEndian(40, 4) +
                littleEndian(width, 4) + littleEndian(height, 4) + littleEndian(1, 2) + littleEndian(24, 2) +
                QByteArray(24, '\0') + QByteArray(16, '\0');
    }
    // The size is part of the name, so pictures of different sizes can share a folder.
    const QString path =
        QDir(folder).filePath(QStringLiteral("%1x%2.%3").arg(width).arg(height).arg(QLatin1String(format)));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Progress only grows, stays within 0..100 and, while titles and menus
// convert, inside the conversion window of the job (0-80 folder, 0-60 image).
void expectOrderlyReports(const JobRun& run, bool toImage)
{
    const double conversionEnd = toImage ? 60 : 80;
    // Starting at -1 lets a first report of 0 pass. Equal reports in a row pass too; only a step
    // back fails.
    double last = -1;
    // Before the first stage line the narrower conversion window is not applied, only the limit of
    // 100.
    int stage = -1;
    for (const QString& line : run.lines) {
        if (line.startsWith(QLatin1String("stage "))) {
            stage = line.mid(6).toInt();
        } else if (line.startsWith(QLatin1String("progress "))) {
            const double percent = line.mid(9).toDouble();
            EXPECT_GE(percent, last) << line.toStdString();
            EXPECT_LE(percent, 100.0) << line.toStdString();
            if (stage == 0) {
                EXPECT_LE(percent, conversionEnd) << "converting, yet " << line.toStdString();
            }
            last = percent;
        }
    }
    // last() needs a non-empty list. A failed ASSERT leaves only this helper, and the calling test
    // goes on.
    ASSERT_FALSE(run.lines.isEmpty());
    EXPECT_EQ(run.lines.last(), QStringLiteral("done")) << run.errors.toStdString();
}

struct Case
{
    const char* name;
    bool toImage;
    const char* tv;
    const char* ratio;
    bool basicMenu;
    // An entry is a clip key, an object with a "path" key and trims, or an object with a "group"
    // of keys; the test puts in the real paths.
    QJsonArray titles;
    // One length for each title, in order: a trimmed title counts its kept parts and a group the
    // sum of its members.
    QList<double> expectedSeconds;
    QString imageName; // for images
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class AuthorJobE2E : public ::testing::TestWithParam<Case>
{
};

TEST_P(AuthorJobE2E, AuthorsAPlayableDisc)
{
    const Case& c = GetParam();
    const Clips& media = clips();
    // An empty path means that the clip could not be made; without this check the job would be
    // blamed for it.
    ASSERT_FALSE(media.hd.isEmpty() || media.vga.isEmpty() || media.pal.isEmpty());
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString out = c.toImage ? scratch.filePath(c.imageName) : scratch.filePath(QStringLiteral("disc"));

    QJsonArray titles;
    for (const QJsonValue& title : c.titles) {
        // Placeholders "hd", "vga", "pal" stand for the clips.
        const auto clip = [&](const QString& key) {
            return key == QLatin1String("hd")    ? media.hd
                   : key == QLatin1String("vga") ? media.vga
                                                 : media.pal;
        };
        if (title.isString()) {
            titles.append(clip(title.toString()));
        } else if (title.toObject().contains(QStringLiteral("group"))) {
            // Each member key becomes a path; the group stays one title in the job.
            QJsonArray members;
            for (const QJsonValue& member : title.toObject().value(QStringLiteral("group")).toArray())
                members.append(clip(member.toString()));
            titles.append(QJsonObject{{QStringLiteral("group"), members}});
        } else {
            // Works on a copy, so the trims are carried over and only the path is exchanged.
            QJsonObject trimmed = title.toObject();
            trimmed.insert(QStringLiteral("path"), clip(trimmed.value(QStringLiteral("path")).toString()));
            titles.append(trimmed);
        }
    }
    const QJsonObject job{
        {QStringLiteral("output"), c.toImage ? QStringLiteral("iso") : QStringLiteral("folder")},
        {QStringLiteral("path"), out},
        {QStringLiteral("tv"), QString::fromLatin1(c.tv)},
        {QStringLiteral("ratio"), QString::fromLatin1(c.ratio)},
        {QStringLiteral("quality"), 1},
        {QStringLiteral("menu"), c.basicMenu ? QStringLiteral("basic") : QStringLiteral("none")},
        {QStringLiteral("titles"), titles},
    };
    const JobRun run = runJob(job, scratch.path());
    std::printf("[ author-job ] %s: %.1f s\n", c.name, run.seconds);
    // An ASSERT, since there is nothing useful to read from a disc that was not finished. The
    // program's output goes into the message.
    ASSERT_EQ(run.exitCode, 0) << run.lines.join(QLatin1Char('\n')).toStdString() << run.errors.toStdString();
    expectOrderlyReports(run, c.toImage);
    EXPECT_FALSE(run.errors.contains(QStringLiteral("left behind"))) << run.errors.toStdString();
    ASSERT_TRUE(QFileInfo::exists(out));

    // Titles and their lengths, trims and groups included.
    const QList<double> lengths = lsdvdLengths(out);
    // The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(lengths.size(), c.expectedSeconds.size());
    for (int i = 0; i < lengths.size(); ++i)
        EXPECT_NEAR(lengths[i], c.expectedSeconds[i], 1.0) << "title " << i + 1;

    // The structure as libdvdread reads it.
    const DiscReader::Disc disc = DiscReader::read(out);
    ASSERT_TRUE(disc.opened) << disc.error.toStdString();
    EXPECT_EQ(disc.vtsHeight, QLatin1String(c.tv) == QLatin1String("PAL") ? 576 : 480);
    EXPECT_EQ(disc.vtsWide, QLatin1String(c.ratio) == QLatin1String("16:9"));
    // A chapter at the start of each member of a group (every clip lasts
    // 3 s), within a GOP; other titles have one.
    ASSERT_EQ(disc.titles.size(), c.titles.size());
    for (int i = 0; i < c.titles.size(); ++i) {
        // A title that is a plain string, or an object without a group, yields an empty array
        // here, and the larger of 1 and 0 gives the single chapter expected of it.
        const QJsonArray group = c.titles[i].toObject().value(QStringLiteral("group")).toArray();
        const QList<double> starts = disc.titles[i].chapterStarts;
        ASSERT_EQ(starts.size(), std::max<qsizetype>(1, group.size())) << "title " << i + 1;
        for (int k = 0; k < starts.size(); ++k)
            EXPECT_NEAR(starts[k], 3.0 * k, 0.5) << "title " << i + 1 << ", chapter " << k + 1;
    }

    // Gathers the button counts of all the menus on both levels of the disc. Menus without buttons
    // are left out, so the list has one entry for each page that can be used.
    QList<int> buttonCounts;
    for (const auto& menus : {disc.vmgmMenus, disc.vtsmMenus}) {
        for (const DiscReader::Menu& menu : menus) {
            if (!menu.buttons.isEmpty())
                buttonCounts.append(int(menu.buttons.size()));
        }
    }
    if (c.basicMenu) {
        // The main page (Play, Scenes) and one page per four titles, each
        // with its frames, the play button and the page buttons.
        const int titlePages = int((c.expectedSeconds.size() + 3) / 4);
        ASSERT_EQ(buttonCounts.size(), 1 + titlePages);
        EXPECT_TRUE(buttonCounts.contains(2));
        int titleButtons = 0;
        for (int count : buttonCounts)
            titleButtons += count;
        // Neighbouring pages are joined by one next and one previous button, so two pages add 2
        // and a single page adds none.
        const int navigation = titlePages > 1 ? 2 * (titlePages - 1) : 0;
        // For five titles this is 2 + 5 + 2 + 2 = 11 buttons, for three titles 2 + 3 + 1 + 0 = 6.
        EXPECT_EQ(titleButtons, 2 + int(c.expectedSeconds.size()) + titlePages + navigation);
    } else {
        EXPECT_TRUE(buttonCounts.isEmpty());
    }

    if (c.toImage) {
        const QString info =
            runTool(QStringLiteral("/usr/bin/isoinfo"), {QStringLiteral("-d"), QStringLiteral("-i"), out})
                .text();
        // The name loses its suffix and is cut at 32 characters, so the long one becomes "an image
        // name longer than thirty". The line break in the check below makes sure that nothing
        // follows it.
        const QString volume = QFileInfo(c.imageName).completeBaseName().left(32);
        EXPECT_TRUE(info.contains(QStringLiteral("Volume id: ") + volume + QLatin1Char('\n')))
            << info.toStdString();
    }

    // Returns and does not skip, because everything before this point has been checked and should
    // count as a pass.
    if (!QFileInfo::exists(kMpv)) {
        std::printf("[ skipped    ] mpv is not installed: playback not checked\n");
        return;
    }
    // Plays the first 30 frames with picture and sound sent nowhere, so no display or sound device
    // is needed.
    const OutsideReaders::ToolRun played =
        runTool(kMpv, {QStringLiteral("--no-config"), QStringLiteral("--vo=null"),
                       QStringLiteral("--ao=null"), QStringLiteral("--frames=30"),
                       QStringLiteral("--dvd-device=") + out, QStringLiteral("dvd://")});
    const int mpvExit = played.exitCode;
    const QString playback = played.text();
    EXPECT_EQ(mpvExit, 0) << playback.toStdString();
    // Shows that a picture really reached the video output, which the exit code alone does not
    // say.
    EXPECT_TRUE(playback.contains(QStringLiteral("VO: [null]"))) << playback.toStdString();
}

// Keeps nested lists in the tables clear: array({array({10.0, 1.0})}) is a list holding one trim
// of two numbers, not the two numbers themselves.
QJsonArray array(std::initializer_list<QJsonValue> values)
{
    return QJsonArray(values);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Jobs, AuthorJobE2E,
    ::testing::Values(
        //   name                  image  tv      ratio   menu   titles                          seconds
        Case{"FolderWithoutMenuNTSC", false, "NTSC", "16:9", false, array({"hd", "vga", "pal"}), {3, 3, 3}, {}},
        Case{"ImageWithMenuPAL",      true,  "PAL",  "16:9", true,  array({"hd", "vga", "pal"}), {3, 3, 3},
             QStringLiteral("basic menu.iso")},
        // Five titles: two title pages with next and previous buttons.
        Case{"FolderWithMenuNTSC4x3", false, "NTSC", "4:3",  true,  array({"hd", "vga", "pal", "vga", "hd"}),
             {3, 3, 3, 3, 3}, {}},
        // A title of two kept parts (1 s of 3), a group of three clips, and an
        // image name longer than a volume name may be.
        Case{"ImageWithoutMenuPALTrimAndGroup", true, "PAL", "16:9", false,
             array({QJsonObject{{"path", "hd"}, {"trims", array({array({0.5, 0.5}), array({2.0, 0.5})})}},
                    QJsonObject{{"group", array({"vga", "pal", "hd"})}},
                    "pal"}),
             {1, 9, 3}, QStringLiteral("an image name longer than thirty-two bytes.iso")}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
// clang-format on

// Jobs the driver refuses before authoring: exit 2 with a message that
// names the problem.
TEST(AuthorJobE2EErrors, BadJobsAreRefused)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString clip = clips().vga;
    const QString notMedia = MediaFixtures::badMedia(MediaFixtures::BadMedia::Text);
    // This path is never created.
    const QString missing = scratch.filePath(QStringLiteral("missing-title.mp4"));
    const QString picture = MediaFixtures::picture({320, 240, QStringLiteral("png")});
    const QString audioOnly = MediaFixtures::tone({});
    // 65535 x 65535 is about 4.29 billion pixels, while the 16384 x 16384 picture below has
    // 268,435,456. Both are expected to be refused by the same message about the picture size.
    const QString hugePng = hugePicture(scratch.path(), "png", 65535, 65535);
    const QString hugeBmp = hugePicture(scratch.path(), "bmp", 65535, 65535);
    const QString boundPng = hugePicture(scratch.path(), "png", 16384, 16384);
    // Small enough for the decoder, too wide to author.
    const QString widePng = hugePicture(scratch.path(), "png", 9000, 16);
    // A package whose title list is no keyed archive.
    const QString damagedProject = scratch.filePath(QStringLiteral("Damaged.vorelproj"));
    // The package is a folder that exists and holds its list file, so the job gets past the check
    // for a missing project and fails on the contents.
    EXPECT_TRUE(QDir().mkpath(damagedProject));
    QFile damagedList(damagedProject + QStringLiteral("/video1.plist"));
    EXPECT_TRUE(damagedList.open(QIODevice::WriteOnly));
    damagedList.write("not a property list");
    damagedList.close();
    // Leaves out the keys for the norm, the ratio and the menu, so the titles are the only thing
    // that can be wrong.
    const auto job = [&](const QJsonArray& titles) {
        return QJsonDocument(QJsonObject{{QStringLiteral("output"), QStringLiteral("folder")},
                                         {QStringLiteral("path"), scratch.filePath(QStringLiteral("out"))},
                                         {QStringLiteral("titles"), titles}})
            .toJson();
    };
    const struct
    {
        const char* name;
        // Kept as text because some rows need what a QJsonObject cannot hold: a cut-off object or
        // the same key twice. One of them writes the second "tv" with an escape, so the duplicates
        // have to be found after the escapes are resolved.
        QByteArray text;
        // The exit code is the same for every row, so this text is what shows that the job was
        // refused for the right reason.
        QString message;
    } cases[] = {
        {"not JSON", "{\"output\": \"folder\",", QStringLiteral("not valid JSON")},
        {"no titles", R"({"output": "folder", "path": "out"})", QStringLiteral("\"titles\"")},
        {"bad output", R"({"output": "dvd", "path": "out", "titles": ["a.mp4"]})",
         QStringLiteral("\"output\"")},
        {"key given twice",
         R"({"output": "folder", "tv": "PAL", "path": "out", "t\u0076": "NTSC", "titles": ["a.mp4"]})",
         QStringLiteral("duplicate key \"tv\"")},
        {"key given twice in a title",
         R"({"output": "folder", "path": "out", "titles": [{"path": "a.mp4", "trims": [], "path": "b.mp4"}]})",
         QStringLiteral("duplicate key \"path\"")},
        {"missing title", job({missing}), missing},
        {"title not media", job({notMedia}), notMedia},
        {"trim past the end", job({QJsonObject{{"path", clip}, {"trims", array({array({10.0, 1.0})})}}}),
         QStringLiteral("past the end")},
        {"trim shorter than a frame",
         job({QJsonObject{{"path", clip}, {"trims", array({array({0.0, 1e-300})})}}}),
         QStringLiteral("shorter than one frame")},
        {"picture title", job({picture}), picture + QStringLiteral(" is a still picture")},
        {"audio-only title", job({audioOnly}),
         audioOnly + QStringLiteral(" has no picture (no video stream)")},
        {"huge PNG", job({hugePng}), QStringLiteral("picture size of ") + hugePng},
        {"huge BMP", job({hugeBmp}), QStringLiteral("picture size of ") + hugeBmp},
        {"PNG over the pixel bound", job({boundPng}), QStringLiteral("picture size of ") + boundPng},
        {"PNG over 8192 on a side", job({widePng}), widePng + QStringLiteral(" is 9000 x 16 pixels")},
        {"slideshow without pictures", job({QJsonObject{{"slideshow", QJsonArray{}}}}),
         QStringLiteral("titles[0].slideshow: a non-empty list of pictures expected")},
        {"slideshow picture missing", job({QJsonObject{{"slideshow", array({picture, missing})}}}),
         QStringLiteral("titles[0]: ") + missing + QStringLiteral(" does not exist")},
        {"slideshow picture not a picture", job({QJsonObject{{"slideshow", array({notMedia})}}}),
         notMedia + QStringLiteral(" is not a picture that can be read")},
        {"slideshow song missing", job({QJsonObject{{"slideshow", array({picture})}, {"song", missing}}}),
         missing + QStringLiteral(" does not exist")},
        {"slideshow unknown key", job({QJsonObject{{"slideshow", array({picture})}, {"music", audioOnly}}}),
         QStringLiteral("titles[0]: unknown key \"music\"")},
        {"project with titles",
         R"({"output": "folder", "path": "out", "project": "P.vorelproj", "titles": ["a.mp4"]})",
         QStringLiteral("\"project\" takes the place of \"titles\", \"menu\" and \"ratio\": the job gives \"titles\"")},
        {"project with a menu", R"({"output": "folder", "path": "out", "project": "P.vorelproj", "menu": "basic"})",
         QStringLiteral("the job gives \"menu\" too")},
        {"project not a path", R"({"output": "folder", "path": "out", "project": ""})",
         QStringLiteral("\"project\" must be the path of a project package")},
        {"project missing", R"({"output": "folder", "path": "out", "project": "Missing.vorelproj"})",
         QStringLiteral("the project ") + scratch.filePath(QStringLiteral("Missing.vorelproj")) +
             QStringLiteral(" does not exist")},
        {"project damaged", R"({"output": "folder", "path": "out", "project": "Damaged.vorelproj"})",
         QStringLiteral("the project ") + damagedProject + QStringLiteral(" cannot be opened: ")},
        {"slideshow under a menu",
         QJsonDocument(QJsonObject{{QStringLiteral("output"), QStringLiteral("folder")},
                                   {QStringLiteral("path"), scratch.filePath(QStringLiteral("out"))},
                                   {QStringLiteral("menu"), QStringLiteral("basic")},
                                   {QStringLiteral("titles"), array({QJsonObject{{"slideshow", array({picture})}}})}})
             .toJson(),
         QStringLiteral("a slideshow title needs \"menu\": \"none\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JobRun run = runJobText(c.text, scratch.path());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.errors.contains(c.message)) << run.errors.toStdString();
        // Rows with the relative path "out" and rows with the full path mean the same folder here.
        // It must be missing after each of them, so a refused job has not even created its output.
        EXPECT_FALSE(QFileInfo::exists(scratch.filePath(QStringLiteral("out"))));
    }
}

// A slideshow of three pictures with a song between two videos: three titles
// of their lengths (a picture shows 4 s).
TEST(AuthorJobE2E, SlideshowTitleWithASong)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString out = scratch.filePath(QStringLiteral("disc"));
    const QJsonArray pictures{MediaFixtures::picture({640, 480, QStringLiteral("png")}),
                              MediaFixtures::picture({800, 600, QStringLiteral("jpg")}),
                              MediaFixtures::picture({320, 240, QStringLiteral("png")})};
    // Shorter than the slideshow on purpose: three pictures of 4 s make 12 s, and the title is
    // expected to last that long although the song ends after 5.
    MediaFixtures::ToneSpec song;
    song.durationSeconds = 5;
    // No menu is asked for; a slideshow title is refused together with a basic one.
    const JobRun run = runJob(
        QJsonObject{{QStringLiteral("output"), QStringLiteral("folder")},
                    {QStringLiteral("path"), out},
                    {QStringLiteral("titles"),
                     QJsonArray{clips().hd,
                                QJsonObject{{QStringLiteral("slideshow"), pictures},
                                            {QStringLiteral("song"), MediaFixtures::tone(song)}},
                                clips().vga}}},
        scratch.path());
    std::printf("[ author-job ] slideshow: %.1f s\n", run.seconds);
    ASSERT_EQ(run.exitCode, 0) << run.lines.join(QLatin1Char('\n')).toStdString() << run.errors.toStdString();
    EXPECT_EQ(run.lines.last(), QStringLiteral("done"));
    EXPECT_FALSE(run.errors.contains(QStringLiteral("left behind"))) << run.errors.toStdString();
    const QList<double> lengths = lsdvdLengths(out);
    ASSERT_EQ(lengths.size(), 3);
    const double expected[] = {3, 12, 3};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(lengths[i], expected[i], 1.0) << "title " << i + 1;
}

// SIGTERM while the titles convert stops the job: "stopped", exit 3, and no
// output.
TEST(AuthorJobE2EStop, TerminateStopsTheJob)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString out = scratch.filePath(QStringLiteral("disc"));
    const QString jobFile = scratch.filePath(QStringLiteral("JOB.json"));
    QFile file(jobFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("output"), QStringLiteral("folder")},
                                         {QStringLiteral("path"), out},
                                         {QStringLiteral("menu"), QStringLiteral("basic")},
                                         {QStringLiteral("titles"), QJsonArray{clips().hd, clips().pal}}})
                   .toJson());
    file.close();

    // The process is handled here and not by runJob, since it has to be signalled while it runs.
    QProcess process;
    process.start(authorJobProgram(), {jobFile});
    ASSERT_TRUE(process.waitForStarted(10'000));
    QByteArray output;
    // Waits for the first progress report, so that the signal meets a job at work. The second
    // condition ends the loop when the program exits early.
    while (!output.contains("progress ") && process.state() == QProcess::Running) {
        process.waitForReadyRead(1000);
        output += process.readAllStandardOutput();
    }
    // If the job had already ended, stopping it would prove nothing.
    ASSERT_EQ(process.state(), QProcess::Running) << output.toStdString();
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(60'000));
    // Adds what was printed between the last read and the exit; the "stopped" line is in this
    // part.
    output += process.readAllStandardOutput();
    // A program that did not handle the signal would be ended by it and count as crashed, so a
    // normal exit shows that it shut itself down.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 3) << output.toStdString();
    EXPECT_TRUE(output.endsWith("stopped\n")) << output.toStdString();
    // The disc's main index file is missing, so no player would take what is left for a finished
    // disc.
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")));
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_FALSE(errors.contains(QStringLiteral("left behind"))) << errors.toStdString();
}

namespace {

// The run folder of process pid below the cache (run-<pid>-<start>), empty while there is none.
QString runFolderOf(qint64 pid)
{
    // Anchored at both ends, so that process 12 does not match the folder run-123. The part after
    // the second dash may be missing.
    const QRegularExpression name(QStringLiteral("^run-%1(-[0-9]+)?$").arg(pid));
    // Searches the whole cache below XDG_CACHE_HOME. The child inherits this variable, so both
    // look at the same place.
    QDirIterator it(qEnvironmentVariable("XDG_CACHE_HOME"), QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (name.match(it.fileName()).hasMatch())
            return path;
    }
    return {};
}

qint64 bytesBelow(const QString& folder)
{
    qint64 bytes = 0;
    // Hidden files are counted too, in case the job keeps its data in them.
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        bytes += QFileInfo(it.next()).size();
    return bytes;
}

} // namespace

// A run killed outright (SIGKILL) cannot clean up: its run folder stays with
// the encoded titles in it until the next start of a program removes it.
TEST(AuthorJobE2EStop, KilledRunsFolderIsGoneAfterTheNextStart)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString jobFile = scratch.filePath(QStringLiteral("JOB.json"));
    QFile file(jobFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("output"), QStringLiteral("folder")},
                                         {QStringLiteral("path"), scratch.filePath(QStringLiteral("disc"))},
                                         {QStringLiteral("titles"), QJsonArray{clips().hd, clips().pal}}})
                   .toJson());
    file.close();

    QProcess process;
    process.start(authorJobProgram(), {jobFile});
    ASSERT_TRUE(process.waitForStarted(10'000));
    // Kill it once encoded bytes are in its run folder; its reports pace the checks.
    QString runFolder;
    while (process.state() == QProcess::Running) {
        runFolder = runFolderOf(process.processId());
        // Waits for over 100,000 bytes and not just for the folder, so that the kill leaves real
        // encoded data to clean up.
        if (!runFolder.isEmpty() && bytesBelow(runFolder) > 100'000)
            break;
        // Waiting also lets QProcess notice that the child has ended; without it the loop would
        // spin and the state would not change.
        process.waitForReadyRead(1000);
        // The reports are thrown away; only their arrival matters.
        process.readAllStandardOutput();
    }
    ASSERT_EQ(process.state(), QProcess::Running) << "the job ended before anything was encoded";
    process.kill();
    ASSERT_TRUE(process.waitForFinished(60'000));
    // The folder must have survived the kill, or its absence later on would say nothing about the
    // clean-up.
    ASSERT_TRUE(QFileInfo::exists(runFolder));

    // The next start, even of a job that is refused, clears it up.
    const JobRun next = runJobText("{", scratch.path());
    EXPECT_EQ(next.exitCode, 2);
    EXPECT_FALSE(QFileInfo::exists(runFolder)) << runFolder.toStdString();
}

// Outputs that cannot be written fail the job with the controller's error;
// nothing is reported finished.
TEST(AuthorJobE2EErrors, UnwritableOutputFails)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // A plain file where a folder is needed: nothing can be created below it, not even by root,
    // whom a permission bit would not stop.
    const QString blocker = scratch.filePath(QStringLiteral("a-file"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const char* output : {"folder", "iso"}) {
        SCOPED_TRACE(output);
        const QJsonObject job{{QStringLiteral("output"), QString::fromLatin1(output)},
                              {QStringLiteral("path"), blocker + QStringLiteral("/out.iso")},
                              {QStringLiteral("titles"), QJsonArray{clips().vga}}};
        const JobRun run = runJob(job, scratch.path());
        // Exit 1 and not 2: the job itself is well formed, and it is the output that fails.
        EXPECT_EQ(run.exitCode, 1) << run.lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(run.lines.contains(QStringLiteral("done")));
        // Exactly one error line, with the name of the error's domain and a number, so the failure
        // is reported once and not again by a later step.
        EXPECT_EQ(
            run.lines.filter(QRegularExpression(QStringLiteral("^error: MediaDVDController \\d+: "))).size(),
            1)
            << run.lines.join(QLatin1Char('\n')).toStdString();
    }
}

// An image that would be one of the job's own titles, under its own name or
// another one, is refused before anything is written; the title stays.
TEST(AuthorJobE2EErrors, OutputOnATitleIsRefused)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString title = scratch.filePath(QStringLiteral("title.mkv"));
    // Works on a copy, because a job that did write over its title would destroy a clip that the
    // other tests share.
    ASSERT_TRUE(QFile::copy(clips().vga, title));
    const qint64 size = QFileInfo(title).size();
    const QString hard = scratch.filePath(QStringLiteral("hard.iso"));
    // A hard link has a path of its own and nothing in it points to the title, so comparing paths,
    // even resolved ones, would not find the match.
    ASSERT_EQ(::link(QFile::encodeName(title).constData(), QFile::encodeName(hard).constData()), 0);
    const QString soft = scratch.filePath(QStringLiteral("soft.iso"));
    // QFile::link makes a symbolic link, the third way to name the same file.
    ASSERT_TRUE(QFile::link(title, soft));
    const struct
    {
        // Three rows aim an image at the title itself. The last one asks for a folder below it,
        // which the same message covers.
        const char* output;
        QString path;
    } cases[] = {{"iso", title}, {"iso", hard}, {"iso", soft}, {"folder", title + QStringLiteral("/disc")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const JobRun run = runJob(QJsonObject{{QStringLiteral("output"), QString::fromLatin1(c.output)},
                                              {QStringLiteral("path"), c.path},
                                              {QStringLiteral("titles"), QJsonArray{title}}},
                                  scratch.path());
        EXPECT_EQ(run.exitCode, 2) << run.lines.join(QLatin1Char('\n')).toStdString();
        // The message names the title as the job gives it, even when the output was written as one
        // of the links.
        EXPECT_TRUE(run.errors.contains(QStringLiteral("is or is inside the title file ") + title))
            << run.errors.toStdString();
        // The size is a quick sign that the title was neither cut short nor replaced.
        EXPECT_EQ(QFileInfo(title).size(), size);
    }
}

// Disc jobs burn onto a stdio: pseudo-drive named to the child in
// BRENNOW_TEST_DRIVES; the drive's index is the position after the real ones.
struct PseudoDrive
{
    // Holds the job file of each run and, unless another folder is given, the file that plays the
    // disc. It is removed together with this object.
    QTemporaryDir folder;
    QString file;
    int index = -1;

    explicit PseudoDrive(const QString& folderPath = {})
    {
        file = (folderPath.isEmpty() ? folder.path() : folderPath) + QStringLiteral("/drive");
        // Set only while this process scans its drives. The new drive comes last, so its index is
        // the count less one, and the child gets the same index because run() passes it the same
        // variable.
        qputenv("BRENNOW_TEST_DRIVES", QStringLiteral("stdio:%1").arg(file).toUtf8());
        DiscRecording::rescanDrives();
        index = int(DiscRecording::drives().size()) - 1;
        // Taken away again so that children started without this struct do not see the drive.
        qunsetenv("BRENNOW_TEST_DRIVES");
    }

    JobRun run(const QJsonObject& job, const QStringList& wrapper = {}) const
    {
        // The job file stays in the struct's own folder even when the drive's file lies elsewhere,
        // so it does not end up under a mount point.
        return runJobText(QJsonDocument(job).toJson(), folder.path(),
                          {{QStringLiteral("BRENNOW_TEST_DRIVES"), QStringLiteral("stdio:%1").arg(file)}},
                          wrapper);
    }
};

// Authored onto the pseudo-drive; a second burn finds the disc written, is
// asked to erase it, erases and burns.
TEST(AuthorJobE2EDisc, BurnsToADriveAndErasesBeforeTheSecondBurn)
{
    PseudoDrive drive;
    ASSERT_GE(drive.index, 0);
    const QJsonObject job{{QStringLiteral("output"), QStringLiteral("disc")},
                          {QStringLiteral("drive"), drive.index},
                          {QStringLiteral("name"), QStringLiteral("Summer Trip")},
                          {QStringLiteral("titles"), QJsonArray{clips().hd, clips().vga}}};
    // Both rounds use the same drive file, so the second one meets the disc that the first one
    // wrote.
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second ? "second burn" : "first burn");
        const JobRun run = drive.run(job);
        const std::string output = (run.lines.join(QLatin1Char('\n')) + run.errors).toStdString();
        ASSERT_EQ(run.exitCode, 0) << output;
        EXPECT_EQ(run.lines.last(), QStringLiteral("done"));
        // The line gives the question and the answer chosen. It must be there in the second round
        // and missing in the first, when the disc is blank.
        EXPECT_EQ(run.lines.contains(QStringLiteral("question erase erase")), second) << output;
        EXPECT_TRUE(run.lines.contains(QStringLiteral("question ready burn"))) << output;
        const QList<double> lengths = lsdvdLengths(drive.file);
        // The drive's file is itself an image of the disc, so the readers can open it directly.
        ASSERT_EQ(lengths.size(), 2) << output;
        EXPECT_NEAR(lengths[0], 3, 1);
        EXPECT_NEAR(lengths[1], 3, 1);
        EXPECT_TRUE(runTool(QStringLiteral("/usr/bin/isoinfo"),
                            {QStringLiteral("-d"), QStringLiteral("-i"), drive.file})
                        .text()
                        .contains(QStringLiteral("Volume id: Summer Trip")));
    }
}

// A drive on a 1 MiB file system: the no-space question, answered with stop.
TEST(AuthorJobE2EDisc, TinyDiscAsksForSpace)
{
    // Tries the same switches with a program that does nothing. They make a user namespace in
    // which the caller is mapped to root, and a mount namespace, and together these allow a mount
    // without real privileges.
    const int allowed =
        runTool(QStringLiteral("/usr/bin/unshare"), {QStringLiteral("-Urm"), QStringLiteral("true")})
            .exitCode;
    if (allowed != 0)
        GTEST_SKIP() << "user and mount namespaces are not allowed here";
    QTemporaryDir mountPoint;
    ASSERT_TRUE(mountPoint.isValid());
    // The drive's file is placed on the coming mount point. This process sees an ordinary empty
    // folder there; only the child sees the small file system.
    PseudoDrive drive(mountPoint.path());
    const QJsonObject job{{QStringLiteral("output"), QStringLiteral("disc")},
                          {QStringLiteral("drive"), drive.index},
                          {QStringLiteral("titles"), QJsonArray{clips().vga}}};
    // This test binary, in a new user and mount namespace, mounts the tiny
    // file system and becomes author-job (see the disabled test below).
    qputenv("BRENNOW_TINY_DISC", mountPoint.path().toUtf8());
    // Handed over under another name, because the child is this test binary again and has a
    // BRENNOW_TEST_HOME of its own by the time its test runs.
    qputenv("BRENNOW_PARENT_TEST_HOME", qgetenv("BRENNOW_TEST_HOME"));
    // The filter selects the one disabled test, and the arguments after the double dash are
    // author-job and the job file, which runJobText adds at the end.
    const JobRun run = drive.run(
        job, {QStringLiteral("/usr/bin/unshare"), QStringLiteral("-Urm"),
              QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_also_run_disabled_tests"),
              QStringLiteral("--gtest_filter=AuthorJobE2EDiscChild.DISABLED_MountTinyDiscAndRun"),
              QStringLiteral("--")});
    // Removed again, so that later children are not told to mount anything.
    qunsetenv("BRENNOW_TINY_DISC");
    qunsetenv("BRENNOW_PARENT_TEST_HOME");
    const std::string output = (run.lines.join(QLatin1Char('\n')) + run.errors).toStdString();
    // The answer to the question is to stop, so the job ends like one that was told to stop and
    // not like one that failed.
    EXPECT_EQ(run.exitCode, 3) << output;
    EXPECT_TRUE(run.lines.contains(QStringLiteral("question no-space stop"))) << output;
    EXPECT_EQ(run.lines.last(), QStringLiteral("stopped"));
}

// Outputs the job could not write, and drives that do not exist, are refused
// before any conversion: one error line naming the reason, no progress.
TEST(AuthorJobE2EErrors, UnusableOutputsAreRefusedBeforeConverting)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // A folder whose name looks like an image, so only its type can give it away.
    const QString folderImage = scratch.filePath(QStringLiteral("a folder.iso"));
    // A line break in a path must stay inside the error line.
    const QString forging = scratch.filePath(QStringLiteral("x\ndone\n.iso"));
    ASSERT_TRUE(QDir().mkpath(folderImage));
    // This one is made a folder as well, so the job is bound to fail and has to print the path in
    // its error.
    ASSERT_TRUE(QDir().mkpath(forging));
    const QJsonArray titles{clips().vga};
    const auto image = [&](const QString& path) {
        return QJsonObject{{QStringLiteral("output"), QStringLiteral("iso")},
                           {QStringLiteral("path"), path},
                           {QStringLiteral("titles"), titles}};
    };
    // Holds finished runs: each job is run while the table is being filled, and the loop below
    // only checks the results. Inside this test the name hides the Case of the disc tests.
    struct Case
    {
        const char* name;
        JobRun run;
        QString reason;
    };
    std::vector<Case> cases;
    cases.push_back({"image is a folder", runJob(image(folderImage), scratch.path()),
                     folderImage + QStringLiteral(" is a folder, not a file")});
    // The expected text has a backslash and an n in place of each line break. With a real break,
    // "done" would stand on a line of its own and look like success.
    cases.push_back({"path with line breaks", runJob(image(forging), scratch.path()),
                     QString(forging).replace(QLatin1Char('\n'), QStringLiteral("\\n"))});
    cases.push_back({"no such drive",
                     runJob(QJsonObject{{QStringLiteral("output"), QStringLiteral("disc")},
                                        {QStringLiteral("drive"), 99},
                                        {QStringLiteral("titles"), titles}},
                            scratch.path()),
                     QStringLiteral("There is no drive 99")});

    // A read-only file system holds back root too: a tmpfs mounted read-only
    // in a namespace of the job's own (see DISABLED_MountTinyDiscAndRun).
    const bool namespaces =
        runTool(QStringLiteral("/usr/bin/unshare"), {QStringLiteral("-Urm"), QStringLiteral("true")})
            .exitCode == 0;
    QTemporaryDir mountPoint;
    ASSERT_TRUE(mountPoint.isValid());
    if (namespaces) {
        const QString inside = mountPoint.filePath(QStringLiteral("disc.iso"));
        // The variables go in through the map and so reach this one child only; there is nothing
        // to unset afterwards.
        cases.push_back(
            {"read-only parent",
             runJobText(
                 QJsonDocument(image(inside)).toJson(), scratch.path(),
                 {{QStringLiteral("BRENNOW_TINY_DISC"), mountPoint.path()},
                  {QStringLiteral("BRENNOW_TINY_DISC_READ_ONLY"), QStringLiteral("1")},
                  {QStringLiteral("BRENNOW_PARENT_TEST_HOME"), qEnvironmentVariable("BRENNOW_TEST_HOME")}},
                 {QStringLiteral("/usr/bin/unshare"), QStringLiteral("-Urm"),
                  QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_also_run_disabled_tests"),
                  QStringLiteral("--gtest_filter=AuthorJobE2EDiscChild.DISABLED_MountTinyDiscAndRun"),
                  QStringLiteral("--")}),
             mountPoint.path() + QStringLiteral(" cannot be written")});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = (c.run.lines.join(QLatin1Char('\n')) + c.run.errors).toStdString();
        EXPECT_EQ(c.run.exitCode, 1) << output;
        EXPECT_FALSE(c.run.lines.contains(QStringLiteral("done"))) << output;
        // No progress line at all means that the refusal came before the conversion had begun.
        EXPECT_TRUE(c.run.lines.filter(QStringLiteral("progress ")).isEmpty()) << output;
        const QStringList errors = c.run.lines.filter(QRegularExpression(QStringLiteral("^error: ")));
        // One line and no more; it also guards the call of first() below.
        ASSERT_EQ(errors.size(), 1) << output;
        EXPECT_TRUE(errors.first().startsWith(QStringLiteral("error: MediaDVDController 13: "))) << output;
        EXPECT_TRUE(errors.first().contains(c.reason)) << output;
    }
    // Skips only at the end, so the other cases have been checked even where namespaces are not
    // allowed.
    if (!namespaces)
        GTEST_SKIP() << "user and mount namespaces are not allowed here: the read-only case was not run";
}

// A folder that held a larger disc holds only the new one afterwards; a file
// of the user's own in its VIDEO_TS stays.
TEST(AuthorJobE2E, FolderOfAnEarlierDiscHoldsOnlyTheNewOne)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QDir videoTs(scratch.filePath(QStringLiteral("disc/VIDEO_TS")));
    ASSERT_TRUE(videoTs.mkpath(QStringLiteral(".")));
    // The job makes a disc with one title, so files of a fifth title set are not overwritten by
    // name; they vanish only if they are deleted on purpose.
    for (const QString& name :
         {QStringLiteral("VTS_05_1.VOB"), QStringLiteral("VTS_05_0.IFO"), QStringLiteral("notes.txt")}) {
        QFile file(videoTs.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("from before");
    }
    const JobRun run = runJob(QJsonObject{{QStringLiteral("output"), QStringLiteral("folder")},
                                          {QStringLiteral("path"), scratch.filePath(QStringLiteral("disc"))},
                                          {QStringLiteral("titles"), QJsonArray{clips().vga}}},
                              scratch.path());
    ASSERT_EQ(run.exitCode, 0) << (run.lines.join(QLatin1Char('\n')) + run.errors).toStdString();
    const QStringList left = videoTs.entryList(QDir::Files);
    EXPECT_FALSE(left.contains(QStringLiteral("VTS_05_1.VOB"))) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(left.contains(QStringLiteral("VTS_05_0.IFO")));
    // The clean-up has to choose by file name: emptying the folder would take the user's file
    // along.
    EXPECT_TRUE(left.contains(QStringLiteral("notes.txt")));
    EXPECT_TRUE(left.contains(QStringLiteral("VTS_01_1.VOB")));
    EXPECT_EQ(lsdvdLengths(scratch.filePath(QStringLiteral("disc"))).size(), 1);
}

// Runs only inside the namespace TinyDiscAsksForSpace makes: mounts a 1 MiB
// tmpfs at BRENNOW_TINY_DISC (read-only when BRENNOW_TINY_DISC_READ_ONLY is
// set) and becomes the program given after "--".
TEST(AuthorJobE2EDiscChild, DISABLED_MountTinyDiscAndRun)
{
    const QByteArray mountPoint = qgetenv("BRENNOW_TINY_DISC");
    const QByteArray parentHome = qgetenv("BRENNOW_PARENT_TEST_HOME");
    const QStringList args = QCoreApplication::arguments();
    // Everything after the double dash is the command to become. The checks below rule out a
    // missing dash, which gives -1, and a dash with nothing behind it.
    const qsizetype rest = args.indexOf(QStringLiteral("--"));
    ASSERT_FALSE(mountPoint.isEmpty());
    ASSERT_FALSE(parentHome.isEmpty());
    ASSERT_GT(rest, 0);
    ASSERT_LT(rest + 1, args.size());
    const unsigned long flags = qEnvironmentVariableIsSet("BRENNOW_TINY_DISC_READ_ONLY") ? MS_RDONLY : 0;
    // The mount exists only in this process's namespace, so the parent never sees it and it goes
    // away with the last process inside.
    ASSERT_EQ(::mount("tmpfs", mountPoint.constData(), "tmpfs", flags, "size=1m"), 0) << std::strerror(errno);

    // This process's own private home goes; the job keeps the parent's.
    QDir(qEnvironmentVariable("BRENNOW_TEST_HOME")).removeRecursively();
    // Has to come after the removal above: from here on the variable names the parent's home, and
    // removing that would pull the folder away from under the running tests.
    qputenv("BRENNOW_TEST_HOME", parentHome);
    // The four XDG folders are pointed below the parent's home too, so the job reads and caches
    // where a directly started one would.
    for (const auto& [variable, folder] :
         {std::pair{"XDG_CONFIG_HOME", "/config"}, std::pair{"XDG_CACHE_HOME", "/cache"},
          std::pair{"XDG_DATA_HOME", "/data"}, std::pair{"XDG_STATE_HOME", "/state"}})
        qputenv(variable, parentHome + folder);

    // Owns the text of the arguments; argv below only points into it, so this list must be
    // complete before the pointers are taken and must not change after.
    std::vector<QByteArray> bytes;
    for (qsizetype i = rest + 1; i < args.size(); ++i)
        bytes.push_back(QFile::encodeName(args[i]));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    // Reached only when execv fails, since on success the process goes on as author-job, with its
    // output and exit code going to the parent.
    FAIL() << "cannot run " << argv[0] << ": " << std::strerror(errno);
}

// Discs every player plays: on a noisy clip (the encoder spends all the rate
// it may) at the lowest, the middle and the top quality, the title VOBs keep
// DVD-Video's rates in every second of their pack clock, carry the norm's
// sound (AC-3 on NTSC, MP2 on PAL, 48 kHz; a silent track for a clip without
// sound), lose no frame, and name the source's language.
struct RateCase
{
    const char* name;
    bool pal;
    const char* ratio;
    // Passed on to the job unchanged; the table uses 1, 2 and 9800.
    int quality; // the job's "quality"
    bool basicMenu;
    // Without sound the clip has no audio stream, and the disc is still expected to carry one
    // track.
    bool withSound;
    QString language; // of the clip's sound; "fr" expected on the disc for "fre"
};

void PrintTo(const RateCase& c, std::ostream* os)
{
    *os << c.name;
}

class DiscRatesE2E : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(DiscRatesE2E, TitlesKeepTheRatesAndEveryFrame)
{
    const RateCase& c = GetParam();
    MediaFixtures::VideoSpec spec;
    spec.width = 720;
    // The clip has the norm's own size and rate, so each of its frames should come out as one
    // frame on the disc and can be counted.
    spec.height = c.pal ? 576 : 480;
    spec.frameRate = c.pal ? QStringLiteral("25") : QStringLiteral("30000/1001");
    spec.durationSeconds = 3;
    spec.noisy = true;
    if (!c.withSound)
        spec.audioCodec.clear();
    spec.audioLanguage = c.language;
    const QString clip = MediaFixtures::video(spec);
    ASSERT_FALSE(clip.isEmpty());
    // Three seconds at 25 frames are 75. At 30000/1001 they are 89.9, which makes 90 whole frames.
    const int clipFrames = c.pal ? 75 : 90;

    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString out = scratch.filePath(QStringLiteral("disc"));
    const QJsonObject job{
        {QStringLiteral("output"), QStringLiteral("folder")},
        {QStringLiteral("path"), out},
        {QStringLiteral("tv"), c.pal ? QStringLiteral("PAL") : QStringLiteral("NTSC")},
        {QStringLiteral("ratio"), QString::fromLatin1(c.ratio)},
        {QStringLiteral("quality"), c.quality},
        {QStringLiteral("menu"), c.basicMenu ? QStringLiteral("basic") : QStringLiteral("none")},
        {QStringLiteral("titles"), QJsonArray{clip}},
    };
    const JobRun run = runJob(job, scratch.path());
    std::printf("[ author-job ] %s: %.1f s\n", c.name, run.seconds);
    ASSERT_EQ(run.exitCode, 0) << run.lines.join(QLatin1Char('\n')).toStdString() << run.errors.toStdString();

    const QString videoTs = out + QStringLiteral("/VIDEO_TS/");
    const QString titles = videoTs + QStringLiteral("VTS_01_1.VOB");
    const QString soundCodec = c.pal ? QStringLiteral("mp2") : QStringLiteral("ac3");
    QStringList vobs{titles};
    // With a menu, the menu's own VOB has to meet the same sound rules as the titles.
    if (c.basicMenu)
        vobs << videoTs + QStringLiteral("VIDEO_TS.VOB");
    for (const QString& vob : vobs) {
        SCOPED_TRACE(vob.toStdString());
        const QJsonObject audio =
            OutsideReaders::firstStream(OutsideReaders::ffprobe(vob), QStringLiteral("audio"));
        // Checked for the silent clip as well, so the track added for it must have the norm's
        // codec and rate too.
        EXPECT_EQ(audio.value(QStringLiteral("codec_name")).toString(), soundCodec);
        EXPECT_EQ(audio.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("48000"));
    }

    const QJsonObject counted = OutsideReaders::firstStream(
        OutsideReaders::ffprobe(titles, {QStringLiteral("-count_frames"), QStringLiteral("-show_streams")}),
        QStringLiteral("video"));
    // The frames are decoded and counted, not taken from a header, so a dropped frame shows as a
    // lower number.
    EXPECT_EQ(OutsideReaders::number(counted, QStringLiteral("nb_read_frames")), clipFrames);

    // Packs follow each other no faster than the rate they declare, and no
    // second of the clock carries more than the DVD mux rate, or more video
    // than DVD-Video's video maximum.
    const VobPacks::Reading reading = VobPacks::read(titles);
    ASSERT_TRUE(reading.error.isEmpty()) << reading.error.toStdString();
    // Makes sure that there is enough to check: the loop would pass on an empty list without
    // testing anything.
    ASSERT_GT(reading.packs.size(), 100);
    for (qsizetype i = 1; i < reading.packs.size(); ++i) {
        const VobPacks::Pack& pack = reading.packs[i - 1];
        const int64_t ticks = reading.packs[i].scr - pack.scr;
        // The clock starts again at a new cell, so the difference across that border says nothing
        // about the rate.
        if (ticks < 0)
            continue; // a new cell's clock
        // A pack of 2048 bytes has 16,384 bits, and the clock runs at 27 MHz. At 10,080,000 bits a
        // second the next pack may come no sooner than 43,886 ticks later. Multiplying both sides
        // avoids a division and its rounding, and the 64-bit type is needed because the product is
        // about 442 billion.
        ASSERT_GE(ticks * pack.muxRate, int64_t(2048) * 8 * 27'000'000)
            << "pack " << i << " of " << reading.packs.size();
    }
    const VobPacks::Peaks peaks = VobPacks::oneSecondPeaks(reading.packs);
    // Without a full window the two upper limits below would hold for nothing.
    EXPECT_GT(peaks.windows, 0);
    EXPECT_LE(peaks.packBits, 10'080'000);
    EXPECT_LE(peaks.videoBits, 9'800'000);
    std::printf("[ peaks      ] %s: packs %.3f, video %.3f, audio %.3f Mbit/s\n", c.name,
                peaks.packBits / 1e6, peaks.videoBits / 1e6, peaks.audioBits / 1e6);

    const DiscReader::Disc disc = DiscReader::read(out);
    ASSERT_TRUE(disc.opened) << disc.error.toStdString();
    // Exactly one track, whether the clip had sound or not. The ASSERT comes first because the
    // format and the language below belong to that track.
    ASSERT_EQ(disc.vtsAudioStreams, 1);
    EXPECT_EQ(disc.vtsAudioFormat, c.pal ? 2 : 0); // MPEG-1 audio layer II, AC-3
    // The table gives French by both of its three-letter codes, "fre" and "fra", and the disc must
    // have the two-letter "fr" for either. A clip without a language must leave the field empty.
    EXPECT_EQ(disc.vtsAudioLanguage, c.language.isEmpty() ? QString() : QStringLiteral("fr"));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Jobs, DiscRatesE2E,
    ::testing::Values(
        //       name                 PAL    ratio   quality menu   sound  language
        RateCase{"NTSC16x9Top",       false, "16:9", 9800,   false, true,  QStringLiteral("fre")},
        RateCase{"PAL4x3TopMenu",     true,  "4:3",  9800,   true,  true,  {}},
        RateCase{"NTSC4x3StandardMenuSilent", false, "4:3", 1, true, false, {}},
        RateCase{"PAL16x9Standard",   true,  "16:9", 1,      false, true,  {}},
        RateCase{"NTSC16x9HighMenu",  false, "16:9", 2,      true,  true,  {}},
        RateCase{"PAL4x3High",        true,  "4:3",  2,      false, true,  QStringLiteral("fra")}),
    [](const ::testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
