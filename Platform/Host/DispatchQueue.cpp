#include "Host/DispatchQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtDebug>

#include <pthread.h>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace Host {

namespace {

// How long a blocked caller waits before it logs that it is still waiting;
// it keeps waiting afterwards (giving up would run fn after the caller's
// frame is gone). The log makes a deadlock visible.
constexpr auto kStillWaitingAfter = std::chrono::seconds(10);

void runTask(const QString& where, const DispatchTask& fn)
{
    if (!fn)
        return;
    try {
        fn();
    } catch (const std::exception& e) {
        qWarning("%s: a task threw an exception: %s", qPrintable(where), e.what());
    } catch (...) {
        qWarning("%s: a task threw an unknown exception", qPrintable(where));
    }
}

// Waits on cv until done() holds, logging once when the wait grows long.
template <class Predicate>
void waitLogged(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Predicate done,
                const QString& what)
{
    bool logged = false;
    while (!cv.wait_for(lock, kStillWaitingAfter, done)) {
        if (!logged) {
            qWarning("%s: still waiting after %lld s", qPrintable(what),
                     static_cast<long long>(kStillWaitingAfter.count()));
            logged = true;
        }
    }
}

// A task on its way to the main thread. Qt's event queue is not built for
// ThreadSanitizer, which cannot see its locks, so the hand-over is announced
// to it: everything the poster did before posting happens before the task.
class MainTaskEvent : public QEvent
{
public:
    explicit MainTaskEvent(std::function<void()> task) : QEvent(type()), m_task(std::move(task)) {}
    static QEvent::Type type()
    {
        static const auto registered = QEvent::Type(QEvent::registerEventType());
        return registered;
    }
    void announce() { tsanRelease(this); }
    // Before anything reads the event on the main thread.
    static void received(QEvent* event) { tsanAcquire(event); }
    void run()
    {
        if (m_task)
            m_task();
    }

private:
#if defined(__SANITIZE_THREAD__)
    static void tsanRelease(void* key) { __tsan_release(key); }
    static void tsanAcquire(void* key) { __tsan_acquire(key); }
#else
    static void tsanRelease(void*) {}
    static void tsanAcquire(void*) {}
#endif
    std::function<void()> m_task;
};

// Receives the main-thread tasks; lives in the main thread.
class MainTaskReceiver : public QObject
{
public:
    bool event(QEvent* event) override
    {
        MainTaskEvent::received(event);
        if (event->type() != MainTaskEvent::type())
            return QObject::event(event);
        static_cast<MainTaskEvent*>(event)->run();
        return true;
    }
};

void postToMain(QCoreApplication* app, std::function<void()> task)
{
    static MainTaskReceiver* receiver = [app] {
        auto* made = new MainTaskReceiver; // lives as long as the process
        made->moveToThread(app->thread());
        return made;
    }();
    auto* event = new MainTaskEvent(std::move(task));
    event->announce();
    QCoreApplication::postEvent(receiver, event);
}

QCoreApplication* application()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        static std::atomic_bool warned{false};
        if (!warned.exchange(true))
            qWarning("main-thread dispatch without a QCoreApplication: running tasks inline");
    }
    return app;
}

} // namespace

// ---- DispatchQueue ------------------------------------------------------------

struct DispatchQueue::State
{
    QString label;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<DispatchTask> tasks; // guarded by mutex
    bool stopping = false;          // guarded by mutex

    std::thread thread;
    std::atomic<std::thread::id> workerId{};

    static void run(std::shared_ptr<State> self)
    {
        self->workerId.store(std::this_thread::get_id());
        const QByteArray name = self->label.toUtf8().left(15);
        pthread_setname_np(pthread_self(), name.constData());
        const QString where = QStringLiteral("DispatchQueue \"%1\"").arg(self->label);
        for (;;) {
            DispatchTask task;
            {
                std::unique_lock lock(self->mutex);
                self->wake.wait(lock, [&] { return self->stopping || !self->tasks.empty(); });
                if (self->tasks.empty())
                    return; // stopping and drained
                task = std::move(self->tasks.front());
                self->tasks.pop_front();
            }
            runTask(where, task);
            // task's captures die here, outside the lock.
        }
    }
};

DispatchQueue::DispatchQueue(const QString& label) : m_state(std::make_shared<State>())
{
    m_state->label = label;
    m_state->thread = std::thread(&State::run, m_state);
}

DispatchQueue::~DispatchQueue()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    if (isCurrent())
        m_state->thread.detach(); // the worker keeps State alive and drains on its own
    else
        m_state->thread.join();
}

