/*
 * Saves a project by building a complete folder beside the target and then putting it in place
 * with one rename. write() settles the target, plans which existing entries to keep, fills the
 * temporary folder, swaps it in and last removes the old package if nothing needs it. m_claims
 * ties a name in the new folder to the file holding it, so a different file cannot take it. The
 * archives must store final paths, so titles and menu pages are changed during the save; m_changes
 * records this and revert() undoes it on failure.
 */
#include "ProjectPackageWriter.h"

#include "PJDocumentTesting.h"
#include "PackageCoding.h"

#include "Trennic/MenuPageKeys.h"

#include "Host/FileChecks.h"
#include "Host/KeyedArchiver.h"

#include "Quillon/OY_Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_EXCHANGE
// Linux values for C libraries whose headers lack them: the first makes a rename fail if the
// target exists, the second swaps two existing paths in one step.
#define RENAME_NOREPLACE (1 << 0)
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace {

const QString kPackageDomain = QStringLiteral("ProjectPackage");
using PackageCoding::kMenuArchive;
using PackageCoding::kVideoArchive;
// Joins the package name and the random part of a temporary folder, as in
// ".Film.vorelproj.saving-Ab12Cd". clearLeftovers() finds stopped saves by the same prefix.
const QString kSavingInfix = QStringLiteral(".saving-");
// Shorter values cannot be a picture path; they are left alone.
constexpr int kMinSnippetPathLength = 6;

// A function-local static is built on first use, so it does not depend on the order in which
// globals are initialised.
std::function<void(const QString&)>& saveStepHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// Reports that a stage of the save is finished; without a hook it does nothing.
void step(const QString& name)
{
    if (saveStepHook())
        saveStepHook()(name);
}

Host::Error makeError(const QString& message)
{
    return Host::makeError(kPackageDomain, 1, message);
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The bytes must outlive the pointer from constData(); a temporary lasts until the call it is used
// in has returned.
QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// fsync also works on a descriptor opened for reading, so this serves folders and already written
// files alike.
bool syncPath(const QString& path, int flags)
{
    const int fd = ::open(encoded(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Syncing a file does not promise that its name in the folder is on disk; the folder needs its own
// sync.
bool syncFolder(const QString& path)
{
    return syncPath(path, O_RDONLY | O_DIRECTORY);
}

// A new file holding the bytes, on disk when this returns true.
Host::Result<void> writeNewFile(const QString& path, const QByteArray& bytes)
{
    // O_EXCL refuses an existing name, a symbolic link included, so nothing is overwritten or
    // written through a link.
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return makeError(QStringLiteral("%1 cannot be created: %2").arg(path, errnoText(errno)));
    qsizetype written = 0;
    // write() may take fewer bytes than offered. With 10000 bytes and 4096 taken, the next round
    // starts at offset 4096 and offers 5904.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so it is reported as a full disk; otherwise the
            // loop could spin forever.
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return makeError(QStringLiteral("%1 cannot be written: %2").arg(path, errnoText(error)));
        }
        written += n;
    }
    const bool synced = ::fsync(fd) == 0;
    // Kept at once, because close() may change errno.
    const int syncError = errno;
    if (::close(fd) != 0 || !synced)
        return makeError(QStringLiteral("%1 cannot be written: %2").arg(path, errnoText(syncError)));
    return {};
}

// A value that cannot be archived is named by the archive and the value's
// key path in it, as "DVDMenuInfo.plist: TitlePages/0/frames/2/menu_itemSlideshow/0/Font:
// cannot archive a value of type QFont"; the folder is the save's own and
// means nothing to the user.
Host::Result<void> writeArchive(const QVariant& root, const QString& path)
{
    // The archive is built wholly in memory first, so a value that cannot be archived leaves no
    // file behind.
    const Host::Result<QByteArray> data = Host::KeyedArchiver::archivedData(root);
    if (!data)
        return makeError(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), data.error().message));
    return writeNewFile(path, data.value());
}

// Calls the kernel directly, so no C library wrapper is needed; on failure it returns -1 and sets
// errno.
int renameAt2(const QString& from, const QString& to, unsigned flags)
{
    return int(::syscall(SYS_renameat2, AT_FDCWD, encoded(from).constData(), AT_FDCWD,
                         encoded(to).constData(), flags));
}

// mkdtemp makes its folder with mode 0700, so the finished package needs its proper mode set. A
// replaced package passes its mode on; a new one gets the usual default, for example 0755 with a
// umask of 022.
mode_t folderMode(const QString& existing)
{
    struct stat info;
    if (::stat(encoded(existing).constData(), &info) == 0)
        return info.st_mode & 07777;
    // The umask can be read only by setting it, hence the second call that puts it back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0777 & ~mask;
}

// Removes a folder of ours even when a folder inside lost its write
// permission, or holds names that are not valid in the locale's encoding.
void removeTreeBytes(const QByteArray& path)
{
    // lstat does not follow links: a link to a folder is unlinked itself and the folder it names
    // is left alone.
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return;
    if (!S_ISDIR(info.st_mode)) {
        ::unlink(path.constData());
        return;
    }
    ::chmod(path.constData(), 0700);
    if (DIR* dir = ::opendir(path.constData())) {
        // Names are collected and the folder closed before going deeper, so open descriptors do
        // not pile up with depth and the listing is not disturbed by the deletions.
        QList<QByteArray> names;
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(dir);
        for (const QByteArray& name : std::as_const(names))
            removeTreeBytes(path + '/' + name);
    }
    ::rmdir(path.constData());
}

// Removal is best effort: failures are not reported, and what could not be deleted stays.
void removeTree(const QString& path)
{
    removeTreeBytes(QFile::encodeName(path));
}

// Folders earlier saves of this package left behind when they were stopped.
void clearLeftovers(const QString& parent, const QString& packageName)
{
    const QString prefix = QLatin1Char('.') + packageName + kSavingInfix;
    QDir dir(parent);
    const QStringList leftovers = dir.entryList(
        {prefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& name : leftovers) {
        // QDir matches name filters without regard to case. The exact test keeps leftovers of
        // "film.vorelproj" from being removed while "Film.vorelproj" is saved.
        if (!name.startsWith(prefix))
            continue;
        OY_Logger::share().logInfo(QStringLiteral("Removing an unfinished save: %@"), name);
        removeTree(dir.filePath(name));
    }
}

// Entry names of a folder as the file system spells them: a name that is not
// valid in the locale's encoding must come out as it went in.
Host::Result<QList<QByteArray>> packageEntryNames(const QByteArray& folder)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return makeError(
            QStringLiteral("%1 cannot be read: %2").arg(QFile::decodeName(folder), errnoText(errno)));
    QList<QByteArray> names;
    // readdir() returns null both at the end and on an error; only errno tells them apart, so it
    // has to be zero before the call.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
        // Building the list may have touched errno, so it is cleared again for the next readdir().
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0)
        return makeError(
            QStringLiteral("%1 cannot be read: %2").arg(QFile::decodeName(folder), errnoText(error)));
    return names;
}

