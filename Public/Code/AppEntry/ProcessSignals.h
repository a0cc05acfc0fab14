#pragma once

// Signals of the process.
//
// SIGTERM and SIGINT become a normal quit: the handler only writes a byte to a
// pipe, and the main loop, woken by it, calls the quit function, so that
// the usual shutdown (run folder removed) happens on the main thread.
//
// Fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) write a crash
// report file (the signal, the application's name and version, a backtrace)
// and one error line to the log file and stderr, with async-signal-safe calls
// only; then the signal is raised again with its default action so the
// process still dies of it (and leaves a core where the system keeps them).
// Everything the handler needs (open files, names, the report's path) is
// made at installation, so the handler neither allocates nor formats.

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

struct FatalSignalReport
{
    // The file the error line is appended to (kept open from now on); may be empty.
    QString logPath;
    // The error line: "<linePrefix> <signal number> (<signal name>)".
    QString linePrefix;
    // The folder the report file goes into, made beforehand (reports hold
    // paths: keep it private); empty: no report file.
    QString reportFolder;
    QString applicationName;
    QString version;
};

// Main thread, at start-up. Calling it again replaces the names and paths.
void installFatalSignalHandlers(const FatalSignalReport& report);

// The file a fatal signal of this process would write: "<folder>/<UTC start
// time>-<pid>.crash". Empty before installation or without a folder.
QString crashReportPath();

// Where reports wait for the next start: <logs folder>/Crashes.
QString crashReportFolder();

} // namespace ProcessSignals
