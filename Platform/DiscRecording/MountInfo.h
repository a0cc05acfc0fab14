#pragma once

// Private: the disc layer's questions to the mount table. The overloads
// taking the entries are the seam the tests use.

#include "Volumes/Volumes.h"

#include <QString>

#include <vector>

namespace DiscRecording::detail {

// The mount point of devicePath among mounts (a source that is a link to
// devicePath counts); the mount of the file system's root wins over bind
// mounts of a subfolder. Empty when none.
QString mountPathForDevice(const QString& devicePath, const std::vector<Volumes::MountEntry>& mounts);
// The source of the topmost mount at mountPath when that source is a path.
QString deviceForMountPath(const QString& mountPath, const std::vector<Volumes::MountEntry>& mounts);

} // namespace DiscRecording::detail
