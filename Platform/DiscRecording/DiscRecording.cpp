/*
 * Keeps the process-wide list of drives and answers questions about volume names, mount points and
 * block devices. The first call of drives() fills the list and a rescan replaces it; both let
 * findDrives() do the slow search and then mergeLocked() take the result in. scanMutex admits one
 * scan at a time and is taken before mutex, which guards the list and is free during the search.
 * Drives still found keep their objects, so a DriveRef held elsewhere goes on meaning the same
 * drive.
 */
#include "DiscRecording/DiscRecording.h"

#include "DriveImpl.h"
#include "LibBurn.h"
#include "MountInfo.h"

#include "Host/StringFormat.h"
#include "Quillon/OY_Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace DiscRecording {

namespace {

using detail::DriveImpl;

struct DriveList
{
    // Held for a whole scan, so that the list itself stays readable while
    // libburn looks for drives (seconds on some buses).
    std::mutex scanMutex;
    // Taken after scanMutex where both are needed, and held only for short work on the two fields
    // below.
    std::mutex mutex;
    bool scanned = false;                     // guarded by mutex
    QList<std::shared_ptr<DriveImpl>> drives; // guarded by mutex
};

std::atomic<bool> g_guiThreadScanIsFatal{false};
std::atomic<int> g_testScanDelayMs{0};

// Logs a scan that would block the user interface, and ends the process if setGuiThreadScanFatal
// asked for it. Without an application object there is no GUI thread to compare with.
void noteScanThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    OY_Logger::share().logError(QStringLiteral("drive scan on the GUI thread"));
    if (g_guiThreadScanIsFatal.load())
        qFatal("drive scan on the GUI thread");
}

DriveList& driveList()
{
    static DriveList list;
    return list;
}

// The field may fill its array without a terminating zero, so the length is bounded by size;
// padding spaces are trimmed.
QString fixedField(const char* text, std::size_t size)
{
    return QString::fromLatin1(text, qsizetype(strnlen(text, size))).trimmed();
}

struct RealDrive
{
    QString address;
    QString displayName;
};

// The real drives, without keeping them: libburn locks what it scans until
// the list is freed.
QList<RealDrive> scanRealDrives()
{
    QList<RealDrive> found;
    if (!detail::ensureLibrary())
        return found;
    std::lock_guard lock(detail::libraryMutex());
    burn_drive_info* infos = nullptr;
    unsigned int count = 0;
    int ret = 0;
    // 0 means the scan is not finished yet; the call is repeated until it gives a result or an
    // error.
    while ((ret = burn_drive_scan(&infos, &count)) == 0) {
    }
    if (ret < 0) {
        OY_Logger::share().logError(QStringLiteral("drive scan failed"));
        detail::drainMessages();
        return found;
    }
    for (unsigned int i = 0; i < count; ++i) {
        char adr[BURN_DRIVE_ADR_LEN] = {};
        if (burn_drive_d_get_adr(infos[i].drive, adr) <= 0)
            continue;
        RealDrive drive;
        drive.address = QString::fromLocal8Bit(adr);
        const QString vendor = fixedField(infos[i].vendor, sizeof(infos[i].vendor));
        const QString product = fixedField(infos[i].product, sizeof(infos[i].product));
        drive.displayName = QStringList{vendor, product}.join(QLatin1Char(' ')).trimmed();
        // A drive that tells neither vendor nor product still needs a name to be shown by.
        if (drive.displayName.isEmpty())
            drive.displayName = drive.address;
        found.append(drive);
    }
    // The addresses and names are copied by now, so the list and libburn's locks on the drives can
    // go.
    if (infos)
        burn_drive_info_free(infos);
    detail::drainMessages();
    return found;
}

