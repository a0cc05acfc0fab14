/*
 * Lays out files and folders as an ISO 9660 tree with libisofs and hands out a libburn source that
 * streams it. DataImage::build() walks the paths with TreeBuilder, which records sizes, names and
 * attributes at that moment and gives each regular file a checked stream. The contents are read
 * only later, when libisofs pulls them through the stream functions while the image is written.
 * The streams of one image share one SourceProblem, so the first file that vanishes, fails or
 * changes size after the layout is kept there for the code that runs the burn.
 */
#include "DataImage.h"

#include "Quillon/OY_Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace DiscRecording::detail {

namespace {

// ---- the checked file stream ----------------------------------------------------------

// libisofs' struct iso_stream cannot be named in C++ (its member is called
// "class"); this has the same layout.
struct StreamObject
{
    // Table of functions through which libisofs works the stream; here it points to
    // g_checkedFileIface.
    IsoStreamIface* iface;
    // Starts at 1 and is then counted by libisofs, which calls streamFree when it drops to 0.
    int refcount;
    // The CheckedFile, owned by this object and deleted in streamFree.
    void* data;
};
// With 8-byte pointers the int is padded to 8, which gives 24 bytes. Only the size is checked, so
// the order of the members must be kept by hand.
static_assert(sizeof(StreamObject) == sizeof(void*) * 3, "layout of struct iso_stream");

// What one stream knows of its file: the state recorded at layout time (path, size, serial) and
// the progress of the current reading (fd, delivered).
struct CheckedFile
{
    // The encoded bytes given to open(); displayPath is the decoded form and serves messages only.
    QByteArray path;
    QString displayPath;
    // Size at layout time. The image reserves room for this many bytes, so reading neither passes
    // it nor accepts less.
    off_t size = 0;
    ino_t serial = 0;
    // -1 while closed; streamOpen and streamRead tell the two states apart by this.
    int fd = -1;
    // Bytes handed out since the last open, never more than size.
    off_t delivered = 0;
    std::shared_ptr<SourceProblem> problem;
};

// Valid only for streams made by newCheckedStream, whose memory really is a StreamObject.
CheckedFile* fileOf(IsoStream* stream)
{
    return static_cast<CheckedFile*>(reinterpret_cast<StreamObject*>(stream)->data);
}

// Returns 1 for a file as laid out, 2 for one that is now larger, 3 for one that is now smaller,
// and a negative libisofs code on failure. With 2 and 3 the descriptor stays open and the problem
// is already reported, so the burn can learn of it even if libisofs carries on.
int streamOpen(IsoStream* stream)
{
    CheckedFile* file = fileOf(stream);
    if (file->fd >= 0)
        return ISO_FILE_ALREADY_OPENED;
    // A stream may be opened again after a close and must then start from the first byte.
    file->delivered = 0;
    file->fd = ::open(file->path.constData(), O_RDONLY | O_CLOEXEC);
    if (file->fd < 0) {
        file->problem->report(
            errno == ENOENT ? QStringLiteral("%1 vanished while the disc was written").arg(file->displayPath)
                            : QStringLiteral("%1 could not be read: %2")
                                  .arg(file->displayPath, QString::fromLocal8Bit(std::strerror(errno))));
        return ISO_FILE_CANT_ADD;
    }
    // Asking the descriptor rather than the path compares the very file that will be read, even if
    // the path is replaced meanwhile.
    struct stat st = {};
    if (::fstat(file->fd, &st) == 0 && st.st_size != file->size) {
        file->problem->report(
            QStringLiteral("%1 changed size while the disc was written").arg(file->displayPath));
        return st.st_size > file->size ? 2 : 3;
    }
    return 1;
}

// Does no harm on a closed stream, which streamFree relies on, as it closes without asking first.
int streamClose(IsoStream* stream)
{
    CheckedFile* file = fileOf(stream);
    if (file->fd >= 0)
        ::close(file->fd);
    file->fd = -1;
    return 1;
}

off_t streamSize(IsoStream* stream)
{
    return fileOf(stream)->size;
}

// Keeps reading until it has count bytes or the rest of the laid-out size, so a short result means
// the end and 0 means nothing is left. For a size of 5000 and a count of 2048, the calls give
// 2048, 2048, 904 and then 0.
int streamRead(IsoStream* stream, void* buffer, size_t count)
{
    CheckedFile* file = fileOf(stream);
    if (file->fd < 0)
        return ISO_FILE_NOT_OPENED;
    // Bytes appended to the file after the layout are cut off here, since the image has no room
    // for them.
    const off_t wanted = std::min<off_t>(off_t(count), file->size - file->delivered);
    off_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::read(file->fd, static_cast<char*>(buffer) + got, size_t(wanted - got));
        // A signal interrupted the call before it read anything; this is no failure of the file.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            file->problem->report(QStringLiteral("%1 could not be read: %2")
                                      .arg(file->displayPath, QString::fromLocal8Bit(std::strerror(errno))));
            return ISO_FILE_READ_ERROR;
        }
        // End of file before the laid-out size. Returning the short count would pass for a normal
        // end, so this is an error.
        if (n == 0) {
            file->problem->report(
                QStringLiteral("%1 became shorter while the disc was written").arg(file->displayPath));
            return ISO_FILE_READ_ERROR;
        }
        got += n;
    }
    file->delivered += got;
    // Runs once, on the call that hands out the last byte; wanted > 0 keeps later calls at the end
    // from repeating it. An empty file never gets here and is compared in streamOpen only.
    if (file->delivered == file->size && wanted > 0) {
        // All announced bytes are out: a file that grew meanwhile is a
        // different file than the one laid out.
        struct stat st = {};
        if (::fstat(file->fd, &st) == 0 && st.st_size != file->size)
            file->problem->report(
                QStringLiteral("%1 changed size while the disc was written").arg(file->displayPath));
    }
    return int(got);
}