Host::Error carryError(const QByteArray& path, int error)
{
    return makeError(QStringLiteral("%1 cannot be kept in the saved package: %2")
                         .arg(QFile::decodeName(path), errnoText(error)));
}

// Sets access and modification time on the entry itself, also when it is a link. A failure is
// ignored, since the content is already there.
void keepTimes(const QByteArray& path, const struct stat& info)
{
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW);
}

// A byte copy, for a file that cannot be linked (another file system, a
// file system without hard links).
Host::Result<void> copyCarriedFile(const QByteArray& from, const QByteArray& to, const struct stat& info)
{
    // O_NOFOLLOW makes the open fail if the file was replaced by a symbolic link after the
    // caller's lstat.
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return carryError(from, errno);
    // Readable by the owner alone until the content is complete; the original mode is set
    // afterwards.
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return carryError(from, error);
    }
    char buffer[1 << 16];
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
        // Goes on after a short write from the first byte not yet written, and stops at the first
        // error.
        for (ssize_t done = 0; done < n && error == 0;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                error = w < 0 ? errno : ENOSPC;
            else
                done += w;
        }
        if (error != 0)
            break;
    }
    // fchmod is not subject to the umask, so the copy gets the exact mode of the original.
    if (error == 0 && (::fchmod(out, info.st_mode & 07777) != 0 || ::fsync(out) != 0))
        error = errno;
    ::close(in);
    // close() can report a delayed write error; an earlier error is kept, as it is nearer the
    // cause.
    if (::close(out) != 0 && error == 0)
        error = errno;
    if (error != 0)
        return carryError(from, error);
    // Must come after the writing, which itself moves the modification time.
    keepTimes(to, info);
    return {};
}