QString DispatchQueue::label() const
{
    return m_state->label;
}

bool DispatchQueue::enqueue(DispatchTask fn)
{
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->stopping) {
            qWarning("DispatchQueue \"%s\": a task queued during destruction was dropped",
                     qPrintable(m_state->label));
            return false;
        }
        m_state->tasks.push_back(std::move(fn));
    }
    m_state->wake.notify_one();
    return true;
}

void DispatchQueue::async(DispatchTask fn)
{
    enqueue(std::move(fn));
}

void DispatchQueue::sync(const DispatchTask& fn)
{
    if (isCurrent()) {
        runTask(QStringLiteral("DispatchQueue \"%1\"").arg(m_state->label), fn);
        return;
    }
    struct Call
    {
        std::mutex mutex;
        std::condition_variable cv;
        bool finished = false;
    };
    auto call = std::make_shared<Call>();
    const bool queued = enqueue([call, &fn, label = m_state->label] {
        runTask(QStringLiteral("DispatchQueue \"%1\"").arg(label), fn);
        {
            std::lock_guard lock(call->mutex);
            call->finished = true;
        }
        call->cv.notify_all();
    });
    if (!queued)
        return;
    std::unique_lock lock(call->mutex);
    waitLogged(
        lock, call->cv, [&] { return call->finished; },
        QStringLiteral("DispatchQueue \"%1\" sync").arg(m_state->label));
}

bool DispatchQueue::isCurrent() const
{
    return m_state->workerId.load() == std::this_thread::get_id();
}

// ---- main thread and global pool ------------------------------------------------

bool isMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void dispatchAsyncMain(DispatchTask fn)
{
    QCoreApplication* app = application();
    if (!app) {
        runTask(QStringLiteral("dispatchAsyncMain"), fn);
        return;
    }
    postToMain(app, [fn = std::move(fn)] { runTask(QStringLiteral("dispatchAsyncMain"), fn); });
}

bool dispatchSyncMain(const DispatchTask& fn)
{
    QCoreApplication* app = application();
    if (!app || QThread::currentThread() == app->thread()) {
        runTask(QStringLiteral("dispatchSyncMain"), fn);
        return true;
    }

    struct Call
    {
        std::mutex mutex;
        std::condition_variable cv;
        bool finished = false; // guarded by mutex
        bool ran = false;      // guarded by mutex
        void finish(bool didRun)
        {
            {
                std::lock_guard lock(mutex);
                finished = true;
                ran = ran || didRun;
            }
            cv.notify_all();
        }
    };
    // Ends the wait also when the queued call is destroyed without running
    // (the application object went away first).
    struct Finisher
    {
        explicit Finisher(std::shared_ptr<Call> c) : call(std::move(c)) {}
        Finisher(const Finisher&) = delete;
        ~Finisher() { call->finish(false); }
        std::shared_ptr<Call> call;
    };
    auto call = std::make_shared<Call>();
    auto finisher = std::make_shared<Finisher>(call);
    postToMain(app, [finisher, &fn] {
        runTask(QStringLiteral("dispatchSyncMain"), fn);
        finisher->call->finish(true);
    });
    finisher.reset();

    std::unique_lock lock(call->mutex);
    waitLogged(
        lock, call->cv, [&] { return call->finished; }, QStringLiteral("dispatchSyncMain"));
    return call->ran;
}

void dispatchAfterMain(int delayMs, DispatchTask fn)
{
    QCoreApplication* app = application();
    if (!app) {
        runTask(QStringLiteral("dispatchAfterMain"), fn);
        return;
    }
    // Timers belong to the main thread, so the timer is started there; the
    // delay counts from this call.
    const QDeadlineTimer deadline(qMax(0, delayMs));
    auto start = [app, deadline, fn = std::move(fn)]() mutable {
        const int remainingMs = static_cast<int>(qMax<qint64>(0, deadline.remainingTime()));
        QTimer::singleShot(remainingMs, app,
                           [fn = std::move(fn)] { runTask(QStringLiteral("dispatchAfterMain"), fn); });
    };
    if (QThread::currentThread() == app->thread())
        start();
    else
        postToMain(app, std::move(start));
}

void dispatchAsyncGlobal(DispatchTask fn)
{
    QThreadPool::globalInstance()->start(
        [fn = std::move(fn)] { runTask(QStringLiteral("dispatchAsyncGlobal"), fn); });
}

} // namespace Host
