#include "SingleInstance.h"

#include "Host/Bundle.h"
#include "Host/Paths.h"
#include "Quillon/OY_Logger.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QFile>
#include <QScopeGuard>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int kHandOverTimeoutMs = 3000;
constexpr qsizetype kMaxMessageBytes = 1 << 20;

QString runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    QDir().mkpath(Host::Paths::cacheFolder());
    return Host::Paths::cacheFolder();
}

} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath()
{
    return QDir(runtimeFolder())
        .filePath(Host::Bundle::mainBundle().bundleIdentifier() + QStringLiteral(".%1.socket").arg(getuid()));
}

bool SingleInstance::handOver(const QStringList& arguments)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(kHandOverTimeoutMs))
        return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << arguments;
    socket.write(message);
    if (!socket.waitForBytesWritten(kHandOverTimeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kHandOverTimeoutMs);
    return true;
}

bool SingleInstance::claimOrHandOver(const QStringList& arguments)
{
    const QString path = socketPath();
    // Held until this start listens or has handed over; the system drops it
    // with the process, so a killed start leaves nothing to go stale.
    const int lockFd = open(QFile::encodeName(path + QStringLiteral(".lock")).constData(),
                            O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lockFd >= 0)
        flock(lockFd, LOCK_EX);
    const auto unlock = qScopeGuard([lockFd] {
        if (lockFd >= 0)
            close(lockFd);
    });
    if (handOver(arguments))
        return false;
    // Nobody answers: a socket file left by a killed run is removed.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        OY_Logger::share().logError(QStringLiteral("Cannot listen on %@: %@"), path, m_server->errorString());
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = m_server->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readChannelFinished, this, [this, client] {
                const QByteArray bytes = client->readAll();
                if (bytes.size() > kMaxMessageBytes)
                    return;
                QDataStream in(bytes);
                QStringList received;
                in >> received;
                if (in.status() == QDataStream::Ok)
                    emit argumentsReceived(received);
            });
        }
    });
    return true;
}
