#pragma once

// A small HTTPS server on 127.0.0.1 for the network tests: a certificate
// from a CA made with the openssl tool, that CA named to the application
// through BRENNOW_TEST_EXTRA_CA, and a handler that answers each request.
// Main thread (it runs on the test's event loop).

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslServer>
#include <QString>
#include <QUrl>

#include <functional>

class LoopbackHttps : public QObject
{
public:
    struct Request
    {
        QByteArray method;
        QString path; // with its query
        QByteArray body;
    };
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QByteArray location; // a redirect's target
        bool silent = false; // never answer
        // Only this many bytes of the body, after headers announcing all of
        // it, and then nothing more on an open connection; < 0: all of it.
        qsizetype stallAfterBytes = -1;
        bool withoutLength = false; // no Content-Length: the body ends with the connection
    };
    using Handler = std::function<Answer(const Request&)>;

    explicit LoopbackHttps(Handler handler = {});
    ~LoopbackHttps() override;

    // "https://127.0.0.1:<port><path>".
    QUrl url(const QString& path) const;
    QString hostAndPort() const;
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    const QList<Request>& requests() const { return m_requests; }

    // The CA file (made once per process).
    static QString caFile();

private:
    void serve(QSslSocket* socket);

    QSslServer m_server;
    Handler m_handler;
    QList<Request> m_requests;
};
