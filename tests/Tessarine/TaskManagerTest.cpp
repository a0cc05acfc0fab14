// The task manager and tasks with a fake work function (no real conversion),
// so that order, limits, pause, cancel and failure are checked quickly and
// without Qt event loops (except for the task delegate, which reports on the
// main thread).

#include "Tessarine/OY_ConvertTask.h"
#include "Tessarine/OY_ConvertTaskManager.h"
#include "Tessarine/Tessarine.h"

#include "fixtures/MediaFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace Tessarine;
using namespace std::chrono_literals;

namespace {

// Runs the task manager and lone tasks on fake work that sleeps, reports steps and writes a tiny
// file, then compares the reports that arrive with expected sequences. A FakeWorkPlan becomes a
// work function through fakeWork, and the manager's reports land in a Recorder, which guards its
// log with a mutex and wakes the test thread in waitForCount. The test then takes a copy of the
// log and reduces it with kindsOf or searches it with positionOf. Each Recorder and work counter
// is declared before the manager that uses it, so that it outlives the manager. The task delegate
// is different: its reports arrive through the main thread's event loop, which that one test has
// to run itself.
struct FakeWorkPlan
{
    // With the defaults a work lasts at least 10 x 5 = 50 ms; tests that must catch a work in
    // progress raise the steps to 1000.
    int steps = 10;
    int stepMs = 5;
    std::optional<Host::Error> failure = std::nullopt; // returned after the last step
    int stopDelayMs = 0;                               // how long the work takes to stop once cancelled
};

// A stand-in for the converter: writes a partial output, reports `steps`
// steps of progress, asks the control before each, stops when cancelled.
// `inside` counts the works running right now.
OY_ConvertTask::Work fakeWork(FakeWorkPlan plan, const QString& outputFile,
                              std::atomic<int>* inside = nullptr)
{
    // The plan and the path are captured by value because the work runs after fakeWork has
    // returned. The counter is captured as a pointer, so it has to live until the work has ended.
    return [plan, outputFile, inside](ConvertControl& control, const ProgressCallback& progress) {
        if (inside)
            ++*inside;
        QFile out(outputFile);
        if (out.open(QIODevice::WriteOnly))
            out.write("partial");
        // Closed before the first checkpoint, so the partial file is on disk by the time any
        // progress is reported. The cancel test relies on this when it looks for the file after
        // two reports.
        out.close();
        Host::Result<void> result;
        for (int i = 0; i < plan.steps; ++i) {
            // The loop has no pause code of its own: a pause can only take hold inside the calls
            // to the control or to the progress callback. A false answer means cancelled and ends
            // the loop.
            if (!control.checkpoint()) {
                // This delay keeps the work alive for a while after it has noticed the cancel,
                // which makes a caller that does not wait for it visible.
                std::this_thread::sleep_for(std::chrono::milliseconds(plan.stopDelayMs));
                result = Host::makeError(QStringLiteral("Tessarine"), MediaConverter::kCancelled,
                                         QStringLiteral("cancelled"));
                break;
            }
            // The sleep comes before the report, so step i + 1 is reported once it is done and the
            // last report is steps of steps, that is 100 percent.
            std::this_thread::sleep_for(std::chrono::milliseconds(plan.stepMs));
            progress(i + 1, plan.steps);
        }
        // The planned failure replaces only a good result: a work cancelled on the way keeps its
        // kCancelled error.
        if (result.ok() && plan.failure)
            result = *plan.failure;
        // Counted down after the stop delay and as the last act before returning, so a counter at
        // 0 means that no work is still in its loop or its delay.
        if (inside)
            --*inside;
        return result;
    };
}

// Polls; for states that come without a report.
bool waitUntil(const std::function<bool()>& done)
{
    // Up to 1000 polls with 5 ms between them, so it gives up after about 5 seconds. The condition
    // is tested before the first sleep, so a state already reached costs nothing.
    for (int i = 0; i < 1000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// Reports are matched to tasks by file name alone, so the tasks of one test need distinct names.
std::string nameOf(const OY_ConvertTask* task)
{
    return QFileInfo(task->outputFile()).fileName().toStdString();
}

// Records the manager's reports, thread-safely, as "kind task" strings.
class Recorder : public OY_ConvertTaskManagerDelegate
{
public:
    // Both callbacks run on the thread that delivers the report and without m_mutex held. No lock
    // guards the assignment either, so a test sets them before it calls start().
    std::function<void(OY_ConvertTaskManager*, OY_ConvertTask*)> onEnd;
    std::function<void(OY_ConvertTaskManager*)> onEndAll;

    void mediaConvertMgrStartAllTasks(OY_ConvertTaskManager*) override { add("startAll", ""); }
    void mediaConvertMgrStartTask(OY_ConvertTaskManager*, OY_ConvertTask* task) override
    {
        // One lock covers the active count and the log entry. The body has to use addLocked here,
        // since add() would lock the same non-recursive mutex again.
        std::lock_guard lock(m_mutex);
        m_startedTasks[task] = true;
        // The peak is taken right after counting up: a second start while one task is active makes
        // it 2.
        maxActive = std::max(maxActive, ++m_active);
        addLocked("start", nameOf(task), task->state());
    }
    void mediaConvertMgrProgressTask(OY_ConvertTaskManager*, OY_ConvertTask* task) override
    {
        add("progress", nameOf(task), task->progressPercent());
    }
    void mediaConvertMgrCanceledTask(OY_ConvertTaskManager*, OY_ConvertTask* task) override
    {
        add("canceled", nameOf(task), task->state());
    }
    void mediaConvertMgrEndTask(OY_ConvertTaskManager* manager, OY_ConvertTask* task) override
    {
        {
            std::lock_guard lock(m_mutex);
            // A task cancelled while it waits ends without having started. Counting it down as
            // well would push m_active below the true number and hide a breach of the limit.
            if (m_startedTasks.count(task))
                --m_active;
        }
        // Called after the lock is released, because the callback may cancel or add tasks, whose
        // reports lock the mutex again. It also runs before "end" is logged, so whoever waits for
        // this end finds the callback's work done.
        if (onEnd)
            onEnd(manager, task);
        add("end", nameOf(task), task->state());
    }
    void mediaConvertMgrEndAllTasks(OY_ConvertTaskManager* manager) override
    {
        // Logged before the callback, the reverse of the end report: a run started from onEndAll
        // then has its entries after this one. A waiter can therefore wake while onEndAll is still
        // running.
        add("endAll", "");
        if (onEndAll)
            onEndAll(manager);
    }

    struct Event
    {
        std::string kind;
        std::string task;
        int value = 0; // state, or percent for progress
    };

    // Returns a copy, so a test can walk it without a lock while later reports still come in.
    std::vector<Event> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    int countOf(const std::string& kind) const
    {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const Event& e : m_events)
            n += e.kind == kind;
        return n;
    }
    // Waits until at least n reports of the kind are in the log, counted over the whole log, so
    // reports that came before the call count too. It returns false when the limit passes first.
    bool waitForCount(const std::string& kind, int n, std::chrono::milliseconds limit = 10s)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] {
            int count = 0;
            for (const Event& e : m_events)
                count += e.kind == kind;
            return count >= n;
        });
    }

    int maxActive = 0; // guarded by m_mutex; read after the run

