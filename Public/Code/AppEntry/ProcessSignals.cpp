/*
 * Signal handlers receive no object to work on, so both signal paths here run on file-level state
 * that is filled in before the handlers are installed. For a quit, the byte in the pipe wakes a
 * socket notifier, which drains the pipe in the event loop and calls the stored function there.
 * For a fatal signal, the handler works from a path, texts, a descriptor and a stack prepared at
 * installation; it writes the report first, the log line second, and then lets the default action
 * end the process.
 */
#include "ProcessSignals.h"

#include "Host/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Read end, then write end; -1 until made. The pair stays open for the rest of the process, so a
// later QuitSignals uses it again.
int g_quitPipe[2] = {-1, -1};

void quitSignalHandler(int)
{
    // write() may change errno while the interrupted code is about to read it, so the old value is
    // put back.
    const int saved = errno;
    const char byte = 1;
    // The write end does not block: on a full pipe the write fails at once, and nothing is lost,
    // since the bytes already waiting wake the loop.
    [[maybe_unused]] const ssize_t n = write(g_quitPipe[1], &byte, 1);
    errno = saved;
}

// Made before any signal can arrive; read only by the handler.
int g_crashLogFd = -1;
char g_crashPrefix[256] = {};
size_t g_crashPrefixLength = 0;
// The report: its path and its fixed head ("Application: ...", "Version:
// ...", ...), both made at installation.
char g_crashReportPath[4096] = {};
char g_crashReportHead[1024] = {};
size_t g_crashReportHeadLength = 0;
// Set by the first thread that reaches the report and never cleared, not even by a new
// installation.
std::atomic_flag g_crashReportTaken = ATOMIC_FLAG_INIT;
// A stack overflow leaves no stack for the handler: it runs on this one
// (main thread only; sigaltstack is per thread).
alignas(16) char g_crashAltStack[64 * 1024];

// Loops because write() may take only part of the data or be interrupted. A negative descriptor
// writes nothing, so callers need not check whether the log file was opened.
void writeAll(int fd, const char* data, size_t length)
{
    while (fd >= 0 && length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n <= 0 && errno != EINTR)
            return;
        if (n > 0) {
            data += n;
            length -= size_t(n);
        }
    }
}

void writeCrashText(int fd, const char* text)
{
    writeAll(fd, text, std::strlen(text));
}

// Decimal digits without the C library's formatting (not async-signal-safe).
size_t crashDecimal(char* out, long value)
{
    // Digits come out lowest first and are turned round below: 139 is stored as 9, 3, 1 and copied
    // out as 1, 3, 9. A 64-bit value has at most 20 digits, so 24 bytes are enough.
    char digits[24];
    size_t count = 0;
    const bool negative = value < 0;
    // Negating as unsigned also works for the smallest long, whose positive counterpart does not
    // fit a long.
    unsigned long rest = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[count++] = char('0' + rest % 10);
        rest /= 10;
    } while (rest > 0);
    size_t length = 0;
    if (negative)
        out[length++] = '-';
    while (count > 0)
        out[length++] = digits[--count];
    // No terminator is written: callers must use the returned length.
    return length;
}

const char* crashSignalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

