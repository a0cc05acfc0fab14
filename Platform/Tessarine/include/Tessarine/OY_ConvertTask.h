#pragma once

// One conversion: a media item into an output file, run on a worker thread,
// either alone (start) or by a task manager (OY_ConvertTaskManager).
//
// The work itself is a function; the Tessarine factories bind the real
// conversion (MediaConverter), tests bind a fake one. The task adds the
// bookkeeping around it: states, percent, pause/resume/cancel, reports.
//
// Thread-safety: every member is thread-safe. The media item is handed over:
// the caller may adjust it (its encode and effect blocks) until the task
// starts, and must leave it alone while the task runs.

#include "Tessarine/ConvertControl.h"
#include "Tessarine/MediaConverter.h"

#include "Host/Result.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Pelliform {
class OY_MediaItem;
}

namespace Tessarine {

class OY_ConvertTask;
using OY_ConvertTaskRef = std::shared_ptr<OY_ConvertTask>;

// Reports of one task to whoever made it, whether it runs alone or in a
// manager (which has its own delegate as well). Every method is optional (the
// defaults do nothing) and is called on the MAIN thread, queued after the
// fact: read state() and progressPercent() there for the latest values.
// Order per task: start, progress..., (canceled), end; a task cancelled before
// it ran gets only canceled and end. The delegate is not owned; clear it
// (setDelegate(nullptr)) before it dies.
class OY_ConvertTaskDelegate
{
public:
    virtual ~OY_ConvertTaskDelegate() = default;
    virtual void mediaConvertStartTask(OY_ConvertTask* task) { (void)task; }
    // Each time the whole percent changes.
    virtual void mediaConvertProgressTask(OY_ConvertTask* task) { (void)task; }
    // Always the last call, with the final state (cancelled, failed, finished).
    virtual void mediaConvertEndTask(OY_ConvertTask* task) { (void)task; }
    // Before the end call of a cancelled task.
    virtual void mediaConvertCanceledTask(OY_ConvertTask* task) { (void)task; }
};

class OY_ConvertTask : public std::enable_shared_from_this<OY_ConvertTask>
{
public:
    // The states callers test are 3, 4 and 6 (and 7 for success, as the save
    // sheet shows it); the rest are ours.
    enum State : int {
        kStateReady = 0,    // created, not started (also while waiting in a manager)
        kStateStarting = 2, // taken to run, about to start
        kStateRunning = 3,
        kStatePaused = 4,    // progress is frozen
        kStateCancelled = 5, // output file removed (when the work had begun)
        kStateFailed = 6,    // errorMessage() says why
        kStateFinished = 7,  // output file complete
    };

    // The conversion: runs synchronously on the task's worker thread, asks
    // control.checkpoint() between units of work and reports progress in
    // seconds. An error with code MediaConverter::kCancelled, or any return
    // after a cancel, counts as cancelled.
    using Work = std::function<Host::Result<void>(ConvertControl& control, const ProgressCallback& progress)>;

    // A task in state 0. item may be null; a null work fails the task when
    // it runs.
    static OY_ConvertTaskRef create(std::shared_ptr<Pelliform::OY_MediaItem> item, const QString& outputFile,
                                    Work work, OY_ConvertTaskDelegate* delegate = nullptr);
    ~OY_ConvertTask();
    OY_ConvertTask(const OY_ConvertTask&) = delete;
    OY_ConvertTask& operator=(const OY_ConvertTask&) = delete;

    std::shared_ptr<Pelliform::OY_MediaItem> mediaItem() const { return m_item; }
    QString outputFile() const { return m_outputFile; }

    // Kept for the callers' sake; they change nothing in the output.
    void setExportChapters(bool exportChapters) { m_exportChapters = exportChapters; }
    bool exportChapters() const { return m_exportChapters; }
    void setExportToiTunes(bool exportToiTunes) { m_exportToiTunes = exportToiTunes; }
    bool exportToiTunes() const { return m_exportToiTunes; }

    OY_ConvertTaskDelegate* delegate() const { return m_delegate.load(); }
    void setDelegate(OY_ConvertTaskDelegate* delegate) { m_delegate.store(delegate); }

    int state() const { return m_state.load(); }
    // 0..100; 0 at the start, 100 once finished; frozen while paused.
    int progressPercent() const { return m_percent.load(); }
    // Seconds of output converted so far and in all, as the conversion last
    // reported them (0 before its first report).
    double convertedLength() const { return m_convertedSeconds.load(); }
    double totalLength() const { return m_totalSeconds.load(); }
    // True from the moment the task is taken to run until it has ended
    // (states 2, 3, 4).
    bool isActive() const;
    // True once the task has ended (states 5, 6, 7).
    bool isStop() const;
    // The failure of a task in state 6; empty otherwise.
    QString errorMessage() const;
    Host::Error error() const;

    // Runs the task alone on its own worker thread. False (nothing happens)
    // when it was started before or is held by a manager.
    bool start();

    // Pausing a task that has not started yet makes it start paused.
    void pause();
    void resume();
    // Asks the work to stop and returns at once. A task that has not been
    // taken to run ends at once in state 5; held by a manager, its canceled
    // and end reports come from the manager's thread; alone, its delegate
    // gets them. No effect on a task that has ended.
    void cancel();
    // cancel(), then waits until the task is no longer active. Called from
    // the task's own worker thread (inside a manager delegate call about it)
    // it does not wait.
    void syncCancel();

private:
    friend class OY_ConvertTaskManager;

    // What a manager hears of a task it runs; called on the task's worker
    // thread.
    struct Observer
    {
        std::function<void(OY_ConvertTask*)> started;
        std::function<void(OY_ConvertTask*)> progressed;
        std::function<void(OY_ConvertTask*)> canceled;
        std::function<void(OY_ConvertTask*)> ended;
    };

    struct PrivateTag
    {
    };

public:
    OY_ConvertTask(PrivateTag, std::shared_ptr<Pelliform::OY_MediaItem> item, const QString& outputFile,
                   Work work, OY_ConvertTaskDelegate* delegate);

private:
    // For managers: claim the task (false when it was started elsewhere or
    // was claimed by another manager).
    bool holdForManager();
    // For managers: mark a held task as taken to run (state 2 unless it
    // ended already).
    void markStarting();
    // Runs the task to its end on the calling thread.
    void run(const Observer* observer);
    void reportToDelegate(void (OY_ConvertTaskDelegate::*call)(OY_ConvertTask*));
    void setProgressFromSeconds(double doneSeconds, double totalSeconds, const Observer* observer);

    const std::shared_ptr<Pelliform::OY_MediaItem> m_item;
    const QString m_outputFile;
    const Work m_work;

    std::atomic<OY_ConvertTaskDelegate*> m_delegate;
    std::atomic<bool> m_exportChapters{true};
    std::atomic<bool> m_exportToiTunes{true};
    std::atomic<int> m_state{kStateReady};
    std::atomic<int> m_percent{0};
    std::atomic<double> m_convertedSeconds{0};
    std::atomic<double> m_totalSeconds{0};
    ConvertControl m_control;

    mutable std::mutex m_mutex;
    std::condition_variable m_stopped; // signalled when the task leaves the active states
    Host::Error m_error;               // guarded by m_mutex
    bool m_heldByManager = false;      // guarded by m_mutex
    bool m_taken = false;              // taken to run (alone or by a manager); guarded by m_mutex
    std::thread m_thread;              // the worker of a task run alone; guarded by m_mutex
};

} // namespace Tessarine
