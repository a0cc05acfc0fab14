/*
 * Runs downloads from a queue, with a limit on how many transfer at once. An item waits in
 * m_queued, moves to m_running when startNext() picks it, and leaves through end(), which also
 * schedules the next pick. Its events go either to the callbacks given at the start or to the
 * notification centre, not to both. Starting is deferred to the event loop with zero timers, so a
 * caller has its item in hand before the first event.
 */
#include "BrennowCode/ResDownloadMgr.h"

#include "BrennowCode/HttpsClient.h"

#include "Quillon/OY_Logger.h"
#include "Volumes/Volumes.h"

#include "Host/TemporaryFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimer>

const QString ResDownloadMgr::ResDownloadDidStartNotification =
    QStringLiteral("ResDownloadDidStartNotification");
const QString ResDownloadMgr::ResDownloadProgressNotification =
    QStringLiteral("ResDownloadProgressNotification");
const QString ResDownloadMgr::ResDownloadDidFailNotification =
    QStringLiteral("ResDownloadDidFailNotification");
const QString ResDownloadMgr::ResDownloadDidFinishLoadingNotification =
    QStringLiteral("ResDownloadDidFinishLoadingNotification");
const QString ResDownloadMgr::kResDownloadItem = QStringLiteral("kResDownloadItem");
const QString ResDownloadMgr::kResDownloadFinished = QStringLiteral("kResDownloadFinished");

ResDownloadItem::ResDownloadItem(const QUrl& url, const QString& folder) : m_url(url), m_folder(folder)
{}

ResDownloadMgr& ResDownloadMgr::defaultManager()
{
    // Lives until the process ends, as transfers may end after any owner.
    static ResDownloadMgr* const manager = new ResDownloadMgr;
    return *manager;
}

ResDownloadMgr::ResDownloadMgr()
{
    // Without a run folder the system's temporary folder serves as the default.
    const Host::Result<QString> run = Host::TemporaryFolders::runFolder();
    m_defaultDownloadPath = run ? *run : QDir::tempPath();
}

ResDownloadMgr::~ResDownloadMgr() = default;

ResDownloadItemRef ResDownloadMgr::startDownloadWithURL(const QUrl& url, const QString& customPath)
{
    auto item =
        std::make_shared<ResDownloadItem>(url, customPath.isEmpty() ? m_defaultDownloadPath : customPath);
    startDownload(item);
    return item;
}

ResDownloadItemRef ResDownloadMgr::startDownloadWithURL(const QUrl& url, const QString& customPath,
                                                        const ResDownloadItem::Callbacks& callbacks)
{
    auto item =
        std::make_shared<ResDownloadItem>(url, customPath.isEmpty() ? m_defaultDownloadPath : customPath);
    // The callbacks must be in place before the item is queued. m_hasCallbacks turns notifications
    // off for this item even where a single callback is empty, which is why each one is tested
    // before its call.
    item->m_callbacks = callbacks;
    item->m_hasCallbacks = true;
    startDownload(item);
    return item;
}

void ResDownloadMgr::startDownload(const ResDownloadItemRef& item)
{
    // An item is good for one download: once finished, or while already queued or running, a
    // second start is ignored.
    if (!item || item->m_isFinished || m_queued.contains(item) || m_running.contains(item))
        return;
    m_queued.append(item);
    // Never inside the call: the caller lists the item before its events.
    QTimer::singleShot(0, this, [this] { startNext(); });
}

void ResDownloadMgr::cancelAllDownloadsAndRemoveFiles(bool removeFiles)
{
    // The queue is emptied before any item is ended, so a download that a callback starts from
    // end() lands in the fresh queue and is not cancelled by this loop.
    const QList<ResDownloadItemRef> queued = std::exchange(m_queued, {});
    for (const ResDownloadItemRef& item : queued)
        end(item, QStringLiteral("cancelled"), {});
    // A cancelled transfer reports through its client, which removes its part file.
    const QList<ResDownloadItemRef> running = m_running;
    // The loop walks a copy because end() takes items out of m_running, and that may happen while
    // the loop is still going.
    for (const ResDownloadItemRef& item : running) {
        if (item->m_client)
            item->m_client->cancelDownloads();
    }
    // Downloads that finished earlier are in neither list, so their files stay.
    if (removeFiles) {
        for (const ResDownloadItemRef& item : queued + running) {
            if (!item->m_filePath.isEmpty())
                QFile::remove(item->m_filePath);
        }
    }
}

// Puts one item ahead of the others by first setting all queued ones back to Normal. A null item
// just clears the preference. The order matters at the next pick in startNext(); transfers already
// running are not interrupted.
void ResDownloadMgr::upperPriority(const ResDownloadItemRef& item)
{
    for (const ResDownloadItemRef& queued : std::as_const(m_queued))
        queued->m_priority = ResDownloadItem::Priority::Normal;
    if (item)
        item->m_priority = ResDownloadItem::Priority::VeryHigh;
}

void ResDownloadMgr::setMaxConcurrentDownloads(int count)
{
    // At least 1, as a limit of 0 would leave the queue waiting forever. A lower limit stops no
    // running transfer; new ones wait until enough have ended.
    m_maxConcurrent = std::max(count, 1);
    QTimer::singleShot(0, this, [this] { startNext(); });
}

// On failure the previous folder stays in force. Items take their folder when they are created, so
// a change does not reach those already queued.
bool ResDownloadMgr::setDefaultDownloadPath(const QString& folder, QString* error)
{
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot make the folder %1").arg(folder);
        return false;
    }
    m_defaultDownloadPath = folder;
    return true;
}

