#pragma once

// Update checks. An Updater offers what the component manager relies on:
// automatic checks on or off, their interval, a check the user starts, and a
// callback before the application is relaunched. FeedUpdater, the one this
// system ships, only tells the user: it fetches a small version document
// ({"version": "1.2.0", "page": "https://..."}) over HTTPS and reports a
// newer version with its page address; it downloads and runs nothing, so it
// never relaunches. Main thread.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

class HttpsClient;
namespace Host {
class UserDefaults;
}

class Updater
{
public:
    virtual ~Updater() = default;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setUpdateCheckInterval(qint64 seconds) = 0;
    virtual qint64 updateCheckInterval() const = 0;
    virtual void checkForUpdates() = 0; // started by the user
    // Called before the updater relaunches the application.
    std::function<void()> willRelaunchApplication;
};

struct UpdateCheck
{
    enum class Outcome { Newer, UpToDate, Malformed, Failed };
    Outcome outcome = Outcome::Failed;
    QString version; // the feed's version (Newer, UpToDate)
    QUrl page;       // where the newer version is described (Newer)
    QString error;   // why it failed (Malformed, Failed)

    // The feed document read against the running version. The version must
    // be plain dotted numbers and the page an https address.
    static UpdateCheck fromDocument(const QByteArray& document, const QString& currentVersion);
};

class FeedUpdater : public QObject, public Updater
{
    Q_OBJECT
public:
    static constexpr qint64 kDefaultInterval = 604800;
    static constexpr qint64 kMaxDocumentBytes = 64 * 1024;
    // The time of the last automatic check, seconds since 1970 (user defaults).
    static inline const QString kLastCheckKey = QStringLiteral("LastUpdateCheckTime");

    FeedUpdater(const QUrl& feed, const QString& currentVersion, Host::UserDefaults& defaults,
                QObject* parent = nullptr);
    ~FeedUpdater() override;

    void setAutomaticallyChecksForUpdates(bool on) override;
    bool automaticallyChecksForUpdates() const override { return m_automatic; }
    void setUpdateCheckInterval(qint64 seconds) override;
    qint64 updateCheckInterval() const override { return m_interval; }
    void checkForUpdates() override { check(true); }

    // One check now; userInitiated is passed on to checkFinished.
    void check(bool userInitiated);
    bool isChecking() const { return m_checking; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    // When the next automatic check falls due (null while automatic checks are off).
    QDateTime nextAutomaticCheck() const;

signals:
    void checkFinished(const UpdateCheck& result, bool userInitiated);

private:
    void reschedule();

    QUrl m_feed;
    QString m_currentVersion;
    Host::UserDefaults& m_defaults;
    HttpsClient* m_client;
    QTimer m_timer;
    bool m_automatic = false;
    qint64 m_interval = kDefaultInterval;
    bool m_checking = false;
    int m_timeoutMs;
};
