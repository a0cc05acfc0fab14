#pragma once

// The one class of the authoring engine that the application drives. A
// controller runs one job at a time for one delegate: author a DVD into a
// folder, an ISO image or onto a disc, burn an existing image or another copy
// of the last disc, or burn a data disc.
//
// A job is a pipeline of stages on the shared serial job queue
// (mediaCopyQueue(): the jobs of all controllers run one after the other):
// conversion and menu composition by the engine, the VIDEO_TS build, the ISO
// image. Each stage is started on the main thread and awaited on the queue.
// The job's percentage moves through one window per stage (folder: 0-80
// conversion, 80-100 build; image: 0-60, 60-80, 80-100; disc: 0-40, 40-60,
// 60-80, then 80-100 for the burn, or 80-85 erase and 85-100 burn).
//
// A stage that reports nothing (no progress, no end) for 15 minutes has
// hung: the job fails with a message naming the stage, as on any failure.
//
// Before a burn the readiness questions run on the job queue (no medium, no
// space, erase, not blank, all ready); the delegate answers them
// synchronously. Drives are positions in DiscRecording::drives().
//
// Threads and ownership
// - Made with create() and held by shared_ptr; a queued job holds its
//   controller, so releasing it during a job is safe (stop it first).
// - Preparation, the create, burn and copy starts, stop, pause, resume and
//   setDeleate() are called on the main thread.
// - Every report reaches the delegate on the main thread, through a queued
//   hop, never while a lock of the controller is held: progress, stage ends
//   and errors, stops, the end of the job, discs in and out. Two reports keep
//   the thread their protocol names: dvdControlDidStart() and the stop sent by
//   a stop operation come on the caller's thread (the main thread) before the
//   operation returns. The readiness questions are asked on the main thread
//   too, while the job queue waits for the answer.
// - A job shares nothing mutable with the project: the engine works on deep
//   copies of the menu model, its media items and the options taken at
//   preparation (MediaDVDCreater.h); nothing is handed back.
// - The delegate is not owned: clear it (setDeleate(nullptr)) on the main
//   thread before it dies; reports still queued then find no delegate.
// - The temporary tree is private (mode 0700, unique name inside the user's
//   private temporary folder) and removed when the controller is destroyed.

#include "Trennic/DVDMenuInfo.h"
#include "Trennic/EraseDisc.h"
#include "Trennic/MediaDVDBurner.h"
#include "Trennic/MediaDVDCommon.h"
#include "Trennic/MediaDVDCreater.h"
#include "Trennic/MediaISOMaker.h"
#include "Trennic/ProgressWindow.h"

#include "Host/DispatchQueue.h"
#include "Host/NotificationCenter.h"
#include "Host/Value.h"

#include <QString>
#include <QVariantMap>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Trennic {

class MediaDVDController;

// An error the controller reports: domain "MediaDVDController", the status at
// the moment of the report as code, and the reporter's user information.
struct MediaDVDControlError
{
    // Keys of userInfo.
    static constexpr const char* kInfoKey = "info";           // conversion and copy failures
    static constexpr const char* kErrorInfoKey = "ErrorInfo"; // burn and erase failures
    static constexpr const char* kISOErrorInfoKey = "errorInfo"; // the ISO image failure
    static constexpr const char* kDetailKey = "detail";       // the failing layer's own text
    static constexpr const char* kCopyCodeKey = "progress";   // the copy engine's error code

    QString domain = QStringLiteral("MediaDVDController");
    qint64 code = 0;
    QVariantMap userInfo;

    QString info() const { return text(kInfoKey); }
    // "ErrorInfo", or the ISO failure's "errorInfo".
    QString errorInfo() const;
    QString detail() const { return text(kDetailKey); }
    // The copy engine's code (DVDCopyErrorCode), when the failure has one.
    std::optional<qint64> copyErrorCode() const;
    // The first of errorInfo() and info() that is not empty.
    QString description() const;

private:
    QString text(const char* key) const { return userInfo.value(QString::fromLatin1(key)).toString(); }
};

