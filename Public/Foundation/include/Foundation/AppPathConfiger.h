#pragma once

// Remembered folders of the GIF photo export and import, kept in the user
// defaults. Thread-safe.

#include <QString>

class AppPathConfiger
{
public:
    static void setGifPhotoExportPath(const QString& path); // "KGifPhotoExportDirectoryURL"
    static void setGifPhotoImportPath(const QString& path); // "KGifPhotoImportDirectoryURL"
    // The stored import folder, or the user's Pictures folder when none or
    // an empty one is stored.
    static QString gifPhotoImportPath();
};
