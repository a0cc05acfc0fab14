#pragma once

// The menu step's controller: while the step is shown it holds the project's
// disc-menu model in its MenuModelBuilder, which makes that model from the
// chosen template and the project's title list. The model's operations keep
// their names here and forward to the builder.
//
// The screen's rules live here without widgets (DVDMenuViewCtrl+Styles.cpp):
// which page a row of the page list shows, the category table, the browsers'
// items, and what a double click in each browser applies. Widgets only call
// them.
//
// Main thread only.

#include "BrennowCode/MenuModelBuilder.h"
#include "BrennowCode/TemplateItem.h"

#include "Trennic/DVDMenuInfo.h"
#include "Trennic/MenuPage.h"

#include "Host/Value.h"

#include <QList>
#include <QPair>
#include <QRectF>
#include <QSize>
#include <QString>

#include <memory>

class MediaNode;
class TemplateManager;
struct TMButtonSetting;
struct TMFrameSetting;

class DVDMenuViewCtrl
{
public:
    // With a catalogue of the application's folders.
    DVDMenuViewCtrl();
    // With the given catalogue (owned by the builder from here on).
    explicit DVDMenuViewCtrl(std::unique_ptr<TemplateManager> templateManager);
    DVDMenuViewCtrl(const DVDMenuViewCtrl&) = delete;
    DVDMenuViewCtrl& operator=(const DVDMenuViewCtrl&) = delete;
    ~DVDMenuViewCtrl();

    // The model this screen shows.
    MenuModelBuilder& menuModel() { return m_menuModel; }
    const MenuModelBuilder& menuModel() const { return m_menuModel; }

    // Binds the screen to the project's model: takes the document's model
    // (refreshed when the screen held one before, else re-bound to the live
    // titles), or builds one for the current titles and gives it to the document.
    void showDVDMenuView();

    // ---- the model's state and operations (see MenuModelBuilder) -----------------

    Trennic::DVDMenuInfoRef dvdMenuInfo() const { return m_menuModel.dvdMenuInfo(); }
    void setDvdMenuInfo(const Trennic::DVDMenuInfoRef& info) { m_menuModel.setDvdMenuInfo(info); }
    QString templateID() const { return m_menuModel.templateID(); }
    void setTemplateID(const QString& templateID) { m_menuModel.setTemplateID(templateID); }
    QString selectedTemplateID() const { return m_menuModel.selectedTemplateID(); }
    void setSelectedTemplateID(const QString& templateID) { m_menuModel.setSelectedTemplateID(templateID); }
    Host::Dictionary templateSetting() const { return m_menuModel.templateSetting(); }
    TemplateManager& templateManager() const { return m_menuModel.templateManager(); }

    void buildDVDMenuInfo() { m_menuModel.buildDVDMenuInfo(); }
    void initDvdMenuMainPage(const Trennic::DVDMenuInfoRef& info) { m_menuModel.initDvdMenuMainPage(info); }
    void menuTemplateChanged() { m_menuModel.menuTemplateChanged(); }
    void refreshDVDMenuInfo() { m_menuModel.refreshDVDMenuInfo(); }
    void reLoadDVDMenuData() { m_menuModel.reLoadDVDMenuData(); }
    Trennic::MenuPageRef getOldPageInfo(int index) const { return m_menuModel.getOldPageInfo(index); }
    Host::Dictionary getOldFrameInfo(const std::shared_ptr<MediaNode>& node) const
    {
        return m_menuModel.getOldFrameInfo(node);
    }
    static bool isMenuPage(const Trennic::MenuPageRef& page, const std::shared_ptr<MediaNode>& node)
    {
        return MenuModelBuilder::isMenuPage(page, node);
    }
    void resetGlobalMenuInfo(const Trennic::DVDMenuInfoRef& info) { m_menuModel.resetGlobalMenuInfo(info); }
    void initDVDMenuInfo() { m_menuModel.initDVDMenuInfo(); }
    double getMenuVideoLength() const { return m_menuModel.getMenuVideoLength(); }

