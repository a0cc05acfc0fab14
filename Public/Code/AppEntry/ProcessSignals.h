#pragma once

// Signals of the process.
//
// SIGTERM and SIGINT become a normal quit: the handler only writes a byte to a
// pipe, and the main loop, woken by it, calls the quit function, so that
// the usual shutdown (run folder removed) happens on the main thread.
//
// Fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) write one error
// line to the log file and stderr with async-signal-safe calls only, then the
// signal is raised again with its default action so the process still dies
// of it (and leaves a core where the system keeps them).

#include <QObject>

#include <functional>

class QSocketNotifier;

class QuitSignals : public QObject
{
    Q_OBJECT
public:
    // quit runs on the main thread after SIGTERM or SIGINT.
    explicit QuitSignals(std::function<void()> quit, QObject* parent = nullptr);
    ~QuitSignals() override;

private:
    std::function<void()> m_quit;
    QSocketNotifier* m_notifier = nullptr;
};

namespace ProcessSignals {
// The line written at a fatal signal: "<prefix> <signal number>".
// logPath: the file appended to (kept open from now on); may be empty.
void installFatalSignalHandlers(const QString& logPath, const QString& prefix);
} // namespace ProcessSignals
