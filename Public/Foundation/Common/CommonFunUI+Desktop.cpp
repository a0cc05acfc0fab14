// Web links and the file manager: CommonFunUI's desktop operations.

#include "Foundation/CommonFunUI.h"
#include "Foundation/NSString+URL.h"

#include "DesktopBus.h"

#include "Host/Bundle.h"
#include "Quillon/OY_Logger.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>

namespace {

const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");

// Addresses reach openURL from the Info.plist and from servers (template
// catalogue, promotion): only web pages and mail are handed to the desktop,
// never local files, scripts or other programs' schemes.
bool isOpenableScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto");
}

QUrl localFileUrl(const QString& path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

// Asks the desktop's file manager to show the URIs (ShowItems selects files in
// their folder, ShowFolders opens folders); without a file manager on the bus,
// or when it answers with an error, the folder is opened the desktop's way.
bool revealInFileManager(const QString& method, const QList<QUrl>& urls, const QUrl& fallbackFolder)
{
    QDBusConnection session = DesktopBus::sessionBus();
    if (!DesktopBus::hasService(session, kFileManagerService))
        return QDesktopServices::openUrl(fallbackFolder);
    QStringList uris;
    for (const QUrl& url : urls)
        uris.append(QString::fromLatin1(url.toEncoded()));
    QDBusMessage call = QDBusMessage::createMethodCall(
        kFileManagerService, QStringLiteral("/org/freedesktop/FileManager1"), kFileManagerService, method);
    call << uris << QString();
    // Asynchronous: starting a file manager may take a while.
    auto* watcher = new QDBusPendingCallWatcher(session.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, method, fallbackFolder] {
        if (watcher->isError()) {
            OY_Logger::share().logError(QStringLiteral("File manager %@ failed: %@"), method,
                                        watcher->error().message());
            QDesktopServices::openUrl(fallbackFolder);
        }
        watcher->deleteLater();
    });
    return true;
}

} // namespace

bool CommonFunUI::openMainBundleURLForKey(const QString& key)
{
    const QString address = Host::Bundle::mainBundle().objectForInfoDictionaryKey(key).toString();
    if (address.isEmpty()) {
        OY_Logger::share().logDebug(QStringLiteral("openMainBundleURLForKey %@ falied."), key);
        return false;
    }
    return openURL(address);
}

bool CommonFunUI::openURL(const QString& urlString)
{
    if (urlString.isEmpty()) {
        OY_Logger::share().logInfo(QStringLiteral("openURL urlStr is nil."));
        return false;
    }
    const QUrl url(NSStringURL::UTF8URL(urlString), QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty()) {
        OY_Logger::share().logInfo(QStringLiteral("openURL create URL %@ failed."), urlString);
        return false;
    }
    if (!isOpenableScheme(url.scheme())) {
        OY_Logger::share().logError(QStringLiteral("openURL refused %@: only http, https and mailto open."),
                                    urlString);
        return false;
    }
    return QDesktopServices::openUrl(url);
}

bool CommonFunUI::showFileInFinder(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QUrl file = localFileUrl(path);
    return revealInFileManager(QStringLiteral("ShowItems"), {file},
                               QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath()));
}

bool CommonFunUI::showFileInFinders(const QList<QUrl>& urls)
{
    QList<QUrl> files;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            files.append(localFileUrl(url.toLocalFile()));
    if (files.isEmpty())
        return false;
    return revealInFileManager(
        QStringLiteral("ShowItems"), files,
        QUrl::fromLocalFile(QFileInfo(files.constFirst().toLocalFile()).absolutePath()));
}

bool CommonFunUI::showDirectoryInFinder(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QUrl folder = localFileUrl(path);
    return revealInFileManager(QStringLiteral("ShowFolders"), {folder}, folder);
}
