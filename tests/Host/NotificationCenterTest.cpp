/*
 * Registers handlers with a notification centre, posts to it and compares what the handlers logged
 * or counted. addObserver() ties a handler to a QObject owner, while addObserverForName() returns
 * a token that can remove it. post() has run the handlers by the time it returns;
 * postOnMainThread() may leave delivery to the main thread's event loop, so those tests process
 * events until the expected count is reached. Handlers capture locals by reference, so these must
 * stay alive as long as a post can reach the handler.
 */
#include "Host/NotificationCenter.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace Host;
using TestEnvironment::processEventsUntil;

namespace {

// Two separate objects whose addresses serve as sender identities; the tests pass nothing but the
// addresses.
const char senderA = 'a';
const char senderB = 'b';

} // namespace

TEST(NotificationCenter, DeliversByNameAndSenderInRegistrationOrder)
{
    NotificationCenter center;
    QObject owner;
    QStringList log;
    // Makes a handler that logs "who:name:k". The parameter who is copied because it is gone once
    // record() returns, while log is captured by reference.
    const auto record = [&log](const QString& who) {
        return [&log, who](const Notification& n) {
            log << QStringLiteral("%1:%2:%3").arg(who, n.name, n.userInfo.value("k").toString());
        };
    };
    center.addObserver(&owner, "Changed", &senderA, record("nameAndA"));
    // An empty name and a null sender each match anything, so this handler runs for all four posts
    // below. The next two registrations are narrowed by name alone and by sender alone.
    NotificationObserver anything = center.addObserverForName({}, nullptr, record("any"));
    NotificationObserver byName = center.addObserverForName("Changed", nullptr, record("name"));
    NotificationObserver bySender = center.addObserverForName({}, &senderB, record("B"));

    center.post("Changed", &senderA, {{"k", "1"}});
    center.post("Changed", &senderB, {{"k", "2"}});
    // A post without a sender does not match the registration for senderB, so "any" alone logs it.
    center.post("Other", nullptr, {{"k", "3"}});
    center.post(Notification{"Other", &senderB, {{"k", "4"}}});

    EXPECT_EQ(log, QStringList({"nameAndA:Changed:1", "any:Changed:1", "name:Changed:1", //
                                "any:Changed:2", "name:Changed:2", "B:Changed:2",        //
                                "any:Other:3",                                           //
                                "any:Other:4", "B:Other:4"}));
}

TEST(NotificationCenter, TokenRemovesItsObserverAndMovesOwnership)
{
    NotificationCenter center;
    int calls = 0;
    NotificationObserver moved;
    {
        NotificationObserver token =
            center.addObserverForName("Tick", nullptr, [&](const Notification&) { ++calls; });
        EXPECT_TRUE(token.isActive());
        center.post("Tick");
        moved = std::move(token);
        EXPECT_FALSE(token.isActive());
    } // the moved-from token removes nothing
    center.post("Tick");
    EXPECT_EQ(calls, 2);
    moved.remove();
    EXPECT_FALSE(moved.isActive());
    center.post("Tick");
    EXPECT_EQ(calls, 2);

    // A token outliving its centre is harmless.
    auto shortLived = std::make_unique<NotificationCenter>();
    NotificationObserver orphan = shortLived->addObserverForName("Tick", nullptr, [](const Notification&) {});
    shortLived.reset();
    orphan.remove();
}

TEST(NotificationCenter, OwnerDestructionAndRemovalByOwner)
{
    NotificationCenter center;
    QStringList log;
    // Allocated on the heap so that the owner can be destroyed in the middle of the test while the
    // centre lives on.
    auto* owner = new QObject;
    QObject other;
    center.addObserver(owner, "A", nullptr, [&](const Notification& n) { log << "owner:" + n.name; });
    center.addObserver(owner, "B", nullptr, [&](const Notification& n) { log << "owner:" + n.name; });
    center.addObserver(owner, "B", &senderA, [&](const Notification& n) { log << "ownerA:" + n.name; });
    center.addObserver(&other, "A", nullptr, [&](const Notification& n) { log << "other:" + n.name; });

    // With name and sender both given, just the registration made with that pair goes. The owner's
    // other "B" handler, registered for any sender, still answers the post from senderA.
    center.removeObserver(owner, "B", &senderA);
    center.post("B", &senderA);
    EXPECT_EQ(log, QStringList({"owner:B"}));

    log.clear();
    center.removeObserver(owner, "A");
    center.post("A");
    center.post("B");
    EXPECT_EQ(log, QStringList({"other:A", "owner:B"}));

    log.clear();
    delete owner;
    center.post("A");
    center.post("B");
    EXPECT_EQ(log, QStringList({"other:A"}));

    log.clear();
    center.removeObserver(&other);
    center.post("A");
    EXPECT_TRUE(log.isEmpty());
}

