/*
 * Passes the arguments of a later start to the copy already running for the same user.
 * claimOrHandOver() takes a file lock, offers the arguments to the sockets it finds and returns
 * false once they are delivered; otherwise it returns true and, where it can, listens itself. The
 * running copy collects each connection in readClient() and emits argumentsReceived().
 * handOverMessage() and readClient() share one message format and must change together. A true
 * result does not promise a listening socket: listeningPath() tells.
 */
#include "SingleInstance.h"

#include "Host/Bundle.h"
#include "Host/Paths.h"
#include "Quillon/OY_Logger.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>

#include <memory>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Applies to each single wait, not to the hand-over as a whole.
constexpr int kHandOverTimeoutMs = 3000;
constexpr quint32 kHandOverMagic = 0x42524831; // "BRH1"
// The usual path and a few beside it, for when something else sits there.
constexpr int kSocketPathChoices = 8;

// Two starts find each other only if both arrive at the same folder, since the lock and the
// sockets lie in it.
QString runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    QDir().mkpath(Host::Paths::cacheFolder());
    return Host::Paths::cacheFolder();
}

QString socketPathChoice(const QString& usual, int index)
{
    return index == 0 ? usual : usual + QStringLiteral("-%1").arg(index);
}

enum class SocketPathState { Free, Socket, Other };

SocketPathState socketPathState(const QString& path)
{
    struct stat status;
    // lstat() looks at a link itself, so a link counts as Other even if it points to a socket. So
    // does a path that cannot be examined, for example for lack of permission.
    if (lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT ? SocketPathState::Free : SocketPathState::Other;
    return S_ISSOCK(status.st_mode) ? SocketPathState::Socket : SocketPathState::Other;
}

void setHandOverStreamVersion(QDataStream& stream)
{
    // A fixed version lets two copies built with different Qt releases read each other's messages.
    stream.setVersion(QDataStream::Qt_6_4);
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent)
{}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath()
{
    // The user id keeps users apart where they share a folder.
    return QDir(runtimeFolder())
        .filePath(Host::Bundle::mainBundle().bundleIdentifier() + QStringLiteral(".%1.socket").arg(getuid()));
}

QString SingleInstance::listeningPath() const
{
    return m_server && m_server->isListening() ? m_server->fullServerName() : QString();
}

QByteArray SingleInstance::handOverMessage(const QList<QByteArray>& arguments, int* leftOut)
{
    // QDataStream's sizes: magic, count left out, list length, then each
    // argument as a length and its bytes.
    qsizetype size = 3 * sizeof(quint32);
    QList<QByteArray> fitting;
    for (const QByteArray& argument : arguments) {
        // Two arguments of 10 bytes give 12 + 14 + 14 = 40 bytes. The first one that does not fit
        // ends the list, even if a later one would, so what arrives is an unbroken beginning.
        size += sizeof(quint32) + argument.size();
        if (size > kMaxMessageBytes)
            break;
        fitting << argument;
    }
    const int omitted = int(arguments.size() - fitting.size());
    if (leftOut)
        *leftOut = omitted;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    setHandOverStreamVersion(out);
    out << kHandOverMagic << qint32(omitted) << fitting;
    return message;
}

SingleInstance::HandOver SingleInstance::handOver(const QString& path, const QByteArray& message)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kHandOverTimeoutMs))
        return HandOver::NoListener;
    socket.write(message);
    // The time starts afresh after each partial write, so a slow reader is not given up while it
    // keeps reading.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(kHandOverTimeoutMs))
            return HandOver::Stalled;
    // Closing marks the end of the message, which the reader waits for. Delivered therefore means
    // written and closed, not accepted: the reader may still refuse it.
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kHandOverTimeoutMs);
    return HandOver::Delivered;
}