private:
    void add(const std::string& kind, const std::string& task, int value = 0)
    {
        std::lock_guard lock(m_mutex);
        addLocked(kind, task, value);
    }
    // The caller holds m_mutex. Waiters are woken on every entry and count again themselves.
    void addLocked(const std::string& kind, const std::string& task, int value = 0)
    {
        m_events.push_back({kind, task, value});
        m_changed.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
    // Only the presence of a key matters. Entries are not removed, so a task counts as started for
    // as long as the recorder lives.
    std::map<const OY_ConvertTask*, bool> m_startedTasks;
    int m_active = 0;
};

// The reports of one task, in order, as kinds.
std::vector<std::string> kindsOf(const std::vector<Recorder::Event>& events, const std::string& task)
{
    std::vector<std::string> kinds;
    for (const auto& e : events) {
        // A row of progress reports shrinks to one, since their number depends on timing: start,
        // progress, progress, end becomes start, progress, end. Other tasks' entries in between do
        // not break the row, but a progress after "canceled" would show as a second one.
        if (e.task == task && (kinds.empty() || e.kind != "progress" || kinds.back() != "progress"))
            kinds.push_back(e.kind);
    }
    return kinds;
}

int positionOf(const std::vector<Recorder::Event>& events, const std::string& kind, const std::string& task)
{
    // Finds the first match only, so for "endAll" this is the end of the first run. A report that
    // never came gives -1.
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].kind == kind && events[i].task == task)
            return static_cast<int>(i);
    }
    return -1;
}

