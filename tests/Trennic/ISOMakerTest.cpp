/*
 * Drives the image maker with a DVD folder authored on the spot, with shell scripts that play the
 * tool and with paths that don't exist, then checks the reports, the image on disk and the error's
 * domain and code. Each run gets its own RecordingDelegate, starts makeDVDToISO and waits by
 * running the main event loop, because reports made while the tool works arrive there. Errors
 * found before the tool runs are already recorded when the call returns, so those cases don't
 * wait. Finished images are read back with isoinfo. The DVD folder is authored once per process
 * and copied for each caller.
 */
#include "Trennic/MediaISOMaker.h"

#include "Host/ChildProcess.h"
#include "fixtures/MediaFixtures.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using Trennic::MediaISOMaker;

namespace {

// Reports come on the main thread, so the waits run its event loop.
class RecordingDelegate : public Trennic::MediaISOMakeDelegate
{
public:
    void make(MediaISOMaker*, float percent) override
    {
        progress.push_back(percent);
        // The flag can only go from true to false, so one report on a wrong thread still shows
        // after many on the right one.
        progressOnMainThread = progressOnMainThread && QThread::currentThread() == qApp->thread();
    }
    void makeDidFinish(MediaISOMaker*, const std::optional<Host::Error>& e) override
    {
        // A count and not a flag, so that a test can tell a second report from the first.
        ++finishCount;
        error = e;
        // Tests compare this with their own thread, which is the one running the event loop.
        finishThread = std::this_thread::get_id();
    }
    bool waitForFinish(int seconds = 60)
    {
        // The condition is the count, so a report that came before the wait satisfies it too. The
        // result is false when the time runs out.
        return TestEnvironment::processEventsUntil([this] { return finishCount > 0; }, seconds * 1000);
    }
    bool waitForProgress(int seconds = 20)
    {
        // The cancel test needs this wait: a first percentage proves that the tool has started and
        // has got as far as its output file.
        return TestEnvironment::processEventsUntil([this] { return !progress.empty(); }, seconds * 1000);
    }

    // Percentages in the order they came. Nothing resets these fields, so a delegate serves one
    // run.
    std::vector<float> progress;
    bool progressOnMainThread = true;
    int finishCount = 0;
    std::optional<Host::Error> error;
    std::thread::id finishThread;
};

// A DVD-Video folder authored by dvdauthor from a short DVD-compliant clip,
// copied into a fresh scratch folder for each caller.
QString makeDVDFolder(const QString& name)
{
    // Keeps the authored folder for later callers. It is filled in only after both dvdauthor runs
    // succeed, so after a failure the next caller tries again.
    static QString authored;
    if (authored.isEmpty()) {
        const MediaFixtures::VideoSpec spec = MediaFixtures::dvdVideoSpec(false, 1.5);
        const QString clip = MediaFixtures::video(spec);
        // An empty path tells the caller that there is no DVD; the tests assert on it before going
        // on.
        if (clip.isEmpty())
            return {};
        const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("authored"));
        Host::ChildProcess::Options options;
        // dvdauthor takes the video standard from this variable when its arguments name none.
        options.environment.insert(QStringLiteral("VIDEO_FORMAT"), QStringLiteral("NTSC"));
        // The order matters: the first run adds the clip as a title set, the second writes the
        // disc's table of contents, VIDEO_TS.IFO, from the title sets already in the folder.
        for (const QStringList& arguments :
             {QStringList{"-o", folder, "-t", clip}, QStringList{"-o", folder, "-T"}}) {
            const auto run =
                Host::ChildProcess::run(QStringLiteral("/usr/bin/dvdauthor"), arguments, options);
            // Two kinds of failure meet here: the program did not start, so there is no result to
            // read, or it ran and returned a status other than 0. The message comes from whichever
            // applies.
            if (!run || run->exitCode != 0) {
                ADD_FAILURE() << "dvdauthor failed: "
                              << (run ? run->errorOutput : run.error().message).toStdString();
                return {};
            }
        }
        authored = folder;
    }
    // Callers work on a copy, so that one may add files, as the large image test does, without
    // changing the DVD the others get.
    const QString copy = TestEnvironment::makeScratchDir(name);
    QDir().mkpath(copy + QStringLiteral("/VIDEO_TS"));
    QDir().mkpath(copy + QStringLiteral("/AUDIO_TS"));
    // VIDEO_TS has no subfolders, so copying its plain files is enough.
    for (const QString& file : QDir(authored + QStringLiteral("/VIDEO_TS")).entryList(QDir::Files))
        QFile::copy(authored + QStringLiteral("/VIDEO_TS/") + file,
                    copy + QStringLiteral("/VIDEO_TS/") + file);
    return copy;
}

