#pragma once

// The per-user folders of the application (XDG base directories, named after
// the brand from Info.plist). Each call creates nothing; callers create what
// they write into.

#include <QString>

namespace Host::Paths {

QString homeFolder();
QString configFolder();             // $XDG_CONFIG_HOME/<Brand>   (user defaults)
QString applicationSupportFolder(); // $XDG_DATA_HOME/<Brand>
QString logsFolder();               // $XDG_STATE_HOME/<Brand>/Logs
QString cacheFolder();              // $XDG_CACHE_HOME/<Brand>    (private temporary tree below it)

// The desktop's standard folders.
QString moviesFolder();
QString picturesFolder();
QString musicFolder();
QString documentsFolder();
QString desktopFolder();

} // namespace Host::Paths