// A task that fails after its steps has this same sequence; only its state tells the two apart.
const std::vector<std::string> kCompleted{"start", "progress", "end"};
// Holds only when at least one progress report came before the cancel, so the tests wait for
// progress first.
const std::vector<std::string> kCancelledWhileRunning{"start", "progress", "canceled", "end"};
const std::vector<std::string> kCancelledBeforeRun{"canceled", "end"};

class TaskManagerTest : public ::testing::Test
{
protected:
    QString outputPath(const QString& name) const { return m_dir + QLatin1Char('/') + name; }

    // The same path goes to the task and to its work, so that the file the work writes is the one
    // the task regards as its output. The check is an EXPECT because an ASSERT cannot be used in a
    // function that returns a value.
    OY_ConvertTaskRef addFake(OY_ConvertTaskManager& manager, const QString& name, FakeWorkPlan plan = {},
                              std::atomic<int>* inside = nullptr)
    {
        auto task =
            OY_ConvertTask::create(nullptr, outputPath(name), fakeWork(plan, outputPath(name), inside));
        EXPECT_TRUE(manager.addTask(task));
        return task;
    }

    // Each test gets a fixture object of its own, so each gets a folder from a call of its own.
    QString m_dir = TestEnvironment::makeScratchDir(QStringLiteral("taskmanager"));
};

class TaskManagerLimitTest : public TaskManagerTest, public ::testing::WithParamInterface<int>
{
};

} // namespace

TEST_P(TaskManagerLimitTest, RunsTasksInOrderWithinTheLimit)
{
    const int limit = GetParam();
    Recorder recorder;
    OY_ConvertTaskManager manager(&recorder);
    manager.setMaxNumOfConvTasks(limit);
    std::vector<OY_ConvertTaskRef> tasks;
    for (int i = 0; i < 4; ++i)
        tasks.push_back(addFake(manager, QStringLiteral("t%1").arg(i), {.steps = 8, .stepMs = 10}));
    EXPECT_EQ(tasks[0]->state(), OY_ConvertTask::kStateReady);

    manager.start();
    ASSERT_TRUE(recorder.waitForCount("endAll", 1));
    std::this_thread::sleep_for(50ms); // nothing may follow the end of all
    const auto events = recorder.events();

    EXPECT_EQ(events.front().kind, "startAll");
    EXPECT_EQ(events.back().kind, "endAll");
    EXPECT_EQ(recorder.countOf("endAll"), 1);
    // Equality checks both sides: the limit is not exceeded, and with four tasks of at least 80 ms
    // each it is also reached.
    EXPECT_EQ(recorder.maxActive, limit);
    for (int i = 0; i < 4; ++i) {
        const std::string name = "t" + std::to_string(i);
        EXPECT_EQ(kindsOf(events, name), kCompleted) << name;
        EXPECT_EQ(tasks[i]->state(), OY_ConvertTask::kStateFinished);
        EXPECT_EQ(tasks[i]->progressPercent(), 100);
        EXPECT_TRUE(tasks[i]->isStop());
        EXPECT_FALSE(tasks[i]->isActive());
        EXPECT_TRUE(QFile::exists(tasks[i]->outputFile()));
        // A task is taken only when a slot is free: i - limit + 1 tasks have ended before it starts.
        const int startAt = positionOf(events, "start", name);
        int endedBefore = 0;
        for (int k = 0; k < startAt; ++k)
            endedBefore += events[k].kind == "end";
        // With a limit of 2, t3 needs 3 - 2 + 1 = 2 ends before its start, and t2 needs one. For
        // t0 the bound is -1, which any count meets.
        EXPECT_GE(endedBefore, i - limit + 1) << name;
        if (limit == 1 && i > 0) { // strictly one after the other, in the order added
            EXPECT_LT(positionOf(events, "end", "t" + std::to_string(i - 1)), startAt) << name;
        }
    }
    for (const auto& e : events) {
        if (e.kind == "start") {
            EXPECT_EQ(e.value, OY_ConvertTask::kStateRunning);
        }
    }
    // Finished tasks stay in the manager, with their indexes, until clear() drops them.
    EXPECT_EQ(manager.count(), 4);
    EXPECT_EQ(manager.taskAtIndex(2), tasks[2]);
    // One past the last index gives null.
    EXPECT_EQ(manager.taskAtIndex(4), nullptr);
    EXPECT_EQ(manager.indexOfTask(tasks[3]), 3);
    EXPECT_FALSE(manager.isRunning());
    manager.clear();
    EXPECT_EQ(manager.count(), 0);
    EXPECT_EQ(manager.indexOfTask(tasks[3]), -1);
}

