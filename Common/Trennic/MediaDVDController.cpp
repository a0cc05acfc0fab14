/*
 * Runs a disc authoring job from videos and a menu to a DVD folder, an image or a burned disc, and
 * holds the state that the copy jobs share with it. A prepare call makes the temporary tree and
 * clears the cancel flag; a start call then queues runPipeline, which starts one stage after
 * another on the main thread and sleeps in waitTaskDone. The engines answer through Reports, which
 * sets the stage flags and wakes the queue. Paths and progress are guarded by m_mutex, the waiting
 * by m_waitMutex. Finish, stop and progress reports from the job are posted to the main thread for
 * the delegate.
 */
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

// Both lie inside the temporary tree: the first takes the built disc folder, the second the
// working files of the creator and is deleted as soon as the disc folder is complete.
const QString kDVDFolderName = QStringLiteral("DVDTempFolder");
const QString kWorkFolderName = QStringLiteral("DVDTempVideo");

// Shared by all controllers of the process, so that two of them do not get the same tree name.
std::atomic<int> g_treeCounter{0};

// Copies depth first and stops at the first error, leaving what was copied so far; moveBuiltFolder
// removes that remainder. QFile::copy does not overwrite, so a file already present in the target
// counts as an error.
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
        // A link to a folder is not walked into, so a link that points back up the tree cannot
        // make the recursion endless.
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

// Image errors are stored under a key of their own (see makeDidFinish), so that key is tried when
// the general one has no text.
QString MediaDVDControlError::errorInfo() const
{
    const QString text = this->text(kErrorInfoKey);
    return text.isEmpty() ? this->text(kISOErrorInfoKey) : text;
}

// An absent code is told apart from a code of 0, which dvdCopyFailed needs when it compares.
std::optional<qint64> MediaDVDControlError::copyErrorCode() const
{
    const QVariant code = userInfo.value(QString::fromLatin1(kCopyCodeKey));
    if (!code.isValid())
        return std::nullopt;
    return code.toLongLong();
}

QString MediaDVDControlError::description() const
{
    const QString text = errorInfo();
    return text.isEmpty() ? info() : text;
}

// ---- the reports of the layers below ---------------------------------------------------

class MediaDVDController::Reports final : public MediaDVDCreaterDelegate,
                                          public MediaISOMakeDelegate,
                                          public EraseDiscDelegate
{
public:
    // The controller owns this object through m_reports, so the plain reference holds as long as
    // the object does. Delegates that could outlive it are cleared or destroyed in the
    // controller's destructor.
    explicit Reports(MediaDVDController& control) : c(control) {}

    void mediaDVDPrepareVideosProgress(int percent) override { c.mediaDVDPrepareVideosProgress(percent); }
    void mediaDVDPrepareVideoDidFinished() override { c.mediaDVDPrepareVideoDidFinished(); }
    void mediaDVDEncodeVideoDidFailed(const QString& reason) override
    {
        c.mediaDVDEncodeVideoDidFailed(reason);
    }
    void mediaDVDCreateMenuFailed(int pageIndex, const Host::Error& error) override
    {
        c.mediaDVDCreateMenuFailed(pageIndex, error);
    }
    void mediaDVDCreateTSFolderProgress(int spumuxCount, int progress) override
    {
        c.makeTSFolderProgress(spumuxCount, progress, Joriant::KJResultBuilding);
    }
    void mediaDVDCreateTSFolderDidFinish(int result, const QString& message) override
    {
        // With 100 no percentage is reported, since makeTSFolderProgress passes on values up to 98
        // only; the result decides what happens.
        c.makeTSFolderProgress(0, 100, result, message);
    }
    void make(MediaISOMaker*, float percent) override { c.make(percent); }
    void makeDidFinish(MediaISOMaker*, const std::optional<Host::Error>& error) override
    {
        c.makeDidFinish(error);
    }
    void eraseDiscStatusDidEraseProgress(EraseDisc*, int status, double fraction) override
    {
        c.eraseDiscStatusDidEraseProgress(status, fraction);
    }

private:
    MediaDVDController& c;
};

EraseDiscDelegate* MediaDVDController::eraseReports() const
{
    return m_reports.get();
}

// ---- creation and release ---------------------------------------------------------

std::shared_ptr<MediaDVDController> MediaDVDController::create()
{
    mediaCopyQueue(); // the queue exists before the first job
    // Shared ownership is required: jobs call shared_from_this and posted reports call
    // weak_from_this, and neither works on an object without a shared pointer.
    return std::make_shared<MediaDVDController>(PrivateTag{});
}

