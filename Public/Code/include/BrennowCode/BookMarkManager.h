#pragma once

// Folder permissions kept across launches. Linux has no application sandbox,
// so a record is the folder's plain path, and starting or stopping access
// only logs: the records are kept for the file they live in (an XML property
// list: path → path), which other tools may read. Main thread.

#include <QMap>
#include <QString>
#include <QStringList>

class BookMarkManager
{
public:
    BookMarkManager() = default;
    ~BookMarkManager();

    // Records path when it is a readable and writable folder or file.
    void addBookMarkWithPath(const QString& path);
    // Writes the records, atomically; false when the file cannot be written.
    bool savePermissionWithPath(const QString& file);
    // Reads the records from file and "starts access" on each (logged); false,
    // and nothing changed, when the file is missing or not a dictionary.
    bool getPermissionWithBookMarkDataPath(const QString& file);
    // "Stops access" on every started path (logged) and clears the records.
    void resetCurrentBookmark();
    // Does nothing (as it always did).
    void deleteBookMarkWithPath(const QString& path);

    enum FoldStatus { Missing = 0, NotReadable = 1, ReadOnly = 2, ReadWrite = 3 };
    // By access(2) for the running user.
    static int getFoldStatus(const QString& path);

    QMap<QString, QString> bookMarkList() const { return bookMarkList_; }
    QStringList startedPaths() const { return shouldReleaseUrls_; }

private:
    QMap<QString, QString> bookMarkList_;
    QStringList shouldReleaseUrls_;
};

// The operating-system version test of old: every supported system answers YES.
bool isOSOfLion();
