#pragma once

// The application's one way onto the network: HTTPS GET and POST,
// asynchronous, each request with a time limit and a size limit. Plain
// http:// addresses and redirects that leave HTTPS are refused; certificates
// are verified against the system's authorities, plus, for tests only, the
// PEM file named by the environment variable BRENNOW_TEST_EXTRA_CA (so tests
// serve HTTPS on loopback). Lives on the thread that made it and needs that
// thread's event loop.

#include <QByteArray>
#include <QObject>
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

    // An https address with a host.
    static bool isAcceptedAddress(const QUrl& url);

private:
    void track(QNetworkReply* reply, Done done, int timeoutMs, qint64 maxBytes, bool headersOnly = false);
    bool refuse(const QUrl& url, const Done& done);

    QNetworkAccessManager* m_manager;
};
