/*
 * Turns a system event code into a blocking request to the login manager on the system bus;
 * kAEShutDown is the one code handled. The result is 0 when the call is answered without an error,
 * otherwise a code that tells an unreachable service from a refusal. Failures are logged here
 * before the code is returned.
 */
#include "Foundation/SystemEvents.h"

#include "DesktopBus.h"

#include "Quillon/OY_Logger.h"

#include <QDBusError>
#include <QDBusMessage>

namespace {

// PowerOff(interactive) waits while the desktop asks the user for
// authorisation; give them time to answer.
constexpr int kPowerOffTimeoutMs = 120000;

// Blocks the calling thread until the reply comes, for up to two minutes.
int powerOff()
{
    QDBusConnection system = DesktopBus::systemBus();
    if (!system.isConnected()) {
        OY_Logger::share().logError(QStringLiteral("Power off: the system bus cannot be reached."));
        return kSystemEventUnreachable;
    }
    const QDBusMessage reply = system.call(DesktopBus::loginManagerCall(QStringLiteral("PowerOff")) << true,
                                           QDBus::Block, kPowerOffTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return 0;
    OY_Logger::share().logError(QStringLiteral("Power off failed: %@ %@"), reply.errorName(),
                                reply.errorMessage());
    const QDBusError::ErrorType error = QDBusError(reply).type();
    // These errors mean that no service answered; other errors, such as denied authorisation,
    // count as a refusal.
    const bool unreachable = error == QDBusError::ServiceUnknown || error == QDBusError::NoReply ||
                             error == QDBusError::Timeout || error == QDBusError::Disconnected ||
                             error == QDBusError::NoServer;
    return unreachable ? kSystemEventUnreachable : kSystemEventRefused;
}

} // namespace

int SendAppleEventToSystemProcess(quint32 eventId)
{
    if (eventId == kAEShutDown)
        return powerOff();
    OY_Logger::share().logError(QStringLiteral("System event %d is not handled."), eventId);
    return kSystemEventNotHandled;
}
