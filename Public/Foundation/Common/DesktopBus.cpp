/*
 * Chooses the bus connections for the desktop services and checks whether a service can be
 * reached. The names are read again on each request, so setConnectionNames() affects later
 * requests but not connections already handed out.
 */
#include "DesktopBus.h"

#include <QDBusConnectionInterface>

namespace {
QString g_sessionName;
QString g_systemName;
} // namespace

namespace DesktopBus {

QDBusConnection sessionBus()
{
    return g_sessionName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(g_sessionName);
}

QDBusConnection systemBus()
{
    return g_systemName.isEmpty() ? QDBusConnection::systemBus() : QDBusConnection(g_systemName);
}

void setConnectionNames(const QString& sessionName, const QString& systemName)
{
    g_sessionName = sessionName;
    g_systemName = systemName;
}

QDBusMessage loginManagerCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                          QStringLiteral("/org/freedesktop/login1"),
                                          QStringLiteral("org.freedesktop.login1.Manager"), method);
}

bool hasService(const QDBusConnection& connection, const QString& service)
{
    if (!connection.isConnected())
        return false;
    QDBusConnectionInterface* bus = connection.interface();
    if (!bus)
        return false;
    // A failed query yields false here and falls through to the second question. A service that
    // isn't running still counts if the bus can start it, since the first call to it will do so.
    if (bus->isServiceRegistered(service).value())
        return true;
    const QDBusReply<QStringList> activatable = bus->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(service);
}

} // namespace DesktopBus
