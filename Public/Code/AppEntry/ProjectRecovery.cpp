/*
 * Looks after one recovery copy of an unsaved project in the logs folder and a note beside it with
 * the path the project came from. After take(), that path waits in memory until adopt() hands it
 * to whoever opened the copy. endRun() then deletes copy and note, unless recordOrigin() has
 * written a new note during this run.
 */
#include "BrennowStart/ProjectRecovery.h"

#include "Host/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

namespace ProjectRecovery {

namespace {

QString originNotePath()
{
    return QDir(Host::Paths::logsFolder()).filePath(QStringLiteral("Unsaved Project.origin"));
}

// An empty string is a copy whose note was missing or empty; no value means that no taken copy
// waits to be opened.
std::optional<QString> g_origin; // of the copy taken, until it is open
bool g_taken = false;
bool g_keptAgain = false;

Host::Error recoveryError(const QString& message)
{
    return Host::makeError(QStringLiteral("ProjectRecovery"), 1, message);
}

} // namespace

QString packagePath()
{
    return QDir(Host::Paths::logsFolder()).filePath(QStringLiteral("Unsaved Project.vorelproj"));
}

Host::Result<void> recordOrigin(const QString& projectPath)
{
    QSaveFile note(originNotePath());
    if (!note.open(QIODevice::WriteOnly) || note.write(projectPath.toUtf8()) < 0 || !note.commit())
        return recoveryError(QStringLiteral("cannot write %1").arg(originNotePath()));
    g_keptAgain = true;
    return {};
}

bool pending()
{
    return QFileInfo(packagePath()).isDir();
}

void take()
{
    QFile note(originNotePath());
    g_origin = note.open(QIODevice::ReadOnly) ? QString::fromUtf8(note.read(64 * 1024)) : QString();
    g_taken = true;
}

std::optional<QString> adopt(const QString& openedPath)
{
    if (!g_origin || QDir::cleanPath(openedPath) != QDir::cleanPath(packagePath()))
        return std::nullopt;
    // Handed out once: the exchange clears the value, so opening the copy again gives nullopt.
    return std::exchange(g_origin, std::nullopt);
}

void endRun()
{
    if (g_taken && !g_keptAgain)
        discard();
}

void discard()
{
    // Written by this program beside its logs: no link in it is followed.
    QDir(packagePath()).removeRecursively();
    QFile::remove(originNotePath());
}

} // namespace ProjectRecovery
