/*
 * Runs queued conversion tasks, up to a set number at once, and reports the tasks and the run as a
 * whole to a delegate. One run thread, in runLoop(), takes tasks in the order they were added and
 * gives each a worker thread; the public methods change the shared State under its mutex and wake
 * that thread. Tasks stay listed after they ran, and next marks where the waiting ones begin. The
 * threads own State jointly with the manager, so it can outlive a manager destroyed from inside
 * one of its own reports.
 */
#include "Tessarine/OY_ConvertTaskManager.h"

#include "Host/DelegateSlot.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace Tessarine {

namespace {

// Longest sleep before a waiting loop looks at its conditions again; a notify on changed normally
// wakes it sooner.
constexpr auto kWakeInterval = std::chrono::milliseconds(200);

} // namespace

// Lock order: the manager's mutex before a task's (the task never calls back
// into the manager while holding its own).
struct OY_ConvertTaskManager::State : std::enable_shared_from_this<State>
{
    struct Worker
    {
        std::thread thread;
        bool done = false; // guarded by mutex
    };

    Host::DelegateSlot<OY_ConvertTaskManagerDelegate> delegate;
    std::atomic<OY_ConvertTaskManager*> owner{nullptr}; // null once the manager is gone

    mutable std::mutex mutex;
    std::condition_variable changed;
    // All below guarded by mutex.
    std::vector<OY_ConvertTaskRef> tasks;
    size_t next = 0; // first held task not yet taken to run
    std::vector<OY_ConvertTaskRef> activeTasks;
    int maxTasks = 1;
    bool running = false;
    bool runCancelled = false; // the run only reports the cancelled tasks and ends without EndAllTasks
    bool startAllPending = false;
    bool ending = false;           // the run ran dry and is about to end
    bool restartRequested = false; // start() came while ending
    bool paused = false;
    std::thread runThread;
    std::list<Worker> workers; // only the run thread adds and removes entries

    // The manager state whose threads the current thread belongs to.
    static thread_local const State* t_current;

    // In a cancelled run only a task already in a final state may go, as running it merely reports
    // it. A fresh task added after the cancel stays queued for the next start().
    bool hasTaskToRunLocked() const
    {
        return next < tasks.size() && (!runCancelled || tasks[next]->isStop());
    }

    // Call with the lock held and running false. The old thread must be joined first, because
    // assigning to a std::thread that is still joinable ends the program. Joining under the lock
    // cannot block on it: running is seen as false only after the old thread has released the
    // mutex for the last time.
    void startRunLocked(bool cancelledRun)
    {
        if (runThread.joinable())
            runThread.join(); // it has left its loop: running is false
        running = true;
        runCancelled = cancelledRun;
        startAllPending = !cancelledRun;
        restartRequested = false;
        runThread = std::thread([self = shared_from_this()] { self->runLoop(); });
    }

    // Cancels the tasks at work and the listed ones. The active ones are walked separately,
    // because clear() may have taken them off the list while they run.
    void cancelLocked()
    {
        if (running) {
            runCancelled = true;
            startAllPending = false;
            restartRequested = false;
        }
        paused = false;
        for (const OY_ConvertTaskRef& task : activeTasks)
            task->cancel();
        for (const OY_ConvertTaskRef& task : tasks)
            task->cancel();
        // With no run going, one is started just to report. Three tasks added and cancelled before
        // start() get their canceled and ended reports this way, without a start or end of the
        // whole run.
        if (!running && hasTaskToRunLockedForDrain())
            startRunLocked(true);
        changed.notify_all();
    }

    bool hasTaskToRunLockedForDrain() const { return next < tasks.size() && tasks[next]->isStop(); }

    // owner is null once the manager's destructor has begun, and the report is then dropped.
    void reportAll(void (OY_ConvertTaskManagerDelegate::*call)(OY_ConvertTaskManager*))
    {
        delegate.call([&](OY_ConvertTaskManagerDelegate& target) {
            if (OY_ConvertTaskManager* manager = owner.load())
                (target.*call)(manager);
        });
    }

    void reportTask(void (OY_ConvertTaskManagerDelegate::*call)(OY_ConvertTaskManager*, OY_ConvertTask*),
                    OY_ConvertTask* task)
    {
        delegate.call([&](OY_ConvertTaskManagerDelegate& target) {
            if (OY_ConvertTaskManager* manager = owner.load())
                (target.*call)(manager, task);
        });
    }

    // Joins the workers that have finished; called with the lock held.
    void reapWorkers(std::unique_lock<std::mutex>& lock)
    {
        for (auto it = workers.begin(); it != workers.end();) {
            if (!it->done) {
                ++it;
                continue;
            }
            // The thread is moved out and its entry erased before unlocking, and a worker that has
            // set done no longer touches that entry. As only the run thread changes the list, the
            // iterator holds through the join, while other threads may take the mutex.
            std::thread thread = std::move(it->thread);
            it = workers.erase(it);
            lock.unlock();
            thread.join();
            lock.lock();
        }
    }

