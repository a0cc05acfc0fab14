#pragma once

// The D-Bus connections the desktop services talk over: the session and
// system buses, or, in tests, named connections to private buses. Main thread.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

namespace DesktopBus {

QDBusConnection sessionBus();
QDBusConnection systemBus();

// Routes the desktop services over the named connections (made with
// QDBusConnection::connectToBus); empty names go back to the real buses.
void setConnectionNames(const QString& sessionName, const QString& systemName);

// A call of the login manager (org.freedesktop.login1.Manager, system bus).
QDBusMessage loginManagerCall(const QString& method);

// Whether the service runs on the connection or can be started there.
bool hasService(const QDBusConnection& connection, const QString& service);

} // namespace DesktopBus
