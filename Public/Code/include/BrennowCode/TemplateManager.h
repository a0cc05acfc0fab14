#pragma once

// The catalogue of menu templates and the five style lists the menu step's
// button and frame browsers show.
//
// At construction the manager refreshes the user's mirror of the shipped
// templates from the bundle, then reads the catalogue files: vip catalogues
// and the extra catalogue in the user 5.x folder, the shipped
// MenuCategory.plist, every menuinfo.plist below the user 5.x folder and
// every legacy template.plist below the user template folder. Entries are
// mutable Host::Dictionary handles; the last one is always "No Menu".
//
// Catalogue files are outside input: a file that cannot be read, and a value
// of the wrong type, count as missing. Every path an entry names, once joined
// to its `prefixpath` and resolved (".." and symbolic links), must stay inside
// that folder, and the `prefixpath` itself inside one of the manager's own
// folders; an entry that leaves is not listed.
//
// Templates also come from the template server (Info.plist
// "TemplateServerURL", a base address ending in "/"; empty turns it off, as
// shipped; https only): at construction the extra catalogue is checked and,
// when newer, its archive unpacked into the user 5.x folder for the next
// start; downloadTemplates() fetches the archives of announced templates
// that are not installed, one at a time through ResDownloadMgr, unpacks them
// off the main thread and replaces their entries. Archives come from the
// server's host only.
//
// Template fonts are registered for this process only; nothing is copied
// into the user's font folder.
//
// Main thread only, like the menu step that owns it.

#include "BrennowCode/ResDownloadMgr.h"

#include "Host/Value.h"

#include <QList>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <memory>

// A play, previous or next button picture of the button browser.
struct TMButtonSetting
{
    QString filepath; // absolute path of the picture
    QString category;
    QSizeF size; // the button's area size
};

// A frame of the frame browsers.
struct TMFrameSetting
{
    QString frameFile; // absolute path of the frame picture
    QString category;
    QSizeF size;    // the frame's area size
    QRectF hotRect; // thumbnail area, relative to the frame's origin
    QString maskFile;
    QRectF maskRect;  // part of the mask to use; the zero rectangle = all
    int maskFunc = 0; // 1: the mask is used as it is; 0: made alpha first
};

class TemplateManager;

// Hears about template downloads, on the main thread. Every call is
// optional; the defaults do nothing.
class TemplateManagerDelegate
{
public:
    virtual ~TemplateManagerDelegate() = default;
    // The template is installed: its catalogue entry is now the full template.
    virtual void downloadedTemplateWithManager(TemplateManager* manager, const QString& templateID)
    {
        Q_UNUSED(manager);
        Q_UNUSED(templateID);
    }
    // Progress of its download, 0 to 100.
    virtual void downloadingWithManager(TemplateManager* manager, const QString& templateID, float progress)
    {
        Q_UNUSED(manager);
        Q_UNUSED(templateID);
        Q_UNUSED(progress);
    }
    // Every attempt failed: the template stays not installed for this run.
    virtual void downloadFailedWithManager(TemplateManager* manager, const QString& templateID)
    {
        Q_UNUSED(manager);
        Q_UNUSED(templateID);
    }
};

class TemplateManager
{
public:
    // The folders the manager works in.
    struct Folders
    {
        QString bundleTemplateFolder;   // <resources>/Template
        QString productRoot;            // $XDG_DATA_HOME/<Brand>/Brennow
        QString noMenuThumbnail;        // bundle resource NoMenuThumbnail.png
        QString noMenuEditorBackground; // bundle resource NoMenu.png
        QString applicationVersion;     // CFBundleVersion
        QString templateServerURL;      // Info.plist "TemplateServerURL"; empty: off
        // The application's own folders.
        static Folders standard();
    };

    // With the application's folders.
    TemplateManager();
    explicit TemplateManager(const Folders& folders);
    TemplateManager(const TemplateManager&) = delete;
    TemplateManager& operator=(const TemplateManager&) = delete;
    ~TemplateManager();

    const Folders& folders() const { return m_folders; }
    QString userTemplateFolder() const; // product root + "/Template"
    QString user5xFolder() const;       // user template folder + "/5.x"

    // The catalogue in display order (template dictionaries).
    Host::Array templates() const { return m_templates; }
    // The first entry named exactly so; null when none.
    Host::Dictionary getTemplateSettingWithTemplateID(const QString& templateID) const;

    // Replaces the announced entry of the template that the menuinfo.plist
    // names, resolving its paths against folder; the name, or an empty
    // string when nothing was replaced.
    QString load5XTemplateWithTemplateFolder(const QString& folder, const QString& plistFilePath);
    // Converts a legacy template.plist and replaces the entry of that name;
    // true when one was replaced.
    bool loadOldTemplateWithTemplateID(const QString& templateID, const QString& plistFilePath);
    // Every template.plist below the user template folder, named by its
    // folder relative to the user template folder.
    void loadOldTemplate();
    // Registers every template font below the user template folder with
    // this process's font database (each file once per process); needs a
    // QGuiApplication, else does nothing.
    void installFont();

