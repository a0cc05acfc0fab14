/*
 * Makes requests and downloads over https only, on one QNetworkAccessManager. get, resolve and
 * post hand their reply to track, which gathers the answer in memory; download writes to a ".part"
 * file, with an HttpsDownloadState holding all that belongs to the transfer. On both paths a
 * transfer cut short from this side first records its reason and then aborts, and the finished
 * handler turns reason, error or success into one answer. Addresses are checked before the request
 * and again at each redirect.
 */
#include "BrennowCode/HttpsClient.h"

#include "Host/TemporaryFolders.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryFile>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace {

QNetworkRequest requestFor(const QUrl& url)
{
    QNetworkRequest request(url);
    // With this policy Qt stops at each redirect and goes on only after redirectAllowed is
    // emitted, so every reply needs a handler for redirected.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(HttpsClient::kMaxRedirects);
    // The certificates in the named PEM file are added to the default ones and do not replace
    // them. Without the variable, Qt's own settings apply.
    const QByteArray caFile = qgetenv("BRENNOW_TEST_EXTRA_CA");
    if (!caFile.isEmpty()) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificates(QSslCertificate::fromPath(QString::fromLocal8Bit(caFile), QSsl::Pem));
        request.setSslConfiguration(config);
    }
    return request;
}

// Bytes Qt holds for a download before this side writes them out: a slow
// disk then slows the transfer instead of filling memory.
constexpr qint64 kDownloadBufferBytes = 256 * 1024;

// One download, owned by its reply: the ".part" file, removed unless it was
// handed over (also when the client goes away mid-transfer), why we cut the
// transfer short, and its stall timer.
class HttpsDownloadState : public QObject
{
public:
    // The state is a child of its reply, so deleting the reply, also along with the client,
    // removes an unfinished file.
    ~HttpsDownloadState() override { discard(); }

    void stop(const QString& why)
    {
        // The first reason stays, as later ones are mere consequences. It has to be stored before
        // abort(), which emits finished, and that handler reads it.
        if (cut.isEmpty())
            cut = why;
        if (reply)
            reply->abort();
    }
    void discard()
    {
        // Once handed over, the file belongs to the receiver. An empty name means that it was
        // never opened.
        if (handedOver || file.fileName().isEmpty())
            return;
        file.close();
        QFile::remove(file.fileName());
    }
    // One piece of the body; false when the transfer was cut for it.
    bool take(const QByteArray& piece, qint64 maxBytes)
    {
        // Counted before the limit is tested, and the piece that breaks the limit is not written:
        // with a limit of 1000, 900 bytes received and a piece of 200, the count says 1100 and 900
        // were handed to the file.
        received += piece.size();
        if (received > maxBytes) {
            stop(QStringLiteral("answer larger than %1 bytes").arg(maxBytes));
            return false;
        }
        if (file.write(piece) != piece.size()) {
            stop(QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));
            return false;
        }
        return true;
    }
    void report(const HttpsClient::Progress& progress, qint64 of)
    {
        // Repeats are left out: progress is called only when one of the two numbers has changed.
        if (progress && (received != reportedBytes || of != reportedOf)) {
            reportedBytes = received;
            reportedOf = of;
            progress(received, of);
        }
    }

    QNetworkReply* reply = nullptr;
    QTemporaryFile file;
    QString cut;
    QTimer stallTimer;
    qint64 received = 0;
    // -1 means that the answer gave no length.
    qint64 expected = -1;
    qint64 reportedBytes = -1;
    // -1 already stands for an unknown length, so the start value has to be another one that no
    // report uses.
    qint64 reportedOf = -2;
    bool isHeaded = false; // a 2xx answer's headers came: the body is the file's
    bool handedOver = false;
};

