/*
 * Runs one piece of conversion work and keeps its state, progress and error while other threads
 * pause, resume, cancel or wait for it. The work runs either on the task's own thread after
 * start() or on a manager's thread that calls run(); m_taken and m_heldByManager, guarded by
 * m_mutex, keep the two ways apart. run() gives the work m_control and a progress callback, turns
 * its result into a final state and wakes syncCancel(). An observer is called directly on the
 * running thread, the delegate through the main queue.
 */
#include "Tessarine/OY_ConvertTask.h"

#include "Host/DispatchQueue.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Tessarine {

namespace {

// The task whose run() the current thread is inside, so that syncCancel from
// a report about that task does not wait for itself.
thread_local const OY_ConvertTask* t_runningTask = nullptr;

// Starting counts as active, so a syncCancel() right after start() waits even if the new thread
// has not reached run() yet.
bool isActiveState(int state)
{
    return state == OY_ConvertTask::kStateStarting || state == OY_ConvertTask::kStateRunning ||
           state == OY_ConvertTask::kStatePaused;
}

bool isFinalState(int state)
{
    return state == OY_ConvertTask::kStateCancelled || state == OY_ConvertTask::kStateFailed ||
           state == OY_ConvertTask::kStateFinished;
}

} // namespace

OY_ConvertTask::OY_ConvertTask(PrivateTag, std::shared_ptr<Pelliform::OY_MediaItem> item,
                               const QString& outputFile, Work work, OY_ConvertTaskDelegate* delegate)
    : m_item(std::move(item)), m_outputFile(outputFile), m_work(std::move(work)), m_delegate(delegate)
{}

// Builds the task with a shared owner from the outset, because start() and reportToDelegate() call
// shared_from_this().
OY_ConvertTaskRef OY_ConvertTask::create(std::shared_ptr<Pelliform::OY_MediaItem> item,
                                         const QString& outputFile, Work work,
                                         OY_ConvertTaskDelegate* delegate)
{
    return std::make_shared<OY_ConvertTask>(PrivateTag{}, std::move(item), outputFile, std::move(work),
                                            delegate);
}

