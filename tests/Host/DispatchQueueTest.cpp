#include "Host/DelegateSlot.h"
#include "Host/DispatchQueue.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Host;
using TestEnvironment::processEventsUntil;

namespace {} // namespace

TEST(DispatchQueue, RunsTasksOneAtATimeInOrder)
{
    DispatchQueue queue("test.serial");
    EXPECT_EQ(queue.label(), "test.serial");
    EXPECT_FALSE(queue.isCurrent());

    std::vector<int> order; // touched only by the queue's thread until sync() returns
    std::atomic_bool running{false};
    std::atomic_bool overlapped{false};
    std::atomic_bool wasCurrent{true};
    // Tasks come from several threads; each thread's own tasks keep their order.
    std::vector<std::thread> producers;
    for (int producer = 0; producer < 4; ++producer) {
        producers.emplace_back([&, producer] {
            for (int i = 0; i < 250; ++i) {
                queue.async([&, value = producer * 1000 + i] {
                    if (running.exchange(true))
                        overlapped = true;
                    wasCurrent = wasCurrent && queue.isCurrent();
                    order.push_back(value);
                    running = false;
                });
            }
        });
    }
    for (auto& producer : producers)
        producer.join();
    queue.sync([] {}); // returns after everything queued before it
    EXPECT_FALSE(overlapped);
    EXPECT_TRUE(wasCurrent);
    ASSERT_EQ(order.size(), 1000u);
    std::vector<int> last(4, -1);
    for (int value : order) {
        EXPECT_GT(value % 1000, last[value / 1000]);
        last[value / 1000] = value % 1000;
    }
}

TEST(DispatchQueue, SyncReturnsValuesAndRunsInlineOnItsOwnQueue)
{
    DispatchQueue queue("test.sync");
    int value = 0;
    queue.sync([&] {
        queue.sync([&] { value = 1; }); // would deadlock if queued
        value += 1;
    });
    EXPECT_EQ(value, 2);

    std::atomic_int nested{0};
    queue.async([&] { queue.sync([&] { nested = 7; }); });
    queue.sync([] {});
    EXPECT_EQ(nested, 7);
}

TEST(DispatchQueue, ExceptionsStayInsideTheTask)
{
    DispatchQueue queue("test.throw");
    std::atomic_int after{0};
    queue.async([] { throw std::runtime_error("task failure"); });
    queue.async([] { throw 42; });
    queue.async([&] { ++after; });
    queue.sync([] { throw std::runtime_error("sync failure"); });
    EXPECT_EQ(after, 1);
}

TEST(DispatchQueue, DestructionFinishesQueuedWork)
{
    std::atomic_int done{0};
    {
        DispatchQueue queue("test.drain");
        for (int i = 0; i < 20; ++i) {
            queue.async([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                ++done;
            });
        }
    }
    EXPECT_EQ(done, 20);

    // A task may destroy its own queue; the tasks behind it still run.
    int afterDelete = 0;
    bool open = false;
    std::mutex mutex;
    std::condition_variable changed;
    auto* queue = new DispatchQueue("test.self");
    queue->async([&] { // holds the queue until everything is queued
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return open; });
    });
    queue->async([queue] { delete queue; });
    for (int i = 0; i < 3; ++i) {
        queue->async([&] {
            std::lock_guard lock(mutex);
            ++afterDelete;
            changed.notify_all();
        });
    }
    std::unique_lock lock(mutex);
    open = true; // from here on the queue belongs to its own tasks
    changed.notify_all();
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return afterDelete == 3; }));
}

TEST(DispatchQueue, MainThreadHops)
{
    QThread* const mainThread = QCoreApplication::instance()->thread();
    EXPECT_TRUE(isMainThread());

    // Inline on the main thread.
    bool ranInline = false;
    EXPECT_TRUE(dispatchSyncMain([&] { ranInline = true; }));
    EXPECT_TRUE(ranInline);

    // From a worker: runs on the main thread while the worker waits.
    std::atomic_bool workerDone{false};
    std::atomic_bool syncOnMain{false};
    std::atomic_bool workerIsMain{true};
    std::atomic_bool syncRan{false};
    DispatchQueue queue("test.hop");
    queue.async([&] {
        workerIsMain = isMainThread();
        bool seen = false;
        syncRan = dispatchSyncMain([&] {
            syncOnMain = QThread::currentThread() == mainThread;
            seen = true;
        });
        EXPECT_TRUE(seen);
        workerDone = true;
    });
    EXPECT_TRUE(processEventsUntil([&] { return workerDone.load(); }));
    EXPECT_FALSE(workerIsMain);
    EXPECT_TRUE(syncRan);
    EXPECT_TRUE(syncOnMain);

    // Async from the main thread runs later, from the loop.
    bool asyncRan = false;
    dispatchAsyncMain([&] { asyncRan = true; });
    EXPECT_FALSE(asyncRan);
    EXPECT_TRUE(processEventsUntil([&] { return asyncRan; }));

    // Async from a worker, and exceptions caught on the main thread.
    std::atomic_bool fromWorker{false};
    queue.async([&] {
        dispatchAsyncMain([] { throw std::runtime_error("main task failure"); });
        dispatchAsyncMain([&] { fromWorker = QThread::currentThread() == mainThread; });
    });
    EXPECT_TRUE(processEventsUntil([&] { return fromWorker.load(); }));
}

