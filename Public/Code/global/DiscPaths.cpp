/*
 * Answers where the medium in a drive is mounted and whether a path lies on such a medium. The two
 * public functions fetch the drives and the mount table, and the DiscPathsDetail functions work
 * only on what they are handed. Links are resolved on the device and on the path before comparing.
 */
#include "BrennowCode/DiscPaths.h"

#include "DiscPathsDetail.h"

#include "Foundation/GlobalFunction.h"

#include "DiscRecording/DiscRecording.h"
#include "Quillon/OY_Logger.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString discPathResolved(const QString& path)
{
    // canonicalFilePath is empty for a path that does not exist. cleanPath then tidies the text
    // only, so a missing /a/b/../c becomes /a/c with no links followed.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

} // namespace

namespace DiscPathsDetail {

QString mountPathOfDevice(const QString& devicePath, const std::vector<Volumes::MountEntry>& mounts)
{
    if (devicePath.isEmpty())
        return {};
    return DiscRecording::mountPathForDevice(discPathResolved(devicePath), mounts);
}

bool isOnMountedMedium(const QString& path, const QStringList& devicePaths,
                       const std::vector<Volumes::MountEntry>& mounts)
{
    if (path.isEmpty())
        return false;
    const QString resolved = discPathResolved(path);
    for (const QString& device : devicePaths) {
        const QString mountPath = mountPathOfDevice(device, mounts);
        // A drive with nothing mounted gives an empty mount path, which must not reach isSubPath
        // as a base.
        if (!mountPath.isEmpty() && isSubPath(mountPath, resolved))
            return true;
    }
    return false;
}

} // namespace DiscPathsDetail

QString getDVDDevicePath(const DiscRecording::DriveRef& drive)
{
    if (!drive) {
        OY_Logger::share().logError(QStringLiteral("getDVDDevicePath: no drive"));
        return {};
    }
    const QString mountPath = DiscPathsDetail::mountPathOfDevice(drive->address(), Volumes::mountTable());
    if (mountPath.isEmpty()) {
        OY_Logger::share().logInfo(QStringLiteral("getDVDDevicePath: nothing of %@ is mounted"), drive->address());
        return {};
    }
    return mountPath;
}

bool IsDVDDiscPath(const QString& path)
{
    QStringList devices;
    for (const DiscRecording::DriveRef& drive : DiscRecording::drives()) {
        if (drive)
            devices << drive->address();
    }
    // Without a drive the answer is known, and the mount table need not be read.
    if (devices.isEmpty())
        return false;
    return DiscPathsDetail::isOnMountedMedium(path, devices, Volumes::mountTable());
}