    // Marks the task and counts it as active before its thread exists, so the limit is right at
    // once and a cancel() in between reaches the task.
    void launchLocked(const OY_ConvertTaskRef& task)
    {
        task->markStarting();
        activeTasks.push_back(task);
        workers.push_back(Worker{});
        // The worker keeps this address; a std::list leaves it valid while other entries come and
        // go.
        Worker* worker = &workers.back();
        worker->thread =
            std::thread([self = shared_from_this(), task, worker] { self->workerMain(task, worker); });
    }

    void workerMain(const OY_ConvertTaskRef& task, Worker* worker)
    {
        t_current = this;
        OY_ConvertTask::Observer observer;
        observer.started = [this](OY_ConvertTask* t) {
            reportTask(&OY_ConvertTaskManagerDelegate::mediaConvertMgrStartTask, t);
        };
        observer.progressed = [this](OY_ConvertTask* t) {
            reportTask(&OY_ConvertTaskManagerDelegate::mediaConvertMgrProgressTask, t);
        };
        observer.canceled = [this](OY_ConvertTask* t) {
            reportTask(&OY_ConvertTaskManagerDelegate::mediaConvertMgrCanceledTask, t);
        };
        observer.ended = [this](OY_ConvertTask* t) {
            reportTask(&OY_ConvertTaskManagerDelegate::mediaConvertMgrEndTask, t);
        };
        // Called without the mutex, so a report made during the run may call back into the
        // manager.
        task->run(&observer);

        std::lock_guard lock(mutex);
        // launchLocked() added the task to this list, and only its own worker takes it out, so the
        // search finds it.
        activeTasks.erase(std::find(activeTasks.begin(), activeTasks.end(), task));
        worker->done = true;
        changed.notify_all();
    }

    // Each turn joins finished workers, reports a pending start, fills the free places, and then
    // either ends or sleeps. With five tasks and a limit of two, two workers start at once, and
    // each one that ends wakes the loop to launch the next, until next is 5 and nothing is active.
    void runLoop()
    {
        t_current = this;
        std::unique_lock lock(mutex);
        for (;;) {
            reapWorkers(lock);
            if (startAllPending && !runCancelled) {
                startAllPending = false;
                // Unlocked for the report, because the delegate may call the manager and
                // std::mutex cannot be locked twice by one thread. The state may have changed
                // meanwhile, so the turn begins again.
                lock.unlock();
                reportAll(&OY_ConvertTaskManagerDelegate::mediaConvertMgrStartAllTasks);
                lock.lock();
                continue;
            }
            while (static_cast<int>(activeTasks.size()) < maxTasks && hasTaskToRunLocked()) {
                // A task cancelled before it ran only reports, so it may go even while paused.
                if (paused && !tasks[next]->isStop())
                    break;
                launchLocked(tasks[next++]);
            }
            // A paused queue with tasks left does not count as dry, so the run stays open until
            // resume() or a cancel.
            if (activeTasks.empty() && !hasTaskToRunLocked()) {
                // Ran dry. From here a start() asks for another turn of the loop.
                ending = true;
                if (!runCancelled) {
                    lock.unlock();
                    reportAll(&OY_ConvertTaskManagerDelegate::mediaConvertMgrEndAllTasks);
                    lock.lock();
                }
                reapWorkers(lock); // all have finished: none is active
                // Two things keep the thread going: a start() that came during the end report,
                // whose own start is reported on the next turn, or a cancel that left cancelled
                // tasks still to be reported. A task merely added during that report waits for the
                // next start().
                const bool again = restartRequested || (runCancelled && hasTaskToRunLocked());
                restartRequested = false;
                ending = false;
                if (!again)
                    break;
                continue;
            }
            changed.wait_for(lock, kWakeInterval);
        }
        running = false;
        changed.notify_all();
    }
};

thread_local const OY_ConvertTaskManager::State* OY_ConvertTaskManager::State::t_current = nullptr;

OY_ConvertTaskManager::OY_ConvertTaskManager(OY_ConvertTaskManagerDelegate* delegate)
    : m_state(std::make_shared<State>())
{
    m_state->delegate.set(delegate);
    m_state->owner = this;
}