// This run's folder for partial downloads, private like the tree it is in.
Host::Result<QString> httpsDownloadFolder()
{
    const Host::Result<QString> run = Host::TemporaryFolders::runFolder();
    if (!run)
        return run.error();
    const QString folder = *run + QStringLiteral("/downloads");
    // Creates the folder with owner-only rights from the start, with no moment of wider access. It
    // already exists from the second download of a run on, hence EEXIST is no error.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        return Host::makeError(
            QStringLiteral("HttpsClient"), 1,
            QStringLiteral("cannot make %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    return folder;
}

bool isFollowedRedirect(QNetworkReply* reply, int status)
{
    // The statuses Qt follows; the target is not yet set when their headers come.
    return (status == 301 || status == 302 || status == 303 || status == 305 || status == 307 ||
            status == 308) &&
           reply->hasRawHeader("Location");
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

// Returns true when the address was refused, and then takes care of calling done itself. That call
// is queued, so done does not run inside the caller's own get or post, and it is dropped if the
// client is deleted first.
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

// Asks only for the final address and status: redirects are followed, and the transfer ends at the
// headers of the last answer.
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

// Wires one reply up to its single call of done. The cut reason and the headed status are shared
// pointers because the handlers using them run long after this method has returned.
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
            // Status 0 means that no answer has come yet. The headers of a redirect must not end
            // the request, or resolve would report the first hop and not the last.
            if (status == 0 || isFollowedRedirect(reply, status))
                return;
            *headed = status;
            reply->abort();
        });
    // Limits the whole request, redirects included, however steadily data arrives. The reply is
    // the context, so a deleted reply is not aborted.
    QTimer::singleShot(timeoutMs, reply, [stop] { stop(QStringLiteral("timed out")); });
    connect(reply, &QNetworkReply::finished, this, [reply, cut, headed, done = std::move(done)] {
        // A reply must not be deleted inside its own signal, so this waits for the event loop.
        reply->deleteLater();
        HttpsReply answer;
        answer.finalUrl = reply->url();
        // The order matters: abort() leaves an error on the reply, yet for a headers-only request
        // it is the normal end, and for a cut one the recorded reason says more than Qt's text.
        if (*headed) {
            answer.status = *headed;
        } else if (!cut->isEmpty()) {
            answer.error = *cut;
        } else {
            answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            answer.body = reply->readAll();
            // A connection lost after the headers leaves a status but no whole answer.
            const QNetworkReply::NetworkError error = reply->error();
            // Only errors of the connection itself fall into this range. A 404 is a content error
            // above it, so it comes back with its status and body and without an error text;
            // callers have to look at the status as well.
            if (answer.status == 0 ||
                (error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError))
                answer.error = reply->errorString();
        }
        done(answer);
    });
}