    // ---- the template server ---------------------------------------------------

    // The server's base address; invalid when the feature is off or the
    // setting is not an https address.
    QUrl templateServerBase() const;
    // The extra-catalogue check, asynchronous (construction starts it): a
    // newer catalogue for this version is fetched and unpacked into the user
    // 5.x folder. Does nothing while one runs.
    void detectNewTemplatePlist();
    bool isCheckingExtraCatalogue() const { return m_isCheckingExtraCatalogue; }
    // The Version of the extra catalogue that announced templates listed
    // now; empty when none did.
    QString extraCatalogueVersion() const { return m_extraCatalogueVersion; }

    // Starts the downloads of announced templates that are not installed.
    void downloadTemplates();
    // Moves that template's download to the front.
    void upperPriorityByID(const QString& templateID);
    // The download handlers (observing ResDownloadMgr's notifications).
    void dvdTemplateItemDownloadDidFinish(const Host::Notification& notification);
    void dvdTemplateItemDownloadDidFail(const Host::Notification& notification);
    void dvdTemplateItemDownloadProgress(const Host::Notification& notification);
    // Downloads waited for (queued, transferring, or being unpacked).
    int pendingDownloadCount() const { return int(m_downloadList.size()) + m_unpacking; }

    // Built on first request; afterwards as last reloaded.
    const QList<TMButtonSetting>& getPlayButtonlist();
    const QList<TMButtonSetting>& getPreButtonlist();
    const QList<TMButtonSetting>& getNextButtonlist();
    const QList<TMFrameSetting>& getMainPageFramelist();
    const QList<TMFrameSetting>& getTitlePageFramelist();
    void reloadPlayButtonlist();
    void reloadPreButtonlist();
    void reloadNextButtonlist();
    void reloadMainPageFramelist();
    void reloadTitlePageFramelist();

    // Not owned; cleared by the delegate before it dies.
    TemplateManagerDelegate* delegate() const { return m_delegate; }
    void setDelegate(TemplateManagerDelegate* delegate) { m_delegate = delegate; }

    // ---- template dictionaries ------------------------------------------------

    // The value at a dotted key path ("4:3.titlepage.playbutton"); invalid
    // when a step is missing or not a dictionary.
    static QVariant valueAtPath(const Host::Dictionary& dictionary, const QString& keyPath);
    // Typed reads of a template dictionary: a value of another type reads as
    // missing (empty string, null container, fallback number).
    static QString stringAt(const Host::Dictionary& dictionary, const QString& keyPath);
    static Host::Dictionary dictionaryAt(const Host::Dictionary& dictionary, const QString& keyPath);
    static Host::Array arrayAt(const Host::Dictionary& dictionary, const QString& keyPath);
    static qint64 integerAt(const Host::Dictionary& dictionary, const QString& keyPath, qint64 fallback = 0);
    // A relative path of the entry joined to its prefixpath; empty for an
    // empty relative path.
    static QString pathInTemplate(const Host::Dictionary& entry, const QString& relativePath);

private:
    void mirrorShippedTemplates();
    void buildCatalogue();
    void registerFontsBelow(const QString& folder);
    QUrl templateAddress(const QString& relativeUrl) const;
    QString templateFolderOf(const Host::Dictionary& entry) const;
    void unpackExtraCatalogue(const QString& archivePath);
    void installDownloaded(const ResDownloadItemRef& item);
    void retryOrGiveUp(const ResDownloadItemRef& item);
    QStringList namesOfAddress(const QUrl& address) const;
    bool entryStaysInside(const Host::Dictionary& entry) const;
    int indexOfTemplate(const QString& templateID) const;
    void reloadButtonlist(QList<TMButtonSetting>& list, const QString& keyPath);
    void reloadFramelist(QList<TMFrameSetting>& list, bool mainPage);

    Folders m_folders;
    Host::Array m_templates;
    QList<TMButtonSetting> m_playButtons;
    QList<TMButtonSetting> m_preButtons;
    QList<TMButtonSetting> m_nextButtons;
    QList<TMFrameSetting> m_mainPageFrames;
    QList<TMFrameSetting> m_titlePageFrames;
    bool m_playButtonsBuilt = false;
    bool m_preButtonsBuilt = false;
    bool m_nextButtonsBuilt = false;
    bool m_mainPageFramesBuilt = false;
    bool m_titlePageFramesBuilt = false;
    TemplateManagerDelegate* m_delegate = nullptr;
    QString m_extraCatalogueVersion;
    bool m_isCheckingExtraCatalogue = false;
    bool m_observesDownloads = false;
    int m_unpacking = 0;
    QList<ResDownloadItemRef> m_downloadList;
    QSet<QString> m_madeTemplateFolders; // made by downloadTemplates
    // Owns the network client and the observers; its end silences late reports.
    std::unique_ptr<QObject> m_context;
};
