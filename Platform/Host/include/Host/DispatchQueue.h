#pragma once

// Serial queues, the shared concurrent pool and hops to the main thread.
//
// The main thread is the thread of the QCoreApplication object; it runs the Qt
// event loop. A task is a std::function<void()>; an exception thrown by a task
// is caught, logged with qWarning and goes no further, on every path below.
//
// Rule of the project: the main thread never blocks on a worker that may hop
// back to it with dispatchSyncMain (that would deadlock); hop with
// dispatchAsyncMain from such workers.

#include <QString>

#include <functional>
#include <memory>

namespace Host {

using DispatchTask = std::function<void()>;

// A serial queue: one worker thread running its tasks one at a time, first in
// first out. All members are thread-safe.
//
// Destruction stops taking tasks, finishes every task already queued, then
// joins the worker. A task that destroys its own queue is allowed: the worker
// then finishes the queued tasks on its own and ends detached.
class DispatchQueue
{
public:
    // The label names the worker thread (first 15 bytes) and appears in logs.
    explicit DispatchQueue(const QString& label);
    ~DispatchQueue();

    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    QString label() const;

    // Queues fn and returns at once.
    void async(DispatchTask fn);
    // Runs fn on the queue after the tasks queued before it and returns when it
    // has run. Called from the queue's own thread (inside one of its tasks) it
    // runs fn inline instead of deadlocking.
    void sync(const DispatchTask& fn);

    // Whether the calling thread is this queue's worker.
    bool isCurrent() const;

private:
    bool enqueue(DispatchTask fn);

    struct State;
    std::shared_ptr<State> m_state; // shared with the worker thread
};

// Whether the caller runs on the main thread. False when no QCoreApplication exists.
bool isMainThread();

// Queues fn to the main thread's event loop and returns at once (also when
// called on the main thread: fn then runs after the caller returns to the loop).
void dispatchAsyncMain(DispatchTask fn);

// Runs fn on the main thread and returns when it has run; inline when called on
// the main thread. The caller waits on a condition variable. Returns false when
// fn could not run because the application object went away before the main
// loop reached it.
bool dispatchSyncMain(const DispatchTask& fn);

// Runs fn on the main thread about delayMs milliseconds from now. Any thread.
void dispatchAfterMain(int delayMs, DispatchTask fn);

// Runs fn on the shared concurrent pool (QThreadPool::globalInstance()). No
// order between tasks. Any thread.
void dispatchAsyncGlobal(DispatchTask fn);

// Without a QCoreApplication the main-thread functions run fn inline on the
// caller's thread and log a warning once.

} // namespace Host
