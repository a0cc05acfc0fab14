#pragma once

// The analytics collector: usage events as Measurement Protocol (version 1)
// event hits, posted over HTTPS to "/collect" (one hit) or "/batch" (several,
// one a line, CRLF between). It is off unless Info.plist names both an
// "AnalyticsHost" (host or host:port) and an "AnalyticsPropertyID" and the
// user agreed ("AnalyticsConsent", off when unset); while off nothing is
// queued, stored or sent and no client identifier is made.
//
// The client identifier is a random UUID kept under "UserClientIdentifier",
// made at the first start with consent; that run also sends the four
// computer events. Nothing is retried: a hit that gets no answer or a status
// other than 2xx is dropped with a log line.
//
// Any thread may send; requests run on the collector's thread (the main
// thread for the shared instance) and may finish in any order.

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class HttpsClient;
namespace Host {
class UserDefaults;
}

// One event: at most "ec", "ea", "el", "ev".
using GaEvent = QMap<QString, QString>;

class GaCollectManager : public QObject
{
    Q_OBJECT
public:
    static inline const QString kClientIdKey = QStringLiteral("UserClientIdentifier");
    static inline const QString kConsentKey = QStringLiteral("AnalyticsConsent");

    struct Config
    {
        QString host;        // "host" or "host:port"; empty: off
        QString propertyId;  // empty: off
        QString pid;         // empty: "998"
        QString version;
        QString cacheFolder; // holds ga.data
        Host::UserDefaults* defaults = nullptr;
        static Config fromBundle(); // Info.plist, the application support folder, the standard defaults
    };

    static GaCollectManager& shareGaCollectManager();
    // Tests: the collector shareGaCollectManager() answers from now on (nullptr: the real one).
    static void useForTesting(GaCollectManager* collector);

    explicit GaCollectManager(const Config& config, QObject* parent = nullptr);
    ~GaCollectManager() override;

    // Configured and consented now.
    bool isEnabled() const;

    void sendAnalyticsWithEvent(const std::optional<GaEvent>& event);
    void sendAnalyticsWithEvents(const QList<GaEvent>& events);
    // Posts exactly these events; returns at once.
    virtual void sendDataToGoogleAnalytics(const QList<GaEvent>& events);
    void sendCollect(const QString& category, const QString& action, const QString& label = {},
                     const QString& value = {});

    static GaEvent getDicWith(const QString& category, const QString& action, const QString& label = {},
                              const QString& value = {});
    QString requestStringForDictionary(const GaEvent& event) const;
    QString getUserIdentifier();
    static QString getNonullStr(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

    void cacheData();
    void loadData();
    QString pendingFilePath() const;
    QList<GaEvent> waitingEvents() const;

    // The four computer events of the first run; empty on later runs.
    QList<GaEvent> systemParam() const;
    static QList<GaEvent> getSystemParam() { return shareGaCollectManager().systemParam(); }
    static QString getSystemPix();
    static QString getCountryFromTimeZone();
    static QString getCurMacType();
    static QString getCurMacSystemVersion();
    static QString getCurrentLanguageName();
    static QString languageCode(const QString& localization);
    static QString getCurLanguageForMacOS();

    QString userIdentifier() const { return m_userIdentifier; }
    QString appPid() const { return m_appPid; }
    QString appVersion() const { return m_appVersion; }
    bool isFirstTimeRunApp() const { return m_isFirstTimeRunApp; }
    QString gaId() const { return m_gaId; }
    void setGaId(const QString& id) { m_gaId = id; }

    // Where the hits go ("https://<host>/collect" or "/batch").
    QString endpoint(bool batch) const;

signals:
    // After each request: its endpoint path, the HTTP status (0: no answer) and success.
    void hitsFinished(const QString& path, int status, bool ok);

private:
    void post(const QList<GaEvent>& events);

    Config m_config;
    HttpsClient* m_client;
    mutable QMutex m_waitLock;
    QList<GaEvent> m_waitSendEventArray;
    QString m_cachePath;
    bool m_isFirstTimeRunApp = false;
    QString m_userIdentifier;
    QString m_appPid;
    QString m_appVersion;
    QString m_preParamStr;
    QString m_gaId;
};