// One entry, as it is: never followed when it is a link.
Host::Result<void> carryPackageEntry(const QByteArray& from, const QByteArray& to)
{
    struct stat info;
    if (::lstat(from.constData(), &info) != 0)
        return carryError(from, errno);
    if (S_ISDIR(info.st_mode)) {
        // Made writable for the owner first, because the original may be read-only and its entries
        // still have to be created inside.
        if (::mkdir(to.constData(), 0700) != 0)
            return carryError(from, errno);
        const Host::Result<QList<QByteArray>> names = packageEntryNames(from);
        if (!names)
            return names.error();
        // The first entry that fails ends the copy; write() then removes the unfinished folder
        // through revert().
        for (const QByteArray& name : names.value()) {
            if (Host::Result<void> r = carryPackageEntry(from + '/' + name, to + '/' + name); !r)
                return r;
        }
        if (::chmod(to.constData(), info.st_mode & 07777) != 0)
            return carryError(from, errno);
        // Adding entries changed the folder's modification time, so the times are restored after
        // the children are in.
        keepTimes(to, info);
        syncPath(QFile::decodeName(to), O_RDONLY | O_DIRECTORY);
        return {};
    }
    // A link of the very inode keeps everything, a symbolic link included.
    if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), 0) == 0)
        return {};
    // Kept for the last return below, since the calls in between may change errno.
    const int linkError = errno;
    if (S_ISLNK(info.st_mode)) {
        // One byte more than the expected length shows whether the target was cut off: for a
        // length of 10 the buffer has 11 bytes, and a result of 11 is an error. A reported size of
        // 0 falls back to PATH_MAX.
        QByteArray target(qsizetype(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
        const ssize_t length = ::readlink(from.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size())
            return carryError(from, length < 0 ? errno : ENAMETOOLONG);
        target.truncate(length);
        if (::symlink(target.constData(), to.constData()) != 0)
            return carryError(from, errno);
        keepTimes(to, info);
        return {};
    }
    if (S_ISREG(info.st_mode))
        return copyCarriedFile(from, to, info);
    // Pipes, sockets and devices have no content to copy; linking was the one way to keep them, so
    // its error is reported.
    return carryError(from, linkError);
}

} // namespace

namespace PJDocumentTesting {

void setSaveStepHook(std::function<void(const QString& step)> hook)
{
    saveStepHook() = std::move(hook);
}

} // namespace PJDocumentTesting

// The menu may be null: its pages are then skipped and an invalid value is archived in its place.
ProjectPackageWriter::ProjectPackageWriter(Host::Array nodes, Trennic::DVDMenuInfoRef menu)
    : m_nodes(std::move(nodes)), m_menu(std::move(menu))
{}

ProjectPackageWriter::~ProjectPackageWriter() = default;

// Covers the current and the old archive names. Such entries are not carried over, and neither a
// title's file nor a picture may take one of these names.
bool ProjectPackageWriter::isReservedName(const QString& name)
{
    static const QStringList reserved = {kVideoArchive, kMenuArchive, PackageCoding::kOldVideoArchive,
                                         PackageCoding::kOldPagesArchive};
    return reserved.contains(name);
}

// planCarryOver() looks the package up by its canonical path, so it has to be given in that form
// here. Listed names are not carried over; they return only when a title or menu page claims them
// again. Repeated calls add to the set.
void ProjectPackageWriter::addOwnedEntries(const QString& package, const QSet<QString>& names)
{
    if (!package.isEmpty())
        m_ownedNames[package].unite(names);
}

