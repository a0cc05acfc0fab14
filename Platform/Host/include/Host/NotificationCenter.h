#pragma once

// Process-wide notifications: a sender posts a named notification, every
// observer registered for that name (or for any name) and that sender (or any
// sender) gets it.
//
// Threads
// - Every member is thread-safe.
// - post() calls the matching handlers synchronously on the calling thread, in
//   registration order, with no lock held. Handlers may register, remove and post.
// - postOnMainThread() calls them on the main thread (the QCoreApplication's).
// - Removal (by token, by owner, or by the owner's destruction) is final: once
//   it has returned the handler is not called again, also not by a post already
//   in progress on this thread. When the handler is running on another thread at
//   that moment, removal waits for that call to return, so the handler's captures
//   may be destroyed right after. Hence a handler must never wait for the thread
//   that removes it (for example dispatchSyncMain from a handler whose observer
//   the main thread removes: hop with dispatchAsyncMain instead).
// - An owner's observers are removed when QObject::destroyed is emitted, which
//   is after the owner's own destructor body ran. An owner whose handlers may
//   run on other threads removes them first thing in its destructor.
// - A handler that throws is logged and skipped; the exception goes no further.

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace Host {

struct Notification
{
    QString name;
    // Identity of the sender; never dereferenced. May be null.
    const void* object = nullptr;
    QVariantMap userInfo;
};

using NotificationHandler = std::function<void(const Notification&)>;

// Token of an observer registered with NotificationCenter::addObserverForName.
// Destroying (or resetting) the token removes the observer. Move-only. A token
// may outlive its centre. Not thread-safe itself: one owner uses it.
class NotificationObserver
{
public:
    NotificationObserver() = default;
    ~NotificationObserver();
    NotificationObserver(NotificationObserver&& other) noexcept;
    NotificationObserver& operator=(NotificationObserver&& other) noexcept;
    NotificationObserver(const NotificationObserver&) = delete;
    NotificationObserver& operator=(const NotificationObserver&) = delete;

    // Removes the observer now; the token becomes empty.
    void remove();
    bool isActive() const { return m_id != 0; }

private:
    friend class NotificationCenter;
    NotificationObserver(std::weak_ptr<void> center, quint64 id);

    std::weak_ptr<void> m_center;
    quint64 m_id = 0;
};

class NotificationCenter
{
public:
    // The process-wide centre, created on first use.
    static NotificationCenter& defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Registers handler for notifications called name (empty: any name) sent by
    // object (null: any sender), owned by owner: removed when owner is destroyed
    // or by removeObserver(owner, ...). A null owner or handler registers nothing.
    void addObserver(QObject* owner, const QString& name, const void* object, NotificationHandler handler);

    // The same without an owner: the returned token removes the observer.
    [[nodiscard]] NotificationObserver addObserverForName(const QString& name, const void* object,
                                                          NotificationHandler handler);

    // Removes owner's observers registered for name and object; an empty name
    // or a null object matches every registration of the owner.
    void removeObserver(QObject* owner, const QString& name = {}, const void* object = nullptr);

    // Delivers now, on the calling thread.
    void post(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});
    void post(const Notification& notification);

    // Delivers on the main thread. With waitUntilDone the caller blocks until
    // every handler returned; called on the main thread it then delivers at
    // once. Without it the notification is queued to the main event loop (also
    // when the caller is the main thread) and the call returns at once.
    void postOnMainThread(const QString& name, const void* object, const QVariantMap& userInfo,
                          bool waitUntilDone);

private:
    friend class NotificationObserver;
    struct Impl;
    std::shared_ptr<Impl> d; // tokens and queued posts hold weak references
};

} // namespace Host