// Receiver of a controller's reports. Every method is optional: the defaults
// do nothing, and a question answered with std::nullopt counts as a delegate
// that does not implement it. Every method is called on the main thread.
class MediaDVDControlDelegate
{
public:
    virtual ~MediaDVDControlDelegate() = default;

    // An authoring job was queued; the caller's thread.
    virtual void dvdControlDidStart(MediaDVDController* control) { (void)control; }
    // The job's percentage, 0 to 100.
    virtual void dvdControlDidRecieveProgress(MediaDVDController* control, double percent)
    {
        (void)control;
        (void)percent;
    }
    // No error when a stage ends well (DVD folder done); an error on failure.
    virtual void dvdControlDidFinish(MediaDVDController* control,
                                     const std::optional<MediaDVDControlError>& error)
    {
        (void)control;
        (void)error;
    }
    // Readiness questions of disc jobs: the job queue waits for the answer.
    virtual std::optional<bool> dvdControlNoMediaReady(MediaDVDController* control)
    {
        (void)control;
        return std::nullopt;
    }
    virtual std::optional<bool> dvdControlNoSpace(MediaDVDController* control)
    {
        (void)control;
        return std::nullopt;
    }
    virtual std::optional<int> dvdControlEraseDisc(MediaDVDController* control)
    {
        (void)control;
        return std::nullopt;
    }
    virtual std::optional<bool> dvdControlNoBlankDisc(MediaDVDController* control)
    {
        (void)control;
        return std::nullopt;
    }
    // The medium as the check read it is control->readyDiscStatus().
    virtual std::optional<bool> dvdControlAllReadyToBurn(MediaDVDController* control)
    {
        (void)control;
        return std::nullopt;
    }
    // How the job queue puts each of those questions: it waits for the one
    // answer (bool questions as 0 or 1; std::nullopt: not implemented). The
    // default answers in the call; a delegate may keep the reply and answer
    // later from the main loop (a question that must wait for another one
    // already on screen). A reply dropped unanswered, or a stop of the
    // controller, ends the wait as a stop.
    enum class Question { NoMediaReady, NoSpace, EraseDisc, NoBlankDisc, AllReadyToBurn };
    using Reply = std::function<void(std::optional<int> answer)>;
    virtual void dvdControlAsk(MediaDVDController* control, Question question, Reply reply);
    // A job stopped: sent by the stop operations (before they return) and
    // once more by the wait that the stop ended, or after a question answered
    // with stop.
    virtual void dvdControlDidStop(MediaDVDController* control) { (void)control; }
    // The whole job ended well.
    virtual void dvdControlAllFinish(MediaDVDController* control) { (void)control; }
    // A disc came in (1) or went out (0) while the controller listens.
    virtual void dvdControlDvdInOut(MediaDVDController* control, int inOut, const QString& stateInfo)
    {
        (void)control;
        (void)inOut;
        (void)stateInfo;
    }
};

class MediaDVDController : public std::enable_shared_from_this<MediaDVDController>
{
    struct PrivateTag
    {
    };

public:
    // curDVDStatus(), also the code of every error the controller reports.
    enum Status : qint64 {
        StatusConverting = 0,
        StatusMakingFolder = 1,
        StatusMakingISO = 2,
        StatusCopying = 3,
        StatusBurning = 4,
        StatusWaitingBlankDisc = 5,
        StatusNoValidDisc = 6,
        StatusSameDriveBurnStarted = 7,
        StatusBurnImageStarted = 8,
        StatusCopyDone = 9,
        StatusBurnDone = 10,
        StatusConversionDone = 11,
        StatusFolderDone = 12,
        StatusInitial = 13, // also: ISO image done
    };

    static constexpr const char* errorDomain = "MediaDVDController";

