#pragma once

// One outside program run as a child process: an absolute program path and an
// argument list, never a shell. Standard output and standard error are split
// into lines (a line ends at \n, \r or \r\n, since progress tools rewrite their
// line with \r) and handed to callbacks; the last bytes of each stream are kept
// for the log.
//
// Threads
// - start() spawns the child and one reader thread per process; the reader
//   calls the line handlers, writes the fed standard input and reaps the child.
//   No Qt event loop is needed anywhere, so queues and workers may use it.
// - pid(), isRunning(), waitForFinished(), terminate() and the results are
//   thread-safe; terminate() may be called while another thread waits.
// - Handlers are set before start() and must not call waitForFinished() on or
//   destroy their own process (terminate() is fine). A throwing handler is logged.
// - The destructor terminates a child still running and reaps it; no zombie is
//   left and no descriptor of this process leaks into the child.

#include "Host/Result.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Host {

// Options of ChildProcess::start() and ChildProcess::run().
struct ChildProcessOptions
{
    QString workingFolder;              // empty: this process's current folder
    QMap<QString, QString> environment; // added to, or replacing, the inherited variables
    // Written to the child's standard input, which is then closed. Without
    // it standard input is /dev/null.
    std::optional<QByteArray> standardInput;
    // A file read as the child's standard input (instead of standardInput),
    // and a file (created or truncated) that receives its standard output,
    // for tools that stream binary data through them; such output is then
    // not handed to the line callbacks.
    QString standardInputFile;
    QString standardOutputFile;
    qsizetype keptBytes = 64 * 1024; // per stream, for outputTail() / errorTail()
};

// What ChildProcess::run() returns.
struct ChildProcessRunResult
{
    int exitCode = -1; // -1 when the child was ended by a signal
    bool crashed = false;
    QString output;      // kept standard output (raw text, line ends included)
    QString errorOutput; // kept standard error
};

class ChildProcess
{
public:
    enum ErrorCode {
        InvalidProgram = 1, // not absolute, missing, not an executable file
        InvalidArgument,    // an argument or environment entry the kernel cannot pass
        InvalidWorkingFolder,
        StartFailed,
        AlreadyStarted, // a ChildProcess runs one child
        TimedOut,       // run() only
    };
    static constexpr const char* errorDomain = "ChildProcess";

    // Sent after SIGTERM when the child has not ended within this time.
    static constexpr int terminateGraceMs = 2000;

    using Options = ChildProcessOptions;
    using RunResult = ChildProcessRunResult;

    // One line without its line end. Called on the reader thread.
    using LineHandler = std::function<void(const QString& line)>;

    ChildProcess();
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Optional; set before start().
    void setOutputLineHandler(LineHandler handler);
    void setErrorLineHandler(LineHandler handler);

    // Checks the program and its arguments, then spawns the child. Nothing runs
    // when an error is returned.
    Result<void> start(const QString& program, const QStringList& arguments, const Options& options = {});

    // The child's pid: 0 before start(); kept after the end for logs (signal the
    // child only through terminate(), which knows when the pid is no longer ours).
    qint64 pid() const;
    bool isRunning() const;  // started and its end not yet seen
    bool isFinished() const; // ended, reaped, and all its output handled

    // Waits until isFinished() or timeoutMs passed (negative: no limit). False on
    // timeout, before start(), and when called from this process's own handler.
    bool waitForFinished(int timeoutMs = -1);

    // SIGTERM now, SIGKILL after terminateGraceMs if the child still runs.
    // Returns at once; any thread; nothing happens once the child has ended.
    void terminate();

    // Valid once finished.
    int exitCode() const;   // the exit status, or -1 when ended by a signal
    bool crashed() const;   // ended by a signal (also after terminate())
    int exitSignal() const; // the signal, or 0

    // The last Options::keptBytes of each stream, decoded as UTF-8. Any thread.
    QString outputTail() const;
    QString errorTail() const;

    // Runs a short tool to its end. A non-zero exit is a result, not an error;
    // starting failures and running past timeoutMs (negative: no limit; the
    // child is then terminated) are errors.
    static Result<RunResult> run(const QString& program, const QStringList& arguments,
                                 const Options& options = {}, int timeoutMs = 60000);

private:
    struct Impl;
    std::shared_ptr<Impl> d; // shared with the reader thread
};

} // namespace Host
