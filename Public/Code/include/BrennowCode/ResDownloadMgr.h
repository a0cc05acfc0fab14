#pragma once

// The process-wide download queue of resources (template archives). Items
// wait in the queue and transfer over HttpsClient, at most
// maxConcurrentDownloads at once (1 unless set), the highest priority first
// and in queue order within a priority. A transfer streams into a ".part"
// file of the run's private temporary tree, one per attempt, removed on
// failure; a finished item's file lies there too, and whoever handles the
// finish notification moves or removes it.
//
// Each event of an item made without callbacks is posted on
// Host::NotificationCenter with the manager as object and the user
// information kResDownloadItem (a ResDownloadItemRef) and
// kResDownloadFinished (bool):
//   ResDownloadDidStartNotification         the answer's headers came (NO)
//   ResDownloadProgressNotification         data came (NO)
//   ResDownloadDidFailNotification          the transfer failed (NO)
//   ResDownloadDidFinishLoadingNotification it ended, well (YES) or not (NO)
// A failure posts the fail notification, then the finish one with NO.
//
// Too little free space on the volume of the item's folder for the announced
// length, an answer over kMaxDownloadBytes, 30 s without data, an HTTP
// status of 400 or more, or an address that is not https fails the item.
//
// Main thread only: every call, event and notification.

#include "Host/NotificationCenter.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class HttpsClient;

// One download: made by ResDownloadMgr, shared with those who wait for it.
class ResDownloadItem
{
public:
    enum class Priority { Normal = 0, VeryHigh = 8 };

    struct Callbacks
    {
        std::function<void()> firstResponse;
        // received bytes, expected bytes (-1: not announced), remaining
        // seconds (-1: unknown), fraction 0-1
        std::function<void(qint64, qint64, double, float)> progress;
        std::function<void(const QString& error)> error;
        std::function<void(bool success, const QString& filePath)> complete;
    };

    ResDownloadItem(const QUrl& url, const QString& folder);

    QUrl url() const { return m_url; }
    // The folder the download is for (its handler unpacks there).
    QString folder() const { return m_folder; }
    // The finished file; empty until the item ended well.
    QString filePath() const { return m_filePath; }
    // Received over announced bytes; 0 until a length was announced.
    float progress() const { return m_progress; }
    // Repeats still allowed; 3 when made.
    int attemptCount() const { return m_attemptCount; }
    void setAttemptCount(int count) { m_attemptCount = count; }
    Priority priority() const { return m_priority; }
    bool isFinished() const { return m_isFinished; }
    bool isTransferring() const { return m_client != nullptr; }

private:
    friend class ResDownloadMgr;

    QUrl m_url;
    QString m_folder;
    QString m_filePath;
    float m_progress = 0;
    int m_attemptCount = 3;
    Priority m_priority = Priority::Normal;
    bool m_isFinished = false;
    bool m_isStarted = false;
    qint64 m_startedMs = 0;
    Callbacks m_callbacks;
    bool m_hasCallbacks = false;
    HttpsClient* m_client = nullptr; // while transferring; owned by the manager
};

using ResDownloadItemRef = std::shared_ptr<ResDownloadItem>;
Q_DECLARE_METATYPE(ResDownloadItemRef)

class ResDownloadMgr : public QObject
{
public:
    static const QString ResDownloadDidStartNotification;
    static const QString ResDownloadProgressNotification;
    static const QString ResDownloadDidFailNotification;
    static const QString ResDownloadDidFinishLoadingNotification;
    static const QString kResDownloadItem;
    static const QString kResDownloadFinished;
    static constexpr qint64 kMaxDownloadBytes = qint64(1) << 30;

    // The one manager, made on first use on the main thread.
    static ResDownloadMgr& defaultManager();

    // Queues a download of url for folder (the default folder when empty).
    ResDownloadItemRef startDownloadWithURL(const QUrl& url, const QString& customPath = {});
    // The same, reporting to callbacks instead of notifications.
    ResDownloadItemRef startDownloadWithURL(const QUrl& url, const QString& customPath,
                                            const ResDownloadItem::Callbacks& callbacks);
    // Queues an item made elsewhere (not one already queued or ended).
    void startDownload(const ResDownloadItemRef& item);
    // Cancels every item, queued or transferring; their partial files are
    // always removed, and with removeFiles finished files too.
    void cancelAllDownloadsAndRemoveFiles(bool removeFiles);
    // Every queued item back to normal priority, then item to the front.
    void upperPriority(const ResDownloadItemRef& item);
    void setMaxConcurrentDownloads(int count);
    int maxConcurrentDownloads() const { return m_maxConcurrent; }
    void setOperationQueueName(const QString& name) { m_queueName = name; }
    QString operationQueueName() const { return m_queueName; }
    // Makes the folder with its parents; on success it is the default.
    bool setDefaultDownloadPath(const QString& folder, QString* error = nullptr);
    QString defaultDownloadPath() const { return m_defaultDownloadPath; }
    // Items queued or transferring, and those transferring.
    int downloadCount() const;
    int currentDownloadsCount() const;
    // Posts one of the notifications; an empty name posts nothing.
    void postNotification(const QString& name, const ResDownloadItemRef& item, bool finished);

private:
    ResDownloadMgr();
    ~ResDownloadMgr() override;

    void startNext();
    void transfer(const ResDownloadItemRef& item);
    void onProgress(const ResDownloadItemRef& item, qint64 received, qint64 expected);
    void end(const ResDownloadItemRef& item, const QString& error, const QString& filePath);

    QList<ResDownloadItemRef> m_queued;
    QList<ResDownloadItemRef> m_running;
    int m_maxConcurrent = 1;
    QString m_queueName;
    QString m_defaultDownloadPath;
};