int ResDownloadMgr::downloadCount() const
{
    return int(m_queued.size() + m_running.size());
}

int ResDownloadMgr::currentDownloadsCount() const
{
    return int(m_running.size());
}

void ResDownloadMgr::postNotification(const QString& name, const ResDownloadItemRef& item, bool finished)
{
    if (name.isEmpty())
        return;
    Host::NotificationCenter::defaultCenter().post(
        name, this, {{kResDownloadItem, QVariant::fromValue(item)}, {kResDownloadFinished, finished}});
}

void ResDownloadMgr::startNext()
{
    while (m_running.size() < m_maxConcurrent && !m_queued.isEmpty()) {
        // The first of the highest priority.
        qsizetype best = 0;
        // The strict comparison keeps the earliest among equals: for Normal, VeryHigh, VeryHigh
        // the pick is index 1.
        for (qsizetype i = 1; i < m_queued.size(); ++i) {
            if (int(m_queued[i]->m_priority) > int(m_queued[best]->m_priority))
                best = i;
        }
        const ResDownloadItemRef item = m_queued.takeAt(best);
        // Listed as running before the transfer begins, so that end() finds it there however early
        // it is called.
        m_running.append(item);
        transfer(item);
    }
}

void ResDownloadMgr::transfer(const ResDownloadItemRef& item)
{
    // A client per transfer, so that one item can be cut without the others.
    auto* client = new HttpsClient(this);
    // Stored before download() is called, because onProgress() cancels through m_client. The
    // handlers below hold the item by value and so keep it alive during the transfer.
    item->m_client = client;
    item->m_startedMs = QDateTime::currentMSecsSinceEpoch();
    HttpsDownloadLimits limits;
    limits.maxBytes = kMaxDownloadBytes;
    client->download(
        item->m_url,
        [this, item](const HttpsDownload& answer) {
            end(item, answer.ok() ? QString() : answer.error, answer.filePath);
        },
        [this, item](qint64 received, qint64 expected) { onProgress(item, received, expected); }, limits);
}

// The first report doubles as the start event, after a check of the free space. The check is
// skipped when the size or the free space is unknown. With 500 bytes expected and 300 free, the
// transfer is cancelled and no start event goes out.
void ResDownloadMgr::onProgress(const ResDownloadItemRef& item, qint64 received, qint64 expected)
{
    if (!item->m_isStarted) {
        item->m_isStarted = true;
        if (expected > 0) {
            const std::optional<uint64_t> free =
                Volumes::freeBytes(QFile::encodeName(item->m_folder).toStdString());
            if (free && *free < uint64_t(expected)) {
                OY_Logger::share().logError(QStringLiteral("Download %@ needs %lld bytes, %@ has %lld free"),
                                            item->m_url.toString(), expected, item->m_folder, qint64(*free));
                item->m_client->cancelDownloads();
                return;
            }
        }
        if (item->m_hasCallbacks) {
            if (item->m_callbacks.firstResponse)
                item->m_callbacks.firstResponse();
        } else {
            postNotification(ResDownloadDidStartNotification, item, false);
        }
    }
    item->m_progress = expected > 0 ? float(double(received) / double(expected)) : 0.0f;
    if (item->m_hasCallbacks) {
        if (item->m_callbacks.progress) {
            const double seconds = (QDateTime::currentMSecsSinceEpoch() - item->m_startedMs) / 1000.0;
            // Seconds left at the average rate since the start: 300 of 1200 bytes in 6 seconds is
            // 50 a second, so 900 / 50 = 18. The value -1 means no estimate is possible yet.
            const double remaining = expected > 0 && received > 0 && seconds > 0
                                         ? (expected - received) / (received / seconds)
                                         : -1.0;
            item->m_callbacks.progress(received, expected, remaining, item->m_progress);
        }
    } else {
        postNotification(ResDownloadProgressNotification, item, false);
    }
}

// The one exit for finished, failed and cancelled items; an empty error means success. The item
// must not be a reference into m_running, since the first line removes that element.
void ResDownloadMgr::end(const ResDownloadItemRef& item, const QString& error, const QString& filePath)
{
    m_running.removeOne(item);
    if (item->m_client) {
        // This can run inside the client's own completion handler, so the client is deleted later
        // from the event loop and not here.
        item->m_client->deleteLater();
        item->m_client = nullptr;
    }
    // The final state is set before anyone is told, so callbacks and observers can read it from
    // the item.
    item->m_isFinished = true;
    item->m_filePath = filePath;
    // A failure sends two events, the error and then the completion with false. Observers of the
    // finish notification must therefore read kResDownloadFinished to know the outcome.
    if (!error.isEmpty()) {
        OY_Logger::share().logError(QStringLiteral("Download %@ failed: %@"), item->m_url.toString(), error);
        if (item->m_hasCallbacks) {
            if (item->m_callbacks.error)
                item->m_callbacks.error(error);
            if (item->m_callbacks.complete)
                item->m_callbacks.complete(false, {});
        } else {
            postNotification(ResDownloadDidFailNotification, item, false);
            postNotification(ResDownloadDidFinishLoadingNotification, item, false);
        }
    } else if (item->m_hasCallbacks) {
        if (item->m_callbacks.complete)
            item->m_callbacks.complete(true, filePath);
    } else {
        postNotification(ResDownloadDidFinishLoadingNotification, item, true);
    }
    QTimer::singleShot(0, this, [this] { startNext(); });
}
