#include "Trennic/MediaDVDController.h"

#include "Trennic/MediaDVDCommon.h"

#include "Host/TemporaryFolders.h"
#include "Joriant/KJBuilderHelp.h"
#include "Quillon/OY_Logger.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>

namespace Trennic {

namespace {

const QString kDVDFolderName = QStringLiteral("DVDTempFolder");
const QString kWorkFolderName = QStringLiteral("DVDTempVideo");

std::atomic<int> g_treeCounter{0};

// Serialises the making of ISO makers, as one process-wide lock.
std::mutex& isoMakerLock()
{
    static std::mutex lock;
    return lock;
}

Host::Result<void> copyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return Host::makeError(QStringLiteral("MediaDVDController"), 1,
                               QStringLiteral("Cannot create %1").arg(to));
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString source = it.next();
        const QFileInfo info = it.fileInfo();
        const QString target = QDir(to).filePath(info.fileName());
        if (info.isDir() && !info.isSymLink()) {
            if (auto copied = copyTree(source, target); !copied)
                return copied;
        } else if (!QFile::copy(source, target)) {
            return Host::makeError(QStringLiteral("MediaDVDController"), 1,
                                   QStringLiteral("Cannot copy %1 to %2").arg(source, target));
        }
    }
    return {};
}

// Clean-up: a tree that cannot go is left behind and said in the log.
void removeTreeOrLog(const QString& path)
{
    if (auto removed = Host::TemporaryFolders::removeTree(path); !removed)
        OY_Logger::share().logError(QStringLiteral("MediaDVDController: %@"), removed.error().toString());
}

} // namespace

