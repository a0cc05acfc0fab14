#include "ProcessSignals.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_quitPipe[2] = {-1, -1};

void quitSignalHandler(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_quitPipe[1], &byte, 1);
    errno = saved;
}

// Made before any signal can arrive; read only by the handler.
int g_crashLogFd = -1;
char g_crashPrefix[256] = {};
size_t g_crashPrefixLength = 0;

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

void fatalSignalHandler(int signalNumber)
{
    char line[300];
    size_t length = g_crashPrefixLength;
    std::memcpy(line, g_crashPrefix, length);
    char digits[12];
    int count = 0;
    for (int value = signalNumber; value > 0 || count == 0; value /= 10)
        digits[count++] = char('0' + value % 10);
    line[length++] = ' ';
    while (count > 0)
        line[length++] = digits[--count];
    line[length++] = '\n';
    writeAll(g_crashLogFd, line, length);
    writeAll(STDERR_FILENO, line, length);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> quit, QObject* parent)
    : QObject(parent)
    , m_quit(std::move(quit))
{
    if (g_quitPipe[0] < 0 && pipe2(g_quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        while (read(g_quitPipe[0], buffer, sizeof buffer) > 0) {
        }
        if (m_quit)
            m_quit();
    });
    struct sigaction action = {};
    action.sa_handler = quitSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
}

void ProcessSignals::installFatalSignalHandlers(const QString& logPath, const QString& prefix)
{
    const QByteArray bytes = prefix.toUtf8().left(sizeof g_crashPrefix - 1);
    std::memcpy(g_crashPrefix, bytes.constData(), size_t(bytes.size()));
    g_crashPrefixLength = size_t(bytes.size());
    if (!logPath.isEmpty() && g_crashLogFd < 0)
        g_crashLogFd = open(QFile::encodeName(logPath).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    struct sigaction action = {};
    action.sa_handler = fatalSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(signalNumber, &action, nullptr);
}
