/*
 * Opens one drive, or a stdio: file used as one, reads the state of its medium and tracks who
 * needs it open. m_holds counts acquire() calls and m_jobRunning marks a burn or erase; the handle
 * is given back when neither needs it any longer. Methods ending in Locked expect m_mutex to be
 * held, and those that take the library mutex do so after it, an order to be kept. A successful
 * beginJob() must be followed by endJob(), with reassessForJob() in between when the medium has
 * changed.
 */
#include "DriveImpl.h"

#include "Quillon/OY_Logger.h"
#include "Volumes/Volumes.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>

namespace DiscRecording::detail {

namespace {

// isoburn_drive_aquire() flags.
constexpr int kLoadTray = 1 << 0;
constexpr int kTruncateFile = 1 << 2; // a stdio file ends where the new data ends
// Looks at the medium again on a drive that is already open.
constexpr int kReassess = 1 << 8;

// Open handles of all drives in the process; findDrives() skips the real scan unless this is 0.
std::atomic<int> g_grabbedHandles{0};

// DVD profile numbers: 0x1a (DVD+RW) is in the range, 0x43 (BD-RE) is not.
bool isDVDProfile(int profile)
{
    return profile >= 0x10 && profile <= 0x2b;
}

bool isOverwritableProfile(int profile)
{
    switch (profile) {
    case 0x12: // DVD-RAM
    case 0x13: // DVD-RW restricted overwrite
    case 0x1a: // DVD+RW
    case 0x2a: // DVD+RW dual layer
    case 0x43: // BD-RE
        return true;
    default:
        return false;
    }
}

// Free bytes of the file system plus what the file holds now: the file is
// overwritten from its start.
qint64 stdioCapacityBytes(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const std::optional<uint64_t> free =
        Volumes::freeBytes(QFile::encodeName(QFileInfo(path).absolutePath()).toStdString());
    if (!free)
        return 0;
    // Room left for the file's own size to be added.
    qint64 bytes = qint64(std::min<uint64_t>(*free, std::numeric_limits<qint64>::max() / 2));
    struct stat st = {};
    // The file's present size is room as well: with 700 MB free and a file of 300 MB, 1000 MB can
    // be written. A file not made yet adds nothing.
    if (::stat(encoded.constData(), &st) == 0 && S_ISREG(st.st_mode))
        bytes += st.st_size;
    return bytes;
}

} // namespace

int grabbedHandleCount()
{
    return g_grabbedHandles.load();
}

// Room for a new image written from the start of the medium. A used medium that cannot be
// overwritten gives 0, even if something could still be appended.
qint64 MediaRead::capacityBlocks() const
{
    if (info.state == MediaState::Blank)
        return std::max(info.freeBlocks, info.overwritableBlocks);
    return overwritable ? info.overwritableBlocks : 0;
}

DriveImpl::DriveImpl(QString address, QString displayName, bool pseudo)
    : m_address(std::move(address)), m_displayName(std::move(displayName)), m_pseudo(pseudo)
{}

DriveImpl::~DriveImpl()
{
    std::lock_guard lock(m_mutex);
    if (m_infos)
        ungrabLocked(false);
}

QString DriveImpl::pseudoPath() const
{
    return m_pseudo ? m_address.mid(6) : QString();
}

// Opens the drive and stores the handle; does nothing if it is open already, in which case
// loadTray has no effect either. On failure m_infos and the counter stay as they were.
Host::Result<void> DriveImpl::grabLocked(bool loadTray)
{
    if (m_infos)
        return {};
    if (!ensureLibrary())
        return recordingError(LibraryError, libraryStartError());
    std::lock_guard libraryLock(libraryMutex());
    // Taken before the attempt, so the error text comes only from messages that follow it.
    const std::uint64_t mark = messageMark();
    // The library wants a writable char array, so it gets a local copy.
    QByteArray adr = m_address.toLocal8Bit();
    burn_drive_info* infos = nullptr;
    const int flags = (loadTray ? kLoadTray : 0) | (m_pseudo ? kTruncateFile : 0);
    const int ret = isoburn_drive_aquire(&infos, adr.data(), flags);
    if (ret <= 0 || !infos) {
        QString why = worstMessageSince(mark);
        if (why.isEmpty())
            why = QStringLiteral("the drive does not answer");
        return recordingError(NoSuchDrive, QStringLiteral("%1 cannot be opened: %2").arg(m_displayName, why));
    }
    m_infos = infos;
    ++g_grabbedHandles;
    return {};
}

void DriveImpl::ungrabLocked(bool eject)
{
    if (!m_infos)
        return;
    std::lock_guard libraryLock(libraryMutex());
    // The drive pointer lives in the m_infos array, so the drive is released before the array is
    // freed.
    isoburn_drive_release(m_infos[0].drive, eject && !m_pseudo ? 1 : 0);
    burn_drive_info_free(m_infos);
    m_infos = nullptr;
    --g_grabbedHandles;
    drainMessages();
}

void DriveImpl::reassessLocked()
{
    if (!m_infos)
        return;
    std::lock_guard libraryLock(libraryMutex());
    QByteArray adr = m_address.toLocal8Bit();
    // A failure is only logged; the method has no result to tell the caller.
    if (isoburn_drive_aquire(&m_infos, adr.data(), kReassess | (m_pseudo ? kTruncateFile : 0)) <= 0)
        OY_Logger::share().logError(QStringLiteral("%@: the medium could not be read again"), m_displayName);
    drainMessages();
}

// Needs an open handle and otherwise returns the defaults. Without a medium it stops after profile
// and state, leaving the sizes at their defaults.
MediaRead DriveImpl::readMediaLocked() const
{
    MediaRead read;
    if (!m_infos)
        return read;
    burn_drive* drive = m_infos[0].drive;
    MediaInfo& info = read.info;

    int profile = 0;
    char profileName[80] = {};
    if (burn_disc_get_profile(drive, &profile, profileName) > 0) {
        info.profile = profile;
        info.profileName = QString::fromLatin1(profileName).trimmed();
    }

    switch (isoburn_disc_get_status(drive)) {
    case BURN_DISC_BLANK:
        info.state = MediaState::Blank;
        break;
    case BURN_DISC_APPENDABLE:
    case BURN_DISC_FULL:
        info.state = MediaState::NotBlank;
        break;
    default:
        info.state = MediaState::None;
        break;
    }
    if (info.state == MediaState::None)
        return read;

    info.isDVD = m_pseudo || isDVDProfile(profile);
    info.erasable = isoburn_disc_erasable(drive) > 0;
    read.overwritable = m_pseudo || isOverwritableProfile(profile);

    // Bytes that fit when writing starts at the beginning of the medium, whatever it holds now.
    qint64 wholeBytes = 0;
    if (m_pseudo) {
        wholeBytes = stdioCapacityBytes(pseudoPath());
    } else {
        burn_write_opts* opts = burn_write_opts_new(drive);
        if (opts) {
            burn_write_opts_set_start_byte(opts, 0);
            wholeBytes = burn_disc_available_space(drive, opts);
            burn_write_opts_free(opts);
        }
    }
    // On a blank medium the free room is the whole room; on a used one it is what is left for
    // further data.
    if (info.state == MediaState::Blank)
        info.freeBlocks = wholeBytes / kBlockBytes;
    else
        info.freeBlocks = qint64(isoburn_disc_available_space(drive, nullptr)) / kBlockBytes;
    if (read.overwritable)
        info.overwritableBlocks = wholeBytes / kBlockBytes;
    // A pseudo-drive claims a 16x drive, so speed caps reach it as they would a real one.
    info.maxWriteSpeed = m_pseudo ? 16 * kDVDSpeed1x : std::max(0, burn_drive_get_write_speed(drive));
    return read;
}

Host::Result<MediaInfo> DriveImpl::mediaInfo()
{
    std::lock_guard lock(m_mutex);
    // The drive is not asked during a burn or erase; callers get the state recorded when the job
    // began.
    if (m_jobRunning)
        return m_mediaAtJobStart;
    // Nobody holds the drive, so it is opened for this one question and closed again, without
    // loading the tray.
    const bool temporary = !m_infos;
    if (const Host::Result<void> grabbed = grabLocked(false); !grabbed)
        return grabbed.error();
    const MediaInfo info = readMediaLocked().info;
    if (temporary)
        ungrabLocked(false);
    drainMessages();
    return info;
}

Host::Result<void> DriveImpl::acquire()
{
    std::lock_guard lock(m_mutex);
    if (!m_infos) {
        if (const Host::Result<void> grabbed = grabLocked(false); !grabbed)
            return grabbed;
    }
    // Counted only once the drive is open, so a failed acquire() needs no release().
    ++m_holds;
    return {};
}

void DriveImpl::release()
{
    std::lock_guard lock(m_mutex);
    if (m_holds == 0) {
        OY_Logger::share().logError(QStringLiteral("%@: release without acquire"), m_displayName);
        return;
    }
    // A running job still uses the handle; endJob() then gives it back.
    if (--m_holds == 0 && !m_jobRunning)
        ungrabLocked(false);
}

bool DriveImpl::isBusy() const
{
    std::lock_guard lock(m_mutex);
    return m_jobRunning;
}

bool DriveImpl::eject()
{
    std::lock_guard lock(m_mutex);
    if (m_pseudo || m_jobRunning || m_holds > 0)
        return false;
    // The tray opens as part of releasing the drive, so a closed drive has to be opened first.
    if (!m_infos && !grabLocked(false))
        return false;
    ungrabLocked(true);
    return true;
}

bool DriveImpl::isGrabbed() const
{
    std::lock_guard lock(m_mutex);
    return m_infos != nullptr;
}

// Opens the drive if need be, this time loading the tray, and marks it busy. The mutex is free
// again while the job runs; m_jobRunning is what keeps a second job, eject() and mediaInfo() off
// the drive.
Host::Result<DriveImpl::JobStart> DriveImpl::beginJob()
{
    std::lock_guard lock(m_mutex);
    if (m_jobRunning)
        return recordingError(DriveBusy,
                              QStringLiteral("%1 is busy with another burn or erase").arg(m_displayName));
    if (const Host::Result<void> grabbed = grabLocked(true); !grabbed)
        return grabbed.error();
    // Set after the drive is open, so a failed start does not leave it busy for good.
    m_jobRunning = true;
    JobStart start;
    start.drive = m_infos[0].drive;
    start.media = readMediaLocked();
    m_mediaAtJobStart = start.media.info;
    drainMessages();
    return start;
}

// For a job that has changed the medium, such as by erasing it. m_mediaAtJobStart is left alone,
// so mediaInfo() goes on giving the earlier state.
MediaRead DriveImpl::reassessForJob()
{
    std::lock_guard lock(m_mutex);
    reassessLocked();
    return readMediaLocked();
}

void DriveImpl::endJob(bool eject)
{
    std::lock_guard lock(m_mutex);
    m_jobRunning = false;
    if (m_holds > 0) {
        if (eject)
            OY_Logger::share().logInfo(QStringLiteral("%@ stays closed: it is still held"), m_displayName);
        // The handle stays open for its holders, so the medium is read again to let them see what
        // the job wrote.
        reassessLocked();
    } else {
        ungrabLocked(eject);
    }
}

} // namespace DiscRecording::detail
