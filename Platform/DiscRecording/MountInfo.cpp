/*
 * Translates between device paths and mount points by searching mount entries the caller supplies.
 * Both directions clean the given path first, and answer with an empty string when it is empty or
 * nothing matches.
 */
#include "MountInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace DiscRecording::detail {

namespace {

QString cleaned(const QString& path)
{
    return path.isEmpty() ? path : QDir::cleanPath(path);
}

} // namespace

QString mountPathForDevice(const QString& devicePath, const std::vector<Volumes::MountEntry>& mounts)
{
    const QString device = cleaned(devicePath);
    if (device.isEmpty())
        return {};
    QString bindMount;
    for (const Volumes::MountEntry& entry : mounts) {
        const QString source = QFile::decodeName(QByteArray::fromStdString(entry.source));
        // Sources such as /dev/mapper/... are links to the device itself.
        if (source != device &&
            !(source.startsWith(QLatin1Char('/')) && QFileInfo(source).canonicalFilePath() == device))
            continue;
        const QString mountPoint = QFile::decodeName(QByteArray::fromStdString(entry.mountPoint));
        // The root "/" means the whole file system is mounted there, which settles the search.
        // Other entries are only remembered, the first one winning, in case no such mount follows.
        if (entry.root == "/")
            return mountPoint;
        if (bindMount.isEmpty())
            bindMount = mountPoint;
    }
    return bindMount;
}

QString deviceForMountPath(const QString& mountPath, const std::vector<Volumes::MountEntry>& mounts)
{
    const QString wanted = cleaned(mountPath);
    if (wanted.isEmpty())
        return {};
    const QString source = QFile::decodeName(
        QByteArray::fromStdString(Volumes::sourceMountedAt(mounts, QFile::encodeName(wanted).toStdString())));
    // Sources such as "tmpfs" or "proc" name no device file, so they count as no device.
    return source.startsWith(QLatin1Char('/')) ? source : QString();
}

} // namespace DiscRecording::detail
