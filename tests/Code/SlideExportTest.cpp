// The exporter's size table, and the runs that must end without a movie:
// failures and cancels.

#include "SlideExportSupport.h"
#include "SlideFixtures.h"

#include "BrennowCode/SlideRecord.h"
#include "BrennowCode/SliderConverterTask.h"

#include "Quillon/OY_Logger.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using SlideExportSupport::Recorder;
using SlideExportSupport::waitForEnd;

namespace {

// One slide without a transition, so seconds alone sets the length of the show; 0 makes a show
// that lasts no time.
Host::Array flatShow(int seconds)
{
    return SlideFixtures::slides({SlideFixtures::flatSlide(Qt::red, QSize(64, 48), seconds, 0, 0)});
}

} // namespace

TEST(SlideExport, OutputSizeFollowsTheQualityTable)
{
    struct Case
    {
        qint32 quality;
        QSize wide;
        QSize fourThree;
    };
    // Only 540 and 720 get narrower for 4:3: 540 * 4 / 3 = 720 and 720 * 4 / 3 = 960. 480 and 1080
    // keep one size for both shapes. 576 and 0 are not in the table and fall back to 1280x720,
    // even when 4:3 is asked for.
    const Case cases[] = {
        {480, {640, 480}, {640, 480}},      {540, {960, 540}, {720, 540}},   {720, {1280, 720}, {960, 720}},
        {1080, {1920, 1080}, {1920, 1080}}, {576, {1280, 720}, {1280, 720}}, {0, {1280, 720}, {1280, 720}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SliderConverterTask::exportSize(c.quality, false), c.wide) << c.quality;
        EXPECT_EQ(SliderConverterTask::exportSize(c.quality, true), c.fourThree) << c.quality;
    }
    // A task that nobody has set up: it counts as stopped before its first start.
    SliderConverterTask task;
    EXPECT_EQ(task.exportQuality(), 720);
    EXPECT_TRUE(task.isStop());
}

TEST(SlideExport, StartWithoutSlidesOrPathSendsNothing)
{
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("export-nothing"));
    Recorder recorder;
    // Each pass lacks one thing: the first has a path but no slides, the second slides but no
    // path.
    for (bool hasSlides : {false, true}) {
        SliderConverterTask task;
        task.setDelegate(&recorder);
        task.setSlides(hasSlides ? flatShow(1) : Host::Array::make());
        task.setStrOutputPath(hasSlides ? QString() : folder + QStringLiteral("/out.mp4"));
        task.start();
        EXPECT_TRUE(task.isStop());
        // Checked right after start() without a wait: the refusal happens in the call itself and
        // leaves the state as it was.
        EXPECT_EQ(task.state(), SliderConverterTask::kStateReady);
        task.setDelegate(nullptr);
    }
    EXPECT_TRUE(recorder.progress().empty());
    EXPECT_EQ(recorder.finishCount() + recorder.failureCount(), 0);
    EXPECT_TRUE(QDir(folder).isEmpty());
}

// A run that cannot write ends in the failure report, never waits for ever,
// and leaves no file behind.
TEST(SlideExport, FailuresReportFailedAndLeaveNoFile)
{
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("export-failures"));
    // A directory with the name that the third case uses as its output file.
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("a-folder")));
    struct Case
    {
        const char* what;
        Host::Array slides;
        QString output;
        QString songPath;
    };
    const Case cases[] = {
        {"slides lasting no time", flatShow(0), folder + "/zero.mp4", {}},
        {"a folder that does not exist", flatShow(1), folder + "/missing/out.mp4", {}},
        {"a folder in the file's place", flatShow(1), folder + "/a-folder", {}},
        {"a song that cannot be read", flatShow(1), folder + "/song.mp4", folder + "/no-such-song.mp3"},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        SliderConverterTask task;
        task.setDelegate(&recorder);
        task.setSlides(c.slides);
        if (!c.songPath.isEmpty())
            task.setSlideMusic(Host::Dictionary::fromVariantMap(
                {{SlideMusicKey::kMusicPath, c.songPath}, {SlideMusicKey::kMusicVolume, 100}}));
        task.setStrOutputPath(c.output);
        task.start();
        // A run that hangs shows up here as a timeout, after the 120 s that waitForEnd() allows by
        // default.
        ASSERT_TRUE(waitForEnd(task)) << c.what;
        EXPECT_EQ(task.state(), SliderConverterTask::kStateFailed) << c.what;
        EXPECT_EQ(recorder.failureCount(), 1) << c.what;
        EXPECT_EQ(recorder.finishCount(), 0) << c.what;
        EXPECT_FALSE(task.errorMessage().isEmpty()) << c.what;
        // QFile::exists() is also true for a directory, and a-folder is meant to stay, so that
        // case is left out.
        if (!QFileInfo(c.output).isDir()) {
            EXPECT_FALSE(QFile::exists(c.output)) << c.what;
        }
        task.setDelegate(nullptr);
    }
    // Counts files only, as a-folder itself is still there. This also catches leftovers under
    // names other than the output's.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 0);
}

