/*
 * Attaches disk images through the UDisks2 service on the system bus and remembers where each one
 * was mounted. Attaching takes two steps, LoopSetup for a loop device and Mount for its file
 * system; detaching runs Unmount and then Delete. The blocking and the asynchronous attach follow
 * the same steps and both end in remember(), which stores what detachDMGFile() needs later. Both
 * maps, m_environment and m_attachedPaths, are guarded by m_mutex, which is not held during bus
 * calls.
 */
#include "Foundation/DMGFileManager.h"

#include "DesktopBus.h"

#include "Quillon/OY_Logger.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QFile>
#include <QMutexLocker>
#include <QPointer>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kManagerPath = QStringLiteral("/org/freedesktop/UDisks2/Manager");
const QString kManager = QStringLiteral("org.freedesktop.UDisks2.Manager");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kLoop = QStringLiteral("org.freedesktop.UDisks2.Loop");
// Keys of the map that environmentDict() returns. They hold the paths of recent operations, so a
// new operation overwrites the values of the one before.
const QString kSource = QStringLiteral("DMGPath_Source");
const QString kDestination = QStringLiteral("DMGPath_Destination");
const QString kAttached = QStringLiteral("DMGPath_Attached");

const QString kServiceMissing = QStringLiteral("the disk service (udisks2) is not available");

// Held for the whole of a detach, bus calls included, whereas m_mutex is held for map access only.
// Take this one first and m_mutex second; the opposite order could deadlock with detachDMGFile().
QMutex g_detachOperation; // "Detach Operation": one detach at a time in the process

void logFailure(const QString& what, const QString& dmgPath, const QString& reason)
{
    OY_Logger::share().write(OY_Logger::Level::Error,
                             QStringLiteral("DMGFileManager: %1 %2 failed: %3").arg(what, dmgPath, reason));
}

// Calls the disk service; the error text is empty on success.
QDBusMessage callService(const QString& path, const QString& interface, const QString& method,
                         const QVariantList& arguments, QString& error)
{
    QDBusConnection bus = DesktopBus::systemBus();
    // Checked first so that a missing service gives a readable reason. The message returned then
    // has no arguments, so callers must look at the error or the argument list before reading a
    // result.
    if (!DesktopBus::hasService(bus, kService)) {
        error = kServiceMissing;
        return {};
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, interface, method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus.call(call);
    if (reply.type() != QDBusMessage::ReplyMessage)
        error = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    else
        error.clear();
    return reply;
}

// Calls the disk service without waiting; then gets the reply and the error
// text (empty on success) on this thread's event loop.
void callServiceAsync(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments,
                      std::function<void(const QDBusMessage& reply, const QString& error)> then)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, interface, method);
    call.setArguments(arguments);
    // There is no hasService() check here, because that asks the bus with blocking calls. A
    // missing service is recognised from the error type of the reply instead.
    auto* watcher = new QDBusPendingCallWatcher(DesktopBus::systemBus().asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [then = std::move(then)](QDBusPendingCallWatcher* finished) {
                         // The watcher has no parent, so it has to dispose of itself. Deletion is
                         // deferred because this handler still runs inside the watcher's own
                         // signal, and the captured callback lives as long as that connection.
                         finished->deleteLater();
                         const QDBusMessage reply = finished->reply();
                         QString error;
                         if (reply.type() != QDBusMessage::ReplyMessage) {
                             const QDBusError::ErrorType type = finished->error().type();
                             if (type == QDBusError::ServiceUnknown || type == QDBusError::Disconnected)
                                 error = kServiceMissing;
                             else
                                 error = reply.errorMessage().isEmpty() ? reply.errorName()
                                                                        : reply.errorMessage();
                         }
                         then(reply, error);
                     });
}

