#pragma once

// The disc-recording service: optical drives (and, for tests, stdio:
// pseudo-drives), their media, burning ISO images and data discs, and the
// quick erase. Built on libburn, libisoburn and libisofs.
//
// Drives
// - One list for the whole process (drives()): the real drives in the order
//   libburn finds them, then the pseudo-drives named in the environment
//   variable BRENNOW_TEST_DRIVES (comma-separated "stdio:/path" addresses;
//   ignored when unset). A drive's index is its position in that list, and
//   every entry keeps its address.
// - Media are judged through libisoburn, so rewritable media and
//   pseudo-drives that hold data count as not blank and erasable.
//
// Threads
// - Every function and member may be called from any thread; calls on one
//   drive are serialised inside. Status handlers of burns and erases run on
//   the main thread (the QCoreApplication's).
// - A running burn or erase holds its drive; mediaInfo() of a busy drive
//   reports the state seen when it began.

#include "Host/Result.h"

#include "Volumes/Volumes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;

namespace DiscRecording {

inline constexpr const char* errorDomain = "DiscRecording";

enum ErrorCode {
    NoSuchDrive = 1,     // an index or address that names no drive
    DriveBusy,           // a burn or erase already runs on the drive
    NoMedium,            // no medium, or none that can be written
    MediumTooSmall,      // the data does not fit
    SourceUnreadable,    // an image or a file to burn cannot be read
    SourceChanged,       // a file vanished or changed size during the burn
    WriteFailed,         // the drive or the medium failed; message says why
    EraseFailed,         // the medium could not be erased
    Cancelled,           // cancel() ended the run
    LibraryError,        // libburn / libisofs could not start
};

// libburn's speed of DVD 1x, in kilobytes per second.
inline constexpr double kDVDSpeed1x = 1385.0;
// Bytes of one block of the medium.
inline constexpr qint64 kBlockBytes = 2048;
// Longest volume identifier, in bytes.
inline constexpr int kMaxVolumeIdBytes = 32;

enum class MediaState {
    None,     // no drive, no medium, or a medium that cannot be read
    Blank,    // blank, or erased
    NotBlank, // holds data (closed, appendable, or an overwritable medium with data)
};

struct MediaInfo
{
    MediaState state = MediaState::None;
    bool isDVD = false;       // a DVD medium (any DVD profile); pseudo-drives count as DVD
    bool erasable = false;    // a quick erase makes it blank
    int profile = 0;          // the MMC profile number libburn reports (0 none)
    QString profileName;      // e.g. "DVD+RW", "stdio file"
    qint64 freeBlocks = 0;    // blocks that can be written now
    qint64 overwritableBlocks = 0; // blocks that can be written after overwriting the medium whole
    double maxWriteSpeed = 0; // kilobytes per second; 0 unknown; 16x DVD for pseudo-drives
};

class Drive
{
public:
    virtual ~Drive() = default;

    // "Vendor Product" of a real drive; "Test drive <path>" for a pseudo-drive.
    virtual QString displayName() const = 0;
    // The address libburn takes: "/dev/sr0", or "stdio:/path" for a pseudo-drive.
    virtual QString address() const = 0;
    virtual bool isPseudoDrive() const = 0;

    // The medium as it is now. A drive without medium gives MediaState::None
    // (not an error); errors only for a drive that cannot be opened.
    virtual Host::Result<MediaInfo> mediaInfo() = 0;

    // Exclusive access for a job (the readiness questions, the burn): while
    // held, no other process may use the drive. Nested acquire/release pairs
    // count. Burns and erases acquire on their own as well.
    virtual Host::Result<void> acquire() = 0;
    virtual void release() = 0;

    // A burn or erase runs.
    virtual bool isBusy() const = 0;