// Repeatable, because each open reads the file from its start again.
int streamIsRepeatable(IsoStream*)
{
    return 1;
}

// libisofs takes streams with equal numbers for the same content. The first two are fixed, so the
// serial alone keeps streams apart, and a file laid out twice counts as two.
void streamGetId(IsoStream* stream, unsigned int* fsId, dev_t* devId, ino_t* inoId)
{
    *fsId = 0;
    *devId = 0;
    *inoId = fileOf(stream)->serial;
}

// Frees only what hangs on the stream. The StreamObject itself is released by libisofs with free()
// after this returns.
void streamFree(IsoStream* stream)
{
    streamClose(stream);
    delete fileOf(stream);
}

// Keeps the size of the layout, so a later change shows up as a mismatch instead of being taken
// over.
int streamUpdateSize(IsoStream*)
{
    return 1;
}

// Version 1 of the interface ends with the update-size function; the three null entries belong to
// later versions.
IsoStreamIface g_checkedFileIface = {1,
                                     {'u', 's', 'e', 'r'},
                                     streamOpen,
                                     streamClose,
                                     streamSize,
                                     streamRead,
                                     streamIsRepeatable,
                                     streamGetId,
                                     streamFree,
                                     streamUpdateSize,
                                     nullptr,
                                     nullptr,
                                     nullptr};

// Makes a closed stream with one reference, which passes to libisofs when the file is added; if
// adding fails, the caller must drop it. Null when memory runs out.
IsoStream* newCheckedStream(const QByteArray& path, off_t size, std::shared_ptr<SourceProblem> problem)
{
    // Must come from the C allocator, because libisofs gives it back with free().
    auto* object = static_cast<StreamObject*>(std::calloc(1, sizeof(StreamObject)));
    if (!object)
        return nullptr;
    auto* file = new CheckedFile;
    file->path = path;
    file->displayPath = QFile::decodeName(path);
    file->size = size;
    file->problem = std::move(problem);
    {
        // libisofs' own counter for streams without an inode of their own.
        std::lock_guard lock(libraryMutex());
        // Incremented under the library mutex, so two layouts at the same time cannot draw the
        // same number.
        file->serial = ++serial_id;
    }
    object->iface = &g_checkedFileIface;
    object->refcount = 1;
    object->data = file;
    return reinterpret_cast<IsoStream*>(object);
}

// ---- laying out the tree --------------------------------------------------------------

void copyAttributes(IsoNode* node, const struct stat& st)
{
    // Keeps the permission, setuid, setgid and sticky bits and drops the file type: 0100644
    // becomes 0644.
    iso_node_set_permissions(node, st.st_mode & 07777);
    iso_node_set_uid(node, st.st_uid);
    iso_node_set_gid(node, st.st_gid);
    iso_node_set_mtime(node, st.st_mtime);
    iso_node_set_atime(node, st.st_atime);
    iso_node_set_ctime(node, st.st_ctime);
}

// "name (2).ext" for the second entry of that name, "folder (2)" for folders.
QString uniqueName(const QString& name, bool isFolder, const QSet<QString>& taken)
{
    if (!taken.contains(name))
        return name;
    // Only a dot after the first character starts an extension: "a.tar.gz" becomes "a.tar (2).gz",
    // but ".profile" becomes ".profile (2)".
    const qsizetype dot = isFolder ? -1 : name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(extension);
        if (!taken.contains(candidate))
            return candidate;
    }
}

