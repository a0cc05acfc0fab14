#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace TestEnvironment {

// The private home of this test process: XDG_CONFIG_HOME, XDG_CACHE_HOME,
// XDG_DATA_HOME and XDG_STATE_HOME all point below it, so tests never touch
// the user's own settings, caches or logs.
QString homeDir();

// A new empty folder below homeDir(), removed with it.
QString makeScratchDir(const QString& name);

// Source tree, for tools and data the tests call (tests/...).
QString sourceDir();

// Runs the main thread's event loop until done() holds or timeoutMs passed;
// false on time-out.
bool processEventsUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Asks done() every pollMs from any thread, running no events, until it
// holds or timeoutMs passed; false on time-out. For threads without an event
// loop, and for a hold: EXPECT_FALSE(waitUntil(changed, ms)).
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000, int pollMs = 10);

// A whole file's bytes; empty when it cannot be read.
QByteArray readFile(const QString& path);

// Writes bytes as the whole file; false unless all were written.
bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace TestEnvironment
