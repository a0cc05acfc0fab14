// Disc jobs of the authoring controller on stdio: pseudo-drives.

#include "Trennic/DVDMenuInfo.h"
#include "Trennic/EraseDisc.h"
#include "Trennic/MediaDVDCommon.h"
#include "Trennic/MediaDVDController.h"
#include "MediaDVDControllerTesting.h"
#include "Trennic/MenuPage.h"
#include "Trennic/MenuPageKeys.h"

#include "../Palleck/TestDiscs.h"
#include "DiscRecording/DiscRecording.h"
#include "Host/DispatchQueue.h"
#include "Host/TemporaryFolders.h"
#include "Pelliform/OY_MediaItem.h"
#include "fixtures/MediaFixtures.h"
#include "support/DriveScans.h"
#include "support/OutsideReaders.h"
#include "support/TestEnvironment.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <functional>
#include <mutex>
#include <vector>

using namespace Trennic;

using EngineTestSupport::drainQueue;
using OutsideReaders::runTool;

namespace {

// The outside readers here finish in seconds.
constexpr int kToolTimeoutMs = 60'000;

// One delegate call as the recorder saw it. The constructor is implicit so that add can take a
// braced kind, with or without a percentage.
struct Event
{
    Event(QString k, double p = 0) : kind(std::move(k)), percent(p) {}
    QString kind;
    double percent = 0;
    // Stays -1 for a finish without an error; tests look for a code of 0 or more to find a
    // failure.
    qint64 code = -1;
    QString text;
    // Evaluated when the event is built inside the delegate call, so it tells the thread of the
    // report; copies keep the value.
    bool onMainThread = QThread::currentThread() == qApp->thread();
};

// Records the reports and answers the questions from a script.
class Recorder : public MediaDVDControlDelegate
{
public:
    // With 1 the job erases the disc and goes on to burn.
    int eraseAnswer = 1;
    // With false the job ends in a stop before anything is burned.
    bool readyAnswer = true;
    std::function<void()> onProgress; // after a progress report was recorded

    void dvdControlDidRecieveProgress(MediaDVDController*, double percent) override
    {
        add({QStringLiteral("progress"), percent});
        // Called after add has released the lock, so the hook may use the recorder or stop the
        // controller without a deadlock.
        if (onProgress)
            onProgress();
    }
    void dvdControlDidFinish(MediaDVDController*, const std::optional<MediaDVDControlError>& error) override
    {
        Event e{QStringLiteral("finish")};
        // Code and text are copied out, since the error is only borrowed for the length of the
        // call.
        if (error) {
            e.code = error->code;
            e.text = error->description();
        }
        add(e);
    }
    // Declining ends the job with a stop, which StopAnswersEndTheJob checks with an index past the
    // last drive.
    std::optional<bool> dvdControlNoMediaReady(MediaDVDController*) override
    {
        add({QStringLiteral("ask-no-medium")});
        return false;
    }
    std::optional<bool> dvdControlNoSpace(MediaDVDController*) override
    {
        add({QStringLiteral("ask-no-space")});
        return false;
    }
    std::optional<int> dvdControlEraseDisc(MediaDVDController*) override
    {
        add({QStringLiteral("ask-erase")});
        return eraseAnswer;
    }
    std::optional<bool> dvdControlAllReadyToBurn(MediaDVDController*) override
    {
        add({QStringLiteral("ask-ready")});
        return readyAnswer;
    }
    void dvdControlDidStop(MediaDVDController*) override { add({QStringLiteral("stop")}); }
    void dvdControlAllFinish(MediaDVDController*) override { add({QStringLiteral("allFinish")}); }