// Failures before the temporary folder exists return directly, as no title or menu page has been
// changed yet. Later ones, up to the swap, go through revert().
Host::Result<void> ProjectPackageWriter::write(const QString& package, const QString& oldPackage)
{
    // Made absolute and clean because it is later compared with other paths as text.
    m_package = QDir::cleanPath(QFileInfo(package).absoluteFilePath());
    struct stat existing;
    if (::lstat(encoded(m_package).constData(), &existing) == 0 && S_ISLNK(existing.st_mode)) {
        // The link is the user's way to the package: it stays, and the folder
        // it names is written.
        const QString target = QFileInfo(m_package).canonicalFilePath();
        if (target.isEmpty())
            return makeError(QStringLiteral("%1 is a link to a folder that is not there").arg(m_package));
        m_package = target;
    }
    const QFileInfo info(m_package);
    const QString parent = info.absolutePath();
    if (!QDir().mkpath(parent))
        return makeError(QStringLiteral("The folder %1 cannot be made").arg(parent));
    // Looks again after a link was resolved: only a folder may be replaced, not a file that
    // happens to have the name.
    if (::lstat(encoded(m_package).constData(), &existing) == 0 && !S_ISDIR(existing.st_mode))
        return makeError(QStringLiteral("%1 exists and is not a project package").arg(m_package));
    // The new package is made beside the old one.
    if (::access(encoded(parent).constData(), W_OK) != 0)
        return makeError(QStringLiteral("The folder %1 is read-only (%2): the project can be saved "
                                        "elsewhere with Save As.")
                             .arg(parent, errnoText(errno)));
    if (Host::Result<void> r = planCarryOver(oldPackage); !r)
        return r;

    // Must run before the new folder is made, whose name has the same prefix and would be removed
    // as well.
    clearLeftovers(parent, info.fileName());
    // mkdtemp replaces the six X characters in place, so the pattern then holds the real name.
    // Lying in the same parent keeps the folder on one file system with the package, which the
    // rename needs.
    QByteArray pattern = encoded(parent + QLatin1String("/.") + info.fileName() + kSavingInfix + "XXXXXX");
    if (!::mkdtemp(pattern.data()))
        return makeError(
            QStringLiteral("A folder cannot be made beside %1: %2").arg(m_package, errnoText(errno)));
    m_tempFolder = QFile::decodeName(pattern);
    step(QStringLiteral("folder"));

    Host::Result<void> result = writeEntries();
    // Only now: a package without write permission for its owner is still
    // written whole.
    if (result)
        ::chmod(pattern.constData(), folderMode(m_package));
    if (result)
        result = swapIn();
    if (!result) {
        revert();
        return result;
    }
    // The folder now bears the package's name, so the temporary one must not be used any more.
    m_tempFolder.clear();

    // The new package is in place by now, so trouble here does not fail the save: in doubt the old
    // package is kept and a line is logged.
    if (!oldPackage.isEmpty() && QFileInfo::exists(oldPackage)) {
        // Titles that could not be linked, or whose media were loaded from
        // it, still use the old package's files; so may entries of the user's
        // that could not be carried over.
        if (m_isOldPackageCarried && checkNothingPointsInto(oldPackage, QStringLiteral("old package")) &&
            !mediaLieIn(oldPackage))
            removeTree(oldPackage);
        else
            OY_Logger::share().logError(QStringLiteral("The old package is kept, titles or files use it: %@"),
                                        oldPackage);
    }
    return {};
}

Host::Result<void> ProjectPackageWriter::planCarryOver(const QString& oldPackage)
{
    // First the package being replaced, then the old-extension one; a name
    // goes to the first that has it.
    QStringList sources;
    if (QFileInfo(m_package).isDir())
        sources.append(m_package);
    // Canonical paths are compared so that one folder reached in two ways is not listed as two
    // sources.
    const QString old = oldPackage.isEmpty() ? QString() : QFileInfo(oldPackage).canonicalFilePath();
    if (!old.isEmpty() && QFileInfo(old).isDir() && old != QFileInfo(m_package).canonicalFilePath())
        sources.append(old);
    QHash<QByteArray, FileId> taken;
    for (const QString& source : std::as_const(sources)) {
        const bool isOld = source != m_package;
        const Host::Result<QList<QByteArray>> names = packageEntryNames(encoded(source));
        if (!names)
            return names.error();
        // Entries the project itself put there are skipped; writeEntries() adds those still in
        // use.
        const QSet<QString> owned = m_ownedNames.value(QFileInfo(source).canonicalFilePath());
        for (const QByteArray& name : names.value()) {
            const QString decoded = QFile::decodeName(name);
            // The archives are always written anew.
            if (isReservedName(decoded) || owned.contains(decoded))
                continue;
            struct stat info;
            if (::lstat((encoded(source) + '/' + name).constData(), &info) != 0)
                return carryError(encoded(source) + '/' + name, errno);
            // Device and inode together identify a file whatever path leads to it.
            const FileId id{info.st_dev, info.st_ino};
            // If both packages hold a different "notes.txt", the one in the replaced package is
            // carried. The other would be lost with the old package, so the flag makes write()
            // keep that package.
            if (const auto other = taken.constFind(name); other != taken.constEnd()) {
                // The same file under the same name is kept already.
                if (isOld && !(*other == id))
                    m_isOldPackageCarried = false;
                continue;
            }
            // Nothing is copied yet; carryOver() does that later from this list, once the
            // temporary folder exists.
            taken.insert(name, id);
            m_carried.append({source, name});
            // Kept entries hold their names: a title's media of another file
            // must not take one.
            m_claims.insert(decoded, {id, m_package + QLatin1Char('/') + decoded});
        }
    }
    return {};
}

