#pragma once

// Runs conversion tasks in the order they were added, at most
// maxNumOfConvTasks at a time, each on a worker thread of its own, and
// reports to a delegate.
//
// A run begins with start() and lasts until no held task is left to run;
// tasks added during a run join it, tasks added after it ran dry wait for
// the next start(). cancel() ends the run: every held task is cancelled, the
// ones that never ran included, and each still gets its end report (so that
// callers can restore their items), but the run reports no end of all tasks:
// that report means "all work is done, go on" to callers.
//
// Thread-safety: every public member is thread-safe and may be called from
// the delegate's reports (syncCancel then does not wait; see there).

#include "Tessarine/OY_ConvertTask.h"

#include <memory>

namespace Tessarine {

class OY_ConvertTaskManager;

// Every method is optional (the defaults do nothing). Threads: the
// all-tasks reports come on the manager's run thread, the task reports on the
// worker thread running that task (the authoring engine, this delegate's
// user, acts on them there: a task started during a pause is paused before it
// converts); never on the caller's thread of start(), never with a lock of
// the manager held. Order per task: start, progress..., (canceled), end; a
// task cancelled before it ran gets only canceled and end. StartAllTasks
// comes before the first task report of a run, EndAllTasks after the last end
// report. The delegate is not owned; setDelegate(nullptr) waits for a report
// in progress on another thread, so clear it before the delegate dies.
class OY_ConvertTaskManagerDelegate
{
public:
    virtual ~OY_ConvertTaskManagerDelegate() = default;
    // A run began (start()).
    virtual void mediaConvertMgrStartAllTasks(OY_ConvertTaskManager* manager) { (void)manager; }
    // The task is running (state 3, or 4 when it was paused before).
    virtual void mediaConvertMgrStartTask(OY_ConvertTaskManager* manager, OY_ConvertTask* task)
    {
        (void)manager;
        (void)task;
    }
    // Each time the task's whole percent changes.
    virtual void mediaConvertMgrProgressTask(OY_ConvertTaskManager* manager, OY_ConvertTask* task)
    {
        (void)manager;
        (void)task;
    }
    // The task has ended with its final state (5 cancelled, 6 failed, 7 finished).
    virtual void mediaConvertMgrEndTask(OY_ConvertTaskManager* manager, OY_ConvertTask* task)
    {
        (void)manager;
        (void)task;
    }
    // Before the end report of a cancelled task.
    virtual void mediaConvertMgrCanceledTask(OY_ConvertTaskManager* manager, OY_ConvertTask* task)
    {
        (void)manager;
        (void)task;
    }
    // No held task is left to run (not after a cancel). Comes once per run:
    // again when tasks are added and start() is called after it ran dry.
    virtual void mediaConvertMgrEndAllTasks(OY_ConvertTaskManager* manager) { (void)manager; }
};

class OY_ConvertTaskManager
{
public:
    explicit OY_ConvertTaskManager(OY_ConvertTaskManagerDelegate* delegate = nullptr);
    // Cancels every task and waits until they stopped. Destroying the manager
    // inside one of its own reports does not wait: its threads finish on
    // their own and report nothing more.
    ~OY_ConvertTaskManager();
    OY_ConvertTaskManager(const OY_ConvertTaskManager&) = delete;
    OY_ConvertTaskManager& operator=(const OY_ConvertTaskManager&) = delete;

    OY_ConvertTaskManagerDelegate* delegate() const;
    void setDelegate(OY_ConvertTaskManagerDelegate* delegate);

    // At least 1 (smaller values count as 1); 1 by default.
    void setMaxNumOfConvTasks(int count);
    int maxNumOfConvTasks() const;

    // Holds the task (until clear()). False for a null task, one started on
    // its own or held by a manager already.
    bool addTask(const OY_ConvertTaskRef& task);
    // Begins a run on the manager's threads and returns at once. Nothing
    // happens during a run (added tasks join it anyway).
    void start();
    // Whether a run is going on.
    bool isRunning() const;

    // The held tasks in the order added, ended ones included.
    int count() const;
    OY_ConvertTaskRef taskAtIndex(int index) const;    // null when out of range
    int indexOfTask(const OY_ConvertTask* task) const; // -1 when not held
    int indexOfTask(const OY_ConvertTaskRef& task) const { return indexOfTask(task.get()); }
    // Drops every task. Running tasks go on to their end and still report
    // (indexOfTask then answers -1 for them).
    void clear();

    // Pauses the running tasks and starts no new one until resume().
    void pause();
    void resume();
    // Cancels every held task and ends the run (and a pause); returns at once.
    // Tasks added afterwards wait for the next start().
    void cancel();
    // cancel(), then returns when the run has ended: every task stopped and
    // every end report delivered. Called from the manager's own threads (in a
    // report) it does not wait.
    void syncCancel();

private:
    struct State;
    std::shared_ptr<State> m_state; // shared with the run and worker threads
};

using OY_ConvertTaskManagerRef = std::shared_ptr<OY_ConvertTaskManager>;

} // namespace Tessarine
