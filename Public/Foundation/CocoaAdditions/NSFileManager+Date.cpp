/*
 * Reads creation and modification times through Linux statx and sets the modification time with
 * utimensat. Failed reads give an invalid QDateTime, and setting a creation date reports failure
 * without touching the file.
 */
#include "Foundation/NSFileManager+Date.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace NSFileManagerDate {

namespace {

QDateTime fromTimestamp(const struct statx_timestamp& t)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
}

// statx of the item (links followed); false when it cannot be read or the
// wanted field is not reported.
bool readStatx(const QString& path, unsigned int mask, struct statx* out)
{
    if (path.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(path);
    // The call can succeed on a file system that keeps no creation time, hence the second test of
    // the returned mask.
    return statx(AT_FDCWD, name.constData(), 0, mask, out) == 0 && (out->stx_mask & mask) == mask;
}

} // namespace

QDateTime fileCreationDateAtPath(const QString& path)
{
    struct statx st
    {
    };
    return readStatx(path, STATX_BTIME, &st) ? fromTimestamp(st.stx_btime) : QDateTime();
}

bool setFileCreationDate(const QDateTime&, const QString&)
{
    return false;
}

QDateTime fileModificationDateAtPath(const QString& path)
{
    struct statx st
    {
    };
    return readStatx(path, STATX_MTIME, &st) ? fromTimestamp(st.stx_mtime) : QDateTime();
}

bool setFileModificationDate(const QDateTime& date, const QString& path)
{
    if (!date.isValid() || path.isEmpty())
        return false;
    const qint64 ms = date.toMSecsSinceEpoch();
    struct timespec times[2];
    // UTIME_OMIT leaves the access time as it is.
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    // Rounds down so that the nanoseconds stay non-negative for dates before 1970: -1 ms becomes
    // -1 s plus 999000000 ns.
    times[1].tv_sec = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
    times[1].tv_nsec = ((ms % 1000 + 1000) % 1000) * 1000000;
    const QByteArray name = QFile::encodeName(path);
    return utimensat(AT_FDCWD, name.constData(), times, 0) == 0;
}

} // namespace NSFileManagerDate
