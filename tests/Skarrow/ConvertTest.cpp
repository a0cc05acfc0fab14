// ConvertDavToMP4 end to end: events, error codes, and the MP4 files as
// ffprobe and mpv read them.

#include "Skarrow/Skarrow.h"

#include "SkarrowFixtures.h"

#include "fixtures/MediaFixtures.h"
#include "support/OutsideReaders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace SkarrowFixtures;
using TestEnvironment::readFile;
using TestEnvironment::writeFile;

using Event = std::pair<uint32_t, uint32_t>;

// Collects what the callback reports during one conversion. It is handed over as the context
// pointer, so it has to outlive the call, and each conversion needs a new one to keep event lists
// apart.
struct Recorder
{
    std::vector<Event> events;
    // Turns false at the first non-zero value and stays false, so one check at the end covers all
    // the events.
    bool reservedWasZero = true;
};

// Has the signature that ConvertDavToMP4 expects of a callback and finds its Recorder again
// through the context pointer.
void record(uint32_t event, uint32_t parameter, uint32_t reserved, void* context)
{
    auto* recorder = static_cast<Recorder*>(context);
    recorder->events.emplace_back(event, parameter);
    recorder->reservedWasZero = recorder->reservedWasZero && reserved == 0;
}

int convert(const QString& source, const QString& destination, int num, int den, Recorder& recorder)
{
    // The wide strings need names of their own: c_str() points into them, and both must live until
    // the conversion returns.
    const std::wstring from = source.toStdWString();
    const std::wstring to = destination.toStdWString();
    return ConvertDavToMP4(from.c_str(), to.c_str(), num, den, record, &recorder);
}

Event error(uint32_t code)
{
    // An error event carries the error code as its parameter.
    return {SKARROW_EVENT_ERROR, code};
}

// Exit status of mpv playing the file without output devices; -1 without mpv.
int mpvPlay(const QString& path)
{
    const QString mpv = QStringLiteral("/usr/bin/mpv");
    if (!QFile::exists(mpv))
        return -1;
    QProcess process;
    process.start(mpv, {QStringLiteral("--no-config"), QStringLiteral("--really-quiet"),
                        QStringLiteral("--vo=null"), QStringLiteral("--ao=null"), QStringLiteral("--untimed"),
                        path});
    // A run that does not start or does not end within a minute gives -2, which keeps it apart
    // from a missing mpv and from mpv's own exit codes.
    return process.waitForFinished(60000) ? process.exitCode() : -2;
}

QString copyInto(const QString& scratch, const QString& name, const QByteArray& bytes)
{
    const QString path = scratch + QLatin1Char('/') + name;
    // The path is returned even when writing failed; the failure is already recorded against the
    // running test.
    EXPECT_TRUE(writeFile(path, bytes)) << path.toStdString();
    return path;
}

// A path of exactly `bytes` UTF-8 bytes naming <scratch>/out*.mp4, padded
// with "./" components.
QString paddedPath(const QString& scratch, int bytes)
{
    // Each "./" adds two bytes, so an odd remainder needs a name that is one byte longer. With a
    // 20-byte scratch path and 101 bytes wanted, 101 - 21 - 7 = 73 is odd; "outx.mp4" leaves 72,
    // which makes 36 pads. The wanted length must be large enough for the folder, the slash and
    // the name.
    QString name = QStringLiteral("out.mp4");
    // The folder is measured in UTF-8 bytes because the limit counts bytes, not characters. The
    // added 1 is the slash behind it.
    const int fixed = int(scratch.toUtf8().size()) + 1;
    if ((bytes - fixed - name.size()) % 2 != 0)
        name = QStringLiteral("outx.mp4");
    const int pads = (bytes - fixed - int(name.size())) / 2;
    return scratch + QLatin1Char('/') + QStringLiteral("./").repeated(pads) + name;
}

// One row of the table for conversions that must succeed: how to get the source, which rate to
// pass, and what the finished file has to show. The last two fields have defaults, so most rows
// leave them out.
struct SuccessCase
{
    const char* name;
    // Runs inside the test, not when the table is built, because it may write files into that
    // test's scratch folder.
    std::function<QString(const QString& scratch)> input;
    int rateNum;
    int rateDen;
    // The inverse of the expected rate, such as 0.04 for 25 frames a second.
    double stepSeconds; // between time stamps
    int frames;
    const char* frameRate; // as ffprobe shows it
    // Progress events before the final 100 stay below this: the copy starts
    // past skipped bytes, which still count in the file size.
    int progressBelow = 101;
    // When empty, the test writes to out.mp4 in the scratch folder.
    std::function<QString(const QString& scratch)> output = {};
};