QString MediaDVDControlError::description() const
{
    for (const char* key : {"ErrorInfo", "errorInfo", "info"}) {
        const QString text = userInfo.value(QString::fromLatin1(key)).toString();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// ---- creation and release ---------------------------------------------------------

std::shared_ptr<MediaDVDController> MediaDVDController::create()
{
    mediaCopyQueue(); // the queue exists before the first job
    return std::make_shared<MediaDVDController>(PrivateTag{});
}

MediaDVDController::MediaDVDController(PrivateTag)
    : m_dvdCopyer(std::make_unique<MediaDVDCopyer>()), m_eraser(std::make_unique<EraseDisc>())
{
    Host::NotificationCenter& center = Host::NotificationCenter::defaultCenter();
    // Only our own drive object's reports: another controller's burn is not ours.
    const void* copier = m_dvdCopyer.get();
    m_observers.push_back(center.addObserverForName(
        DVDCopyBurnProgressNotification, copier, [this](const Host::Notification& n) {
            burnRecieveProgress(n.userInfo.value(QStringLiteral("progress")).toDouble());
        }));
    m_observers.push_back(center.addObserverForName(
        DVDCopyBurnDidFinishNotification, copier, [this](const Host::Notification&) { burnDidFinished(); }));
    m_observers.push_back(
        center.addObserverForName(DVDCopyBurnDidFaildNotification, copier,
                                  [this](const Host::Notification& n) { burnDidFailed(n.userInfo); }));
    m_observers.push_back(center.addObserverForName(DRDeviceCDRomDidInNotification, copier,
                                                    [this](const Host::Notification&) { dvdIsIn(); }));
    m_observers.push_back(center.addObserverForName(DRDeviceCDRomDidOutNotification, copier,
                                                    [this](const Host::Notification&) { dvdIsOut(); }));
    m_observers.push_back(
        center.addObserverForName(DVDCopyProgressNotification, copier, [this](const Host::Notification& n) {
            dvdCopyProgress(n.userInfo.value(QStringLiteral("progress")).toLongLong());
        }));
    m_observers.push_back(center.addObserverForName(DVDCopyDidFinishNotification, copier,
                                                    [this](const Host::Notification&) { dvdCopyFinish(); }));
    m_observers.push_back(
        center.addObserverForName(DVDCopyDidFaildNotification, copier,
                                  [this](const Host::Notification& n) { dvdCopyFailed(n.userInfo); }));
}

MediaDVDController::~MediaDVDController()
{
    m_observers.clear(); // waits for a handler running on another thread
    m_isOperateCanceled = true;
    wakeWaiters();
    m_eraser->setDelegate(nullptr);
    // The engine stops and joins its conversions, renders and build; its
    // reports during that still find this controller whole.
    m_dvdCreater.reset();
    cancelIsoMaker();
    m_dvdCopyer.reset(); // cancels a running burn and waits for it
    const QString keep = m_keepTmpISOFile ? getTempISOFilePath() : QString();
    if (keep.isEmpty() || !QFileInfo::exists(keep)) {
        removeTemporaryTree();
    } else {
        // The caller shows the image: everything else of the tree goes.
        const QDir tree(strTmpPath());
        for (const QFileInfo& entry :
             tree.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (entry.absoluteFilePath() != QFileInfo(keep).absoluteFilePath())
                removeTreeOrLog(entry.absoluteFilePath());
        }
    }
}

Host::DispatchQueue& MediaDVDController::mediaCopyQueue()
{
    // Never destroyed: a job still queued at exit must not block the exit.
    static auto* queue = new Host::DispatchQueue(QStringLiteral("com.quorvel.MediaDVDCopyer"));
    return *queue;
}

// ---- delegate and state -------------------------------------------------------------

void MediaDVDController::setDeleate(std::shared_ptr<MediaDVDControlDelegate> delegate)
{
    std::shared_ptr<MediaDVDControlDelegate> previous;
    {
        std::lock_guard lock(m_mutex);
        previous.swap(m_ctrlDelegate);
        m_ctrlDelegate = std::move(delegate);
    }
    // `previous` is let go here, outside the lock.
}

std::shared_ptr<MediaDVDControlDelegate> MediaDVDController::delegate() const
{
    std::lock_guard lock(m_mutex);
    return m_ctrlDelegate;
}

QString MediaDVDController::curDVDStateInfo() const
{
    std::lock_guard lock(m_mutex);
    return m_curDVDStateInfo;
}

void MediaDVDController::setCurDVDStateInfo(const QString& info)
{
    std::lock_guard lock(m_mutex);
    m_curDVDStateInfo = info;
}

double MediaDVDController::curProPercent() const
{
    std::lock_guard lock(m_mutex);
    return m_curProPercent;
}

std::pair<quint64, quint64> MediaDVDController::progressWindow() const
{
    std::lock_guard lock(m_mutex);
    return {m_rgLocation, m_rgLength};
}

QString MediaDVDController::strTmpPath() const
{
    std::lock_guard lock(m_mutex);
    return m_strTmpPath;
}

void MediaDVDController::setStrTmpPath(const QString& path)
{
    std::lock_guard lock(m_mutex);
    m_strTmpPath = path;
}

QString MediaDVDController::strDVDTempPath() const
{
    std::lock_guard lock(m_mutex);
    return m_strDVDTempPath;
}

void MediaDVDController::setStrDVDTempPath(const QString& path)
{
    std::lock_guard lock(m_mutex);
    m_strDVDTempPath = path;
}

void MediaDVDController::resetPercent()
{
    std::lock_guard lock(m_mutex);
    m_curProPercent = 0;
    m_lastReported = -1; // the next report starts the count again
}

void MediaDVDController::initDVDState()
{
    m_isOperateCanceled = false;
    resetPercent();
    m_curDVDStatus = StatusInitial;
}

int MediaDVDController::nextTreeNumber()
{
    return g_treeCounter.fetch_add(1) + 1;
}

Host::Result<void> MediaDVDController::initDVDTempDir()
{
    QString tmp;
    QString dvd;
    {
        std::lock_guard lock(m_mutex);
        if (m_treeName.isEmpty() || m_strTmpPath.isEmpty())
            m_treeName = QStringLiteral("HXTempDir%1").arg(nextTreeNumber());
    }
    // A new, empty 0700 folder of a name no other controller uses.
    const Host::Result<QString> made = Host::TemporaryFolders::makeJobFolder(m_treeName);
    if (!made) {
        OY_Logger::share().logError(QStringLiteral("Cannot make the temporary folder: %@"),
                                    made.error().message);
        return made.error();
    }
    tmp = *made;
    dvd = QDir(tmp).filePath(kDVDFolderName);
    if (!QDir().mkpath(dvd))
        return Host::makeError(QString::fromLatin1(errorDomain), StatusInitial,
                               QStringLiteral("Cannot create %1").arg(dvd));
    std::lock_guard lock(m_mutex);
    m_strTmpPath = tmp;
    m_strDVDTempPath = dvd;
    return {};
}

QString MediaDVDController::isoTempPath(const QString& discName)
{
    // A slash in a disc name must not lead the image out of the tree.
    QString name = discName;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    std::lock_guard lock(m_mutex);
    m_strISOTempPath = QStringLiteral("%1/%2.iso").arg(m_strTmpPath, name);
    return m_strISOTempPath;
}

QString MediaDVDController::getTempISOFilePath() const
{
    std::lock_guard lock(m_mutex);
    return m_strISOTempPath;
}

std::shared_ptr<MediaISOMaker> MediaDVDController::isoMaker()
{
    std::lock_guard lock(isoMakerLock());
    if (!m_isoMaker) {
        m_isoMaker = MediaISOMaker::create(this);
        if (!m_isoToolForTesting.isEmpty())
            m_isoMaker->setToolForTesting(m_isoToolForTesting, m_isoToolSuccessForTesting);
    }
    return m_isoMaker;
}

void MediaDVDController::setISOToolForTesting(const QString& program, int successStatus)
{
    std::lock_guard lock(isoMakerLock());
    m_isoToolForTesting = program;
    m_isoToolSuccessForTesting = successStatus;
}

void MediaDVDController::setConvertTaskFactoryForTesting(std::shared_ptr<ConvertTaskFactory> factory)
{
    m_factoryForTesting = std::move(factory);
}

// ---- preparation and start ------------------------------------------------------------

void MediaDVDController::prepareDVDCreateParam(const DVDMenuInfoRef& menuInfo,
                                               const Host::Dictionary& options, double totalSize,
                                               int burnSpeed)
{
    if (!menuInfo || !options) {
        OY_Logger::share().logError(QStringLiteral("prepareDVDCreateParam menuinfo or aOptionDic is nil."));
        return;
    }
    m_iBurnSpeed = burnSpeed;
    m_fTotalMediaSize = totalSize;
    m_dvdCopyer->setIsListenCDROM(true);
    m_iCreatorSteps = 0;
    initDVDState();
    m_treeReady = bool(initDVDTempDir());

    m_dvdCreater.reset();
    m_dvdCreater = std::make_unique<MediaDVDCreater>(m_factoryForTesting);
    m_dvdCreater->setDeleate(this);
    const QString work = QDir(strTmpPath()).filePath(kWorkFolderName);
    m_dvdCreater->setDvdTempPath(work);
    if (m_treeReady)
        QDir().mkpath(work);
    m_dvdCreater->setupDVDMenuinfo(menuInfo, options);
    setCurDVDStateInfo(QStringLiteral("Creating DVD"));
}

bool MediaDVDController::needsBuildDetour(const QString& path)
{
    return std::any_of(path.cbegin(), path.cend(), [](QChar c) { return c.unicode() > 0xFF; });
}

QString MediaDVDController::volumeNameForImage(const QString& isoPath)
{
    QString name = QFileInfo(isoPath).completeBaseName();
    if (isoPath.endsWith(QLatin1Char('/')) || name.isEmpty())
        name = QFileInfo(isoPath).fileName();
    return MediaISOMaker::volumeNameForTool(name);
}

void MediaDVDController::createDVDFolder(const QString& folder)
{
    if (folder.isEmpty() || !m_dvdCreater) {
        OY_Logger::share().logError(QStringLiteral("createDVDFolder dvdCreater or folderDir is nil."));
        return;
    }
    QString buildFolder = folder;
    if (needsBuildDetour(folder)) {
        std::lock_guard lock(m_mutex);
        if (m_strDVDTempPath.isEmpty())
            m_strDVDTempPath = QDir(QFileInfo(m_strTmpPath).path()).filePath(kDVDFolderName);
        buildFolder = m_strDVDTempPath;
        m_strDestDVDPath = folder;
    } else {
        std::lock_guard lock(m_mutex);
        m_strDestDVDPath.clear();
    }
    m_iCreatorSteps = 1;
    createTSFolder(buildFolder, QString());
    if (const auto delegate = this->delegate())
        delegate->dvdControlDidStart(this);
}

void MediaDVDController::createDVDISO(const QString& isoPath)
{
    if (isoPath.isEmpty() || !m_dvdCreater) {
        OY_Logger::share().logError(QStringLiteral("createDVDISO dvdCreater or isoPath is nil."));
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_strDestDVDPath.clear();
    }
    m_iCreatorSteps = 2;
    createTSFolder(strDVDTempPath(), isoPath);
    if (const auto delegate = this->delegate())
        delegate->dvdControlDidStart(this);
}

void MediaDVDController::createTSFolder(const QString& buildFolder, const QString& isoPath, int discIndex,
                                        const QString& discName)
{
    // Everything of an earlier run goes; the tree is made again, private.
    m_treeReady = bool(initDVDTempDir());
    if (m_treeReady && m_dvdCreater)
        m_treeReady = QDir().mkpath(m_dvdCreater->dvdTempPath());
    setWindow(0, quint64(100 - 20 * m_iCreatorSteps));
    m_isPrepareVideoFinished = false;
    m_jobActive = true;
    auto self = shared_from_this();
    mediaCopyQueue().async([self, buildFolder, isoPath, discIndex, discName] {
        self->runPipeline(buildFolder, isoPath, discIndex, discName);
    });
}

void MediaDVDController::createDVDDisc(int discIndex, const QString& discName)
{
    if (discIndex < 0 || discName.isEmpty() || !m_dvdCreater) {
        OY_Logger::share().logError(QStringLiteral("createDVDDisc discIndex or discName is not valid."));
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_strDestDVDPath.clear();
    }
    m_iCreatorSteps = 3;
    // The image goes into the tree made again just below; its path is the same.
    const QString image = isoTempPath(discName);
    createTSFolder(strDVDTempPath(), image, discIndex, discName);
    if (const auto delegate = this->delegate())
        delegate->dvdControlDidStart(this);
}

void MediaDVDController::prepareBurnJob()
{
    m_dvdCopyer->setIsListenCDROM(true);
    m_curDVDStatus = StatusBurnImageStarted;
    resetPercent();
    setWindow(0, 0);
    m_isBurnToDiscFinished = false;
    m_isOperateCanceled = false;
}

bool MediaDVDController::burnISOFile(const QString& isoPath, int discIndex)
{
    prepareBurnJob();
    auto self = shared_from_this();
    mediaCopyQueue().async([self, isoPath, discIndex] {
        // A readiness check that says no has already let go of the drive.
        if (!self->queryReadyToBurnFiles({isoPath}, discIndex))
            return;
        if (!self->burnAndWait(
                [&] { self->burnISOToDisc(discIndex, isoPath, QString(), self->m_iBurnSpeed); }))
            return;
        Host::dispatchAsyncMain([self] { self->controlAllFinish(); });
    });
    return true;
}

bool MediaDVDController::createMoreBurnDisc(int discIndex, const QString& discName)
{
    return burnISOFile(isoTempPath(discName), discIndex);
}

void MediaDVDController::burnFiles(const QStringList& paths, int discIndex, const QString& discName)
{
    prepareBurnJob();
    auto self = shared_from_this();
    mediaCopyQueue().async([self, paths, discIndex, discName] {
        if (!self->queryReadyToBurnFiles(paths, discIndex))
            return;
        const bool burned = self->burnAndWait([&] {
            self->m_dvdCopyer->initCDRom(discIndex);
            const Host::Result<void> started =
                self->m_dvdCopyer->beginDataBurn(DiscRecording::DataLayout{discName, paths},
                                                 [control = self.get()](const DiscRecording::Status& status) {
                                                     control->dataBurnNotification(status);
                                                 });
            if (!started) {
                self->m_curDVDStatus = StatusBurning;
                self->burnDidFailed(
                    {{QStringLiteral("errorStatus"),
                      QVariantMap{{QStringLiteral("errorString"), started.error().message}}}});
            }
        });
        if (!burned)
            return;
        Host::dispatchAsyncMain([self] { self->controlAllFinish(); });
    });
}

bool MediaDVDController::burnAndWait(const Host::DispatchTask& startOnMain)
{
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
    if (tip)
        *tip = text;
    return valid;
}

bool MediaDVDController::queryReadyToBurnFiles(const QStringList& files, int discIndex)
{
    return readinessLoop(files, discIndex, true);
}

bool MediaDVDController::queryReadyToBurnISO(const QString& file, int discIndex)
{
    return readinessLoop({file}, discIndex, false);
}

namespace {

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
        const auto delegate = this->delegate();
        m_dvdCopyer->initCDRom(discIndex);
        m_dvdCopyer->acquireExclusiveAccess();
        const DiscRecording::DriveRef drive = m_dvdCopyer->deviceAtIndex(discIndex);
        const QString driveName = drive ? drive->displayName() : QString();

        // One reading serves every check of this pass; an erase reads again.
        MediaDVDCommon::DiscStatus disc = MediaDVDCommon::discStatusWithDevice(discIndex);
        const int state = disc.state;
        if (state == 1 || !disc.isDVD) {
            if (delegate) {
                if (const auto answer = delegate->dvdControlNoMediaReady(this)) {
                    OY_Logger::share().logInfo(state == 1 ? QStringLiteral("%s %@ noMedia")
                                                          : QStringLiteral("%s %@ not DVDMedia"),
                                               "queryReadyToBurnFiles", driveName);
                    if (*answer)
                        continue;
                    return stopReadiness();
                }
            }
        }

        if (!fits(disc, logFirstCheck) && delegate) {
            if (const auto answer = delegate->dvdControlNoSpace(this)) {
                if (*answer)
                    continue;
                return stopReadiness();
            }
        }

        if (state == 2) {
            if (disc.erasable) {
                const auto answer = delegate ? delegate->dvdControlEraseDisc(this) : std::nullopt;
                if (answer) {
                    if (*answer == 0)
                        return stopReadiness();
                    if (*answer != 1)
                        continue;
                    m_eraser->setDelegate(this);
                    {
                        std::lock_guard lock(m_mutex);
                        m_rgLocation += m_rgLength;
                        m_rgLength = (100 - m_rgLocation) / 4;
                    }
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
                        m_eraser->waitForEnd(120'000);
                        m_dvdCopyer->releaseExclusiveAccess();
                        return false;
                    }
                    disc = MediaDVDCommon::discStatusWithDevice(discIndex);
                }
            } else if (delegate) {
                if (const auto answer = delegate->dvdControlNoBlankDisc(this)) {
                    if (*answer)
                        continue;
                    return stopReadiness();
                }
            }
        }

        if (!fits(disc, true) && delegate) {
            if (const auto answer = delegate->dvdControlNoSpace(this)) {
                if (*answer)
                    continue;
                return stopReadiness();
            }
        }

        {
            std::lock_guard lock(m_mutex);
            m_rgLocation += m_rgLength;
            m_rgLength = 100 - m_rgLocation;
        }
        if (delegate) {
            if (const auto answer = delegate->dvdControlAllReadyToBurn(this); answer && !*answer)
                return stopReadiness();
        }
        return true;
    }
}

bool MediaDVDController::stopReadiness()
{
    controlDidStop();
    removeTemporaryTree();
    m_dvdCopyer->releaseExclusiveAccess();
    return false;
}

void MediaDVDController::eraseFailed(const QString& message)
{
    OY_Logger::share().logError(QStringLiteral("Erase failed: %@"), message);
    m_curDVDStatus = StatusBurning;
    controlDidFinish(QVariantMap{{QStringLiteral("ErrorInfo"), QStringLiteral("Failed to erase the disc.")},
                                 {QStringLiteral("detail"), message}});
    cancel();
}

void MediaDVDController::eraseDiscStatusDidEraseProgress(EraseDisc* eraser, int status, double fraction)
{
    (void)eraser;
    m_curDVDStatus = StatusBurning;
    if (status == EraseDisc::kStatusFailed) {
        eraseFailed(m_dvdCopyer->lastErrorText());
        return;
    }
    if (status == EraseDisc::kStatusDone) {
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
    if (!m_dvdCopyer->beginBurn(isoPath, discName, speedLevel)) {
        QVariantMap info{
            {QStringLiteral("ErrorInfo"),
             QStringLiteral("Unsupported ISO disc image, please select a valid DVD Video image file.")}};
        if (const QString detail = m_dvdCopyer->lastErrorText(); !detail.isEmpty())
            info.insert(QStringLiteral("detail"), detail);
        failBurn(info);
    }
}

void MediaDVDController::burnRecieveProgress(double fraction)
{
    if (m_isOperateCanceled)
        return;
    m_curDVDStatus = StatusBurning;
    setCurDVDStateInfo(QStringLiteral("burning to disc..."));
    if (fraction > 0 && 1.0 - fraction > 0.01)
        reportStagePercent(fraction * 100.0);
}

void MediaDVDController::burnDidFinished()
{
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
    const QString text =
        userInfo.value(QStringLiteral("errorStatus")).toMap().value(QStringLiteral("errorString")).toString();
    QVariantMap info{
        {QStringLiteral("ErrorInfo"),
         text.isEmpty()
             ? QStringLiteral("It might be caused by drive overheating or some compatible problem of the "
                              "blank disc, Please cool off the DVD drive or try again with another blank "
                              "disc.")
             : text}};
    failBurn(info);
}

void MediaDVDController::failBurn(const QVariantMap& userInfo)
{
    m_isOperateCanceled = true;
    m_isBurnToDiscFinished = true;
    m_curDVDStatus = StatusBurning;
    controlDidFinish(userInfo);
    wakeWaiters();
}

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
    if (isAllowToBurn())
        isValidDiscToBurn(&text);
    else
        text = QStringLiteral("No CDROM found.");
    if (const auto delegate = this->delegate())
        delegate->dvdControlDvdInOut(this, 1, text);
}

void MediaDVDController::dvdIsOut()
{
    if (!m_dvdCopyer->isListenCDROM())
        return;
    if (const auto delegate = this->delegate())
        delegate->dvdControlDvdInOut(this, 0, QString());
}

// ---- the pipeline (job queue) ----------------------------------------------------------

void MediaDVDController::runPipeline(const QString& buildFolder, const QString& isoPath, int discIndex,
                                     const QString& discName)
{
    if (!m_treeReady) {
        controlDidFinish(
            QVariantMap{{QStringLiteral("info"), QStringLiteral("Cannot create the temporary folder.")}});
        m_isOperateCanceled = true;
    }
    // A job stopped while it waited in the queue never starts its engine.
    if (m_isOperateCanceled) {
        postStop();
        endAfterFailure();
        return;
    }

    Host::dispatchSyncMain([this] {
        OY_Logger::share().logInfo(QStringLiteral("Brennow prepareDVDVideos"));
        if (m_dvdCreater && !m_isOperateCanceled)
            m_dvdCreater->prepareDVDVideos();
    });
    if (!waitTaskDone(m_isPrepareVideoFinished)) {
        endAfterFailure();
        return;
    }

    m_isMakeTSFolderFinished = false;
    QDir().mkpath(buildFolder);
    advanceWindow(20);
    Host::dispatchSyncMain([this, buildFolder] {
        OY_Logger::share().logInfo(QStringLiteral("Begining create TSFolder"));
        if (!m_dvdCreater || m_isOperateCanceled)
            return;
        if (const Host::Result<void> started = m_dvdCreater->createDVDTSFold(buildFolder); !started) {
            m_curDVDStatus = StatusMakingFolder;
            controlDidFinish(
                QVariantMap{{QStringLiteral("info"), QStringLiteral("Failed to create the DVD folder.")},
                            {QStringLiteral("detail"), started.error().message}});
            cancel();
        }
    });
    if (!waitTaskDone(m_isMakeTSFolderFinished)) {
        endAfterFailure();
        return;
    }

    if (m_dvdCreater)
        QDir(m_dvdCreater->dvdTempPath()).removeRecursively();
    if (--m_iCreatorSteps > 0) {
        advanceWindow(20);
        m_isTranslateISOFinished = false;
        OY_Logger::share().logInfo(QStringLiteral("Brennow Begining convert iso"));
        translateFolderPathToISO(strDVDTempPath(), isoPath);
        if (!waitTranslateISOTaskDone()) {
            endAfterFailure();
            return;
        }
        if (--m_iCreatorSteps > 0) {
            m_jobActive = false;
            if (!queryReadyToBurnFiles({isoPath}, discIndex))
                return;
            if (!burnAndWait([this, discIndex, isoPath, discName] {
                    OY_Logger::share().logInfo(QStringLiteral("Brennow burn iso to Disc %d"), discIndex);
                    burnISOToDisc(discIndex, isoPath, discName, m_iBurnSpeed);
                }))
                return;
        }
    }

    m_jobActive = false;
    m_dvdCopyer->releaseExclusiveAccess();
    auto self = shared_from_this();
    Host::dispatchAsyncMain([self] { self->controlAllFinish(); });
}

void MediaDVDController::endAfterFailure()
{
    // Nothing of the job may still write into the tree when it goes.
    if (m_dvdCreater) {
        m_dvdCreater->stopEncoding();
        m_dvdCreater->stopDVDAuthoring();
        m_dvdCreater->waitForDVDAuthoring(30000);
        m_dvdCreater->waitForMenuThreads(30000);
    }
    cancelIsoMaker();
    removeTemporaryTree();
    m_jobActive = false;
}

bool MediaDVDController::waitTaskDone(const std::atomic<bool>& flag)
{
    std::unique_lock lock(m_waitMutex);
    for (;;) {
        // Cancel first: a stage that ends and cancels at once ends with a stop.
        if (m_isOperateCanceled) {
            lock.unlock();
            postStop();
            return false;
        }
        if (flag)
            return true;
        m_waitChanged.wait_for(lock, std::chrono::seconds(1));
    }
}

void MediaDVDController::postStop()
{
    auto self = shared_from_this();
    Host::dispatchAsyncMain([self] { self->controlDidStop(); });
}

void MediaDVDController::wakeWaiters()
{
    std::lock_guard lock(m_waitMutex);
    m_waitChanged.notify_all();
}

void MediaDVDController::cancel()
{
    m_isOperateCanceled = true;
    wakeWaiters();
}

void MediaDVDController::removeTemporaryTree()
{
    const QString tmp = strTmpPath();
    if (!tmp.isEmpty())
        removeTreeOrLog(tmp);
}

// ---- progress ------------------------------------------------------------------------------

void MediaDVDController::setWindow(quint64 location, quint64 length)
{
    std::lock_guard lock(m_mutex);
    m_rgLocation = location;
    m_rgLength = length;
}

void MediaDVDController::advanceWindow(quint64 length)
{
    std::lock_guard lock(m_mutex);
    m_rgLocation += m_rgLength;
    m_rgLength = length;
}

void MediaDVDController::reportStagePercent(double stagePercent)
{
    {
        std::lock_guard lock(m_mutex);
        // The engine's percent can pass 100 (a page render counted on top).
        const double stage = std::clamp(stagePercent, 0.0, 100.0);
        const double percent = double(m_rgLocation) + stage * double(m_rgLength) / 100.0;
        // Reports of one stage come from several threads; the job's
        // percentage never goes back.
        m_curProPercent = std::max(m_curProPercent, percent);
    }
    controlDidProgress();
}

void MediaDVDController::finishStage()
{
    {
        std::lock_guard lock(m_mutex);
        m_curProPercent = double(m_rgLocation + m_rgLength);
    }
    controlDidProgress();
}

void MediaDVDController::controlDidProgress()
{
    const auto delegate = this->delegate();
    if (!delegate)
        return;
    // One report at a time, each above the last, whatever thread reports.
    std::lock_guard report(m_reportMutex);
    double percent = 0;
    {
        std::lock_guard lock(m_mutex);
        percent = m_curProPercent;
        if (percent <= m_lastReported && percent != 0)
            return;
        m_lastReported = percent;
    }
    delegate->dvdControlDidRecieveProgress(this, percent);
}

void MediaDVDController::controlDidFinish(const std::optional<QVariantMap>& userInfo)
{
    const auto delegate = this->delegate();
    if (!delegate)
        return;
    if (!userInfo) {
        delegate->dvdControlDidFinish(this, std::nullopt);
        return;
    }
    MediaDVDControlError error;
    error.code = m_curDVDStatus;
    error.userInfo = *userInfo;
    delegate->dvdControlDidFinish(this, error);
}

void MediaDVDController::controlDidStop()
{
    if (const auto delegate = this->delegate())
        delegate->dvdControlDidStop(this);
}

void MediaDVDController::controlAllFinish()
{
    resetPercent();
    if (const auto delegate = this->delegate())
        delegate->dvdControlAllFinish(this);
}

// ---- stop, pause, resume --------------------------------------------------------------------

void MediaDVDController::stopEncoding()
{
    if (m_dvdCreater)
        m_dvdCreater->stopEncoding();
    cancel();
    controlDidStop();
}

void MediaDVDController::stopDVDAuthoring()
{
    if (m_dvdCreater)
        m_dvdCreater->stopDVDAuthoring();
    cancel();
    controlDidStop();
}

void MediaDVDController::pauseEncoding()
{
    if (m_dvdCreater)
        m_dvdCreater->pauseEncoding();
}

void MediaDVDController::resumeEncoding()
{
    if (m_dvdCreater)
        m_dvdCreater->resumeEncoding();
}

// ---- engine reports ----------------------------------------------------------------------------

bool MediaDVDController::takesReports() const
{
    return m_jobActive && !m_isOperateCanceled;
}

void MediaDVDController::mediaDVDPrepareVideosProgress(int percent)
{
    // A menu frame's report hopped to the main thread can come after the end.
    if (!takesReports() || m_isPrepareVideoFinished)
        return;
    m_curDVDStatus = StatusConverting;
    if (percent != 0) {
        reportStagePercent(percent);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_curProPercent < 0.1)
            m_curProPercent = 0;
    }
    controlDidProgress();
}