// Adds files, folders and links to an image it does not own. It stops at the first error and
// leaves the tree half filled; build() then drops the whole image.
class TreeBuilder
{
public:
    TreeBuilder(IsoImage* image, std::shared_ptr<SourceProblem> problem)
        : m_image(image), m_problem(std::move(problem))
    {}

    // A path of the layout: links given here are followed (the user chose
    // what they point to).
    Host::Result<void> addTopLevel(IsoDir* root, const QString& path, QSet<QString>& taken)
    {
        const QByteArray encoded = QFile::encodeName(path);
        struct stat st = {};
        if (path.isEmpty() || ::stat(encoded.constData(), &st) != 0)
            return recordingError(SourceUnreadable, QStringLiteral("%1 does not exist").arg(path));
        // cleanPath removes a trailing slash, so "/data/photos/" gives "photos". The root folder
        // still has no name and is refused below.
        QString name = QFileInfo(QDir::cleanPath(path)).fileName();
        if (name.isEmpty())
            return recordingError(SourceUnreadable,
                                  QStringLiteral("%1 has no name to put on the disc").arg(path));
        // A device or socket named by the user is an error, while one met inside a folder is
        // merely left out by addEntry.
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))
            return recordingError(SourceUnreadable,
                                  QStringLiteral("%1 is neither a file nor a folder").arg(path));
        // Needed at the top level only, where paths from different folders meet; inside one folder
        // the names already differ.
        name = uniqueName(name, S_ISDIR(st.st_mode), taken);
        taken.insert(name);
        return addEntry(root, encoded, name, st);
    }

private:
    // Puts one entry into parent and, for a folder, goes on into it through addFolderContents. st
    // comes from stat() for top-level paths and from lstat() below them, so the link branch is
    // reached only inside folders.
    Host::Result<void> addEntry(IsoDir* parent, const QByteArray& path, const QString& name,
                                const struct stat& st)
    {
        const QByteArray isoName = name.toUtf8();
        if (S_ISDIR(st.st_mode)) {
            IsoDir* dir = nullptr;
            const int ret = iso_image_add_new_dir(m_image, parent, isoName.constData(), &dir);
            if (ret < 0)
                return libraryFailure(path, ret);
            copyAttributes(reinterpret_cast<IsoNode*>(dir), st);
            return addFolderContents(dir, path);
        }
        if (S_ISREG(st.st_mode)) {
            // Opening now turns an unreadable file into an error before
            // anything is written.
            const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return recordingError(
                    SourceUnreadable,
                    QStringLiteral("%1 cannot be read: %2")
                        .arg(QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(errno))));
            ::close(fd);
            IsoStream* stream = newCheckedStream(path, st.st_size, m_problem);
            if (!stream)
                return libraryFailure(path, ISO_OUT_OF_MEM);
            IsoFile* file = nullptr;
            const int ret = iso_image_add_new_file(m_image, parent, isoName.constData(), stream, &file);
            if (ret < 0) {
                // The image did not take the stream over, so this reference is still ours;
                // dropping it runs streamFree.
                iso_stream_unref(stream);
                return libraryFailure(path, ret);
            }
            copyAttributes(reinterpret_cast<IsoNode*>(file), st);
            return {};
        }
        if (S_ISLNK(st.st_mode)) {
            // Links inside folders stay links (Rock Ridge); following them
            // could leave the tree or loop.
            QByteArray target(4096, '\0');
            const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
            // readlink() adds no terminating zero and cuts silently. A result that fills the
            // buffer may be incomplete and is refused.
            if (length < 0 || length >= target.size())
                return recordingError(
                    SourceUnreadable,
                    QStringLiteral("%1: the link cannot be read").arg(QFile::decodeName(path)));
            target.truncate(length);
            IsoSymlink* link = nullptr;
            const int ret =
                iso_image_add_new_symlink(m_image, parent, isoName.constData(), target.constData(), &link);
            if (ret < 0)
                return libraryFailure(path, ret);
            copyAttributes(reinterpret_cast<IsoNode*>(link), st);
            return {};
        }
        OY_Logger::share().logInfo(QStringLiteral("data disc: %@ is left out (not a file, folder or link)"),
                                   QFile::decodeName(path));
        return {};
    }

    Host::Result<void> addFolderContents(IsoDir* dir, const QByteArray& path)
    {
        DIR* stream = ::opendir(path.constData());
        if (!stream)
            return recordingError(SourceUnreadable, QStringLiteral("%1 cannot be read: %2")
                                                        .arg(QFile::decodeName(path),
                                                             QString::fromLocal8Bit(std::strerror(errno))));
        // The names are collected and the folder closed before going deeper, so a deep tree does
        // not hold a descriptor open for every level.
        QList<QByteArray> names;
        while (const dirent* entry = ::readdir(stream)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(stream);
        // readdir() gives no fixed order; sorting by bytes makes the same folder lay out the same
        // way each time.
        std::sort(names.begin(), names.end());
        for (const QByteArray& name : names) {
            const QByteArray child = path + '/' + name;
            struct stat st = {};
            // lstat() sees the link itself, which is what lets addEntry keep it as a link.
            if (::lstat(child.constData(), &st) != 0)
                return recordingError(
                    SourceUnreadable,
                    QStringLiteral("%1 vanished while the disc was laid out").arg(QFile::decodeName(child)));
            if (const Host::Result<void> added = addEntry(dir, child, QFile::decodeName(name), st); !added)
                return added;
        }
        return {};
    }

    static Host::Error libraryFailure(const QByteArray& path, int code)
    {
        // Can be null for a code libisofs does not know, hence the check below.
        const char* text = iso_error_to_msg(code);
        return recordingError(LibraryError,
                              QStringLiteral("%1 cannot be put on the disc: %2")
                                  .arg(QFile::decodeName(path), QString::fromLocal8Bit(text ? text : "")));
    }

    IsoImage* m_image;
    std::shared_ptr<SourceProblem> m_problem;
};

} // namespace