    // ---- the screen's rules ------------------------------------------------------------

    // Which style list a button browser shows.
    enum class ButtonKind { Play, Prev, Next };

    // One item of the category pull-down, in menu order.
    struct CategoryMenuItem
    {
        QString title; // localized, with the count
        int tag = 0;   // 0 "All Templates"; t >= 1 the t-th category
    };

    // What the editor shows for a row of the page list.
    struct PageDisplay
    {
        Trennic::MenuPageRef page; // null: the "NoMenu" picture without a page
        QString backgroundPath;
        QSize editorSize; // 640 x 480 (4:3) or 640 x 360 (16:9); empty without a page
    };

    // What a double click in the template browser did.
    enum class TemplateChoice {
        Ignored,     // no such item, or the template already applied
        Downloading, // not downloaded yet: the screen waits for it
        Applied,     // the model was rebuilt for it
    };

    static QRectF exchangeRect(const QRectF& rect, const QSizeF& srcSize, const QSizeF& dstSize);

    // Categories with their template counts, in catalogue order of first use.
    QList<QPair<QString, int>> categorys() const { return m_categorys; }
    // "All Templates" first, "Premium" second, then the others in table order.
    QList<CategoryMenuItem> categoryMenuItems() const;
    // The category of a tag; empty for 0 and for tags past the table.
    QString categoryForTag(int tag) const;

    // The template browser's items for a category tag and the model's ratio
    // (reloadTemplate); kept as imageBrowserTemplates().
    void reloadTemplate(int categoryTag);
    QList<TemplateItemRef> imageBrowserTemplates() const { return m_imageBrowserTemplates; }
    // Index of the template item of that identifier; -1 (logged) when none.
    int getImageBrowserIndexWithTemplateID(const QString& templateID) const;
    // The style browsers' items, the catalogue's list reloaded first.
    QList<TemplateItemRef> buttonStyleItems(ButtonKind kind);
    QList<TemplateItemRef> frameStyleItems(bool mainPage);

    // The page list: 0 rows without a menu or while a download is shown.
    int numberOfRows() const;
    QString rowTitle(int row) const;
    // The page of a row; null past the model's pages.
    Trennic::MenuPageRef pageAtRow(int row) const;
    bool isMainPageRow(int row) const;
    PageDisplay pageDisplay(int row) const;

    // The template browser's double click at index (step 2 of the screen's
    // double click, without the editor's part).
    TemplateChoice applyTemplateAtIndex(int index);
    // A button style of the kind's list on one of the page's buttons: the
    // picture changes, the height and origin stay, the width follows the
    // picture's proportions (newRect, page space). A style or button of
    // height 0 keeps the old rectangle (logged). False when the button is not
    // one of the page's or the index is past the list.
    bool applyButtonStyle(const Trennic::MenuPageRef& page, Host::Dictionary button, int index,
                          QRectF* newRect = nullptr);
    // A frame style of the page's list (main or title page) on a frame of
    // the page; hotRect: the new hot rectangle in the frame's space. False
    // when the index is past the list.
    bool applyFrameStyle(const Trennic::MenuPageRef& page, Host::Dictionary frame, int index,
                         QRectF* hotRect = nullptr);

    bool toolsEnabled() const { return m_toolsEnabled; }
    bool ratioEnabled() const { return m_ratioEnabled; }
    // Seam for the template downloads: true while a chosen template is being
    // fetched (the screen then shows no pages and no tools). The catalogue's
    // download reports are to set and clear it.
    bool isDownloading() const { return m_downloading; }
    void setDownloading(bool downloading) { m_downloading = downloading; }

private:
    void buildCategoryTable();
    QString noMenuPicture() const;

    MenuModelBuilder m_menuModel;
    // Catalogue order, so that a pull-down tag t always names entry t.
    QList<QPair<QString, int>> m_categorys;
    QList<TemplateItemRef> m_imageBrowserTemplates;
    bool m_toolsEnabled = true;
    bool m_ratioEnabled = true;
    bool m_downloading = false;
};
