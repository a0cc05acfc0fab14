/*
 * Unpacks a ZIP archive in stages, so that a refused or damaged archive leaves the target's files
 * as they were. unpack() opens the archive and has checkEntries() judge names, types and sizes
 * before anything is written; writeEntry() then extracts into a fresh staging folder beside the
 * target. moveIntoPlace() renames that folder to the target, or merges it through the list that
 * planMoves() builds. The first error ends the run, and the staging folder is removed on success
 * and failure alike. unpackAsync() does the same on a single queue and reports on the main thread.
 */
#include "BrennowCode/ZipUnpacker.h"

#include "Host/DispatchQueue.h"

#include <zip.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZipUnpackerInternal {

using Error = Host::Error;

Error unpackError(ZipUnpacker::ErrorCode code, const QString& message)
{
    return Host::makeError(QString::fromLatin1(ZipUnpacker::errorDomain), code, message);
}

// Takes the error number as an argument, so that it is captured before the calls in here can
// change errno.
QString systemMessage(const QByteArray& path, int error)
{
    return QStringLiteral("%1: %2").arg(QFile::decodeName(path),
                                        QString::fromLocal8Bit(std::strerror(error)));
}

struct ArchiveCloser
{
    // Read only: nothing to write back.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser
{
    // The result of zip_fclose() is dropped; writeEntry() learns of damage from zip_fread() and
    // its own byte count.
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using EntryHandle = std::unique_ptr<zip_file_t, EntryCloser>;

// Closes the descriptor on early returns; -1 means that none is owned.
struct FileDescriptor
{
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// What checkEntries() found out about one entry. writeEntry() builds paths from the name without
// testing it again, and holds the data to sizeBytes.
struct CheckedEntry
{
    // Used to open the entry later, so that extraction reads the very entry that was checked
    // instead of looking it up by name.
    zip_uint64_t index = 0;
    QByteArray name; // relative, UTF-8, without a trailing "/"
    bool isFolder = false;
    zip_uint64_t sizeBytes = 0;
};

// Why a name may not be written below the target; empty when it may.
QString unsafeNameReason(const QByteArray& name)
{
    if (name.isEmpty())
        return QStringLiteral("an empty name");
    if (name.startsWith('/'))
        return QStringLiteral("an absolute name");
    // A plain character on Linux but a separator elsewhere; "a\..\b" would pass the component
    // tests below as a single part.
    if (name.contains('\\'))
        return QStringLiteral("a backslash");
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and count
    // as below 0x20.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return QStringLiteral("a control character");
    // Components are compared whole: "a/../b" is refused, while "a..b" and "..a" pass. "a//b"
    // splits into "a", "" and "b" and fails on the middle part.
    const QList<QByteArray> parts = name.split('/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray& part = parts[i];
        if (part == "..")
            return QStringLiteral("a \"..\" component");
        if (part == ".")
            return QStringLiteral("a \".\" component");
        // Only a folder's trailing "/" leaves an empty last part.
        if (part.isEmpty() && i != parts.size() - 1)
            return QStringLiteral("an empty component");
    }
    return {};
}

// Looks at the archive's entry list without extracting data, and returns the entries in archive
// order or the first objection. archiveBytes is the size of the archive file, the base for the
// overall ratio.
Host::Result<std::vector<CheckedEntry>> checkEntries(zip_t* archive, qint64 archiveBytes,
                                                     const ZipUnpacker::Limits& limits)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0)
        return unpackError(ZipUnpacker::NotAnArchive, QStringLiteral("no entry list"));
    // Tested before reserve(), so that a huge count cannot ask for a huge allocation.
    if (count > limits.maxEntries)
        return unpackError(ZipUnpacker::OverLimit,
                           QStringLiteral("%1 entries, more than %2").arg(count).arg(limits.maxEntries));
    std::vector<CheckedEntry> entries;
    entries.reserve(size_t(count));
    QSet<QByteArray> seen;
    qint64 totalBytes = 0;
    for (zip_uint64_t index = 0; index < zip_uint64_t(count); ++index) {
        // With this flag libzip guesses the encoding of names not marked as UTF-8 and returns them
        // converted, so the checks see the same bytes that later form the path.
        const char* rawName = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
        if (!rawName)
            return unpackError(ZipUnpacker::NotAnArchive, QStringLiteral("entry %1 has no name").arg(index));
        CheckedEntry entry;
        entry.index = index;
        entry.name = QByteArray(rawName);
        const QString shown = QString::fromUtf8(entry.name);
        if (const QString why = unsafeNameReason(entry.name); !why.isEmpty())
            return unpackError(ZipUnpacker::UnsafeName,
                               QStringLiteral("entry \"%1\" has %2").arg(shown, why));
        entry.isFolder = entry.name.endsWith('/');
        // This cannot leave an empty name, as a lone "/" was refused as absolute.
        if (entry.isFolder)
            entry.name.chop(1);

        // Archives made on Unix or OS X keep the file mode in the upper 16 bits of the attributes;
        // for other systems the trailing "/" alone decides what is a folder.
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
            (system == ZIP_OPSYS_UNIX || system == ZIP_OPSYS_OS_X)) {
            // A mode of 0120777 masks to S_IFLNK and is refused, not written out as a file holding
            // the link's destination. 0100644 masks to S_IFREG and passes. Type 0 means that none
            // was recorded, and the name decides.
            const mode_t type = mode_t(attributes >> 16) & S_IFMT;
            if (type == S_IFDIR)
                entry.isFolder = true;
            else if (type != 0 && type != S_IFREG)
                return unpackError(ZipUnpacker::UnsupportedEntry,
                                   QStringLiteral("entry \"%1\" is not a plain file or folder (%2)")
                                       .arg(shown, type == S_IFLNK
                                                       ? QStringLiteral("a link")
                                                       : QStringLiteral("a device, fifo or socket")));
        }
        // Compared without the trailing "/", so a file "a" and a folder "a/" clash too. A file "a"
        // beside "a/b" is not noticed here but while writing, when "a" would have to be both.
        if (seen.contains(entry.name))
            return unpackError(ZipUnpacker::UnsafeName, QStringLiteral("\"%1\" is named twice").arg(shown));
        seen.insert(entry.name);

        zip_stat_t stat;
        zip_stat_init(&stat);
        // All three values must be present: the limits below and the byte count in writeEntry()
        // depend on them.
        if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
            !(stat.valid & ZIP_STAT_COMP_SIZE) || !(stat.valid & ZIP_STAT_COMP_METHOD))
            return unpackError(ZipUnpacker::NotAnArchive,
                               QStringLiteral("entry \"%1\" has no sizes").arg(shown));
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            return unpackError(ZipUnpacker::UnsupportedEntry,
                               QStringLiteral("entry \"%1\" is encrypted").arg(shown));
        // The 0 asks about decompression. Asking now refuses the archive before any file is
        // written.
        if (!zip_compression_method_supported(zip_int32_t(stat.comp_method), 0))
            return unpackError(ZipUnpacker::UnsupportedEntry,
                               QStringLiteral("entry \"%1\" uses an unknown compression").arg(shown));
        // Folders count as 0 bytes whatever they declare, as writeEntry() never reads their data.
        entry.sizeBytes = entry.isFolder ? 0 : stat.size;
        if (entry.sizeBytes > zip_uint64_t(limits.maxEntryBytes))
            return unpackError(ZipUnpacker::OverLimit,
                               QStringLiteral("entry \"%1\" has %2 bytes, more than %3")
                                   .arg(shown)
                                   .arg(entry.sizeBytes)
                                   .arg(limits.maxEntryBytes));
        // Entries below the floor are exempt, since short repetitive data can compress very well
        // and still be small. With a maxRatio of 100, for example, 1000 packed bytes may grow to
        // 100000 but not beyond. A packed size of 0 counts as 1.
        if (entry.sizeBytes >= zip_uint64_t(limits.ratioFloorBytes) &&
            double(entry.sizeBytes) > limits.maxRatio * double(std::max<zip_uint64_t>(stat.comp_size, 1)))
            return unpackError(
                ZipUnpacker::OverLimit,
                QStringLiteral("entry \"%1\" expands more than %2 times").arg(shown).arg(limits.maxRatio));
        totalBytes += qint64(entry.sizeBytes);
        // Tested after each addition, so the sum passes the limit by one entry at most.
        if (totalBytes > limits.maxTotalBytes)
            return unpackError(ZipUnpacker::OverLimit,
                               QStringLiteral("more than %1 bytes in all").arg(limits.maxTotalBytes));
        entries.push_back(std::move(entry));
    }
    // Catches what the test per entry cannot: ten entries that each expand 50 times from the same
    // packed bytes make about 500 times together.
    if (totalBytes >= limits.ratioFloorBytes &&
        double(totalBytes) > limits.maxRatio * double(std::max<qint64>(archiveBytes, 1)))
        return unpackError(ZipUnpacker::OverLimit,
                           QStringLiteral("the archive expands more than %1 times").arg(limits.maxRatio));
    return entries;
}

