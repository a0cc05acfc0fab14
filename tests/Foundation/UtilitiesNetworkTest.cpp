// The address resolution, against a small HTTP server on the loopback.

#include "Foundation/GolobFun.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>

namespace {

// Answers "/ok" with 200, "/moved" with a redirect to "/ok" and anything
// else with 404; counts the requests per path.
class StandInServer : public QTcpServer
{
public:
    // One newConnection signal can stand for several waiting connections, hence the inner loop.
    // The socket is the context of its own handlers, so they end with it, and deleteLater frees it
    // once the peer is gone.
    StandInServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    // The port is known only after listen() has succeeded, so ask for the address after that.
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    int requests(const QByteArray& path) const { return m_counts.value(path); }

private:
    // A request may arrive in pieces, so bytes are gathered per socket until the blank line that
    // ends the headers. Only then is it counted and answered, once.
    void answer(QTcpSocket* socket)
    {
        m_pending[socket] += socket->readAll();
        const QByteArray request = m_pending[socket];
        if (!request.contains("\r\n\r\n"))
            return;
        m_pending.remove(socket);
        // "GET /ok HTTP/1.1" split at spaces has "/ok" at index 1. value() gives an empty path for
        // a malformed line instead of failing.
        const QByteArray path = request.split(' ').value(1);
        ++m_counts[path];
        QByteArray reply;
        if (path == "/ok")
            reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        else if (path == "/moved")
            reply = "HTTP/1.1 302 Found\r\nLocation: /ok\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        else
            reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        socket->write(reply);
        // Closes only after the reply has been written out.
        socket->disconnectFromHost();
    }

    QHash<QTcpSocket*, QByteArray> m_pending;
    QHash<QByteArray, int> m_counts;
};

// Collects answers even if the block is called on another thread. The count rises after the text
// is stored, so whoever sees calls == 1 finds the answer there. The block keeps a pointer to this
// object, which must therefore outlive the request.
struct Outcome
{
    QMutex mutex;
    QStringList answers;
    std::atomic<int> calls{0};

    std::function<void(const QString&)> block()
    {
        return [this](const QString& answer) {
            QMutexLocker lock(&mutex);
            answers << answer;
            ++calls;
        };
    }
    QString first()
    {
        QMutexLocker lock(&mutex);
        return answers.value(0);
    }
};

TEST(UtilityNetwork, AnswersTheFinalAddressOrTheErrorText)
{
    StandInServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));

    Outcome ok;
    GolobFun::nqpResponstString(server.base() + QStringLiteral("/ok"), ok.block());
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return ok.calls == 1; }, 20000));
    EXPECT_EQ(ok.first(), server.base() + QStringLiteral("/ok"));

    Outcome moved;
    GolobFun::nqpResponstString(server.base() + QStringLiteral("/moved"), moved.block());
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return moved.calls == 1; }, 20000));
    // The redirect names only "/ok", so the answer shows it was resolved against the server's
    // address.
    EXPECT_EQ(moved.first(), server.base() + QStringLiteral("/ok"));

    // Not 200: asked a second time, then the error text.
    Outcome missing;
    GolobFun::nqpResponstString(server.base() + QStringLiteral("/missing"), missing.block());
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return missing.calls == 1; }, 20000));
    EXPECT_EQ(missing.first(), QStringLiteral("___RError____RError__RError"));
    EXPECT_EQ(server.requests("/missing"), 2);
}

TEST(UtilityNetwork, NoRequestForTextThatIsNoAddress)
{
    Outcome none;
    for (const QString& text : {QString(), QStringLiteral("not an address"), QStringLiteral("http://[::1")})
        GolobFun::nqpResponstString(text, none.block());
    // Here the wait is meant to run out: the block must stay silent for each of the three texts,
    // with not even the error text delivered.
    EXPECT_FALSE(TestEnvironment::waitUntil([&] { return none.calls > 0; }, 300));
}

} // namespace
