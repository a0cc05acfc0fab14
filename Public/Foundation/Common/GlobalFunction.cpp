#include "Foundation/GlobalFunction.h"

#include "Foundation/GolobFun.h"
#include "GlobalFunctionDetail.h"

#include "DiscRecording/DiscRecording.h"
#include "Quillon/OY_Logger.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

QString resolvedPath(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// The path without its last component: "/a/b/" -> "/a", "/a" -> "/",
// "a" -> "".
QString parentOf(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : trimmed.left(slash);
}

} // namespace

namespace GlobalFunctionDetail {

QString mountPathOfDevice(const QString& devicePath, const std::vector<Volumes::MountEntry>& mounts)
{
    if (devicePath.isEmpty())
        return {};
    return DiscRecording::mountPathForDevice(resolvedPath(devicePath), mounts);
}

bool isOnMountedMedium(const QString& path, const QStringList& devicePaths,
                       const std::vector<Volumes::MountEntry>& mounts)
{
    if (path.isEmpty())
        return false;
    const QString resolved = resolvedPath(path);
    for (const QString& device : devicePaths) {
        const QString mountPath = mountPathOfDevice(device, mounts);
        if (!mountPath.isEmpty() && isSubPath(mountPath, resolved))
            return true;
    }
    return false;
}

} // namespace GlobalFunctionDetail

QString getDVDDevicePath(const DiscRecording::DriveRef& drive)
{
    if (!drive) {
        OY_Logger::share().logError(QStringLiteral("getDVDDevicePath: no drive"));
        return {};
    }
    const QString mountPath =
        GlobalFunctionDetail::mountPathOfDevice(drive->address(), Volumes::mountTable());
    if (mountPath.isEmpty()) {
        OY_Logger::share().logInfo(QStringLiteral("getDVDDevicePath: nothing of %@ is mounted"),
                                   drive->address());
        return {};
    }
    return mountPath;
}

bool isSubPath(const QString& parent, const QString& path)
{
    if (parent.isNull() || path.isNull())
        return false;
    if (path == parent)
        return true;
    QString ancestor = path;
    for (int level = 0; level < 20; ++level) {
        const QString next = parentOf(ancestor);
        if (next.isEmpty() || next == ancestor || next.size() < parent.size())
            return false;
        if (next == parent)
            return true;
        ancestor = next;
    }
    return false;
}

bool IsDVDDiscPath(const QString& path)
{
    QStringList devices;
    for (const DiscRecording::DriveRef& drive : DiscRecording::drives()) {
        if (drive)
            devices << drive->address();
    }
    if (devices.isEmpty())
        return false;
    return GlobalFunctionDetail::isOnMountedMedium(path, devices, Volumes::mountTable());
}

quint64 getFileSize(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return 0;
    return static_cast<quint64>(std::max<qint64>(info.size(), 0));
}

QString convertSizeToString(qint64 bytes)
{
    return GolobFun::convertSizeToString(bytes);
}

void copyBundleResourceIfNecessary()
{}

bool isFolderAvailableAsOutputFolder()
{
    return false;
}