void MediaDVDController::mediaDVDPrepareVideoDidFinished()
{
    if (!takesReports())
        return;
    m_curDVDStatus = StatusConversionDone;
    m_isPrepareVideoFinished = true;
    finishStage();
    wakeWaiters();
    OY_Logger::share().logDebug(QStringLiteral("TSFolder Prepare Video Did Finished!!"));
}

void MediaDVDController::mediaDVDEncodeVideoDidFailed()
{
    if (!takesReports())
        return;
    m_curDVDStatus = StatusConverting;
    controlDidFinish(QVariantMap{{QStringLiteral("info"), QStringLiteral("Failed to burn video to DVD!")}});
    cancel();
}

void MediaDVDController::mediaDVDCreateMenuFailed(int pageIndex, const Host::Error& error)
{
    if (!takesReports())
        return;
    OY_Logger::share().logError(QStringLiteral("Menu %d failed: %@"), pageIndex, error.message);
    m_curDVDStatus = StatusConverting;
    controlDidFinish(QVariantMap{{QStringLiteral("info"), QStringLiteral("Failed to burn video to DVD!")},
                                 {QStringLiteral("detail"), error.message}});
    cancel();
}

void MediaDVDController::mediaDVDCreateTSFolderProgress(int spumuxCount, int progress)
{
    makeTSFolderProgress(spumuxCount, progress, Joriant::KJResultBuilding);
}