    // Returns a copy made under the lock, so a test can keep iterators into it while further
    // reports arrive.
    std::vector<Event> events() const
    {
        std::lock_guard lock(mutex);
        return list;
    }
    int count(const QString& kind) const
    {
        std::lock_guard lock(mutex);
        return int(std::count_if(list.begin(), list.end(), [&](const Event& e) { return e.kind == kind; }));
    }
    // Also true for an empty list, so a recorder that received nothing passes.
    bool allOnMainThread() const
    {
        std::lock_guard lock(mutex);
        return std::all_of(list.begin(), list.end(), [](const Event& e) { return e.onMainThread; });
    }
    // Runs the event loop while it waits, because reports arrive on the main thread and a blocking
    // wait would hold them back. Events already recorded count too, so a second job needs a fresh
    // recorder or the wait would return at once. False means the time ran out.
    bool waitFor(const QString& kind, int timeoutMs = 120'000) const
    {
        return TestEnvironment::processEventsUntil([&] { return count(kind) > 0; }, timeoutMs);
    }

private:
    void add(const Event& e)
    {
        std::lock_guard lock(mutex);
        list.push_back(e);
    }
    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex;
    std::vector<Event> list;
};

// Hashes the first length bytes, or the whole file when length is negative. The limit lets a drive
// file that is longer than the burned image be compared with it. A file that cannot be opened
// gives an empty result.
QByteArray sha1(const QString& path, qint64 length = -1)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    qint64 left = length < 0 ? file.size() : length;
    while (left > 0) {
        // Read in pieces of at most 1 MiB, so large images are not held in memory. The last piece
        // is cut to what is left, and a file shorter than length ends the loop at its end.
        const QByteArray chunk = file.read(std::min<qint64>(left, 1 << 20));
        if (chunk.isEmpty())
            break;
        hash.addData(chunk);
        left -= chunk.size();
    }
    return hash.result();
}

// Two pseudo-drives in a scratch folder, for the whole test process.
class DiscJobs : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = TestEnvironment::makeScratchDir(QStringLiteral("pseudo-drives"));
        // Has to be set before the scan below, which picks up the drives. The one argument
        // replaces both %1 markers, so drive0 and drive1 lie in the same folder.
        qputenv("BRENNOW_TEST_DRIVES",
                QStringLiteral("stdio:%1/drive0,stdio:%1/drive1").arg(folder).toUtf8());
        DriveScans::rescanOffMainThread();
        // Switched on after the first scan: from here a drive scan on the main thread is fatal,
        // which holds the controller to scanning elsewhere. The switch is global, so
        // TearDownTestSuite turns it off for other suites.
        DiscRecording::setGuiThreadScanFatal(true);
    }
    static void TearDownTestSuite() { DiscRecording::setGuiThreadScanFatal(false); }

    void SetUp() override
    {
        // A missing file counts as a blank disc, so each test starts with two blank discs whatever
        // the one before it burned.
        QFile::remove(drive(0));
        QFile::remove(drive(1));
        control = MediaDVDController::create();
        recorder = std::make_shared<Recorder>();
        recorders = {recorder};
        control->setDeleate(recorder.get());
    }

    void TearDown() override
    {
        // The order matters: the job is stopped, then the queue is drained so that late reports
        // reach a recorder that is still attached, and only then are the threads checked and the
        // delegate removed.
        control->stopEncoding();
        drainQueue();
        for (const auto& used : recorders)
            EXPECT_TRUE(used->allOnMainThread()) << "every report and question on the main thread";
        control->setDeleate(nullptr);
        control.reset();
    }

    // Another recorder as the delegate; kept until the controller goes.
    void use(const std::shared_ptr<Recorder>& next)
    {
        // The controller gets a raw pointer, so the list keeps earlier recorders alive for reports
        // still under way, and TearDown can check them all.
        recorders.push_back(next);
        control->setDeleate(next.get());
    }

    static QString drive(int index) { return QStringLiteral("%1/drive%2").arg(folder).arg(index); }
    // The pseudo-drives come last in the list, after any real ones. With one real drive the list
    // has 3 entries, and n 0 and 1 give the indexes 1 and 2.
    int driveIndex(int n) const { return int(DiscRecording::drives().size()) - 2 + n; }

    // A small ISO image of one file of `bytes` bytes.
    static QString image(qint64 bytes)
    {
        const QString source = QDir(folder).filePath(QStringLiteral("image-src"));
        // Clears the source of an earlier call, so the image holds just the one file.
        QDir(source).removeRecursively();
        QDir().mkpath(source);
        QFile data(QDir(source).filePath(QStringLiteral("data.bin")));
        EXPECT_TRUE(data.open(QIODevice::WriteOnly));
        QByteArray block(1 << 16, '\0');
        // Written in whole blocks of 64 KiB, so the size is rounded up to a multiple of that; 3
        // MiB is exactly 48 blocks.
        for (qint64 written = 0; written < bytes; written += block.size()) {
            // Marks one byte in every 4096. The value grows by 16 from block to block (0, 16, 32
            // and so on, wrapping at 256), so neighbouring blocks differ and a swapped or repeated
            // one changes the hash.
            for (int i = 0; i < block.size(); i += 4096)
                block[i] = char((written / 4096 + i) & 0xff);
            data.write(block);
        }
        // Flushes the data before the tool reads the file.
        data.close();
        // The same name for each call, so a new image replaces the one before it.
        const QString path = QDir(folder).filePath(QStringLiteral("test.iso"));
        runTool(QStringLiteral("/usr/bin/genisoimage"),
                {QStringLiteral("-quiet"), QStringLiteral("-V"), QStringLiteral("TEST"), QStringLiteral("-o"),
                 path, source},
                {}, kToolTimeoutMs);
        return path;
    }

    // Checks the progress events from index begin on: none below from, none above to, and no step
    // back. With 25 to 100, the run 30, 30, 45 passes and 30, 29 fails. Other kinds are skipped,
    // and a range without progress passes.
    void expectProgressIn(double from, double to, const std::vector<Event>& events, size_t begin = 0)
    {
        double last = from;
        for (size_t i = begin; i < events.size(); ++i) {
            if (events[i].kind != QLatin1String("progress"))
                continue;
            EXPECT_GE(events[i].percent, last);
            EXPECT_LE(events[i].percent, to);
            last = events[i].percent;
        }
    }

    // Static because SetUpTestSuite fills it before any fixture object exists.
    static QString folder;
    std::shared_ptr<MediaDVDController> control;
    std::shared_ptr<Recorder> recorder;
    // Each recorder that was the delegate during this test, the current one last.
    std::vector<std::shared_ptr<Recorder>> recorders;
};

