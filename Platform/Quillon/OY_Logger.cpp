#include "Quillon/OY_Logger.h"

#include "Host/Bundle.h"
#include "Host/Paths.h"
#include "Quillon/QuillonUtilities.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace {

const char* levelName(OY_Logger::Level level)
{
    switch (level) {
    case OY_Logger::Level::Error:
        return "ERROR";
    case OY_Logger::Level::Info:
        return "INFO ";
    case OY_Logger::Level::Debug:
        return "DEBUG";
    }
    return "?    ";
}

// "2024-05-01 14:03:07.412" in local time; plain C so it works during exit.
QByteArray timeStamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return QByteArray(text);
}

QByteArray escapedLineBreaks(const QString& text)
{
    QByteArray out = text.toUtf8();
    out.replace('\n', "\\n");
    out.replace('\r', "\\r");
    return out;
}

// Writes all of data with as few calls as the kernel allows; an O_APPEND
// descriptor keeps each line whole even when several processes share a file.
bool writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

QtMessageHandler g_previousHandler = nullptr; // set once, before any message comes in

// True on a thread while the logger is at work there: a Qt message it
// raises itself (reading the bundle, making the folder) must not come back
// into it and wait on its own lock.
thread_local bool t_logging = false;

struct LoggingScope
{
    LoggingScope() { t_logging = true; }
    ~LoggingScope() { t_logging = false; }
};

// Qt's warnings, critical and fatal messages go into the log as errors, then
// on to the handler that was there before (stderr by default).
void logQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && !t_logging) {
        const char* kind = type == QtWarningMsg ? "warning" : type == QtCriticalMsg ? "critical" : "fatal";
        OY_Logger::share().write(OY_Logger::Level::Error,
                                 QStringLiteral("Qt %1: %2").arg(QLatin1String(kind), message));
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

struct OY_Logger::Impl
{
    std::mutex mutex;
    // All guarded by mutex.
    QString path; // empty until chosen (initLog or first line)
    int fd = -1;  // open log file, or -1 when lines go to stderr

    // Opens path; on failure says so once on stderr. Called with mutex held.
    bool open()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        const QFileInfo info(path);
        Quillon::createDir(info.absolutePath());
        const QByteArray nativePath = QFile::encodeName(path);
        fd = ::open(nativePath.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            const QByteArray message = "OY_Logger: cannot open log file " + nativePath + ": " +
                                       QByteArray(std::strerror(errno)) + "; logging to stderr\n";
            writeAll(STDERR_FILENO, message);
            return false;
        }
        return true;
    }
};

OY_Logger::OY_Logger() : d(new Impl)
{
    g_previousHandler = qInstallMessageHandler(logQtMessage);
}

OY_Logger::~OY_Logger() = default; // never runs: the logger outlives every static

OY_Logger& OY_Logger::share()
{
    // Never destroyed, so objects torn down at exit can still log.
    static OY_Logger* logger = new OY_Logger;
    return *logger;
}

void OY_Logger::write(Level level, const QString& text)
{
    const LoggingScope scope;
    const QByteArray line = timeStamp() + ' ' + levelName(level) + " [" +
                            QByteArray::number(qint64(::gettid())) + "] " + escapedLineBreaks(text) + '\n';

    std::unique_lock lock(d->mutex);
    if (d->path.isEmpty()) {
        // Looked up outside the lock: it reads Info.plist and the environment.
        lock.unlock();
        const QString fallbackPath = Quillon::defaultLogPath();
        lock.lock();
        if (d->path.isEmpty()) { // initLog or another line may have chosen meanwhile
            d->path = fallbackPath;
            d->open();
        }
    }
    if (d->fd >= 0 && writeAll(d->fd, line))
        return;
    writeAll(STDERR_FILENO, line);
}

namespace Quillon {

bool initLog(const QString& path)
{
    if (path.isEmpty())
        return false;
    OY_Logger& logger = OY_Logger::share();
    const LoggingScope scope;
    std::lock_guard lock(logger.d->mutex);
    logger.d->path = path;
    return logger.d->open();
}

QString defaultLogPath()
{
    QString name = Host::Bundle::mainBundle().bundleName();
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QStringLiteral("Quillon");
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return Host::Paths::logsFolder() + QStringLiteral("/Quillon/") + name + QStringLiteral(".txt");
}

QString logPath()
{
    OY_Logger& logger = OY_Logger::share();
    {
        std::lock_guard lock(logger.d->mutex);
        if (!logger.d->path.isEmpty())
            return logger.d->path;
    }
    return defaultLogPath();
}

} // namespace Quillon
