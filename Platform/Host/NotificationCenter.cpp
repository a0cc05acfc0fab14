/*
 * Delivers named notifications to registered handlers on the thread that posts them, and makes
 * removal wait for handlers still running elsewhere. Observers are shared Entry objects in Impl's
 * list; post() copies the matching ones under the mutex, then runs each handler with the mutex
 * released and its thread noted in callers. removeWhere() takes entries out and blocks on
 * callReturned until no other thread is inside them. An observer ends with its owner QObject,
 * through the destroyed signal, or with its NotificationObserver token. Tokens and queued posts
 * hold the Impl weakly, so they may outlive the center.
 */
#include "Host/NotificationCenter.h"

#include "Host/DispatchQueue.h"

#include <QtDebug>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Host {

namespace {

// The fields above removed are filled in by the time add() returns and are then read without the
// mutex, so they must not change afterwards.
struct Entry
{
    quint64 id = 0;
    QString name;                   // empty: any name
    const void* object = nullptr;   // null: any sender
    const QObject* owner = nullptr; // identity only; null for token observers
    NotificationHandler handler;
    QMetaObject::Connection ownerConnection;

    // Guarded by Impl::mutex.
    bool removed = false;
    std::vector<std::thread::id> callers; // one element per call in progress

    bool matches(const Notification& n) const
    {
        // Senders are compared by address and not dereferenced.
        return (name.isEmpty() || name == n.name) && (!object || object == n.object);
    }
};

// Stops exceptions here: one that escaped would skip the step in post() that takes the thread out
// of callers, and a later removal on another thread would wait for ever.
void callHandler(const Entry& entry, const Notification& notification)
{
    try {
        entry.handler(notification);
    } catch (const std::exception& e) {
        qWarning("NotificationCenter: an observer of \"%s\" threw: %s", qPrintable(notification.name),
                 e.what());
    } catch (...) {
        qWarning("NotificationCenter: an observer of \"%s\" threw an unknown exception",
                 qPrintable(notification.name));
    }
}

} // namespace

struct NotificationCenter::Impl
{
    std::mutex mutex;
    std::condition_variable callReturned;
    std::vector<std::shared_ptr<Entry>> entries; // guarded by mutex; registration order
    quint64 nextId = 1;                          // guarded by mutex

    quint64 add(std::shared_ptr<Entry> entry)
    {
        std::lock_guard lock(mutex);
        // Ids start at 1, which leaves 0 free to mean a token without an observer.
        entry->id = nextId++;
        entries.push_back(entry);
        return entry->id;
    }

    // Must not be called while holding a lock that one of the handlers needs, since the wait ends
    // when those handlers return.
    template <class Predicate> void removeWhere(Predicate shouldRemove)
    {
        // Declared outside the locked block, so these references go after the mutex is released. A
        // handler may have captured a token, whose destructor would lock the mutex again.
        std::vector<std::shared_ptr<Entry>> removed;
        {
            std::unique_lock lock(mutex);
            for (const auto& entry : entries) {
                if (shouldRemove(*entry)) {
                    entry->removed = true;
                    removed.push_back(entry);
                }
            }
            if (removed.empty())
                return;
            std::erase_if(entries, [](const auto& entry) { return entry->removed; });

            // Calls in progress on this thread are the caller's own stack (a
            // handler removing itself): waiting for them would never end.
            const auto self = std::this_thread::get_id();
            const auto othersDone = [&] {
                return std::all_of(removed.begin(), removed.end(), [&](const auto& entry) {
                    return std::all_of(entry->callers.begin(), entry->callers.end(),
                                       [&](std::thread::id id) { return id == self; });
                });
            };
            bool logged = false;
            // wait_for gives up the mutex while it waits, so running calls can sign off. It
            // returns false after ten seconds without success; the loop then warns once and goes
            // on waiting.
            while (!callReturned.wait_for(lock, std::chrono::seconds(10), othersDone)) {
                if (!logged)
                    qWarning("NotificationCenter: removing an observer still waits for its handler "
                             "running on another thread");
                logged = true;
            }
        }
        for (const auto& entry : removed) {
            // Disconnecting takes Qt's own locks, so it is done after the center's mutex is
            // released.
            if (entry->ownerConnection)
                QObject::disconnect(entry->ownerConnection);
        }
    }

    void post(const Notification& notification)
    {
        // A snapshot in registration order, because handlers may add or remove observers while it
        // is walked. One added now misses this notification, and the shared pointers keep a
        // handler alive even when it removes itself.
        std::vector<std::shared_ptr<Entry>> matching;
        {
            std::lock_guard lock(mutex);
            for (const auto& entry : entries) {
                if (entry->matches(notification))
                    matching.push_back(entry);
            }
        }
        const auto self = std::this_thread::get_id();
        for (const auto& entry : matching) {
            {
                std::lock_guard lock(mutex);
                // Tested again for each entry, as an earlier handler or another thread may have
                // removed it since the snapshot. Doing this and the push to callers under one lock
                // leaves no gap in which a removal could return before the call starts.
                if (entry->removed)
                    continue;
                entry->callers.push_back(self);
            }
            callHandler(*entry, notification);
            {
                std::lock_guard lock(mutex);
                // Erases one element, not all equal ones: a handler that posts again and is
                // entered a second time has its thread listed twice, and the outer call still runs
                // when the inner one returns.
                entry->callers.erase(std::find(entry->callers.begin(), entry->callers.end(), self));
            }
            callReturned.notify_all();
        }
    }
};