// Makes the folders of relative (each component checked) below root; an
// existing component must be a folder we made.
Host::Result<void> makeFoldersBelow(const QByteArray& root, const QByteArray& relative)
{
    QByteArray path = root;
    for (const QByteArray& part : relative.split('/')) {
        // For "a/b" this makes root/a, then root/a/b. Folders left by earlier entries are
        // accepted, so entries may share parents in any order.
        path += '/' + part;
        if (::mkdir(path.constData(), 0755) == 0)
            continue;
        struct stat info;
        // lstat() does not follow links, so a link to a folder is not taken for a folder.
        if (errno == EEXIST && ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        if (errno == EEXIST)
            return unpackError(
                ZipUnpacker::UnsafeName,
                QStringLiteral("\"%1\" names a file and a folder").arg(QString::fromUtf8(relative)));
        return unpackError(ZipUnpacker::FileSystemError, systemMessage(path, errno));
    }
    return {};
}

// Writes one checked entry below staging and holds its data to the declared size. A failure may
// leave a partial file behind; unpack() then removes the whole staging folder.
Host::Result<void> writeEntry(zip_t* archive, const CheckedEntry& entry, const QByteArray& staging)
{
    const QString shown = QString::fromUtf8(entry.name);
    if (entry.isFolder)
        return makeFoldersBelow(staging, entry.name);
    // Archives need not list a file's parents, so they are made here: "a/b.txt" makes "a". A name
    // without "/" gives -1 and goes directly below staging.
    const qsizetype slash = entry.name.lastIndexOf('/');
    if (slash > 0)
        if (Host::Result<void> made = makeFoldersBelow(staging, entry.name.left(slash)); !made)
            return made;
    const QByteArray path = staging + '/' + entry.name;
    FileDescriptor out;
    // O_EXCL refuses a name that exists already, as when "a/b" has made a folder "a" before a file
    // "a" comes. The mode is fixed; permission bits in the archive are not carried over.
    out.fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out.fd < 0)
        return errno == EEXIST ? unpackError(ZipUnpacker::UnsafeName,
                                             QStringLiteral("\"%1\" names a file and a folder").arg(shown))
                               : unpackError(ZipUnpacker::FileSystemError, systemMessage(path, errno));
    EntryHandle in(zip_fopen_index(archive, entry.index, 0));
    if (!in)
        return unpackError(
            ZipUnpacker::DamagedEntry,
            QStringLiteral("entry \"%1\": %2").arg(shown, QString::fromUtf8(zip_strerror(archive))));
    std::vector<char> buffer(size_t(64) << 10);
    zip_uint64_t written = 0;
    for (;;) {
        // Reading on until 0 matters: libzip compares the checksum at the end of the data, so
        // stopping at the declared size could miss a CRC error.
        const zip_int64_t got = zip_fread(in.get(), buffer.data(), buffer.size());
        if (got < 0) {
            const bool crc = zip_error_code_zip(zip_file_get_error(in.get())) == ZIP_ER_CRC;
            return unpackError(ZipUnpacker::DamagedEntry,
                               QStringLiteral("entry \"%1\": %2")
                                   .arg(shown, crc ? QStringLiteral("CRC error")
                                                   : QString::fromUtf8(zip_file_strerror(in.get()))));
        }
        if (got == 0)
            break;
        // Counted before the block is written, so a block that exceeds the declared size never
        // reaches the disk.
        written += zip_uint64_t(got);
        // The declared size was checked against the limits; data beyond it was not.
        if (written > entry.sizeBytes)
            return unpackError(ZipUnpacker::DamagedEntry,
                               QStringLiteral("entry \"%1\" holds more data than it says").arg(shown));
        // write() may take only part of a block: after 40000 of 65536 bytes the next round writes
        // the remaining 25536. EINTR repeats the round with done unchanged.
        for (zip_int64_t done = 0; done < got;) {
            const ssize_t put = ::write(out.fd, buffer.data() + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return unpackError(ZipUnpacker::FileSystemError, systemMessage(path, errno));
            done += put;
        }
    }
    if (written != entry.sizeBytes)
        return unpackError(ZipUnpacker::DamagedEntry,
                           QStringLiteral("entry \"%1\" holds less data than it says").arg(shown));
    // Closed by hand because close() can report a delayed write error, which the destructor would
    // drop. The descriptor is given up first, so that it is not closed a second time, when its
    // number may already belong to another thread's file.
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0)
        return unpackError(ZipUnpacker::FileSystemError, systemMessage(path, errno));
    return {};
}