INSTANTIATE_TEST_SUITE_P(Limits, TaskManagerLimitTest, ::testing::Values(1, 2));

TEST_F(TaskManagerTest, TasksAddedWhileRunningJoinTheRunAndLaterOnesWaitForStart)
{
    Recorder recorder;
    OY_ConvertTaskManager manager(&recorder);
    // At least 100 ms of work, which leaves time to add b while a is still running.
    auto first = addFake(manager, QStringLiteral("a"), {.steps = 10, .stepMs = 10});
    // A task added from a report, as the authoring engine does, joins the run.
    std::atomic<bool> addedFromReport = false;
    recorder.onEnd = [&](OY_ConvertTaskManager* m, OY_ConvertTask* task) {
        // The exchange lets only the first end of a add c. The add happens inside the report, so
        // it has to work while the manager is in the middle of delivering it.
        if (nameOf(task) == "a" && !addedFromReport.exchange(true))
            addFake(*m, QStringLiteral("c"), {.steps = 2});
    };
    manager.start();
    addFake(manager, QStringLiteral("b"), {.steps = 2});
    // A single end of all has to cover a, b and c: the two late tasks extend the run and do not
    // open another.
    ASSERT_TRUE(recorder.waitForCount("endAll", 1));
    EXPECT_EQ(kindsOf(recorder.events(), "b"), kCompleted);
    EXPECT_EQ(kindsOf(recorder.events(), "c"), kCompleted);

    // After the run ran dry a new task is held until start().
    auto late = addFake(manager, QStringLiteral("d"), {.steps = 2});
    // Ten times the 10 ms that d's two steps sleep, so a task still in the ready state is being
    // held and is not merely slow.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(late->state(), OY_ConvertTask::kStateReady);
    manager.start();
    ASSERT_TRUE(recorder.waitForCount("endAll", 2));
    const auto events = recorder.events();
    EXPECT_EQ(recorder.countOf("startAll"), 2);
    EXPECT_EQ(kindsOf(events, "d"), kCompleted);
    EXPECT_GT(positionOf(events, "start", "d"), positionOf(events, "endAll", ""));
    EXPECT_EQ(manager.count(), 4);

    // start() with nothing left to run still reports a run.
    manager.start();
    // The empty run is reported as well, yet the number of task starts stays at the four of a, b,
    // c and d.
    ASSERT_TRUE(recorder.waitForCount("endAll", 3));
    EXPECT_EQ(recorder.countOf("start"), 4);
}