void MediaDVDController::mediaDVDCreateTSFolderDidFinish(int result, const QString& message)
{
    makeTSFolderProgress(0, 100, result, message);
}

void MediaDVDController::makeTSFolderProgress(int spumuxCount, int progress, int result,
                                              const QString& message)
{
    (void)spumuxCount;
    if (!takesReports())
        return;
    m_curDVDStatus = StatusMakingFolder;
    if (progress <= 98)
        reportStagePercent(progress);

    if (result == Joriant::KJResultDone) {
        QString dest;
        {
            std::lock_guard lock(m_mutex);
            dest.swap(m_strDestDVDPath);
        }
        if (!dest.isEmpty()) {
            if (const Host::Result<void> moved = moveBuiltFolder(strDVDTempPath(), dest); !moved) {
                controlDidFinish(QVariantMap{
                    {QStringLiteral("info"), QStringLiteral("Failed to move the DVD folder to its place.")},
                    {QStringLiteral("detail"), moved.error().message}});
                cancel();
                setCurDVDStateInfo(QStringLiteral("making DVD folder..."));
                return;
            }
        }
        m_isMakeTSFolderFinished = true;
        m_curDVDStatus = StatusFolderDone;
        finishStage();
        controlDidFinish(std::nullopt);
        wakeWaiters();
    } else if (result == Joriant::KJResultFailed) {
        controlDidFinish(
            QVariantMap{{QStringLiteral("info"), QStringLiteral("Failed to create the DVD folder.")},
                        {QStringLiteral("detail"), message}});
        cancel();
    } else if (result == Joriant::KJResultStopped) {
        // Stopped by someone else than our stop operations: the job ends too.
        cancel();
    }
    setCurDVDStateInfo(QStringLiteral("making DVD folder..."));
}

