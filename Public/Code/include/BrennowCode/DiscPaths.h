#pragma once

// Where the burners' media are mounted. Kept out of the toolkit so that the
// start library, which links the toolkit, maps no disc-recording library
// before the guide paints. Any thread.

#include <QString>

#include <memory>

namespace DiscRecording {
class Drive;
using DriveRef = std::shared_ptr<Drive>;
} // namespace DiscRecording

// The mount point of the medium in the drive (its device's file system, from
// the mount table); none, with a log line, when the drive is missing or its
// medium is not mounted.
QString getDVDDevicePath(const DiscRecording::DriveRef& drive);

// True when path (its symbolic links resolved) lies on the mounted medium of
// one of the drives.
bool IsDVDDiscPath(const QString& path);