TEST_F(TaskManagerTest, StartFromTheEndOfAllReportBeginsAnotherRun)
{
    // The authoring engine adds a menu movie conversion when it learns that
    // the manager ran dry, and starts it again from there.
    Recorder recorder;
    OY_ConvertTaskManager manager(&recorder);
    addFake(manager, QStringLiteral("first"), {.steps = 2});
    OY_ConvertTaskRef added;
    recorder.onEndAll = [&](OY_ConvertTaskManager* m) {
        // Without this check the end of the second run would add and start yet another task,
        // without end. The test thread reads the variable only after that second end of all, well
        // after it was set.
        if (!added) {
            added = addFake(*m, QStringLiteral("second"), {.steps = 2});
            m->start();
        }
    };
    manager.start();
    ASSERT_TRUE(recorder.waitForCount("endAll", 2));
    EXPECT_EQ(added->state(), OY_ConvertTask::kStateFinished);
    const auto events = recorder.events();
    EXPECT_EQ(recorder.countOf("startAll"), 2);
    EXPECT_LT(positionOf(events, "endAll", ""), positionOf(events, "start", "second"));
    // Polled, because the second end of all is logged while its report is still being delivered,
    // and the manager may count as running until that is over.
    EXPECT_TRUE(waitUntil([&] { return !manager.isRunning(); }));
}

TEST_F(TaskManagerTest, PauseFreezesProgressAndResumeContinues)
{
    Recorder recorder;
    OY_ConvertTaskManager manager(&recorder);
    // At least 500 ms of steps, long enough to be paused on the way.
    auto task = addFake(manager, QStringLiteral("p"), {.steps = 100, .stepMs = 5});
    auto next = addFake(manager, QStringLiteral("q"), {.steps = 2});
    manager.setMaxNumOfConvTasks(2);
    manager.pause(); // a paused manager starts no task
    manager.start();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(task->state(), OY_ConvertTask::kStateReady);
    manager.resume();

    // This counts the reports of both tasks, but q has just two steps, so p is under way by then.
    ASSERT_TRUE(recorder.waitForCount("progress", 5));
    manager.pause();
    // The state changes at once, even though the work may still be finishing a step; that is why
    // the progress is read only after a short wait.
    EXPECT_EQ(task->state(), OY_ConvertTask::kStatePaused);
    std::this_thread::sleep_for(30ms); // a step under way may still land
    const int frozen = task->progressPercent();
    // In 200 ms an unpaused work could take up to 40 of its 100 steps, so an unchanged percentage
    // shows a real standstill.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(task->progressPercent(), frozen);
    EXPECT_LT(frozen, 100);

    manager.resume();
    EXPECT_EQ(task->state(), OY_ConvertTask::kStateRunning);
    ASSERT_TRUE(recorder.waitForCount("endAll", 1));
    EXPECT_EQ(task->state(), OY_ConvertTask::kStateFinished);
    EXPECT_EQ(task->progressPercent(), 100);
    EXPECT_EQ(next->state(), OY_ConvertTask::kStateFinished);
    // Pausing and resuming leave no report of their own; the task looks like one that ran straight
    // through.
    EXPECT_EQ(kindsOf(recorder.events(), "p"), kCompleted);
}

