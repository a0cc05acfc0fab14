#pragma once

// Events sent to the operating system on the user's behalf. Main thread.

#include <QtGlobal>

// Event identifiers as the classic four-character constants ('shut' is
// 's' << 24 | 'h' << 16 | 'u' << 8 | 't').
inline constexpr quint32 kAEShutDown = 0x73687574; // 'shut'

// Statuses besides 0 (success).
inline constexpr int kSystemEventNotHandled = -1708; // no such event here
inline constexpr int kSystemEventUnreachable = -609; // the system bus or the login manager cannot be reached
inline constexpr int kSystemEventRefused = -1743;    // the login manager refused (not permitted, cancelled)

// Sends the event to the system. kAEShutDown asks the login manager
// (org.freedesktop.login1 on the system bus) to power the computer off,
// interactively, so that the desktop may ask for authorisation. Gives 0 when
// the request was accepted, otherwise one of the statuses above; every other
// identifier gives kSystemEventNotHandled. Blocks until the manager answers.
int SendAppleEventToSystemProcess(quint32 eventId);
