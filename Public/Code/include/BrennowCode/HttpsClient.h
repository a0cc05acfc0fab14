#pragma once

// The application's one way onto the network: HTTPS GET and POST,
// asynchronous, each request with a time limit and a size limit, and
// downloads into files with a stall limit and a size limit. Plain
// http:// addresses and redirects that leave HTTPS are refused; certificates
// are verified against the system's authorities, plus, for tests only, the
// PEM file named by the environment variable BRENNOW_TEST_EXTRA_CA (so tests
// serve HTTPS on loopback). Lives on the thread that made it and needs that
// thread's event loop.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

struct HttpsReply
{
    int status = 0;      // the HTTP status, 0 when no HTTP answer came
    QByteArray body;
    QUrl finalUrl;       // after redirects
    QString error;       // empty when an HTTP answer came in full

    bool ok() const { return error.isEmpty() && status >= 200 && status < 300; }
};

// A download's end. The body lies in filePath, in the run's private
// temporary tree, only when ok(); the caller then owns that file (moves or
// removes it). A failed download leaves no file.
struct HttpsDownload
{
    int status = 0;
    QString filePath;
    qint64 sizeBytes = 0;
    QUrl finalUrl;
    QString error; // also set for an HTTP status outside 2xx

    bool ok() const { return error.isEmpty() && status >= 200 && status < 300; }
};

struct HttpsDownloadLimits
{
    qint64 maxBytes = qint64(1) << 30;
    // The longest wait for the next bytes (connecting included); a slow but
    // steady transfer is never cut.
    int stallMs = 30000;
};

class HttpsClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 15000;
    static constexpr qint64 kDefaultMaxBytes = 1024 * 1024;
    static constexpr int kMaxRedirects = 5;

    using Done = std::function<void(const HttpsReply&)>;

    explicit HttpsClient(QObject* parent = nullptr);
    ~HttpsClient() override;

    // done runs once on this object's thread, never inside the call, also
    // for a refused address.
    void get(const QUrl& url, Done done, int timeoutMs = kDefaultTimeoutMs, qint64 maxBytes = kDefaultMaxBytes);
    // A GET that stops at the headers of the answer after the redirects: its
    // status and finalUrl, no body (so the size of the page does not matter).
    void resolve(const QUrl& url, Done done, int timeoutMs = kDefaultTimeoutMs);
    void post(const QUrl& url, const QByteArray& body, const QByteArray& contentType, Done done,
              int timeoutMs = kDefaultTimeoutMs);

    // receivedBytes of expectedBytes (-1 while no length was announced):
    // first 0 when the answer's headers came, then after each piece.
    using Progress = std::function<void(qint64 receivedBytes, qint64 expectedBytes)>;
    using Downloaded = std::function<void(const HttpsDownload&)>;

    // A GET whose body streams into a new ".part" file of the run's
    // temporary tree (one per call); an answer of status 400 or more, one
    // larger than limits.maxBytes (announced or received), a stall, a refused
    // address or redirect fails and removes that file. progress (optional)
    // and done run on this object's thread, done once and never inside the
    // call (not at all when this client is destroyed first); with a failure
    // progress stops where it was.
    void download(const QUrl& url, Downloaded done, Progress progress = {},
                  const HttpsDownloadLimits& limits = HttpsDownloadLimits());
    // Stops every download of this client; each reports "cancelled".
    void cancelDownloads();

    // An https address with a host.
    static bool isAcceptedAddress(const QUrl& url);

private:
    void track(QNetworkReply* reply, Done done, int timeoutMs, qint64 maxBytes, bool headersOnly = false);
    bool refuse(const QUrl& url, const Done& done);

    QNetworkAccessManager* m_manager;
    QList<QPointer<QObject>> m_downloads; // their states, which live as long as their replies
};