// The handlers registered here capture a plain this, so the destructor has to drop the observers
// before anything they use.
MediaDVDController::MediaDVDController(PrivateTag)
    : m_reports(std::make_unique<Reports>(*this)), m_dvdCopyer(std::make_unique<MediaDVDCopyer>()),
      m_eraser(std::make_unique<EraseDisc>())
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

// A queued job holds a shared pointer, so this runs only after the job has let go, possibly on the
// job queue itself. The order matters: first no more notifications, then the engines end one by
// one, and only then is the tree deleted, when nothing writes into it.
MediaDVDController::~MediaDVDController()
{
    m_observers.clear(); // waits for a handler running on another thread
    m_isOperateCanceled = true;
    wakeWaiters();
    // The eraser reports to m_reports, which goes away with this controller.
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
        // Only the top level has to be compared, because isoTempPath puts the image directly into
        // the tree. Absolute paths are compared so that a different spelling of the same path does
        // not cost the image.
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

void MediaDVDController::setDeleate(MediaDVDControlDelegate* delegate)
{
    // May be null: reports are then dropped and ask returns no answer.
    m_ctrlDelegate = delegate;
}

MediaDVDControlDelegate* MediaDVDController::delegate() const
{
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
    return m_progress.percent();
}

// Both numbers are read under one lock, so they belong to the same window even while a stage is
// changing.
std::pair<quint64, quint64> MediaDVDController::progressWindow() const
{
    std::lock_guard lock(m_mutex);
    return {m_progress.location(), m_progress.length()};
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
    m_progress.setPercent(0);
    // Without this, a second count after one that reached 80 would stay silent until it passed 80.
    m_lastReported = -1; // the next report starts the count again
}

void MediaDVDController::initDVDState()
{
    // The start calls do not clear this flag. After a stop or a failure the controller has to be
    // prepared again, or the next job ends as stopped before it begins.
    m_isOperateCanceled = false;
    resetPercent();
    m_curDVDStatus = StatusInitial;
}

int MediaDVDController::nextTreeNumber()
{
    return g_treeCounter.fetch_add(1) + 1;
}

// Makes the tree and the DVD folder in it, and stores both paths only when both exist; after a
// failure the old paths remain. The disk work is done outside the lock, so readers of the state do
// not wait for it.
Host::Result<void> MediaDVDController::initDVDTempDir()
{
    QString tmp;
    QString dvd;
    {
        std::lock_guard lock(m_mutex);
        // A tree name already in use is kept. That lets createDVDDisc work out its image path
        // before startPipeline makes the tree again.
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

// A disc called A/B gives A_B.iso directly in the tree. The path is also stored, for
// getTempISOFilePath and for the destructor, which can spare this file.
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

// Made on first use and kept until cancelIsoMaker takes it out, once per image stage. The caller
// gets a shared pointer, so the maker stays alive for the caller's call even if it is taken out
// meanwhile.
std::shared_ptr<MediaISOMaker> MediaDVDController::isoMaker()
{
    std::lock_guard lock(m_mutex);
    if (!m_isoMaker) {
        m_isoMaker = MediaISOMaker::create(m_reports.get());
        if (!m_isoToolForTesting.isEmpty())
            m_isoMaker->setToolForTesting(m_isoToolForTesting, m_isoToolSuccessForTesting);
    }
    return m_isoMaker;
}

// ---- preparation and start ------------------------------------------------------------

bool MediaDVDController::prepareDVDCreateParam(const DVDMenuInfoRef& menuInfo,
                                               const Host::Dictionary& options, double totalSize,
                                               int burnSpeed)
{
    // Checked before anything changes, so a refused call leaves an earlier preparation as it was.
    if (!menuInfo || !options)
        return refuse(QStringLiteral("prepareDVDCreateParam menuinfo or aOptionDic is nil."));
    m_iBurnSpeed = burnSpeed;
    m_fTotalMediaSize = totalSize;
    m_dvdCopyer->setIsListenCDROM(true);
    m_iCreatorSteps = 0;
    initDVDState();
    // A failure here does not fail the call. startPipeline tries again, and runPipeline reports it
    // to the delegate if the tree is still missing.
    m_treeReady = bool(initDVDTempDir());

    // The old engine is destroyed before the new one is made, so two of them do not exist at once.
    m_dvdCreater.reset();
    m_dvdCreater = std::make_unique<MediaDVDCreater>(m_factoryForTesting);
    m_dvdCreater->setDeleate(m_reports.get());
    const QString work = QDir(strTmpPath()).filePath(kWorkFolderName);
    m_dvdCreater->setDvdTempPath(work);
    if (m_treeReady)
        QDir().mkpath(work);
    m_dvdCreater->setupDVDMenuinfo(menuInfo, options);
    setCurDVDStateInfo(QStringLiteral("Creating DVD"));
    return true;
}

// For calls with unusable arguments: only the log and the returned false tell of it, the delegate
// hears nothing. passesStartChecks, by contrast, reports its reason to the delegate.
bool MediaDVDController::refuse(const QString& logLine)
{
    OY_Logger::share().logError(logLine);
    return false;
}

// The limit is the last character of Latin-1: a path with é (U+00E9) is built in place, one with ł
// (U+0142) is built in the temporary folder and moved afterwards.
bool MediaDVDController::needsBuildDetour(const QString& path)
{
    return std::any_of(path.cbegin(), path.cend(), [](QChar c) { return c.unicode() > 0xFF; });
}

QString MediaDVDController::volumeNameForImage(const QString& isoPath)
{
    // /a/My.Film.iso gives My.Film. A file called just .iso has an empty base name, so its full
    // file name is used instead.
    QString name = QFileInfo(isoPath).completeBaseName();
    if (isoPath.endsWith(QLatin1Char('/')) || name.isEmpty())
        name = QFileInfo(isoPath).fileName();
    return MediaISOMaker::volumeNameForTool(name);
}

bool MediaDVDController::createDVDFolder(const QString& folder)
{
    if (folder.isEmpty() || !m_dvdCreater)
        return refuse(QStringLiteral("createDVDFolder dvdCreater or folderDir is nil."));
    if (!passesStartChecks(folder, QString(), -1))
        return false;
    QString buildFolder = folder;
    // For a detour the wanted folder is stored in m_strDestDVDPath, and makeTSFolderProgress moves
    // the result there when the build is done. Otherwise the field is cleared, or the target of an
    // earlier job would be used again.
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
    return startPipeline(1, buildFolder, QString());
}

bool MediaDVDController::createDVDISO(const QString& isoPath)
{
    if (isoPath.isEmpty() || !m_dvdCreater)
        return refuse(QStringLiteral("createDVDISO dvdCreater or isoPath is nil."));
    if (!passesStartChecks(QString(), isoPath, -1))
        return false;
    {
        std::lock_guard lock(m_mutex);
        m_strDestDVDPath.clear();
    }
    // Two steps: the disc folder in the temporary tree, then the image from it at the caller's
    // path.
    return startPipeline(2, strDVDTempPath(), isoPath);
}

// Common start of the three kinds of job: one step for a folder, two for an image, three for a
// burned disc. A true return means that the job was queued, not that it will succeed; later errors
// go to the delegate.
bool MediaDVDController::startPipeline(int steps, const QString& buildFolder, const QString& isoPath,
                                       int discIndex, const QString& discName)
{
    m_iCreatorSteps = steps;
    // Everything of an earlier run goes; the tree is made again, private.
    m_treeReady = bool(initDVDTempDir());
    // The creator's work folder lay inside the tree that was just made anew, so it has to be
    // created again.
    if (m_treeReady && m_dvdCreater)
        m_treeReady = QDir().mkpath(m_dvdCreater->dvdTempPath());
    // The conversion gets what the later stages leave over: 80 with one step, 60 with two, 40 with
    // three. Each later stage takes 20.
    setWindow(0, quint64(100 - 20 * m_iCreatorSteps));
    m_isPrepareVideoFinished = false;
    // Set before the job is queued, because takesReports drops the creator's reports while it is
    // false.
    m_jobActive = true;
    auto self = shared_from_this();
    mediaCopyQueue().async([self, buildFolder, isoPath, discIndex, discName] {
        self->runPipeline(buildFolder, isoPath, discIndex, discName);
    });
    // The job's own reports are posted to the main thread, so for a start made on that thread the
    // delegate hears of the start first.
    if (m_ctrlDelegate)
        m_ctrlDelegate->dvdControlDidStart(this);
    return true;
}

// The temporary disc folder and the image both stay inside the tree; only the burn leaves it.
bool MediaDVDController::createDVDDisc(int discIndex, const QString& discName)
{
    if (discIndex < 0 || discName.isEmpty() || !m_dvdCreater)
        return refuse(QStringLiteral("createDVDDisc discIndex or discName is not valid."));
    if (!passesStartChecks(QString(), QString(), discIndex))
        return false;
    {
        std::lock_guard lock(m_mutex);
        m_strDestDVDPath.clear();
    }
    // The image goes into the tree made again by the start; its path is the same.
    const QString image = isoTempPath(discName);
    return startPipeline(3, strDVDTempPath(), image, discIndex, discName);
}

// ---- the pipeline (job queue) ----------------------------------------------------------

void MediaDVDController::runPipeline(const QString& buildFolder, const QString& isoPath, int discIndex,
                                     const QString& discName)
{
    // The delegate gets the error first, and the branch below then adds the stop, the same pair of
    // reports as for a failure in a later stage.
    if (!m_treeReady) {
        controlDidFinish(
            QVariantMap{{MediaDVDControlError::kInfoKey, QStringLiteral("Cannot create the temporary folder.")}});
        m_isOperateCanceled = true;
    }
    // A job stopped while it waited in the queue never starts its engine.
    if (m_isOperateCanceled) {
        postStop();
        endAfterFailure();
        return;
    }

    m_curDVDStatus = StatusConverting;
    Host::dispatchSyncMain([this] {
        OY_Logger::share().logInfo(QStringLiteral("Brennow prepareDVDVideos"));
        // The cancel flag is looked at again here, because a stop may have come while this block
        // waited for the main thread.
        if (m_dvdCreater && !m_isOperateCanceled)
            m_dvdCreater->prepareDVDVideos();
    });
    if (!waitTaskDone(m_isPrepareVideoFinished)) {
        endAfterFailure();
        return;
    }

    // Cleared before the build starts: a build that ends quickly must not have its result wiped
    // out afterwards.
    m_isMakeTSFolderFinished = false;
    QDir().mkpath(buildFolder);
    advanceWindow(20);
    Host::dispatchSyncMain([this, buildFolder] {
        OY_Logger::share().logInfo(QStringLiteral("Begining create TSFolder"));
        if (!m_dvdCreater || m_isOperateCanceled)
            return;
        // A build that cannot start is reported with its cause as the detail. The status comes
        // first since controlDidFinish copies it into the error code, and the cancellation makes
        // the wait below return at once.
        if (const Host::Result<void> started = m_dvdCreater->createDVDTSFold(buildFolder); !started) {
            m_curDVDStatus = StatusMakingFolder;
            controlDidFinish(
                QVariantMap{{MediaDVDControlError::kInfoKey, QStringLiteral("Failed to create the DVD folder.")},
                            {MediaDVDControlError::kDetailKey, started.error().message}});
            cancel();
        }
    });
    if (!waitTaskDone(m_isMakeTSFolderFinished)) {
        endAfterFailure();
        return;
    }

    // The converted videos are not needed once the disc folder is complete, so their space is
    // freed before the image is written.
    if (m_dvdCreater)
        QDir(m_dvdCreater->dvdTempPath()).removeRecursively();
    // A folder job goes from 1 to 0 and is done. An image job goes from 2 to 1, makes the image
    // and ends at 0. A disc job goes from 3 to 2, makes the image, and with 1 left burns it.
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
            // Encoding and building are over, so late reports of the creator are refused from here
            // on. The returns after this point do not call endAfterFailure, so this function
            // leaves the tree and the image in it after a failed burn.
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
    // The shared pointer in the posted call keeps the controller alive until the delegate has
    // heard of the end.
    Host::dispatchAsyncMain([self = shared_from_this()] { self->controlAllFinish(); });
}

// Stops the engines, waits for them and then removes the tree, in that order. Each wait has a
// limit of 30 seconds, so an engine that hangs cannot hold the job queue for good.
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

namespace {

// A steady clock, so that setting the system time neither ends a running job nor hides one that
// hangs.
qint64 controllerClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Used only for the text of the inactivity error; a status without a stage of its own is called
// preparing.
QString stalledStageName(qint64 status)
{
    switch (status) {
    case MediaDVDController::StatusConverting:
    case MediaDVDController::StatusConversionDone:
        return QStringLiteral("Converting the videos");
    case MediaDVDController::StatusMakingFolder:
        return QStringLiteral("Building the DVD folder");
    case MediaDVDController::StatusMakingISO:
        return QStringLiteral("Making the disc image");
    case MediaDVDController::StatusCopying:
        return QStringLiteral("Copying the DVD");
    case MediaDVDController::StatusBurning:
    case MediaDVDController::StatusBurnImageStarted:
        return QStringLiteral("Burning the disc");
    default:
        return QStringLiteral("Preparing the disc");
    }
}

} // namespace

// Called at the start of a wait and for each progress report, even one that is not passed on. A
// stage that repeats the same percentage therefore still counts as alive.
void MediaDVDController::noteActivity()
{
    m_lastActivityMs = controllerClockMs();
}

// Blocks the job queue until the flag is set (true) or the job is cancelled (false, with a stop
// already posted). Callers must not post another stop. The flag has to be cleared before the stage
// starts, not here, or a quick stage would be missed.
bool MediaDVDController::waitTaskDone(const std::atomic<bool>& flag)
{
    noteActivity();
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
        // A stage that reports nothing for so long will not end by itself (a
        // tool that hangs, an engine that was handed a model it cannot use).
        const qint64 idleMs = controllerClockMs() - m_lastActivityMs;
        const qint64 limitMs = m_inactivityLimitMs;
        if (idleMs >= limitMs) {
            // The lock is given up because cancel goes through wakeWaiters, which takes
            // m_waitMutex too. The next turn of the loop finds the cancel flag and ends with the
            // stop.
            lock.unlock();
            const QString text = QStringLiteral("%1 made no progress for %2 seconds.")
                                     .arg(stalledStageName(m_curDVDStatus))
                                     .arg(limitMs / 1000.0);
            OY_Logger::share().logError(QStringLiteral("The job is ended: %@"), text);
            controlDidFinish(QVariantMap{{MediaDVDControlError::kInfoKey, text}});
            cancel();
            lock.lock();
            continue;
        }
        // Sleeps for a second at most, and for less when the limit is near: with a limit of 60000
        // ms and 59700 ms idle it wakes after 300 ms. Progress made meanwhile moves the limit on,
        // as the idle time is worked out anew each turn.
        m_waitChanged.wait_for(lock, std::chrono::milliseconds(std::min<qint64>(1000, limitMs - idleMs)));
    }
}

void MediaDVDController::wakeWaiters()
{
    // The flags are set without this mutex. Taking it before the notification means that a waiter
    // has either not tested the flags yet or is already asleep, so the wake-up is not lost between
    // the two.
    std::lock_guard lock(m_waitMutex);
    m_waitChanged.notify_all();
}

void MediaDVDController::cancel()
{
    // Ends the waiting only. The engines are stopped by the caller or, in an authoring job, by
    // endAfterFailure.
    m_isOperateCanceled = true;
    wakeWaiters();
}

void MediaDVDController::removeTemporaryTree()
{
    const QString tmp = strTmpPath();
    // The path is empty as long as no tree was made.
    if (!tmp.isEmpty())
        removeTreeOrLog(tmp);
}

// ---- progress and reports ----------------------------------------------------------------------

void MediaDVDController::setWindow(quint64 location, quint64 length)
{
    std::lock_guard lock(m_mutex);
    m_progress.setWindow(location, length);
}

void MediaDVDController::advanceWindow(quint64 length)
{
    std::lock_guard lock(m_mutex);
    m_progress.advance(length);
}

// The percentage is that of the stage; m_progress places it in the current window. The lock is
// released first, because controlDidProgress takes it again.
void MediaDVDController::reportStagePercent(double stagePercent)
{
    {
        std::lock_guard lock(m_mutex);
        m_progress.report(stagePercent);
    }
    controlDidProgress();
}

void MediaDVDController::finishStage()
{
    {
        std::lock_guard lock(m_mutex);
        m_progress.end();
    }
    controlDidProgress();
}

// Posts a report to the main thread with a weak pointer, so a waiting report does not keep the
// controller alive and is dropped once it is gone. The delegate is read at delivery: one that was
// cleared in the meantime is not called.
void MediaDVDController::tell(Report report)
{
    Host::dispatchAsyncMain([weak = weak_from_this(), report = std::move(report)] {
        const std::shared_ptr<MediaDVDController> self = weak.lock();
        if (self && self->m_ctrlDelegate)
            report(*self->m_ctrlDelegate, self.get());
    });
}

void MediaDVDController::controlDidProgress()
{
    noteActivity();
    double percent = 0;
    quint64 sequence = 0;
    {
        std::lock_guard lock(m_mutex);
        percent = m_progress.percent();
        // Each report above the last, whatever thread reports.
        if (percent <= m_lastReported && percent != 0)
            return;
        m_lastReported = percent;
        // Numbered under the same lock as the percentage, so a higher number always means a later
        // report.
        sequence = ++m_progressSequence;
    }
    Host::dispatchAsyncMain([weak = weak_from_this(), sequence, percent] {
        if (const std::shared_ptr<MediaDVDController> self = weak.lock())
            self->deliverProgress(sequence, percent);
    });
}

void MediaDVDController::deliverProgress(quint64 sequence, double percent)
{
    // Reports of two threads may be queued out of their order: an older one
    // that comes late is dropped, so the job never goes back.
    if (sequence < m_deliveredProgress)
        return;
    m_deliveredProgress = sequence;
    if (m_ctrlDelegate)
        m_ctrlDelegate->dvdControlDidRecieveProgress(this, percent);
}

// Without a map it reports a stage that went well, which is not the end of the job; that is what
// controlAllFinish tells.
void MediaDVDController::controlDidFinish(const std::optional<QVariantMap>& userInfo)
{
    if (!userInfo) {
        tell([](MediaDVDControlDelegate& delegate, MediaDVDController* control) {
            delegate.dvdControlDidFinish(control, std::nullopt);
        });
        return;
    }
    MediaDVDControlError error;
    // Copied now, because the status may have moved on by the time the posted report is delivered.
    // Callers therefore set m_curDVDStatus to the failed stage before they call.
    error.code = m_curDVDStatus;
    error.userInfo = *userInfo;
    tell([error](MediaDVDControlDelegate& delegate, MediaDVDController* control) {
        delegate.dvdControlDidFinish(control, error);
    });
}

// Calls the delegate directly on the caller's thread, as the stop operations want it; the job
// queue uses postStop, which goes over the main thread.
void MediaDVDController::controlDidStop()
{
    if (m_ctrlDelegate)
        m_ctrlDelegate->dvdControlDidStop(this);
}

void MediaDVDController::postStop()
{
    tell([](MediaDVDControlDelegate& delegate, MediaDVDController* control) {
        delegate.dvdControlDidStop(control);
    });
}

void MediaDVDController::controlAllFinish()
{
    resetPercent();
    if (m_ctrlDelegate)
        m_ctrlDelegate->dvdControlAllFinish(this);
}

// Answers at once from the method that belongs to the question. All answers travel as an int: yes
// and no become 1 and 0, the erase question has an int already, and no answer stays empty.
void MediaDVDControlDelegate::dvdControlAsk(MediaDVDController* control, Question question, Reply reply)
{
    const auto asInt = [](const auto& answer) -> std::optional<int> {
        if (answer)
            return int(*answer);
        return std::nullopt;
    };
    switch (question) {
    case Question::NoMediaReady:
        reply(asInt(dvdControlNoMediaReady(control)));
        return;
    case Question::NoSpace:
        reply(asInt(dvdControlNoSpace(control)));
        return;
    case Question::EraseDisc:
        reply(dvdControlEraseDisc(control));
        return;
    case Question::NoBlankDisc:
        reply(asInt(dvdControlNoBlankDisc(control)));
        return;
    case Question::AllReadyToBurn:
        reply(asInt(dvdControlAllReadyToBurn(control)));
        return;
    }
    // A value outside the list still gets an empty answer; dropping the reply without one would
    // count as a 0.
    reply(std::nullopt);
}

namespace {

// One question's answer, shared by the waiting job queue and the reply the
// delegate holds; the reply's last copy, dropped unanswered, answers stop.
struct ControllerQuestionState
{
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::optional<int> answer;

    // The first answer wins. Later ones, including the 0 from the destructor of the reply, change
    // nothing.
    void set(std::optional<int> value)
    {
        {
            std::lock_guard lock(mutex);
            if (done)
                return;
            done = true;
            answer = value;
        }
        answered.notify_all();
    }
};

// Copying is forbidden so that the destructor runs once, when the last shared pointer to the reply
// goes. The state is held separately, since the job may stop waiting while the delegate still
// keeps the reply.
struct ControllerQuestionReply
{
    explicit ControllerQuestionReply(std::shared_ptr<ControllerQuestionState> s) : state(std::move(s)) {}
    ControllerQuestionReply(const ControllerQuestionReply&) = delete;
    ControllerQuestionReply& operator=(const ControllerQuestionReply&) = delete;
    ~ControllerQuestionReply() { state->set(0); }
    std::shared_ptr<ControllerQuestionState> state;
};

} // namespace

// Puts a question to the delegate and blocks until it is answered. It must run off the main
// thread: the question is posted there, and a blocked main thread would not deliver it. Empty
// means no delegate or no answer.
template <class Answer>
std::optional<Answer>
MediaDVDController::ask(std::optional<Answer> (MediaDVDControlDelegate::*question)(MediaDVDController*))
{
    using Q = MediaDVDControlDelegate::Question;
    Q which = Q::AllReadyToBurn;
    // The erase question is the only one with an int answer, so the type is enough to name it. The
    // yes and no questions are told apart by their method, with the readiness question as the
    // remaining case.
    if constexpr (std::is_same_v<Answer, int>) {
        which = Q::EraseDisc;
    } else {
        if (question == &MediaDVDControlDelegate::dvdControlNoMediaReady)
            which = Q::NoMediaReady;
        else if (question == &MediaDVDControlDelegate::dvdControlNoSpace)
            which = Q::NoSpace;
        else if (question == &MediaDVDControlDelegate::dvdControlNoBlankDisc)
            which = Q::NoBlankDisc;
    }
    auto state = std::make_shared<ControllerQuestionState>();
    auto reply = std::make_shared<ControllerQuestionReply>(state);
    // Posted, not run in a sync call: the delegate may hold the question
    // without a loop of its own while another of its boxes is open.
    Host::dispatchAsyncMain([weak = weak_from_this(), which, reply = std::move(reply)]() mutable {
        const auto self = weak.lock();
        if (!self || !self->m_ctrlDelegate) {
            reply->state->set(std::nullopt);
            return;
        }
        self->m_ctrlDelegate->dvdControlAsk(self.get(), which, [reply = std::move(reply)](std::optional<int> answer) {
            reply->state->set(answer);
        });
    });
    std::unique_lock lock(state->mutex);
    // Woken every 100 ms because cancel signals another condition variable. A cancelled job gets a
    // 0, that is a no; apart from that there is no time limit, as a person may take long to
    // answer.
    while (!state->answered.wait_for(lock, std::chrono::milliseconds(100), [&] { return state->done; })) {
        if (m_isOperateCanceled)
            return Answer(0);
    }
    if (!state->answer)
        return std::nullopt;
    return Answer(*state->answer);
}

// The template is defined in this source file but also used from others, so both answer types are
// instantiated here.
template std::optional<bool>
MediaDVDController::ask(std::optional<bool> (MediaDVDControlDelegate::*)(MediaDVDController*));
template std::optional<int>
MediaDVDController::ask(std::optional<int> (MediaDVDControlDelegate::*)(MediaDVDController*));

// ---- stop, pause, resume --------------------------------------------------------------------

void MediaDVDController::stopEncoding()
{
    // The creator is stopped first, then the waiting job is woken. The delegate hears of the stop
    // directly, without waiting for the job queue.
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
    // Outside an active job, or after a cancellation, late reports of the creator must neither
    // change the status nor reach the delegate.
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
        if (m_progress.percent() < 0.1)
            m_progress.setPercent(0);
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

void MediaDVDController::mediaDVDEncodeVideoDidFailed(const QString& reason)
{
    if (!takesReports())
        return;
    // Set back to the failed stage before the report, which copies it as the error code; the
    // cancellation comes last, so that the error is posted before the stop.
    m_curDVDStatus = StatusConverting;
    QVariantMap info{{MediaDVDControlError::kInfoKey, QStringLiteral("Failed to burn video to DVD!")}};
    if (!reason.isEmpty())
        info.insert(MediaDVDControlError::kDetailKey, reason);
    controlDidFinish(info);
    cancel();
}

void MediaDVDController::mediaDVDCreateMenuFailed(int pageIndex, const Host::Error& error)
{
    if (!takesReports())
        return;
    OY_Logger::share().logError(QStringLiteral("Menu %d failed: %@"), pageIndex, error.message);
    m_curDVDStatus = StatusConverting;
    controlDidFinish(QVariantMap{{MediaDVDControlError::kInfoKey, QStringLiteral("Failed to burn video to DVD!")},
                                 {MediaDVDControlError::kDetailKey, error.message}});
    cancel();
}

void MediaDVDController::makeTSFolderProgress(int spumuxCount, int progress, int result,
                                              const QString& message)
{
    (void)spumuxCount;
    if (!takesReports())
        return;
    m_curDVDStatus = StatusMakingFolder;
    // The last two percent are left to finishStage, so the stage shows as complete only when the
    // result has arrived and a detoured folder has been moved.
    if (progress <= 98)
        reportStagePercent(progress);

    if (result == Joriant::KJResultDone) {
        QString dest;
        {
            std::lock_guard lock(m_mutex);
            // Taken out with the read, so one move is made for each detoured job; empty means that
            // the folder was built in place.
            dest.swap(m_strDestDVDPath);
        }
        if (!dest.isEmpty()) {
            // The move comes before the finished flag is set: the job must not report success
            // while the folder is still outside its place, and a failed move ends it as an error.
            if (const Host::Result<void> moved = moveBuiltFolder(strDVDTempPath(), dest); !moved) {
                controlDidFinish(QVariantMap{
                    {MediaDVDControlError::kInfoKey, QStringLiteral("Failed to move the DVD folder to its place.")},
                    {MediaDVDControlError::kDetailKey, moved.error().message}});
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
            QVariantMap{{MediaDVDControlError::kInfoKey, QStringLiteral("Failed to create the DVD folder.")},
                        {MediaDVDControlError::kDetailKey, message}});
        cancel();
    } else if (result == Joriant::KJResultStopped) {
        // Stopped by someone else than our stop operations: the job ends too.
        cancel();
    }
    setCurDVDStateInfo(QStringLiteral("making DVD folder..."));
}

// Replaces only VIDEO_TS and AUDIO_TS in the target; other files there stay. A folder that the
// build did not make is skipped and an older one of that name is left.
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
        // Quick on the same file system, and possible only because the older target was removed
        // above.
        if (QDir().rename(source, target))
            continue;
        // Another file system: copy, then let go of the source.
        if (const Host::Result<void> copied = copyTree(source, target); !copied) {
            // A half copied disc must not stay at the target. The source is kept in this case and
            // deleted only after a complete copy.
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
    // The maker wants folder and file name apart: /x/Movie.iso is passed as /x and Movie.iso, with
    // a volume name made from Movie. The folder is created first if it is missing.
    const QFileInfo image(isoPath);
    QDir().mkpath(image.path());
    const QString volume = volumeNameForImage(isoPath);
    OY_Logger::share().logInfo(QStringLiteral("translating folder to iso Source path:%@"), volume);
    m_curDVDStatus = StatusMakingISO;
    isoMaker()->makeDVDToISO(dvdFolder, image.path(), image.fileName(), volume);
}

void MediaDVDController::make(float percent)
{
    // The maker lives only for an ISO stage, of an authoring job or a copy.
    // Its progress is read on another thread than its end: a late line
    // must not move the percentage after the stage (or the job) ended.
    if (m_isOperateCanceled || m_isTranslateISOFinished)
        return;
    m_curDVDStatus = StatusMakingISO;
    reportStagePercent(percent);
}

// Success after a cancellation is ignored, and a failure after one is only logged, because the job
// is already ending with a stop.
void MediaDVDController::makeDidFinish(const std::optional<Host::Error>& error)
{
    if (!error) {
        if (m_isOperateCanceled)
            return;
        m_curDVDStatus = StatusInitial;
        // The progress of the stage is closed before the flag is set, since the job queue may move
        // the window on as soon as it sees the flag.
        finishStage();
        m_isTranslateISOFinished = true;
        OY_Logger::share().logInfo(QStringLiteral("Make ISO Finished!!"));
        wakeWaiters();
        return;
    }
    OY_Logger::share().logError(QStringLiteral("make iso failed: %@"), error->toString());
    if (!m_isOperateCanceled) {
        m_curDVDStatus = StatusMakingISO;
        controlDidFinish(QVariantMap{{MediaDVDControlError::kISOErrorInfoKey, QStringLiteral("make iso failed")},
                                     {MediaDVDControlError::kDetailKey, error->message}});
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
        std::lock_guard lock(m_mutex);
        // Taken out under the lock but stopped outside it: the end can take up to ten seconds, and
        // the maker's progress reports need the same mutex.
        maker.swap(m_isoMaker);
    }
    if (!maker)
        return;
    // Detached before the cancellation, so that a tool stopped on purpose is not reported as a
    // failed image.
    maker->setDelegate(nullptr);
    maker->cancel();
    // The tool is terminated (SIGKILL after a grace time) and reaped by the
    // maker's waiter; do not leave before that, so no tool outlives the job.
    maker->waitForEnd(10'000);
}

} // namespace Trennic
