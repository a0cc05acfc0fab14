#include "BrennowStart/ShellBackend.h"

#include "Foundation/CommonFunUI.h"

#include "Host/LocalizedString.h"
#include "Quillon/OY_Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QMessageBox>

namespace {

ShellBackend* g_backend = nullptr;
bool g_loadFailed = false;

} // namespace

void ShellBackend::registerBackend(ShellBackend* backend)
{
    g_backend = backend;
}

ShellBackend* ShellBackend::registered()
{
    return g_backend;
}

QString ShellBackend::libraryPath()
{
    // Never a search path or the working folder: only the copy installed
    // beside this executable.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/libBrennowCode.so"));
}

ShellBackend* ShellBackend::require()
{
    if (g_backend || g_loadFailed)
        return g_backend;
    QLibrary library(libraryPath());
    // Loaded as if linked: its symbols serve the libraries it brings along.
    library.setLoadHints(QLibrary::ExportExternalSymbolsHint);
    // Never unloaded: the main window's code lives there.
    if (library.load() && g_backend) {
        OY_Logger::share().logInfo(QStringLiteral("Loaded %@"), library.fileName());
        return g_backend;
    }
    g_loadFailed = true;
    const QString reason = library.isLoaded() ? QStringLiteral("it registered no shell") : library.errorString();
    OY_Logger::share().logError(QStringLiteral("Cannot load %@: %@"), library.fileName(), reason);
    QMessageBox box(QMessageBox::Critical, CommonFunUI::bundleDisplayName(),
                    Host::localizedString(QStringLiteral("Part of the program is missing or damaged. Please reinstall it.")),
                    QMessageBox::Ok);
    box.setObjectName(QStringLiteral("ShellBackendLoadFailure"));
    box.setDetailedText(reason);
    box.exec();
    QCoreApplication::exit(1);
    return nullptr;
}