// The stdio: addresses of BRENNOW_TEST_DRIVES that name a regular file or a
// file that may be made in an existing folder.
QStringList testDriveAddresses()
{
    QStringList addresses;
    const QString setting = qEnvironmentVariable("BRENNOW_TEST_DRIVES");
    for (const QString& raw : setting.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString entry = raw.trimmed();
        // An entry without the prefix gives an empty path, which is not absolute and so is ignored
        // below.
        const QString path = entry.startsWith(QLatin1String("stdio:")) ? entry.mid(6) : QString();
        const QFileInfo info(path);
        bool valid = QDir::isAbsolutePath(path) && !path.endsWith(QLatin1Char('/'));
        // An existing path must be a regular file; a missing one needs an existing folder around
        // it.
        if (valid)
            valid = info.exists() ? info.isFile() : QFileInfo(info.absolutePath()).isDir();
        // Cleaned before comparing, so "stdio:/tmp//a.iso" and "stdio:/tmp/a.iso" count as one
        // drive.
        const QString address = QStringLiteral("stdio:") + QDir::cleanPath(path);
        if (!valid || addresses.contains(address)) {
            OY_Logger::share().logInfo(QStringLiteral("BRENNOW_TEST_DRIVES: %@ is ignored"), entry);
            continue;
        }
        addresses.append(address);
    }
    return addresses;
}

// The result of one search, carried from findDrives() to mergeLocked() so that the list's mutex
// need not be held in between.
struct FoundDrives
{
    QList<RealDrive> real;
    QStringList testAddresses;
    bool isRealScanned = false; // false: a drive was in use, the known ones stay
};

// The slow part of a scan, with no lock of the list held.
FoundDrives findDrives()
{
    noteScanThread();
    FoundDrives found;
    if (const int delay = g_testScanDelayMs.load(); delay > 0)
        QThread::msleep(static_cast<unsigned long>(delay));
    if (detail::grabbedHandleCount() == 0) {
        found.real = scanRealDrives();
        found.isRealScanned = true;
    } else {
        // libburn refuses to scan while it holds a drive.
        OY_Logger::share().logInfo(QStringLiteral("drive scan skipped: a drive is in use"));
    }
    found.testAddresses = testDriveAddresses();
    return found;
}

// Takes the found drives in, keeping the objects of drives still listed.
void mergeLocked(DriveList& list, const FoundDrives& found)
{
    QList<std::shared_ptr<DriveImpl>> fresh;
    // Looks the address up in the old list, which therefore must stay untouched until the new one
    // is complete.
    const auto reuse = [&list](const QString& address) -> std::shared_ptr<DriveImpl> {
        for (const auto& drive : list.drives)
            if (drive->address() == address)
                return drive;
        return nullptr;
    };

    QList<RealDrive> real = found.real;
    // No real scan took place, so an empty result says nothing; the real drives known so far are
    // carried over.
    if (!found.isRealScanned) {
        for (const auto& drive : list.drives)
            if (!drive->isPseudoDrive())
                real.append({drive->address(), drive->displayName()});
    }
    for (const RealDrive& drive : real) {
        auto known = reuse(drive.address);
        fresh.append(known ? known : std::make_shared<DriveImpl>(drive.address, drive.displayName, false));
    }
    // Test drives come after the real ones, an order driveAtIndex() makes visible to callers.
    for (const QString& address : found.testAddresses) {
        auto known = reuse(address);
        fresh.append(known ? known
                           : std::make_shared<DriveImpl>(
                                 address, QStringLiteral("Test drive %1").arg(address.mid(6)), true));
    }
    // Drives no longer found leave the list here, but their objects live on while someone holds a
    // DriveRef.
    list.drives = fresh;
    list.scanned = true;
    OY_Logger::share().logInfo(QStringLiteral("drives: %d (%d real)"), int(fresh.size()), int(real.size()));
}

QList<DriveRef> listedLocked(const DriveList& list)
{
    QList<DriveRef> result;
    for (const auto& drive : list.drives)
        result.append(drive);
    return result;
}

// Scans again unless a burn or erase runs; the list as it is then.
QList<DriveRef> rescanNow()
{
    DriveList& list = driveList();
    std::lock_guard scanning(list.scanMutex);
    {
        std::lock_guard lock(list.mutex);
        // One busy drive stops the whole rescan, and the caller gets the list unchanged.
        for (const auto& drive : list.drives) {
            if (drive->isBusy()) {
                OY_Logger::share().logError(QStringLiteral("drive rescan refused: %@ is busy"),
                                            drive->displayName());
                return listedLocked(list);
            }
        }
    }
    // Only scanMutex is held now, so drives() can still return the old list meanwhile.
    const FoundDrives found = findDrives();
    std::lock_guard lock(list.mutex);
    mergeLocked(list, found);
    return listedLocked(list);
}

