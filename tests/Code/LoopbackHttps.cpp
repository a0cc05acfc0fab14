/*
 * Runs a small HTTPS server on the loopback address, so that tests can exercise real TLS
 * connections without a network. The first use creates a throwaway certificate authority and a
 * server certificate with the openssl tool, and all servers in the process share them. Each
 * connection collects bytes until a request is complete, records it, asks the handler for an
 * answer and writes that back, or deliberately stalls. Everything after construction is driven by
 * signals, so the owning thread must run an event loop.
 */
#include "LoopbackHttps.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

#include <stdexcept>

namespace {

// Blocks until the tool ends. A missing program, a run of over 60 seconds or a non-zero exit code
// all throw. Relative file names in the arguments resolve against folder.
void openssl(const QStringList& arguments, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        throw std::runtime_error("openssl failed: " + process.readAllStandardError().toStdString());
}

QString certificateFolder()
{
    // A static local runs its initialiser once, even with several threads. If openssl throws, the
    // static stays uninitialised and the next call tries again.
    static const QString folder = [] {
        const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("loopback-tls"));
        // -nodes leaves the private keys unencrypted, so they can be loaded without a passphrase.
        const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                    + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                  QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                  QStringLiteral("-subj"), QStringLiteral("/CN=Loopback Test CA")},
                dir);
        openssl(QStringList{QStringLiteral("req")} + ec
                    + QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                                  QStringLiteral("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
                dir);
        // Clients connect to an IP address, which is matched against the IP entry in
        // subjectAltName. The file must exist before the signing step below reads it.
        TestEnvironment::writeFile(dir + QStringLiteral("/ext.cnf"),
                                   "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
        openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                 QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                 QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.pem"),
                 QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("ext.cnf")},
                dir);
        return dir;
    }();
    return folder;
}

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Status";
    }
}

} // namespace

QString LoopbackHttps::caFile()
{
    return certificateFolder() + QStringLiteral("/ca.pem");
}

// Publishes the CA path in an environment variable for the whole process, where it remains after
// the server is gone. The key is read as QSsl::Ec to match the generated type; another algorithm
// would give a null key.
LoopbackHttps::LoopbackHttps(Handler handler)
    : m_handler(std::move(handler))
{
    const QString folder = certificateFolder();
    qputenv("BRENNOW_TEST_EXTRA_CA", caFile().toLocal8Bit());
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate::fromPath(folder + QStringLiteral("/server.pem")).value(0));
    QFile key(folder + QStringLiteral("/server.key"));
    key.open(QIODevice::ReadOnly);
    config.setPrivateKey(QSslKey(&key, QSsl::Ec));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(config);
    // One signal may stand for several waiting connections, so the queue is drained each time.
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (m_server.hasPendingConnections())
            serve(static_cast<QSslSocket*>(m_server.nextPendingConnection()));
    });
    // No port is given, so the system picks a free one, and hostAndPort() is meaningful only after
    // this call.
    m_server.listen(QHostAddress::LocalHost);
}

LoopbackHttps::~LoopbackHttps() = default;

QString LoopbackHttps::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort());
}

QUrl LoopbackHttps::url(const QString& path) const
{
    // path is appended directly and must start with a slash. Passing both strings to one arg()
    // call keeps a percent sequence in path from being taken for a placeholder.
    return QUrl(QStringLiteral("https://%1%2").arg(hostAndPort(), path));
}

void LoopbackHttps::serve(QSslSocket* socket)
{
    // The shared buffer belongs to this connection and lives as long as the lambda that captures
    // it, since a request may arrive in several pieces.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
        // Without the header the length stays 0 and the request is complete at the blank line. For
        // "Content-Length: 12" the 15 characters of the name and colon are cut and "12" remains.
        qsizetype length = 0;
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer->size() < headerEnd + 4 + length)
            return;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        Request request{first.value(0), QString::fromUtf8(first.value(1)), buffer->mid(headerEnd + 4, length)};
        buffer->clear();
        m_requests.append(request);
        const Answer answer = m_handler ? m_handler(request) : Answer{};
        // The request is already recorded, but the socket stays open with no reply, which lets a
        // test provoke a client timeout.
        if (answer.silent)
            return;
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
        if (!answer.location.isEmpty())
            reply += "Location: " + answer.location + "\r\n";
        // Without a length, the client can recognise the end of the body only by the connection
        // closing.
        if (!answer.withoutLength)
            reply += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        reply += "Connection: close\r\n\r\n";
        // Zero or more stalls the reply: with a body of 100 bytes and a value of 10, the header
        // announces 100, 10 are sent and the connection stays open. A negative value sends
        // everything.
        if (answer.stallAfterBytes >= 0) {
            socket->write(reply + answer.body.left(answer.stallAfterBytes));
            return;
        }
        reply += answer.body;
        socket->write(reply);
        // Pending data is still written before the connection closes, and the disconnected signal
        // then deletes the socket.
        socket->disconnectFromHost();
    });
}