// The sources stay untouched: entries are linked or copied, so a failed save loses nothing of
// theirs.
Host::Result<void> ProjectPackageWriter::carryOver()
{
    const QByteArray folder = encoded(m_tempFolder);
    for (const CarriedEntry& entry : std::as_const(m_carried)) {
        if (Host::Result<void> r =
                carryPackageEntry(encoded(entry.sourceFolder) + '/' + entry.name, folder + '/' + entry.name);
            !r)
            return r;
    }
    if (!m_carried.isEmpty())
        step(QStringLiteral("carry"));
    return {};
}

// Whether a path into the package names an entry the new folder holds too.
bool ProjectPackageWriter::isKeptInNewFolder(const QString& path) const
{
    // Walks up from the path until an ancestor is the package by device and inode, which also
    // works through links. For "Film.vorelproj/media/a.mov" the part walked is "media/a.mov", and
    // that is looked up in the temporary folder.
    struct stat package;
    if (m_tempFolder.isEmpty() || ::stat(encoded(m_package).constData(), &package) != 0)
        return false;
    QString at = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString relative;
    while (!at.isEmpty() && at != QLatin1String("/")) {
        struct stat info;
        if (::stat(encoded(at).constData(), &info) == 0 && info.st_dev == package.st_dev &&
            info.st_ino == package.st_ino) {
            struct stat kept;
            // An empty relative part means the path is the package folder itself, which does not
            // count as an entry.
            return !relative.isEmpty() &&
                   ::lstat(encoded(m_tempFolder + QLatin1Char('/') + relative).constData(), &kept) == 0;
        }
        const QFileInfo ancestor(at);
        relative =
            relative.isEmpty() ? ancestor.fileName() : ancestor.fileName() + QLatin1Char('/') + relative;
        at = ancestor.absolutePath();
    }
    return false;
}

