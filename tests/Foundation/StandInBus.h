#pragma once

// Private D-Bus daemons standing in for the session and system buses, and
// stand-in services on them that record each call. Foundation's desktop
// services are switched over to the private buses for the test suite; the
// stand-ins answer from a thread of their own, since the code under test
// blocks on its calls.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class PrivateBus;

struct Call
{
    QString member;
    QVariantList arguments;
    QString path;
    QString interface;
};

// One object (with SubPath: a tree of objects) of a stand-in service.
class StandIn : public QDBusVirtualObject
{
public:
    using Answer = std::function<QDBusMessage(const QDBusMessage&)>;

    explicit StandIn(Answer answer);

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString&) const override { return {}; }

    QList<Call> calls() const;
    QStringList members() const;

private:
    Answer m_answer;
    mutable QMutex m_mutex;
    QList<Call> m_calls; // guarded by m_mutex
};

class StandInBusTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Registers a stand-in for the service at the path (and below it with subPath).
    StandIn* serve(const QDBusConnection& bus, const QString& service, const QString& path,
                   StandIn::Answer answer, bool subPath = false);
    void withdrawStandIns();

    // The login manager on the system bus: Inhibit hands out the write end of
    // a pipe whose read end the test watches; PowerOff answers with
    // powerOffError when set.
    StandIn* serveLogin(const QString& powerOffError = {});
    // Whether every writer of the last inhibit pipe has closed its end.
    bool inhibitPipeClosed() const;

    static QDBusConnection sessionBus() { return QDBusConnection(QStringLiteral("standin-session")); }
    static QDBusConnection systemBus() { return QDBusConnection(QStringLiteral("standin-system")); }

private:
    struct Registration
    {
        QString connection;
        QString service;
        QString path;
    };
    std::vector<Registration> m_registered;
    std::vector<std::unique_ptr<StandIn>> m_standIns;
    std::atomic<int> m_inhibitReadEnd{-1};

    static std::unique_ptr<PrivateBus> s_session;
    static std::unique_ptr<PrivateBus> s_system;
    static std::unique_ptr<QThread> s_thread;
};