// Unpacks the reply to a Properties.Get call for MountPoints. The value comes wrapped in a D-Bus
// variant and holds a list of byte strings, because Unix paths need not be valid text in any
// encoding. An empty list means not mounted, or a reply without arguments.
QStringList mountPointsOf(const QDBusMessage& reply)
{
    if (reply.arguments().isEmpty())
        return {};
    QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    QByteArrayList raw;
    // A list of byte strings may arrive still packed in a QDBusArgument and must then be streamed
    // out; otherwise the variant already holds the list.
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> raw;
    else
        raw = value.value<QByteArrayList>();
    QStringList paths;
    for (QByteArray point : raw) {
        // The service ends each path with a zero byte. "/media/x\0" becomes "/media/x"; left in
        // place, the byte would become part of the QString and break comparisons and file access.
        while (point.endsWith('\0'))
            point.chop(1);
        if (!point.isEmpty())
            paths.append(QString::fromLocal8Bit(point));
    }
    return paths;
}

// The file system's current mount points, as the service lists them.
QStringList mountPoints(const QString& device)
{
    QString error;
    const QDBusMessage reply =
        callService(device, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                    {kFilesystem, QStringLiteral("MountPoints")}, error);
    return error.isEmpty() ? mountPointsOf(reply) : QStringList();
}

// Gives the loop device back to the system. A failure is logged here, so callers need not log it
// again.
bool deleteLoop(const QString& device, const QString& dmgPath)
{
    QString error;
    callService(device, kLoop, QStringLiteral("Delete"), {QVariantMap()}, error);
    if (!error.isEmpty())
        logFailure(QStringLiteral("removing the loop device of"), dmgPath, error);
    return error.isEmpty();
}

} // namespace

DMGFileManager& DMGFileManager::share()
{
    static DMGFileManager instance;
    return instance;
}

DMGFileManager::DMGFileManager() = default;

