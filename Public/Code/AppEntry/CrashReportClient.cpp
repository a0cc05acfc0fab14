/*
 * Sends the crash reports left in a folder to a configured address, one upload at a time, and
 * deletes each one once its upload has succeeded. File work runs on a queue of its own; the
 * results hop back to the main thread, where the state of the round is kept. A round goes from
 * handlePendingReports through reportsFound into a chain of sendNext and post, and ends in
 * finishRound, which emits finished. The first failed upload breaks the chain, and the unsent
 * files stay on disk for a later start.
 */
#include "BrennowCode/CrashReportClient.h"

#include "BrennowCode/GaCollectManager.h"
#include "BrennowCode/HttpsClient.h"

#include "ProcessSignals.h"

#include "Host/Bundle.h"
#include "Host/DispatchQueue.h"
#include "Host/UserDefaults.h"
#include "Quillon/OY_Logger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUuid>

#include <algorithm>

namespace {

// The reports, oldest first (by the time of the crash, then by name).
QFileInfoList crashReportsOldestFirst(const QString& folder)
{
    QFileInfoList reports = QDir(folder).entryInfoList({QStringLiteral("*.crash")},
                                                       QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    std::sort(reports.begin(), reports.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime ta = a.lastModified();
        const QDateTime tb = b.lastModified();
        return ta != tb ? ta < tb : a.fileName() < b.fileName();
    });
    return reports;
}

// Removes all but the newest `kept`; gives the rest, oldest first.
QStringList keepNewestCrashReports(const QString& folder, int kept)
{
    QFileInfoList reports = crashReportsOldestFirst(folder);
    // With seven files and `kept` at five, two passes take off the two oldest. A file that cannot
    // be removed still leaves the list, so the loop ends and that file is not sent in this round.
    while (reports.size() > kept) {
        const QFileInfo oldest = reports.takeFirst();
        if (!QFile::remove(oldest.filePath()))
            OY_Logger::share().logError(QStringLiteral("Cannot remove the old crash report %@"),
                                        oldest.filePath());
    }
    QStringList paths;
    for (const QFileInfo& report : reports)
        paths << report.filePath();
    return paths;
}

// The last maxBytes of a file; empty when it cannot be read.
QByteArray crashFileTail(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A file of 10 bytes with a limit of 4 is read from byte 6; a shorter one from its start. The
    // limit on the read also holds for a log that grows after its size was taken.
    if (file.size() > maxBytes)
        file.seek(file.size() - maxBytes);
    return file.read(maxBytes);
}

// The closing line break belongs to the delimiter that follows, so parts can be joined without
// anything between them.
QByteArray crashFormPart(const QByteArray& boundary, const QByteArray& name, const QString& fileName,
                         const QByteArray& content)
{
    // Quotes and line breaks would end the header early.
    QByteArray safeName = fileName.toUtf8();
    safeName.replace('"', '_').replace('\r', '_').replace('\n', '_');
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" +
           safeName + "\"\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + content + "\r\n";
}

} // namespace

CrashReportClient::Config CrashReportClient::Config::fromBundle()
{
    const Host::Bundle& bundle = Host::Bundle::mainBundle();
    Config config;
    config.databaseUrl =
        QUrl(bundle.infoString(QStringLiteral("CrashReportURL")).trimmed(), QUrl::StrictMode);
    config.reportFolder = ProcessSignals::crashReportFolder();
    const QString logFile = Quillon::logPath();
    config.attachedLogs << logFile;
    // When the log is at its default path both calls give the same file, which must not be
    // attached twice.
    if (Quillon::defaultLogPath() != logFile)
        config.attachedLogs << Quillon::defaultLogPath();
    config.defaults = &Host::UserDefaults::standardUserDefaults();
    return config;
}

CrashReportClient::CrashReportClient(const Config& config, QObject* parent)
    : QObject(parent), m_config(config), m_client(new HttpsClient(this)),
      m_files(std::make_unique<Host::DispatchQueue>(QStringLiteral("CrashReports")))
{}

CrashReportClient::~CrashReportClient()
{
    // An answer must not reach a half-destroyed client. The queue then
    // finishes its tasks; their hops back find this object gone.
    delete m_client;
}

// A consent key that was never stored reads as false, so silence counts as refusal; a config
// without defaults refuses as well.
bool CrashReportClient::isSendingAllowed() const
{
    return !m_config.databaseUrl.isEmpty() && HttpsClient::isAcceptedAddress(m_config.databaseUrl) &&
           m_config.defaults && m_config.defaults->boolForKey(GaCollectManager::kConsentKey, false);
}

