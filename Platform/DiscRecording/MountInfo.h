#pragma once

// Private: reading /proc/self/mountinfo. The overloads taking the text are
// the seam the tests use.

#include <QByteArray>
#include <QString>

namespace DiscRecording::detail {

// The mount point of devicePath in mountinfo text (a source that is a link
// to devicePath counts); the mount of the file system's root wins over bind mounts
// of a subfolder. Empty when none.
QString mountPathForDevice(const QString& devicePath, const QByteArray& mountinfo);
// The source of the topmost mount at mountPath when that source is a path.
QString deviceForMountPath(const QString& mountPath, const QByteArray& mountinfo);

} // namespace DiscRecording::detail
