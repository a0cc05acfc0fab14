/*
 * Drives a DVD copy engine through one handle and answers questions about the disc in the current
 * drive. The expected order is initHDVDCOPY, setCopyTask, then beginCopy; without a handle the
 * engine calls return false. m_copyMutex guards the handle and the target folder. Engine events
 * enter through copyCallback, hop to the main thread and leave handleCopyEvent as notifications.
 * m_isOperateFailed links the two paths: a refusal already reported by a return value mutes later
 * failure notifications.
 */
#include "Trennic/MediaDVDBurner.h"
#include "Trennic/MediaDVDCommon.h"

#include "Host/Bundle.h"
#include "Host/ChildProcess.h"
#include "Host/DispatchQueue.h"
#include "Host/NotificationCenter.h"
#include "Host/TemporaryFolders.h"
#include "Palleck/Palleck.h"
#include "Quillon/OY_Logger.h"
#include "Quillon/QuillonUtilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <string>

namespace Trennic {

namespace {

// Shared by every copier in the process, so two of them never ask for the same folder name.
std::atomic<int> g_copyTargetCounter{0};

std::wstring wide(const QString& text)
{
    return text.toStdWString();
}

HDVDCOPY handleOf(void* handle)
{
    return static_cast<HDVDCOPY>(handle);
}

} // namespace

// What the engine's callback holds: the copier while it lives.
struct MediaDVDCopyer::Route
{
    std::weak_ptr<Route> self; // set once, before any callback
    std::mutex mutex;
    MediaDVDCopyer* copier = nullptr; // guarded by mutex; cleared when the copier goes
};

MediaDVDCopyer::MediaDVDCopyer() : m_route(std::make_shared<Route>())
{
    // The engine gets a bare Route pointer, so the route carries a weak reference from which the
    // callback can make an owning one.
    m_route->self = m_route;
    m_route->copier = this;
}

MediaDVDCopyer::~MediaDVDCopyer()
{
    // The handle goes first, while the route it points to still exists. Hops still queued on the
    // main thread then find a null copier or an expired route and do nothing.
    destoryCopy();
    std::lock_guard lock(m_route->mutex);
    m_route->copier = nullptr;
}

int MediaDVDCopyer::copyCallback(void* context, unsigned int message, long wParam, long lParam)
{
    std::printf("      the  proess  is  uMsg =  %u    wParam = %ld     lParam = %ld \n", message, wParam,
                lParam);
    auto* route = static_cast<Route*>(context);
    if (!route)
        return 0;
    // The route outlives the handle that calls us; the copier may go before
    // the hop arrives, so the hop looks again.
    const std::weak_ptr<Route> weak = route->self;
    // Message values are copied into the hop, and the weak reference keeps a late hop from
    // extending the route's life.
    Host::dispatchAsyncMain([weak, message, wParam, lParam] {
        const std::shared_ptr<Route> alive = weak.lock();
        if (!alive)
            return;
        MediaDVDCopyer* copier = nullptr;
        {
            // The lock covers just the read, so observers run without it. Because the copier is
            // used after the unlock, it must be destroyed on the main thread, where this hop runs.
            std::lock_guard lock(alive->mutex);
            copier = alive->copier;
        }
        if (copier)
            copier->handleCopyEvent(message, wParam, lParam);
    });
    return 1;
}

void MediaDVDCopyer::initHDVDCOPY()
{
    // Cleared even when a handle already exists, so calling this again before a new job lets
    // failure notifications through again.
    m_isOperateFailed = false;
    std::lock_guard lock(m_copyMutex);
    if (m_hDVDCopyControl)
        return;
    HDVDCOPY handle = DVDCopyCreate();
    if (!handle)
        return;
    // The engine keeps a raw pointer here; m_route must outlive the handle.
    DVDCopySetCallBack(handle, &MediaDVDCopyer::copyCallback, m_route.get());
    m_hDVDCopyControl = handle;
    OY_Logger::share().logInfo(QStringLiteral("HDVDCOPY is inited!"));
}

bool MediaDVDCopyer::setCopyTask(const QString& source, const QString& targetFolder)
{
    OY_Logger::share().logInfo(QStringLiteral("setCopyTask begin:%@,%@"), source, targetFolder);
    QString from = source;
    if (from.isEmpty()) {
        // An empty source means the disc in the current drive; with no path for it, the task fails
        // before any folder is made.
        from = MediaDVDCommon::getDVDPath(curRecordIndex());
        if (from.isEmpty()) {
            OY_Logger::share().logError(QStringLiteral("Copy error!"));
            return false;
        }
    }
    QString to = targetFolder;
    if (to.isEmpty()) {
        // A private folder of our own, never a shared predictable one.
        const Host::Result<QString> made = Host::TemporaryFolders::makeJobFolder(
            QStringLiteral("HXTempDir-copy%1").arg(g_copyTargetCounter.fetch_add(1) + 1));
        if (!made) {
            OY_Logger::share().logError(QStringLiteral("Copy error: %@"), made.error().message);
            return false;
        }
        to = *made;
    }
    const QString appFolder = QCoreApplication::applicationDirPath();
    OY_Logger::share().logInfo(QStringLiteral("macos path:%@"), appFolder);
    // Locked this late so that the disc lookup and folder creation don't hold up other calls on
    // the handle.
    std::lock_guard lock(m_copyMutex);
    if (!m_hDVDCopyControl)
        return false;
    HDVDCOPY handle = handleOf(m_hDVDCopyControl);
    DVDCopyStop(handle);
    // The temporary wide string lives until the end of this statement, so the pointer is valid
    // just for the call.
    DVDCopySetAppPath(handle, wide(appFolder).c_str());
    OY_Logger::share().logInfo(QStringLiteral("Set Copy coreTask by srcFolder: %@ DesFold:%@"), from, to);
    const bool set = DVDCopySetTask(handle, wide(from).c_str(), wide(to).c_str());
    DVDCopySetMode(handle, 0);
    if (!set) {
        m_isOperateFailed = true;
        OY_Logger::share().logError(QStringLiteral("Copy task refused: %@"),
                                    QString::fromUtf8(DVDCopyLastError(handle)));
    }
    // Stored even when the engine refused the task, so a non-empty copyTarget doesn't prove
    // success.
    m_copyTarget = to;
    return set;
}

bool MediaDVDCopyer::setAppCopyPath(const QString& path)
{
    std::lock_guard lock(m_copyMutex);
    return m_hDVDCopyControl && DVDCopySetAppPath(handleOf(m_hDVDCopyControl), wide(path).c_str());
}

bool MediaDVDCopyer::beginCopy()
{
    std::lock_guard lock(m_copyMutex);
    if (!m_hDVDCopyControl) {
        m_isOperateFailed = true;
        return false;
    }
    HDVDCOPY handle = handleOf(m_hDVDCopyControl);
    // Any run still in progress is stopped first, so a second call restarts the copy.
    DVDCopyStop(handle);
    const bool started = DVDCopyStart(handle);
    if (!started) {
        m_isOperateFailed = true;
        OY_Logger::share().logError(QStringLiteral("Copy start refused: %@"),
                                    QString::fromUtf8(DVDCopyLastError(handle)));
    }
    return started;
}

bool MediaDVDCopyer::stopCopy()
{
    std::lock_guard lock(m_copyMutex);
    return m_hDVDCopyControl && DVDCopyStop(handleOf(m_hDVDCopyControl));
}

bool MediaDVDCopyer::pauseCopy()
{
    std::lock_guard lock(m_copyMutex);
    return m_hDVDCopyControl && DVDCopyPause(handleOf(m_hDVDCopyControl));
}

bool MediaDVDCopyer::resumeCopy()
{
    std::lock_guard lock(m_copyMutex);
    return m_hDVDCopyControl && DVDCopyResume(handleOf(m_hDVDCopyControl));
}

void MediaDVDCopyer::destoryCopy()
{
    void* handle = nullptr;
    {
        std::lock_guard lock(m_copyMutex);
        // Swapping under the lock lets one caller alone destroy the handle; a repeated call, such
        // as the destructor's, finds null. The destroy itself runs unlocked.
        std::swap(handle, m_hDVDCopyControl);
    }
    if (handle)
        DVDCopyDestroy(handleOf(handle));
}

QString MediaDVDCopyer::copyTarget() const
{
    // Returns a copy, which is how callers learn the folder chosen for an empty target.
    std::lock_guard lock(m_copyMutex);
    return m_copyTarget;
}

void MediaDVDCopyer::recordDVDVersion()
{
    const QString mounted = MediaDVDCommon::getDVDPath(curRecordIndex());
    if (mounted.isEmpty())
        return;
    const QString tool = MediaDVDCommon::bundleResourcePath(QStringLiteral("Brastel"));
    OY_Logger::share().logInfo(QStringLiteral("dvdVerification cmdPath:%@"), tool);
    // Its outcome is not ours to judge; a tool that hangs is ended after 20 s.
    (void)Host::ChildProcess::run(tool, {mounted}, {}, 20'000);
    OY_Logger::share().logInfo(QStringLiteral("dvdVerification finished!"));
}

float MediaDVDCopyer::curDeviceDiscFreeSize() const
{
    return MediaDVDCommon::getDiscFreeSizeWithDevice(curRecordIndex());
}

bool MediaDVDCopyer::dvdIsBlank() const
{
    // State 0 is blank and state 1 is no media, so a blank disc also counts as present below.
    return MediaDVDCommon::getDiskStateWithDevice(curRecordIndex()) == 0;
}

bool MediaDVDCopyer::mediaPresent() const
{
    return MediaDVDCommon::getDiskStateWithDevice(curRecordIndex()) != 1;
}

bool MediaDVDCopyer::statusCurrent() const
{
    const DiscRecording::DriveRef drive = currentDevice();
    if (!drive || drive->isPseudoDrive())
        return false;
    // The status lookup takes the last path component: an address of /dev/disk2 would be passed as
    // disk2.
    return MediaDVDCommon::getDVDStatusByPath(QFileInfo(drive->address()).fileName());
}

bool MediaDVDCopyer::resourceBusy() const
{
    const DiscRecording::DriveRef drive = currentDevice();
    // No drive counts as not busy.
    return drive && drive->isBusy();
}

bool MediaDVDCopyer::ejectCurrentDvd()
{
    OY_Logger::share().logInfo(QStringLiteral("eject Current DVD..."));
    const DiscRecording::DriveRef drive = currentDevice();
    if (!drive || !mediaPresent())
        return false;
    return drive->eject();
}

void MediaDVDCopyer::handleCopyEvent(unsigned int message, long wParam, long lParam)
{
    (void)lParam;
    Host::NotificationCenter& center = Host::NotificationCenter::defaultCenter();
    switch (message) {
    case DVDCopyStarted:
        center.post(QStringLiteral("CopyStart"), this);
        break;
    case DVDCopyProgress:
        center.post(DVDCopyProgressNotification, this, {{QStringLiteral("progress"), qint64(wParam)}});
        break;
    case DVDCopyError: {
        QString detail;
        {
            // The error text is read before the stop below, and this scope ends first because
            // stopCopy takes the same mutex.
            std::lock_guard lock(m_copyMutex);
            if (m_hDVDCopyControl)
                detail = QString::fromUtf8(DVDCopyLastError(handleOf(m_hDVDCopyControl)));
        }
        // Codes outside this range are still reported, but the engine is left running.
        if (wParam >= DVDCopyErrorNotDVD && wParam <= DVDCopyErrorStopped)
            stopCopy();
        if (!m_isOperateFailed) {
            // For a failure, the progress key carries the error code, not a percentage.
            QVariantMap info{{QStringLiteral("progress"), qint64(wParam)},
                             {QStringLiteral("info"), kCopyFailedText}};
            if (!detail.isEmpty())
                info.insert(QStringLiteral("detail"), detail);
            center.post(DVDCopyDidFaildNotification, this, info);
        }
        break;
    }
    case DVDCopyDone:
        center.post(DVDCopyDidFinishNotification, this);
        break;
    default:
        break; // the engine's steps: its console line is enough
    }
}

} // namespace Trennic