QString DiscJobs::folder;

} // namespace

TEST_F(DiscJobs, DrivesListsThePseudoDrivesAtTheEnd)
{
    const QStringList names = MediaDVDCommon::drDeviceNames();
    // Stops the test before last() is called on an empty list.
    ASSERT_GE(names.size(), 2);
    EXPECT_TRUE(names.last().contains(QStringLiteral("drive1")));
    EXPECT_EQ(MediaDVDCommon::getDiskStateWithDevice(driveIndex(0)), 0) << "a missing file is a blank disc";
    // Indexes outside the list, on either side, give state 1 instead of an error; 0 is a blank
    // disc, and 2 is what a burned one gives in the next test.
    EXPECT_EQ(MediaDVDCommon::getDiskStateWithDevice(-1), 1);
    EXPECT_EQ(MediaDVDCommon::getDiskStateWithDevice(int(names.size())), 1);
    EXPECT_FALSE(MediaDVDCommon::isDVDMedia(int(names.size())));
    EXPECT_EQ(MediaDVDCommon::getDVDPath(driveIndex(0)), QString());
    int index = -1;
    // The kind comes from the path alone, as none of these files exist: empty gives 4, an image
    // name in either letter case 3, and a VIDEO_TS folder 1.
    EXPECT_EQ(MediaDVDCommon::digMediaTypeWithSourcePath(QString(), &index), 4);
    EXPECT_EQ(MediaDVDCommon::digMediaTypeWithSourcePath(QStringLiteral("/x/a.ISO"), &index), 3);
    // The index started at -1, so 0 shows that the call wrote it.
    EXPECT_EQ(index, 0);
    EXPECT_EQ(MediaDVDCommon::digMediaTypeWithSourcePath(QStringLiteral("/x/VIDEO_TS"), &index), 1);
}

// An image burned, read back byte for byte; burned again, the disc now holds
// data: the erase question comes, the erase runs in its window, then the burn.
TEST_F(DiscJobs, ImageBurnThenEraseAndBurnAgain)
{
    const QString iso = image(3 << 20);
    const qint64 size = QFileInfo(iso).size();
    // The image has file system structures on top of its 3 MiB of data. This also catches a failed
    // genisoimage run, as a missing file has size 0.
    ASSERT_GT(size, 3 << 20);

    ASSERT_TRUE(control->burnISOFile(iso, driveIndex(0)));
    ASSERT_TRUE(recorder->waitFor(QStringLiteral("allFinish")));
    EXPECT_EQ(recorder->count(QStringLiteral("ask-erase")), 0);
    EXPECT_EQ(recorder->count(QStringLiteral("ask-ready")), 1);
    EXPECT_EQ(recorder->count(QStringLiteral("stop")), 0);
    expectProgressIn(0, 100, recorder->events());
    // Only the first size bytes are compared, because the drive's file may run on past the image.
    EXPECT_EQ(sha1(drive(0), size), sha1(iso)) << "the disc holds the image";
    EXPECT_EQ(control->curDVDStatus(), MediaDVDController::StatusBurnDone);
    EXPECT_EQ(MediaDVDCommon::getDiskStateWithDevice(driveIndex(0)), 2);

    // The first recorder already holds an allFinish, so waiting on it again would return before
    // the second burn is done.
    auto second = std::make_shared<Recorder>();
    use(second);
    ASSERT_TRUE(control->burnISOFile(iso, driveIndex(0)));
    ASSERT_TRUE(second->waitFor(QStringLiteral("allFinish")));
    const std::vector<Event> events = second->events();
    const auto asked = std::find_if(events.begin(), events.end(),
                                    [](const Event& e) { return e.kind == QLatin1String("ask-erase"); });
    ASSERT_NE(asked, events.end());
    const auto ready = std::find_if(asked, events.end(),
                                    [](const Event& e) { return e.kind == QLatin1String("ask-ready"); });
    ASSERT_NE(ready, events.end());
    // Progress between the two questions belongs to the erase, so it must stay within the first
    // quarter; the burn then takes the rest.
    for (auto e = asked; e != ready; ++e) {
        if (e->kind == QLatin1String("progress")) {
            EXPECT_LE(e->percent, 25) << "the erase runs in 0 to 25";
        }
    }
    expectProgressIn(25, 100, events, size_t(ready - events.begin()));
    EXPECT_EQ(sha1(drive(0), size), sha1(iso));
}

