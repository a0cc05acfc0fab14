/*
 * Gives tests their folders, whole-file reading and writing, and two ways to wait. The folders
 * hang below a home named by an environment variable, which has to be set before they are asked
 * for. Of the waits, one keeps Qt's events running and the other just sleeps between checks.
 */
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QUuid>

#include <algorithm>

namespace TestEnvironment {

QString homeDir()
{
    return qEnvironmentVariable("BRENNOW_TEST_HOME");
}

QString makeScratchDir(const QString& name)
{
    // Eight hex digits of a random UUID keep calls with the same name apart.
    const QString path = homeDir() + QStringLiteral("/scratch/") + name + QLatin1Char('-') +
                         QUuid::createUuid().toString(QUuid::Id128).left(8);
    QDir().mkpath(path);
    return path;
}

QString sourceDir()
{
    return QStringLiteral(BRENNOW_SOURCE_DIR);
}

bool processEventsUntil(const std::function<bool()>& done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The condition is asked before the deadline, so one that already holds succeeds even with a
    // time-out of 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // msleep takes an unsigned count: a negative pollMs would turn into a huge sleep, and 0
        // would spin.
        QThread::msleep(std::max(1, pollMs));
    }
    return true;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace TestEnvironment
