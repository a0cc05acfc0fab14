#pragma once

// The reports that fatal signals of earlier runs left in the crash folder
// (ProcessSignals): kept on disk, at most the newest kKeptReports, and sent
// only when Info.plist names a crash database ("CrashReportURL", an https
// address) and the user agreed to analytics ("AnalyticsConsent"): a report
// holds the paths of the user's files, and so do the logs sent with it.
//
// Each report is posted on its own as multipart/form-data: the part
// "report" and one part "attachment" per log file that exists (the
// application's log and the logger's own default file), each log cut to its
// last kMaxLogBytes. Nothing is shown to the user. A report is removed once
// the database answered 2xx; the first failure stops the round and leaves
// the rest for the next start.
//
// No will-quit notification is posted: the moment for it is inside the
// signal handler, where nothing may be posted, and at the next start the
// program is not quitting.
//
// Lives on the main thread; files are read and removed on a queue of its own.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class HttpsClient;
namespace Host {
class DispatchQueue;
class UserDefaults;
} // namespace Host

class CrashReportClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int kKeptReports = 10;
    static constexpr qint64 kMaxReportBytes = 256 * 1024;
    static constexpr qint64 kMaxLogBytes = 512 * 1024;

    struct Config
    {
        QUrl databaseUrl;                       // empty or not https: nothing is sent
        QString reportFolder;                   // the "*.crash" files in it
        QStringList attachedLogs;               // sent with every report when they exist
        Host::UserDefaults* defaults = nullptr; // the consent; none: no consent
        // Info.plist, the crash folder, the logs, the standard defaults.
        static Config fromBundle();
    };

    explicit CrashReportClient(const Config& config, QObject* parent = nullptr);
    ~CrashReportClient() override;

    // An https address with a host and the user's consent, asked now.
    bool isSendingAllowed() const;

    // Trims the folder to the newest kKeptReports, then sends them when
    // allowed; finished() tells the end. A call while a round runs is ignored.
    void handlePendingReports();

    // Once at start-up: the shared client handles the reports of earlier runs.
    static void runAtStartup();

signals:
    // sent: reports posted and removed; kept: reports left in the folder.
    void finished(int sent, int kept);

private:
    void reportsFound(const QStringList& reports);
    void sendNext();
    void post(const QString& report, const QByteArray& body, const QByteArray& boundary);
    void finishRound();

    Config m_config;
    HttpsClient* m_client;
    std::unique_ptr<Host::DispatchQueue> m_files;
    QStringList m_pending;
    int m_sent = 0;
    bool m_running = false;
};