TEST_F(TaskManagerTest, CancelEndsEveryTaskWithEndReportsAndRemovesStartedOutput)
{
    Recorder recorder;
    OY_ConvertTaskManager manager(&recorder);
    // At least 5 seconds of steps, so the cancel finds it running. The limit is left as the
    // manager sets it, and the expected reports need it to hold the other two back meanwhile.
    auto running = addFake(manager, QStringLiteral("r.mpg"), {.steps = 1000, .stepMs = 5});
    auto waiting = addFake(manager, QStringLiteral("w.mpg"));
    auto other = addFake(manager, QStringLiteral("o.mpg"));
    // A file already at a waiting task's path is not the task's to remove.
    QFile existing(other->outputFile());
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    manager.start();
    ASSERT_TRUE(recorder.waitForCount("progress", 2));
    ASSERT_TRUE(QFile::exists(running->outputFile()));
    manager.cancel();
    // cancel() does not promise that the work has stopped when it returns, so the test waits for
    // the end reports and then for the manager to come to rest.
    ASSERT_TRUE(recorder.waitForCount("end", 3));
    EXPECT_TRUE(waitUntil([&] { return !manager.isRunning(); }));

    const auto events = recorder.events();
    EXPECT_EQ(kindsOf(events, "r.mpg"), kCancelledWhileRunning);
    EXPECT_EQ(kindsOf(events, "w.mpg"), kCancelledBeforeRun);
    EXPECT_EQ(kindsOf(events, "o.mpg"), kCancelledBeforeRun);
    // A cancelled run gives no end of all. The wait further down for one such report therefore
    // sees the new run's.
    EXPECT_EQ(recorder.countOf("endAll"), 0);
    for (const auto& task : {running, waiting, other}) {
        EXPECT_EQ(task->state(), OY_ConvertTask::kStateCancelled);
        EXPECT_TRUE(task->isStop());
    }
    EXPECT_LT(running->progressPercent(), 100);
    // The fake work leaves its partial file behind, so it is the task that removed it.
    EXPECT_FALSE(QFile::exists(running->outputFile()));
    EXPECT_TRUE(QFile::exists(other->outputFile()));

    // The manager is usable again after a cancel.
    auto again = addFake(manager, QStringLiteral("again.mpg"), {.steps = 2});
    manager.start();
    ASSERT_TRUE(recorder.waitForCount("endAll", 1));
    EXPECT_EQ(again->state(), OY_ConvertTask::kStateFinished);
}

TEST_F(TaskManagerTest, SyncCancelReturnsOnlyWhenTheWorkHasStopped)
{
    Recorder recorder;
    std::atomic<int> inside = 0;
    OY_ConvertTaskManager manager(&recorder);
    manager.setMaxNumOfConvTasks(2);
    // The 150 ms stop delay is what gives the test its force: a cancel that did not wait would
    // return with the counter still at 2.
    addFake(manager, QStringLiteral("s1"), {.steps = 1000, .stepMs = 5, .stopDelayMs = 150}, &inside);
    addFake(manager, QStringLiteral("s2"), {.steps = 1000, .stepMs = 5, .stopDelayMs = 150}, &inside);
    addFake(manager, QStringLiteral("s3"), {}, &inside);
    manager.start();
    // Both works must be inside before the cancel; s3 stays outside because of the limit of 2.
    ASSERT_TRUE(waitUntil([&] { return inside.load() == 2; }));

    manager.syncCancel();
    // Read directly, with no polling: waiting here would also pass for a cancel that returns
    // early.
    EXPECT_EQ(inside.load(), 0);
    EXPECT_EQ(recorder.countOf("end"), 3);
    EXPECT_FALSE(manager.isRunning());

    // A cancel on an idle manager reports its held tasks too.
    auto held = addFake(manager, QStringLiteral("h"));
    manager.syncCancel();
    EXPECT_EQ(held->state(), OY_ConvertTask::kStateCancelled);
    EXPECT_EQ(kindsOf(recorder.events(), "h"), kCancelledBeforeRun);
}

TEST_F(TaskManagerTest, FailedTaskKeepsItsMessageAndTheManagerGoesOn)
{
    Recorder recorder;
    OY_ConvertTaskManager manager(&recorder);
    auto before = addFake(manager, QStringLiteral("ok1"), {.steps = 2});
    auto failing = addFake(manager, QStringLiteral("bad"),
                           {.steps = 3, .failure = Host::makeError("Tessarine", 7, "Invalid data found")});
    auto after = addFake(manager, QStringLiteral("ok2"), {.steps = 2});
    // Tasks made by the factories that cannot convert fail when they run.
    const QString garbage = MediaFixtures::badMedia(MediaFixtures::BadMedia::Garbage);
    // The factory hands out a task even for a file that cannot be read; the failure appears only
    // once the task runs.
    auto unreadable = Tessarine::Tessarine::createConvertTaskToMP3(garbage, outputPath("g.mp3"), nullptr);
    ASSERT_NE(unreadable->mediaItem(), nullptr); // adjustable before it runs
    ASSERT_TRUE(manager.addTask(unreadable));
    auto noItem = Tessarine::Tessarine::createConvertTask(nullptr, outputPath("n.mpg"), nullptr, true);
    ASSERT_TRUE(manager.addTask(noItem));

    manager.start();
    // The end of all comes although three of the five tasks fail.
    ASSERT_TRUE(recorder.waitForCount("endAll", 1));
    EXPECT_EQ(before->state(), OY_ConvertTask::kStateFinished);
    EXPECT_EQ(failing->state(), OY_ConvertTask::kStateFailed);
    EXPECT_EQ(failing->errorMessage(), "Invalid data found");
    EXPECT_EQ(failing->error().code, 7);
    EXPECT_EQ(kindsOf(recorder.events(), "bad"), kCompleted);
    EXPECT_EQ(after->state(), OY_ConvertTask::kStateFinished);
    EXPECT_EQ(unreadable->state(), OY_ConvertTask::kStateFailed);
    EXPECT_TRUE(unreadable->errorMessage().contains(garbage)) << unreadable->errorMessage().toStdString();
    EXPECT_EQ(noItem->state(), OY_ConvertTask::kStateFailed);
    EXPECT_FALSE(noItem->errorMessage().isEmpty());
    EXPECT_TRUE(after->errorMessage().isEmpty());
}

