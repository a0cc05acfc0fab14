#pragma once

// The one project document of the process: the title list (media nodes), the
// disc menu, the package the project was opened from or saved to, and
// whether there are unsaved changes. It opens and saves project packages and,
// for a window, asks whether to save before closing and runs the save panel.
//
// Package: a folder "<name>.vorelproj" holding "video1.plist" (the title
// list), "DVDMenuInfo.plist" (the menu; an absent root when there is none),
// a hard link to every video and a copy of each menu snippet picture.
// Saving is atomic: the package is written into a fresh folder beside the
// old one, synced and swapped in, so a failed or killed save leaves the
// previous package whole; leftovers are cleared by later saves. Media that
// cannot be linked (another file system, a name already taken, a reserved
// name) stay where they lie and the title keeps their path. What else lies in
// the package (files of the user's, media that did not load) is carried over
// by every save; only the project's own media and pictures that it no longer
// uses are left behind. A package reached through a symbolic link is saved
// where the link points.
//
// Opening reads the archives as outside input; a damaged archive gives false
// and an error, keeping what was read before it. Open starts from an empty
// title list and no menu. The oldest generation's pages become the menu.
//
// Main thread only; defaultDocument() may be first called from any thread.

#include "BrennowCode/MediaNode.h"

#include "Trennic/DVDMenuInfo.h"

#include "Host/Result.h"
#include "Host/Value.h"

#include <QImage>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class QWidget;

class PJDocument
{
public:
    static PJDocument& defaultDocument();

    PJDocument(const PJDocument&) = delete;
    PJDocument& operator=(const PJDocument&) = delete;

    bool isEdited() const { return m_isEdited; }
    void setIsEdited(bool edited) { m_isEdited = edited; }
    Host::Array mediaNodes() const { return m_mediaNodes; }
    // Also hands the very array to the shared MediaNodeManager.
    void setMediaNodes(const Host::Array& nodes);
    Trennic::DVDMenuInfoRef dvdMenuInfo() const { return m_dvdMenuInfo; }
    void setDvdMenuInfo(const Trennic::DVDMenuInfoRef& info) { m_dvdMenuInfo = info; }
    QString docPath() const { return m_docPath; }
    void setDocPath(const QString& path) { m_docPath = path; }

    // An empty title list, no path, no menu; isEdited unchanged.
    void newOne();
    // Opens a package of either extension. The path becomes docPath even
    // when reading fails. False for an empty or missing path, a folder holding
    // none of the archives, or a damaged archive; lastError() says why.
    bool open(const QString& path);
    // saveAs(docPath) and, on success, isEdited false (and docPath the
    // package's new name when an old-extension package was replaced).
    // Nothing without a path.
    Host::Result<void> save();
    // Writes the package P less its extension plus ".vorelproj"; a
    // ".vorelp" package at P is removed after the new one is in place.
    // docPath and isEdited are left as they are. An existing package there is
    // replaced without a question (the save panel asks).
    Host::Result<void> saveAs(const QString& path);
    // The package path saveAs() writes for a path.
    static QString packagePathFor(const QString& path);
    // The menu of an oldest-generation page archive ("pages.plist"): a title
    // page per stored page, 16:9 when the first page is wide, template
    // movies taken from the templates folder, a picture background written as
    // PNG to the user's data folder. Null when the archive holds no pages; an
    // error for a damaged archive.
    Host::Result<Trennic::DVDMenuInfoRef> loadOldPageInfo(const QString& path) const;
    // Writes the picture as PNG at path (parent folder made, atomically);
    // false for a null picture or a failed write.
    static bool image(const QImage& image, const QString& path);
    // Why the last open() failed.
    const Host::Error& lastError() const { return m_lastError; }

    // ---- window extension (PJDocument+NSWindow.cpp) ------------------------

    // The close question, window-modal: "Save" saves (through the save panel
    // when there is no path) and then runs finish; "Don't Save" runs finish;
    // "Cancel" closes nothing. Nothing for a null window or one that already
    // shows a window-modal dialog.
    // cancelled (may be empty) runs when the project was not closed: Cancel,
    // an abandoned save, or no question could be shown. A failed save is
    // shown and then the question comes again, so "Don't Save" still closes.
    void showAlertSheetForWindow(QWidget* window, std::function<void()> finish,
                                 std::function<void()> cancelled = {});
    // save() when there is a path, else the save panel.
    void saveForWindow(QWidget* window);
    void saveAsForWindow(QWidget* window);
    // The save panel, window-modal, opening in the current package's folder
    // with its name, or in defaultSaveDir(). A package folder is chosen as
    // one document, never entered. On a successful save the package becomes
    // docPath, isEdited clears and finish (may be empty) runs.
    // cancelled (may be empty) runs when the panel is dismissed or the save fails.
    void savePanelForWindow(QWidget* window, std::function<void()> finish, std::function<void()> cancelled = {});
    // "PathForSaveProFile" when it names an existing path, else
    // Documents/<display name>/Project, made when missing.
    static QString defaultSaveDir();

private:
    PJDocument();
    ~PJDocument();

    bool failOpen(const QString& logLine, const Host::Error& error);
    void noteOwnedEntries(const QString& package);
    // The last saveAs() target becomes the package whose entries the
    // project owns.
    void ownSavedPackage();
    void runSavePanel(QWidget* window, std::function<void()> finish, std::function<void()> cancelled,
                      std::function<void(const Host::Error&)> failed);

    bool m_isEdited = false;
    Host::Array m_mediaNodes;
    Trennic::DVDMenuInfoRef m_dvdMenuInfo;
    QString m_docPath;
    Host::Error m_lastError;
    // The package (canonical) the project was last opened from or saved to,
    // the names of its entries the project wrote or loaded there, and the
    // titles as opened: an entry whose media loaded is the project's own.
    QString m_ownedPackage;
    QSet<QString> m_ownedNames;
    QList<MediaNodeRef> m_openedVideos;
    QString m_savedPackage;
    QSet<QString> m_savedNames;
};