// Lets gtest name the case in its messages instead of dumping the bytes of the struct.
void PrintTo(const SuccessCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConvertSuccessTest : public testing::TestWithParam<SuccessCase>
{
};

TEST_P(ConvertSuccessTest, WritesPlayableMp4)
{
    const SuccessCase& c = GetParam();
    const QString scratch = TestEnvironment::makeScratchDir(QString::fromLatin1(c.name));
    const QString source = c.input(scratch);
    ASSERT_FALSE(source.isEmpty());
    const QString output = c.output ? c.output(scratch) : scratch + QStringLiteral("/out.mp4");

    Recorder recorder;
    ASSERT_EQ(convert(source, output, c.rateNum, c.rateDen, recorder), 1);

    const std::vector<Event>& events = recorder.events;
    // The shortest valid run is start, progress 100, finished. Fewer events would make the index
    // size() - 2 below meaningless.
    ASSERT_GE(events.size(), 3u);
    EXPECT_TRUE(recorder.reservedWasZero);
    EXPECT_EQ(events.front(), Event(SKARROW_EVENT_START, 0));
    EXPECT_EQ(events.back(), Event(SKARROW_EVENT_FINISHED, 0));
    EXPECT_EQ(events[events.size() - 2], Event(SKARROW_EVENT_PROGRESS, 100));
    // Covers the events between the start and the closing pair. With five events these are 1 and
    // 2; writing i + 2 instead of size() - 2 avoids unsigned wrap-around on short lists.
    for (size_t i = 1; i + 2 < events.size(); ++i) {
        ASSERT_EQ(events[i].first, SKARROW_EVENT_PROGRESS);
        EXPECT_LT(int(events[i].second), c.progressBelow);
        // The first progress event has the start event before it, whose parameter is not a
        // percentage.
        if (i > 1) {
            EXPECT_GT(events[i].second, events[i - 1].second) << "progress repeated or went back";
        }
    }

    // -count_frames makes ffprobe decode the stream, so nb_read_frames counts frames that could
    // really be read, not a number from the header.
    const QJsonObject probe =
        OutsideReaders::ffprobe(output, {QStringLiteral("-count_frames"), QStringLiteral("-show_streams"),
                                         QStringLiteral("-show_packets")});
    const QJsonArray streams = probe.value(QStringLiteral("streams")).toArray();
    // Exactly one stream, which also shows that audio in the source was left out.
    ASSERT_EQ(streams.size(), 1);
    const QJsonObject video = streams.first().toObject();
    EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    EXPECT_EQ(OutsideReaders::number(video, QStringLiteral("nb_read_frames")), c.frames);
    EXPECT_EQ(video.value(QStringLiteral("r_frame_rate")).toString(), QString::fromLatin1(c.frameRate));
    const QJsonArray packets = probe.value(QStringLiteral("packets")).toArray();
    ASSERT_EQ(packets.size(), c.frames);
    // Both time stamps are checked against the same value, so packets must be in display order,
    // start at zero and keep an even distance. At 25 frames a second packet 3 sits at 0.12. The
    // tolerance allows for ffprobe's six decimals, as with 1/30 shown as 0.033333.
    for (int k = 0; k < packets.size(); ++k) {
        const QJsonObject packet = packets[k].toObject();
        EXPECT_NEAR(OutsideReaders::number(packet, QStringLiteral("pts_time")), k * c.stepSeconds, 1e-6)
            << "packet " << k;
        EXPECT_NEAR(OutsideReaders::number(packet, QStringLiteral("dts_time")), k * c.stepSeconds, 1e-6)
            << "packet " << k;
    }

    // Playing comes last, so that a machine without mpv still runs all the checks made through
    // ffprobe.
    const int played = mpvPlay(output);
    if (played == -1)
        GTEST_SKIP() << "mpv is not installed";
    EXPECT_EQ(played, 0) << "mpv could not play " << output.toStdString();
}

// Needs no scratch folder; the parameter is there only to fit SuccessCase::input.
QString raw25(const QString&)
{
    return rawH264(25);
}

// The case name serves both as the test's name and as its scratch folder's name, so it must be
// unique here and made of characters that gtest accepts: letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertSuccessTest,
    testing::Values(
        SuccessCase{"RawStream", raw25, 25, 1, 0.04, 50, "25/1"},
        // 0/0 takes the source's own rate; a given rate overrides it.
        SuccessCase{"SourceRateWhenNoneGiven", [](const QString&) { return rawH264(30); }, 0, 0, 1.0 / 30, 60,
                    "30/1"},
        SuccessCase{"GivenRateOverridesSource", [](const QString&) { return rawH264(30); }, 25, 1, 0.04, 60,
                    "25/1"},
        // FFmpeg cannot open these; the stream is found by its parameter sets.
        SuccessCase{"GarbagePrefix",
                    [](const QString& scratch) {
                        // The garbage is as long as the stream, so the video begins halfway
                        // through the file. The copied bytes are at most half of the whole, which
                        // is why this case sets its progress limit to 50.
                        const QByteArray stream = readFile(rawH264(25));
                        return copyInto(scratch, QStringLiteral("prefixed.bin"),
                                        garbage(stream.size()) + stream);
                    },
                    25, 1, 0.04, 50, "25/1", 50},
        SuccessCase{"DavLikeWrapper",
                    [](const QString& scratch) {
                        // The stream is wrapped, yet all 50 frames have to come out at an even
                        // distance, so wrapper bytes must not cost or add a frame.
                        return copyInto(scratch, QStringLiteral("recording.dav"),
                                        davLikeWrapped(readFile(rawH264(25))));
                    },
                    25, 1, 0.04, 50, "25/1"},
        // FFmpeg's own DHAV demuxer: the video is taken, the audio left out.
        SuccessCase{"DhavFraming",
                    [](const QString& scratch) {
                        // The rate is passed as 0/0, so the expected 25/1 has to come from the
                        // recording itself.
                        return copyInto(scratch, QStringLiteral("camera.dav"), dhavFramed(rawH264(25)));
                    },
                    0, 0, 0.04, 50, "25/1"},
        SuccessCase{"NonAsciiPaths",
                    [](const QString& scratch) {
                        // The names hold a two-byte letter and a character beyond 16 bits, so a
                        // lossy step from wide characters to the file system would miss the file.
                        // The output name does the same for the destination.
                        return copyInto(scratch, QStringLiteral("clip é 😀.h264"), readFile(rawH264(25)));
                    },
                    25, 1, 0.04, 50, "25/1", 101,
                    [](const QString& scratch) { return scratch + QStringLiteral("/out é 😀.mp4"); }},
        SuccessCase{"DestinationPathAtTheLimit", raw25, 25, 1, 0.04, 50, "25/1", 101,
                    [](const QString& scratch) { return paddedPath(scratch, SKARROW_MAX_PATH_BYTES); }}),
    [](const testing::TestParamInfo<SuccessCase>& info) { return std::string(info.param.name); });

