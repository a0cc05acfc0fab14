// Burning, erasing and data discs on stdio: pseudo-drives (files standing in
// for discs), checked with xorriso, isoinfo and cmp.

#include "DiscRecording/DiscRecording.h"
#include "Quillon/OY_Logger.h"

#include "support/DriveScans.h"
#include "support/OutsideReaders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace DiscRecording;
using OutsideReaders::runTool;
using OutsideReaders::ToolRun;

// Missing parent folders are made first, so callers can name a nested path such as
// content/sub/b.txt straight away. The checks need a void function, and a failed one leaves this
// helper, not the calling test.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(data), data.size());
}

// The i / 251 term keeps the data from repeating every 256 bytes. With seed 1, byte 0 is 1, while
// byte 256 is 1 + 1792 + 1, which wraps to 2. A block written at the wrong offset therefore tends
// to show up in a comparison.
QByteArray patternBytes(int size, char seed)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char(seed + i * 7 + i / 251);
    return data;
}

// Gives an empty array when the file can't be opened, which differs from the checksum of a file
// that was read, even an empty one.
QByteArray sha1Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return hash.result().toHex();
}

// Makes the pseudo-drives the process's drive list (after any real drives)
// and gives them back in the order given.
QList<DriveRef> useTestDrives(const QStringList& paths)
{
    QStringList addresses;
    for (const QString& path : paths)
        addresses << QStringLiteral("stdio:") + path;
    // The variable has to be set before the rescan, because the scan takes its test drives from
    // it.
    qputenv("BRENNOW_TEST_DRIVES", addresses.join(QLatin1Char(',')).toUtf8());
    // The global environment below makes a scan on the main thread fatal, so the helper scans
    // elsewhere and reads the list afterwards.
    DriveScans::rescanOffMainThread();
    // Looping over the addresses on the outside gives the caller's order. An address the scan did
    // not accept is left out, so the result can be shorter than the input; callers check the size
    // before indexing.
    QList<DriveRef> found;
    for (const QString& address : addresses)
        for (const DriveRef& drive : drives())
            if (drive->address() == address)
                found << drive;
    return found;
}

// Idle, Preparing, Writing and Erasing all count as not ended.
bool isEnd(State state)
{
    return state == State::Done || state == State::Failed || state == State::Cancelled;
}

// Collects the statuses a job posts, noting any that arrive off the main thread.
struct StatusLog
{
    QList<Status> seen;
    bool offMainThread = false;
    std::function<void(const Status&)> onStatus;

