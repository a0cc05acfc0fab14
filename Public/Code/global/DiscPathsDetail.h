#pragma once

// Private: the disc-path questions over a given mount table, the seam the
// tests use with fixture mountinfo text.

#include "Volumes/Volumes.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace DiscPathsDetail {

// The mount point of the file system on the device (its links resolved);
// none when it is not mounted.
QString mountPathOfDevice(const QString& devicePath, const std::vector<Volumes::MountEntry>& mounts);

// Whether path (its links resolved) lies on a medium mounted from one of the
// devices.
bool isOnMountedMedium(const QString& path, const QStringList& devicePaths,
                       const std::vector<Volumes::MountEntry>& mounts);

} // namespace DiscPathsDetail