TEST_F(TaskManagerTest, CancelFromInsideAFailureReportStopsTheRest)
{
    // The authoring engine cancels everything from the end report of a failed
    // task; that must neither deadlock nor run the remaining tasks.
    Recorder recorder;
    OY_ConvertTaskManager manager(&recorder);
    // The cancel is called from the end report of the very task that failed, so waiting for that
    // task to finish reporting would be waiting for itself.
    recorder.onEnd = [](OY_ConvertTaskManager* m, OY_ConvertTask* task) {
        if (task->state() == OY_ConvertTask::kStateFailed)
            m->syncCancel();
    };
    auto failing =
        addFake(manager, QStringLiteral("bad"), {.steps = 1, .failure = Host::makeError("T", 1, "x")});
    auto rest = addFake(manager, QStringLiteral("rest"));
    manager.start();
    // The recorder logs the end of "bad" only after its callback has returned, so two ends also
    // mean that syncCancel came back.
    ASSERT_TRUE(recorder.waitForCount("end", 2));
    // The cancel does not overwrite the state of a task that has already failed.
    EXPECT_EQ(failing->state(), OY_ConvertTask::kStateFailed);
    EXPECT_EQ(rest->state(), OY_ConvertTask::kStateCancelled);
    EXPECT_EQ(kindsOf(recorder.events(), "rest"), kCancelledBeforeRun);
}

TEST_F(TaskManagerTest, AddTaskRefusesTasksThatCannotBeHeld)
{
    OY_ConvertTaskManager manager;
    OY_ConvertTaskManager otherManager;
    EXPECT_FALSE(manager.addTask(nullptr));
    // A task belongs to one manager at a time, so the second one refuses it.
    auto held = addFake(otherManager, QStringLiteral("held"));
    EXPECT_FALSE(manager.addTask(held));
    EXPECT_FALSE(held->start()); // a held task runs only through its manager
    auto alone =
        OY_ConvertTask::create(nullptr, outputPath("alone"), fakeWork({.steps = 2}, outputPath("alone")));
    // Once started alone, a task can neither be started again nor be handed to a manager.
    ASSERT_TRUE(alone->start());
    EXPECT_FALSE(alone->start());
    EXPECT_FALSE(manager.addTask(alone));
    alone->syncCancel();
    EXPECT_TRUE(alone->isStop());
    EXPECT_EQ(manager.count(), 0);
}

TEST_F(TaskManagerTest, DestroyingARunningManagerStopsItsWork)
{
    Recorder recorder;
    std::atomic<int> inside = 0;
    {
        OY_ConvertTaskManager manager(&recorder);
        addFake(manager, QStringLiteral("x"), {.steps = 1000, .stepMs = 5, .stopDelayMs = 50}, &inside);
        manager.start();
        // The work has to be under way before the scope closes, or the destructor would have
        // nothing to stop.
        ASSERT_TRUE(recorder.waitForCount("start", 1));
    }
    // The counter lives outside the scope, so it can be read after the destructor, which must have
    // sat out the 50 ms stop delay.
    EXPECT_EQ(inside.load(), 0);
}