    // The handler keeps a pointer to this log, so the log must stay where it is and outlive the
    // job. Callers declare the log before the job, which makes the job go first at the end of the
    // scope.
    StatusHandler handler()
    {
        return [this](const Status& status) {
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                offMainThread = true;
            // The status is stored before onStatus runs, so a hook that looks at the log already
            // finds it as the last entry.
            seen << status;
            if (onStatus)
                onStatus(status);
        };
    }
    // Looks at the last status alone; that no end state came earlier is checked by
    // expectWellFormed.
    bool ended() const { return !seen.isEmpty() && isEnd(seen.last().state); }
    // Runs the event loop while waiting, since statuses are delivered on the main thread; a plain
    // sleep there would hold them back until the timeout.
    bool waitForEnd(int timeoutMs = 60'000)
    {
        return TestEnvironment::processEventsUntil([this] { return ended(); }, timeoutMs);
    }
    Status last() const { return seen.isEmpty() ? Status{} : seen.last(); }
};

// A finished run: Preparing (or Erasing) first, one end state last, fractions
// never going back, everything on the main thread.
void expectWellFormed(const StatusLog& log, State first, State end)
{
    // Stops here on an empty log, because first() and last() below need at least one entry.
    ASSERT_FALSE(log.seen.isEmpty());
    EXPECT_FALSE(log.offMainThread);
    EXPECT_EQ(log.seen.first().state, first);
    EXPECT_EQ(log.seen.last().state, end) << log.seen.last().errorText.toStdString();
    double fraction = 0;
    for (qsizetype i = 0; i < log.seen.size(); ++i) {
        const Status& status = log.seen[i];
        // Tests both directions at once: with four statuses, the one at index 3 must be an end
        // state and those at 0 to 2 must not.
        EXPECT_EQ(isEnd(status.state), i == log.seen.size() - 1);
        // Preparing and the end states are left out of the comparison, so their fraction may be
        // anything. Equal neighbours pass; a step from 0.5 to 0.4 fails.
        if (status.state == State::Writing || status.state == State::Erasing) {
            EXPECT_GE(status.fraction, fraction);
            fraction = status.fraction;
        }
    }
}

// Writes the contents of the folder, not the folder itself, to the root of the image, with Rock
// Ridge and Joliet names. The caller checks the exit code.
ToolRun makeIsoImage(const QString& folder, const QString& image, const QString& volumeId)
{
    return runTool(QStringLiteral("/usr/bin/genisoimage"),
                   {QStringLiteral("-quiet"), QStringLiteral("-r"), QStringLiteral("-J"),
                    QStringLiteral("-V"), volumeId, QStringLiteral("-o"), image, folder});
}

// Compares as many bytes as the image holds and ignores whatever follows on the disc. A leftover
// tail needs a check of its own, as the burn test does with the file sizes.
void expectSameStart(const QString& image, const QString& disc)
{
    const ToolRun cmp =
        runTool(QStringLiteral("/usr/bin/cmp"),
                {QStringLiteral("-n"), QString::number(QFileInfo(image).size()), image, disc});
    EXPECT_EQ(cmp.exitCode, 0) << cmp.output.toStdString();
}

// Burns and waits; the handler log is returned.
StatusLog burnImage(const DriveRef& drive, const QString& image)
{
    StatusLog log;
    auto burn = Burn::create(drive);
    // The fatal checks can't be used in a function that returns a value, so a failure is recorded
    // here and the early return keeps the null job from being used.
    EXPECT_TRUE(burn);
    if (!burn)
        return log;
    // Set before the start so that the first status, Preparing, is not missed.
    burn->setStatusHandler(log.handler());
    const Host::Result<void> started = burn->writeImage(image);
    EXPECT_TRUE(started) << started.error().toString().toStdString();
    // A refused start posts no end state to wait for; without this test the helper would sit out
    // the full 60 seconds.
    if (started) {
        EXPECT_TRUE(log.waitForEnd());
    }
    return log;
}

// Works like burnImage, but the first status to expect in its log is Erasing, not Preparing.
StatusLog eraseDisc(const DriveRef& drive)
{
    StatusLog log;
    auto erase = Erase::create(drive);
    EXPECT_TRUE(erase);
    if (!erase)
        return log;
    erase->setStatusHandler(log.handler());
    const Host::Result<void> started = erase->start();
    EXPECT_TRUE(started) << started.error().toString().toStdString();
    if (started) {
        EXPECT_TRUE(log.waitForEnd());
    }
    return log;
}

// A failed query is recorded as a test failure and a default MediaInfo is returned, so the caller
// goes on to its own checks instead of reading a missing value.
MediaInfo mediaOf(const DriveRef& drive)
{
    const Host::Result<MediaInfo> media = drive->mediaInfo();
    EXPECT_TRUE(media) << media.error().toString().toStdString();
    return media ? media.value() : MediaInfo{};
}

// ---- the drive list ------------------------------------------------------------------------

// Every test here touches drives: a scan on the main thread ends the program.
struct GuiThreadScansAreFatal : testing::Environment
{
    void SetUp() override { setGuiThreadScanFatal(true); }
    void TearDown() override { setGuiThreadScanFatal(false); }
};
// The variable exists to make the registration run during static initialisation, before the tests
// start. GoogleTest takes ownership of the object and deletes it.
testing::Environment* const g_guiThreadScansAreFatal =
    testing::AddGlobalTestEnvironment(new GuiThreadScansAreFatal);

// A slow scan runs on the library's thread: the list stays readable, the
// result comes to the main thread, and a receiver gone by then gets nothing.
TEST(DiscRecordingDrives, ASlowScanRunsOffTheMainThreadAndReportsThereToReceiversStillAlive)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("async-drives"));
    // The first scan lists a.img alone. The variable then gains b.img without a scan, so seeing
    // b.img later proves that the list came from one of the slow scans.
    useTestDrives({dir + QStringLiteral("/a.img")});
    qputenv("BRENNOW_TEST_DRIVES", QStringLiteral("stdio:%1/a.img,stdio:%1/b.img").arg(dir).toUtf8());
    setTestScanDelay(1500);
    struct Delivery
    {
        int count = 0;
        bool onMainThread = false;
        QStringList addresses;
    };
    // The callbacks hold references to these two, so they are declared ahead of the requests and
    // live until the last scan has reported.
    Delivery kept, dropped;
    bool lastDone = false;
    const auto record = [](Delivery& into) {
        return [&into](const QList<DriveRef>& listed) {
            ++into.count;
            into.onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            for (const DriveRef& drive : listed)
                into.addresses << drive->address();
        };
    };
    QObject receiver;
    auto* goner = new QObject;
    QElapsedTimer clock;
    clock.start();
    rescanDrivesAsync(&receiver, record(kept));
    rescanDrivesAsync(goner, record(dropped));
    // A request without a receiver still gets its callback. Being last in the queue, it also marks
    // the point where the two earlier scans have been dealt with.
    rescanDrivesAsync(nullptr, [&lastDone](const QList<DriveRef>&) { lastDone = true; });
    // One scan takes at least 1500 ms, so three calls that return within 500 ms can't have waited
    // for even the first.
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_FALSE(drives().isEmpty()) << "the old list while the scan runs";
    EXPECT_LT(clock.elapsed(), 500) << "reading the list does not wait for the scan";
    // The receiver goes away while its request is pending and before the event loop runs again, so
    // its callback must be dropped, not run late.
    delete goner;
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return lastDone; }, 20'000));
    // The delay is global to the library; it is reset here so that the scans of later tests run at
    // normal speed.
    setTestScanDelay(0);
    // Three scans of 1500 ms in a row take at least 4500 ms; running them side by side would
    // finish in about 1500.
    EXPECT_GE(clock.elapsed(), 3 * 1500) << "the scans ran one after another";
    EXPECT_EQ(kept.count, 1);
    EXPECT_TRUE(kept.onMainThread);
    EXPECT_TRUE(kept.addresses.contains(QStringLiteral("stdio:%1/b.img").arg(dir)));
    EXPECT_EQ(dropped.count, 0);
    EXPECT_TRUE(drives().last()->address().endsWith(QStringLiteral("/b.img")));
}

