#pragma once

// The process-wide log: one logger in the Quillon shared library, written to
// by every layer through OY_Logger::share().
//
// Each call writes one line, flushed at once:
//   2024-05-01 14:03:07.412 INFO  [12345] text
// local time with milliseconds, the level, the kernel thread id and the
// formatted text with line breaks written as "\n" / "\r", so that one call
// is always one line. The file is opened for appending (at initLog() or the
// first line), its folder created first; when it cannot be opened or
// written, lines go to stderr instead.
//
// From its first use the logger also takes Qt's own warnings, critical and
// fatal messages (qWarning, qCritical, qFatal) as error lines, handing them
// on to the message handler installed before it.
//
// Thread-safe: any thread may log at any time, also before initLog() and
// while the process exits.

#include "Host/StringFormat.h"

#include <QString>

#include <utility>

namespace Quillon {

// Sends the log to path from now on (called once at start-up with the
// application's log file). Creates the parent folder; gives false when the
// file cannot be opened, in which case lines go to stderr. An empty path is
// refused (false) and changes nothing.
bool initLog(const QString& path);

// Where lines go when initLog() was never called:
// <logs folder>/Quillon/<CFBundleName with blanks replaced by "_">.txt
QString defaultLogPath();

// The file currently logged to (defaultLogPath() until initLog() is called).
QString logPath();

} // namespace Quillon

class OY_Logger
{
public:
    enum class Level { Error, Info, Debug };

    static OY_Logger& share();

    // Cocoa format strings (Host::stringWithFormat) with their arguments.
    template <class... Args> void logInfo(const QString& format, Args&&... args)
    {
        write(Level::Info, Host::stringWithFormat(format, std::forward<Args>(args)...));
    }
    template <class... Args> void logError(const QString& format, Args&&... args)
    {
        write(Level::Error, Host::stringWithFormat(format, std::forward<Args>(args)...));
    }
    template <class... Args> void logDebug(const QString& format, Args&&... args)
    {
        write(Level::Debug, Host::stringWithFormat(format, std::forward<Args>(args)...));
    }

    // Writes one already formatted text as one line.
    void write(Level level, const QString& text);

    OY_Logger(const OY_Logger&) = delete;
    OY_Logger& operator=(const OY_Logger&) = delete;

private:
    friend bool Quillon::initLog(const QString& path);
    friend QString Quillon::logPath();

    OY_Logger();
    ~OY_Logger();

    struct Impl;
    Impl* d; // lives for the process
};