Host::Result<void> ProjectPackageWriter::writeEntries()
{
    // Media already in the package claim their names first, so an outside
    // file of the same name never takes a name a title inside depends on.
    const QString canonicalPackage = QFileInfo(m_package).canonicalFilePath();
    QList<MediaNodeRef> videos;
    // A node without children is a title itself; otherwise its direct children are the titles.
    for (int i = 0; i < m_nodes.count(); ++i) {
        const MediaNodeRef node = m_nodes.objectAt<MediaNode>(i);
        if (!node)
            continue;
        if (node->childrenCount() == 0) {
            videos.append(node);
            continue;
        }
        for (int c = 0; c < node->childrenCount(); ++c) {
            if (const MediaNodeRef child = node->childAtIndex(c))
                videos.append(child);
        }
    }
    // True only for files directly in the package, not in its subfolders. A package that does not
    // exist yet has an empty canonical path, so its titles go to the second pass.
    const auto isInPackage = [&](const MediaNodeRef& node) {
        return node->mediaItem() && !canonicalPackage.isEmpty() &&
               QFileInfo(node->mediaItem()->mediaPath()).canonicalPath() == canonicalPackage;
    };
    for (const MediaNodeRef& node : std::as_const(videos)) {
        if (isInPackage(node))
            makeHardLink(node);
    }
    for (const MediaNodeRef& node : std::as_const(videos)) {
        if (!isInPackage(node))
            makeHardLink(node);
    }

    // Has to follow the linking, because the archive stores the paths that makeHardLink() has just
    // set.
    if (Host::Result<void> r =
            writeArchive(QVariant::fromValue(m_nodes), m_tempFolder + QLatin1Char('/') + kVideoArchive);
        !r)
        return r;
    step(kVideoArchive);
    // Pictures come before the menu archive for the same reason: their final paths must already be
    // in the pages.
    saveDvdMenuInfoTmpFile();
    if (Host::Result<void> r = writeArchive(m_menu ? Host::fromObject(m_menu) : QVariant(),
                                            m_tempFolder + QLatin1Char('/') + kMenuArchive);
        !r)
        return r;
    step(kMenuArchive);
    m_written = {kVideoArchive, kMenuArchive};
    // Names written by this save are the archives plus the claims that were not carried. With
    // "a.mov" linked and "notes.txt" carried, "a.mov" stays in the set and "notes.txt" is taken
    // out.
    for (auto claimed = m_claims.constBegin(); claimed != m_claims.constEnd(); ++claimed)
        m_written.insert(claimed.key());
    for (const CarriedEntry& entry : std::as_const(m_carried))
        m_written.remove(QFile::decodeName(entry.name));
    if (Host::Result<void> r = carryOver(); !r)
        return r;
    // The last chance to stop: after the swap the previous package is deleted, along with any file
    // a title still points to there.
    if (Host::Result<void> r = checkNothingPointsInto(m_package, QStringLiteral("package")); !r)
        return r;
    // Comes after the last entry is made, so the names are on disk before the folder takes the
    // package's place.
    if (!syncFolder(m_tempFolder))
        return makeError(QStringLiteral("%1 cannot be synced: %2").arg(m_tempFolder, errnoText(errno)));
    step(QStringLiteral("sync"));
    return {};
}

// An empty result means the name is refused. The same file again gives its path with isNew false,
// so nothing is linked twice. A free name gives a path with isNew true, and the caller must insert
// the claim once the file is really there.
QString ProjectPackageWriter::claim(const QString& name, const FileId& source, bool* isNew)
{
    *isNew = false;
    if (name.isEmpty() || isReservedName(name))
        return {};
    const auto found = m_claims.constFind(name);
    // Also finds entries planned by planCarryOver(), so a title can use such a file although
    // carryOver() places it later.
    if (found != m_claims.constEnd())
        return found->source == source ? found->finalPath : QString();
    *isNew = true;
    return m_package + QLatin1Char('/') + name;
}

void ProjectPackageWriter::makeHardLink(const MediaNodeRef& node)
{
    if (node->iFlag_() != MediaNode::KindVideo)
        return;
    // Recorded before the path is touched, so revert() has the old value. The flag stays false
    // until the file is known to be in the new package.
    m_changes.append({node, {}, node->videoPath(), false});
    QString source;
    if (node->mediaItem()) {
        source = node->mediaItem()->mediaPath();
    } else {
        // Media that did not load keep the path they were stored with, so
        // they load again once their drive or file is back. One stored in
        // this very package stays in it: a damaged file goes on with the
        // package, a missing one names the package as before.
        const QString stored = node->filePath();
        node->setVideoPath(stored);
        if (stored.isEmpty() || QDir::cleanPath(QFileInfo(stored).absolutePath()) != m_package)
            return;
        if (!QFileInfo::exists(stored)) {
            // The title goes on naming the package, as before; without the flag
            // checkNothingPointsInto() would refuse the whole save over a missing file.
            m_changes.last().isInNewPackage = true;
            return;
        }
        source = stored;
    }
    struct stat info;
    // A file that cannot be reached does not stop the save; the title keeps its source path.
    if (source.isEmpty() || ::stat(encoded(source).constData(), &info) != 0) {
        node->setVideoPath(source);
        return;
    }
    const QString name = QFileInfo(source).fileName();
    const FileId id{info.st_dev, info.st_ino};
    bool isNew = false;
    const QString finalPath = claim(name, id, &isNew);
    // Another file has the name. The title goes on using its source, and the save fails later only
    // if that source lies in the package being replaced and is not kept.
    if (finalPath.isEmpty()) {
        OY_Logger::share().logError(QStringLiteral("Error occured when make hardLink:%@"),
                                    QStringLiteral("the name %1 is taken in the package").arg(name));
        node->setVideoPath(source);
        return;
    }
    if (isNew) {
        // The link is made in the temporary folder, but the title gets the path it will have after
        // the swap.
        const QString target = m_tempFolder + QLatin1Char('/') + name;
        // AT_SYMLINK_FOLLOW links the file behind a symbolic link, the same one that stat()
        // identified above.
        if (::linkat(AT_FDCWD, encoded(source).constData(), AT_FDCWD, encoded(target).constData(),
                     AT_SYMLINK_FOLLOW) != 0) {
            OY_Logger::share().logError(QStringLiteral("Error occured when make hardLink:%@"),
                                        QStringLiteral("%1: %2").arg(source, errnoText(errno)));
            // Hard links cannot cross file systems, so media on another drive stay where they are
            // and the title points there.
            node->setVideoPath(source);
            return;
        }
        // Claimed only after the link exists, so a failed one leaves the name free for another
        // title.
        m_claims.insert(name, {id, finalPath});
        step(QStringLiteral("link"));
    }
    m_changes.last().isInNewPackage = true;
    node->setVideoPath(finalPath);
}