TEST(DispatchQueue, AfterMainWaitsTheDelay)
{
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> firedAfterMs{-1};
    DispatchQueue queue("test.after");
    queue.async([&] { dispatchAfterMain(80, [&] { firedAfterMs = clock.elapsed(); }); });
    EXPECT_TRUE(processEventsUntil([&] { return firedAfterMs >= 0; }));
    EXPECT_GE(firedAfterMs, 75); // timers may round by a millisecond or two
}

TEST(DispatchQueue, GlobalPoolRunsConcurrentlyOffTheMainThread)
{
#if defined(__SANITIZE_THREAD__)
    // QThreadPool hands its own queue between threads with locks ThreadSanitizer cannot see.
    GTEST_SKIP() << "the pool's hand-over is Qt's, not instrumented";
#endif
    std::mutex mutex;
    std::condition_variable cv;
    int done = 0;
    int concurrent = 0;
    int maxConcurrent = 0;
    bool anyOnMain = false;
    const int tasks = 8;
    for (int i = 0; i < tasks; ++i) {
        dispatchAsyncGlobal([&] {
            {
                std::lock_guard lock(mutex);
                anyOnMain = anyOnMain || isMainThread();
                maxConcurrent = std::max(maxConcurrent, ++concurrent);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            std::lock_guard lock(mutex);
            --concurrent;
            ++done;
            cv.notify_all();
        });
    }
    dispatchAsyncGlobal([] { throw std::runtime_error("pool task failure"); });
    std::unique_lock lock(mutex);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return done == tasks; }));
    EXPECT_FALSE(anyOnMain);
    if (QThreadPool::globalInstance()->maxThreadCount() > 1) {
        EXPECT_GT(maxConcurrent, 1);
    }
}

// What a worker wrote before it queued a task is there for the task on the
// main thread, and what that task wrote is there for the worker after a sync
// hop: plain fields, no atomics (ThreadSanitizer checks the hand-over).
TEST(DispatchQueue, MainThreadHopsHandOverPlainData)
{
    struct Box
    {
        std::vector<int> values;
    };
    DispatchQueue queue("test.handover");
    auto box = std::make_shared<Box>();
    std::atomic_bool done{false};
    queue.async([&, box] {
        for (int i = 0; i < 100; ++i) {
            auto piece = std::make_shared<Box>();
            piece->values.assign(8, i);
            dispatchAsyncMain([box, piece] { box->values.push_back(piece->values.back()); });
        }
        int seen = 0;
        dispatchSyncMain([&] { seen = int(box->values.size()); });
        EXPECT_EQ(seen, 100);
        done = true;
    });
    ASSERT_TRUE(processEventsUntil([&] { return done.load(); }));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(box->values[size_t(i)], i) << "in the order queued";
}

// A delegate cleared on one thread hears nothing more once the clearing
// returned, and a report in progress on another thread ends before that;
// a report may clear its own slot.
TEST(DelegateSlot, ClearingWaitsForAReportInProgress)
{
    struct Receiver
    {
        std::vector<int> heard; // plain: only reports write it
    };
    auto receiver = std::make_unique<Receiver>();
    DelegateSlot<Receiver> slot(receiver.get());
    std::atomic_bool inReport{false};
    std::atomic_bool release{false};
    std::thread reporter([&] {
        slot.call([&](Receiver& r) {
            inReport = true;
            while (!release)
                std::this_thread::yield();
            r.heard.push_back(1);
        });
    });
    while (!inReport)
        std::this_thread::yield();
    std::thread clearer([&] { slot.set(nullptr); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the clearer is waiting
    release = true;
    clearer.join();
    EXPECT_EQ(receiver->heard, std::vector<int>{1}) << "the report finished before the clear returned";
    receiver.reset();
    EXPECT_FALSE(slot.call([](Receiver&) { ADD_FAILURE() << "a report after the clear"; }));
    reporter.join();

    Receiver self;
    slot.set(&self);
    EXPECT_TRUE(slot.call([&](Receiver& r) {
        slot.set(nullptr); // from inside its own report: no wait for itself
        r.heard.push_back(2);
    }));
    EXPECT_EQ(self.heard, std::vector<int>{2});
    EXPECT_EQ(slot.get(), nullptr);
}