void writeCrashReport(int signalNumber)
{
    // One report per process, whichever thread fails first.
    if (g_crashReportPath[0] == '\0' || g_crashReportTaken.test_and_set())
        return;
    // O_EXCL: never through a link or over another run's report.
    const int fd = open(g_crashReportPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    // The flag is already set, so a report that cannot be created is not tried again; the caller
    // still writes its log line.
    if (fd < 0)
        return;
    writeAll(fd, g_crashReportHead, g_crashReportHeadLength);
    char number[24];
    writeCrashText(fd, "Signal: ");
    writeAll(fd, number, crashDecimal(number, signalNumber));
    writeCrashText(fd, " (");
    writeCrashText(fd, crashSignalName(signalNumber));
    writeCrashText(fd, ")\nBacktrace:\n");
    void* frames[64];
    const int count = backtrace(frames, 64);
    // Writes straight to the descriptor, where backtrace_symbols() would allocate its result.
    backtrace_symbols_fd(frames, count, fd);
    close(fd);
}

void fatalSignalHandler(int signalNumber)
{
    writeCrashReport(signalNumber);
    // Large enough without a check: the prefix is at most 255 bytes, and " 11 (SIGSEGV)" with its
    // line end adds 14.
    char line[320];
    size_t length = g_crashPrefixLength;
    std::memcpy(line, g_crashPrefix, length);
    line[length++] = ' ';
    length += crashDecimal(line + length, signalNumber);
    const char* name = crashSignalName(signalNumber);
    line[length++] = ' ';
    line[length++] = '(';
    const size_t nameLength = std::strlen(name);
    std::memcpy(line + length, name, nameLength);
    length += nameLength;
    line[length++] = ')';
    line[length++] = '\n';
    writeAll(g_crashLogFd, line, length);
    writeAll(STDERR_FILENO, line, length);
    signal(signalNumber, SIG_DFL);
    // The signal is blocked while its handler runs, so the raised one stays pending and ends the
    // process when the handler returns.
    raise(signalNumber);
}

// Copies text into a fixed buffer, cut to fit, always terminated.
size_t copyCrashText(char* buffer, size_t size, const QByteArray& text)
{
    // One byte is kept for the terminator: 300 bytes of text in a 256-byte buffer become 255 and a
    // null.
    const size_t length = std::min(size - 1, size_t(text.size()));
    std::memcpy(buffer, text.constData(), length);
    buffer[length] = '\0';
    return length;
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> quit, QObject* parent)
    : QObject(parent)
    , m_quit(std::move(quit))
{
    // If the pipe cannot be made, no handler is installed: both signals keep the action they had,
    // and quit is never called from here.
    if (g_quitPipe[0] < 0 && pipe2(g_quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Emptied before quitting, so several signals in a row give one call. The read end does
        // not block, so read() fails on the empty pipe and ends the loop.
        while (read(g_quitPipe[0], buffer, sizeof buffer) > 0) {
        }
        if (m_quit)
            m_quit();
    });
    // The handlers go in last, when the pipe and its notifier are there to take the first byte.
    struct sigaction action = {};
    action.sa_handler = quitSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    // From here on either signal ends the process at once, as nothing would read the pipe any
    // more.
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
}

void ProcessSignals::installFatalSignalHandlers(const FatalSignalReport& report)
{
    // backtrace() loads libgcc on first use, which allocates: not in the handler.
    void* warmUp[1];
    backtrace(warmUp, 1);

    g_crashPrefixLength = copyCrashText(g_crashPrefix, sizeof g_crashPrefix, report.linePrefix.toUtf8());
    if (!report.logPath.isEmpty() && g_crashLogFd < 0)
        g_crashLogFd = open(QFile::encodeName(report.logPath).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);

    // Taken once, so that the time in the report and the one in its file name agree.
    const QDateTime started = QDateTime::currentDateTimeUtc();
    const QString head = QStringLiteral("Application: %1\nVersion: %2\nProcess: %3\nStarted: %4\n")
                             .arg(report.applicationName, report.version)
                             .arg(getpid())
                             .arg(started.toString(Qt::ISODate));
    g_crashReportHeadLength = copyCrashText(g_crashReportHead, sizeof g_crashReportHead, head.toUtf8());
    const QByteArray path = report.reportFolder.isEmpty()
        ? QByteArray()
        : QFile::encodeName(QDir(report.reportFolder)
                                .filePath(QStringLiteral("%1-%2.crash")
                                              .arg(started.toString(QStringLiteral("yyyyMMdd-HHmmss")))
                                              .arg(getpid())));
    // A path that does not fit is no path: a cut one would write elsewhere.
    copyCrashText(g_crashReportPath, sizeof g_crashReportPath,
                  size_t(path.size()) < sizeof g_crashReportPath ? path : QByteArray());

    stack_t stack = {};
    stack.ss_sp = g_crashAltStack;
    stack.ss_size = sizeof g_crashAltStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action = {};
    action.sa_handler = fatalSignalHandler;
    sigemptyset(&action.sa_mask);
    // SA_ONSTACK makes the handler run on the stack registered above; SA_RESETHAND restores the
    // default action on entry, so the handler is not entered twice for the same signal.
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (int signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(signalNumber, &action, nullptr);
}

QString ProcessSignals::crashReportPath()
{
    return QFile::decodeName(g_crashReportPath);
}

QString ProcessSignals::crashReportFolder()
{
    return QDir(Host::Paths::logsFolder()).filePath(QStringLiteral("Crashes"));
}
