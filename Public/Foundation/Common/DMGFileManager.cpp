#include "Foundation/DMGFileManager.h"

#include "DesktopBus.h"

#include "Quillon/OY_Logger.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QFile>
#include <QMutexLocker>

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
const QString kSource = QStringLiteral("DMGPath_Source");
const QString kDestination = QStringLiteral("DMGPath_Destination");
const QString kAttached = QStringLiteral("DMGPath_Attached");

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
    if (!DesktopBus::hasService(bus, kService)) {
        error = QStringLiteral("the disk service (udisks2) is not available");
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

// The file system's current mount points, as the service lists them.
QStringList mountPoints(const QString& device)
{
    QString error;
    const QDBusMessage reply =
        callService(device, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                    {kFilesystem, QStringLiteral("MountPoints")}, error);
    if (!error.isEmpty() || reply.arguments().isEmpty())
        return {};
    QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    QByteArrayList raw;
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> raw;
    else
        raw = value.value<QByteArrayList>();
    QStringList paths;
    for (QByteArray point : raw) {
        while (point.endsWith('\0'))
            point.chop(1);
        if (!point.isEmpty())
            paths.append(QString::fromLocal8Bit(point));
    }
    return paths;
}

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

bool DMGFileManager::attachDMGFile(const QString& dmgPath)
{
    if (dmgPath.isEmpty())
        return false;
    {
        QMutexLocker lock(&m_mutex);
        m_environment.insert(kSource, dmgPath);
    }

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
    if (mountPath.isEmpty()) {
        const QString mountError = error;
        mountPath = mountPoints(device).value(0);
        if (mountPath.isEmpty()) {
            logFailure(QStringLiteral("mounting"), dmgPath,
                       mountError.isEmpty() ? QStringLiteral("no mount path in the reply") : mountError);
            deleteLoop(device, dmgPath);
            return false;
        }
    }

    QMutexLocker lock(&m_mutex);
    m_environment.insert(kAttached, mountPath);
    m_attachedPaths.insert(dmgPath, {mountPath, device});
    return true;
}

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
        attachment = *found;
    }

    QString error;
    callService(attachment.loopObject, kFilesystem, QStringLiteral("Unmount"),
                {QVariantMap{{QStringLiteral("force"), true}}}, error);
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
    return deleteLoop(attachment.loopObject, dmgPath);
}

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

QString DMGFileManager::attachedDMGPath(const QString& dmgPath) const
{
    QMutexLocker lock(&m_mutex);
    return m_attachedPaths.value(dmgPath).mountPath;
}

QVariantMap DMGFileManager::environmentDict() const
{
    QMutexLocker lock(&m_mutex);
    return m_environment;
}