namespace {

// Records the task delegate's calls and whether each came on the main thread.
class TaskRecorder : public OY_ConvertTaskDelegate
{
public:
    void mediaConvertStartTask(OY_ConvertTask*) override { add("start"); }
    void mediaConvertProgressTask(OY_ConvertTask*) override
    {
        // Repeated progress is folded while recording. The thread is checked on both paths, since
        // add() checks it for the entries it makes.
        if (kinds.empty() || kinds.back() != "progress")
            add("progress");
        else
            onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    void mediaConvertCanceledTask(OY_ConvertTask*) override { add("canceled"); }
    void mediaConvertEndTask(OY_ConvertTask* task) override
    {
        add("end");
        // Set after the entry for the end, and the tests wait for this value, so the list is
        // complete when they read it.
        endState = task->state();
    }

    std::vector<std::string> kinds; // main thread only
    // One call on a wrong thread turns this false for good.
    bool onMainThread = true;
    // -1 means that no end report has come yet; the tests wait for 0 or more.
    int endState = -1;

private:
    void add(const char* kind)
    {
        kinds.push_back(kind);
        onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
};

} // namespace

TEST_F(TaskManagerTest, TaskDelegateHearsOnTheMainThread)
{
#if defined(__SANITIZE_THREAD__)
    // Qt's event queue is not built for ThreadSanitizer, which cannot see its locks.
    GTEST_SKIP() << "main-thread delivery goes through Qt's event queue";
#endif
    // Alone, with progress.
    TaskRecorder alone;
    auto task = OY_ConvertTask::create(nullptr, outputPath("alone.mp4"),
                                       fakeWork({.steps = 20, .stepMs = 2}, outputPath("alone.mp4")), &alone);
    task->setExportChapters(false);
    task->setExportToiTunes(false);
    ASSERT_TRUE(task->start());
    // The reports reach the delegate only while the main thread processes events, so a plain
    // blocking wait would time out here.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return alone.endState >= 0; }));
    EXPECT_EQ(alone.kinds, kCompleted);
    EXPECT_TRUE(alone.onMainThread);
    EXPECT_EQ(alone.endState, OY_ConvertTask::kStateFinished);

    // In a manager: the task delegate hears too, as the manager's delegate does.
    TaskRecorder inManager;
    Recorder recorder;
    OY_ConvertTaskManager manager(&recorder);
    auto managed =
        OY_ConvertTask::create(nullptr, outputPath("m.mp4"),
                               fakeWork({.steps = 1000, .stepMs = 2}, outputPath("m.mp4")), &inManager);
    manager.addTask(managed);
    manager.start();
    // The manager's delegate is told without the event loop, so the main thread may block here
    // while the task delegate's reports pile up in its queue.
    ASSERT_TRUE(recorder.waitForCount("progress", 2));
    // The main thread is blocked in this call and delivers nothing, so the cancel must not wait
    // for the queued reports or it would never return.
    managed->syncCancel(); // from the main thread, while reports to it are queued
    EXPECT_FALSE(managed->isActive());
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return inManager.endState >= 0; }));
    // The reports queued before the cancel still arrive, and in their order.
    EXPECT_EQ(inManager.kinds, kCancelledWhileRunning);
    EXPECT_TRUE(inManager.onMainThread);
    EXPECT_EQ(inManager.endState, OY_ConvertTask::kStateCancelled);

    // Cancelled before it ever started, alone: it ends at once and says so.
    TaskRecorder never;
    auto idle = OY_ConvertTask::create(nullptr, outputPath("never.mp4"),
                                       fakeWork({}, outputPath("never.mp4")), &never);
    idle->cancel();
    EXPECT_EQ(idle->state(), OY_ConvertTask::kStateCancelled);
    // Cancelled is final: the task cannot be started afterwards.
    EXPECT_FALSE(idle->start());
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return never.endState >= 0; }));
    EXPECT_EQ(never.kinds, kCancelledBeforeRun);
}
