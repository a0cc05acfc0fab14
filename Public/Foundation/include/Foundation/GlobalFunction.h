#pragma once

// Disc paths of the burners, file sizes and size texts. Any thread.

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

// True when path equals parent or one of its ancestors (at most 20 levels
// up) does; false when either is null.
bool isSubPath(const QString& parent, const QString& path);

// True when path (its symbolic links resolved) lies on the mounted medium of
// one of the drives.
bool IsDVDDiscPath(const QString& path);

// The item's size in bytes; 0 when it cannot be read.
quint64 getFileSize(const QString& path);

// The same text as GolobFun::convertSizeToString (decimal units).
QString convertSizeToString(qint64 bytes);

// Kept for callers: nothing to copy, and no folder is offered as output.
void copyBundleResourceIfNecessary();
bool isFolderAvailableAsOutputFolder();