// ---- NotificationObserver ------------------------------------------------------

NotificationObserver::NotificationObserver(std::weak_ptr<void> center, quint64 id)
    : m_center(std::move(center)), m_id(id)
{}

NotificationObserver::~NotificationObserver()
{
    // May block until the handler returns on another thread.
    remove();
}

NotificationObserver::NotificationObserver(NotificationObserver&& other) noexcept
    : m_center(std::move(other.m_center)), m_id(std::exchange(other.m_id, 0))
{}

NotificationObserver& NotificationObserver::operator=(NotificationObserver&& other) noexcept
{
    if (this != &other) {
        // The observer held so far goes before its id is overwritten; otherwise it would stay
        // registered with no token left to remove it.
        remove();
        m_center = std::move(other.m_center);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void NotificationObserver::remove()
{
    // Setting the id to 0 first makes a second remove(), or the destructor after it, do nothing.
    const quint64 id = std::exchange(m_id, 0);
    if (id == 0)
        return;
    if (auto center = std::static_pointer_cast<NotificationCenter::Impl>(m_center.lock()))
        center->removeWhere([id](const Entry& entry) { return entry.id == id; });
    m_center.reset();
}

// ---- NotificationCenter -------------------------------------------------------------

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never destroyed: owners and tokens may go away during static destruction.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

NotificationCenter::NotificationCenter() : d(std::make_shared<Impl>())
{}

NotificationCenter::~NotificationCenter()
{
    // Collected under the mutex and disconnected after its release, the same order as in
    // removeWhere().
    std::vector<QMetaObject::Connection> connections;
    {
        std::lock_guard lock(d->mutex);
        for (const auto& entry : d->entries) {
            if (entry->ownerConnection)
                connections.push_back(entry->ownerConnection);
        }
    }
    for (const auto& connection : connections)
        QObject::disconnect(connection);
}

void NotificationCenter::addObserver(QObject* owner, const QString& name, const void* object,
                                     NotificationHandler handler)
{
    if (!owner || !handler) {
        qWarning("NotificationCenter: observer of \"%s\" without owner or handler ignored", qPrintable(name));
        return;
    }
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->object = object;
    entry->owner = owner;
    entry->handler = std::move(handler);
    // A functor without context object is called directly on the thread that
    // destroys the owner, so the observer is gone before ~QObject returns.
    std::weak_ptr<Impl> weak = d;
    // Connected before add(), so the entry carries its connection once other threads can see it.
    // An owner registered three times has three connections; the first to fire removes all three
    // entries and disconnects them.
    entry->ownerConnection = QObject::connect(owner, &QObject::destroyed, [weak](QObject* gone) {
        if (auto impl = weak.lock())
            impl->removeWhere([gone](const Entry& e) { return e.owner == gone; });
    });
    d->add(std::move(entry));
}

// The caller has to keep the returned token: dropping it destroys it, which removes the observer
// at once.
NotificationObserver NotificationCenter::addObserverForName(const QString& name, const void* object,
                                                            NotificationHandler handler)
{
    if (!handler) {
        qWarning("NotificationCenter: observer of \"%s\" without handler ignored", qPrintable(name));
        return {};
    }
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->object = object;
    entry->handler = std::move(handler);
    const quint64 id = d->add(std::move(entry));
    return NotificationObserver(std::weak_ptr<void>(d), id);
}

void NotificationCenter::removeObserver(QObject* owner, const QString& name, const void* object)
{
    if (!owner)
        return;
    // Removing with a name leaves an entry that was registered for any name, since its own name is
    // empty. Token observers have a null owner and cannot match.
    d->removeWhere([&](const Entry& e) {
        return e.owner == owner && (name.isEmpty() || e.name == name) && (!object || e.object == object);
    });
}

void NotificationCenter::post(const QString& name, const void* object, const QVariantMap& userInfo)
{
    d->post(Notification{name, object, userInfo});
}

void NotificationCenter::post(const Notification& notification)
{
    d->post(notification);
}

void NotificationCenter::postOnMainThread(const QString& name, const void* object,
                                          const QVariantMap& userInfo, bool waitUntilDone)
{
    Notification notification{name, object, userInfo};
    if (waitUntilDone) {
        // Inline on the main thread; otherwise this thread waits for the main loop.
        dispatchSyncMain([&] { d->post(notification); });
        return;
    }
    std::weak_ptr<Impl> weak = d;
    // object travels as a bare address, so the sender must still exist when the main loop gets
    // here if a handler uses it. A post still queued when the center is destroyed is dropped.
    dispatchAsyncMain([weak, notification = std::move(notification)] {
        if (auto impl = weak.lock())
            impl->post(notification);
    });
}

} // namespace Host
