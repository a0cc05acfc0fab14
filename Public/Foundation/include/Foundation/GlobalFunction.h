#pragma once

// Paths, file sizes and size texts (the burners' mount paths are
// BrennowCode/DiscPaths.h). Any thread.

#include <QString>

// True when path equals parent or one of its ancestors (at most 20 levels
// up) does; false when either is null.
bool isSubPath(const QString& parent, const QString& path);

// The item's size in bytes; 0 when it cannot be read.
quint64 getFileSize(const QString& path);

// The same text as GolobFun::convertSizeToString (decimal units).
QString convertSizeToString(qint64 bytes);

// Kept for callers: nothing to copy, and no folder is offered as output.
void copyBundleResourceIfNecessary();
bool isFolderAvailableAsOutputFolder();