void HttpsClient::download(const QUrl& url, Downloaded done, Progress progress,
                           const HttpsDownloadLimits& limits)
{
    const auto failSoon = [this, url](Downloaded done, const QString& why) {
        QMetaObject::invokeMethod(
            this,
            [done = std::move(done), url, why] {
                HttpsDownload answer;
                answer.finalUrl = url;
                answer.error = why;
                done(answer);
            },
            Qt::QueuedConnection);
    };
    if (!isAcceptedAddress(url))
        return failSoon(std::move(done), QStringLiteral("refused address (only https is used)"));
    const Host::Result<QString> folder = httpsDownloadFolder();
    if (!folder)
        return failSoon(std::move(done), folder.error().message);
    auto* state = new HttpsDownloadState;
    // Qt replaces the XXXXXX with a unique name and keeps the ending, which the finished handler
    // cuts off again.
    state->file.setFileTemplate(*folder + QStringLiteral("/XXXXXX.part"));
    state->file.setAutoRemove(false); // the state removes it, unless handed over
    if (!state->file.open()) {
        const QString why =
            QStringLiteral("cannot make a file in %1: %2").arg(*folder, state->file.errorString());
        // The state has no parent yet, so it is deleted by hand, after its error text has been
        // read.
        delete state;
        return failSoon(std::move(done), why);
    }

    QNetworkRequest request = requestFor(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = m_manager->get(request);
    reply->setReadBufferSize(kDownloadBufferBytes);
    state->reply = reply;
    // From here on the reply owns the state, and both go together.
    state->setParent(reply);
    // Entries of earlier downloads have turned null with their states; dropping them here keeps
    // the list from growing.
    m_downloads.removeAll(nullptr);
    m_downloads.append(state);

    state->stallTimer.setSingleShot(true);
    // Measures silence, not the total time: each redirect, header or piece of data starts it anew,
    // so a long download may go on as long as something arrives.
    state->stallTimer.setInterval(limits.stallMs);
    connect(&state->stallTimer, &QTimer::timeout, state, [state, limits] {
        state->stop(QStringLiteral("stalled: no data for %1 s").arg(limits.stallMs / 1000.0));
    });
    state->stallTimer.start();

    connect(reply, &QNetworkReply::redirected, state, [state](const QUrl& target) {
        state->stallTimer.start();
        if (isAcceptedAddress(target))
            emit state->reply->redirectAllowed();
        else
            state->stop(QStringLiteral("refused redirect to %1").arg(target.toString()));
    });
    connect(reply, &QNetworkReply::metaDataChanged, state, [state, progress, limits] {
        state->stallTimer.start();
        const int status = state->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // metaDataChanged can come several times; isHeaded makes sure that the final headers are
        // handled once.
        if (status == 0 || isFollowedRedirect(state->reply, status) || state->isHeaded)
            return;
        // Ends the transfer without waiting for the body of an error page.
        if (status >= 400)
            return state->stop(QStringLiteral("HTTP status %1").arg(status));
        // Other statuses outside 2xx are left to the finished handler, which reports them as
        // errors.
        if (status < 200 || status >= 300)
            return;
        const QVariant length = state->reply->header(QNetworkRequest::ContentLengthHeader);
        state->expected = length.isValid() ? length.toLongLong() : -1;
        // An announced length over the limit is refused before anything is written; without a
        // length, take() enforces the limit as the data comes.
        if (state->expected > limits.maxBytes)
            return state->stop(
                QStringLiteral("answer of %1 bytes, more than %2").arg(state->expected).arg(limits.maxBytes));
        state->isHeaded = true;
        state->report(progress, state->expected);
    });
    connect(reply, &QNetworkReply::readyRead, state, [state, progress, limits] {
        state->stallTimer.start();
        // The bodies of redirects and refused answers are not the download.
        if (!state->isHeaded || !state->cut.isEmpty()) {
            // Unwanted data still has to be taken out: with a limited read buffer, a full one
            // would hold up the transfer.
            state->reply->skip(state->reply->bytesAvailable());
            return;
        }
        if (state->take(state->reply->readAll(), limits.maxBytes))
            state->report(progress, state->expected);
    });
    connect(reply, &QNetworkReply::finished, this, [state, progress, limits, done = std::move(done)] {
        QNetworkReply* reply = state->reply;
        reply->deleteLater();
        state->stallTimer.stop();
        HttpsDownload answer;
        answer.finalUrl = reply->url();
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Bytes may still be waiting when finished comes. They are taken before the checks below,
        // because take() can itself cut the transfer and the length has to be complete.
        if (state->cut.isEmpty() && state->isHeaded && reply->bytesAvailable() > 0)
            state->take(reply->readAll(), limits.maxBytes);
        // Tested before the reply's own error, since a cut leaves an abort error there that would
        // hide the reason.
        if (!state->cut.isEmpty())
            answer.error = state->cut;
        else if (reply->error() != QNetworkReply::NoError)
            answer.error = reply->errorString();
        else if (answer.status < 200 || answer.status >= 300)
            answer.error = QStringLiteral("HTTP status %1").arg(answer.status);
        else if (state->expected >= 0 && state->received != state->expected)
            answer.error =
                QStringLiteral("answer ended after %1 of %2 bytes").arg(state->received).arg(state->expected);
        if (answer.error.isEmpty()) {
            const QString part = state->file.fileName();
            const QString whole = part.chopped(int(qstrlen(".part")));
            const bool flushed = state->file.flush();
            state->file.close();
            // Data can still fail to reach the disk at the flush, so its result counts. The file
            // gets its final name only when complete: "ab12cd.part" becomes "ab12cd", and an
            // existing file of that name is never replaced.
            if (flushed && !QFile::exists(whole) && QFile::rename(part, whole)) {
                state->handedOver = true;
                answer.filePath = whole;
                answer.sizeBytes = state->received;
                // Where no length was announced, this last report names the received bytes as the
                // total.
                state->report(progress, state->received);
            } else {
                answer.error = QStringLiteral("cannot keep the download in %1").arg(whole);
            }
        }
        if (!answer.ok())
            state->discard();
        done(answer);
    });
}

void HttpsClient::cancelDownloads()
{
    // A report may start another download; that one goes on.
    const QList<QPointer<QObject>> running = m_downloads;
    // Stopping one download can run its callback, which may delete others, so each pointer is
    // tested when its turn comes. The cast holds because download() adds nothing but
    // HttpsDownloadState objects to the list.
    for (const QPointer<QObject>& download : running)
        if (download)
            static_cast<HttpsDownloadState*>(download.data())->stop(QStringLiteral("cancelled"));
}