OY_ConvertTask::~OY_ConvertTask()
{
    // The last reference may go with the worker's own lambda.
    if (m_thread.joinable()) {
        // A thread cannot join itself, and destroying a std::thread that is still joinable ends
        // the program, so here it is detached.
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
}

bool OY_ConvertTask::isActive() const
{
    return isActiveState(m_state.load());
}

bool OY_ConvertTask::isStop() const
{
    return isFinalState(m_state.load());
}

QString OY_ConvertTask::errorMessage() const
{
    std::lock_guard lock(m_mutex);
    return m_error.message;
}

Host::Error OY_ConvertTask::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

bool OY_ConvertTask::start()
{
    std::lock_guard lock(m_mutex);
    if (m_taken || m_heldByManager || isFinalState(m_state.load()))
        return false;
    m_taken = true;
    m_state = kStateStarting;
    // The captured reference keeps the task alive until run() returns, even if the caller drops
    // its own. run() takes m_mutex before it touches the state, so it waits there until m_thread
    // is assigned and this lock is gone.
    m_thread = std::thread([self = shared_from_this()] { self->run(nullptr); });
    return true;
}

// The control is paused in any state that is not final, so a pause that comes before the run is
// kept and run() begins as paused. Only a running task changes its visible state here.
void OY_ConvertTask::pause()
{
    std::lock_guard lock(m_mutex);
    if (isFinalState(m_state.load()))
        return;
    m_control.pause();
    if (m_state.load() == kStateRunning)
        m_state = kStatePaused;
}

void OY_ConvertTask::resume()
{
    std::lock_guard lock(m_mutex);
    if (isFinalState(m_state.load()))
        return;
    m_control.resume();
    if (m_state.load() == kStatePaused)
        m_state = kStateRunning;
}

// Returns without waiting. For a taken task it only raises the request, and run() sets the final
// state once the work has returned; a task not yet taken becomes cancelled right here.
void OY_ConvertTask::cancel()
{
    bool reportNow = false;
    {
        std::lock_guard lock(m_mutex);
        if (isFinalState(m_state.load()))
            return;
        m_control.cancel();
        if (!m_taken) {
            // Never ran: nothing to stop. A manager that holds it still
            // reports it when its turn comes.
            m_state = kStateCancelled;
            reportNow = !m_heldByManager;
        }
    }
    m_stopped.notify_all();
    if (reportNow) {
        reportToDelegate(&OY_ConvertTaskDelegate::mediaConvertCanceledTask);
        reportToDelegate(&OY_ConvertTaskDelegate::mediaConvertEndTask);
    }
}

// Waits until the task is no longer active. The state turns final before the last reports go out,
// so the canceled and ended reports may still arrive after this returns.
void OY_ConvertTask::syncCancel()
{
    cancel();
    if (t_runningTask == this)
        return;
    std::unique_lock lock(m_mutex);
    // The wait releases the mutex, which run() needs to store the final state.
    while (isActiveState(m_state.load()))
        m_stopped.wait_for(lock, std::chrono::milliseconds(100));
}

// Claims the task for one manager. A held task cannot go to a second manager, and start() refuses
// it.
bool OY_ConvertTask::holdForManager()
{
    std::lock_guard lock(m_mutex);
    if (m_taken || m_heldByManager)
        return false;
    m_heldByManager = true;
    return true;
}

// Takes the task before its worker thread exists, so a cancel() in between is left to run() to
// report. An already cancelled task keeps its state, and run() then does no work.
void OY_ConvertTask::markStarting()
{
    std::lock_guard lock(m_mutex);
    m_taken = true;
    if (!isFinalState(m_state.load()))
        m_state = kStateStarting;
}

void OY_ConvertTask::reportToDelegate(void (OY_ConvertTaskDelegate::*call)(OY_ConvertTask*))
{
    if (!m_delegate.load())
        return;
    // Queued, never waited for: the main thread may itself be waiting for
    // this task (syncCancel).
    Host::dispatchAsyncMain([self = shared_from_this(), call] {
        // Loaded again on the main thread, since the delegate may have been replaced or cleared
        // while the call was queued.
        if (OY_ConvertTaskDelegate* delegate = self->m_delegate.load())
            (delegate->*call)(self.get());
    });
}

// Stores the position and reports it only when the whole percent changes: 30 of 90 seconds is
// 33.3, cut to 33, and further calls that also give 33 stay silent.
void OY_ConvertTask::setProgressFromSeconds(double doneSeconds, double totalSeconds, const Observer* observer)
{
    // Written as a negated comparison so that a NaN total is refused along with zero and negative
    // ones.
    if (!(totalSeconds > 0) || !std::isfinite(doneSeconds) || !std::isfinite(totalSeconds))
        return;
    if (m_control.isPaused())
        return;
    m_convertedSeconds = std::clamp(doneSeconds, 0.0, totalSeconds);
    m_totalSeconds = totalSeconds;
    const int percent = static_cast<int>(std::clamp(doneSeconds / totalSeconds * 100.0, 0.0, 100.0));
    if (percent == m_percent.load())
        return;
    m_percent = percent;
    if (observer && observer->progressed)
        observer->progressed(this);
    reportToDelegate(&OY_ConvertTaskDelegate::mediaConvertProgressTask);
}

void OY_ConvertTask::run(const Observer* observer)
{
    // Put back at the end instead of being cleared, so a run nested inside another on this thread
    // leaves the outer task marked.
    const OY_ConvertTask* outerTask = t_runningTask;
    t_runningTask = this;

    bool cancelledBeforeStart = false;
    {
        std::lock_guard lock(m_mutex);
        m_taken = true;
        // Checked in the same locked step that sets the running state: a cancel() either came
        // earlier and is seen here, or comes later and reaches the work through m_control.
        if (m_control.isCancelled()) {
            cancelledBeforeStart = true;
            m_state = kStateCancelled;
        } else {
            m_percent = 0;
            m_state = m_control.isPaused() ? kStatePaused : kStateRunning;
        }
    }
    if (cancelledBeforeStart)
        m_stopped.notify_all();

    int finalState = kStateCancelled;
    if (!cancelledBeforeStart) {
        if (observer && observer->started)
            observer->started(this);
        reportToDelegate(&OY_ConvertTaskDelegate::mediaConvertStartTask);

        // Stands when m_work is empty, so such a task fails instead of counting as finished.
        Host::Result<void> result =
            Host::makeError(QStringLiteral("Tessarine"), 1, QStringLiteral("The task has nothing to run."));
        if (m_work) {
            const ProgressCallback progress = [this, observer](double done, double total) {
                setProgressFromSeconds(done, total, observer);
            };
            result = m_work(m_control, progress);
        }

        // A cancel counts even if the work returned success, as it may have come too late to be
        // noticed. The error code is compared together with its domain, because another domain may
        // use the same number.
        const bool cancelled =
            m_control.isCancelled() || (!result.ok() && result.error().code == MediaConverter::kCancelled &&
                                        result.error().domain == QStringLiteral("Tessarine"));
        if (cancelled) {
            // The converter removes its output already; a fake work or a cancel
            // that came as the work ended may not have.
            if (!m_outputFile.isEmpty())
                QFile::remove(m_outputFile);
            finalState = kStateCancelled;
        } else if (!result.ok()) {
            std::lock_guard lock(m_mutex);
            m_error = result.error();
            finalState = kStateFailed;
        } else {
            // The last progress call may have stopped short of 100 or been dropped during a pause,
            // so the missing step is reported here.
            if (m_percent.load() != 100) {
                m_percent = 100;
                if (observer && observer->progressed)
                    observer->progressed(this);
                reportToDelegate(&OY_ConvertTaskDelegate::mediaConvertProgressTask);
            }
            finalState = kStateFinished;
        }
        {
            // The state turns final after the error is stored and a cancelled output is removed,
            // so whoever waited for it finds both done.
            std::lock_guard lock(m_mutex);
            m_state = finalState;
        }
        m_stopped.notify_all();
    }

    // A task cancelled before its run comes here too: it gets the canceled and ended reports, but
    // no start.
    if (finalState == kStateCancelled) {
        if (observer && observer->canceled)
            observer->canceled(this);
        reportToDelegate(&OY_ConvertTaskDelegate::mediaConvertCanceledTask);
    }
    if (observer && observer->ended)
        observer->ended(this);
    reportToDelegate(&OY_ConvertTaskDelegate::mediaConvertEndTask);

    t_runningTask = outerTask;
}

} // namespace Tessarine
