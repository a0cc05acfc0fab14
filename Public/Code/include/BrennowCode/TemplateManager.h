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
// Main thread only, like the menu step that owns it.

#include "Host/Value.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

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

// Receives the template download calls; downloads are not offered yet, so
// nothing calls it.
class TemplateManagerDelegate
{
public:
    virtual ~TemplateManagerDelegate() = default;
};

class TemplateManager
{
public:
    // The folders the manager works in.
    struct Folders
    {
        QString bundleTemplateFolder;   // <resources>/Template
        QString productRoot;            // $XDG_DATA_HOME/<Brand>/Brennow
        QString fontFolder;             // $XDG_DATA_HOME/fonts (fontconfig's user folder)
        QString noMenuThumbnail;        // bundle resource NoMenuThumbnail.png
        QString noMenuEditorBackground; // bundle resource NoMenu.png
        QString applicationVersion;     // CFBundleVersion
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
    // Copies every template font below the user template folder into the font
    // folder, keeping fonts already there.
    void installFont();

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
    void copyFontIfMissing(const QString& fontPath);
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
};
