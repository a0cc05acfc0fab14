#include "BrennowCode/HttpsClient.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

namespace {

QNetworkRequest requestFor(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(HttpsClient::kMaxRedirects);
    const QByteArray caFile = qgetenv("BRENNOW_TEST_EXTRA_CA");
    if (!caFile.isEmpty()) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificates(QSslCertificate::fromPath(QString::fromLocal8Bit(caFile), QSsl::Pem));
        request.setSslConfiguration(config);
    }
    return request;
}

} // namespace

HttpsClient::HttpsClient(QObject* parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
}

HttpsClient::~HttpsClient() = default;

bool HttpsClient::isAcceptedAddress(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

bool HttpsClient::refuse(const QUrl& url, const Done& done)
{
    if (isAcceptedAddress(url))
        return false;
    QMetaObject::invokeMethod(
        this,
        [done, url] {
            HttpsReply reply;
            reply.finalUrl = url;
            reply.error = QStringLiteral("refused address (only https is used)");
            done(reply);
        },
        Qt::QueuedConnection);
    return true;
}

void HttpsClient::get(const QUrl& url, Done done, int timeoutMs, qint64 maxBytes)
{
    if (!refuse(url, done))
        track(m_manager->get(requestFor(url)), std::move(done), timeoutMs, maxBytes);
}

void HttpsClient::resolve(const QUrl& url, Done done, int timeoutMs)
{
    if (!refuse(url, done))
        track(m_manager->get(requestFor(url)), std::move(done), timeoutMs, kDefaultMaxBytes, true);
}

void HttpsClient::post(const QUrl& url, const QByteArray& body, const QByteArray& contentType, Done done,
                       int timeoutMs)
{
    if (refuse(url, done))
        return;
    QNetworkRequest request = requestFor(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    track(m_manager->post(request, body), std::move(done), timeoutMs, kDefaultMaxBytes);
}

void HttpsClient::track(QNetworkReply* reply, Done done, int timeoutMs, qint64 maxBytes, bool headersOnly)
{
    // Why a request was cut short by us, if it was.
    auto cut = std::make_shared<QString>();
    auto stop = [reply, cut](const QString& why) {
        if (cut->isEmpty())
            *cut = why;
        reply->abort();
    };
    connect(reply, &QNetworkReply::redirected, reply, [reply, stop](const QUrl& target) {
        if (isAcceptedAddress(target))
            emit reply->redirectAllowed();
        else
            stop(QStringLiteral("refused redirect to %1").arg(target.toString()));
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [stop, maxBytes](qint64 received, qint64) {
        if (received > maxBytes)
            stop(QStringLiteral("answer larger than %1 bytes").arg(maxBytes));
    });
    // The status of the final answer once its headers are in, when that is all we want.
    auto headed = std::make_shared<int>(0);
    if (headersOnly)
        connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, headed] {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // The statuses Qt follows; the target is not yet set when their headers come.
            const bool redirect = (status == 301 || status == 302 || status == 303 || status == 305
                                   || status == 307 || status == 308)
                && reply->hasRawHeader("Location");
            if (status == 0 || redirect)
                return;
            *headed = status;
            reply->abort();
        });
    QTimer::singleShot(timeoutMs, reply, [stop] { stop(QStringLiteral("timed out")); });
    connect(reply, &QNetworkReply::finished, this, [reply, cut, headed, done = std::move(done)] {
        reply->deleteLater();
        HttpsReply answer;
        answer.finalUrl = reply->url();
        if (*headed) {
            answer.status = *headed;
        } else if (!cut->isEmpty()) {
            answer.error = *cut;
        } else {
            answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            answer.body = reply->readAll();
            // A connection lost after the headers leaves a status but no whole answer.
            const QNetworkReply::NetworkError error = reply->error();
            if (answer.status == 0 ||
                (error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError))
                answer.error = reply->errorString();
        }
        done(answer);
    });
}