Host::Result<void> MediaDVDController::moveBuiltFolder(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return Host::makeError(QString::fromLatin1(errorDomain), StatusMakingFolder,
                               QStringLiteral("Cannot create %1").arg(to));
    for (const QString& name : {QStringLiteral("VIDEO_TS"), QStringLiteral("AUDIO_TS")}) {
        const QString source = QDir(from).filePath(name);
        if (!QFileInfo(source).isDir())
            continue;
        const QString target = QDir(to).filePath(name);
        // The new disc replaces an older one in the same place, as a direct build does.
        if (QFileInfo::exists(target) && !QDir(target).removeRecursively())
            return Host::makeError(QString::fromLatin1(errorDomain), StatusMakingFolder,
                                   QStringLiteral("Cannot replace %1").arg(target));
        if (QDir().rename(source, target))
            continue;
        // Another file system: copy, then let go of the source.
        if (const Host::Result<void> copied = copyTree(source, target); !copied) {
            QDir(target).removeRecursively();
            return copied;
        }
        QDir(source).removeRecursively();
    }
    return {};
}

// ---- ISO stage --------------------------------------------------------------------------------

void MediaDVDController::translateFolderPathToISO(const QString& dvdFolder, const QString& isoPath)
{
    OY_Logger::share().logInfo(QStringLiteral("translating folder to iso Source path:%@,isoPath:%@"),
                               dvdFolder, isoPath);
    const QFileInfo image(isoPath);
    QDir().mkpath(image.path());
    const QString volume = volumeNameForImage(isoPath);
    OY_Logger::share().logInfo(QStringLiteral("translating folder to iso Source path:%@"), volume);
    m_curDVDStatus = StatusMakingISO;
    isoMaker()->makeDVDToISO(dvdFolder, image.path(), image.fileName(), volume);
}