void CrashReportClient::handlePendingReports()
{
    // Two rounds at once would share m_pending and m_sent, so a call during a round is dropped.
    if (m_running)
        return;
    m_running = true;
    m_sent = 0;
    QPointer<CrashReportClient> self(this);
    // Copied out so that the queue's task reads no member. The guarded pointer is tested after the
    // hop back to the main thread.
    const QString folder = m_config.reportFolder;
    m_files->async([self, folder] {
        const QStringList reports = keepNewestCrashReports(folder, kKeptReports);
        Host::dispatchAsyncMain([self, reports] {
            if (self)
                self->reportsFound(reports);
        });
    });
}

void CrashReportClient::reportsFound(const QStringList& reports)
{
    // An empty folder still goes through finishRound, so that m_running is cleared and finished is
    // emitted.
    if (reports.isEmpty()) {
        finishRound();
        return;
    }
    if (!isSendingAllowed()) {
        // Asked anew each start: the user may agree later.
        OY_Logger::share().logInfo(
            QStringLiteral("%d crash report(s) kept in %@, not sent (no crash database or no consent)"),
            static_cast<int>(reports.size()), m_config.reportFolder);
        finishRound();
        return;
    }
    m_pending = reports;
    sendNext();
}

void CrashReportClient::sendNext()
{
    if (m_pending.isEmpty()) {
        finishRound();
        return;
    }
    const QString report = m_pending.takeFirst();
    const QStringList logs = m_config.attachedLogs;
    QPointer<CrashReportClient> self(this);
    m_files->async([self, report, logs] {
        // A new random boundary for each report makes it practically impossible for the delimiter
        // to occur inside a report or log.
        const QByteArray boundary = "crash-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        QByteArray body = crashFormPart(boundary, "report", QFileInfo(report).fileName(),
                                        crashFileTail(report, kMaxReportBytes));
        // The logs are read anew for each report, and one that does not exist is left out. With
        // two existing logs the body has three parts.
        for (const QString& log : logs)
            if (QFileInfo(log).isFile())
                body += crashFormPart(boundary, "attachment", QFileInfo(log).fileName(),
                                      crashFileTail(log, kMaxLogBytes));
        body += "--" + boundary + "--\r\n";
        Host::dispatchAsyncMain([self, report, body, boundary] {
            if (self)
                self->post(report, body, boundary);
        });
    });
}

void CrashReportClient::post(const QString& report, const QByteArray& body, const QByteArray& boundary)
{
    // The handler can hold a bare `this` because the destructor deletes m_client before the rest
    // of the object goes.
    m_client->post(
        m_config.databaseUrl, body, "multipart/form-data; boundary=" + boundary,
        [this, report](const HttpsReply& reply) {
            if (!reply.ok()) {
                OY_Logger::share().logError(
                    QStringLiteral(
                        "The crash report %@ was not sent (status %d%@); it waits for the next start"),
                    QFileInfo(report).fileName(), reply.status,
                    reply.error.isEmpty() ? QString() : QStringLiteral(", ") + reply.error);
                // Ends the chain: if the third of five uploads fails, two are counted as sent and
                // three files remain.
                m_pending.clear();
                finishRound();
                return;
            }
            ++m_sent;
            m_files->async([report] {
                if (!QFile::remove(report))
                    OY_Logger::share().logError(QStringLiteral("Cannot remove the sent crash report %@"),
                                                report);
            });
            sendNext();
        });
}

void CrashReportClient::finishRound()
{
    // After the queue's removals, so that the count is what the folder holds.
    QPointer<CrashReportClient> self(this);
    const QString folder = m_config.reportFolder;
    m_files->async([self, folder] {
        const int kept = static_cast<int>(crashReportsOldestFirst(folder).size());
        Host::dispatchAsyncMain([self, kept] {
            if (!self)
                return;
            // Cleared before the signal, so that a slot connected to finished can start the next
            // round at once.
            self->m_running = false;
            if (self->m_sent > 0)
                OY_Logger::share().logInfo(QStringLiteral("%d crash report(s) sent"), self->m_sent);
            emit self->finished(self->m_sent, kept);
        });
    });
}

void CrashReportClient::runAtStartup()
{
    // A second call does nothing while the first client exists. The application object must exist
    // already, as it becomes the parent that deletes the client.
    static QPointer<CrashReportClient> shared;
    if (shared)
        return;
    shared = new CrashReportClient(Config::fromBundle(), QCoreApplication::instance());
    shared->handlePendingReports();
}
