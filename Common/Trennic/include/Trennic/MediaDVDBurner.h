#pragma once

// The drive side of the authoring controller: the current drive, its
// exclusive access, burning an ISO image or a data disc, and the recorder's
// status turned into the framework's burn notifications, posted with the
// burner as sender:
//   "DVDCopyBurnProgressNotification"  {"progress": fraction 0..1}
//   "DVDCopyBurnDidFinishNotification"
//   "DVDCopyBurnDidFailedNotification" {"state", "errorStatus": {"errorString", "errorCode"}}
//   "DRDeviceCDRomDidInNotification" / "DRDeviceCDRomDidOutNotification" (while listening)
//
// Drives are positions in DiscRecording::drives().
//
// Threads: the members may be called from any thread (the job queue runs the
// readiness questions, the main thread starts burns); burn statuses arrive
// and the notifications are posted on the main thread.

#include "DiscRecording/DiscRecording.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace Trennic {

inline const QString DVDCopyBurnProgressNotification = QStringLiteral("DVDCopyBurnProgressNotification");
inline const QString DVDCopyBurnDidFinishNotification = QStringLiteral("DVDCopyBurnDidFinishNotification");
inline const QString DVDCopyBurnDidFaildNotification = QStringLiteral("DVDCopyBurnDidFailedNotification");
inline const QString DRDeviceCDRomDidInNotification = QStringLiteral("DRDeviceCDRomDidInNotification");
inline const QString DRDeviceCDRomDidOutNotification = QStringLiteral("DRDeviceCDRomDidOutNotification");
inline const QString kDRDeviceMediaStateBegin = QStringLiteral("DRDeviceMediaStateBegin");
inline const QString kDRDeviceMediaStateEnd = QStringLiteral("DRDeviceMediaStateEnd");

class MediaDVDBurner
{
public:
    MediaDVDBurner();
    // Cancels a running burn (waiting for it) and lets go of the drive.
    virtual ~MediaDVDBurner();
    MediaDVDBurner(const MediaDVDBurner&) = delete;
    MediaDVDBurner& operator=(const MediaDVDBurner&) = delete;

    bool isListenCDROM() const { return m_isListenCDROM; }
    void setIsListenCDROM(bool listen) { m_isListenCDROM = listen; }
    int curRecordIndex() const;
    void setCurRecordIndex(int index);
    // "DRDeviceMediaStateBegin" until a medium was seen, then "...End".
    QString beforeState() const;

    // The drive at that index; null for an index that names none.
    DiscRecording::DriveRef deviceAtIndex(int index) const;
    DiscRecording::DriveRef currentDevice() const;
    // Makes the drive at index current (true); false (logged) when there is
    // none, keeping the old index.
    bool initCDRom(int index);
    void destroyCDRom();

    // Exclusive access of the current drive, held at most once by this
    // burner. Acquiring another drive lets go of the previous one.
    bool acquireExclusiveAccess();
    void releaseExclusiveAccess();

    // Starts burning the image on the current drive at the speed level and
    // returns whether it started; the name plays no part. Statuses come to
    // burnNotification() on the main thread.
    bool beginBurn(const QString& imagePath, const QString& discName, int speedLevel);
    // Starts burning a data disc on the current drive (no speed requested);
    // statuses go to `handler` on the main thread. The error when it could
    // not start.
    Host::Result<void> beginDataBurn(const DiscRecording::DataLayout& layout,
                                     std::function<void(const DiscRecording::Status&)> handler);
    // Cancels a running burn; its end still comes.
    void cancelBurn();
    bool isBurning() const;
    // Waits until no burn runs (true) or the time passed; negative: no limit.
    bool waitForBurnEnd(int timeoutMs);
    // The error text of the last burn that could not start or failed.
    QString lastErrorText() const;

    // Kilobytes per second for a level: 1, 2, 3 cap the drive's maximum at
    // 8, 4, 2 x DVD 1x; anything else is the maximum (0 = drive's choice).
    static float burnSpeedLevel(double maxWriteSpeed, int level);
    float burnSpeedLevel(const DiscRecording::DriveRef& device, int level) const;