bool SingleInstance::claimOrHandOver(const QList<QByteArray>& arguments)
{
    const QString usual = socketPath();
    // Held until this start listens or has handed over; the system drops it
    // with the process, so a killed start leaves nothing to go stale.
    const int lockFd = open(QFile::encodeName(usual + QStringLiteral(".lock")).constData(),
                            O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    // Waits while another start holds the lock; otherwise two starts at once could both find no
    // listener and both claim the socket. If the lock file cannot be opened, the start goes on
    // without it.
    if (lockFd >= 0)
        flock(lockFd, LOCK_EX);
    // Closing the descriptor releases the lock, on whichever return is taken.
    const auto unlock = qScopeGuard([lockFd] {
        if (lockFd >= 0)
            close(lockFd);
    });
    int leftOut = 0;
    const QByteArray message = handOverMessage(arguments, &leftOut);
    // Every choice is tried: the copy that runs may sit on any of them.
    QString chosen;
    // With a plain file on the usual path and a running copy on "-1", index 0 is logged and passed
    // over, and index 1 takes the arguments.
    for (int i = 0; i < kSocketPathChoices; ++i) {
        const QString path = socketPathChoice(usual, i);
        switch (socketPathState(path)) {
        case SocketPathState::Socket:
            switch (handOver(path, message)) {
            case HandOver::Delivered:
                if (leftOut > 0)
                    OY_Logger::share().logError(
                        QStringLiteral(
                            "Handed over %d of %d arguments: the rest is over the hand-over's limit"),
                        int(arguments.size()) - leftOut, int(arguments.size()));
                return false;
            case HandOver::Stalled:
                // A copy runs but does not read: its socket stays, and this
                // start goes on alone rather than lose its arguments.
                OY_Logger::share().logError(
                    QStringLiteral("The copy on %@ took no hand-over; starting alone"), path);
                return true;
            case HandOver::NoListener:
                // Nobody answers: a socket left by a killed run.
                if (chosen.isEmpty() && unlink(QFile::encodeName(path).constData()) == 0)
                    chosen = path;
                break;
            }
            break;
        case SocketPathState::Free:
            if (chosen.isEmpty())
                chosen = path;
            break;
        case SocketPathState::Other:
            // Not ours to remove: the user's file or folder stays as it is.
            OY_Logger::share().logError(QStringLiteral("%@ is not a socket: left as it is"), path);
            break;
        }
    }
    if (chosen.isEmpty()) {
        OY_Logger::share().logError(QStringLiteral("No free path for the single-instance socket beside %@"),
                                    usual);
        // The program starts all the same, but later starts cannot reach it.
        return true;
    }
    if (chosen != usual)
        OY_Logger::share().logInfo(QStringLiteral("Listening on %@ instead of %@"), chosen, usual);
    m_server = new QLocalServer(this);
    // Limits connections to the same user; it has to be set before listen() to take effect.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(chosen)) {
        OY_Logger::share().logError(QStringLiteral("Cannot listen on %@: %@"), chosen,
                                    m_server->errorString());
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so all are taken until none is
        // left.
        while (QLocalSocket* client = m_server->nextPendingConnection())
            readClient(client);
    });
    return true;
}

void SingleInstance::readClient(QLocalSocket* client)
{
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    // Shared by both handlers below, and freed when the last of them goes with the client.
    auto received = std::make_shared<QByteArray>();
    // Adds what has arrived and returns false once the limit is passed. The check at the top keeps
    // a refused client from being read or logged again if more signals follow abort().
    auto take = [client, received] {
        if (received->size() > kMaxMessageBytes)
            return false;
        received->append(client->readAll());
        if (received->size() <= kMaxMessageBytes)
            return true;
        OY_Logger::share().logError(QStringLiteral("A hand-over over %d bytes was refused"),
                                    int(kMaxMessageBytes));
        client->abort();
        return false;
    };
    connect(client, &QLocalSocket::readyRead, this, take);
    // The data may come in pieces, so it is parsed only when the sender has closed; take() first
    // fetches what is still unread.
    connect(client, &QLocalSocket::readChannelFinished, this, [this, received, take] {
        if (!take())
            return;
        QDataStream in(*received);
        setHandOverStreamVersion(in);
        quint32 magic = 0;
        qint32 leftOut = 0;
        QList<QByteArray> arguments;
        in >> magic >> leftOut >> arguments;
        // The status is not Ok when the data ends early or is malformed; nothing is emitted then.
        if (in.status() != QDataStream::Ok || magic != kHandOverMagic) {
            OY_Logger::share().logError(
                QStringLiteral("A hand-over that cannot be read was dropped (%d bytes)"),
                int(received->size()));
            return;
        }
        if (leftOut > 0)
            OY_Logger::share().logError(
                QStringLiteral("A later start left out %d argument(s) over the hand-over's limit; %d came"),
                int(leftOut), int(arguments.size()));
        // Emitted for an empty list too, so a later start without arguments is noticed as well.
        emit argumentsReceived(arguments);
    });
}