    static std::shared_ptr<MediaDVDController> create();
    explicit MediaDVDController(PrivateTag);
    // Stops what still runs of the job, removes the temporary tree.
    ~MediaDVDController();
    MediaDVDController(const MediaDVDController&) = delete;
    MediaDVDController& operator=(const MediaDVDController&) = delete;

    // The serial job queue all controllers share ("com.quorvel.MediaDVDCopyer").
    static Host::DispatchQueue& mediaCopyQueue();

    // ---- delegate and state -----------------------------------------------------

    // (The name is the API.) Not owned; null clears it. Main thread.
    void setDeleate(MediaDVDControlDelegate* delegate);
    MediaDVDControlDelegate* delegate() const; // main thread

    qint64 curDVDStatus() const { return m_curDVDStatus; }
    // The medium as the readiness check read it last, just before it asked
    // dvdControlAllReadyToBurn, so that the answer needs no drive query on
    // the main thread. Any thread.
    MediaDVDCommon::DiscStatus readyDiscStatus() const;
    void setCurDVDStatus(qint64 status) { m_curDVDStatus = status; }
    QString curDVDStateInfo() const;
    void setCurDVDStateInfo(const QString& info);
    // The job's percentage and the running stage's window (location, length).
    double curProPercent() const;
    std::pair<quint64, quint64> progressWindow() const;

    QString strTmpPath() const;
    void setStrTmpPath(const QString& path);
    QString strDVDTempPath() const;
    void setStrDVDTempPath(const QString& path);

    // The engine of the prepared job; null before preparation.
    MediaDVDCreater* dvdCreater() const { return m_dvdCreater.get(); }
    // The drive object (made with the controller).
    MediaDVDCopyer* dvdCopyer() const { return m_dvdCopyer.get(); }

    // Clears the cancel flag, the percentage (0) and sets StatusInitial.
    void initDVDState();
    // Makes the private temporary tree (a new one on first use, emptied
    // otherwise) with its DVD folder "DVDTempFolder".
    Host::Result<void> initDVDTempDir();
    // <temporary tree>/<discName>.iso, remembered for getTempISOFilePath().
    QString isoTempPath(const QString& discName);
    QString getTempISOFilePath() const;
    void setKeepTempISOFile(bool keep) { m_keepTmpISOFile = keep; }
    bool keepTempISOFile() const { return m_keepTmpISOFile; }

    // The ISO maker of the running ISO stage, made on demand.
    std::shared_ptr<MediaISOMaker> isoMaker();

    // ---- authoring (main thread) ------------------------------------------------
    // The starts return whether the job was queued. A start refused for its
    // arguments is logged and tells the delegate nothing; one refused by the
    // checks of the job (an output that cannot be written or is, or is inside,
    // one of the job's files; a drive index past the drive list) also reports
    // the reason as an error (code StatusInitial).

    // Prepares one job from the menu model and the options ("ratioType",
    // "tvType", "qualityType", "DVDPlaybackMode", "DVDFirstPlayMenu"), both
    // copied. Either missing: logged, false, nothing else.
    bool prepareDVDCreateParam(const DVDMenuInfoRef& menuInfo, const Host::Dictionary& options,
                               double totalSize, int burnSpeed);
    // Authors into folder (its VIDEO_TS). Refused without a prepared engine
    // or with an empty path. The create operations also refuse, with an
    // error report (code StatusInitial) and no start, an output that cannot
    // be written or is (or is inside) one of the job's files, a drive index
    // past the drive list, and a menu model the engine cannot author
    // (MenuModelCheck.h).
    bool createDVDFolder(const QString& folder);
    // Authors an ISO image at isoPath; the volume name is its file name
    // without extension, cut to 32 bytes of UTF-8.
    bool createDVDISO(const QString& isoPath);
    // Authors onto the disc in the drive at discIndex: the image is made as
    // <temporary tree>/<discName>.iso, then burned. Refused for a negative
    // index or an empty name.
    bool createDVDDisc(int discIndex, const QString& discName);
    // Burns an existing image; true at once (the job runs on the queue).
    bool burnISOFile(const QString& isoPath, int discIndex);
    // Burns the temporary image of the last disc job again.
    bool createMoreBurnDisc(int discIndex, const QString& discName);
    // A data disc: the files and folders at the root of a volume named
    // after the disc. Refused without paths or with a negative index.
    bool burnFiles(const QStringList& paths, int discIndex, const QString& discName);