// Read, not set and set back: umask() would change it for every thread meanwhile.
mode_t processUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool isNumber = false;
                // A line "Umask:\t0022" loses its six-character label and is read in base 8,
                // giving 022.
                const uint mask = line.mid(6).trimmed().toUInt(&isNumber, 8);
                if (isNumber)
                    return mode_t(mask & 0777);
            }
    // Used when the file, the line or a readable number is missing; 0777 & ~022 gives new folders
    // the mode 0755.
    return 022;
}

// One planned rename, from a path in staging to one in the target, both in the file system's
// encoding.
struct Move
{
    QByteArray from;
    QByteArray to;
};

// The renames that put the staged tree below target: a staged name missing
// there moves whole, a folder merges into a real folder, a file replaces a
// regular file; anything else is a clash, found before anything moves.
Host::Result<void> planMoves(const QByteArray& staged, const QByteArray& target, std::vector<Move>& moves)
{
    // Hidden brings in names that start with a dot. Without it they would stay in staging and be
    // deleted with it, while the unpack still reported success.
    const QStringList names =
        QDir(QFile::decodeName(staged))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QByteArray from = staged + '/' + QFile::encodeName(name);
        const QByteArray to = target + '/' + QFile::encodeName(name);
        struct stat source;
        struct stat existing;
        if (::lstat(from.constData(), &source) != 0)
            return unpackError(ZipUnpacker::FileSystemError, systemMessage(from, errno));
        // As lstat() sees the link itself, a dangling link in the target counts as existing and
        // ends as a clash, not as a free name.
        if (::lstat(to.constData(), &existing) != 0) {
            if (errno != ENOENT)
                return unpackError(ZipUnpacker::FileSystemError, systemMessage(to, errno));
            moves.push_back({from, to});
        } else if (S_ISDIR(source.st_mode) && S_ISDIR(existing.st_mode)) {
            // The levels share one list, and moveIntoPlace() acts on it only after the whole tree
            // has been planned.
            if (Host::Result<void> planned = planMoves(from, to, moves); !planned)
                return planned;
        } else if (S_ISREG(source.st_mode) && S_ISREG(existing.st_mode)) {
            moves.push_back({from, to});
        } else {
            return unpackError(
                ZipUnpacker::ClashInTarget,
                QStringLiteral("%1 is in the way and is not replaced").arg(QFile::decodeName(to)));
        }
    }
    return {};
}

