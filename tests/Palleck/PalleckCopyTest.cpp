// The copy engine on discs authored by the project: folder and image sources
// copied to folders and checked with cmp and lsdvd, the messages of a copy,
// pause, stop and the failures, each leaving the target as it was.

#include "Palleck/Palleck.h"
#include "TestDiscs.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

// libdvdread leaks what it had read of an optional table it then fails to
// parse, and still opens the IFO: damaged IFOs that are accepted leave those
// bytes behind. Read by LeakSanitizer in the sanitized build.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer matches the pattern against the names in a leak's allocation stack, so a leak
    // that does not pass through libdvdread is still reported. A build without the sanitizer never
    // calls this function.
    return "leak:libdvdread.so\n";
}

namespace {

using namespace std::chrono_literals;

// One callback call as it arrived, with the thread that made it, so that a test can check where
// the messages come from.
struct Event
{
    unsigned int message;
    // The meaning depends on the message: the percentage for DVDCopyProgress, the error code for
    // DVDCopyError, and the title set number for the IFO and VOB messages, where 0 is the video
    // manager.
    long wParam;
    // Read by the tests for DVDCopyCopyingVOB only, where it is the number of the VOB part.
    long lParam;
    std::thread::id thread;
};

// Collects the engine's messages; onMessage runs on the copy thread.
class Recorder
{
public:
    // A static function fits the engine's plain function pointer; the context is the Recorder that
    // start() registers, and it must outlive the copy that reports to it.
    static int callback(void* context, unsigned int message, long wParam, long lParam)
    {
        static_cast<Recorder*>(context)->add(Event{message, wParam, lParam, std::this_thread::get_id()});
        return 1;
    }

    // Set it before the copy starts, because the copy thread reads it without taking the lock.
    std::function<void(const Event&)> onMessage;

    void add(const Event& event)
    {
        // The hook runs before the event is stored and outside the lock. A pause made in the hook
        // has therefore already been requested when a waiting test sees the event, and a hook that
        // blocks does not keep the test from reading events().
        if (onMessage)
            onMessage(event);
        std::lock_guard lock(mutex_);
        events_.push_back(event);
        changed_.notify_all();
    }

    // Waits until the condition holds for the events so far, including those that came before the
    // call; false means the limit ran out. The condition runs with the mutex held, so it must use
    // the vector it is given and not call events(), which would lock the same mutex again.
    bool waitFor(const std::function<bool(const std::vector<Event>&)>& condition,
                 std::chrono::milliseconds limit = 60s)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return condition(events_); });
    }

    bool waitForEnd(std::chrono::milliseconds limit = 60s)
    {
        return waitFor([](const std::vector<Event>& events) { return ended(events); }, limit);
    }

    // Looks at the last event only, which works because the done or error message closes a copy.
    // With no events yet the copy has not ended.
    static bool ended(const std::vector<Event>& events)
    {
        return !events.empty() &&
               (events.back().message == DVDCopyDone || events.back().message == DVDCopyError);
    }

    // Returns a copy taken under the lock, so a test can walk through it while the copy thread
    // goes on adding.
    std::vector<Event> events()
    {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
};

// Owns one engine handle, so an ASSERT that leaves the test early still destroys it.
struct CopyHandle
{
    HDVDCOPY handle = DVDCopyCreate();
    ~CopyHandle() { DVDCopyDestroy(handle); }
};

// The wide strings are held in locals because the engine gets bare pointers, which must stay valid
// for the whole call.
bool setTask(HDVDCOPY handle, const QString& source, const QString& target)
{
    const std::wstring from = source.toStdWString();
    const std::wstring to = target.toStdWString();
    return DVDCopySetTask(handle, from.c_str(), to.c_str());
}

// The callback goes in before the start, otherwise the first messages could be lost. A refused
// task returns false and nothing is started.
bool start(HDVDCOPY handle, Recorder& recorder, const QString& source, const QString& target)
{
    DVDCopySetCallBack(handle, &Recorder::callback, &recorder);
    return setTask(handle, source, target) && DVDCopyStart(handle);
}

// Hidden entries are included so that a leftover dot file shows up too, and sorting by name makes
// two folders comparable as lists. A folder that does not exist gives an empty list.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The copy has exactly the reference's files with the same bytes.
void expectSameFiles(const QString& referenceVideoTs, const QString& copyVideoTs)
{
    const QStringList names = entries(referenceVideoTs);
    // This does not end the function when it fails, so the loop below still names each reference
    // file that is absent or different.
    EXPECT_EQ(entries(copyVideoTs), names);
    for (const QString& name : names)
        EXPECT_TRUE(
            TestDiscs::sameBytes(QDir(referenceVideoTs).filePath(name), QDir(copyVideoTs).filePath(name)))
            << name.toStdString();
}

// The exit code is not looked at; the caller counts the titles in the listing, and a failed run
// has too few of them.
QString lsdvd(const QString& videoTs)
{
    QString out;
    TestDiscs::run(QStringLiteral("/usr/bin/lsdvd"), {videoTs}, &out);
    return out;
}

