// The disc copy operations of the authoring controller.

#include "Trennic/MediaDVDCommon.h"
#include "Trennic/MediaDVDController.h"

#include "Host/TemporaryFolders.h"
#include "Palleck/Palleck.h"
#include "Quillon/OY_Logger.h"

#include <QDir>
#include <QFileInfo>

namespace Trennic {

// ---- preparation ------------------------------------------------------------------------

void MediaDVDController::prepareDVDCopyParam(double totalSize, int burnSpeed)
{
    // A copy has to be prepared before it is started: initDVDState takes back the cancel flag that
    // an earlier stop or failure left set, and startCopyJob does not do so. Whether the temporary
    // tree could be made is kept in m_treeReady and not returned.
    m_iBurnSpeed = burnSpeed;
    m_fTotalMediaSize = totalSize;
    m_iCreatorSteps = 0;
    initDVDState();
    m_treeReady = bool(initDVDCopyTempDir());
    setCurDVDStateInfo(QStringLiteral("Creating DVD"));
}

Host::Result<void> MediaDVDController::initDVDCopyTempDir()
{
    {
        // The lock ends with this block because initDVDTempDir takes m_mutex itself.
        std::lock_guard lock(m_mutex);
        if (m_treeName.isEmpty() || m_strTmpPath.isEmpty())
            m_treeName = QStringLiteral("HXCopyTempDir%1").arg(nextTreeNumber());
    }
    return initDVDTempDir();
}

// ---- the copy operations ---------------------------------------------------------------------

bool MediaDVDController::copyDiscToFolder(int srcDiscIndex, const QString& dstFolder)
{
    if (dstFolder.isEmpty())
        return refuse(QStringLiteral("copyDiscToFolder dstFolder is nil."));
    // No image path and a target drive of -1 make runCopyJob skip the image and the burn, so this
    // job has one step.
    return startCopyJob({CopySource::Drive, srcDiscIndex, QString(), dstFolder, QString(), -1, QString(), false, 1});
}

bool MediaDVDController::copyDiscToISO(int srcDiscIndex, const QString& isoPath)
{
    if (isoPath.isEmpty())
        return refuse(QStringLiteral("copyDiscToISO isoPath is nil."));
    // The disc goes into the temporary DVD folder first and the image is made from there, hence
    // two steps.
    return startCopyJob(
        {CopySource::Drive, srcDiscIndex, QString(), strDVDTempPath(), isoPath, -1, QString(), false, 2});
}

bool MediaDVDController::copyDiscToDisc(int srcDiscIndex, int dstDiscIndex, const QString& discName)
{
    if (dstDiscIndex < 0 || discName.isEmpty())
        return refuse(QStringLiteral("copyDiscToDisc dstDiscIndex or discName is nil."));
    // Three steps: the disc into the temporary folder, that folder into an image in the temporary
    // tree, the image onto the target drive. isoTempPath also stores the image path, which
    // getTempISOFilePath returns later.
    return startCopyJob({CopySource::Drive, srcDiscIndex, QString(), strDVDTempPath(), isoTempPath(discName),
                  dstDiscIndex, discName, false, 3});
}

bool MediaDVDController::copyTheSameDisc(int discIndex, const QString& discName)
{
    if (discIndex < 0 || discName.isEmpty())
        return refuse(QStringLiteral("copyTheSameDisc dstDiscIndex or discName is nil."));
    // One drive is both source and target, so sameDrive is set and runCopyJob asks the delegate
    // before it burns.
    return startCopyJob({CopySource::Drive, discIndex, QString(), strDVDTempPath(), isoTempPath(discName), discIndex,
                  discName, true, 3});
}

bool MediaDVDController::copyFolderToFolder(const QString& srcFolderPath, const QString& dstFolderPath)
{
    if (srcFolderPath.isEmpty() || dstFolderPath.isEmpty())
        return refuse(QStringLiteral("copyFolderToFolder srcFolderPath or dstFolderPath is nil."));
    return startCopyJob({CopySource::Path, -1, srcFolderPath, dstFolderPath, QString(), -1, QString(), false, 1});
}

bool MediaDVDController::copyFolderToISO(const QString& folderPath, const QString& isoPath)
{
    if (folderPath.isEmpty() || isoPath.isEmpty())
        return refuse(QStringLiteral("copyFolderToISO folderPath or isoPath is nil."));
    // Nothing to copy: the image is made from the folder itself.
    return startCopyJob({CopySource::None, -1, QString(), folderPath, isoPath, -1, QString(), false, 2});
}

bool MediaDVDController::copyFolderToDisc(const QString& folderPath, int discIndex, const QString& discName)
{
    if (folderPath.isEmpty() || discIndex < 0 || discName.isEmpty())
        return refuse(QStringLiteral("copyFolderToISO folderPath or isoPath is nil."));
    return startCopyJob(
        {CopySource::None, -1, QString(), folderPath, isoTempPath(discName), discIndex, discName, false, 3});
}

bool MediaDVDController::copyISOToISO(const QString& srcISOPath, const QString& dstISOPath)
{
    if (srcISOPath.isEmpty() || dstISOPath.isEmpty())
        return refuse(QStringLiteral("copyISOToISO srcISOPath or dstIOSPath is nil."));
    // The contents of the image pass through the temporary folder and a new image is made from
    // them; this is not a file copy.
    return startCopyJob({CopySource::Path, -1, srcISOPath, strDVDTempPath(), dstISOPath, -1, QString(), false, 2});
}

bool MediaDVDController::copyISOToDisc(const QString& isoPath, int discIndex, const QString& discName)
{
    if (isoPath.isEmpty() || discIndex < 0)
        return refuse(QStringLiteral("copyFolderToISO folderPath or isoPath is nil."));
    // Without a disc name, Movie.part1.iso is burned as Movie.part1, since completeBaseName drops
    // only the last suffix.
    const QString name = discName.isEmpty() ? QFileInfo(isoPath).completeBaseName() : discName;
    // Nothing to copy or make: the image is burned as it is.
    return startCopyJob({CopySource::None, -1, QString(), QString(), isoPath, discIndex, name, false, 1, true});
}

bool MediaDVDController::moreCopyToDisc(const QString& isoPath, int discIndex, const QString& discName)
{
    // isValidDiscToBurn is given no drive index, so the drive is selected before the question.
    m_dvdCopyer->initCDRom(discIndex);
    QString tip;
    if (!isValidDiscToBurn(&tip)) {
        m_curDVDStatus = StatusNoValidDisc;
        OY_Logger::share().logError(QStringLiteral("moreCopyToDisc no valid disc to burn."));
        return false;
    }
    return copyISOToDisc(isoPath, discIndex, discName);
}

void MediaDVDController::stopCopy()
{
    // The engine is stopped before the cancel flag is set, so its report of the stop may reach
    // dvdCopyFailed while the flag is still false; the error code is tested there for that reason.
    m_dvdCopyer->stopCopy();
    cancel();
    controlDidStop();
}

void MediaDVDController::destoryCopy()
{
    m_dvdCopyer->destoryCopy();
}

bool MediaDVDController::ejectCurrentDvd()
{
    return m_dvdCopyer->ejectCurrentDvd();
}

// ---- the copy pipeline -------------------------------------------------------------------------

bool MediaDVDController::startCopyJob(const CopyJob& job)
{
    // Cleared before the job is queued: a true left by an earlier copy would end the wait in
    // runCopyJob at once.
    m_isCopyFinished = false;
    m_isCopyingSameDisc = job.sameDrive;
    m_iCreatorSteps = job.steps;
    m_curDVDStatus = StatusInitial;
    if (job.burnOnly) {
        setWindow(0, 0);
    } else if (job.source == CopySource::None) {
        // Only the image (and the burn): image 0-100, or 0-50 before a burn.
        setWindow(0, job.dstDiscIndex >= 0 ? 50 : 100);
    } else if (job.source == CopySource::Path && !job.isoPath.isEmpty()) {
        setWindow(0, 50); // image contents into the folder, then the image
    } else {
        // Later stages get 20 each. One step takes the whole 100, two steps take 120 - 40 = 80,
        // three take 120 - 60 = 60. With one drive the copy gets 50 and the image the other 50,
        // because the burn counts from 0 again.
        setWindow(0, job.sameDrive ? 50 : quint64(120 - 20 * job.steps));
    }
    // The queued job holds a shared pointer, so the controller lives at least until the job has
    // run.
    auto self = shared_from_this();
    mediaCopyQueue().async([self, job] { self->runCopyJob(job); });
    return true;
}

void MediaDVDController::runCopyJob(const CopyJob& job)
{
    if (m_isOperateCanceled) {
        postStop();
        return;
    }

    // 1. The copy into the folder.
    if (job.source != CopySource::None) {
        // The engine is set up on the main thread while the job queue waits, which is why job can
        // be captured by reference.
        Host::dispatchSyncMain([this, &job] {
            QDir().mkpath(job.folder);
            if (job.source == CopySource::Drive) {
                m_dvdCopyer->initCDRom(job.srcDiscIndex);
                m_dvdCopyer->recordDVDVersion();
            }
            m_dvdCopyer->initHDVDCOPY();
            const bool set = m_dvdCopyer->setCopyTask(
                job.source == CopySource::Drive ? QString() : job.sourcePath, job.folder);
            OY_Logger::share().logInfo(QStringLiteral("setCopyTask finished"));
            // A copy that cannot begin takes the same way as one that fails later: dvdCopyFailed
            // reports the error and cancels, and the wait below then ends the job with a stop. The
            // status is set first because the error takes its code from it.
            if (!set || !m_dvdCopyer->beginCopy()) {
                m_dvdCopyer->stopCopy();
                m_curDVDStatus = StatusCopying;
                dvdCopyFailed({{MediaDVDControlError::kInfoKey, kCopyFailedText}});
            }
        });
        if (!waitTaskDone(m_isCopyFinished))
            return;
        // The count tells whether more stages follow. Disc to disc goes from 3 to 2 here and to 1
        // after the image, so the burn still runs; disc to image ends at 0.
        --m_iCreatorSteps;
    }

    // 2. The image.
    if (!job.isoPath.isEmpty() && !job.burnOnly && (job.source == CopySource::None || m_iCreatorSteps > 0)) {
        if (job.source != CopySource::None) {
            if (job.sameDrive)
                setWindow(50, 50);
            else
                advanceWindow(job.source == CopySource::Path ? 50 : 20);
        }
        // Must be false before the maker starts, or the result of an earlier image would pass for
        // this one.
        m_isTranslateISOFinished = false;
        translateFolderPathToISO(job.folder, job.isoPath);
        if (!waitTranslateISOTaskDone())
            return;
        --m_iCreatorSteps;
    }

    // 3. The burn, after the readiness questions.
    if (job.dstDiscIndex >= 0 && (job.burnOnly || m_iCreatorSteps > 0)) {
        if (job.sameDrive) {
            m_curDVDStatus = StatusWaitingBlankDisc;
            // No answer counts as a refusal here, just like a plain no.
            const auto answer = ask(&MediaDVDControlDelegate::dvdControlAllReadyToBurn);
            if (!answer || !*answer) {
                // Declined: the job ends, and says so.
                postStop();
                return;
            }
            // The burn on the same drive starts a second count: a percentage of 0 passes the
            // filter in controlDidProgress, and the delegate sees the bar go back under the new
            // status.
            Host::dispatchSyncMain([this] {
                m_curDVDStatus = StatusSameDriveBurnStarted;
                resetPercent();
                controlDidProgress();
            });
            setWindow(0, 0);
        }
        if (!queryReadyToBurnFiles({job.isoPath}, job.dstDiscIndex))
            return;
        if (!burnAndWait(
                [this, &job] { burnISOToDisc(job.dstDiscIndex, job.isoPath, job.discName, m_iBurnSpeed); }))
            return;
    }

    // Reached only when each stage of the job has succeeded; the other ways out return earlier.
    Host::dispatchAsyncMain([self = shared_from_this()] { self->controlAllFinish(); });
}

// ---- the copy engine's reports (main thread) --------------------------------------------------

void MediaDVDController::dvdCopyProgress(qint64 percent)
{
    if (m_isOperateCanceled)
        return;
    m_curDVDStatus = StatusCopying;
    reportStagePercent(double(percent));
}

void MediaDVDController::dvdCopyFinish()
{
    if (m_isOperateCanceled)
        return;
    m_curDVDStatus = StatusCopyDone;
    {
        std::lock_guard lock(m_mutex);
        m_progress.end();
    }
    // The engine's copy is released before the flag is set, since the job queue may go on to the
    // next stage as soon as it sees the flag.
    m_dvdCopyer->destoryCopy();
    m_isCopyFinished = true;
    controlDidFinish(std::nullopt);
    wakeWaiters();
}

void MediaDVDController::dvdCopyFailed(const QVariantMap& userInfo)
{
    m_dvdCopyer->destoryCopy();
    // A missing code gives an empty optional, which equals no number. A copy that could not even
    // begin carries only a text and is therefore reported as a failure.
    const bool stoppedByUser =
        MediaDVDControlError{.userInfo = userInfo}.copyErrorCode() == qint64(DVDCopyErrorStopped);
    // A copy the user stopped is a stop (the ended wait reports it), not a failure.
    if (!m_isOperateCanceled && !stoppedByUser)
        controlDidFinish(userInfo);
    // The flag alone would let the job continue, but waitTaskDone looks at the cancellation first,
    // so the job ends here.
    m_isCopyFinished = true;
    cancel();
}

} // namespace Trennic