// A missing target is made by one rename of the whole staging folder; an existing one is merged
// move by move. Moves done before a failing one stay in place.
Host::Result<void> moveIntoPlace(const QByteArray& staging, const QByteArray& target)
{
    struct stat existing;
    if (::lstat(target.constData(), &existing) != 0) {
        if (errno != ENOENT)
            return unpackError(ZipUnpacker::FileSystemError, systemMessage(target, errno));
        // The staging folder becomes the target: give it the mode a new folder gets.
        if (::chmod(staging.constData(), 0777 & ~processUmask()) == 0 &&
            ::rename(staging.constData(), target.constData()) == 0)
            return {};
        // rename() replaces an empty folder but answers with one of these two codes for a folder
        // with content; only they lead on to the merge.
        if (errno != EEXIST && errno != ENOTEMPTY)
            return unpackError(ZipUnpacker::FileSystemError, systemMessage(target, errno));
        // Made meanwhile: merge into it like into any existing target.
    } else if (!S_ISDIR(existing.st_mode)) {
        // A link to a folder is refused here as well, since lstat() reports the link and not what
        // it leads to.
        return unpackError(ZipUnpacker::ClashInTarget,
                           QStringLiteral("%1 is not a folder").arg(QFile::decodeName(target)));
    }
    std::vector<Move> moves;
    if (Host::Result<void> planned = planMoves(staging, target, moves); !planned)
        return planned;
    // rename() replaces an existing file in one step, so a program opening it meanwhile gets the
    // old or the new file, never a half-written one.
    for (const Move& move : moves)
        if (::rename(move.from.constData(), move.to.constData()) != 0)
            return unpackError(ZipUnpacker::FileSystemError, systemMessage(move.to, errno));
    return {};
}

} // namespace ZipUnpackerInternal