    // ---- drives and readiness ----------------------------------------------------

    // At least one drive exists.
    bool isAllowToBurn() const;
    // Whether the current drive's medium takes the job's size (MB); *tip
    // gets the refusal text.
    bool isValidDiscToBurn(QString* tip);
    // The readiness questions for the files on the drive; false when the job
    // stopped (already reported and cleaned up). Job queue.
    bool queryReadyToBurnFiles(const QStringList& files, int discIndex);
    bool queryReadyToBurnISO(const QString& file, int discIndex);
    // Starts the burn of the image (main thread); a refused start is
    // reported as a failed burn.
    void burnISOToDisc(int discIndex, const QString& isoPath, const QString& discName, int speedLevel);

    // ---- copies --------------------------------------------------------------------
    // A DVD (a drive's disc, a VIDEO_TS folder or an ISO image) copied into a
    // folder, an image or onto a disc by the copy engine, the ISO maker and
    // the burner. Each returns whether the job was queued (a refused start
    // is logged); the job runs on the queue.

    // Stores the speed level and size, makes the copy's temporary tree.
    void prepareDVDCopyParam(double totalSize, int burnSpeed);
    Host::Result<void> initDVDCopyTempDir();
    bool copyDiscToFolder(int srcDiscIndex, const QString& dstFolder);
    bool copyDiscToISO(int srcDiscIndex, const QString& isoPath);
    bool copyDiscToDisc(int srcDiscIndex, int dstDiscIndex, const QString& discName);
    // Copies the disc, then asks for a blank disc in the same drive
    // (dvdControlAllReadyToBurn) and burns it.
    bool copyTheSameDisc(int discIndex, const QString& discName);
    bool copyFolderToFolder(const QString& srcFolderPath, const QString& dstFolderPath);
    bool copyFolderToISO(const QString& folderPath, const QString& isoPath);
    bool copyFolderToDisc(const QString& folderPath, int discIndex, const QString& discName);
    bool copyISOToISO(const QString& srcISOPath, const QString& dstISOPath);
    // An empty name burns a disc named after the image file.
    bool copyISOToDisc(const QString& isoPath, int discIndex, const QString& discName);
    // copyISOToDisc once isValidDiscToBurn accepts the disc; otherwise
    // status 6 and false.
    bool moreCopyToDisc(const QString& isoPath, int discIndex, const QString& discName);
    // Stops the copy engine and the job (a stop report, as the other stops).
    void stopCopy();
    void destoryCopy();
    bool ejectCurrentDvd();

    // Stop the conversions and menus, or the structure build; both set the
    // cancel flag (every wait then ends with a stop) and report a stop.
    void stopEncoding();
    void stopDVDAuthoring();
    void pauseEncoding();
    void resumeEncoding();
    bool isCancelled() const { return m_isOperateCanceled; }

    // The volume name of an image file: its base name cut to 32 bytes of
    // UTF-8 on whole characters.
    static QString volumeNameForImage(const QString& isoPath);
    // Whether a path holds characters no one-byte encoding holds (the
    // folder job then builds in the temporary tree and moves the result).
    static bool needsBuildDetour(const QString& path);

private:
    friend struct MediaDVDControllerTesting;
    // Receives the engine's, the ISO maker's and the eraser's reports.
    class Reports;
    EraseDiscDelegate* eraseReports() const;
    using Report = std::function<void(MediaDVDControlDelegate&, MediaDVDController*)>;