// Gives 0 when the last event is not an error, which covers a copy still running, one that is
// done, and an empty list.
int lastError(const std::vector<Event>& events)
{
    return !events.empty() && events.back().message == DVDCopyError ? static_cast<int>(events.back().wParam)
                                                                    : 0;
}

// Without CAP_DAC_OVERRIDE, for threads started while it lives: root would
// otherwise write into a read-only folder.
class NoFileOverride
{
public:
    // Linux keeps capabilities per thread, and a new thread inherits those of its creator. A copy
    // thread started while this object lives stays without the override, even after the destructor
    // has given it back to the calling thread.
    NoFileOverride()
    {
        // Version 3 of the header describes 64 capabilities as two blocks of 32 bits, hence the
        // arrays of two.
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        // All three capabilities have numbers below 32, so they sit in the first block. Only the
        // effective set is lowered; the permitted set keeps them, and that is what lets the
        // destructor raise them again.
        lowered[0].effective &=
            ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        active_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~NoFileOverride()
    {
        // Restores only after a successful change, so a failed capget never leads to writing the
        // zeroed saved_ back.
        if (active_)
            syscall(SYS_capset, &header_, saved_);
    }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

} // namespace

struct SourceCase
{
    const char* name;
    // Makes the source in work; gives the path to copy and the VIDEO_TS it must equal.
    std::function<std::pair<QString, QString>(const QString& work)> make;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in place of the
// bytes of the object.
void PrintTo(const SourceCase& c, std::ostream* out)
{
    *out << c.name;
}

class PalleckCopySource : public ::testing::TestWithParam<SourceCase>
{
};

// Runs one complete copy per source, then checks the result on disk and after that the order of
// the recorded messages. The expectations are the same for each source, apart from the extra part
// of the split VOB.
TEST_P(PalleckCopySource, CopiesEveryFileAsItIsOnTheDisc)
{
    ASSERT_FALSE(TestDiscs::authoredFolder().isEmpty());
    QTemporaryDir work;
    const auto [source, reference] = GetParam().make(work.path());
    ASSERT_FALSE(source.isEmpty());
    // Neither out nor copy exists yet, so the engine has to create both levels.
    const QString target = work.filePath(QStringLiteral("out/copy"));

    CopyHandle copy;
    Recorder recorder;
    ASSERT_TRUE(start(copy.handle, recorder, source, target));
    ASSERT_TRUE(recorder.waitForEnd());
    const std::vector<Event> events = recorder.events();
    ASSERT_EQ(events.back().message, DVDCopyDone) << DVDCopyLastError(copy.handle);
    EXPECT_STREQ(DVDCopyLastError(copy.handle), "");

    expectSameFiles(reference, QDir(target).filePath(QStringLiteral("VIDEO_TS")));
    // The source that is a bare VIDEO_TS path names no AUDIO_TS, yet the copy must have one.
    EXPECT_TRUE(QFileInfo(QDir(target).filePath(QStringLiteral("AUDIO_TS"))).isDir());
    // The exact list also rules out temporary files left beside the two folders.
    EXPECT_EQ(entries(target), QStringList({QStringLiteral("AUDIO_TS"), QStringLiteral("VIDEO_TS")}));
    const QString listing = lsdvd(QDir(target).filePath(QStringLiteral("VIDEO_TS")));
    static const QRegularExpression title(QStringLiteral("^Title: \\d+, Length: 00:00:02"),
                                          QRegularExpression::MultilineOption);
    // The authored disc has three titles of two seconds. The multiline option lets the anchor
    // match at the start of each line, so every title line counts once.
    EXPECT_EQ(listing.count(title), 3) << listing.toStdString();

    // Messages: reading, started, the files in disc order, progress up to 100, done.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0].message, DVDCopyReadingIFO);
    // Three is also the number of IFOs in the expected list below: the manager and title sets 1
    // and 2.
    EXPECT_EQ(events[0].wParam, 3);
    EXPECT_EQ(events[1].message, DVDCopyStarted);
    std::vector<std::pair<unsigned, long>> files;
    // Starting below zero lets a first report of 0 pass the strictly rising check.
    long lastPercent = -1;
    for (const Event& event : events) {
        // Every message must come from one and the same thread, and that thread must not be the
        // test's.
        EXPECT_NE(event.thread, std::this_thread::get_id());
        EXPECT_EQ(event.thread, events[0].thread);
        if (event.message == DVDCopyProgress) {
            EXPECT_GT(event.wParam, lastPercent);
            lastPercent = event.wParam;
        } else if (event.message == DVDCopyCopyingIFO || event.message == DVDCopyCopyingMenuVOB) {
            files.emplace_back(event.message, event.wParam);
        } else if (event.message == DVDCopyCopyingVOB) {
            // Title set and part are folded into one number, so part 1 of title set 2 becomes 21.
            // This stays unambiguous because DVD-Video names VOB parts with a single digit.
            files.emplace_back(event.message, event.wParam * 10 + event.lParam);
        }
    }
    EXPECT_EQ(lastPercent, 100);
    // The report of 100 must come directly before the done message, with nothing between them.
    EXPECT_EQ(events[events.size() - 2].message, DVDCopyProgress);
    // Title set 2 has no menu VOB entry, so this also checks that no message is sent for a menu
    // that is not on the disc.
    const std::vector<std::pair<unsigned, long>> expected = {
        {DVDCopyCopyingIFO, 0},     {DVDCopyCopyingMenuVOB, 0}, {DVDCopyCopyingIFO, 1},
        {DVDCopyCopyingMenuVOB, 1}, {DVDCopyCopyingVOB, 11},    {DVDCopyCopyingIFO, 2},
        {DVDCopyCopyingVOB, 21}};
    // Only the split source has this file; its second part adds 22 to the end of the list.
    if (QFileInfo::exists(QDir(reference).filePath(QStringLiteral("VTS_02_2.VOB")))) {
        auto withSecondPart = expected;
        withSecondPart.emplace_back(DVDCopyCopyingVOB, 22);
        EXPECT_EQ(files, withSecondPart);
    } else {
        EXPECT_EQ(files, expected);
    }
}

namespace {

QString authoredVideoTs()
{
    return QDir(TestDiscs::authoredFolder()).filePath(QStringLiteral("VIDEO_TS"));
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Sources, PalleckCopySource,
    ::testing::Values(
        SourceCase{"FolderHoldingVideoTs",
                   [](const QString&) { return std::pair(TestDiscs::authoredFolder(), authoredVideoTs()); }},
        SourceCase{"VideoTsFolder",
                   [](const QString&) { return std::pair(authoredVideoTs() + "/", authoredVideoTs()); }},
        SourceCase{"IsoImage",
                   [](const QString&) { return std::pair(TestDiscs::authoredImage(), authoredVideoTs()); }},
        // A title VOB in two parts, as a disc splits them at 1 GiB: the parts keep their sizes.
        SourceCase{"SplitTitleVob",
                   [](const QString& work) {
                       const QString folder = TestDiscs::copyOfFolder(work, QStringLiteral("split"));
                       const QString videoTs = QDir(folder).filePath(QStringLiteral("VIDEO_TS"));
                       QFile whole(QDir(videoTs).filePath(QStringLiteral("VTS_02_1.VOB")));
                       if (!whole.open(QIODevice::ReadWrite))
                           return std::pair(QString(), QString());
                       // The whole VOB is in memory before the file is cut, since the second part
                       // is taken from it.
                       const QByteArray data = whole.readAll();
                       QFile second(QDir(videoTs).filePath(QStringLiteral("VTS_02_2.VOB")));
                       // The first part keeps 400 sectors of 2048 bytes, 819200 bytes, and the
                       // rest goes to the second part. A copy that joined the parts or split them
                       // elsewhere would differ in size. Both files are flushed when the lambda
                       // returns, before the copy reads them.
                       if (!second.open(QIODevice::WriteOnly) || second.write(data.mid(400 * 2048)) < 0 ||
                           !whole.resize(400 * 2048))
                           return std::pair(QString(), QString());
                       return std::pair(folder, videoTs);
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// A copy held by pause and then stopped reports a stop and removes only what it wrote.
TEST(PalleckCopy, StopRemovesWhatTheCopyWroteAndKeepsWhatWasThere)
{
    ASSERT_FALSE(TestDiscs::authoredFolder().isEmpty());
    for (const bool targetHadFiles : {false, true}) {
        SCOPED_TRACE(targetHadFiles ? "target with an earlier VIDEO_TS" : "new target");
        QTemporaryDir work;
        // Two new levels, so that the stop has to remove the parent folder it created as well as
        // the target.
        const QString target = work.filePath(QStringLiteral("new/copy"));
        // The copy writes a file of this very name, so finding the old text afterwards shows that
        // a stopped copy does not cost the user an existing file.
        const QString earlier = QDir(target).filePath(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO"));
        if (targetHadFiles) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(earlier).path()));
            QFile file(earlier);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("earlier");
        }

        CopyHandle copy;
        Recorder recorder;
        // Hold the copy at its first progress past 0, with files half written.
        recorder.onMessage = [&](const Event& event) {
            // This runs on the copy thread. Progress above 0 means that some data has been copied,
            // so the stop has something to clean up.
            if (event.message == DVDCopyProgress && event.wParam > 0)
                DVDCopyPause(copy.handle);
        };
        ASSERT_TRUE(start(copy.handle, recorder, TestDiscs::authoredFolder(), target));
        ASSERT_TRUE(recorder.waitFor([](const auto& events) {
            return std::any_of(events.begin(), events.end(), [](const Event& event) {
                return event.message == DVDCopyProgress && event.wParam > 0;
            });
        }));
        // Gives a copy that ignored the pause time to go on and finish, which the next check would
        // notice.
        std::this_thread::sleep_for(100ms);
        EXPECT_FALSE(Recorder::ended(recorder.events()));

        // The events and the target are read straight after this call without waiting, so the stop
        // must return only when the copy thread has reported its end and cleaned up.
        EXPECT_TRUE(DVDCopyStop(copy.handle));
        const std::vector<Event> events = recorder.events();
        EXPECT_EQ(lastError(events), DVDCopyErrorStopped);
        EXPECT_FALSE(QString::fromUtf8(DVDCopyLastError(copy.handle)).isEmpty());
        // Nothing is running any more, so a second stop has to say so.
        EXPECT_FALSE(DVDCopyStop(copy.handle));
        if (targetHadFiles) {
            // The exact lists show that no AUDIO_TS and no other new file stayed behind.
            EXPECT_EQ(entries(target), QStringList{QStringLiteral("VIDEO_TS")});
            EXPECT_EQ(entries(QFileInfo(earlier).path()), QStringList{QStringLiteral("VIDEO_TS.IFO")});
            QFile file(earlier);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("earlier"));
        } else {
            EXPECT_FALSE(QFileInfo::exists(work.filePath(QStringLiteral("new"))));
        }
    }
}

TEST(PalleckCopy, PausedCopyWaitsAndResumesToTheEnd)
{
    ASSERT_FALSE(TestDiscs::authoredFolder().isEmpty());
    QTemporaryDir work;
    CopyHandle copy;
    Recorder recorder;
    recorder.onMessage = [&](const Event& event) {
        if (event.message == DVDCopyStarted) {
            EXPECT_TRUE(DVDCopyPause(copy.handle));
        }
    };
    ASSERT_TRUE(start(copy.handle, recorder, TestDiscs::authoredImage(), work.path()));
    // The second event is DVDCopyStarted, and its hook has asked for the pause before the event is
    // counted here.
    ASSERT_TRUE(recorder.waitFor([](const auto& events) { return events.size() >= 2; }));
    std::this_thread::sleep_for(200ms);
    const size_t heldAt = recorder.events().size();
    EXPECT_FALSE(Recorder::ended(recorder.events()));
    // A paused copy still occupies its handle.
    EXPECT_FALSE(DVDCopyStart(copy.handle)) << "a second start while the copy runs";

    EXPECT_TRUE(DVDCopyResume(copy.handle));
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_GT(recorder.events().size(), heldAt);
    EXPECT_EQ(recorder.events().back().message, DVDCopyDone);
    expectSameFiles(authoredVideoTs(), work.filePath(QStringLiteral("VIDEO_TS")));

    // The handle copies again once the first copy has ended.
    QTemporaryDir second;
    // The new recorder replaces the first one as callback, so the two copies' events do not mix.
    Recorder again;
    ASSERT_TRUE(start(copy.handle, again, TestDiscs::authoredFolder(), second.path()));
    ASSERT_TRUE(again.waitForEnd());
    EXPECT_EQ(again.events().back().message, DVDCopyDone);
}

TEST(PalleckCopy, DestroyDuringACopyStopsIt)
{
    ASSERT_FALSE(TestDiscs::authoredFolder().isEmpty());
    QTemporaryDir work;
    const QString target = work.filePath(QStringLiteral("copy"));
    // A bare handle, because the test destroys it itself; CopyHandle would destroy it a second
    // time.
    HDVDCOPY handle = DVDCopyCreate();
    Recorder recorder;
    recorder.onMessage = [&](const Event& event) {
        if (event.message == DVDCopyStarted)
            DVDCopyPause(handle);
    };
    ASSERT_TRUE(start(handle, recorder, TestDiscs::authoredFolder(), target));
    ASSERT_TRUE(recorder.waitFor([](const auto& events) { return events.size() >= 2; }));
    // The copy is paused at this point, so destroying must wake it instead of waiting forever. It
    // must also return only after the stop has been reported and the target removed, since both
    // are checked at once.
    DVDCopyDestroy(handle);
    EXPECT_EQ(lastError(recorder.events()), DVDCopyErrorStopped);
    EXPECT_FALSE(QFileInfo::exists(target));
}

struct FailureCase
{
    const char* name;
    // The error code expected in the wParam of the closing DVDCopyError event.
    int code;
    const char* messagePart; // in DVDCopyLastError
    // Makes the source (and may prepare the target); empty: the test fails.
    std::function<QString(const QString& work, const QString& target)> make;
    // Starts the copy without the file capabilities, as a run by root would not be held back by
    // the folder's permissions.
    bool readOnlyTarget = false;
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class PalleckCopyFailure : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(PalleckCopyFailure, ReportsTheCodeAndLeavesTheTargetAsItWas)
{
    ASSERT_FALSE(TestDiscs::authoredFolder().isEmpty());
    const FailureCase& c = GetParam();
    QTemporaryDir work;
    const QString target = work.filePath(QStringLiteral("target"));
    const QString source = c.make(work.path(), target);
    ASSERT_FALSE(source.isEmpty());
    // Taken after make(), which may have created the target as part of the case.
    const bool targetExisted = QFileInfo::exists(target);

    CopyHandle copy;
    Recorder recorder;
    {
        // The guard covers only the start, in which the copy thread is created and inherits the
        // lowered rights. The test thread has its own back before it waits and cleans up.
        std::unique_ptr<NoFileOverride> lowered;
        if (c.readOnlyTarget)
            lowered = std::make_unique<NoFileOverride>();
        ASSERT_TRUE(start(copy.handle, recorder, source, target));
    }
    ASSERT_TRUE(recorder.waitForEnd());
    const std::vector<Event> events = recorder.events();
    EXPECT_EQ(lastError(events), c.code);
    EXPECT_NE(std::string(DVDCopyLastError(copy.handle)).find(c.messagePart), std::string::npos)
        << DVDCopyLastError(copy.handle);
    // Every case here must fail during the reading phase, so the started message may not appear at
    // all.
    for (const Event& event : events)
        EXPECT_NE(event.message, DVDCopyStarted) << "the failure is found before anything is written";
    EXPECT_EQ(QFileInfo::exists(target), targetExisted);
    // A target that was there must still be there and still be empty.
    if (targetExisted) {
        EXPECT_TRUE(entries(target).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PalleckCopyFailure,
    ::testing::Values(
        FailureCase{"MissingSource", DVDCopyErrorNotDVD, "no readable DVD-Video",
                    [](const QString& work, const QString&) { return work + "/nothing-here"; }},
        FailureCase{"FolderWithoutVideoTs", DVDCopyErrorNotDVD, "no readable DVD-Video",
                    [](const QString& work, const QString&) {
                        QDir(work).mkdir(QStringLiteral("empty"));
                        return work + "/empty";
                    }},
        FailureCase{"ImageOfNoDvd", DVDCopyErrorNotDVD, "no readable DVD-Video",
                    [](const QString& work, const QString&) {
                        QFile file(work + "/fake.iso");
                        if (!file.open(QIODevice::WriteOnly))
                            return QString();
                        // These are 256 full sectors of the same letter, so the image has data to
                        // read and must be refused for its content.
                        file.write(QByteArray(512 * 1024, 'x'));
                        return file.fileName();
                    }},
        FailureCase{"TitleSetIfoAndBackupUnreadable", DVDCopyErrorIFORead, "VTS_02_0.IFO",
                    [](const QString& work, const QString&) {
                        const QString folder = TestDiscs::copyOfFolder(work, QStringLiteral("broken"));
                        // The IFO and its BUP both lose their first 64 bytes, including the
                        // identifier, so neither is left to read from. Opening for reading and
                        // writing keeps the rest of each file, which opening for writing alone
                        // would truncate.
                        for (const char* name : {"/VIDEO_TS/VTS_02_0.IFO", "/VIDEO_TS/VTS_02_0.BUP"}) {
                            QFile file(folder + QLatin1String(name));
                            if (!file.open(QIODevice::ReadWrite))
                                return QString();
                            file.write(QByteArray(64, '\0'));
                        }
                        return folder;
                    }},
        FailureCase{"EncryptedFolder", DVDCopyErrorNotDVD, "encrypted (CSS)",
                    [](const QString& work, const QString&) {
                        const QString folder = TestDiscs::copyOfFolder(work, QStringLiteral("css"));
                        // A count of 0 means that no pack was scrambled; the empty path then fails
                        // the test instead of letting it run on a plain disc.
                        return TestDiscs::scrambleVob(folder + "/VIDEO_TS/VTS_02_1.VOB") > 0 ? folder
                                                                                             : QString();
                    }},
        FailureCase{"EncryptedImage", DVDCopyErrorNotDVD, "encrypted (CSS)",
                    [](const QString& work, const QString&) {
                        const QString folder = TestDiscs::copyOfFolder(work, QStringLiteral("css"));
                        const QString iso = work + "/css.iso";
                        // The VOB is scrambled before the image is built, so that the image
                        // contains the scrambled packs.
                        return TestDiscs::scrambleVob(folder + "/VIDEO_TS/VTS_01_1.VOB") > 0 &&
                                       TestDiscs::makeImage(folder, iso)
                                   ? iso
                                   : QString();
                    }},
        FailureCase{"ReadOnlyTarget", DVDCopyErrorNoPermission, "target",
                    [](const QString&, const QString& target) {
                        // Everyone may read and enter the folder but nobody may write to it. If it
                        // cannot be made so, the case fails as a setup error.
                        if (!QDir().mkpath(target) ||
                            !QFile::setPermissions(target, QFile::ReadOwner | QFile::ExeOwner |
                                                               QFile::ReadGroup | QFile::ExeGroup |
                                                               QFile::ReadOther | QFile::ExeOther))
                            return QString();
                        return TestDiscs::authoredFolder();
                    },
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

// A scrambled pack past the first sectors is still refused, and nothing of the copy stays.
TEST(PalleckCopy, ScrambledPackLateInAVobEndsTheCopy)
{
    ASSERT_FALSE(TestDiscs::authoredFolder().isEmpty());
    QTemporaryDir work;
    const QString folder = TestDiscs::copyOfFolder(work.path(), QStringLiteral("late"));
    QFile vob(folder + "/VIDEO_TS/VTS_02_1.VOB");
    ASSERT_TRUE(vob.open(QIODevice::ReadWrite));
    // The last 40 sectors, 81920 bytes, start here; all packs before them stay as they were.
    const qint64 packAt = vob.size() - 40 * 2048;
    QByteArray tail = vob.readAll().mid(packAt);
    vob.close();
    // scrambleVob takes a file path, so the tail is moved to a file of its own, scrambled there
    // and written back at the same offset.
    QFile piece(work.filePath(QStringLiteral("tail.vob")));
    ASSERT_TRUE(piece.open(QIODevice::WriteOnly));
    piece.write(tail);
    piece.close();
    ASSERT_GT(TestDiscs::scrambleVob(piece.fileName()), 0);
    ASSERT_TRUE(piece.open(QIODevice::ReadOnly));
    tail = piece.readAll();
    // The mode that reads and writes leaves the start of the VOB in place. Both files were closed
    // first because a QFile that is already open cannot be opened again.
    ASSERT_TRUE(vob.open(QIODevice::ReadWrite) && vob.seek(packAt));
    vob.write(tail);
    vob.close();

    const QString target = work.filePath(QStringLiteral("target"));
    CopyHandle copy;
    Recorder recorder;
    ASSERT_TRUE(start(copy.handle, recorder, folder, target));
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(lastError(recorder.events()), DVDCopyErrorNotDVD);
    // The text is compared in full, so a late find must be explained just as clearly as one made
    // before the copy starts.
    EXPECT_STREQ(DVDCopyLastError(copy.handle),
                 "The disc is encrypted (CSS); encrypted discs cannot be copied.");
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST(PalleckCopy, RefusesCallsWithoutATask)
{
    // A null handle is harmless.
    DVDCopySetCallBack(nullptr, nullptr, nullptr);
    EXPECT_FALSE(DVDCopyStart(nullptr));
    EXPECT_FALSE(DVDCopyStop(nullptr));
    EXPECT_STREQ(DVDCopyLastError(nullptr), "");
    DVDCopyDestroy(nullptr);

    CopyHandle copy;
    // Without a task the start fails at once and leaves a message, though no callback has been
    // set.
    EXPECT_FALSE(DVDCopyStart(copy.handle));
    EXPECT_STRNE(DVDCopyLastError(copy.handle), "");
    EXPECT_FALSE(DVDCopyStop(copy.handle));
    EXPECT_FALSE(DVDCopyPause(copy.handle));
    EXPECT_FALSE(DVDCopyResume(copy.handle));
    EXPECT_FALSE(DVDCopySetTask(copy.handle, L"", L"/tmp"));
    EXPECT_FALSE(DVDCopySetTask(copy.handle, L"/tmp", nullptr));
    // A path of 5000 characters is longer than the 4096 bytes Linux allows for one.
    EXPECT_FALSE(DVDCopySetTask(copy.handle, std::wstring(5000, L'a').c_str(), L"/tmp"));
    // A surrogate on its own is no character and has no valid UTF-8 form, so it cannot become a
    // file name.
    const wchar_t surrogate[] = {L'/', static_cast<wchar_t>(0xD800), 0};
    EXPECT_FALSE(DVDCopySetTask(copy.handle, surrogate, L"/tmp"));
    EXPECT_TRUE(DVDCopySetAppPath(copy.handle, L"/usr/bin"));
    EXPECT_FALSE(DVDCopySetAppPath(copy.handle, L""));

    // Setting a task does not look for the source; that it does not exist comes out only when the
    // copy runs.
    EXPECT_TRUE(DVDCopySetTask(copy.handle, L"/nowhere", L"/tmp/palleck-never"));
    // An unsupported mode is refused by the start and not here. Going back to 0 makes the same
    // task startable without setting it again.
    DVDCopySetMode(copy.handle, 2);
    EXPECT_FALSE(DVDCopyStart(copy.handle));
    DVDCopySetMode(copy.handle, 0);
    Recorder recorder;
    DVDCopySetCallBack(copy.handle, &Recorder::callback, &recorder);
    // The start succeeds although the source does not exist, because the copy thread finds that
    // out and reports it through the callback.
    EXPECT_TRUE(DVDCopyStart(copy.handle));
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(lastError(recorder.events()), DVDCopyErrorNotDVD);
}

// Damaged IFOs. libdvdread's own parser frees memory twice or follows
// dangling pointers on many of them (a VIDEO_TS.IFO cut inside its second
// sector is one); the copy engine and the region tool refuse them cleanly, or
// read them where the damage is harmless, from folders and images alike.
namespace {

// The copy of a damaged source: the error code when it is refused before
// anything is written, 0 when it is read through to the start of the copy
// (then stopped, or removed when already whole).
int damagedCopyOutcome(const QString& source, const QString& target)
{
    CopyHandle copy;
    Recorder recorder;
    // EXPECT is used throughout this function because ASSERT needs a function that returns
    // nothing.
    EXPECT_TRUE(start(copy.handle, recorder, source, target));
    const auto hasStarted = [](const std::vector<Event>& events) {
        return std::any_of(events.begin(), events.end(),
                           [](const Event& event) { return event.message == DVDCopyStarted; });
    };
    // Waits for whichever comes first. A refused source ends without the started message, and an
    // accepted one need not be copied to the end.
    EXPECT_TRUE(recorder.waitFor(
        [&](const std::vector<Event>& events) { return Recorder::ended(events) || hasStarted(events); }));
    const bool started = hasStarted(recorder.events());
    // The result may be false when the copy has just finished by itself, so it is not checked.
    if (started)
        DVDCopyStop(copy.handle);
    EXPECT_TRUE(recorder.waitForEnd());
    // The stop may come after the last file: the copy is then whole.
    if (started && recorder.events().back().message == DVDCopyDone)
        QDir(target).removeRecursively();
    // Holds for a refused, a stopped and a removed copy alike, so the callers can use the same
    // target again for the next source.
    EXPECT_FALSE(QFileInfo::exists(target)) << source.toStdString();
    // Once started, the last error is normally the stop made above, which says nothing about the
    // damage, so 0 is given instead.
    return started ? 0 : lastError(recorder.events());
}

// The region tool's exit code: 0 with its line, or 1 with a message; a crash fails.
int damagedRegionExit(const QString& source)
{
    QString out;
    QString err;
    const int code = TestDiscs::run(TestDiscs::brastelProgram(), {source}, &out, &err);
    // Success must come with the region line; any failure must leave the output empty and say why
    // in the error text.
    if (code == 0) {
        EXPECT_TRUE(out.startsWith(QLatin1String("discRegion:"))) << out.toStdString();
    } else {
        EXPECT_EQ(code, 1) << err.toStdString();
        EXPECT_TRUE(out.isEmpty());
        EXPECT_TRUE(err.contains(QLatin1String("no readable DVD-Video"))) << err.toStdString();
    }
    return code;
}

QString videoTsFile(const QString& folder, const char* name)
{
    return QDir(folder).filePath(QStringLiteral("VIDEO_TS/") + QLatin1String(name));
}

// Seeded damage: a few bytes of the header (past the identifier) and many
// in the first bytes of the tables the header points at.
QByteArray damagedIfo(const QByteArray& ifo, unsigned seed)
{
    // The generator is built from the seed alone, so a failing seed named in the trace can be run
    // again with the same damage.
    std::mt19937 random(seed);
    const auto* data = reinterpret_cast<const uchar*>(ifo.constData());
    const bool isManager = ifo.startsWith("DVDVIDEO-VMG");
    // Table start sectors: VMGI_MAT 0xC4..0xDC, VTSI_MAT 0xC8..0xE4.
    std::vector<qsizetype> tables;
    // The pointers are four bytes apart, which makes seven for the manager and eight for a title
    // set.
    for (qsizetype at = isManager ? 0xC4 : 0xC8; at <= (isManager ? 0xDC : 0xE4); at += 4) {
        // A pointer of 0 means that the table is not there. The others count sectors from the
        // start of the IFO, so 3 points to byte 6144. They are read from the undamaged bytes,
        // before any are changed.
        if (const quint32 sector = qFromBigEndian<quint32>(data + at))
            tables.push_back(qsizetype(sector) * 2048);
    }
    QByteArray bytes = ifo;
    for (int i = 0; i < 32; ++i) {
        // The first 4 of the 32 rounds hit the header from byte 12 to 255, and the other 28 hit
        // the first 256 bytes of a randomly chosen table. The IFO must therefore point to at least
        // one table, or the modulo would divide by zero.
        const qsizetype at = i < 4 ? qsizetype(0x0C + random() % (0x100 - 0x0C))
                                   : tables[random() % tables.size()] + qsizetype(random() % 256);
        // A table offset can lie past the end of the file, and such a round changes nothing.
        if (at < bytes.size())
            bytes[at] = char(random());
    }
    return bytes;
}

// Replaces every copy of `from` in the file (an IFO and its BUP in an image).
bool replaceInFile(const QString& path, const QByteArray& from, const QByteArray& to)
{
    QByteArray bytes = TestEnvironment::readFile(path);
    int replaced = 0;
    // The search goes on behind the bytes just replaced, so the new content is never searched.
    // Both contents must have the same length, or everything after them in the image would move
    // away from its sector.
    for (qsizetype at = bytes.indexOf(from); at >= 0; at = bytes.indexOf(from, at + from.size())) {
        bytes.replace(at, from.size(), to);
        ++replaced;
    }
    // Anything but two matches means that the image is not as expected; it is then left unwritten
    // and the caller's ASSERT fails.
    return replaced == 2 && TestEnvironment::writeFile(path, bytes);
}

struct DamagedFile
{
    const char* name;
    int titleSet;
};
// One file for each kind of IFO, since the two have different headers and are refused with
// different codes.
const DamagedFile kDamagedFiles[] = {{"VIDEO_TS.IFO", 0}, {"VTS_01_0.IFO", 1}};

int expectedRefusal(int titleSet)
{
    // Without a readable manager the source does not count as a DVD at all, while a bad title set
    // is an error within a recognised one.
    return titleSet == 0 ? DVDCopyErrorNotDVD : DVDCopyErrorIFORead;
}

} // namespace

TEST(PalleckDamagedIfo, CutShortIsRefusedByTheCopyEngineAndTheRegionTool)
{
    ASSERT_FALSE(TestDiscs::authoredFolder().isEmpty());
    for (const DamagedFile& file : kDamagedFiles) {
        const qint64 full = QFileInfo(videoTsFile(TestDiscs::authoredFolder(), file.name)).size();
        // genisoimage -dvd-video itself refuses the shorter ones.
        const struct
        {
            // The lengths lie around sector borders: 2047 ends just inside the first sector, 2048
            // exactly on its end and 3000 within the second. The last two lack a whole sector and
            // a single byte.
            qint64 length;
            bool asImage;
        } cuts[] = {{0, false},   {1, false},   {2047, false}, {2048, false},       {3000, true},
                    {4095, true}, {4096, true}, {6144, true},  {full - 2048, true}, {full - 1, true}};
        for (const auto& cut : cuts) {
            SCOPED_TRACE(std::string(file.name) + " cut to " + std::to_string(cut.length));
            // A length that is not shorter would make the resize below lengthen the file or leave
            // it whole.
            ASSERT_LT(cut.length, full);
            QTemporaryDir work;
            const QString folder = TestDiscs::copyOfFolder(work.path(), QStringLiteral("disc"));
            // Only the IFO is cut. Its BUP stays whole, and the refusal is expected all the same.
            ASSERT_TRUE(QFile::resize(videoTsFile(folder, file.name), cut.length));
            QStringList sources{folder};
            if (cut.asImage) {
                ASSERT_TRUE(TestDiscs::makeImage(folder, work.filePath(QStringLiteral("disc.iso"))));
                sources.append(work.filePath(QStringLiteral("disc.iso")));
            }
            for (const QString& source : sources) {
                EXPECT_EQ(damagedCopyOutcome(source, work.filePath(QStringLiteral("copy"))),
                          expectedRefusal(file.titleSet));
                // The region tool reads only the video manager.
                EXPECT_EQ(damagedRegionExit(source), file.titleSet == 0 ? 1 : 0);
            }
        }
    }
}

TEST(PalleckDamagedIfo, SeededDamageInHeaderAndTablesNeverCrashes)
{
    ASSERT_FALSE(TestDiscs::authoredFolder().isEmpty());
    constexpr unsigned kSeeds = 60;
    for (const DamagedFile& file : kDamagedFiles) {
        QTemporaryDir work;
        const QString folder = TestDiscs::copyOfFolder(work.path(), QStringLiteral("disc"));
        const QString image = work.filePath(QStringLiteral("disc.iso"));
        ASSERT_TRUE(TestDiscs::makeImage(folder, image));
        const QByteArray original = TestEnvironment::readFile(videoTsFile(folder, file.name));
        // Tracks which IFO bytes the image contains at the moment, as the next replacement has to
        // search for those and not for the original.
        QByteArray imageHolds = original;
        const QString backup =
            QString::fromLatin1(file.name).replace(QLatin1String(".IFO"), QLatin1String(".BUP"));
        int refused = 0;
        for (unsigned seed = 1; seed <= kSeeds; ++seed) {
            SCOPED_TRACE(std::string(file.name) + " seed " + std::to_string(seed));
            // Each seed starts from the original, so damage does not add up from one round to the
            // next.
            const QByteArray damaged = damagedIfo(original, seed);
            // A damaged disc has the same bytes in the IFO and its backup.
            for (const QString& name : {QString::fromLatin1(file.name), backup})
                ASSERT_TRUE(TestEnvironment::writeFile(
                    QDir(folder).filePath(QStringLiteral("VIDEO_TS/") + name), damaged));
            const QString target = work.filePath(QStringLiteral("copy"));
            const int outcome = damagedCopyOutcome(folder, target);
            // A damaged video manager may still open and then name title sets that are not there.
            if (outcome != 0) {
                EXPECT_TRUE(outcome == expectedRefusal(file.titleSet) || outcome == DVDCopyErrorIFORead)
                    << outcome;
                ++refused;
            }
            // What the region tool refuses, the copy engine refuses at its first IFO.
            if (file.titleSet == 0 && damagedRegionExit(folder) != 0) {
                // The reverse is not required: the copy engine also reads the title sets, so it
                // may refuse a disc whose region can still be read.
                EXPECT_EQ(outcome, DVDCopyErrorNotDVD);
            }
            // Every sixth damage also inside the image: its IFO and BUP bytes are replaced.
            if (seed % 6 == 0) {
                // This happens for seeds 6, 12 and so on up to 60, ten per file. Changing the
                // bytes in place avoids building a new image, which genisoimage could refuse to do
                // from a damaged folder.
                ASSERT_TRUE(replaceInFile(image, imageHolds, damaged));
                imageHolds = damaged;
                // The same damage must lead to the same result whether it is read from a folder or
                // an image.
                EXPECT_EQ(damagedCopyOutcome(image, target), outcome);
                if (file.titleSet == 0 && damagedRegionExit(image) != 0) {
                    EXPECT_EQ(outcome, DVDCopyErrorNotDVD);
                }
            }
        }
        // The damage reaches what libdvdread checks, not only what it ignores.
        EXPECT_GT(refused, 0);
    }
}