// Blocks until the image is mounted or has failed. True means that attachedDMGPath() now knows the
// mount path; after a failure at any step nothing is recorded in m_attachedPaths.
bool DMGFileManager::attachDMGFile(const QString& dmgPath)
{
    if (dmgPath.isEmpty())
        return false;
    {
        QMutexLocker lock(&m_mutex);
        m_environment.insert(kSource, dmgPath);
    }

    // The service takes an open descriptor rather than a path, so the image is opened with this
    // process's rights. O_CLOEXEC keeps child processes from inheriting it.
    const int fd = ::open(QFile::encodeName(dmgPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        logFailure(QStringLiteral("attaching"), dmgPath, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    const QDBusUnixFileDescriptor image(fd); // holds a copy of its own
    ::close(fd);

    QString error;
    const QDBusMessage setUp = callService(kManagerPath, kManager, QStringLiteral("LoopSetup"),
                                           {QVariant::fromValue(image),
                                            QVariantMap{{QStringLiteral("read-only"), true}}},
                                           error);
    // This is the D-Bus object path of the loop device, such as
    // /org/freedesktop/UDisks2/block_devices/loop0, not a /dev name. The later Mount, Unmount and
    // Delete calls are addressed to it.
    const QString device = error.isEmpty() && !setUp.arguments().isEmpty()
                               ? setUp.arguments().constFirst().value<QDBusObjectPath>().path()
                               : QString();
    if (device.isEmpty()) {
        logFailure(QStringLiteral("attaching"), dmgPath,
                   error.isEmpty() ? QStringLiteral("no loop device in the reply") : error);
        return false;
    }

    // The desktop may mount a new device on its own, before or instead of us.
    QString mountPath;
    const QDBusMessage mounted = callService(device, kFilesystem, QStringLiteral("Mount"), {QVariantMap()}, error);
    if (error.isEmpty() && !mounted.arguments().isEmpty())
        mountPath = mounted.arguments().constFirst().toString();
    // A failed Mount is not final: if the desktop was faster, Mount reports an error although the
    // file system is mounted. The first listed mount point is then used, and the error counts only
    // when there is none.
    if (mountPath.isEmpty()) {
        const QString mountError = error;
        mountPath = mountPoints(device).value(0);
        if (mountPath.isEmpty()) {
            logFailure(QStringLiteral("mounting"), dmgPath,
                       mountError.isEmpty() ? QStringLiteral("no mount path in the reply") : mountError);
            // Without this, each failed mount would leave a loop device behind that nothing here
            // could find again.
            deleteLoop(device, dmgPath);
            return false;
        }
    }

    remember(dmgPath, mountPath, device);
    return true;
}

// Both attach routes end here on success. The entry is keyed by the image path exactly as given,
// so detaching and lookups must use the same spelling. The loop object is kept because detaching
// addresses the device and not the mount path.
void DMGFileManager::remember(const QString& dmgPath, const QString& mountPath, const QString& loopObject)
{
    QMutexLocker lock(&m_mutex);
    m_environment.insert(kAttached, mountPath);
    m_attachedPaths.insert(dmgPath, {mountPath, loopObject});
}

// State of one asynchronous attach. Each pending callback holds a shared pointer to it, so it
// lives until the last step has finished, after attachDMGFileAsync() itself has returned.
struct DMGFileManager::AsyncAttach
{
    DMGFileManager* manager = nullptr;
    QString dmgPath;
    QString device;
    // Tells "no receiver was given" from "the receiver has been destroyed"; the QPointer is null
    // in both cases, but only the second must silence the handler.
    bool isGuarded = false;
    QPointer<QObject> receiver;
    AttachHandler done;
};

// Runs the steps of attachDMGFile() as a chain of callbacks on this thread's event loop, so the
// calling thread must have one. Unless its receiver is destroyed first, the handler is called
// once, with true and the mount path, or with false and an empty path.
void DMGFileManager::attachDMGFileAsync(const QString& dmgPath, QObject* receiver, AttachHandler done)
{
    auto run = std::make_shared<AsyncAttach>();
    run->manager = this;
    run->dmgPath = dmgPath;
    run->isGuarded = receiver != nullptr;
    run->receiver = receiver;
    run->done = std::move(done);
    if (dmgPath.isEmpty()) {
        // Even an immediate failure is reported through the event loop, so the handler never runs
        // before this function has returned and callers can finish their own set-up first.
        QTimer::singleShot(0, [run] { endAsync(run, false, {}); });
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        m_environment.insert(kSource, dmgPath);
    }
    const int fd = ::open(QFile::encodeName(dmgPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        logFailure(QStringLiteral("attaching"), dmgPath, QString::fromLocal8Bit(strerror(errno)));
        QTimer::singleShot(0, [run] { endAsync(run, false, {}); });
        return;
    }
    const QDBusUnixFileDescriptor image(fd); // holds a copy of its own
    ::close(fd);
    callServiceAsync(kManagerPath, kManager, QStringLiteral("LoopSetup"),
                     {QVariant::fromValue(image), QVariantMap{{QStringLiteral("read-only"), true}}},
                     [run](const QDBusMessage& reply, const QString& error) {
                         if (error.isEmpty() && !reply.arguments().isEmpty())
                             run->device = reply.arguments().constFirst().value<QDBusObjectPath>().path();
                         if (run->device.isEmpty()) {
                             logFailure(QStringLiteral("attaching"), run->dmgPath,
                                        error.isEmpty() ? QStringLiteral("no loop device in the reply")
                                                        : error);
                             endAsync(run, false, {});
                             return;
                         }
                         run->manager->mountAsync(run);
                     });
}

void DMGFileManager::mountAsync(const std::shared_ptr<AsyncAttach>& run)
{
    // Recorded before the handler is told, so the handler can already call attachedDMGPath() or
    // detachDMGFile().
    const auto mounted = [run](const QString& mountPath) {
        run->manager->remember(run->dmgPath, mountPath, run->device);
        endAsync(run, true, mountPath);
    };
    callServiceAsync(
        run->device, kFilesystem, QStringLiteral("Mount"), {QVariantMap()},
        [run, mounted](const QDBusMessage& reply, const QString& error) {
            const QString mountPath = error.isEmpty() && !reply.arguments().isEmpty()
                                          ? reply.arguments().constFirst().toString()
                                          : QString();
            if (!mountPath.isEmpty()) {
                mounted(mountPath);
                return;
            }
            // The desktop may mount a new device on its own, before or instead of us.
            callServiceAsync(
                run->device, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                {kFilesystem, QStringLiteral("MountPoints")},
                [run, mounted, mountError = error](const QDBusMessage& pointsReply,
                                                   const QString& pointsError) {
                    // By now Mount has failed or named no path. As in the blocking version, a
                    // mount made by the desktop counts as success, and the error from Mount, kept
                    // by copy for this later callback, is the one that gets logged.
                    const QString desktopMount =
                        pointsError.isEmpty() ? mountPointsOf(pointsReply).value(0) : QString();
                    if (!desktopMount.isEmpty()) {
                        mounted(desktopMount);
                        return;
                    }
                    logFailure(QStringLiteral("mounting"), run->dmgPath,
                               mountError.isEmpty() ? QStringLiteral("no mount path in the reply")
                                                    : mountError);
                    // Failure is reported after the service has answered the Delete call, whatever
                    // the answer. A caller that tries again from its handler doesn't overlap with
                    // this clean-up.
                    callServiceAsync(run->device, kLoop, QStringLiteral("Delete"), {QVariantMap()},
                                     [run](const QDBusMessage&, const QString& deleteError) {
                                         if (!deleteError.isEmpty())
                                             logFailure(QStringLiteral("removing the loop device of"),
                                                        run->dmgPath, deleteError);
                                         endAsync(run, false, {});
                                     });
                });
        });
}

// If the receiver is gone the handler is skipped without notice, but a successful mount stays
// recorded and can still be detached.
void DMGFileManager::endAsync(const std::shared_ptr<AsyncAttach>& run, bool attached,
                              const QString& mountPath)
{
    if (run->done && (!run->isGuarded || run->receiver))
        run->done(attached, mountPath);
}

// Works for images recorded by remember(); for others it returns false without a bus call. When
// two threads detach the same image, the second waits, finds the entry gone after a successful
// unmount and returns false.
bool DMGFileManager::detachDMGFile(const QString& dmgPath)
{
    QMutexLocker detaching(&g_detachOperation);
    Attachment attachment;
    {
        QMutexLocker lock(&m_mutex);
        m_environment.insert(kSource, dmgPath);
        const auto found = m_attachedPaths.constFind(dmgPath);
        if (found == m_attachedPaths.constEnd())
            return false;
        // Copied out so that m_mutex can be released before the slow bus calls; the iterator must
        // not be used after that.
        attachment = *found;
    }

    QString error;
    callService(attachment.loopObject, kFilesystem, QStringLiteral("Unmount"),
                {QVariantMap{{QStringLiteral("force"), true}}}, error);
    // The entry stays in place when unmounting fails, so the caller can detach again later.
    if (!error.isEmpty()) {
        logFailure(QStringLiteral("detaching"), dmgPath, error);
        return false;
    }
    {
        // Unmounted: the mount path is gone even if the loop device stays.
        QMutexLocker lock(&m_mutex);
        m_environment.remove(kAttached);
        m_attachedPaths.remove(dmgPath);
    }
    // False here means that the image is unmounted and forgotten while its loop device could not
    // be removed.
    return deleteLoop(attachment.loopObject, dmgPath);
}

// Records both paths for environmentDict(), then logs and returns failure; no output file is
// created.
bool DMGFileManager::convertDMGToReadOnlyMode(const QString& dmgPath, const QString& rModePath)
{
    {
        QMutexLocker lock(&m_mutex);
        m_environment.insert(kSource, dmgPath);
        m_environment.insert(kDestination, rModePath);
    }
    logFailure(QStringLiteral("converting"), dmgPath, QStringLiteral("disk images cannot be converted here"));
    return false;
}

// Returns an empty string for an image that isn't recorded as attached.
QString DMGFileManager::attachedDMGPath(const QString& dmgPath) const
{
    QMutexLocker lock(&m_mutex);
    return m_attachedPaths.value(dmgPath).mountPath;
}

// Returns a snapshot by value; changing it doesn't affect the manager.
QVariantMap DMGFileManager::environmentDict() const
{
    QMutexLocker lock(&m_mutex);
    return m_environment;
}
