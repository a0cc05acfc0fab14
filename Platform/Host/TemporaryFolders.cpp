#include "Host/TemporaryFolders.h"

#include "Host/Paths.h"
#include "UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace Host::TemporaryFolders {

namespace {

constexpr int kMaxDepth = 256; // deeper trees are refused rather than exhausting descriptors

Error folderError(ErrorCode code, const QString& message)
{
    return makeError(QString::fromLatin1(errorDomain), code, message);
}

Error systemError(const QString& what, const QString& path, int error)
{
    return folderError(
        FileSystemError,
        QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(error))));
}

// Creates path (mode 0700) unless present, then checks that it is a real
// folder of this user and sets its mode to 0700.
Result<void> ensurePrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return systemError(QStringLiteral("cannot create"), path, errno);
    const UniqueFd fd(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        if (errno == ELOOP || errno == ENOTDIR)
            return folderError(UnsafeFolder,
                               QStringLiteral("%1 is a symbolic link or not a folder").arg(path));
        return systemError(QStringLiteral("cannot open"), path, errno);
    }
    struct stat info;
    if (::fstat(fd.get(), &info) != 0)
        return systemError(QStringLiteral("cannot inspect"), path, errno);
    if (info.st_uid != ::geteuid())
        return folderError(UnsafeFolder, QStringLiteral("%1 belongs to another user").arg(path));
    if ((info.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0)
        return systemError(QStringLiteral("cannot make private"), path, errno);
    return {};
}

QString canonical(const QString& path)
{
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), resolved))
        return {};
    return QFile::decodeName(resolved);
}