TEST(DiscRecordingDrives, AScanOnTheMainThreadIsLogged)
{
    // The scan below is meant to happen on the main thread, which would end the program with the
    // fatal setting on. The setting is restored straight afterwards for the tests that follow.
    setGuiThreadScanFatal(false);
    rescanDrives();
    setGuiThreadScanFatal(true);
    EXPECT_TRUE(TestEnvironment::readFile(Quillon::logPath()).contains("drive scan on the GUI thread"));
    // Threads of their own are what scans are for.
    const QByteArray before = TestEnvironment::readFile(Quillon::logPath());
    // The log already holds the message from the first half of the test, so its length is noted
    // beforehand and only the bytes added by this scan are searched.
    DriveScans::rescanOffMainThread();
    const QByteArray after = TestEnvironment::readFile(Quillon::logPath()).mid(before.size());
    EXPECT_FALSE(after.contains("drive scan on the GUI thread"));
}

TEST(DiscRecordingDrives, TestDrivesFollowTheRealOnesAndBadEntriesAreIgnored)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("drives"));
    writeFile(dir + QStringLiteral("/existing.img"), "data");
    // Seven entries, of which two survive: new.img and existing.img. The others lack the stdio:
    // prefix, use a relative path, name a folder, lie in a missing folder, or repeat new.img.
    qputenv("BRENNOW_TEST_DRIVES",
            QStringLiteral("stdio:%1/new.img, /dev/sr7,stdio:relative.img,stdio:%1,"
                           "stdio:%1/missing/x.img,stdio:%1/existing.img,stdio:%1/new.img")
                .arg(dir)
                .toUtf8());
    DriveScans::rescanOffMainThread();
    const QList<DriveRef> all = drives();
    QList<DriveRef> pseudo;
    for (const DriveRef& drive : all)
        if (drive->isPseudoDrive())
            pseudo << drive;
    // Stops the test here if the count is off, since both entries are indexed below.
    ASSERT_EQ(pseudo.size(), 2);
    EXPECT_EQ(pseudo[0]->address(), QStringLiteral("stdio:%1/new.img").arg(dir));
    EXPECT_EQ(pseudo[1]->address(), QStringLiteral("stdio:%1/existing.img").arg(dir));
    EXPECT_EQ(pseudo[0]->displayName(), QStringLiteral("Test drive %1/new.img").arg(dir));
    // With one real drive the list has three entries and new.img sits at index 1; with none it
    // sits at 0. The test therefore runs on machines with or without a drive.
    EXPECT_EQ(all.indexOf(pseudo[0]), all.size() - 2); // real drives come first
    EXPECT_EQ(driveAtIndex(int(all.size()) - 1), pseudo[1]);
    // An index below zero or equal to the size gives a null drive; the last valid index is size -
    // 1.
    EXPECT_FALSE(driveAtIndex(-1));
    EXPECT_FALSE(driveAtIndex(int(all.size())));

    // A rescan keeps the objects of drives still listed.
    DriveScans::rescanOffMainThread();
    // Compares the references themselves, not the addresses, so a fresh object for the same path
    // would fail.
    EXPECT_EQ(driveAtIndex(int(all.size()) - 1), pseudo[1]);

    // A missing file is a blank disc, a file holding data a written one.
    MediaInfo media = mediaOf(pseudo[0]);
    EXPECT_EQ(media.state, MediaState::Blank);
    EXPECT_TRUE(media.isDVD);
    EXPECT_EQ(media.profile, 0xffff);
    EXPECT_GT(media.freeBlocks, 0);
    // On a blank pseudo-disc the whole free space also counts as overwritable.
    EXPECT_EQ(media.overwritableBlocks, media.freeBlocks);
    media = mediaOf(pseudo[1]);
    EXPECT_EQ(media.state, MediaState::NotBlank);
    EXPECT_TRUE(media.erasable);
    EXPECT_TRUE(media.isDVD);
    EXPECT_GT(media.overwritableBlocks, 0);
}

