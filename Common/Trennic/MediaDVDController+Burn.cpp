// The drive side of the authoring controller: image and data burns, the
// readiness questions before a burn, the quick erase they may ask for, and
// the burner's and eraser's reports.

#include "Trennic/MediaDVDController.h"

#include "Trennic/MediaDVDCommon.h"

#include "Quillon/OY_Logger.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace Trennic {

// ---- burns ---------------------------------------------------------------------------------------

void MediaDVDController::prepareBurnJob()
{
    // Called before the job is queued. Clearing m_isOperateCanceled matters because failBurn
    // leaves it set, and readinessLoop would then end the new job at once.
    m_dvdCopyer->setIsListenCDROM(true);
    m_curDVDStatus = StatusBurnImageStarted;
    resetPercent();
    setWindow(0, 0);
    m_isBurnToDiscFinished = false;
    m_isOperateCanceled = false;
}

// Returns true as soon as the job is queued, not when the disc is written. The readiness questions
// and the wait block the queue, the burn itself is started on the main thread, and self keeps the
// controller alive until the task ends.
bool MediaDVDController::burnISOFile(const QString& isoPath, int discIndex)
{
    prepareBurnJob();
    auto self = shared_from_this();
    mediaCopyQueue().async([self, isoPath, discIndex] {
        // A readiness check that says no has already let go of the drive.
        if (!self->queryReadyToBurnFiles({isoPath}, discIndex))
            return;
        // Capturing by reference works because burnAndWait has run the task on the main thread
        // before it returns.
        if (!self->burnAndWait(
                [&] { self->burnISOToDisc(discIndex, isoPath, QString(), self->m_iBurnSpeed); }))
            return;
        Host::dispatchAsyncMain([self] { self->controlAllFinish(); });
    });
    return true;
}

bool MediaDVDController::createMoreBurnDisc(int discIndex, const QString& discName)
{
    // Expects the image for discName to be at isoTempPath already; nothing is built here.
    return burnISOFile(isoTempPath(discName), discIndex);
}

// Writes the files directly, with no image in between. Empty paths or a negative index are refused
// before the job state is reset; after that it takes the same route as burnISOFile.
bool MediaDVDController::burnFiles(const QStringList& paths, int discIndex, const QString& discName)
{
    if (paths.isEmpty() || discIndex < 0)
        return refuse(QStringLiteral("burnFiles paths or discIndex is not valid."));
    prepareBurnJob();
    auto self = shared_from_this();
    mediaCopyQueue().async([self, paths, discIndex, discName] {
        if (!self->queryReadyToBurnFiles(paths, discIndex))
            return;
        const bool burned = self->burnAndWait([&] {
            self->m_dvdCopyer->initCDRom(discIndex);
            // The handler gets a raw pointer, so the burn does not own the controller. The queued
            // task holds self until burnAndWait returns, and beginDataBurn drops calls once the
            // burner is gone.
            const Host::Result<void> started =
                self->m_dvdCopyer->beginDataBurn(DiscRecording::DataLayout{discName, paths},
                                                 [control = self.get()](const DiscRecording::Status& status) {
                                                     control->dataBurnNotification(status);
                                                 });
            if (!started) {
                self->m_curDVDStatus = StatusBurning;
                // Built in the same nested shape as the burner's failure notification, so that
                // burnDidFailed finds the text. The call is also what sets m_isBurnToDiscFinished,
                // as a burn that did not start sends no final status.
                self->burnDidFailed(
                    {{QStringLiteral("errorStatus"),
                      QVariantMap{{QStringLiteral("errorString"), started.error().message}}}});
            }
        });
        if (!burned)
            return;
        Host::dispatchAsyncMain([self] { self->controlAllFinish(); });
    });
    return true;
}

// Starts a burn on the main thread and blocks the calling queue until waitTaskDone returns. The
// hold on the drive is given up either way: here on success, in endBurnWait otherwise.
bool MediaDVDController::burnAndWait(const Host::DispatchTask& startOnMain)
{
    // Cleared before the start, because a start that fails at once sets the flag inside
    // startOnMain and clearing it later would lose that.
    m_isBurnToDiscFinished = false;
    Host::dispatchSyncMain(startOnMain);
    const bool burned = waitTaskDone(m_isBurnToDiscFinished);
    endBurnWait(burned);
    if (burned)
        m_dvdCopyer->releaseExclusiveAccess();
    return burned;
}