// A stop answer ends the job with a stop: no burn, no end of the job.
TEST_F(DiscJobs, StopAnswersEndTheJob)
{
    const QString iso = image(1 << 20);
    recorder->readyAnswer = false;
    // True says that the job was started. The answer to the ready question comes later, so the
    // refusal shows up as a stop and not here.
    ASSERT_TRUE(control->burnISOFile(iso, driveIndex(0)));
    ASSERT_TRUE(recorder->waitFor(QStringLiteral("stop")));
    // Delivers what is still queued, so a wrong allFinish would be recorded before the count is
    // checked.
    drainQueue();
    EXPECT_EQ(recorder->count(QStringLiteral("allFinish")), 0);
    // A missing file has size 0 as well, so this accepts a drive file that was not created or is
    // empty.
    EXPECT_FALSE(QFileInfo(drive(0)).size() > 0) << "nothing was burned";

    // A drive index past the end: the no-medium question, answered with stop.
    auto other = std::make_shared<Recorder>();
    use(other);
    // The list size is one past the last valid index. The job still starts, and the missing drive
    // is found when readiness is checked.
    ASSERT_TRUE(control->burnISOFile(iso, int(DiscRecording::drives().size())));
    ASSERT_TRUE(other->waitFor(QStringLiteral("stop")));
    EXPECT_EQ(other->count(QStringLiteral("ask-no-medium")), 1);
    EXPECT_EQ(other->count(QStringLiteral("allFinish")), 0);
}

// A failed erase is an error of the burn stage that ends the job.
TEST_F(DiscJobs, FailedEraseEndsTheJob)
{
    // Hands the status to the controller directly, so no disc has to be erased to get a failure.
    MediaDVDControllerTesting::eraseStatus(*control, EraseDisc::kStatusFailed, 0);
    ASSERT_TRUE(recorder->waitFor(QStringLiteral("finish")));
    const std::vector<Event> events = recorder->events();
    // The single finish is the whole report: neither a stop nor an allFinish goes with it.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, QStringLiteral("finish"));
    // The error code is the stage in which the job failed, not a code of the erase.
    EXPECT_EQ(events[0].code, MediaDVDController::StatusBurning);
    EXPECT_TRUE(control->isCancelled()) << "the wait for the erase ends";
}