// ---- burning images and erasing ----------------------------------------------------------

TEST(DiscRecordingBurn, ImageBurnsReadsBackAndEraseMakesTheDriveBlank)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("burn"));
    // The 600,000 bytes make the first image clearly larger than the second, which the check for a
    // leftover tail further down depends on.
    writeFile(dir + QStringLiteral("/content/a.bin"), patternBytes(600'000, 1));
    writeFile(dir + QStringLiteral("/content/sub/b.txt"), "hello");
    ASSERT_EQ(makeIsoImage(dir + QStringLiteral("/content"), dir + QStringLiteral("/first.iso"),
                           QStringLiteral("FIRST"))
                  .exitCode,
              0);
    writeFile(dir + QStringLiteral("/small/c.txt"), "small");
    ASSERT_EQ(makeIsoImage(dir + QStringLiteral("/small"), dir + QStringLiteral("/second.iso"),
                           QStringLiteral("SECOND"))
                  .exitCode,
              0);
    const QString disc = dir + QStringLiteral("/disc.img");
    const QList<DriveRef> found = useTestDrives({disc});
    ASSERT_EQ(found.size(), 1);
    const DriveRef drive = found[0];

    MediaInfo media = mediaOf(drive);
    EXPECT_EQ(media.state, MediaState::Blank); // the file does not exist yet
    // Listing the drive and asking for its media must not create the file, or a blank disc would
    // turn into an existing one by being looked at.
    EXPECT_FALSE(QFileInfo::exists(disc));

    StatusLog log = burnImage(drive, dir + QStringLiteral("/first.iso"));
    expectWellFormed(log, State::Preparing, State::Done);
    // expectWellFormed would accept a log that jumps from Preparing to Done, so the presence of a
    // Writing status is checked separately.
    EXPECT_TRUE(std::any_of(log.seen.begin(), log.seen.end(),
                            [](const Status& s) { return s.state == State::Writing; }));
    EXPECT_EQ(log.last().fraction, 1.0);
    expectSameStart(dir + QStringLiteral("/first.iso"), disc);
    EXPECT_FALSE(drive->isBusy());

    media = mediaOf(drive);
    EXPECT_EQ(media.state, MediaState::NotBlank);
    EXPECT_TRUE(media.erasable);
    EXPECT_TRUE(media.isDVD);

    // The erase runs while the drive is held, as the readiness questions do;
    // the state read afterwards must not be the stale one.
    ASSERT_TRUE(drive->acquire());
    log = eraseDisc(drive);
    expectWellFormed(log, State::Erasing, State::Done);
    EXPECT_EQ(mediaOf(drive).state, MediaState::Blank);
    drive->release();
    EXPECT_EQ(mediaOf(drive).state, MediaState::Blank);

    // Burning again works; a smaller image leaves no tail of the first.
    log = burnImage(drive, dir + QStringLiteral("/second.iso"));
    expectWellFormed(log, State::Preparing, State::Done);
    expectSameStart(dir + QStringLiteral("/second.iso"), disc);
    // expectSameStart stops at the end of the smaller image; equal sizes show that nothing of the
    // larger first image is left behind it.
    EXPECT_EQ(QFileInfo(disc).size(), QFileInfo(dir + QStringLiteral("/second.iso")).size());
    // Reads the volume descriptor with an outside tool, so the result doesn't rest on the
    // library's own view of the disc.
    const ToolRun pvd =
        runTool(QStringLiteral("/usr/bin/isoinfo"), {QStringLiteral("-d"), QStringLiteral("-i"), disc});
    EXPECT_TRUE(pvd.output.contains("Volume id: SECOND")) << pvd.output.toStdString();

    // A not-blank overwritable medium is overwritten without an erase.
    EXPECT_EQ(mediaOf(drive).state, MediaState::NotBlank);
    log = burnImage(drive, dir + QStringLiteral("/first.iso"));
    expectWellFormed(log, State::Preparing, State::Done);
    expectSameStart(dir + QStringLiteral("/first.iso"), disc);
}

TEST(DiscRecordingBurn, BadImagesAreRefusedBeforeWriting)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("bad"));
    writeFile(dir + QStringLiteral("/empty.iso"), QByteArray());
    const QString disc = dir + QStringLiteral("/disc.img");
    const QList<DriveRef> found = useTestDrives({disc});
    ASSERT_EQ(found.size(), 1);
    // A path that does not exist, a file of zero bytes and a folder all give the same error code.
    const struct
    {
        QString image;
        int code;
    } cases[] = {
        {dir + QStringLiteral("/missing.iso"), SourceUnreadable},
        {dir + QStringLiteral("/empty.iso"), SourceUnreadable},
        {dir, SourceUnreadable}, // a folder
    };
    for (const auto& c : cases) {
        auto burn = Burn::create(found[0]);
        // The refusal comes back from the call itself, with no status to wait for. The job stays
        // Idle and the drive is not left busy, so the next round can use the same drive.
        const Host::Result<void> started = burn->writeImage(c.image);
        ASSERT_FALSE(started) << c.image.toStdString();
        EXPECT_EQ(started.error().code, c.code) << c.image.toStdString();
        EXPECT_EQ(started.error().domain, QLatin1String(errorDomain));
        EXPECT_EQ(burn->status().state, State::Idle);
        EXPECT_FALSE(found[0]->isBusy());
    }
    // The pseudo-disc is made by writing to it, so its absence shows that none of the refused
    // images got that far.
    EXPECT_FALSE(QFileInfo::exists(disc));

    const struct
    {
        QStringList paths;
        int code;
    } layouts[] = {
        {{}, SourceUnreadable},
        {{dir + QStringLiteral("/missing.txt")}, SourceUnreadable},
        {{dir + QStringLiteral("/empty.iso"), QString()}, SourceUnreadable},
    };
    // Covers an empty list, a missing path and a list containing an empty path; the last one shows
    // that an existing file beside it does not rescue the layout.
    for (const auto& c : layouts) {
        auto burn = Burn::create(found[0]);
        const Host::Result<void> started = burn->writeFiles({QStringLiteral("X"), c.paths});
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error().code, c.code) << started.error().message.toStdString();
    }
    // Without a drive, create gives a null object, so the mistake shows before there is a job to
    // start.
    EXPECT_FALSE(Burn::create(nullptr));
    EXPECT_FALSE(Erase::create(nullptr));
}