void MediaDVDController::endBurnWait(bool done)
{
    if (done)
        return;
    // A stopped job takes its burn with it; the drive is free when we leave.
    m_dvdCopyer->cancelBurn();
    // The hold is released only after this wait, which gives the cancelled burn up to two minutes
    // to end.
    m_dvdCopyer->waitForBurnEnd(120'000);
    m_dvdCopyer->releaseExclusiveAccess();
}

// ---- drives and readiness --------------------------------------------------------------------

bool MediaDVDController::isAllowToBurn() const
{
    return !DiscRecording::drives().isEmpty();
}

bool MediaDVDController::isValidDiscToBurn(QString* tip)
{
    const int index = m_dvdCopyer->curRecordIndex();
    const DiscRecording::DriveRef drive = m_dvdCopyer->currentDevice();
    // One reading of the disc for both the free space and the state (each is a drive grab).
    const MediaDVDCommon::DiscStatus disc = MediaDVDCommon::discStatusWithDevice(index);
    // Goes through float in units of 1024 MB, so it rounds as getDiscFreeSizeWithDevice does
    // before it becomes megabytes again.
    const double freeMB = double(float(disc.freeBytes / (1024.0 * 1024.0 * 1024.0))) * 1024.0;
    const double mediaMB = m_fTotalMediaSize;
    OY_Logger::share().logInfo(QStringLiteral("%s Device:%@,%@ freeSpace:%fMB, mediaSize:%fMB"),
                               "isValidDiscToBurn", drive ? drive->displayName() : QString(),
                               drive ? drive->address() : QString(), freeMB, mediaMB);
    QString text;
    bool valid = false;
    switch (disc.state) {
    case 1:
        text = QStringLiteral("There is no disc in the drive, please insert a blank disc.");
        break;
    case 0:
        // An exact fit is valid. If the files do not fit, the free space picks the text: with 4480
        // MB free the tip suggests another disc, with 8000 MB free it suggests lower quality or
        // fewer files.
        valid = mediaMB <= freeMB;
        if (!valid)
            text = freeMB < 4812.8
                       ? QStringLiteral("File size exceeds DVD capacity,try again with another blank disc.")
                       : QStringLiteral(
                             "File size exceeds DVD capacity, please change the Video Quality option or "
                             "import less files at a time.");
        break;
    default:
        text = QStringLiteral("The target disc is not blank, please insert a new one.");
        break;
    }
    OY_Logger::share().logInfo(QStringLiteral("isValidDiscToBurn:%d,tip:%@"), int(valid), text);
    // tip may be null. It receives an empty text when the disc is valid, so an old message does
    // not survive.
    if (tip)
        *tip = text;
    return valid;
}

bool MediaDVDController::queryReadyToBurnFiles(const QStringList& files, int discIndex)
{
    return readinessLoop(files, discIndex, true);
}

// Differs from queryReadyToBurnFiles only in that the first size check is not logged.
bool MediaDVDController::queryReadyToBurnISO(const QString& file, int discIndex)
{
    return readinessLoop({file}, discIndex, false);
}

namespace {

// A file, a linked folder or a missing path is not walked and gives its own QFileInfo size, which
// is 0 when nothing is there. Inside a folder, links are neither counted nor followed, so a link
// back to a parent cannot make the walk endless.
qint64 bytesOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink())
        return info.size();
    qint64 total = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (!it.fileInfo().isSymLink())
            total += it.fileInfo().size();
    }
    return total;
}

} // namespace

