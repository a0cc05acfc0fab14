#pragma once

// The project's disc-menu model and what makes it: the model is made from the
// chosen template and the project's title list (the shared MediaNodeManager's
// list, in order). It holds no widget, so the menu step's controller
// (DVDMenuViewCtrl) and the tools that make menus without a window use the
// same builder.
//
// Building makes a new model; a template change rebuilds it, keeping the
// user's music, own texts, disc-title wording and title frames; a title-list
// change rebuilds it keeping every title's frame or text wherever the title
// moved; re-binding points a model read from a project package at the live
// title nodes again. Installing a model makes it the project document's.
//
// A title is named by its media file; a title whose media did not load is
// named by what the package stored of it, so its menu text stays.
//
// A template without the dictionary of the model's ratio, or with no title
// slot on a page, cannot be used for that ratio: the builders then leave the
// model as it was (a new build is a disc without menus) and log it.
//
// Main thread only.

#include "Trennic/DVDMenuInfo.h"
#include "Trennic/MenuPage.h"

#include "Host/Value.h"

#include <QSizeF>
#include <QString>

#include <memory>

class MediaNode;
class TemplateManager;

class MenuModelBuilder
{
public:
    // With a catalogue of the application's folders.
    MenuModelBuilder();
    // With the given catalogue (owned from here on).
    explicit MenuModelBuilder(std::unique_ptr<TemplateManager> templateManager);
    MenuModelBuilder(const MenuModelBuilder&) = delete;
    MenuModelBuilder& operator=(const MenuModelBuilder&) = delete;
    ~MenuModelBuilder();

    // ---- state ------------------------------------------------------------------

    Trennic::DVDMenuInfoRef dvdMenuInfo() const { return m_dvdMenuInfo; }
    void setDvdMenuInfo(const Trennic::DVDMenuInfoRef& info) { m_dvdMenuInfo = info; }
    // Name of the chosen template.
    QString templateID() const { return m_templateID; }
    void setTemplateID(const QString& templateID) { m_templateID = templateID; }
    // Name of the template selected in the browser.
    QString selectedTemplateID() const { return m_selectedTemplateID; }
    void setSelectedTemplateID(const QString& templateID) { m_selectedTemplateID = templateID; }
    // The catalogue entry of templateID (shared with the catalogue).
    Host::Dictionary templateSetting() const { return m_templateSetting; }
    TemplateManager& templateManager() const { return *m_templateManager; }

    // ---- builders -----------------------------------------------------------------

    // A new model for the chosen template, kept in dvdMenuInfo(); the ratio
    // is the user default "DVDAspectRatio" (0 when unset).
    void buildDVDMenuInfo();
    // Sets the model's main page from the template, taking over the user's
    // texts and music of the current model's main page.
    void initDvdMenuMainPage(const Trennic::DVDMenuInfoRef& info);
    // Rebuilds the model for templateID() and the current ratio, and installs it.
    void menuTemplateChanged();
    // Rebuilds the model after the title list changed, and installs it.
    void refreshDVDMenuInfo();
    // Binds the current model (read from a package) to the live title nodes
    // by position, in place.
    void reLoadDVDMenuData();
    // Makes the model the project document's and this builder's.
    void resetGlobalMenuInfo(const Trennic::DVDMenuInfoRef& info);
    // Appends three empty title pages to the current model; no main page.
    void initDVDMenuInfo();

    // ---- queries --------------------------------------------------------------------

    // The current model's title page at index; null past the end.
    Trennic::MenuPageRef getOldPageInfo(int index) const;
    // The first frame or text of the current model's title pages that stands
    // for that very node (frames before texts within a page); null when none.
    Host::Dictionary getOldFrameInfo(const std::shared_ptr<MediaNode>& node) const;
    // Whether one of the page's frames or texts stands for that very node.
    static bool isMenuPage(const Trennic::MenuPageRef& page, const std::shared_ptr<MediaNode>& node);
    // Seconds the menus play: 0 without menus; else 15 per page, or the
    // trimmed length of the page's music.
    double getMenuVideoLength() const;

private:
    struct Build;
    // Follows templateID(): the catalogue entry of that name replaces
    // templateSetting() when there is one.
    void followTemplateID();
    // The template's dictionary for the ratio and its slots per page; null /
    // 0 when it cannot be used (logged).
    bool usableForRatio(qint32 ratioType, Host::Dictionary* ratio, int* slotsPerPage) const;

    std::unique_ptr<TemplateManager> m_templateManager;
    Trennic::DVDMenuInfoRef m_dvdMenuInfo;
    QString m_templateID;
    QString m_selectedTemplateID;
    Host::Dictionary m_templateSetting;
    // The page editor's view size; no page editor exists yet, so it counts
    // as narrower than 10 points.
    QSizeF m_editorViewSize;
};