// A big sparse file written slowly (pseudo-drives keep to the requested
// speed), so that a cancel or a change lands while the data flows.
QString makeSlowSource(const QString& path, qint64 bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_TRUE(file.resize(bytes));
    return path;
}

TEST(DiscRecordingBurn, CancelStopsTheBurnAndFreesTheDrive)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("cancel"));
    const QString image = makeSlowSource(dir + QStringLiteral("/big.iso"), 64 << 20);
    const QList<DriveRef> found = useTestDrives({dir + QStringLiteral("/disc.img")});
    ASSERT_EQ(found.size(), 1);
    const DriveRef drive = found[0];

    StatusLog log;
    auto burn = Burn::create(drive);
    burn->setRequestedSpeed(kDVDSpeed1x);
    burn->setStatusHandler(log.handler());
    // Cancels from inside the status handler, so cancel must work when called from there. Writing
    // can be reported again before the job stops, so it must also bear repeated calls.
    log.onStatus = [&burn](const Status& status) {
        if (status.state == State::Writing)
            burn->cancel();
    };
    // The start returns while the burn goes on. The checks up to the wait below rely on this: the
    // event loop has not run yet, so the hook has had no chance to cancel.
    ASSERT_TRUE(burn->writeImage(image));
    EXPECT_TRUE(drive->isBusy());

    // While it runs: a second job is refused and the media state is the one
    // seen at the start.
    auto second = Burn::create(drive);
    const Host::Result<void> refused = second->writeImage(image);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, DriveBusy);
    EXPECT_EQ(mediaOf(drive).state, MediaState::Blank);

    ASSERT_TRUE(log.waitForEnd(30'000));
    expectWellFormed(log, State::Preparing, State::Cancelled);
    EXPECT_EQ(burn->status().state, State::Cancelled);
    // A zero timeout still gives true, because the job has already ended and there is nothing to
    // wait for.
    EXPECT_TRUE(burn->waitForEnd(0));
    EXPECT_FALSE(drive->isBusy());
    // Taking the drive shows that the burn gave up its hold; it is released again so that the
    // third burn can start.
    ASSERT_TRUE(drive->acquire());
    drive->release();

    // Dropping a running burn cancels it and waits for the drive.
    StatusLog dropped;
    auto third = Burn::create(drive);
    third->setRequestedSpeed(kDVDSpeed1x);
    third->setStatusHandler(dropped.handler());
    ASSERT_TRUE(third->writeImage(image));
    // Waits until data is being written, so that the object is dropped in the middle of a burn and
    // not during preparation.
    ASSERT_TRUE(TestEnvironment::processEventsUntil(
        [&dropped] { return !dropped.seen.isEmpty() && dropped.seen.last().state == State::Writing; },
        30'000));
    // The drive must be free as soon as this returns, so the destructor has to wait for the burn
    // to stop.
    third.reset();
    EXPECT_FALSE(drive->isBusy());
    // Gives any status still queued for the main thread a chance to arrive; without it the next
    // check would pass even if a late Cancelled were pending.
    QCoreApplication::processEvents();
    EXPECT_FALSE(dropped.ended()); // no handler calls after the object is gone
}

// ---- data discs --------------------------------------------------------------------------------

TEST(DiscRecordingData, FilesAndFoldersLandAtTheRootUnderTheVolumeId)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("data"));
    const QString src = dir + QStringLiteral("/src");
    // Three files named a.txt come from different folders. All of them go to the root of the disc,
    // where the names collide.
    writeFile(src + QStringLiteral("/a.txt"), "first a");
    writeFile(src + QStringLiteral("/other/a.txt"), "second a");
    writeFile(src + QStringLiteral("/third/a.txt"), "third a");
    writeFile(src + QStringLiteral("/b.bin"), patternBytes(300'000, 5));
    writeFile(src + QStringLiteral("/Folder/top.txt"), "top");
    writeFile(src + QStringLiteral("/Folder/sub/deep.bin"), patternBytes(70'000, 9));
    // The target is relative to Folder and points outside it, so on the disc it resolves to the
    // b.bin at the root.
    ASSERT_EQ(::symlink("../b.bin", QFile::encodeName(src + QStringLiteral("/Folder/link.bin")).constData()),
              0);
    const QString disc = dir + QStringLiteral("/disc.img");
    const QList<DriveRef> found = useTestDrives({disc});
    ASSERT_EQ(found.size(), 1);

    // At 35 characters with one outside ASCII, the name is longer than the 32 characters a primary
    // ISO 9660 volume ID can hold, so volumeIdForName has to change it.
    const QString volumeName = QStringLiteral("Family Photos 2024 \u00c4 Summer Edition");
    // The order decides the numbering: src/a.txt keeps its name, other/a.txt becomes "a (2).txt"
    // and third/a.txt becomes "a (3).txt".
    DataLayout layout{volumeName,
                      {src + QStringLiteral("/a.txt"), src + QStringLiteral("/b.bin"),
                       src + QStringLiteral("/Folder"), src + QStringLiteral("/other/a.txt"),
                       src + QStringLiteral("/third/a.txt")}};
    StatusLog log;
    auto burn = Burn::create(found[0]);
    burn->setStatusHandler(log.handler());
    const Host::Result<void> started = burn->writeFiles(layout);
    ASSERT_TRUE(started) << started.error().toString().toStdString();
    ASSERT_TRUE(log.waitForEnd());
    expectWellFormed(log, State::Preparing, State::Done);
    EXPECT_EQ(mediaOf(found[0]).state, MediaState::NotBlank);

    // Rock Ridge, as xorriso lists it.
    const ToolRun listing =
        runTool(QStringLiteral("/usr/bin/xorriso"),
                {QStringLiteral("-indev"), QStringLiteral("stdio:") + disc, QStringLiteral("-pvd_info"),
                 QStringLiteral("-ls"), QStringLiteral("/*")});
    ASSERT_EQ(listing.exitCode, 0) << listing.output.toStdString();
    const QString text = QString::fromUtf8(listing.output);
    // The expected text is worked out with the library's own function, so this checks that the
    // burn uses that ID, not how a name is shortened.
    EXPECT_TRUE(text.contains(QStringLiteral("Volume Id    : ") + volumeIdForName(volumeName)))
        << text.toStdString();
    // The quotes and the leading slash are part of the search, so a longer name or a file deeper
    // in the tree can't match by accident.
    for (const char* name : {"'/a.txt'", "'/a (2).txt'", "'/a (3).txt'", "'/b.bin'", "'/Folder'"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(name))) << name << "\n" << text.toStdString();

    // Joliet, as a Windows reader would see it.
    const ToolRun joliet = runTool(QStringLiteral("/usr/bin/isoinfo"),
                                   {QStringLiteral("-J"), QStringLiteral("-f"), QStringLiteral("-i"), disc});
    for (const char* path : {"/a (2).txt", "/Folder/sub/deep.bin"})
        EXPECT_TRUE(joliet.output.contains(path)) << path << "\n" << joliet.output.toStdString();

    // Contents by checksum, extracted by xorriso.
    const QString out = dir + QStringLiteral("/out");
    // xorriso needs -osirrox on before it will copy files out of an image to the local disk.
    const ToolRun extract =
        runTool(QStringLiteral("/usr/bin/xorriso"),
                {QStringLiteral("-osirrox"), QStringLiteral("on"), QStringLiteral("-indev"),
                 QStringLiteral("stdio:") + disc, QStringLiteral("-extract"), QStringLiteral("/"), out});
    ASSERT_EQ(extract.exitCode, 0) << extract.output.toStdString();
    const struct
    {
        const char* onDisc;
        const char* source;
    } files[] = {
        {"a.txt", "a.txt"},
        {"a (2).txt", "other/a.txt"},
        {"a (3).txt", "third/a.txt"},
        {"b.bin", "b.bin"},
        {"Folder/top.txt", "Folder/top.txt"},
        {"Folder/sub/deep.bin", "Folder/sub/deep.bin"},
    };
    // The numbered names are matched to their sources here; a listing alone would not reveal two
    // a.txt files with swapped contents.
    for (const auto& f : files)
        EXPECT_EQ(sha1Of(out + QLatin1Char('/') + QString::fromUtf8(f.onDisc)),
                  sha1Of(src + QLatin1Char('/') + QString::fromUtf8(f.source)))
            << f.onDisc;
    // Links inside folders stay links.
    EXPECT_EQ(QFileInfo(out + QStringLiteral("/Folder/link.bin")).symLinkTarget(),
              out + QStringLiteral("/b.bin"));
}

TEST(DiscRecordingData, AFileTruncatedDuringTheBurnFailsIt)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("changed"));
    const QString big = makeSlowSource(dir + QStringLiteral("/big.bin"), 64 << 20);
    writeFile(dir + QStringLiteral("/small.txt"), "small");
    const QList<DriveRef> found = useTestDrives({dir + QStringLiteral("/disc.img")});
    ASSERT_EQ(found.size(), 1);

    StatusLog log;
    auto burn = Burn::create(found[0]);
    burn->setRequestedSpeed(kDVDSpeed1x);
    burn->setStatusHandler(log.handler());
    // Once data flows, only the first few megabytes can have been read.
    bool truncated = false;
    // Cuts the file from 64 MiB to 4096 bytes at the first Writing status. The flag prevents
    // further cuts, but a failed attempt is tried again at the next status.
    log.onStatus = [&](const Status& status) {
        if (status.state == State::Writing && !truncated)
            truncated = ::truncate(QFile::encodeName(big).constData(), 4096) == 0;
    };
    ASSERT_TRUE(burn->writeFiles({QStringLiteral("CHANGED"), {dir + QStringLiteral("/small.txt"), big}}));
    ASSERT_TRUE(log.waitForEnd(60'000));
    // Shows that the cut really happened, so the failure checked next has its intended cause.
    EXPECT_TRUE(truncated);
    expectWellFormed(log, State::Preparing, State::Failed);
    EXPECT_EQ(log.last().errorCode, SourceChanged);
    // The disc holds two source files, so the message must give the path of the one that changed.
    EXPECT_TRUE(log.last().errorText.contains(big)) << log.last().errorText.toStdString();
    EXPECT_FALSE(found[0]->isBusy());
}

// ---- no space: a 1 MiB tmpfs in a private mount namespace ---------------------------------------

const char* const kTinyMountVariable = "BRENNOW_DR_TINY_MOUNT";
// The child process gets its paths through these two variables, as a test body takes no arguments.
const char* const kTinyImageVariable = "BRENNOW_DR_TINY_IMAGE";

TEST(DiscRecordingNoSpace, TooSmallMediumIsReportedBeforeWriting)
{
    const QString unshare = QStringLiteral("/usr/bin/unshare");
    // Finding the tool is not enough, since the system may forbid new namespaces; a trial run of
    // /bin/true settles it, and the test is skipped if that fails.
    if (!QFileInfo(unshare).isExecutable() ||
        runTool(unshare, {QStringLiteral("-Urm"), QStringLiteral("/bin/true")}).exitCode != 0)
        GTEST_SKIP() << "user and mount namespaces are not allowed here (unshare -Urm failed)";
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("nospace"));
    const QString mountPoint = dir + QStringLiteral("/tiny");
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    const QString image = dir + QStringLiteral("/two-mib.iso");
    writeFile(image, patternBytes(2 << 20, 3));

    // Starts this same test program again in new user and mount namespaces, where it is mapped to
    // root and may mount a tmpfs. The mount is private to the child. The disabled test runs
    // because both the filter and the extra flag ask for it.
    const ToolRun child =
        runTool(unshare,
                {QStringLiteral("-Urm"), QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=DiscRecordingNoSpace.DISABLED_InsideNamespace")},
                {{QString::fromLatin1(kTinyMountVariable), mountPoint},
                 {QString::fromLatin1(kTinyImageVariable), image}});
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    // An exit code of 0 also results when the filter matches nothing or the inner test skips
    // itself, so the line that counts one passed test is required too.
    EXPECT_TRUE(child.output.contains("[  PASSED  ] 1 test")) << child.output.toStdString();
}

// Runs only in the child the test above starts.
TEST(DiscRecordingNoSpace, DISABLED_InsideNamespace)
{
    const QString mountPoint = qEnvironmentVariable(kTinyMountVariable);
    const QString image = qEnvironmentVariable(kTinyImageVariable);
    // Someone may run the disabled tests directly; without the paths there is nowhere to mount, so
    // the test skips.
    if (mountPoint.isEmpty() || image.isEmpty())
        GTEST_SKIP() << "runs inside TooSmallMediumIsReportedBeforeWriting";
    // Mounted before the drive is listed, so that disc.img lies on the small file system and its
    // free space is what the drive reports. The image stays outside, as its 2 MiB would not fit.
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=1m"), 0)
        << std::strerror(errno);
    const QList<DriveRef> found = useTestDrives({mountPoint + QStringLiteral("/disc.img")});
    ASSERT_EQ(found.size(), 1);

    const MediaInfo media = mediaOf(found[0]);
    EXPECT_EQ(media.state, MediaState::Blank);
    EXPECT_GT(media.freeBlocks, 0);
    // An upper bound, not an exact count: with 2048-byte blocks, 1 MiB gives 512, while the image
    // needs 1024.
    EXPECT_LE(media.freeBlocks, (1 << 20) / kBlockBytes);

    auto burn = Burn::create(found[0]);
    Host::Result<void> started = burn->writeImage(image);
    // The size is compared at the start, so the refusal is a return value and not a Failed status.
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().code, MediumTooSmall) << started.error().message.toStdString();

    // The data disc is laid out (libisofs' writer starts) and then refused.
    burn = Burn::create(found[0]);
    // Here the 2 MiB file is ordinary content of a data disc; its bytes alone exceed the medium,
    // whatever the file system adds.
    started = burn->writeFiles({QStringLiteral("TINY"), {image}});
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().code, MediumTooSmall) << started.error().message.toStdString();
    // The refusal comes after the layout work has begun, so this checks that the late exit also
    // frees the drive.
    EXPECT_FALSE(found[0]->isBusy());
    EXPECT_FALSE(QFileInfo::exists(mountPoint + QStringLiteral("/disc.img")));
}

} // namespace