std::vector<QByteArray> entryNames(int dirFd, int& error)
{
    std::vector<QByteArray> names;
    error = 0;
    const int copy = ::dup(dirFd); // closedir() closes the descriptor it was given
    DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        error = errno;
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

Result<void> removeAt(int parentFd, const QByteArray& name, const QString& shownPath, int depth);

// Removes every entry of an open folder; keeps going after a failure and
// reports the first one.
Result<void> removeContents(int dirFd, const QString& shownPath, int depth)
{
    int error = 0;
    const std::vector<QByteArray> names = entryNames(dirFd, error);
    if (error != 0)
        return systemError(QStringLiteral("cannot list"), shownPath, error);
    Result<void> result;
    for (const QByteArray& name : names) {
        Result<void> removed =
            removeAt(dirFd, name, shownPath + QLatin1Char('/') + QFile::decodeName(name), depth + 1);
        if (!removed && result)
            result = removed;
    }
    return result;
}

// Removes name inside parentFd without following symbolic links.
Result<void> removeAt(int parentFd, const QByteArray& name, const QString& shownPath, int depth)
{
    struct stat info;
    if (::fstatat(parentFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Result<void>()
                               : systemError(QStringLiteral("cannot inspect"), shownPath, errno);
    if (!S_ISDIR(info.st_mode)) {
        if (::unlinkat(parentFd, name.constData(), 0) != 0 && errno != ENOENT)
            return systemError(QStringLiteral("cannot remove"), shownPath, errno);
        return {};
    }
    if (depth > kMaxDepth)
        return folderError(FileSystemError, QStringLiteral("%1 is nested too deeply").arg(shownPath));
    // A tool may leave folders it made read-only; they are ours, so open them up.
    if ((info.st_mode & 0700) != 0700 && info.st_uid == ::geteuid())
        ::fchmodat(parentFd, name.constData(), 0700, 0);
    const UniqueFd dirFd(
        ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dirFd)
        return systemError(QStringLiteral("cannot open"), shownPath, errno);
    Result<void> contents = removeContents(dirFd.get(), shownPath, depth);
    if (!contents)
        return contents;
    if (::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        return systemError(QStringLiteral("cannot remove"), shownPath, errno);
    return {};
}

bool isInside(const QString& path, const QString& folder)
{
    return path.startsWith(folder + QLatin1Char('/'));
}

struct RunState
{
    std::mutex mutex;
    bool made = false; // guarded by mutex: this process made its run folder
    QString path;      // guarded by mutex
};

RunState& runState()
{
    static RunState state;
    return state;
}

// When process pid started, in clock ticks since boot (field 22 of
// /proc/<pid>/stat); -1 when there is no such process or it cannot be read.
// With the pid it names one process: a pid is reused, a start time with it is not.
qint64 processStartTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name (field 2) is in parentheses and may hold anything.
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return -1;
    const QList<QByteArray> fields = line.mid(nameEnd + 1).simplified().split(' ');
    constexpr int kStartTimeIndex = 22 - 3; // fields after the name start at field 3
    if (fields.size() <= kStartTimeIndex)
        return -1;
    bool isNumber = false;
    const qint64 ticks = fields[kStartTimeIndex].toLongLong(&isNumber);
    return isNumber ? ticks : -1;
}

// "run-<pid>-<start ticks>"; "run-<pid>" when the start time cannot be read.
QString runFolderName()
{
    static const QString name = [] {
        const qint64 pid = ::getpid();
        const qint64 start = processStartTicks(pid);
        return start < 0 ? QStringLiteral("run-%1").arg(pid)
                         : QStringLiteral("run-%1-%2").arg(pid).arg(start);
    }();
    return name;
}

// True while the process that made a run folder still runs: its pid is alive
// and, when the folder recorded one, started at the same time.
bool runOwnerIsAlive(qint64 pid, const QString& recordedStart)
{
    const qint64 start = processStartTicks(pid);
    if (start < 0) // /proc may hide another user's process; ask the kernel
        return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
    return recordedStart.isEmpty() || recordedStart.toLongLong() == start;
}

} // namespace

Result<QString> rootFolder()
{
    const QString cache = Paths::cacheFolder();
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        return folderError(NoCacheFolder, QStringLiteral("no cache folder for the temporary files"));
    if (!QDir().mkpath(cache))
        return folderError(FileSystemError, QStringLiteral("cannot create %1").arg(cache));
    const QString root = QDir::cleanPath(cache) + QStringLiteral("/tmp");
    Result<void> ensured = ensurePrivateFolder(root);
    if (!ensured)
        return ensured.error();
    const QString resolved = canonical(root);
    if (resolved.isEmpty())
        return systemError(QStringLiteral("cannot resolve"), root, errno);
    return resolved;
}

Result<QString> runFolder()
{
    Result<QString> root = rootFolder();
    if (!root)
        return root;
    const QString path = *root + QLatin1Char('/') + runFolderName();
    RunState& state = runState();
    std::lock_guard lock(state.mutex);
    if (!state.made) {
        // A folder of that name is left over from a dead process that had our pid.
        Result<void> removed = removeTree(path);
        if (!removed)
            return removed.error();
    }
    Result<void> ensured = ensurePrivateFolder(path);
    if (!ensured)
        return ensured.error();
    state.made = true;
    state.path = path;
    return path;
}

Result<QString> makeJobFolder(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return folderError(InvalidName, QStringLiteral("\"%1\" is not a valid job folder name").arg(name));
    Result<QString> run = runFolder();
    if (!run)
        return run;
    const QString path = *run + QLatin1Char('/') + name;
    Result<void> removed = removeTree(path);
    if (!removed)
        return removed.error();
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        return systemError(QStringLiteral("cannot create"), path, errno);
    Result<void> ensured = ensurePrivateFolder(path); // mkdir honours the umask
    if (!ensured)
        return ensured.error();
    return path;
}

Result<void> emptyRunFolder()
{
    Result<QString> run = runFolder();
    if (!run)
        return run.error();
    const UniqueFd fd(
        ::open(QFile::encodeName(*run).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return systemError(QStringLiteral("cannot open"), *run, errno);
    return removeContents(fd.get(), *run, 0);
}

Result<void> removeTree(const QString& path)
{
    const auto refused = [&] {
        return folderError(
            OutsideRoot,
            QStringLiteral("%1 is not inside the private temporary folder; not removed").arg(path));
    };
    if (!QDir::isAbsolutePath(path) || path.contains(QChar(0)))
        return refused();
    Result<QString> root = rootFolder();
    if (!root)
        return root.error();

    // The last component is removed as it is (a symbolic link stays a link);
    // everything above it must resolve to a folder inside the root.
    const QString cleaned = QDir::cleanPath(path);
    const qsizetype slash = cleaned.lastIndexOf(QLatin1Char('/'));
    const QString name = cleaned.mid(slash + 1);
    const QString parent = slash <= 0 ? QStringLiteral("/") : cleaned.left(slash);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return refused();
    const QString resolvedParent = canonical(parent);
    if (resolvedParent.isEmpty()) {
        if (errno == ENOENT && isInside(cleaned, *root))
            return {}; // nothing there
        return refused();
    }
    if (resolvedParent != *root && !isInside(resolvedParent, *root))
        return refused();

    const UniqueFd parentFd(::open(QFile::encodeName(resolvedParent).constData(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!parentFd)
        return systemError(QStringLiteral("cannot open"), resolvedParent, errno);
    return removeAt(parentFd.get(), QFile::encodeName(name), cleaned, 0);
}

Result<void> removeRunFolder()
{
    RunState& state = runState();
    std::lock_guard lock(state.mutex);
    if (!state.made)
        return {};
    Result<void> removed = removeTree(state.path);
    if (removed)
        state.made = false;
    return removed;
}

Result<void> purgeStaleRuns()
{
    Result<QString> root = rootFolder();
    if (!root)
        return root.error();
    static const QRegularExpression runName(QStringLiteral("^run-([0-9]{1,10})(?:-([0-9]{1,20}))?$"));
    const QStringList names =
        QDir(*root).entryList(QDir::Dirs | QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    Result<void> result;
    for (const QString& name : names) {
        const QRegularExpressionMatch match = runName.match(name);
        if (!match.hasMatch() || name == runFolderName())
            continue;
        const qint64 pid = match.captured(1).toLongLong();
        if (pid <= 0 || pid > INT_MAX || runOwnerIsAlive(pid, match.captured(2)))
            continue;
        Result<void> removed = removeTree(*root + QLatin1Char('/') + name);
        if (!removed && result)
            result = removed;
    }
    return result;
}

} // namespace Host::TemporaryFolders