QThreadPool& scanPool()
{
    // Never deleted: a scan still running at exit must not hold the exit up.
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        // One thread is enough: scanMutex would make further scans wait anyway.
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

} // namespace

// Scans on the first call only and returns the stored list afterwards. The flag is tested again
// after waiting for scanMutex, so threads that arrive together cause one scan, not one each.
QList<DriveRef> drives()
{
    DriveList& list = driveList();
    {
        std::lock_guard lock(list.mutex);
        if (list.scanned)
            return listedLocked(list);
    }
    std::lock_guard scanning(list.scanMutex);
    {
        std::lock_guard lock(list.mutex);
        if (list.scanned) // another thread's scan ended meanwhile
            return listedLocked(list);
    }
    const FoundDrives found = findDrives();
    std::lock_guard lock(list.mutex);
    mergeLocked(list, found);
    return listedLocked(list);
}

// Null for an index out of range. A rescan can shift the positions, so an index holds only for the
// list it was taken from. The first call may scan.
DriveRef driveAtIndex(int index)
{
    const QList<DriveRef> all = drives();
    if (index < 0 || index >= all.size())
        return nullptr;
    return all[index];
}

void rescanDrives()
{
    rescanNow();
}

// Rescans on the pool thread and calls done on the application's thread through its event loop.
// With a receiver, done is dropped if that object is gone by then.
void rescanDrivesAsync(QObject* receiver, DriveScanHandler done)
{
    // A null receiver and a destroyed one both leave guard null; this flag tells them apart, so
    // that done still runs when no receiver was given.
    const bool isGuarded = receiver != nullptr;
    QPointer<QObject> guard(receiver);
    scanPool().start([isGuarded, guard, done = std::move(done)] {
        const QList<DriveRef> listed = rescanNow();
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || !done)
            return;
        QMetaObject::invokeMethod(
            app,
            [isGuarded, guard, done, listed] {
                // Tested on the application's thread just before the call, so a receiver living in
                // that thread cannot vanish in between.
                if (!isGuarded || guard)
                    done(listed);
            },
            Qt::QueuedConnection);
    });
}

void setGuiThreadScanFatal(bool fatal)
{
    g_guiThreadScanIsFatal = fatal;
}

void setTestScanDelay(int milliseconds)
{
    g_testScanDelayMs = std::max(0, milliseconds);
}

QString volumeIdForName(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("DISC");
    return Host::utf8Prefix(name, kMaxVolumeIdBytes);
}

QString mountPathForDevice(const QString& devicePath, const std::vector<Volumes::MountEntry>& mounts)
{
    return detail::mountPathForDevice(devicePath, mounts);
}

QString mountPathForDevice(const QString& devicePath)
{
    if (devicePath.isEmpty())
        return {};
    // Follows links such as /dev/cdrom to the device the mount table lists. The result is empty
    // for a path that does not exist, and then the path is used as given.
    const QString resolved = QFileInfo(devicePath).canonicalFilePath();
    return detail::mountPathForDevice(resolved.isEmpty() ? devicePath : resolved, Volumes::mountTable());
}

QString deviceForMountPath(const QString& mountPath)
{
    return detail::deviceForMountPath(mountPath, Volumes::mountTable());
}

bool isKnownBlockDevice(const QString& name)
{
    // Only a bare name is accepted, so the path built below names an entry directly in /dev.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return false;
    struct stat st = {};
    const QByteArray path = QFile::encodeName(QStringLiteral("/dev/") + name);
    // stat() follows links, so a link in /dev that leads to a block device counts too.
    return ::stat(path.constData(), &st) == 0 && S_ISBLK(st.st_mode);
}

} // namespace DiscRecording