    // Opens the tray of a real drive that nothing holds and that runs no
    // job; false otherwise (pseudo-drives have no tray).
    virtual bool eject() = 0;
};
using DriveRef = std::shared_ptr<Drive>;

// The process-wide drive list, scanned on first use.
QList<DriveRef> drives();
// The drive at that position; null for a negative index or one past the end.
DriveRef driveAtIndex(int index);
// Scans again and returns when done (no burn or erase may run: then the list
// stays as it is). A scan takes seconds on some buses: windows use
// rescanDrivesAsync.
void rescanDrives();

// Called on the main thread with the list after the scan.
using DriveScanHandler = std::function<void(const QList<DriveRef>& drives)>;
// Scans again as rescanDrives does, on a thread of the library's own, and
// returns at once; scans asked for meanwhile run one after another. done
// runs on the main thread, and not at all when receiver (optional, not owned)
// has been destroyed by then. Any thread; needs a QCoreApplication for done.
void rescanDrivesAsync(QObject* receiver, DriveScanHandler done);

// A scan on the main thread (drives()' first one, rescanDrives()) blocks the
// windows while libburn looks for drives: it is logged as an error
// "drive scan on the GUI thread". Tests set fatal so that it ends the process.
void setGuiThreadScanFatal(bool fatal);
// Tests: every scan takes that much longer (0, the default: no delay).
void setTestScanDelay(int milliseconds);

// A volume identifier from a disc name: at most 32 bytes of UTF-8, cut on
// whole characters; empty names give "DISC".
QString volumeIdForName(const QString& name);

// The mount point of the file system on a device (e.g. "/dev/sr0"), read from
// /proc/self/mountinfo; empty when it is not mounted. Symbolic links of the
// device path are resolved first.
QString mountPathForDevice(const QString& devicePath);
// The same among the given mount entries (no link resolution of devicePath).
QString mountPathForDevice(const QString& devicePath, const std::vector<Volumes::MountEntry>& mounts);
// The device mounted at a mount point; empty when none.
QString deviceForMountPath(const QString& mountPath);
// Whether /dev/<name> is a block device (name is a kernel name such as "sr0").
bool isKnownBlockDevice(const QString& name);

// ---- burning and erasing --------------------------------------------------------------

enum class State {
    Idle,
    Preparing, // drive acquired, data being laid out; no progress yet
    Writing,   // fraction = share written
    Erasing,   // fraction = share erased (0 when the drive does not tell)
    Done,
    Failed,    // errorText says why
    Cancelled,
};

struct Status
{
    State state = State::Idle;
    double fraction = 0; // 0..1
    QString errorText;
    int errorCode = 0; // an ErrorCode when Failed
};

// Called on the main thread at each change of state and of the fraction
// (at most a few times a second); Done, Failed and Cancelled come once, last.
using StatusHandler = std::function<void(const Status&)>;

// What a data disc holds: the files and folders of `paths` at its root
// (folders with everything below them), under the volume identifier
// volumeIdForName(volumeName). Two entries with the same name keep both: the
// later ones get " (2)", " (3)", ... before the extension.
struct DataLayout
{
    QString volumeName;
    QStringList paths;
};

// One burn on one drive. Made per burn; keep the object until its last
// status has come (dropping it cancels a running burn and waits for it).
class Burn
{
public:
    static std::shared_ptr<Burn> create(const DriveRef& drive);
    virtual ~Burn() = default;

    // Kilobytes per second; 0 (the default) = the drive's maximum.
    virtual void setRequestedSpeed(double kilobytesPerSecond) = 0;
    // Open the tray when the burn is done (default on; pseudo-drives ignore it).
    virtual void setEjectWhenDone(bool eject) = 0;
    virtual void setStatusHandler(StatusHandler handler) = 0;

    // Start writing an ISO image (disc-at-once, no verification) and return
    // at once. Errors before anything is written: a missing or unreadable
    // image (SourceUnreadable), no drive or a busy one, no writable medium,
    // a medium too small. A medium that is not blank is overwritten when it
    // is overwritable (pseudo-drives, DVD+RW, formatted DVD-RW); otherwise
    // NoMedium.
    virtual Host::Result<void> writeImage(const QString& imagePath) = 0;
    // Start writing a data disc made in-process from the layout; the same
    // errors, plus SourceUnreadable for a path that cannot be read.
    virtual Host::Result<void> writeFiles(const DataLayout& layout) = 0;

    // Asks the drive to stop; the end comes as Cancelled (or Failed when the
    // drive failed first). The drive is released.
    virtual void cancel() = 0;
    virtual Status status() const = 0;
    // Waits until the burn has ended (true) or the time passed (false);
    // negative: no limit. Not on the main thread when handlers must run.
    virtual bool waitForEnd(int timeoutMs) = 0;
};

// The quick erase of a rewritable medium.
class Erase
{
public:
    static std::shared_ptr<Erase> create(const DriveRef& drive);
    virtual ~Erase() = default;

    virtual void setStatusHandler(StatusHandler handler) = 0;
    // Starts a quick erase and returns at once; errors when the drive is
    // missing or busy or the medium cannot be erased (EraseFailed).
    virtual Host::Result<void> start() = 0;
    virtual Status status() const = 0;
    virtual bool waitForEnd(int timeoutMs) = 0;
};

} // namespace DiscRecording