// The callback is optional: with null for it and its context the conversion still has to run to
// the end.
TEST(ConvertTest, RunsWithoutCallback)
{
    const QString scratch = TestEnvironment::makeScratchDir(QStringLiteral("no-callback"));
    const std::wstring from = rawH264(25).toStdWString();
    const std::wstring to = (scratch + QStringLiteral("/out.mp4")).toStdWString();
    EXPECT_EQ(ConvertDavToMP4(from.c_str(), to.c_str(), 25, 1, nullptr, nullptr), 1);
    // A rough floor that tells a file with video in it from an empty or barely started one.
    EXPECT_GT(QFile(scratch + QStringLiteral("/out.mp4")).size(), 1000);
}

// The two arguments of a conversion that is meant to fail, as an ErrorCase prepares them.
struct Paths
{
    QString source;
    QString destination;
    bool none = false; // pass null pointers
};

struct ErrorCase
{
    const char* name;
    std::function<Paths(const QString& scratch)> setUp;
    // The complete list in the expected order, so an additional start, progress or finished event
    // fails the case as well.
    std::vector<Event> events;
};

void PrintTo(const ErrorCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConvertErrorTest : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(ConvertErrorTest, ReportsTheError)
{
    const ErrorCase& c = GetParam();
    const QString scratch = TestEnvironment::makeScratchDir(QString::fromLatin1(c.name));
    const Paths paths = c.setUp(scratch);
    QDir folder(scratch);
    // Listed after setUp, so files that the case itself put there do not count as left behind by
    // the conversion.
    const QStringList before = folder.entryList(QDir::Files | QDir::NoDotAndDotDot);
    const QByteArray sourceBefore = readFile(paths.source);

    Recorder recorder;
    // Neither 0 nor 1, the two results the tests expect of a conversion.
    int result = -1;
    if (paths.none)
        result = ConvertDavToMP4(nullptr, nullptr, 25, 1, record, &recorder);
    else
        result = convert(paths.source, paths.destination, 25, 1, recorder);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(recorder.events, c.events);

    // Nothing but the destination may appear, and the source stays as it was.
    QStringList after = folder.entryList(QDir::Files | QDir::NoDotAndDotDot);
    // The destination's own name is permitted, so what remains after the loop would be a temporary
    // file or one written under a wrong name.
    after.removeAll(QFileInfo(paths.destination).fileName());
    for (const QString& name : before)
        after.removeAll(name);
    EXPECT_TRUE(after.isEmpty()) << after.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(readFile(paths.source), sourceBefore);
}

// For cases in which only the content of the source matters; the destination is an ordinary
// writable path.
Paths withSource(const QString& scratch, const QString& name, const QByteArray& bytes)
{
    return {copyInto(scratch, name, bytes), scratch + QStringLiteral("/out.mp4")};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertErrorTest,
    testing::Values(
        ErrorCase{
            "MissingSourceAndUnwritableDestination",
            [](const QString& s) {
                // Both ends are bad and both are reported, the source first, so a failed source
                // must not keep the destination from being checked.
                return Paths{s + QStringLiteral("/missing.dav"), s + QStringLiteral("/no/such/out.mp4")};
            },
            {error(SKARROW_ERROR_SOURCE_OPEN), error(SKARROW_ERROR_DESTINATION_OPEN)}},
        ErrorCase{"MissingSource",
                  [](const QString& s) {
                      return Paths{s + QStringLiteral("/missing.dav"), s + QStringLiteral("/out.mp4")};
                  },
                  {error(SKARROW_ERROR_SOURCE_OPEN)}},
        ErrorCase{"UnwritableDestination",
                  [](const QString& s) {
                      // The source is good here, which leaves the missing parent folders as the
                      // only reason to fail. They are not created on the way.
                      return Paths{rawH264(25), s + QStringLiteral("/no/such/out.mp4")};
                  },
                  {error(SKARROW_ERROR_DESTINATION_OPEN)}},
        ErrorCase{"NullPaths",
                  [](const QString&) {
                      // A null path is reported like one that cannot be opened, with the same two
                      // codes in the same order.
                      return Paths{{}, {}, true};
                  },
                  {error(SKARROW_ERROR_SOURCE_OPEN), error(SKARROW_ERROR_DESTINATION_OPEN)}},
        ErrorCase{"SourceIsAFolder",
                  [](const QString& s) {
                      // On Linux a folder can be opened for reading, so a successful open() alone
                      // does not make it a usable source.
                      return Paths{s, s + QStringLiteral("/out.mp4")};
                  },
                  {error(SKARROW_ERROR_SOURCE_OPEN)}},
        ErrorCase{"DestinationIsTheSource",
                  [](const QString& s) {
                      const QString source = copyInto(s, QStringLiteral("in.h264"), readFile(rawH264(25)));
                      // The added "./" makes the two paths differ as text while naming one file,
                      // so comparing the strings would not notice it. Writing there would destroy
                      // the input, which the test compares with its earlier bytes.
                      return Paths{source, s + QStringLiteral("/./in.h264")};
                  },
                  {error(SKARROW_ERROR_DESTINATION_OPEN)}},
        // One byte too many: refused, never cut down to a path that names
        // some other file.
        ErrorCase{"SourcePathTooLong",
                  [](const QString& s) {
                      const QString tooLong = paddedPath(s, SKARROW_MAX_PATH_BYTES + 1);
                      // Puts a valid stream where the path would lead if it were cut by one byte,
                      // such as "out.mp" for "out.mp4". Code that shortened the path would then
                      // convert that file and report success.
                      copyInto(s, QFileInfo(tooLong.chopped(1)).fileName(), readFile(rawH264(25)));
                      return Paths{tooLong, s + QStringLiteral("/dest.mp4")};
                  },
                  {error(SKARROW_ERROR_SOURCE_OPEN)}},
        ErrorCase{
            "DestinationPathTooLong",
            [](const QString& s) {
                // The padded path is two bytes over the limit and the added digit makes it three.
                // If it were cut to fit, a file with a shorter name would appear in the folder,
                // and the comparison of the listings would find it.
                return Paths{rawH264(25), paddedPath(s, SKARROW_MAX_PATH_BYTES + 2) + QStringLiteral("4")};
            },
            {error(SKARROW_ERROR_DESTINATION_OPEN)}},
        ErrorCase{"ThreeByteSource",
                  [](const QString& s) {
                      // The length is given because the literal begins with a zero byte and would
                      // otherwise count as empty. The three bytes are a bare H.264 start code with
                      // nothing behind it.
                      return withSource(s, QStringLiteral("tiny.dav"), QByteArray("\0\0\1", 3));
                  },
                  {error(SKARROW_ERROR_NO_STREAM)}},
        ErrorCase{
            "GarbageWithoutParameterSets",
            [](const QString& s) { return withSource(s, QStringLiteral("noise.dav"), garbage(200000)); },
            {error(SKARROW_ERROR_NO_STREAM)}},
        ErrorCase{"AudioOnly",
                  [](const QString& s) {
                      // A readable media file without video gives the error for a missing stream,
                      // not the one for a source that cannot be opened.
                      return Paths{MediaFixtures::tone({}), s + QStringLiteral("/out.mp4")};
                  },
                  {error(SKARROW_ERROR_NO_STREAM)}},
        // H.264, but inside a container rather than as a raw stream.
        ErrorCase{"H264InMp4",
                  [](const QString& s) {
                      return Paths{MediaFixtures::video({}), s + QStringLiteral("/out.mp4")};
                  },
                  {error(SKARROW_ERROR_NO_STREAM)}},
        // A DHAV recording whose video is not H.264 is no usable stream, and
        // no reason to look for parameter sets in it.
        ErrorCase{"DhavWithoutH264",
                  [](const QString& s) {
                      QByteArray bytes = dhavFramed(rawH264(25));
                      // The codec byte of every video chunk's extension: 0x01, MPEG-4 video.
                      for (qsizetype at = bytes.indexOf("DHAV"); at >= 0;
                           at = bytes.indexOf("DHAV", at + 4)) {
                          // Chunks whose type byte is 0xf0 keep their bytes, since they are not
                          // the video ones. For the others this relies on at least 27 bytes from
                          // the tag onward. The search resumes at + 4, past the tag just found, so
                          // it moves on to the next chunk.
                          if (uint8_t(bytes[at + 4]) != 0xf0)
                              bytes[at + 26] = 0x01;
                      }
                      return withSource(s, QStringLiteral("camera.dav"), bytes);
                  },
                  {error(SKARROW_ERROR_NO_STREAM)}}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Runs the conversion on a thread of its own; when it has not returned within
// a minute (blocked on a FIFO), `unblock` lets it go and the test fails.
int convertGuarded(const QString& source, const QString& destination, Recorder& recorder,
                   const std::function<void()>& unblock)
{
    // std::launch::async forces a real thread; a deferred call would not start until get(). The
    // lambda holds references to the arguments, which stay valid because this function does not
    // return before the thread is done.
    auto running =
        std::async(std::launch::async, [&] { return convert(source, destination, 25, 1, recorder); });
    if (running.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        ADD_FAILURE() << "the conversion blocked";
        // Has to come before get(), which waits without a limit and would hang the whole test
        // program if the conversion were still blocked.
        unblock();
    }
    return running.get();
}

// Comparing digests keeps the message short when two large files differ.
QByteArray sha256(const QString& path)
{
    return QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256);
}

} // namespace

// A conversion that fails leaves an existing destination with its bytes and
// no file of its own beside it.
TEST(ConvertTest, FailureKeepsTheExistingDestination)
{
    const QString scratch = TestEnvironment::makeScratchDir(QStringLiteral("kept-destination"));
    const QString destination = scratch + QStringLiteral("/kept.mp4");
    Recorder first;
    // A real conversion makes the file that must survive, so the failing runs meet a destination
    // of the kind they would have replaced.
    ASSERT_EQ(convert(rawH264(25), destination, 25, 1, first), 1);
    const QByteArray before = sha256(destination);

    // The source files are written here, before the first listing in the loop, so they belong to
    // the expected content of the folder.
    const struct
    {
        const char* name;
        QString source;
        uint32_t code;
    } cases[] = {
        {"garbage", copyInto(scratch, QStringLiteral("noise.dav"), garbage(200000)), SKARROW_ERROR_NO_STREAM},
        {"three bytes", copyInto(scratch, QStringLiteral("tiny.dav"), QByteArray("\0\0\1", 3)),
         SKARROW_ERROR_NO_STREAM},
        {"missing", scratch + QStringLiteral("/missing.dav"), SKARROW_ERROR_SOURCE_OPEN},
        {"folder", scratch, SKARROW_ERROR_SOURCE_OPEN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Hidden files are included, since a temporary file beside the destination could well have
        // a name that begins with a dot.
        const QStringList expectedFiles = QDir(scratch).entryList(QDir::Files | QDir::Hidden);
        Recorder recorder;
        EXPECT_EQ(convert(c.source, destination, 25, 1, recorder), 0);
        // A single event: the existing destination adds no error of its own, and no start is
        // announced.
        EXPECT_EQ(recorder.events, std::vector<Event>{error(c.code)});
        EXPECT_EQ(sha256(destination), before);
        EXPECT_EQ(QDir(scratch).entryList(QDir::Files | QDir::Hidden), expectedFiles);
    }
}

// A FIFO is never opened for the conversion, as source or as destination:
// the call returns with an error at once instead of waiting for the other end.
TEST(ConvertTest, FifoIsRefusedWithoutBlocking)
{
    const QString scratch = TestEnvironment::makeScratchDir(QStringLiteral("fifo"));
    const QString fifo = scratch + QStringLiteral("/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening the other end lets a blocked open() return.
    const auto unblock = [&] {
        // O_RDWR makes this descriptor reader and writer at once, so it releases an open() that
        // waits for either end. On Linux such an open of a FIFO does not wait itself.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    };
    {
        Recorder recorder;
        EXPECT_EQ(convertGuarded(fifo, scratch + QStringLiteral("/out.mp4"), recorder, unblock), 0);
        EXPECT_EQ(recorder.events, std::vector<Event>{error(SKARROW_ERROR_SOURCE_OPEN)});
    }
    {
        // A second recorder keeps the source error of the first run out of this comparison.
        Recorder recorder;
        EXPECT_EQ(convertGuarded(rawH264(25), fifo, recorder, unblock), 0);
        EXPECT_EQ(recorder.events, std::vector<Event>{error(SKARROW_ERROR_DESTINATION_OPEN)});
    }
    // QDir::System is needed for the FIFO to be listed at all. The list also shows that the first
    // run left no out.mp4 and the second did not remove the pipe.
    EXPECT_EQ(QDir(scratch).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("pipe")});
}

// A destination reached through a symbolic link: the link stays and its
// target gets the MP4, as writing through the link would have done.
TEST(ConvertTest, DestinationLinkKeepsTheLink)
{
    const QString scratch = TestEnvironment::makeScratchDir(QStringLiteral("linked-destination"));
    // The old content is seven bytes long, so the size check at the end can pass only if the
    // target was really rewritten.
    const QString target = copyInto(scratch, QStringLiteral("target.mp4"), QByteArray("earlier"));
    const QString link = scratch + QStringLiteral("/link.mp4");
    ASSERT_TRUE(QFile::link(target, link));
    Recorder recorder;
    ASSERT_EQ(convert(rawH264(25), link, 25, 1, recorder), 1);
    // If the finished file had been renamed over the link, a plain file would stand here and the
    // link target would be empty.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    EXPECT_GT(QFileInfo(target).size(), 1000);
}