// Checks the disc for DVD media, space and blankness, then for space again, and last asks for the
// go-ahead. For the media, space and blank questions, an answer of 0 stops the job, another value
// starts a new pass with a fresh reading, and no answer lets the check go by. On true a hold taken
// here stays, and startBurn gives it up just before writing.
bool MediaDVDController::readinessLoop(const QStringList& files, int discIndex, bool logFirstCheck)
{
    qint64 total = 0;
    for (const QString& file : files)
        total += bytesOf(file);
    const auto fits = [&](const MediaDVDCommon::DiscStatus& disc, bool log) {
        if (log)
            OY_Logger::share().logInfo(
                QStringLiteral("disc overwrite size:%lld, disc free size: %lld, filesize:%lld"),
                qint64(disc.overwritableBytes), qint64(disc.freeBytes), total);
        // Room in either figure is enough and an exact fit passes: 4000 bytes fit with 0 free and
        // 4700 overwritable.
        return !(double(total) > disc.overwritableBytes && double(total) > disc.freeBytes);
    };

    for (;;) {
        // A job stopped while it waited for an answer ends here, as a wait would.
        if (m_isOperateCanceled) {
            postStop();
            removeTemporaryTree();
            m_dvdCopyer->releaseExclusiveAccess();
            return false;
        }
        // Repeated on each pass, since the disc may have been changed while a question was open.
        m_dvdCopyer->initCDRom(discIndex);
        m_dvdCopyer->acquireExclusiveAccess();
        const DiscRecording::DriveRef drive = m_dvdCopyer->deviceAtIndex(discIndex);
        const QString driveName = drive ? drive->displayName() : QString();

        // One reading serves every check of this pass; an erase reads again.
        MediaDVDCommon::DiscStatus disc = MediaDVDCommon::discStatusWithDevice(discIndex);
        const int state = disc.state;
        if (state == 1 || !disc.isDVD) {
            if (const auto answer = ask(&MediaDVDControlDelegate::dvdControlNoMediaReady)) {
                OY_Logger::share().logInfo(state == 1 ? QStringLiteral("%s %@ noMedia")
                                                      : QStringLiteral("%s %@ not DVDMedia"),
                                           "queryReadyToBurnFiles", driveName);
                if (*answer)
                    continue;
                return stopReadiness();
            }
        }

        if (!fits(disc, logFirstCheck)) {
            if (const auto answer = ask(&MediaDVDControlDelegate::dvdControlNoSpace)) {
                if (*answer)
                    continue;
                return stopReadiness();
            }
        }

        if (state == 2) {
            if (disc.erasable) {
                if (const auto answer = ask(&MediaDVDControlDelegate::dvdControlEraseDisc)) {
                    // Here 0 stops, 1 erases, and other answers start a new pass.
                    if (*answer == 0)
                        return stopReadiness();
                    if (*answer != 1)
                        continue;
                    m_eraser->setDelegate(eraseReports());
                    {
                        std::lock_guard lock(m_mutex);
                        m_progress.advanceToRest(4);
                    }
                    // Cleared before the erase starts, so that a quick finish is not wiped out.
                    m_isEraseDiscFinished = false;
                    Host::dispatchSyncMain([this, discIndex] {
                        // The erase takes the drive itself.
                        m_dvdCopyer->releaseExclusiveAccess();
                        if (const Host::Result<void> started = m_eraser->eraseDiscWithDeviceIndex(discIndex);
                            !started) {
                            eraseFailed(started.error().message);
                        }
                    });
                    if (!waitTaskDone(m_isEraseDiscFinished)) {
                        // The wait ended without a finished erase, so the eraser gets up to two
                        // minutes to end before the hold is released.
                        m_eraser->waitForEnd(120'000);
                        m_dvdCopyer->releaseExclusiveAccess();
                        return false;
                    }
                    // The erase changes the free space, so the last size check needs new figures.
                    // The local state keeps its value from before the erase.
                    disc = MediaDVDCommon::discStatusWithDevice(discIndex);
                }
            } else if (const auto answer = ask(&MediaDVDControlDelegate::dvdControlNoBlankDisc)) {
                if (*answer)
                    continue;
                return stopReadiness();
            }
        }

        if (!fits(disc, true)) {
            if (const auto answer = ask(&MediaDVDControlDelegate::dvdControlNoSpace)) {
                if (*answer)
                    continue;
                return stopReadiness();
            }
        }

        {
            std::lock_guard lock(m_mutex);
            m_progress.advanceToRest(1);
            // Kept so that readyDiscStatus can answer without another reading of the drive.
            m_readyDisc = disc;
        }
        // No answer counts as a yes here; only an explicit 0 stops the job.
        if (const auto answer = ask(&MediaDVDControlDelegate::dvdControlAllReadyToBurn); answer && !*answer)
            return stopReadiness();
        return true;
    }
}

MediaDVDCommon::DiscStatus MediaDVDController::readyDiscStatus() const
{
    std::lock_guard lock(m_mutex);
    return m_readyDisc;
}

// The result is always false, so readinessLoop can clean up and leave in one statement.
bool MediaDVDController::stopReadiness()
{
    postStop();
    removeTemporaryTree();
    m_dvdCopyer->releaseExclusiveAccess();
    return false;
}

// Serves both an erase that could not start and one that failed on the way. The error is reported
// before cancel() is called.
void MediaDVDController::eraseFailed(const QString& message)
{
    OY_Logger::share().logError(QStringLiteral("Erase failed: %@"), message);
    m_curDVDStatus = StatusBurning;
    controlDidFinish(QVariantMap{{MediaDVDControlError::kErrorInfoKey, QStringLiteral("Failed to erase the disc.")},
                                 {MediaDVDControlError::kDetailKey, message}});
    cancel();
}

void MediaDVDController::eraseDiscStatusDidEraseProgress(int status, double fraction)
{
    m_curDVDStatus = StatusBurning;
    if (status == EraseDisc::kStatusFailed) {
        eraseFailed(m_dvdCopyer->lastErrorText());
        return;
    }
    if (status == EraseDisc::kStatusDone) {
        // Set before wakeWaiters, or the waiter in readinessLoop could wake and still find the
        // flag false.
        m_isEraseDiscFinished = true;
        finishStage();
        wakeWaiters();
        return;
    }
    if (status == EraseDisc::kStatusErasing)
        reportStagePercent(fraction * 100.0);
    else
        controlDidProgress();
}

void MediaDVDController::burnISOToDisc(int discIndex, const QString& isoPath, const QString& discName,
                                       int speedLevel)
{
    m_dvdCopyer->initCDRom(discIndex);
    m_curDVDStatus = StatusBurning;
    // A false result means no burn is running to report the failure, so failBurn has to do it and
    // end the wait in burnAndWait. The main text is fixed, and the burner's own text goes in as
    // detail.
    if (!m_dvdCopyer->beginBurn(isoPath, discName, speedLevel)) {
        QVariantMap info{
            {MediaDVDControlError::kErrorInfoKey,
             QStringLiteral("Unsupported ISO disc image, please select a valid DVD Video image file.")}};
        if (const QString detail = m_dvdCopyer->lastErrorText(); !detail.isEmpty())
            info.insert(MediaDVDControlError::kDetailKey, detail);
        failBurn(info);
    }
}

void MediaDVDController::burnRecieveProgress(double fraction)
{
    if (m_isOperateCanceled)
        return;
    m_curDVDStatus = StatusBurning;
    setCurDVDStateInfo(QStringLiteral("burning to disc..."));
    // Leaves out both ends of the range: 0.5 reports 50, while 0 and 0.995 report nothing, and
    // finishStage closes the stage.
    if (fraction > 0 && 1.0 - fraction > 0.01)
        reportStagePercent(fraction * 100.0);
}

void MediaDVDController::burnDidFinished()
{
    // Also true after a failure, since failBurn sets this flag, so a late finish cannot follow a
    // reported error.
    if (m_isOperateCanceled)
        return;
    m_isBurnToDiscFinished = true;
    m_curDVDStatus = StatusBurnDone;
    finishStage();
    controlDidFinish(std::nullopt);
    wakeWaiters();
}

void MediaDVDController::burnDidFailed(const QVariantMap& userInfo)
{
    if (m_isOperateCanceled) {
        // Our own stop cancelled it: no failure to tell.
        m_isBurnToDiscFinished = true;
        wakeWaiters();
        return;
    }
    // The text sits two maps deep, as burnNotification builds it. A missing level gives an empty
    // string, which selects the general advice below.
    const QString text =
        userInfo.value(QStringLiteral("errorStatus")).toMap().value(QStringLiteral("errorString")).toString();
    QVariantMap info{
        {MediaDVDControlError::kErrorInfoKey,
         text.isEmpty()
             ? QStringLiteral("It might be caused by drive overheating or some compatible problem of the "
                              "blank disc, Please cool off the DVD drive or try again with another blank "
                              "disc.")
             : text}};
    failBurn(info);
}

// Setting m_isOperateCanceled makes the burn handlers treat later reports as those of a stopped
// job, so the error is told once. The finished flag is set as well, so that the wait in
// burnAndWait can end.
void MediaDVDController::failBurn(const QVariantMap& userInfo)
{
    m_isOperateCanceled = true;
    m_isBurnToDiscFinished = true;
    m_curDVDStatus = StatusBurning;
    controlDidFinish(userInfo);
    wakeWaiters();
}

// Passes the status on to the burner, so data burns post the same notifications as image burns.
// Preparing statuses are held back.
void MediaDVDController::dataBurnNotification(const DiscRecording::Status& status)
{
    OY_Logger::share().logInfo(QStringLiteral("dataBurnNotification BurndValue  =  %f\n"), status.fraction);
    if (status.state == DiscRecording::State::Preparing)
        return;
    m_dvdCopyer->burnNotification(status);
}

void MediaDVDController::dvdIsIn()
{
    if (!m_dvdCopyer->isListenCDROM())
        return;
    QString text;
    // Only the tip is used here, not the result. An empty text tells the delegate that the disc
    // will do.
    if (isAllowToBurn())
        isValidDiscToBurn(&text);
    else
        text = QStringLiteral("No CDROM found.");
    tell([text](MediaDVDControlDelegate& delegate, MediaDVDController* control) {
        delegate.dvdControlDvdInOut(control, 1, text);
    });
}

void MediaDVDController::dvdIsOut()
{
    if (!m_dvdCopyer->isListenCDROM())
        return;
    tell([](MediaDVDControlDelegate& delegate, MediaDVDController* control) {
        delegate.dvdControlDvdInOut(control, 0, QString());
    });
}


} // namespace Trennic
