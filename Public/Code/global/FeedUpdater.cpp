/*
 * Fetches a small JSON document and tells whether it names a newer version than the running one. A
 * check starts from the timer or from a caller; check() downloads, UpdateCheck::fromDocument
 * judges, and checkFinished reports. The time of the last automatic check is kept in the user
 * defaults, and the next one is worked out from it. m_checking allows one request at a time and
 * keeps the timer still meanwhile.
 */
#include "BrennowCode/Updater.h"

#include "BrennowCode/HttpsClient.h"

#include "Host/UserDefaults.h"
#include "Quillon/OY_Logger.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVersionNumber>

#include <algorithm>

namespace {

// QTimer counts in int milliseconds: a month does not fit, so long waits are
// taken a day at a time.
constexpr qint64 kLongestWaitMs = 24LL * 3600 * 1000;

// Takes a text only if all of it is a version: "1.2.3" is read, while "1.2beta" stops after "1.2"
// and gives a null version.
QVersionNumber strictVersion(const QString& text)
{
    qsizetype end = 0;
    const QVersionNumber version = QVersionNumber::fromString(text, &end);
    return end == text.size() ? version : QVersionNumber();
}

UpdateCheck failure(UpdateCheck::Outcome outcome, const QString& error)
{
    UpdateCheck result;
    result.outcome = outcome;
    result.error = error;
    return result;
}

} // namespace

UpdateCheck UpdateCheck::fromDocument(const QByteArray& document, const QString& currentVersion)
{
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(document, &parseError);
    // Text that cannot be parsed gives a null document, which is no object either, so this covers
    // both cases.
    if (!json.isObject())
        return failure(Outcome::Malformed, QStringLiteral("the version document is not a JSON object"));
    const QString versionText = json.object().value(QLatin1String("version")).toString();
    const QVersionNumber version = strictVersion(versionText);
    if (version.isNull())
        return failure(Outcome::Malformed, QStringLiteral("no readable version in the version document"));
    const QVersionNumber current = strictVersion(currentVersion);
    UpdateCheck result;
    result.version = versionText;
    // Compares number by number, not as text: 1.10 is newer than 1.9.
    if (QVersionNumber::compare(version, current) <= 0) {
        result.outcome = Outcome::UpToDate;
        return result;
    }
    // The page is examined only for a newer version; a document that brings nothing new may lack
    // it.
    const QUrl page(json.object().value(QLatin1String("page")).toString(), QUrl::StrictMode);
    if (!HttpsClient::isAcceptedAddress(page))
        return failure(Outcome::Malformed, QStringLiteral("the version document names no https page"));
    result.outcome = Outcome::Newer;
    result.page = page;
    return result;
}

FeedUpdater::FeedUpdater(const QUrl& feed, const QString& currentVersion, Host::UserDefaults& defaults,
                         QObject* parent)
    : QObject(parent)
    , m_feed(feed)
    , m_currentVersion(currentVersion)
    , m_defaults(defaults)
    , m_client(new HttpsClient(this))
    , m_timer(this)
    , m_timeoutMs(HttpsClient::kDefaultTimeoutMs)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The timer may fire before a check is due, because reschedule() waits a day at most. With
        // an interval of 30 days it is armed again day after day until the time has come.
        if (QDateTime::currentDateTimeUtc() >= nextAutomaticCheck())
            check(false);
        else
            reschedule();
    });
}

FeedUpdater::~FeedUpdater() = default;

void FeedUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    m_automatic = on;
    reschedule();
}

void FeedUpdater::setUpdateCheckInterval(qint64 seconds)
{
    m_interval = std::max<qint64>(seconds, 1);
    reschedule();
}

QDateTime FeedUpdater::nextAutomaticCheck() const
{
    if (!m_automatic)
        return {};
    // With no check recorded the count starts in 1970, so with an ordinary interval the first
    // check is due at once.
    const qint64 last = m_defaults.integerForKey(kLastCheckKey, 0);
    return QDateTime::fromSecsSinceEpoch(last, Qt::UTC).addSecs(m_interval);
}

void FeedUpdater::reschedule()
{
    m_timer.stop();
    if (!m_automatic || m_checking)
        return;
    const qint64 wait = QDateTime::currentDateTimeUtc().msecsTo(nextAutomaticCheck());
    // An overdue check has a negative wait, which becomes 0 and fires as soon as the event loop
    // runs.
    m_timer.start(static_cast<int>(std::clamp<qint64>(wait, 0, kLongestWaitMs)));
}

void FeedUpdater::check(bool userInitiated)
{
    // A call during a running check is dropped and gets no checkFinished of its own.
    if (m_checking)
        return;
    m_checking = true;
    m_timer.stop();
    // Stamped before the request, so a failed automatic check also waits a full interval.
    // Otherwise reschedule() below would find it still overdue and try again immediately. Checks
    // by the user leave the automatic rhythm alone.
    if (!userInitiated)
        m_defaults.setInteger(QDateTime::currentSecsSinceEpoch(), kLastCheckKey);
    m_client->get(
        m_feed,
        [this, userInitiated](const HttpsReply& reply) {
            // Has to be cleared before reschedule(), which does nothing while a check runs, and
            // before the signal, so that a receiver may start another check.
            m_checking = false;
            UpdateCheck result;
            if (!reply.ok())
                result = failure(UpdateCheck::Outcome::Failed,
                                 reply.error.isEmpty() ? QStringLiteral("HTTP status %1").arg(reply.status)
                                                       : reply.error);
            else
                result = UpdateCheck::fromDocument(reply.body, m_currentVersion);
            if (result.outcome == UpdateCheck::Outcome::Failed || result.outcome == UpdateCheck::Outcome::Malformed)
                OY_Logger::share().logInfo(QStringLiteral("Update check failed: %@"), result.error);
            reschedule();
            emit checkFinished(result, userInitiated);
        },
        m_timeoutMs, kMaxDocumentBytes);
}