    // ---- reports of the layers below -------------------------------------------------
    // Engine: conversion threads, the render thread or the main thread; ISO
    // maker, eraser, burner and copier: the main thread.
    void mediaDVDPrepareVideosProgress(int percent);
    void mediaDVDPrepareVideoDidFinished();
    void mediaDVDEncodeVideoDidFailed(const QString& reason);
    void mediaDVDCreateMenuFailed(int pageIndex, const Host::Error& error);
    // A report of the structure build: progress of 98 or less moves the
    // percentage, result 6 ends the stage, 7 and 8 end the job.
    void makeTSFolderProgress(int spumuxCount, int progress, int result, const QString& message = {});
    void make(float percent);
    void makeDidFinish(const std::optional<Host::Error>& error);
    void eraseDiscStatusDidEraseProgress(int status, double fraction);
    void burnRecieveProgress(double fraction);
    void burnDidFinished();
    void burnDidFailed(const QVariantMap& userInfo);
    void dataBurnNotification(const DiscRecording::Status& status);
    void dvdIsIn();
    void dvdIsOut();
    void dvdCopyProgress(qint64 percent);
    void dvdCopyFinish();
    void dvdCopyFailed(const QVariantMap& userInfo);

    // ---- reports to the delegate ----------------------------------------------------
    // Queued to the main thread; the delegate is read there.
    void tell(Report report);
    void controlDidProgress();
    void deliverProgress(quint64 sequence, double percent);
    void controlDidFinish(const std::optional<QVariantMap>& userInfo);
    // Sent at once: the caller is the main thread.
    void controlDidStop();
    // Main thread: the percentage to 0, then the delegate.
    void controlAllFinish();
    void postStop();
    // Asks on the main thread and waits for the answer, which may come from a
    // later turn of the main loop; nullopt without a delegate or an answer,
    // the stop answer (0) when the job is stopped meanwhile. Job queue.
    template <class Answer>
    std::optional<Answer> ask(std::optional<Answer> (MediaDVDControlDelegate::*question)(MediaDVDController*));

    // Waits on the job queue until the flag is set (true) or the job is
    // cancelled (false; a stop is then posted to the main thread). A stage
    // that reports nothing (no progress, no end) for the inactivity limit
    // fails with a message naming it, and the wait ends as a failed one.
    bool waitTaskDone(const std::atomic<bool>& flag);
    // Every report of a running stage restarts the inactivity limit.
    void noteActivity();

    // Checks of a start (MediaDVDController+Checks.cpp): the output can be
    // written and is not one of the job's inputs, the drive exists. A
    // refusal is reported as an error (code StatusInitial) and nothing starts.
    bool passesStartChecks(const QString& folder, const QString& isoPath, int discIndex);
    Host::Result<void> checkStart(const QString& folder, const QString& isoPath, int discIndex) const;
    // Every file the prepared job reads: titles, menu media and pictures.
    QStringList jobInputFiles() const;
    bool startPipeline(int steps, const QString& buildFolder, const QString& isoPath, int discIndex = -1,
                       const QString& discName = {});
    void runPipeline(const QString& buildFolder, const QString& isoPath, int discIndex,
                     const QString& discName);
    bool readinessLoop(const QStringList& files, int discIndex, bool logFirstCheck);
    bool stopReadiness();
    enum class CopySource { None, Drive, Path };
    struct CopyJob
    {
        CopySource source = CopySource::None;
        int srcDiscIndex = -1;
        QString sourcePath;    // a folder or an image (CopySource::Path)
        QString folder;        // the copy's target, the image's source
        QString isoPath;       // empty: no image
        int dstDiscIndex = -1; // negative: no burn
        QString discName;
        bool sameDrive = false;
        int steps = 1;
        bool burnOnly = false; // the image is burned as it is
    };
    bool startCopyJob(const CopyJob& job);
    void runCopyJob(const CopyJob& job);
    bool refuse(const QString& logLine);
    static int nextTreeNumber();
    void eraseFailed(const QString& message);
    void failBurn(const QVariantMap& userInfo);
    // Starts a burn on the main thread and waits for it; a burn that ended lets go of
    // the drive, a stopped one is taken down by endBurnWait. False when it did not end.
    bool burnAndWait(const Host::DispatchTask& startOnMain);
    // After a burn wait ended: a stop takes the running burn with it.
    void endBurnWait(bool done);
    void prepareBurnJob();
    void endAfterFailure();
    void translateFolderPathToISO(const QString& dvdFolder, const QString& isoPath);
    bool waitTranslateISOTaskDone();
    void cancelIsoMaker();
    void cancel();
    // Engine and maker reports count only while a job runs and is not stopped.
    bool takesReports() const;
    // Moves the percentage to the stage's percent in its window and reports it.
    void reportStagePercent(double stagePercent);
    // The job's percentage back to 0, reports counted afresh.
    void resetPercent();
    void finishStage();
    void advanceWindow(quint64 length);
    void setWindow(quint64 location, quint64 length);
    void wakeWaiters();
    void removeTemporaryTree();
    Host::Result<void> moveBuiltFolder(const QString& from, const QString& to);