    // The recorder's burn status: the progress, finish and failure
    // notifications. Main thread.
    void burnNotification(const DiscRecording::Status& status);
    // A medium came in or went out of the current drive (nothing subscribes
    // it to drive events yet).
    void currentDeviceNotification(bool mediumPresent);

protected:
    mutable std::mutex m_mutex;

private:
    std::shared_ptr<DiscRecording::Burn>
    startBurn(std::function<void(const DiscRecording::Status&)> handler,
              const std::function<Host::Result<void>(DiscRecording::Burn&)>& start, double speed);

    std::atomic<bool> m_isListenCDROM{false};
    int m_curRecordIndex = -1;                           // guarded by m_mutex
    QString m_strBeforeState = kDRDeviceMediaStateBegin; // guarded by m_mutex
    DiscRecording::DriveRef m_heldDrive;                 // guarded by m_mutex
    std::shared_ptr<DiscRecording::Burn> m_burn;         // guarded by m_mutex
    QString m_lastError;                                 // guarded by m_mutex
    // Status handlers check it is still alive.
    std::shared_ptr<int> m_lifeToken = std::make_shared<int>(0);
};

inline const QString DVDCopyProgressNotification = QStringLiteral("DVDCopyProgressNotification");
inline const QString DVDCopyDidFinishNotification = QStringLiteral("DVDCopyDidFinishNotification");
inline const QString DVDCopyDidFaildNotification = QStringLiteral("DVDCopyDidFailedNotification");
// The "info" of a failed copy, from the copier and from the controller alike.
inline const QString kCopyFailedText =
    QStringLiteral("Failed to copy DVD, please check the original DVD or the DVD drive.");

// The controller's drive object, and the DVD copy: it drives the copy engine
// (Palleck) and turns the engine's messages into notifications posted on the
// main thread with the copier as sender:
//   "DVDCopyProgressNotification"  {"progress": percent}
//   "DVDCopyDidFinishNotification"
//   "DVDCopyDidFailedNotification" {"progress": error code, "info": text, "detail": engine's text}
//     (code 6 is a stop asked for by the user)
// The engine's messages come on its copy thread and hop to the main thread.
class MediaDVDCopyer : public MediaDVDBurner
{
public:
    MediaDVDCopyer();
    // Destroys the copy handle (stopping a running copy).
    ~MediaDVDCopyer() override;

    // The engine refused the task or the start.
    bool isOperateFailed() const { return m_isOperateFailed; }
    void setIsOperateFailed(bool failed) { m_isOperateFailed = failed; }

    // Clears isOperateFailed; makes the copy handle when there is none.
    void initHDVDCOPY();
    // Source (empty: the current drive's mount path; none: false) and target
    // folder (empty: a new private temporary folder). A refused task sets
    // isOperateFailed.
    bool setCopyTask(const QString& source, const QString& targetFolder);
    bool setAppCopyPath(const QString& path);
    // Stops, then starts the copy; a refused start sets isOperateFailed.
    bool beginCopy();
    bool stopCopy();
    bool pauseCopy();
    bool resumeCopy();
    // (The name is the API.)
    void destoryCopy();
    // Runs the region tool on the current drive's mount path and waits.
    void recordDVDVersion();
    // The target the last task copies into.
    QString copyTarget() const;

    // The current drive's medium.
    float curDeviceDiscFreeSize() const;
    bool dvdIsBlank() const;
    bool mediaPresent() const;
    bool statusCurrent() const;
    bool resourceBusy() const;
    bool ejectCurrentDvd();

    // One engine message, on the main thread.
    void handleCopyEvent(unsigned int message, long wParam, long lParam);

private:
    struct Route;
    static int copyCallback(void* context, unsigned int message, long wParam, long lParam);

    std::atomic<bool> m_isOperateFailed{false};
    void* m_hDVDCopyControl = nullptr; // HDVDCOPY; guarded by m_copyMutex
    std::shared_ptr<Route> m_route;    // the callback's context
    mutable std::mutex m_copyMutex;
    QString m_copyTarget; // guarded by m_copyMutex
};

} // namespace Trennic
