#pragma once

// Writes a project package atomically: every entry goes into a fresh folder
// beside the package, which is synced and then swapped in; the previous
// package is removed only after the swap. Titles' video paths and the menu's
// snippet paths name the final package and are changed only when the save
// succeeds; a failed save puts them back.
//
// The package folder is the user's: every entry of the package being
// replaced (and of an old-extension package being removed) that this save
// does not write and the project does not own is carried into the new folder
// untouched (hard links, byte copies across file systems, folders remade,
// symbolic links kept as links). Such entries keep their names: media of the
// project never take them. A package reached through a symbolic link is
// written where the link points; the link stays.

#include "BrennowCode/MediaNode.h"

#include "Trennic/DVDMenuInfo.h"

#include "Host/Result.h"
#include "Host/Value.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <sys/types.h>

class ProjectPackageWriter
{
public:
    ProjectPackageWriter(Host::Array nodes, Trennic::DVDMenuInfoRef menu);
    ~ProjectPackageWriter();

    // Writes the package at `package` (a ".vorelproj" path); `oldPackage`,
    // when not empty, is an old-extension package removed afterwards unless
    // the project still uses something inside it (a title's stored path, a
    // title's loaded media, a menu button's media): then it stays, logged.
    Host::Result<void> write(const QString& package, const QString& oldPackage);

    // Entry names of `package` (canonical) that belong to the project: its
    // media and pictures as it loaded them, what it wrote there before. The
    // ones this save does not write again are left behind; in a package
    // without such names only what the save writes replaces old entries.
    // Adds to the names given before.
    void addOwnedEntries(const QString& package, const QSet<QString>& names);
    // After a successful write: the names of the entries the save wrote.
    QSet<QString> writtenNames() const { return m_written; }

    // Entry names an archive of the package (or of its oldest generation)
    // takes; media and pictures never get them.
    static bool isReservedName(const QString& name);

private:
    struct FileId
    {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const FileId& other) const { return device == other.device && inode == other.inode; }
    };
    struct Claim
    {
        FileId source;
        QString finalPath;
    };
    struct PathChange
    {
        MediaNodeRef node;
        Host::Dictionary dict;
        QString oldValue;
        bool isInNewPackage = false;
    };

    struct CarriedEntry
    {
        QString sourceFolder;
        QByteArray name; // as the file system spells it
    };

    Host::Result<void> planCarryOver(const QString& oldPackage);
    Host::Result<void> carryOver();
    bool isKeptInNewFolder(const QString& path) const;
    Host::Result<void> writeEntries();
    void makeHardLink(const MediaNodeRef& node);
    void saveDvdMenuInfoTmpFile();
    void saveMenuPageTempFile(const Trennic::MenuPageRef& page);
    void copySnippet(Host::Dictionary dict);
    // The final path an entry of that name and source gets, or empty when the
    // name is taken by another file or reserved.
    QString claim(const QString& name, const FileId& source, bool* isNew);
    Host::Result<void> checkNothingPointsInto(const QString& folder, const QString& what) const;
    bool mediaLieIn(const QString& folder) const;
    Host::Result<void> swapIn();
    void revert();

    Host::Array m_nodes;
    Trennic::DVDMenuInfoRef m_menu;
    QString m_package;
    QString m_tempFolder;
    QHash<QString, Claim> m_claims;
    QList<PathChange> m_changes;
    QHash<QString, QSet<QString>> m_ownedNames;
    QList<CarriedEntry> m_carried;
    QSet<QString> m_written;
    // Whether every entry of the old-extension package that is not the
    // project's own goes into the new package.
    bool m_isOldPackageCarried = true;
};