// Files and a folder at the root of a volume named after the disc.
TEST_F(DiscJobs, DataDiscHoldsTheFilesAtTheRoot)
{
    const QString source = TestEnvironment::makeScratchDir(QStringLiteral("data-src"));
    QDir(source).mkpath(QStringLiteral("a/sub"));
    QDir(source).mkpath(QStringLiteral("b"));
    const QList<std::pair<QString, QByteArray>> files = {
        {QStringLiteral("a/notes.txt"), QByteArray("first notes")},
        {QStringLiteral("b/notes.txt"), QByteArray("second notes")},
        {QStringLiteral("a/sub/deep.bin"), QByteArray(70'000, 'x')},
        {QStringLiteral("clip.dat"), QByteArray(4096, 'c')},
    };
    for (const auto& [name, bytes] : files) {
        QFile file(QDir(source).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The folder keeps its tree, while the single files land at the root under their bare names.
    // Both notes.txt files therefore meet there, and the later one, from b, becomes "notes
    // (2).txt".
    const QStringList paths = {QDir(source).filePath(QStringLiteral("a")),
                               QDir(source).filePath(QStringLiteral("clip.dat")),
                               QDir(source).filePath(QStringLiteral("a/notes.txt")),
                               QDir(source).filePath(QStringLiteral("b/notes.txt"))};
    control->burnFiles(paths, driveIndex(1), QStringLiteral("Holiday Files"));
    ASSERT_TRUE(recorder->waitFor(QStringLiteral("allFinish")));
    EXPECT_EQ(recorder->count(QStringLiteral("stop")), 0);

    // Reads the label from the volume descriptor, without extracting anything.
    const QString info = runTool(QStringLiteral("/usr/bin/isoinfo"),
                                 {QStringLiteral("-d"), QStringLiteral("-i"), drive(1)}, {}, kToolTimeoutMs)
                             .text();
    EXPECT_TRUE(info.contains(QStringLiteral("Volume id: Holiday Files"))) << info.toStdString();

    const QString out = TestEnvironment::makeScratchDir(QStringLiteral("data-out"));
    // Extracts with an outside tool, so names and contents are checked independently of the code
    // that wrote them.
    runTool(QStringLiteral("/usr/bin/xorriso"),
            {QStringLiteral("-osirrox"), QStringLiteral("on"), QStringLiteral("-indev"), drive(1),
             QStringLiteral("-extract"), QStringLiteral("/"), out},
            {}, kToolTimeoutMs);
    const QStringList root = QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(root, (QStringList{QStringLiteral("a"), QStringLiteral("clip.dat"),
                                 QStringLiteral("notes (2).txt"), QStringLiteral("notes.txt")}));
    // A nested file of 70,000 bytes fills 34 sectors of 2048 bytes and part of another, so it
    // covers both the subfolder and a partly used last sector.
    EXPECT_EQ(sha1(QDir(out).filePath(QStringLiteral("a/sub/deep.bin"))),
              sha1(QDir(source).filePath(QStringLiteral("a/sub/deep.bin"))));
    EXPECT_EQ(sha1(QDir(out).filePath(QStringLiteral("notes (2).txt"))),
              sha1(QDir(source).filePath(QStringLiteral("b/notes.txt"))));
}

// A whole disc job: titles converted, the folder built, the image made and
// burned in the last window.
TEST_F(DiscJobs, AuthoredDiscIsBurned)
{
    QString error;
    const QString movie = MediaFixtures::video(MediaFixtures::dvdVideoSpec(false, 2.0), &error);
    ASSERT_FALSE(movie.isEmpty()) << error.toStdString();
    MenuPageRef page = MenuPage::make();
    page->setBgMediaSize(QSizeF(720, 480));
    Host::Dictionary frame = Host::Dictionary::make();
    frame.setValue(memn_frameRect, QRectF(20, 20, 120, 90));
    frame.setValue(menu_frameHotRect, QRectF(10, 7, 100, 76));
    // The item is made from a real movie, since this job converts its titles for real.
    frame.setValue(menu_itemVideo, Host::fromObject(ConvertTaskFactory().mediaItemWithFile(movie)));
    Host::Array frames = Host::Array::make();
    frames.append(QVariant::fromValue(frame));
    page->setFrames(frames);
    Host::Array pages = Host::Array::make();
    pages.append(Host::fromObject(page));
    DVDMenuInfoRef menu = DVDMenuInfo::make();
    menu->setTitlePages(pages);
    // No menus are made: the disc holds the title alone.
    menu->setBNoMenu(true);
    Host::Dictionary options = Host::Dictionary::make();
    options.setValue(QStringLiteral("tvType"), 0);
    options.setValue(QStringLiteral("qualityType"), 1);

    // The disc holds data: erased in 80 to 85, burned in 85 to 100.
    {
        // The braces close the file, so its bytes are on disk before the controller looks at the
        // drive. Any content makes the pseudo-drive count as written, which brings up the erase
        // question.
        QFile old(drive(0));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(64 * 1024, 'o'));
    }
    // Has to come before createDVDDisc, which is given only the drive and the name and works on
    // the menu and options set here.
    control->prepareDVDCreateParam(menu, options, 0, 0);
    control->createDVDDisc(driveIndex(0), QStringLiteral("Summer"));
    // Longer than the default wait, as it covers converting, authoring, imaging, erasing and
    // burning.
    ASSERT_TRUE(recorder->waitFor(QStringLiteral("allFinish"), 300'000));
    EXPECT_EQ(recorder->count(QStringLiteral("stop")), 0);
    const std::vector<Event> events = recorder->events();
    const auto erase = std::find_if(events.begin(), events.end(),
                                    [](const Event& e) { return e.kind == QLatin1String("ask-erase"); });
    const auto ready = std::find_if(events.begin(), events.end(),
                                    [](const Event& e) { return e.kind == QLatin1String("ask-ready"); });
    ASSERT_NE(erase, events.end());
    ASSERT_NE(ready, events.end());
    // The two questions split the reports into windows: everything before the erase question is
    // making the disc, then comes the erase, then the burn.
    expectProgressIn(0, 80, std::vector<Event>(events.begin(), erase));
    expectProgressIn(80, 85, std::vector<Event>(erase, ready));
    expectProgressIn(85, 100, events, size_t(ready - events.begin()));

    const QString image = control->getTempISOFilePath();
    EXPECT_TRUE(image.endsWith(QStringLiteral("/Summer.iso")));
    ASSERT_TRUE(QFileInfo::exists(image)) << "the image stays for another copy";
    EXPECT_EQ(sha1(drive(0), QFileInfo(image).size()), sha1(image));
    // lsdvd opens the drive's file as a disc image, which shows that the burned result reads as a
    // DVD with a title.
    const QString listing = runTool(QStringLiteral("/usr/bin/lsdvd"), {drive(0)}, {}, kToolTimeoutMs).text();
    EXPECT_TRUE(listing.contains(QStringLiteral("Title: 01"))) << listing.toStdString();
}

// A stop during the burn cancels it on the drive: the disc is not written
// to its end, the drive is free again, and the job only reports its stops.
TEST_F(DiscJobs, StopDuringTheBurnReachesTheDrive)
{
    // Large enough to be caught in the middle: at 2x, about 2.8 MB a second, 24 MiB lasts some
    // nine seconds.
    const QString iso = image(24 << 20);
    const qint64 size = QFileInfo(iso).size();
    // Speed level 3 (2x DVD): the burn takes seconds.
    control->prepareDVDCreateParam(DVDMenuInfo::make(), Host::Dictionary::make(), 0, 3);
    // Stops from within a progress report, as a user would during the burn. The status test keeps
    // it from firing in an earlier stage, and the isCancelled test keeps later reports from
    // stopping again.
    recorder->onProgress = [this] {
        if (control->curDVDStatus() == MediaDVDController::StatusBurning && !control->isCancelled()) {
            control->stopEncoding();
            control->stopDVDAuthoring();
        }
    };
    ASSERT_TRUE(control->burnISOFile(iso, driveIndex(0)));
    // Waits for three stops and not for the first, so the checks below do not run while the rest
    // of the job is still ending.
    ASSERT_TRUE(TestEnvironment::processEventsUntil(
        [&] { return recorder->count(QStringLiteral("stop")) >= 3; }, 60'000));
    drainQueue();
    EXPECT_EQ(recorder->count(QStringLiteral("allFinish")), 0);
    EXPECT_FALSE(control->dvdCopyer()->isBurning());
    // A shorter file than the image proves that writing itself ended early, not just the
    // reporting.
    EXPECT_LT(QFileInfo(drive(0)).size(), size) << "the burn was cancelled on the drive";
    EXPECT_FALSE(DiscRecording::driveAtIndex(driveIndex(0))->isBusy());
}

// A burn that reports less often than the inactivity limit is taken for a
// hung one: it fails naming the burn, and the drive is let go.
TEST_F(DiscJobs, BurnWaitEndsAtItsLimit)
{
    const QString iso = image(24 << 20);
    control->prepareDVDCreateParam(DVDMenuInfo::make(), Host::Dictionary::make(), 0, 3);
    // Set before the burn starts. The slow speed above keeps the burn going long enough to run
    // into this limit.
    MediaDVDControllerTesting::setInactivityLimit(*control, 1);
    ASSERT_TRUE(control->burnISOFile(iso, driveIndex(0)));
    ASSERT_TRUE(recorder->waitFor(QStringLiteral("stop"), 60'000));
    drainQueue();
    const std::vector<Event> events = recorder->events();
    // A finish can also come without an error, with code -1, so the search asks for a code of 0 or
    // more.
    const auto failure = std::find_if(events.begin(), events.end(), [](const Event& e) {
        return e.kind == QLatin1String("finish") && e.code >= 0;
    });
    ASSERT_NE(failure, events.end());
    EXPECT_EQ(failure->code, MediaDVDController::StatusBurning);
    EXPECT_TRUE(failure->text.contains(QStringLiteral("Burning the disc made no progress")))
        << failure->text.toStdString();
    EXPECT_EQ(recorder->count(QStringLiteral("allFinish")), 0);
    // Giving up has to release the drive as well, or the next job would find it busy.
    EXPECT_FALSE(control->dvdCopyer()->isBurning());
    EXPECT_FALSE(DiscRecording::driveAtIndex(driveIndex(0))->isBusy());
}

// Levels 1, 2 and 3 cap the speed at 8x, 4x and 2x, and level 0 sets no cap. The result is the
// smaller of cap and maximum: a 24x drive at level 2 gives 4x, while a 1x drive at level 3 stays
// at 1x. A maximum of 0 stays 0.
TEST(DiscSpeeds, LevelsCapTheDrivesMaximum)
{
    const double x = DiscRecording::kDVDSpeed1x;
    const struct
    {
        double maximum;
        int level;
        double expected;
    } cases[] = {{24 * x, 1, 8 * x}, {24 * x, 2, 4 * x},  {24 * x, 3, 2 * x},
                 {x, 3, x},          {24 * x, 0, 24 * x}, {0, 1, 0}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(MediaDVDBurner::burnSpeedLevel(c.maximum, c.level), float(c.expected))
            << c.maximum << " level " << c.level;
}

// ---- copies ---------------------------------------------------------------------------------

namespace {

// Joins the title lines into one string, so that two discs can be compared directly. The result is
// empty if lsdvd finds no title, so callers check their expected value for a title first.
QString lsdvdTitles(const QString& disc)
{
    const QString listing = runTool(QStringLiteral("/usr/bin/lsdvd"), {disc}, {}, kToolTimeoutMs).text();
    // Only the title lines: the rest names the source.
    QStringList titles;
    for (const QString& line : listing.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Title: ")))
            titles.append(line);
    }
    return titles.join(QLatin1Char('\n'));
}

// True when both folders hold the same file names with the same contents. The lists are sorted, so
// they can be compared as they are. Subfolders are not looked at, and an empty or missing first
// folder gives false, so a copy of nothing does not pass.
bool sameFolder(const QString& a, const QString& b)
{
    const QStringList names = QDir(a).entryList(QDir::Files, QDir::Name);
    if (names.isEmpty() || names != QDir(b).entryList(QDir::Files, QDir::Name))
        return false;
    for (const QString& name : names) {
        if (sha1(QDir(a).filePath(name)) != sha1(QDir(b).filePath(name)))
            return false;
    }
    return true;
}

} // namespace

// Folder to folder, folder to image and image to image: the copy, then the
// image, in their windows; the copies read like the source.
TEST_F(DiscJobs, CopiesOfFoldersAndImages)
{
    const QString source = TestDiscs::authoredFolder();
    const QString sourceImage = TestDiscs::authoredImage();
    ASSERT_FALSE(source.isEmpty());
    const QString expected = lsdvdTitles(QDir(source).filePath(QStringLiteral("VIDEO_TS")));
    // Makes sure the reference lists a title; otherwise comparing two empty listings would pass.
    ASSERT_TRUE(expected.contains(QStringLiteral("Title: 01")));
    const QString out = TestEnvironment::makeScratchDir(QStringLiteral("copies"));

    enum Kind { FolderToFolder, FolderToISO, ISOToISO };
    for (const Kind kind : {FolderToFolder, FolderToISO, ISOToISO}) {
        SCOPED_TRACE(int(kind));
        auto job = std::make_shared<Recorder>();
        // A new recorder for each kind, so waitFor does not return on the allFinish of the copy
        // before.
        use(job);
        control->prepareDVDCopyParam(0, 0);
        // Gives copy0 for the folder and copy1.iso and copy2.iso for the images, so no copy meets
        // the target of another.
        const QString target = QDir(out).filePath(
            QStringLiteral("copy%1%2").arg(int(kind)).arg(kind == FolderToFolder ? "" : ".iso"));
        if (kind == FolderToFolder)
            control->copyFolderToFolder(source, target);
        else if (kind == FolderToISO)
            control->copyFolderToISO(source, target);
        else
            control->copyISOToISO(sourceImage, target);
        ASSERT_TRUE(job->waitFor(QStringLiteral("allFinish")));
        EXPECT_EQ(job->count(QStringLiteral("stop")), 0);
        expectProgressIn(0, 100, job->events());
        // Folder to image is left out, as it makes the image straight from the source and has no
        // copy stage to finish.
        if (kind != FolderToISO) {
            // The copy's own finish comes first, without an error.
            const std::vector<Event> events = job->events();
            const auto finish = std::find_if(events.begin(), events.end(), [](const Event& e) {
                return e.kind == QLatin1String("finish");
            });
            ASSERT_NE(finish, events.end());
            EXPECT_EQ(finish->code, -1);
        }
        if (kind == FolderToFolder) {
            EXPECT_TRUE(sameFolder(QDir(source).filePath(QStringLiteral("VIDEO_TS")),
                                   QDir(target).filePath(QStringLiteral("VIDEO_TS"))));
            EXPECT_EQ(lsdvdTitles(QDir(target).filePath(QStringLiteral("VIDEO_TS"))), expected);
        } else {
            EXPECT_EQ(lsdvdTitles(target), expected);
        }
    }
}

// An image and a folder copied onto a pseudo-drive, through the readiness
// questions; an image burned with no name is named after its file.
TEST_F(DiscJobs, CopiesOntoADisc)
{
    const QString source = TestDiscs::authoredFolder();
    const QString image = QDir(folder).filePath(QStringLiteral("Family Trip.iso"));
    // QFile::copy does not overwrite, so an image left from an earlier run would make the
    // assertion below fail.
    QFile::remove(image);
    ASSERT_TRUE(QFile::copy(TestDiscs::authoredImage(), image));

    control->prepareDVDCopyParam(0, 0);
    // The empty name asks for the one taken from the file, here "Family Trip".
    control->copyISOToDisc(image, driveIndex(0), QString());
    ASSERT_TRUE(recorder->waitFor(QStringLiteral("allFinish")));
    EXPECT_EQ(recorder->count(QStringLiteral("ask-ready")), 1);
    // The image goes onto the disc unchanged, so its bytes can be compared directly.
    EXPECT_EQ(sha1(drive(0), QFileInfo(image).size()), sha1(image));

    auto second = std::make_shared<Recorder>();
    use(second);
    control->copyFolderToDisc(source, driveIndex(1), QStringLiteral("Copy"));
    ASSERT_TRUE(second->waitFor(QStringLiteral("allFinish")));
    const std::vector<Event> events = second->events();
    const auto ready = std::find_if(events.begin(), events.end(),
                                    [](const Event& e) { return e.kind == QLatin1String("ask-ready"); });
    ASSERT_NE(ready, events.end());
    // The ready question divides the job: making the image takes 0 to 50, the burn 50 to 100.
    expectProgressIn(0, 50, std::vector<Event>(events.begin(), ready));
    expectProgressIn(50, 100, events, size_t(ready - events.begin()));
    // The image was built from the folder, so there is no original to compare bytes with; the
    // title lists are compared instead.
    EXPECT_EQ(lsdvdTitles(drive(1)), lsdvdTitles(QDir(source).filePath(QStringLiteral("VIDEO_TS"))));
}

// The copy engine's errors: a stop the user asked for is a stop; a disk-full
// error is a failure of the current status with the engine's code; a copy
// from a drive without a mounted disc is refused as a failure.
TEST_F(DiscJobs, CopyFailuresAndStops)
{
    // Set by hand because no job is running; the failure reported below takes its code from this
    // status.
    control->setCurDVDStatus(MediaDVDController::StatusCopying);
    // The first number is the kind of event, the same in both calls here; the second is the
    // reason, 3 for the full disk and 6 for the user's stop.
    control->dvdCopyer()->handleCopyEvent(6, 3, 0);
    ASSERT_TRUE(recorder->waitFor(QStringLiteral("finish")));
    ASSERT_EQ(recorder->count(QStringLiteral("finish")), 1);
    const Event failure = recorder->events().front();
    EXPECT_EQ(failure.code, MediaDVDController::StatusCopying);
    EXPECT_EQ(failure.text,
              QStringLiteral("Failed to copy DVD, please check the original DVD or the DVD drive."));
    EXPECT_TRUE(control->isCancelled());

    auto stopped = std::make_shared<Recorder>();
    use(stopped);
    control->prepareDVDCopyParam(0, 0);
    control->dvdCopyer()->handleCopyEvent(6, 6, 0);
    // The condition is never met, so this runs the event loop for the full 200 ms and gives a
    // wrong finish time to arrive.
    TestEnvironment::processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(stopped->count(QStringLiteral("finish")), 0) << "a stop is no failure";
    EXPECT_TRUE(control->isCancelled());

    // No target given: a new private folder, never a shared predictable one.
    control->dvdCopyer()->initHDVDCOPY();
    // An empty target makes the engine choose a folder of its own, which copyTarget then returns.
    ASSERT_TRUE(control->dvdCopyer()->setCopyTask(TestDiscs::authoredFolder(), QString()));
    const QString fallback = control->dvdCopyer()->copyTarget();
    EXPECT_TRUE(fallback.startsWith(*Host::TemporaryFolders::rootFolder())) << fallback.toStdString();
    // In Qt's permission flags 0x0077 covers read, write and execute for group and others, so 0
    // means that the owner alone has access.
    EXPECT_EQ(QFileInfo(fallback).permissions() & 0x0077, 0);
    control->dvdCopyer()->destoryCopy();

    auto refused = std::make_shared<Recorder>();
    use(refused);
    control->prepareDVDCopyParam(0, 0);
    const QString target = TestEnvironment::makeScratchDir(QStringLiteral("from-drive"));
    // SetUp removed the drive's file, so there is no disc to copy from. The job reports one
    // failure of the copy stage and then a stop.
    control->copyDiscToFolder(driveIndex(0), target);
    ASSERT_TRUE(refused->waitFor(QStringLiteral("stop")));
    ASSERT_EQ(refused->count(QStringLiteral("finish")), 1);
    EXPECT_EQ(refused->events().front().code, MediaDVDController::StatusCopying);
    EXPECT_EQ(refused->count(QStringLiteral("allFinish")), 0);
    // The refusal comes before anything is created in the target folder.
    EXPECT_FALSE(QFileInfo::exists(QDir(target).filePath(QStringLiteral("VIDEO_TS"))));
}
