#include "Host/FileChecks.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Host {

namespace {

const QString kDomain = QStringLiteral("Host");

QString absoluteClean(const QString& path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

// The parent of a clean absolute path; "/" stays "/".
QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

bool statOf(const QString& path, struct stat* info)
{
    return ::stat(QFile::encodeName(path).constData(), info) == 0;
}

bool canCreateIn(const QString& folder)
{
    // Effective ids: what the writing process will be allowed.
    return ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

Error errorFor(const QString& path, const QString& reason)
{
    return makeError(kDomain, 1, QStringLiteral("%1 %2").arg(path, reason));
}

// The nearest existing ancestor of a clean absolute path (the path itself
// when it exists) must be a folder we may create entries in. `shown` is the
// output as the caller named it; it is `path` itself when isTarget.
Result<void> checkNearestFolder(const QString& path, const QString& shown, bool isTarget)
{
    QString at = path;
    struct stat info = {};
    for (;;) {
        if (statOf(at, &info))
            break;
        if (errno != ENOENT && errno != ENOTDIR)
            return errorFor(
                shown,
                QStringLiteral("cannot be reached: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        if (at == QLatin1String("/"))
            return errorFor(shown, QStringLiteral("cannot be reached"));
        at = parentOf(at);
    }
    if (!S_ISDIR(info.st_mode))
        return errorFor(shown, isTarget && at == path
                                   ? QStringLiteral("is a file, not a folder")
                                   : QStringLiteral("cannot be made: %1 is a file").arg(at));
    if (!canCreateIn(at))
        return errorFor(shown,
                        isTarget && at == path
                            ? QStringLiteral("is a folder that cannot be written")
                            : QStringLiteral("cannot be made: the folder %1 cannot be written").arg(at));
    return {};
}

} // namespace

bool pathIsOrIsInside(const QString& path, const QStringList& others, QString* matched)
{
    struct Identity
    {
        dev_t device;
        ino_t inode;
        QString entry;
    };
    QList<Identity> identities;
    for (const QString& other : others) {
        struct stat info = {};
        if (!other.isEmpty() && statOf(absoluteClean(other), &info))
            identities.append({info.st_dev, info.st_ino, other});
    }
    if (identities.isEmpty() || path.isEmpty())
        return false;
    // Each ancestor is looked up whole by the kernel, so links anywhere on
    // the way resolve as the writer would see them.
    QString at = absoluteClean(path);
    for (;;) {
        struct stat info = {};
        if (statOf(at, &info)) {
            for (const Identity& identity : identities) {
                if (identity.device == info.st_dev && identity.inode == info.st_ino) {
                    if (matched)
                        *matched = identity.entry;
                    return true;
                }
            }
        }
        if (at == QLatin1String("/"))
            return false;
        at = parentOf(at);
    }
}

Result<void> checkFileCanBeWritten(const QString& path)
{
    const QString clean = absoluteClean(path);
    struct stat info = {};
    if (statOf(clean, &info)) {
        if (S_ISDIR(info.st_mode))
            return errorFor(path, QStringLiteral("is a folder, not a file"));
        if (::faccessat(AT_FDCWD, QFile::encodeName(clean).constData(), W_OK, AT_EACCESS) != 0)
            return errorFor(path, QStringLiteral("cannot be written"));
        return {};
    }
    return checkNearestFolder(parentOf(clean), path, false);
}

Result<void> checkFolderCanBeWritten(const QString& path)
{
    return checkNearestFolder(absoluteClean(path), path, true);
}

} // namespace Host
