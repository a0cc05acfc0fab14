/*
 * Builds the application's per-user folders as path strings. The configuration, data, log and
 * cache folders take an XDG base folder and add the bundle's brand name, while the media, document
 * and desktop folders come from QStandardPaths. The functions do not create the folders, so a
 * caller that writes there has to see to that.
 */
#include "Host/Paths.h"

#include "Host/Bundle.h"

#include <QDir>
#include <QStandardPaths>

namespace Host::Paths {

namespace {

// $VAR when set to an absolute path, else $HOME/<fallback>, as the XDG base
// directory rules say.
QString xdgFolder(const char* variable, const char* fallback)
{
    // A relative value counts as unset: XDG_CACHE_HOME=tmp still gives .cache under the home
    // folder.
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return homeFolder() + QLatin1Char('/') + QLatin1String(fallback);
}

QString brand()
{
    return Bundle::mainBundle().brandName();
}

QString standardOrHome(QStandardPaths::StandardLocation location)
{
    // writableLocation() gives an empty string when it cannot determine the folder; the home
    // folder then stands in.
    const QString path = QStandardPaths::writableLocation(location);
    return path.isEmpty() ? homeFolder() : path;
}

} // namespace

QString homeFolder()
{
    return QDir::homePath();
}

QString configFolder()
{
    return xdgFolder("XDG_CONFIG_HOME", ".config") + QLatin1Char('/') + brand();
}

QString applicationSupportFolder()
{
    return xdgFolder("XDG_DATA_HOME", ".local/share") + QLatin1Char('/') + brand();
}

QString logsFolder()
{
    return xdgFolder("XDG_STATE_HOME", ".local/state") + QLatin1Char('/') + brand() + QStringLiteral("/Logs");
}

QString cacheFolder()
{
    return xdgFolder("XDG_CACHE_HOME", ".cache") + QLatin1Char('/') + brand();
}

QString moviesFolder()
{
    return standardOrHome(QStandardPaths::MoviesLocation);
}

QString picturesFolder()
{
    return standardOrHome(QStandardPaths::PicturesLocation);
}

QString musicFolder()
{
    return standardOrHome(QStandardPaths::MusicLocation);
}

QString documentsFolder()
{
    return standardOrHome(QStandardPaths::DocumentsLocation);
}

QString desktopFolder()
{
    return standardOrHome(QStandardPaths::DesktopLocation);
}

} // namespace Host::Paths
