#pragma once

// Unpacks a zip archive that came from outside (a download) into a folder,
// in process and all or nothing:
//
// 1. Every entry is checked before anything is written: relative names only
//    (no leading "/", no "." or ".." component, no backslash, no control
//    character), plain files and folders only (an entry whose attributes say
//    link, device, fifo or socket is refused), no encryption, and the limits
//    below on entry count, sizes and compression ratio.
// 2. The entries are written into a fresh folder of mode 0700 beside the
//    target (same file system), each file created anew, never through an
//    existing path; a CRC error or an entry that holds more or less data than
//    it says refuses the archive.
// 3. The result is renamed into place: the whole staging folder when the
//    target does not exist, otherwise entry by entry, folders merged into
//    existing folders and files replacing files. Anything else at a
//    destination (a link, a file where a folder goes, a folder where a file
//    goes) refuses the archive before anything is moved.
//
// A refused archive leaves nothing behind: the staging folder is removed and
// the target is as it was.

#include "Host/Result.h"

#include <QObject>
#include <QString>

#include <functional>

// What an archive may hold.
struct ZipUnpackLimits
{
    qint64 maxEntries = 20000;
    qint64 maxEntryBytes = qint64(2) << 30;
    qint64 maxTotalBytes = qint64(4) << 30;
    // Uncompressed over compressed size, for an entry, and for the whole
    // archive against its file size; only above ratioFloorBytes, so that
    // small runs of zeros stay acceptable.
    double maxRatio = 200;
    qint64 ratioFloorBytes = qint64(1) << 20;
};

class ZipUnpacker
{
public:
    enum ErrorCode {
        NotAnArchive = 1, // unreadable, not a zip archive, or inconsistent headers
        UnsafeName,       // absolute, "..", backslash, control character, or a name used twice
        UnsupportedEntry, // link, device, fifo, socket, encrypted or of an unknown compression
        OverLimit,        // entry count, entry or total size, compression ratio
        DamagedEntry,     // CRC error, data that does not match the entry's sizes
        ClashInTarget,    // the target holds something the archive may not replace
        FileSystemError,
    };
    static constexpr const char* errorDomain = "ZipUnpacker";

    using Limits = ZipUnpackLimits;

    // Unpacks archivePath into targetFolder (made, with its parents, when
    // missing). Blocks; any thread; calls on one target must not overlap.
    static Host::Result<void> unpack(const QString& archivePath, const QString& targetFolder,
                                     const Limits& limits = Limits());

    using Done = std::function<void(const Host::Result<void>&)>;

    // The same on a worker: unpacks run one after another in the order they
    // were asked for. done runs on the main thread afterwards, unless context
    // (required) was destroyed by then. Any thread.
    static void unpackAsync(const QString& archivePath, const QString& targetFolder, QObject* context,
                            Done done, const Limits& limits = Limits());
};