// Only the first problem is kept and logged; later ones are often just its consequences. The
// message is set before the flag, so a thread that sees hasProblem() true finds the text in place.
void SourceProblem::report(const QString& message)
{
    std::lock_guard lock(m_mutex);
    if (m_failed.load())
        return;
    m_message = message;
    m_failed.store(true);
    OY_Logger::share().logError(QStringLiteral("data disc: %@"), message);
}

// Returns a copy taken under the lock; empty as long as nothing was reported.
QString SourceProblem::message() const
{
    std::lock_guard lock(m_mutex);
    return m_message;
}

// problem must be the object the burn watches, since the streams report there and nowhere else. On
// an early return the unique_ptr releases the partly built image.
Host::Result<std::unique_ptr<DataImage>> DataImage::build(const DataLayout& layout,
                                                          std::shared_ptr<SourceProblem> problem)
{
    if (!ensureLibrary())
        return recordingError(LibraryError, libraryStartError());
    if (layout.paths.isEmpty())
        return recordingError(SourceUnreadable, QStringLiteral("The data disc has no files"));

    // make_unique cannot reach the private constructor.
    std::unique_ptr<DataImage> image(new DataImage);
    const QByteArray volumeId = volumeIdForName(layout.volumeName).toUtf8();
    if (const int ret = iso_image_new(volumeId.constData(), &image->m_image); ret < 0 || !image->m_image)
        return recordingError(LibraryError, QStringLiteral("libisofs cannot make an image"));

    TreeBuilder builder(image->m_image, std::move(problem));
    IsoDir* root = iso_image_get_root(image->m_image);
    // Shared by all paths: "/a/x.txt" and "/b/x.txt" end up as "x.txt" and "x (2).txt".
    QSet<QString> taken;
    for (const QString& path : layout.paths) {
        if (const Host::Result<void> added = builder.addTopLevel(root, path, taken); !added)
            return added.error();
    }
    return image;
}

DataImage::~DataImage()
{
    if (m_image)
        iso_image_unref(m_image);
}

Host::Result<burn_source*> DataImage::createBurnSource()
{
    IsoWriteOpts* opts = nullptr;
    // Profile 0 starts with the extensions off, so what the disc needs is switched on below.
    if (iso_write_opts_new(&opts, 0) < 0 || !opts)
        return recordingError(LibraryError, QStringLiteral("libisofs cannot make write options"));
    iso_write_opts_set_iso_level(opts, 3); // files of 4 GiB and more
    iso_write_opts_set_rockridge(opts, 1);
    iso_write_opts_set_joliet(opts, 1);
    iso_write_opts_set_joliet_longer_paths(opts, 1);
    iso_write_opts_set_joliet_long_names(opts, 1);
    iso_write_opts_set_relaxed_vol_atts(opts, 1); // the volume id as given, not upper-cased
    iso_write_opts_set_always_gmt(opts, 1);
    iso_write_opts_set_output_charset(opts, "UTF-8");
    burn_source* source = nullptr;
    const int ret = iso_image_create_burn_source(m_image, opts, &source);
    // The options are needed only for the call above and are freed before its result is looked at,
    // so the error path does not leak them.
    iso_write_opts_free(opts);
    if (ret < 0 || !source) {
        const char* text = iso_error_to_msg(ret);
        return recordingError(LibraryError, QStringLiteral("libisofs cannot write the image: %1")
                                                .arg(QString::fromLocal8Bit(text ? text : "")));
    }
    return source;
}

} // namespace DiscRecording::detail