// A cancel, before the run begins or while it writes, removes what was
// written and reports nothing: no closing progress 1.0, no finish.
TEST(SlideExport, CancelRemovesTheMovieAndReportsNothingMore)
{
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("export-cancel"));
    for (bool whileWriting : {false, true}) {
        Recorder recorder;
        const QString output = folder + QStringLiteral("/cancel.mp4");
        SliderConverterTask task;
        task.setDelegate(&recorder);
        task.setExportQuality(480);
        // 600 s are 15000 frames at 25 per second, so the run cannot be near its end when the
        // cancel comes. The first report stands at 0.6 / 600 = 0.001, far below the 0.5 checked
        // later.
        task.setSlides(flatShow(600));
        task.setStrOutputPath(output);
        task.start();
        // Without this wait the cancel follows start() at once, perhaps before the run has done
        // anything. The first report proves that frames have been handled.
        if (whileWriting) {
            ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !recorder.progress().empty(); }, 60'000));
        }
        task.syncCancel();
        ASSERT_TRUE(waitForEnd(task));
        EXPECT_EQ(task.state(), SliderConverterTask::kStateCancelled);
        EXPECT_EQ(recorder.finishCount() + recorder.failureCount(), 0);
        for (float fraction : recorder.progress())
            EXPECT_LT(fraction, 0.5f);
        EXPECT_FALSE(QFile::exists(output));
        // Both passes use the same folder, so it must be empty again before the second begins.
        EXPECT_TRUE(QDir(folder).isEmpty());
        task.setDelegate(nullptr);
    }
}

// A run that does not come back to look at its cancel: syncCancel and the
// destructor give up after their limit (logged; the destructor does not wait
// again for a run syncCancel gave up on) and the run, left alone, ends later
// without the task and reports to nobody.
TEST(SlideExport, AStalledRunDoesNotHoldTheCancelPastItsLimit)
{
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("export-stalled"));
    // The hook holds references to these three, and the stalled runs outlive their tasks. The test
    // must therefore not return before both runs have left the hook.
    std::atomic<bool> release{false};
    std::atomic<int> stalledRuns{0};
    std::atomic<int> endedRuns{0};
    SliderConverterTask::setRunHookForTesting([&] {
        // Counted before the stall, which tells stalledTask() that the run has arrived. The stall
        // ends on release, or after 60 s at the latest.
        ++stalledRuns;
        TestEnvironment::waitUntil([&] { return release.load(); }, 60'000);
        ++endedRuns;
    });
    const auto logText = [] { return TestEnvironment::readFile(Quillon::logPath()); };
    Recorder recorder;
    // Returns a task whose run is known to sit in the hook, so that a cancel meets a stalled run
    // and not one still starting. The unique_ptr lets the test choose when the destructor runs.
    const auto stalledTask = [&](const QString& name) {
        auto task = std::make_unique<SliderConverterTask>();
        task->setDelegate(&recorder);
        task->setExportQuality(480);
        task->setSlides(flatShow(2));
        task->setStrOutputPath(QDir(folder).filePath(name));
        const int before = stalledRuns.load();
        task->start();
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return stalledRuns.load() == before + 1; }, 10'000));
        return task;
    };
    // The runs stall for a minute: returning well before that is what counts,
    // not how fast a loaded or instrumented machine gets there.
    constexpr qint64 kWellBeforeTheStallEnds = 20'000;
    QElapsedTimer clock;

    auto cancelled = stalledTask(QStringLiteral("cancelled.mp4"));
    clock.start();
    // False means that the run was still going when the 300 ms were over.
    EXPECT_FALSE(cancelled->syncCancel(300));
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_LT(clock.elapsed(), kWellBeforeTheStallEnds);
    EXPECT_TRUE(logText().contains("cancelled.mp4 did not end within 300 ms of its cancel"));
    clock.restart();
    // Destroys the task while its run is still stalled. syncCancel() has already given up on that
    // run, so no second wait is due.
    cancelled.reset();
    EXPECT_LT(clock.elapsed(), kWellBeforeTheStallEnds);

    auto dropped = stalledTask(QStringLiteral("dropped.mp4"));
    clock.restart();
    // Nobody cancelled this one, so the destructor does it and waits for its own full limit,
    // kCancelWaitLimitMs.
    dropped.reset();
    EXPECT_GE(clock.elapsed(), SliderConverterTask::kCancelWaitLimitMs);
    EXPECT_LT(clock.elapsed(), SliderConverterTask::kCancelWaitLimitMs + kWellBeforeTheStallEnds);
    EXPECT_TRUE(logText().contains(
        QStringLiteral("dropped.mp4 did not end within %1 ms").arg(SliderConverterTask::kCancelWaitLimitMs).toUtf8()));

    release = true;
    // Two runs went into the hook, one for each task, and both must come out before the hook and
    // the variables it refers to can go.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return endedRuns.load() == 2; }, 10'000));
    // The hook is set on the class, not on a task, so it would otherwise stall the runs of later
    // tests too.
    SliderConverterTask::setRunHookForTesting({});
    TestEnvironment::waitUntil([] { return false; }, 300); // the runs' ends, with their tasks gone
    // The test never cleared the delegate, so a run that still reported after losing its task
    // would be counted here.
    EXPECT_EQ(recorder.finishCount() + recorder.failureCount(), 0);
    EXPECT_TRUE(QDir(folder).isEmpty());
}