TEST(NotificationCenter, HandlersMayChangeObserversAndPostDuringDelivery)
{
    NotificationCenter center;
    QStringList log;
    NotificationObserver second;
    NotificationObserver added;
    NotificationObserver first = center.addObserverForName("Go", nullptr, [&](const Notification&) {
        log << "first";
        second.remove(); // removed while this post is running: must not be called
        // The handler runs again on the second "Go"; the check keeps it from replacing the
        // observer added the first time.
        if (!added.isActive())
            added = center.addObserverForName("Go", nullptr, [&](const Notification&) { log << "added"; });
        center.post("Nested");
    });
    second = center.addObserverForName("Go", nullptr, [&](const Notification&) { log << "second"; });
    NotificationObserver nested =
        center.addObserverForName("Nested", nullptr, [&](const Notification&) { log << "nested"; });
    NotificationObserver self;
    // The token is declared before this assignment so that the handler can capture it and remove
    // itself. That removal must return although the handler is still running, and the second
    // "Self" post then logs nothing.
    self = center.addObserverForName("Self", nullptr, [&](const Notification&) {
        log << "self";
        self.remove();
    });
    NotificationObserver thrower = center.addObserverForName(
        "Go", nullptr, [](const Notification&) -> void { throw std::runtime_error("handler failure"); });
    NotificationObserver afterThrower =
        center.addObserverForName("Go", nullptr, [&](const Notification&) { log << "afterThrower"; });

    center.post("Go");
    center.post("Self");
    center.post("Self");
    // The observer added during the first post is called from the next one.
    center.post("Go");
    // In the first "Go", "second" is missing because it was removed before its turn, and the
    // exception from thrower neither leaves post() nor stops afterThrower. "nested" follows
    // "first" directly because a nested post is delivered before it returns.
    EXPECT_EQ(log, QStringList({"first", "nested", "afterThrower", "self", //
                                "first", "nested", "afterThrower", "added"}));
}

TEST(NotificationCenter, PostOnMainThreadFromWorker)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    EXPECT_EQ(&center, &NotificationCenter::defaultCenter());
    QThread* const mainThread = QCoreApplication::instance()->thread();
    // Atomic because the handler runs on the main thread while the worker reads the count.
    std::atomic_int delivered{0};
    std::atomic_bool onMainThread{true};
    NotificationObserver observer =
        center.addObserverForName("Progress", nullptr, [&](const Notification& n) {
            if (QThread::currentThread() != mainThread)
                onMainThread = false;
            EXPECT_EQ(n.userInfo.value("percent").toInt(), 50);
            ++delivered;
        });

    for (const bool wait : {true, false}) {
        SCOPED_TRACE(wait ? "waiting" : "not waiting");
        delivered = 0;
        std::atomic_bool workerDone{false};
        // Holds the delivery count at the moment postOnMainThread() returned to the worker; -1
        // means it has not returned yet.
        std::atomic_int deliveredWhenReturned{-1};
        std::thread worker([&] {
            center.postOnMainThread("Progress", &senderA, {{"percent", 50}}, wait);
            deliveredWhenReturned = delivered.load();
            workerDone = true;
        });
        // Events must be processed before join(): a waiting worker depends on this thread for
        // delivery, so joining first would block both.
        EXPECT_TRUE(processEventsUntil([&] { return workerDone && delivered == 1; }));
        worker.join();
        // Without waiting, delivery may come before or after the return, so nothing is asserted
        // about the count for that case.
        if (wait) {
            EXPECT_EQ(deliveredWhenReturned, 1); // the worker waited for delivery
        }
        EXPECT_TRUE(onMainThread);
    }
}

TEST(NotificationCenter, PostOnMainThreadFromMainThread)
{
    NotificationCenter center;
    int delivered = 0;
    NotificationObserver observer =
        center.addObserverForName("Now", nullptr, [&](const Notification&) { ++delivered; });

    center.postOnMainThread("Now", nullptr, {}, true); // at once, no deadlock
    EXPECT_EQ(delivered, 1);
    center.postOnMainThread("Now", nullptr, {}, false); // queued to the loop
    EXPECT_EQ(delivered, 1);
    EXPECT_TRUE(processEventsUntil([&] { return delivered == 2; }));
}

TEST(NotificationCenter, RemovalWaitsForAHandlerRunningOnAnotherThread)
{
    NotificationCenter center;
    std::atomic_bool entered{false};
    std::atomic_bool left{false};
    std::atomic_int calls{0};
    NotificationObserver observer = center.addObserverForName("Slow", nullptr, [&](const Notification&) {
        ++calls;
        entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        left = true;
    });
    std::thread worker([&] { center.post("Slow"); });
    // Spins until the handler is running, so that remove() below falls within its 150 ms sleep.
    while (!entered)
        std::this_thread::yield();
    observer.remove();
    EXPECT_TRUE(left); // remove() returned only after the running call ended
    worker.join();
    center.post("Slow");
    EXPECT_EQ(calls, 1);
}
