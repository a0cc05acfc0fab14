/*
 * Turns events into analytics hits and posts them, as long as the host is acceptable, a property
 * ID is set and the stored consent flag is on. sendAnalyticsWithEvents joins new events with the
 * waiting list under m_waitLock, and sendDataToGoogleAnalytics queues post() on the collector's
 * own thread, where the HTTP client is used. An enabled collector loads the events left in ga.data
 * into the waiting list when it is built; cacheData writes the list back there. The static helpers
 * describe the screen, time zone, system and language for the events of a first run.
 */
#include "BrennowCode/GaCollectManager.h"

#include "BrennowCode/HttpsClient.h"

#include "Host/Bundle.h"
#include "Host/Paths.h"
#include "Host/PropertyList.h"
#include "Host/UserDefaults.h"
#include "Quillon/OY_Logger.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>

#include <atomic>

namespace {

// Not owned. While it is set, shareGaCollectManager returns it in place of the shared collector;
// null brings the shared one back. It is atomic because threads may ask for the collector at the
// same time.
std::atomic<GaCollectManager*> testCollector{nullptr};

QString percentEncoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Returns the value of the first "key=value" line, or an empty string if the file cannot be opened
// or has no such line.
QString firstLineValue(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString prefix = key + QLatin1Char('=');
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(prefix)) {
            QString value = line.mid(prefix.size());
            // Strips one pair of matching quotes, so "abc" in quotes becomes abc. The size check
            // keeps a lone quote from counting as both ends.
            if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

} // namespace

GaCollectManager::Config GaCollectManager::Config::fromBundle()
{
    const Host::Bundle& bundle = Host::Bundle::mainBundle();
    // The values are matched to Config's fields by position, so their order must follow the
    // declaration. Host and property ID are trimmed, since stray spaces would spoil the address
    // and the ID check.
    return {bundle.infoString(QStringLiteral("AnalyticsHost")).trimmed(),
            bundle.infoString(QStringLiteral("AnalyticsPropertyID")).trimmed(),
            bundle.infoString(QStringLiteral("PID")),
            bundle.infoString(QStringLiteral("CFBundleVersion")),
            Host::Paths::applicationSupportFolder(),
            &Host::UserDefaults::standardUserDefaults()};
}

GaCollectManager& GaCollectManager::shareGaCollectManager()
{
    if (GaCollectManager* collector = testCollector.load())
        return *collector;
    // A static local is initialised once even if several threads arrive together. The object is
    // never deleted.
    static GaCollectManager* shared = [] {
        auto* made = new GaCollectManager(Config::fromBundle());
        // The first caller may be on a worker thread. Moving the collector, and the client as its
        // child, to the application's thread lets queued posts run in that event loop.
        if (QCoreApplication::instance() && made->thread() != QCoreApplication::instance()->thread())
            made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return *shared;
}

void GaCollectManager::useForTesting(GaCollectManager* collector)
{
    testCollector.store(collector);
}

GaCollectManager::GaCollectManager(const Config& config, QObject* parent)
    : QObject(parent)
    , m_config(config)
    , m_client(new HttpsClient(this))
{
    m_cachePath = config.cacheFolder;
    m_appPid = config.pid.isEmpty() ? QStringLiteral("998") : config.pid;
    m_appVersion = config.version;
    // With analytics disabled the constructor creates no folder, stores no identifier and reads no
    // cached events.
    if (!isEnabled())
        return;
    QDir().mkpath(m_cachePath);
    // Assumed true until getUserIdentifier finds a stored identifier, so it must be set before
    // that call.
    m_isFirstTimeRunApp = true;
    getUserIdentifier();
    // Holds the part that all hits share, so the identifier must be known by now. One arg() call
    // with all values matters: in chained calls, an encoded value such as "%2B" would be taken for
    // a place marker.
    m_preParamStr = QStringLiteral("v=1&tid=%1&cid=%2&cd1=Buy&cd2=%3&cd3=%4&t=event")
                        .arg(percentEncoded(getNonullStr(m_config.propertyId)), percentEncoded(getNonullStr(m_userIdentifier)),
                             percentEncoded(getNonullStr(m_appVersion)), percentEncoded(getNonullStr(m_appPid)));
    loadData();
}

GaCollectManager::~GaCollectManager() = default;

// Returns an empty string for a host that is not acceptable, and isEnabled relies on that. For
// example, a host ending in "/x" gives the path "/x/collect", which differs from "/collect".
QString GaCollectManager::endpoint(bool batch) const
{
    const QString path = batch ? QStringLiteral("/batch") : QStringLiteral("/collect");
    const QUrl url(QStringLiteral("https://") + m_config.host + path, QUrl::StrictMode);
    // A host that brings its own path, user or query is no host.
    if (m_config.host.isEmpty() || !HttpsClient::isAcceptedAddress(url) || url.path() != path || url.hasQuery()
        || !url.userInfo().isEmpty())
        return {};
    return url.toString();
}

// Read afresh on each call, so a changed consent flag counts from the next send on. The defaults
// pointer is tested before it is used.
bool GaCollectManager::isEnabled() const
{
    return !endpoint(false).isEmpty() && !m_config.propertyId.isEmpty() && m_config.defaults
        && m_config.defaults->boolForKey(kConsentKey, false);
}

// Needs a non-null m_config.defaults; the constructor calls it only after isEnabled has checked
// that. A new identifier is stored at once, so the next start finds it and is no longer a first
// run.
QString GaCollectManager::getUserIdentifier()
{
    if (!m_userIdentifier.isEmpty())
        return m_userIdentifier;
    const QString stored = m_config.defaults->stringForKey(kClientIdKey);
    if (!stored.isEmpty()) {
        m_userIdentifier = stored;
        m_isFirstTimeRunApp = false;
        return m_userIdentifier;
    }
    // Random, so that it tells nothing about the machine or the user.
    m_userIdentifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_config.defaults->setString(m_userIdentifier, kClientIdKey);
    return m_userIdentifier;
}

// An event needs a category or an action; without both the result is empty, whatever the label and
// value, and post() skips it. Category "PC" alone gives ec=PC, el=nil and ev=1.
GaEvent GaCollectManager::getDicWith(const QString& category, const QString& action, const QString& label,
                                     const QString& value)
{
    GaEvent event;
    if (!category.isEmpty())
        event.insert(QStringLiteral("ec"), category);
    if (!action.isEmpty())
        event.insert(QStringLiteral("ea"), action);
    if (!event.isEmpty()) {
        event.insert(QStringLiteral("el"), label.isEmpty() ? QStringLiteral("nil") : label);
        event.insert(QStringLiteral("ev"), value.isEmpty() ? QStringLiteral("1") : value);
    }
    return event;
}

QString GaCollectManager::requestStringForDictionary(const GaEvent& event) const
{
    QString hit = m_preParamStr;
    // Keys and values are encoded, so an "&" or "=" in a label cannot split the hit: "a&b" becomes
    // "a%26b".
    for (auto it = event.cbegin(); it != event.cend(); ++it)
        hit += QStringLiteral("&%1=%2").arg(percentEncoded(it.key()), percentEncoded(it.value()));
    return hit;
}

void GaCollectManager::sendAnalyticsWithEvent(const std::optional<GaEvent>& event)
{
    if (event)
        sendAnalyticsWithEvents({*event});
}

// Events passed in while analytics is disabled are dropped, not kept for later.
void GaCollectManager::sendAnalyticsWithEvents(const QList<GaEvent>& events)
{
    if (events.isEmpty() || !isEnabled())
        return;
    QList<GaEvent> batch;
    {
        QMutexLocker lock(&m_waitLock);
        m_waitSendEventArray += events;
        // Takes the whole list, so events loaded from disk go out ahead of the new ones with the
        // first send. The swap empties the list under the lock, and no event is sent twice.
        batch.swap(m_waitSendEventArray);
    }
    if (!batch.isEmpty())
        sendDataToGoogleAnalytics(batch);
}

void GaCollectManager::sendCollect(const QString& category, const QString& action, const QString& label,
                                   const QString& value)
{
    sendAnalyticsWithEvents({getDicWith(category, action, label, value)});
}

void GaCollectManager::sendDataToGoogleAnalytics(const QList<GaEvent>& events)
{
    if (!isEnabled())
        return;
    // The events are copied into the call, so the caller may be on another thread and need not
    // wait. The call is dropped if the collector is destroyed first.
    QMetaObject::invokeMethod(this, [this, events] { post(events); }, Qt::QueuedConnection);
}

void GaCollectManager::post(const QList<GaEvent>& events)
{
    // Decided before empty events are skipped: two events, one of them empty, still go to "/batch"
    // as a single line.
    const bool batch = events.size() != 1;
    QStringList hits;
    for (const GaEvent& event : events)
        if (!event.isEmpty())
            hits.append(requestStringForDictionary(event));
    if (hits.isEmpty())
        return;
    const QString path = batch ? QStringLiteral("/batch") : QStringLiteral("/collect");
    m_client->post(QUrl(endpoint(batch)), hits.join(QStringLiteral("\r\n")).toUtf8(), "text/plain; charset=utf-8",
                   [this, path](const HttpsReply& reply) {
                       // Status 0 is reported with an error text in place of an HTTP code. Failed
                       // hits are logged but do not return to the waiting list.
                       if (reply.status == 0)
                           OY_Logger::share().logInfo(
                               QStringLiteral("sendDataToGoogleAnalytics: Failed --参数错误 (%@)"), reply.error);
                       else if (!reply.ok())
                           OY_Logger::share().logInfo(
                               QStringLiteral("sendDataToGoogleAnalytics: Failed, HTTP status %d"), reply.status);
                       // Emitted for success and failure alike.
                       emit hitsFinished(path, reply.status, reply.ok());
                   });
}

QString GaCollectManager::pendingFilePath() const
{
    return QStringLiteral("%1/ga.data").arg(m_cachePath);
}

// Returns a copy made under the lock, so the caller can read it freely.
QList<GaEvent> GaCollectManager::waitingEvents() const
{
    QMutexLocker lock(&m_waitLock);
    return m_waitSendEventArray;
}

// Saves the waiting list without emptying it. The lock is held until the file is written, so
// senders on other threads wait that long.
void GaCollectManager::cacheData()
{
    if (!isEnabled())
        return;
    QVariantList list;
    QMutexLocker lock(&m_waitLock);
    for (const GaEvent& event : std::as_const(m_waitSendEventArray)) {
        QVariantMap record;
        for (auto it = event.cbegin(); it != event.cend(); ++it)
            record.insert(it.key(), it.value());
        list.append(record);
    }
    (void)Host::PropertyList::writeFile(pendingFilePath(), list, Host::PropertyList::Format::Xml);
}

void GaCollectManager::loadData()
{
    const auto read = Host::PropertyList::readFile(pendingFilePath());
    // Removed even if it could not be read: a broken file is not tried again, and loaded events
    // are not read twice. Until cacheData runs, they exist only in memory.
    QFile::remove(pendingFilePath());
    const Host::Array records = read ? Host::toArray(*read) : Host::Array();
    if (records.isNull())
        return;
    QList<GaEvent> loaded;
    static const QStringList keys = {QStringLiteral("ec"), QStringLiteral("ea"), QStringLiteral("el"),
                                     QStringLiteral("ev")};
    for (int i = 0; i < records.count(); ++i) {
        const Host::Dictionary record = records.dictionaryAt(i);
        GaEvent event;
        // Takes just the four known keys, and only if they hold strings; a record with none of
        // them is dropped.
        for (const QString& key : keys)
            if (!record.isNull() && record.value(key).typeId() == QMetaType::QString)
                event.insert(key, record.value(key).toString());
        if (!event.isEmpty())
            loaded.append(event);
    }
    // Locked for the merge only, not while the file is read.
    QMutexLocker lock(&m_waitLock);
    m_waitSendEventArray += loaded;
}

// Gives four events about the system on a first run and an empty list once an identifier was found
// in the defaults.
QList<GaEvent> GaCollectManager::systemParam() const
{
    if (!m_isFirstTimeRunApp)
        return {};
    const QString pc = QStringLiteral("PC");
    return {getDicWith(pc, QStringLiteral("SysScreenSize"), getSystemPix(), QStringLiteral("1")),
            getDicWith(pc, QStringLiteral("SysCountry"), getCountryFromTimeZone(), QStringLiteral("1")),
            getDicWith(pc, QStringLiteral("SysOS"),
                       QStringLiteral("%1-%2").arg(getNonullStr(getCurMacType()), getNonullStr(getCurMacSystemVersion())),
                       QStringLiteral("1")),
            getDicWith(pc, QStringLiteral("SysLanguage"), getCurrentLanguageName(), QStringLiteral("1"))};
}

QString GaCollectManager::getSystemPix()
{
    // Screens exist only under a QGuiApplication. Without one, or without a screen, the result is
    // "0*0"; a screen of 1920 by 1080 gives "1920*1080".
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        ? QGuiApplication::primaryScreen()
        : nullptr;
    const QRect frame = screen ? screen->geometry() : QRect();
    return QString::asprintf("%.0f*%.0f", double(frame.width()), double(frame.height()));
}

// Gives the time zone's ID, such as "Europe/Paris", not a country code.
QString GaCollectManager::getCountryFromTimeZone()
{
    return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

QString GaCollectManager::getCurMacType()
{
    QFile file(QStringLiteral("/sys/class/dmi/id/product_name"));
    // An unreadable or blank file leaves the name empty, and the fixed text is returned.
    const QString name = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.read(256)).trimmed() : QString();
    return name.isEmpty() ? QStringLiteral("Just an Apple Computer") : name;
}

QString GaCollectManager::getCurMacSystemVersion()
{
    // The second file is tried when the first cannot be read or has no VERSION_ID; if neither
    // gives one, the result is "ERROR".
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        const QString version = firstLineValue(QLatin1String(path), QStringLiteral("VERSION_ID"));
        if (!version.isEmpty())
            return version;
    }
    return QStringLiteral("ERROR");
}

// Maps a localization name to the code used in the events; names not in the table become "en_us".
QString GaCollectManager::languageCode(const QString& localization)
{
    static const QMap<QString, QString> codes = {
        {QStringLiteral("en"), QStringLiteral("en_us")}, {QStringLiteral("it"), QStringLiteral("it")},
        {QStringLiteral("fr"), QStringLiteral("fr")},    {QStringLiteral("de"), QStringLiteral("de")},
        {QStringLiteral("pt"), QStringLiteral("pt")},    {QStringLiteral("ar"), QStringLiteral("ar")},
        {QStringLiteral("es"), QStringLiteral("es")},    {QStringLiteral("es-419"), QStringLiteral("es")},
        {QStringLiteral("zh_HK"), QStringLiteral("hk")}, {QStringLiteral("zh_TW"), QStringLiteral("hk")},
        {QStringLiteral("ja"), QStringLiteral("jp")},
    };
    return codes.value(localization, QStringLiteral("en_us"));
}

QString GaCollectManager::getCurrentLanguageName()
{
    // The interface language as a localization name: "zh_TW", "es-419", "fr".
    const QStringList languages = QLocale().uiLanguages();
    if (languages.isEmpty())
        return languageCode({});
    QString first = languages.first();
    if (first.startsWith(QLatin1String("zh")))
        first.replace(u'-', u'_');
    // Drops the script part: "zh-Hant-TW" is "zh_Hant_TW" by now and becomes "zh" + "_TW", which
    // the table turns into "hk".
    if (first == QLatin1String("zh_Hant_TW") || first == QLatin1String("zh_Hant_HK"))
        first = first.left(2) + first.right(3);
    // Other names lose their region, so "pt-BR" becomes "pt". Names starting with "zh_" keep
    // theirs, so "zh_Hans_CN" is not in the table and ends as "en_us".
    if (first != QLatin1String("es-419") && !first.startsWith(QLatin1String("zh_")))
        first = first.section(u'-', 0, 0).section(u'_', 0, 0);
    return languageCode(first);
}

// Returns the system's first interface language unmapped. It asks QLocale::system(), whereas
// getCurrentLanguageName uses the default locale, which an application can change.
QString GaCollectManager::getCurLanguageForMacOS()
{
    const QStringList languages = QLocale::system().uiLanguages();
    if (languages.isEmpty()) {
        OY_Logger::share().logInfo(QStringLiteral("getCurLanguageForMac___ERRor"));
        return QStringLiteral("ERROR");
    }
    return languages.first();
}
