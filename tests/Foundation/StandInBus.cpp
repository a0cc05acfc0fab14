#include "StandInBus.h"

#include "Common/DesktopBus.h"

#include "Host/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <QDBusUnixFileDescriptor>
#include <QMutexLocker>

#include <fcntl.h>
#include <unistd.h>

// A dbus-daemon of our own, with no activatable services, so that nothing of
// the machine's desktop answers.
class PrivateBus
{
public:
    explicit PrivateBus(const QString& name)
    {
        const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("bus-") + name);
        const QString config = folder + QStringLiteral("/bus.conf");
        // Both daemons use this policy, which lets a plain test process own names such as
        // org.freedesktop.login1.
        TestEnvironment::writeFile(
            config,
            QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                           "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:path=%1/socket</listen>"
                           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                .arg(folder)
                .toUtf8());
        // Set before the start, so that the line with the address cannot be missed. Later lines
        // are dropped, since only an empty m_address is filled.
        m_daemon.setOutputLineHandler([this](const QString& line) {
            QMutexLocker lock(&m_mutex);
            if (m_address.isEmpty())
                m_address = line.trimmed();
        });
        const auto started = m_daemon.start(QStringLiteral("/usr/bin/dbus-daemon"),
                                            {QStringLiteral("--config-file=") + config,
                                             QStringLiteral("--print-address"), QStringLiteral("--nofork")});
        // A failed start or a timeout is not reported here. The address stays empty, and SetUp()
        // makes each test fail on it.
        if (started)
            TestEnvironment::waitUntil([this] { return !address().isEmpty(); }, 10000);
    }

    QString address() const
    {
        QMutexLocker lock(&m_mutex);
        return m_address;
    }

private:
    mutable QMutex m_mutex;
    QString m_address; // guarded by m_mutex
    // Declared last and so destroyed first: its output handler uses the mutex and the address.
    Host::ChildProcess m_daemon;
};

std::unique_ptr<PrivateBus> StandInBusTest::s_session;
std::unique_ptr<PrivateBus> StandInBusTest::s_system;
std::unique_ptr<QThread> StandInBusTest::s_thread;

StandIn::StandIn(Answer answer) : m_answer(std::move(answer)) {}

bool StandIn::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    {
        // Recorded before the reply goes out, so a caller that has its answer also finds the call
        // in calls(). The lock ends before the answer function runs.
        QMutexLocker lock(&m_mutex);
        m_calls.append({message.member(), message.arguments(), message.path(), message.interface()});
    }
    connection.send(m_answer(message));
    return true;
}

QList<Call> StandIn::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

QStringList StandIn::members() const
{
    QStringList names;
    for (const Call& call : calls())
        names.append(call.member);
    return names;
}

void StandInBusTest::SetUpTestSuite()
{
    s_session = std::make_unique<PrivateBus>(QStringLiteral("session"));
    s_system = std::make_unique<PrivateBus>(QStringLiteral("system"));
    QDBusConnection::connectToBus(s_session->address(), QStringLiteral("app-session"));
    QDBusConnection::connectToBus(s_system->address(), QStringLiteral("app-system"));
    QDBusConnection::connectToBus(s_session->address(), QStringLiteral("standin-session"));
    QDBusConnection::connectToBus(s_system->address(), QStringLiteral("standin-system"));
    DesktopBus::setConnectionNames(QStringLiteral("app-session"), QStringLiteral("app-system"));
    s_thread = std::make_unique<QThread>();
    s_thread->start();
}

void StandInBusTest::TearDownTestSuite()
{
    DesktopBus::setConnectionNames({}, {});
    for (const char* name : {"app-session", "app-system", "standin-session", "standin-system"})
        QDBusConnection::disconnectFromBus(QLatin1String(name));
    s_thread->quit();
    // Destroying a QThread that still runs aborts the program, so its event loop must have ended
    // before the reset.
    s_thread->wait();
    s_thread.reset();
    s_system.reset();
    s_session.reset();
}

void StandInBusTest::SetUp()
{
    // A fatal failure in SetUp() makes gtest skip the test body, so no test runs against a missing
    // bus.
    ASSERT_FALSE(s_session->address().isEmpty());
    ASSERT_FALSE(s_system->address().isEmpty());
    ASSERT_TRUE(sessionBus().isConnected());
    ASSERT_TRUE(systemBus().isConnected());
}

void StandInBusTest::TearDown()
{
    withdrawStandIns();
    if (const int readEnd = m_inhibitReadEnd.exchange(-1); readEnd >= 0)
        ::close(readEnd);
}

// Unregisters the objects before freeing them. Pointers from serve() dangle afterwards. A second
// call finds both lists empty, so a test may withdraw its services before TearDown() does.
void StandInBusTest::withdrawStandIns()
{
    for (const auto& [connection, service, path] : m_registered) {
        QDBusConnection bus(connection);
        bus.unregisterObject(path);
        bus.unregisterService(service);
    }
    m_registered.clear();
    m_standIns.clear();
}

StandIn* StandInBusTest::serve(const QDBusConnection& bus, const QString& service, const QString& path,
                               StandIn::Answer answer, bool subPath)
{
    auto standIn = std::make_unique<StandIn>(std::move(answer));
    standIn->moveToThread(s_thread.get());
    QDBusConnection connection(bus);
    // The object is registered before the name, so whoever sees the service can already reach its
    // path. EXPECT is used because gtest's fatal assertions need a function returning void.
    EXPECT_TRUE(connection.registerVirtualObject(
        path, standIn.get(), subPath ? QDBusConnection::SubPath : QDBusConnection::SingleNode));
    EXPECT_TRUE(connection.registerService(service));
    m_registered.push_back({connection.name(), service, path});
    m_standIns.push_back(std::move(standIn));
    return m_standIns.back().get();
}

StandIn* StandInBusTest::serveLogin(const QString& powerOffError)
{
    return serve(systemBus(), QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                 [this, powerOffError](const QDBusMessage& call) {
                     if (call.member() == QLatin1String("Inhibit")) {
                         int ends[2];
                         if (pipe2(ends, O_CLOEXEC) != 0)
                             return call.createErrorReply(QDBusError::Failed, QStringLiteral("pipe"));
                         // Lets inhibitPipeClosed() poll: with a writer still open, read() fails
                         // at once instead of waiting.
                         fcntl(ends[0], F_SETFL, O_NONBLOCK);
                         // A further Inhibit replaces the watched pipe, and the former read end is
                         // closed here.
                         if (const int old = m_inhibitReadEnd.exchange(ends[0]); old >= 0)
                             ::close(old);
                         // Our own write end has to go as well, or the read end would not reach
                         // end of file when the client lets go.
                         const QDBusUnixFileDescriptor writeEnd(ends[1]); // takes a copy
                         ::close(ends[1]);
                         return call.createReply(QVariant::fromValue(writeEnd));
                     }
                     if (call.member() == QLatin1String("PowerOff") && !powerOffError.isEmpty())
                         return call.createErrorReply(powerOffError, QStringLiteral("refused"));
                     return call.createReply();
                 });
}

bool StandInBusTest::inhibitPipeClosed() const
{
    char byte;
    const int readEnd = m_inhibitReadEnd;
    // read() gives 0 at end of file, -1 while a writer is open and nothing was written. Before the
    // first Inhibit the descriptor is -1 and the answer is false.
    return readEnd >= 0 && ::read(readEnd, &byte, 1) == 0;
}