void MediaDVDController::make(MediaISOMaker* maker, float percent)
{
    (void)maker;
    // The maker lives only for an ISO stage, of an authoring job or a copy.
    // Its progress is read on another thread than its end: a late line
    // must not move the percentage after the stage (or the job) ended.
    if (m_isOperateCanceled || m_isTranslateISOFinished)
        return;
    m_curDVDStatus = StatusMakingISO;
    reportStagePercent(percent);
}

void MediaDVDController::makeDidFinish(MediaISOMaker* maker, const std::optional<Host::Error>& error)
{
    (void)maker;
    if (!error) {
        if (m_isOperateCanceled)
            return;
        m_curDVDStatus = StatusInitial;
        finishStage();
        m_isTranslateISOFinished = true;
        OY_Logger::share().logInfo(QStringLiteral("Make ISO Finished!!"));
        wakeWaiters();
        return;
    }
    OY_Logger::share().logError(QStringLiteral("make iso failed: %@"), error->toString());
    if (!m_isOperateCanceled) {
        m_curDVDStatus = StatusMakingISO;
        controlDidFinish(QVariantMap{{QStringLiteral("errorInfo"), QStringLiteral("make iso failed")},
                                     {QStringLiteral("detail"), error->message}});
        m_isTranslateISOFinished = true;
    }
    cancel();
}

bool MediaDVDController::waitTranslateISOTaskDone()
{
    const bool done = waitTaskDone(m_isTranslateISOFinished);
    // Each ISO stage gets a maker of its own; a stopped one takes its tool with it.
    cancelIsoMaker();
    return done;
}

void MediaDVDController::cancelIsoMaker()
{
    std::shared_ptr<MediaISOMaker> maker;
    {
        std::lock_guard lock(isoMakerLock());
        maker.swap(m_isoMaker);
    }
    if (!maker)
        return;
    maker->setDelegate(nullptr);
    maker->cancel();
    // The tool is terminated (SIGKILL after a grace time) and reaped by the
    // maker's waiter; do not leave before that, so no tool outlives the job.
    maker->waitForEnd(10'000);
}

} // namespace Trennic
