// The disc copy operations of the authoring controller.

#include "Trennic/MediaDVDCommon.h"
#include "Trennic/MediaDVDController.h"

#include "Host/TemporaryFolders.h"
#include "Quillon/OY_Logger.h"

#include <QDir>
#include <QFileInfo>

namespace Trennic {

// ---- preparation ------------------------------------------------------------------------

void MediaDVDController::prepareDVDCopyParam(double totalSize, int burnSpeed)
{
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
        std::lock_guard lock(m_mutex);
        if (m_treeName.isEmpty() || m_strTmpPath.isEmpty())
            m_treeName = QStringLiteral("HXCopyTempDir%1").arg(nextTreeNumber());
    }
    return initDVDTempDir();
}

// ---- the copy operations ---------------------------------------------------------------------

void MediaDVDController::copyDiscToFolder(int srcDiscIndex, const QString& dstFolder)
{
    if (dstFolder.isEmpty()) {
        OY_Logger::share().logError(QStringLiteral("copyDiscToFolder dstFolder is nil."));
        return;
    }
    startCopyJob({CopySource::Drive, srcDiscIndex, QString(), dstFolder, QString(), -1, QString(), false, 1});
}

void MediaDVDController::copyDiscToISO(int srcDiscIndex, const QString& isoPath)
{
    if (isoPath.isEmpty()) {
        OY_Logger::share().logError(QStringLiteral("copyDiscToISO isoPath is nil."));
        return;
    }
    startCopyJob(
        {CopySource::Drive, srcDiscIndex, QString(), strDVDTempPath(), isoPath, -1, QString(), false, 2});
}

void MediaDVDController::copyDiscToDisc(int srcDiscIndex, int dstDiscIndex, const QString& discName)
{
    if (dstDiscIndex < 0 || discName.isEmpty()) {
        OY_Logger::share().logError(QStringLiteral("copyDiscToDisc dstDiscIndex or discName is nil."));
        return;
    }
    startCopyJob({CopySource::Drive, srcDiscIndex, QString(), strDVDTempPath(), isoTempPath(discName),
                  dstDiscIndex, discName, false, 3});
}

void MediaDVDController::copyTheSameDisc(int discIndex, const QString& discName)
{
    if (discIndex < 0 || discName.isEmpty()) {
        OY_Logger::share().logError(QStringLiteral("copyTheSameDisc dstDiscIndex or discName is nil."));
        return;
    }
    startCopyJob({CopySource::Drive, discIndex, QString(), strDVDTempPath(), isoTempPath(discName), discIndex,
                  discName, true, 3});
}

void MediaDVDController::copyFolderToFolder(const QString& srcFolderPath, const QString& dstFolderPath)
{
    if (srcFolderPath.isEmpty() || dstFolderPath.isEmpty()) {
        OY_Logger::share().logError(
            QStringLiteral("copyFolderToFolder srcFolderPath or dstFolderPath is nil."));
        return;
    }
    startCopyJob({CopySource::Path, -1, srcFolderPath, dstFolderPath, QString(), -1, QString(), false, 1});
}

void MediaDVDController::copyFolderToISO(const QString& folderPath, const QString& isoPath)
{
    if (folderPath.isEmpty() || isoPath.isEmpty()) {
        OY_Logger::share().logError(QStringLiteral("copyFolderToISO folderPath or isoPath is nil."));
        return;
    }
    // Nothing to copy: the image is made from the folder itself.
    startCopyJob({CopySource::None, -1, QString(), folderPath, isoPath, -1, QString(), false, 2});
}

void MediaDVDController::copyFolderToDisc(const QString& folderPath, int discIndex, const QString& discName)
{
    if (folderPath.isEmpty() || discIndex < 0 || discName.isEmpty()) {
        OY_Logger::share().logError(QStringLiteral("copyFolderToISO folderPath or isoPath is nil."));
        return;
    }
    startCopyJob(
        {CopySource::None, -1, QString(), folderPath, isoTempPath(discName), discIndex, discName, false, 3});
}

void MediaDVDController::copyISOToISO(const QString& srcISOPath, const QString& dstISOPath)
{
    if (srcISOPath.isEmpty() || dstISOPath.isEmpty()) {
        OY_Logger::share().logError(QStringLiteral("copyISOToISO srcISOPath or dstIOSPath is nil."));
        return;
    }
    startCopyJob({CopySource::Path, -1, srcISOPath, strDVDTempPath(), dstISOPath, -1, QString(), false, 2});
}

void MediaDVDController::copyISOToDisc(const QString& isoPath, int discIndex, const QString& discName)
{
    if (isoPath.isEmpty() || discIndex < 0) {
        OY_Logger::share().logError(QStringLiteral("copyFolderToISO folderPath or isoPath is nil."));
        return;
    }
    const QString name = discName.isEmpty() ? QFileInfo(isoPath).completeBaseName() : discName;
    // Nothing to copy or make: the image is burned as it is.
    startCopyJob({CopySource::None, -1, QString(), QString(), isoPath, discIndex, name, false, 1, true});
}

bool MediaDVDController::moreCopyToDisc(const QString& isoPath, int discIndex, const QString& discName)
{
    m_dvdCopyer->initCDRom(discIndex);
    QString tip;
    if (!isValidDiscToBurn(&tip)) {
        m_curDVDStatus = StatusNoValidDisc;
        OY_Logger::share().logError(QStringLiteral("moreCopyToDisc no valid disc to burn."));
        return false;
    }
    copyISOToDisc(isoPath, discIndex, discName);
    return true;
}

void MediaDVDController::stopCopy()
{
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

void MediaDVDController::startCopyJob(const CopyJob& job)
{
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
        setWindow(0, job.sameDrive ? 50 : quint64(120 - 20 * job.steps));
    }
    auto self = shared_from_this();
    mediaCopyQueue().async([self, job] { self->runCopyJob(job); });
}

void MediaDVDController::runCopyJob(const CopyJob& job)
{
    if (m_isOperateCanceled) {
        postStop();
        return;
    }

    // 1. The copy into the folder.
    if (job.source != CopySource::None) {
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
            if (!set || !m_dvdCopyer->beginCopy()) {
                m_dvdCopyer->stopCopy();
                m_curDVDStatus = StatusCopying;
                dvdCopyFailed({{QStringLiteral("info"), kCopyFailedText}});
            }
        });
        if (!waitTaskDone(m_isCopyFinished))
            return;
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
            const auto delegate = this->delegate();
            const auto answer = delegate ? delegate->dvdControlAllReadyToBurn(this) : std::nullopt;
            if (!answer || !*answer) {
                // Declined: the job ends, and says so.
                controlDidStop();
                return;
            }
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

    auto self = shared_from_this();
    Host::dispatchAsyncMain([self] { self->controlAllFinish(); });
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
        m_curProPercent = double(m_rgLocation + m_rgLength);
    }
    m_dvdCopyer->destoryCopy();
    m_isCopyFinished = true;
    controlDidFinish(std::nullopt);
    wakeWaiters();
}

void MediaDVDController::dvdCopyFailed(const QVariantMap& userInfo)
{
    m_dvdCopyer->destoryCopy();
    const bool stoppedByUser = userInfo.value(QStringLiteral("progress")).toLongLong() == 6;
    // A copy the user stopped is a stop (the ended wait reports it), not a failure.
    if (!m_isOperateCanceled && !stoppedByUser)
        controlDidFinish(userInfo);
    m_isCopyFinished = true;
    cancel();
}

} // namespace Trennic