Host::Result<void> ZipUnpacker::unpack(const QString& archivePath, const QString& targetFolder,
                                       const Limits& limits)
{
    using namespace ZipUnpackerInternal;
    int openError = 0;
    // ZIP_CHECKCONS adds consistency tests on opening, so an archive whose headers contradict each
    // other can fail before checkEntries() sees it.
    ArchiveHandle archive(
        zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
    if (!archive) {
        zip_error_t error;
        // zip_open() hands back only a number. The error object turns it into text, which must be
        // copied before zip_error_fini() releases it.
        zip_error_init_with_code(&error, openError);
        const QString message = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return unpackError(NotAnArchive, QStringLiteral("%1: %2").arg(archivePath, message));
    }
    Host::Result<std::vector<CheckedEntry>> entries =
        checkEntries(archive.get(), QFileInfo(archivePath).size(), limits);
    if (!entries)
        return entries.error();

    // The staging folder goes beside the target so that the renames stay on
    // one file system; the parent's links are the caller's, resolved once.
    const QFileInfo target(QDir::cleanPath(QDir(targetFolder).absolutePath()));
    // An empty name means the root folder, which has no parent to hold the staging folder.
    // mkpath() must come before canonicalFilePath(), which gives an empty string for a path that
    // does not exist.
    if (target.fileName().isEmpty() || !QDir().mkpath(target.path()))
        return unpackError(FileSystemError, QStringLiteral("cannot make the folder of %1").arg(targetFolder));
    const QByteArray parent = QFile::encodeName(QFileInfo(target.path()).canonicalFilePath());
    // Only the parent is resolved; the last component stays as given, so moveIntoPlace() can still
    // notice a link there.
    const QByteArray targetPath = parent + '/' + QFile::encodeName(target.fileName());
    // For a target "music" this is ".music.unpack-XXXXXX". mkdtemp() overwrites the six X in this
    // buffer, so staging holds the real name afterwards, and it makes the folder with mode 0700.
    QByteArray staging = parent + "/." + QFile::encodeName(target.fileName()) + ".unpack-XXXXXX";
    if (!::mkdtemp(staging.data()))
        return unpackError(FileSystemError, systemMessage(staging, errno));
    const auto removeStaging = [&staging] { QDir(QFile::decodeName(staging)).removeRecursively(); };

    for (const CheckedEntry& entry : *entries)
        if (Host::Result<void> written = writeEntry(archive.get(), entry, staging); !written) {
            removeStaging();
            return written;
        }
    // Kept in a variable so that the clean-up runs whatever the outcome and cannot change what is
    // reported.
    Host::Result<void> placed = moveIntoPlace(staging, targetPath);
    removeStaging(); // what a merge left: empty folders, or everything when refused
    return placed;
}

// Returns without waiting. If context is gone when the result arrives, the unpacking has still
// taken place but done is not called; the same holds for a null context.
void ZipUnpacker::unpackAsync(const QString& archivePath, const QString& targetFolder, QObject* context,
                              Done done, const Limits& limits)
{
    // Lives for the process; one queue keeps two unpacks into one folder apart.
    static auto* queue = new Host::DispatchQueue(QStringLiteral("com.brennow.ZipUnpacker"));
    // The job holds copies of the paths and limits, as the caller's references may have ended
    // before its turn comes.
    queue->async(
        [archivePath, targetFolder, limits, guard = QPointer<QObject>(context), done = std::move(done)] {
            Host::Result<void> result = unpack(archivePath, targetFolder, limits);
            // The guard is tested in the main thread's job, directly before the call, so a context
            // living on that thread cannot vanish between the two.
            Host::dispatchAsyncMain([guard, done, result] {
                if (guard)
                    done(result);
            });
        });
}