// Owner and delegate are cleared before the cancel, so the reports that the cancel sets off are
// dropped.
OY_ConvertTaskManager::~OY_ConvertTaskManager()
{
    m_state->owner = nullptr;
    m_state->delegate.set(nullptr);
    std::unique_lock lock(m_state->mutex);
    m_state->cancelLocked();
    if (State::t_current == m_state.get()) {
        // Inside one of our reports: the run thread finishes on its own and
        // keeps the state alive until then.
        if (m_state->runThread.joinable())
            m_state->runThread.detach();
        return;
    }
    // Waits for running to clear before joining: the loop needs the mutex to end, and wait_for()
    // releases it, whereas a join at this point would hold it and never return.
    while (m_state->running)
        m_state->changed.wait_for(lock, kWakeInterval);
    if (m_state->runThread.joinable())
        m_state->runThread.join();
}

OY_ConvertTaskManagerDelegate* OY_ConvertTaskManager::delegate() const
{
    return m_state->delegate.get();
}

void OY_ConvertTaskManager::setDelegate(OY_ConvertTaskManagerDelegate* delegate)
{
    m_state->delegate.set(delegate);
}

// Counts below 1 become 1, since with no place free the queue would never move. A higher limit
// lets more tasks start at once; a lower one stops none at work, but holds new ones back until
// enough have ended.
void OY_ConvertTaskManager::setMaxNumOfConvTasks(int count)
{
    std::lock_guard lock(m_state->mutex);
    m_state->maxTasks = std::max(1, count);
    m_state->changed.notify_all();
}

int OY_ConvertTaskManager::maxNumOfConvTasks() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->maxTasks;
}

// Claims the task before listing it, so null and tasks already taken or held give false. An
// ordinary run under way picks the new task up by itself; otherwise it waits for start().
bool OY_ConvertTaskManager::addTask(const OY_ConvertTaskRef& task)
{
    if (!task || !task->holdForManager())
        return false;
    std::lock_guard lock(m_state->mutex);
    m_state->tasks.push_back(task);
    m_state->changed.notify_all();
    return true;
}

// During an ordinary run this only wakes the run thread, and no second start is reported.
void OY_ConvertTaskManager::start()
{
    std::lock_guard lock(m_state->mutex);
    State& s = *m_state;
    if (!s.running) {
        s.startRunLocked(false);
    } else if (s.runCancelled || s.ending) {
        // A new run inside the current one: report its start and, later, its end.
        s.runCancelled = false;
        s.startAllPending = true;
        // Only a run about to end needs the request. A cancelled run still in its loop goes on
        // with the waiting tasks now that runCancelled is cleared.
        s.restartRequested = s.ending;
    }
    s.changed.notify_all();
}

bool OY_ConvertTaskManager::isRunning() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->running;
}

int OY_ConvertTaskManager::count() const
{
    std::lock_guard lock(m_state->mutex);
    return static_cast<int>(m_state->tasks.size());
}

OY_ConvertTaskRef OY_ConvertTaskManager::taskAtIndex(int index) const
{
    std::lock_guard lock(m_state->mutex);
    if (index < 0 || index >= static_cast<int>(m_state->tasks.size()))
        return nullptr;
    return m_state->tasks[static_cast<size_t>(index)];
}

int OY_ConvertTaskManager::indexOfTask(const OY_ConvertTask* task) const
{
    std::lock_guard lock(m_state->mutex);
    const auto& tasks = m_state->tasks;
    for (size_t i = 0; i < tasks.size(); ++i) {
        if (tasks[i].get() == task)
            return static_cast<int>(i);
    }
    return -1;
}

// next is an index into tasks, so both are reset together. Tasks at work go on and still report,
// held by activeTasks and their threads; waiting ones are dropped without a report.
void OY_ConvertTaskManager::clear()
{
    std::lock_guard lock(m_state->mutex);
    m_state->tasks.clear();
    m_state->next = 0;
    m_state->changed.notify_all();
}

// The flag holds back tasks not yet begun, while those at work are paused one by one.
void OY_ConvertTaskManager::pause()
{
    std::lock_guard lock(m_state->mutex);
    m_state->paused = true;
    for (const OY_ConvertTaskRef& task : m_state->activeTasks)
        task->pause();
}

void OY_ConvertTaskManager::resume()
{
    std::lock_guard lock(m_state->mutex);
    m_state->paused = false;
    for (const OY_ConvertTaskRef& task : m_state->activeTasks)
        task->resume();
    m_state->changed.notify_all();
}

void OY_ConvertTaskManager::cancel()
{
    std::lock_guard lock(m_state->mutex);
    m_state->cancelLocked();
}

// Waits for the whole run to end, the reports of its tasks included. On one of the manager's own
// threads it returns after the cancel, since that thread would be waiting for itself. A start()
// from another thread during the wait keeps running true and so prolongs it.
void OY_ConvertTaskManager::syncCancel()
{
    std::unique_lock lock(m_state->mutex);
    m_state->cancelLocked();
    if (State::t_current == m_state.get())
        return;
    while (m_state->running)
        m_state->changed.wait_for(lock, kWakeInterval);
}

} // namespace Tessarine