// A program that does not start fails the test but not fatally: the caller goes on with an empty
// result, and its own checks then fail on the empty output. The exit status is left to the caller.
Host::ChildProcess::RunResult runReader(const QString& program, const QStringList& arguments)
{
    const auto run = Host::ChildProcess::run(program, arguments);
    EXPECT_TRUE(run.ok()) << (run ? "" : run.error().message.toStdString());
    return run ? *run : Host::ChildProcess::RunResult{};
}

QString volumeIdOf(const QString& image)
{
    const auto run =
        runReader(QStringLiteral("/usr/bin/isoinfo"), {QStringLiteral("-d"), QStringLiteral("-i"), image});
    // The label with its trailing blank is 11 characters long, so "Volume id: LARGE" gives
    // "LARGE".
    for (const QString& line : run.output.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Volume id: ")))
            return line.mid(11);
    // Differs from an empty name, so a missing line can't pass for a volume without a name.
    return QStringLiteral("<none>");
}

// A stand-in for the tool: writes some bytes to its -output file, prints one
// progress line and then waits (or exits with the given status).
QString writeFakeTool(const QString& folder, int exitStatus, bool wait)
{
    const QString path = folder + QStringLiteral("/fake-mkisofs");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The loop remembers the previous argument, so the one after -output becomes the file to
    // write. The file is written before the percentage is printed; a test that has seen progress
    // can therefore rely on the file being there. The text "a problem" is no progress line and
    // should turn up in the error message of a failed run.
    file.write("#!/bin/sh\n"
               "for a; do if [ \"$prev\" = -output ]; then out=$a; fi; prev=$a; done\n"
               "printf partial > \"$out\"\n"
               "echo ' 10.00% done, estimate finish Thu Dec 17 02:27:10 2026' >&2\n"
               "echo 'a problem' >&2\n");
    // With exec, sleep takes over the shell's own process, so stopping the tool leaves no sleeping
    // child behind. Thirty seconds is well beyond the limits in the cancel test. The exit status
    // plays no part when waiting.
    file.write(wait ? "exec sleep 30\n"
                    : QByteArray("exit %1\n").replace("%1", QByteArray::number(exitStatus)));
    // Closed before use: this flushes the script, and the system refuses to execute a file that is
    // still open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

TEST(ISOMakerTest, ProgressLines)
{
    // A percentage is taken when it opens the line, leading blanks allowed, is above 0 and not
    // above 100, and is followed by the finish estimate. The refused lines each break one of
    // these: 0.00 and 100.50 are out of range, "about" comes first, or the estimate is missing.
    const struct
    {
        const char* line;
        std::optional<float> percent;
    } cases[] = {
        {"23.45% done, estimate finish Thu Dec 17 02:27:10 2026", 23.45f},
        {"  3.25% done, estimate finish Thu Dec 17 02:27:10 2026", 3.25f},
        {"100.00% done, estimate finish Thu Dec 17 02:27:10 2026", 100.0f},
        {"  0.00% done, estimate finish Thu Dec 17 02:27:10 2026", std::nullopt},
        {"100.50% done, estimate finish Thu Dec 17 02:27:10 2026", std::nullopt},
        {"about 50% done, estimate finish soon", std::nullopt},
        {"50.00% done", std::nullopt},
        {"Total translation table size: 0", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto percent = MediaISOMaker::progressFromLine(QString::fromUtf8(c.line));
        // Stops here when only one side has a value, so the comparison below never reads an empty
        // optional; lines without a percentage skip it.
        ASSERT_EQ(percent.has_value(), c.percent.has_value()) << c.line;
        if (percent) {
            EXPECT_FLOAT_EQ(*percent, *c.percent) << c.line;
        }
    }
}

TEST(ISOMakerTest, VolumeNameCutOnWholeCodePoints)
{
    const QString e = QString::fromUtf8("\u00e9");         // 2 bytes
    const QString kanji = QString::fromUtf8("\u65e5");     // 3 bytes
    const QString emoji = QString::fromUtf8("\U0001F600"); // 4 bytes
    // The limit is 32 bytes of UTF-8, not 32 characters, and a character that would cross it is
    // dropped whole. Ten kanji take 30 bytes and an eleventh would make 33, so ten stay; with "AB"
    // in front the same ten fill exactly 32. "ABC" and seven emoji make 31 bytes, and an eighth
    // would make 35.
    const struct
    {
        QString in;
        QString out;
    } cases[] = {
        {QString(), QStringLiteral("NO Name")},
        {QStringLiteral("MY_DISC"), QStringLiteral("MY_DISC")},
        {QString(32, QLatin1Char('A')), QString(32, QLatin1Char('A'))},
        {QString(40, QLatin1Char('A')), QString(32, QLatin1Char('A'))},
        {e.repeated(20), e.repeated(16)},
        {QStringLiteral("A") + e.repeated(16), QStringLiteral("A") + e.repeated(15)},
        {kanji.repeated(11), kanji.repeated(10)},
        {QStringLiteral("AB") + kanji.repeated(11), QStringLiteral("AB") + kanji.repeated(10)},
        {emoji.repeated(9), emoji.repeated(8)},
        {QStringLiteral("ABC") + emoji.repeated(8), QStringLiteral("ABC") + emoji.repeated(7)},
    };
    for (const auto& c : cases) {
        const QString out = MediaISOMaker::volumeNameForTool(c.in);
        EXPECT_EQ(out, c.out) << c.in.toStdString();
        EXPECT_LE(out.toUtf8().size(), 32);
        // A replacement character would show that a cut fell inside a multi-byte sequence.
        EXPECT_FALSE(out.contains(QChar::ReplacementCharacter));
    }
}

// Real images read back with isoinfo: the volume name as the tool got it and
// the DVD-Video files in place.
TEST(ISOMakerTest, MakesImageReadBack)
{
    const QString kanji = QString::fromUtf8("\u65e5\u672c\u8a9e");
    const struct
    {
        QString volName;
        QString expected;
    } cases[] = {
        {QStringLiteral("HOLIDAY_2024"), QStringLiteral("HOLIDAY_2024")},
        {QString(), QStringLiteral("NO Name")},
        {QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"),
         QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345")},
        {kanji.repeated(4), kanji.repeated(3) + QString::fromUtf8("\u65e5")}, // 36 bytes -> 30
    };
    // Numbers the scratch folders, so that no case finds the image of another. It is raised on its
    // second use, which keeps dvd0 with out0.
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volName.toStdString());
        const QString dvd = makeDVDFolder(QStringLiteral("dvd%1").arg(index));
        ASSERT_FALSE(dvd.isEmpty());
        const QString dest = TestEnvironment::makeScratchDir(QStringLiteral("out%1").arg(index++));
        RecordingDelegate delegate;
        auto maker = MediaISOMaker::create(&delegate);
        maker->makeDVDToISO(dvd, dest, QStringLiteral("disc.iso"), c.volName);
        ASSERT_TRUE(delegate.waitForFinish());
        // The streamed text reads the error, which is possible because gtest evaluates it only
        // when the check fails, and then there is an error.
        EXPECT_FALSE(delegate.error.has_value()) << delegate.error->toString().toStdString();
        EXPECT_EQ(delegate.finishThread, std::this_thread::get_id()) << "the main thread";
        EXPECT_FALSE(maker->isRunning());

        const QString image = dest + QStringLiteral("/disc.iso");
        EXPECT_EQ(volumeIdOf(image), c.expected);
        const auto listing = runReader(QStringLiteral("/usr/bin/isoinfo"),
                                       {QStringLiteral("-f"), QStringLiteral("-i"), image});
        // Searched for as parts of the listing, since ISO 9660 names can carry a version suffix
        // such as ";1".
        for (const char* file :
             {"/VIDEO_TS/VIDEO_TS.IFO", "/VIDEO_TS/VTS_01_0.IFO", "/VIDEO_TS/VTS_01_1.VOB"}) {
            EXPECT_TRUE(listing.output.contains(QString::fromLatin1(file))) << file << "\n"
                                                                            << listing.output.toStdString();
        }
        EXPECT_EQ(delegate.finishCount, 1);
    }
}

TEST(ISOMakerTest, ReportsProgressOfLargerImage)
{
    const QString dvd = makeDVDFolder(QStringLiteral("large"));
    ASSERT_FALSE(dvd.isEmpty());
    QFile filler(dvd + QStringLiteral("/filler.bin"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    // The authored clip lasts only 1.5 seconds; the extra 64 MiB makes the tool write long enough
    // to print the three or more progress lines asked for below.
    ASSERT_TRUE(filler.resize(64 * 1024 * 1024)); // sparse: quick to make and to read
    filler.close();
    const QString dest = TestEnvironment::makeScratchDir(QStringLiteral("large-out"));

    RecordingDelegate delegate;
    auto maker = MediaISOMaker::create(&delegate);
    maker->makeDVDToISO(dvd, dest, QStringLiteral("large.iso"), QStringLiteral("LARGE"));
    maker.reset(); // the running maker keeps itself alive until its end is reported
    ASSERT_TRUE(delegate.waitForFinish());
    EXPECT_FALSE(delegate.error.has_value());
    ASSERT_GE(delegate.progress.size(), 3u);
    EXPECT_TRUE(delegate.progressOnMainThread);
    for (size_t i = 0; i < delegate.progress.size(); ++i) {
        EXPECT_GT(delegate.progress[i], 0.0f);
        EXPECT_LE(delegate.progress[i], 100.0f);
        // Strictly growing: a percentage reported twice fails as well as one that falls.
        if (i > 0) {
            EXPECT_GT(delegate.progress[i], delegate.progress[i - 1]);
        }
    }
    EXPECT_EQ(volumeIdOf(dest + QStringLiteral("/large.iso")), QStringLiteral("LARGE"));
}

TEST(ISOMakerTest, CancelStopsToolAndRemovesPartialImage)
{
    const QString dest = TestEnvironment::makeScratchDir(QStringLiteral("cancel"));
    RecordingDelegate delegate;
    auto maker = MediaISOMaker::create(&delegate);
    // The source folder may be any folder here, as the script does not look at it.
    maker->setToolForTesting(writeFakeTool(dest, 0, true), 0);
    maker->makeDVDToISO(dest, dest, QStringLiteral("part.iso"), QStringLiteral("X"));
    ASSERT_TRUE(delegate.waitForProgress());
    EXPECT_TRUE(QFileInfo::exists(dest + QStringLiteral("/part.iso")));
    EXPECT_TRUE(maker->isRunning());

    const auto started = std::chrono::steady_clock::now();
    maker->cancel();
    ASSERT_TRUE(delegate.waitForFinish(10));
    // The script would sleep for 30 seconds, so an end within 5 can only come from the cancel.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    ASSERT_TRUE(delegate.error.has_value());
    EXPECT_EQ(delegate.error->domain, QStringLiteral("MediaISOMaker"));
    EXPECT_EQ(delegate.error->code, MediaISOMaker::Cancelled);
    EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("/part.iso")));
    EXPECT_FALSE(maker->isRunning());
    maker->cancel(); // nothing runs: no second report
    // The condition is never true, so the loop runs for the full 100 ms and a second report
    // waiting in the queue would be delivered and counted.
    TestEnvironment::processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(delegate.finishCount, 1);
    EXPECT_TRUE(delegate.progressOnMainThread);
}

TEST(ISOMakerTest, FailuresCarryDomainAndCode)
{
    // Missing folders: reported at once, on the caller's thread.
    for (const auto& [dvd, dest] :
         {std::pair{QString(), QStringLiteral("/tmp")}, std::pair{QStringLiteral("/tmp"), QString()}}) {
        RecordingDelegate delegate;
        auto maker = MediaISOMaker::create(&delegate);
        maker->makeDVDToISO(dvd, dest, QStringLiteral("a.iso"), QStringLiteral("A"));
        // Checked without running the event loop, so the report has to come from inside the call.
        ASSERT_EQ(delegate.finishCount, 1);
        EXPECT_EQ(delegate.finishThread, std::this_thread::get_id());
        ASSERT_TRUE(delegate.error.has_value());
        EXPECT_EQ(delegate.error->domain, QStringLiteral("MediaISOMaker"));
        EXPECT_EQ(delegate.error->code, -1);
        EXPECT_EQ(delegate.error->message, QStringLiteral("Invid param"));
    }

    // A source folder that does not exist: the tool's own failure and status.
    {
        const QString dest = TestEnvironment::makeScratchDir(QStringLiteral("missing-out"));
        const QString missing = dest + QStringLiteral("/no-such-folder");
        // Runs the tool directly on the same missing folder to learn the status it ends with, so
        // the test needs no fixed number.
        const auto direct = Host::ChildProcess::run(
            MediaISOMaker::mkisoPath(),
            {QStringLiteral("-input-charset"), QStringLiteral("utf-8"), QStringLiteral("-volid"),
             QStringLiteral("A"), QStringLiteral("-dvd-video"), QStringLiteral("-output"),
             dest + QStringLiteral("/direct.iso"), missing});
        ASSERT_TRUE(direct.ok());
        // With a status of 0 the comparison below would prove nothing about failure.
        ASSERT_NE(direct->exitCode, 0);

        RecordingDelegate delegate;
        auto maker = MediaISOMaker::create(&delegate);
        maker->makeDVDToISO(missing, dest, QStringLiteral("a.iso"), QStringLiteral("A"));
        ASSERT_TRUE(delegate.waitForFinish());
        ASSERT_TRUE(delegate.error.has_value());
        EXPECT_EQ(delegate.error->domain, QStringLiteral("mkisofs"));
        EXPECT_EQ(delegate.error->code, direct->exitCode);
        EXPECT_TRUE(delegate.error->message.contains(QStringLiteral("no-such-folder")))
            << delegate.error->message.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("/a.iso")));
    }

    // A tool that cannot start ends with a report, not silence.
    {
        RecordingDelegate delegate;
        auto maker = MediaISOMaker::create(&delegate);
        maker->setToolForTesting(QStringLiteral("/usr/bin/no-such-mkisofs"), 0);
        maker->makeDVDToISO(QStringLiteral("/tmp"), QStringLiteral("/tmp"), QStringLiteral("a.iso"),
                            QString());
        // No wait here either: a failed start is reported before makeDVDToISO returns.
        ASSERT_EQ(delegate.finishCount, 1);
        ASSERT_TRUE(delegate.error.has_value());
        EXPECT_EQ(delegate.error->domain, QStringLiteral("MediaISOMaker"));
        EXPECT_EQ(delegate.error->code, MediaISOMaker::ToolNotStarted);
    }

    // Only the accepted good-run status succeeds; any other, 0 included, is the code.
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("statuses"));
    // With 163 as the accepted status, an exit of 0 is a failure whose error code is 0. Callers
    // must therefore ask whether there is an error, not whether its code differs from 0.
    const struct
    {
        int exitStatus;
        int successStatus;
        bool ok;
    } statuses[] = {{0, 0, true}, {163, 0, false}, {1, 0, false}, {0, 163, false}, {163, 163, true}};
    for (const auto& s : statuses) {
        SCOPED_TRACE(s.exitStatus);
        RecordingDelegate delegate;
        auto maker = MediaISOMaker::create(&delegate);
        maker->setToolForTesting(writeFakeTool(folder, s.exitStatus, false), s.successStatus);
        maker->makeDVDToISO(folder, folder, QStringLiteral("s.iso"), QString());
        ASSERT_TRUE(delegate.waitForFinish());
        // Exactly one entry: the script's second line is not taken for progress.
        EXPECT_EQ(delegate.progress, std::vector<float>{10.0f});
        EXPECT_EQ(delegate.error.has_value(), !s.ok);
        if (delegate.error) {
            EXPECT_EQ(delegate.error->domain, QStringLiteral("mkisofs"));
            EXPECT_EQ(delegate.error->code, s.exitStatus);
            EXPECT_TRUE(delegate.error->message.contains(QStringLiteral("a problem")));
        }
        // The script writes the file in every case, so its absence after a failure shows that the
        // maker removed it.
        EXPECT_EQ(QFileInfo::exists(folder + QStringLiteral("/s.iso")), s.ok);
        // The cases share one folder and one file name; an image left here would be seen by the
        // next case.
        QFile::remove(folder + QStringLiteral("/s.iso"));
    }
}