    std::atomic<bool> m_isOperateCanceled{false};
    std::atomic<bool> m_isTranslateISOFinished{false};
    std::atomic<bool> m_isPrepareVideoFinished{false};
    std::atomic<bool> m_isMakeTSFolderFinished{false};
    std::atomic<bool> m_isBurnToDiscFinished{false};
    std::atomic<bool> m_isEraseDiscFinished{false};
    std::atomic<bool> m_isCopyFinished{false};
    std::atomic<bool> m_isCopyingSameDisc{false};

    // Guards the fields marked so; never held while calling out of the controller.
    mutable std::mutex m_mutex;
    ProgressWindow m_progress;                 // guarded by m_mutex
    double m_lastReported = -1;                // guarded by m_mutex
    quint64 m_progressSequence = 0;            // guarded by m_mutex
    QString m_treeName;                        // guarded by m_mutex
    QString m_curDVDStateInfo;                 // guarded by m_mutex
    MediaDVDCommon::DiscStatus m_readyDisc;    // guarded by m_mutex
    QString m_strTmpPath;                      // guarded by m_mutex
    QString m_strDVDTempPath;                  // guarded by m_mutex
    QString m_strISOTempPath;                  // guarded by m_mutex
    QString m_strDestDVDPath;                  // guarded by m_mutex
    std::shared_ptr<MediaISOMaker> m_isoMaker; // guarded by m_mutex
    QString m_isoToolForTesting;               // guarded by m_mutex
    int m_isoToolSuccessForTesting = 0;        // guarded by m_mutex

    // Main thread only.
    MediaDVDControlDelegate* m_ctrlDelegate = nullptr;
    quint64 m_deliveredProgress = 0; // sequence of the last progress told

    std::atomic<qint64> m_curDVDStatus{StatusInitial};
    std::atomic<int> m_iBurnSpeed{0};
    std::atomic<int> m_iCreatorSteps{0};
    double m_fTotalMediaSize = 0;
    bool m_keepTmpISOFile = false;

    std::unique_ptr<Reports> m_reports; // outlives everything that reports to it
    std::unique_ptr<MediaDVDCopyer> m_dvdCopyer;
    std::unique_ptr<EraseDisc> m_eraser;
    std::vector<Host::NotificationObserver> m_observers; // of m_dvdCopyer's notifications
    std::unique_ptr<MediaDVDCreater> m_dvdCreater;

    std::mutex m_waitMutex;
    std::condition_variable m_waitChanged;

    // A stage silent for this long has hung; long enough for the slowest
    // stage between two of its reports.
    std::atomic<qint64> m_inactivityLimitMs{15 * 60 * 1000};
    std::atomic<qint64> m_lastActivityMs{0};

    std::atomic<bool> m_jobActive{false};
    std::atomic<bool> m_treeReady{false};
    std::shared_ptr<ConvertTaskFactory> m_factoryForTesting; // main thread
};

} // namespace Trennic