void ProjectPackageWriter::saveDvdMenuInfoTmpFile()
{
    if (!m_menu)
        return;
    // The main page counts only when the menu calls it valid; title pages are gone through in any
    // case.
    if (m_menu->bMainPageValid())
        saveMenuPageTempFile(m_menu->mainPage());
    const Host::Array pages = m_menu->titlePages();
    for (int i = 0; i < pages.count(); ++i)
        saveMenuPageTempFile(pages.objectAt<Trennic::MenuPage>(i));
}

// A page can name pictures in two places: its background options and each of its frames.
void ProjectPackageWriter::saveMenuPageTempFile(const Trennic::MenuPageRef& page)
{
    if (!page)
        return;
    copySnippet(page->customerBGMediaOption());
    const Host::Array frames = page->frames();
    for (int i = 0; i < frames.count(); ++i)
        copySnippet(frames.dictionaryAt(i));
}

void ProjectPackageWriter::copySnippet(Host::Dictionary dict)
{
    const QString key = Trennic::menu_cusMediaSnipFramePath;
    const QString source = dict.string(key);
    if (source.length() < kMinSnippetPathLength)
        return;
    // Only the user's own pictures are copied: a menu read from a package
    // may name any file.
    struct stat info;
    // Requiring a regular file comes first, so a pipe or device is not opened by the image check.
    if (::stat(encoded(source).constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
        QImageReader::imageFormat(source).isEmpty()) {
        OY_Logger::share().logError(QStringLiteral("exception : %@"),
                                    QStringLiteral("%1 is not a picture file").arg(source));
        return;
    }
    const QString name = QFileInfo(source).fileName();
    bool isNew = false;
    const QString finalPath = claim(name, {info.st_dev, info.st_ino}, &isNew);
    if (finalPath.isEmpty())
        return;
    if (isNew) {
        const QString target = m_tempFolder + QLatin1Char('/') + name;
        if (!QFile::copy(source, target) || !syncPath(target, O_RDONLY)) {
            OY_Logger::share().logError(QStringLiteral("exception : %@"),
                                        QStringLiteral("%1 cannot be copied").arg(source));
            return;
        }
        // The claim holds the identity of the source, not of the copy, so a second frame with the
        // same picture finds it and shares the one copy.
        m_claims.insert(name, {{info.st_dev, info.st_ino}, finalPath});
        step(QStringLiteral("snippet"));
    }
    // The old path is recorded before it is overwritten, so revert() can put it back.
    m_changes.append({nullptr, dict, source, true});
    dict.setValue(key, finalPath);
}

Host::Result<void> ProjectPackageWriter::checkNothingPointsInto(const QString& folder,
                                                                const QString& what) const
{
    // A path the save leaves a title or a page with must not lie in a folder
    // that is about to go.
    const QString key = Trennic::menu_cusMediaSnipFramePath;
    // If "a.mov" in the replaced package could not be linked, its title still points there and the
    // save stops. Paths marked as being in the new package are passed over.
    for (const PathChange& change : m_changes) {
        if (change.isInNewPackage)
            continue;
        const QString path = change.node ? change.node->videoPath() : change.dict.string(key);
        // The exception applies to the replaced package alone: after the swap a carried entry is
        // found at the same path as before. The old-extension package has no such successor.
        if (!path.isEmpty() && Host::pathIsOrIsInside(path, {folder}) &&
            !(folder == m_package && isKeptInNewFolder(path)))
            return makeError(QStringLiteral("%1 could not be kept in the new package; the %2 stays as it was")
                                 .arg(path, what));
    }
    return {};
}

// Checks the paths of loaded media items, not videoPath(): an item opened from the old package may
// still need its file there even when the title's path is already the new one.
bool ProjectPackageWriter::mediaLieIn(const QString& folder) const
{
    const auto isInside = [&](const Pelliform::OY_MediaItemRef& item) {
        return item && Host::pathIsOrIsInside(item->mediaPath(), {folder});
    };
    for (const PathChange& change : m_changes) {
        if (change.node && isInside(change.node->mediaItem()))
            return true;
    }
    // The menu archive stores its buttons' media with their own paths.
    if (!m_menu)
        return false;
    QList<Trennic::MenuPageRef> pages;
    if (m_menu->bMainPageValid())
        pages.append(m_menu->mainPage());
    const Host::Array titlePages = m_menu->titlePages();
    for (int p = 0; p < titlePages.count(); ++p)
        pages.append(titlePages.objectAt<Trennic::MenuPage>(p));
    for (const Trennic::MenuPageRef& page : std::as_const(pages)) {
        // A null page gives an empty array, so the loop below is skipped.
        const Host::Array frames = page ? page->frames() : Host::Array();
        for (int f = 0; f < frames.count(); ++f) {
            const Host::Dictionary frame = frames.dictionaryAt(f);
            // The cast gives null for a missing value or one of another type, and isInside() takes
            // null as not inside.
            if (!frame.isNull() && isInside(std::dynamic_pointer_cast<Pelliform::OY_MediaItem>(
                                       frame.object(Trennic::menu_itemVideo))))
                return true;
        }
    }
    return false;
}

// Returns an error only before the rename has taken effect, so revert() can rely on the temporary
// name still being the unfinished folder.
Host::Result<void> ProjectPackageWriter::swapIn()
{
    if (QFileInfo::exists(m_package)) {
        // The exchange is one step: the package's name leads to either the old or the new folder
        // at any moment, and is not missing in between.
        if (renameAt2(m_tempFolder, m_package, RENAME_EXCHANGE) != 0)
            return makeError(QStringLiteral("%1 cannot be replaced: %2").arg(m_package, errnoText(errno)));
        step(QStringLiteral("swap"));
        // The previous package now lies at the temporary name.
        const QString previous = m_tempFolder;
        removeTree(previous);
        step(QStringLiteral("removed"));
    } else {
        // Fails if something took the name since the check above. EINVAL is what a file system
        // without support for the flag returns; only then is the plain rename tried.
        if (renameAt2(m_tempFolder, m_package, RENAME_NOREPLACE) != 0 &&
            (errno != EINVAL ||
             ::rename(encoded(m_tempFolder).constData(), encoded(m_package).constData()) != 0))
            return makeError(QStringLiteral("%1 cannot be made: %2").arg(m_package, errnoText(errno)));
        step(QStringLiteral("swap"));
    }
    // The rename is a change to the parent folder, so that is the one to sync.
    syncFolder(QFileInfo(m_package).absolutePath());
    return {};
}

// Goes backwards, so something changed twice ends with its first value: after A to B and B to C,
// it is set to B and then to A.
void ProjectPackageWriter::revert()
{
    const QString key = Trennic::menu_cusMediaSnipFramePath;
    for (auto change = m_changes.rbegin(); change != m_changes.rend(); ++change) {
        if (change->node)
            change->node->setVideoPath(change->oldValue);
        else
            change->dict.setValue(key, change->oldValue);
    }
    m_changes.clear();
    // Linked media are further names of the same files, so deleting them here leaves the originals
    // in place.
    if (!m_tempFolder.isEmpty())
        removeTree(m_tempFolder);
}
