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
// As the main window's Menu page the screen builds its view on the first
// view() call: the page list left, the page editor centred in the edit area
// with the download progress over it, the four tools below it, and the
// browsers right under the ratio and category pull-downs. The screen is the
// page editor's delegate.
//
// Main thread only.

#include "BrennowCode/DVDMenuEditorViewCtrl.h"
#include "BrennowCode/MenuModelBuilder.h"
#include "BrennowCode/ShellScene.h"
#include "BrennowCode/TemplateItem.h"
#include "BrennowCode/TemplateManager.h"

#include "Foundation/NSCategoryView.h"

#include "Trennic/DVDMenuInfo.h"
#include "Trennic/MenuPage.h"

#include "Lumivane/TextAttributes.h"

#include "Host/Value.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class MediaNode;
class MGHoverButton;
class MGProgressIndicator;
class MGPullDownButton;
class QLabel;
class QScrollArea;
class TemplateImageBrowserView;

class DVDMenuViewCtrl : public QObject,
                        public ShellScene,
                        private DVDMenuEditorDelegate,
                        private NSCategoryViewDelegate,
                        private TemplateManagerDelegate
{
    Q_OBJECT

public:
    // With a catalogue of the application's folders.
    DVDMenuViewCtrl();
    // With the given catalogue (owned by the builder from here on).
    explicit DVDMenuViewCtrl(std::unique_ptr<TemplateManager> templateManager);
    DVDMenuViewCtrl(const DVDMenuViewCtrl&) = delete;
    DVDMenuViewCtrl& operator=(const DVDMenuViewCtrl&) = delete;
    ~DVDMenuViewCtrl() override;

    // The model this screen shows.
    MenuModelBuilder& menuModel() { return m_menuModel; }
    const MenuModelBuilder& menuModel() const { return m_menuModel; }

    // Binds the screen to the project's model: takes the document's model
    // (refreshed when the screen held one before, else re-bound to the live
    // titles), or builds one for the current titles and gives it to the
    // document. With the view built, the page list is reloaded at row 0.
    void showDVDMenuView() override;

    // ---- the Menu page ---------------------------------------------------------------

    QWidget* view() override;
    // Centres the page editor in the edit area.
    void resetDvdMenuEditorCtrl() override;
    // Shows the page of a row in the editor (the "NoMenu" picture without one).
    void refreshUIAtPageIndex(int index) override;
    // Reloads the page list and selects row 0.
    void refreshMenuAndCategory();
    // Which browser shows: the template browser, or a style browser with the
    // label in place of the category pull-down.
    enum class BrowserMode { Templates, Buttons, Frames };
    BrowserMode browserMode() const { return m_browserMode; }
    // A double click (or Return) in one of the browsers.
    void imageBrowserCellWasDoubleClicked(TemplateImageBrowserView* browser, int index);
    int pageIndex() const { return m_pageIndex; }
    DVDMenuEditorViewCtrl* menuEditor() const { return m_dvdMenuEditorCtrl.get(); }

    // Widgets, for tests and the gallery (null before view()).
    NSCategoryView* pageList() const { return _dvdMenuStructure; }
    TemplateImageBrowserView* templateBrowser() const { return _templateBrowser; }
    TemplateImageBrowserView* buttonBrowser() const { return _buttonBrowser; }
    TemplateImageBrowserView* frameBrowser() const { return _frameBrowser; }
    MGPullDownButton* ratioPullDown() const { return _pbtnAsRatio; }
    MGPullDownButton* categoryPullDown() const { return _pbtnCategory; }
    QLabel* browserLabel() const { return _imageBrowserCate; }
    MGProgressIndicator* downloadProgress() const { return _downloadProgress; }
    QList<MGHoverButton*> tools() const { return {_picButton, _musicButton, _textButton, _frameButton}; }
    QWidget* editArea() const { return _boxEditArea; }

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
    double getMenuVideoLength() const override { return m_menuModel.getMenuVideoLength(); }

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
    // True while a chosen template is being fetched (the screen then shows no
    // pages and no tools); the catalogue's download reports clear it.
    bool isDownloading() const { return m_downloading; }
    void setDownloading(bool downloading) { m_downloading = downloading; }

    // ---- the page tools (DVDMenuViewCtrl+Tools.cpp) -----------------------------------

    struct MusicDialogAnswer
    {
        int response = 0; // 1: OK
        bool applyToAll = false;
        Host::Dictionary music; // the dialog's form of the music
    };
    // The tools' modal windows (tests give their own): each one left empty
    // is the real one — BGMWndCtrl with MenuPageMusic's conversions, and
    // MenuVideoEditWinCtrl.
    struct ToolWindows
    {
        // Runs the music dialog over the page's music.
        std::function<MusicDialogAnswer(const Trennic::MenuPageRef& page)> runMusicDialog;
        // Writes the dialog's form of the music into a page.
        std::function<void(const Trennic::MenuPageRef& page, const Host::Dictionary& music)> saveMusic;
        // The editor on the page's background (frameIndex -2) or one of its
        // frames, over the window frame given; answers the modal result.
        std::function<int(const Trennic::MenuPageRef& page, int frameIndex, const QRect& parentFrame)>
            runBackgroundEditor;
    };
    void setToolWindows(ToolWindows windows);
    // Called after music was set (the main window recounts the menus' length).
    void setMenuLengthChangedHandler(std::function<void()> handler)
    {
        m_menuLengthChanged = std::move(handler);
    }
    const std::function<void()>& menuLengthChangedHandler() const { return m_menuLengthChanged; }

    enum class Tool { Picture, Music, Text, Frame };
    // Off without a page in the editor, for "No Menu" and while a download
    // is shown; the frame tool also needs a selected frame.
    bool isToolEnabled(Tool tool) const;
    void clickMusicBtn();
    void clickTextBtn();
    void clickPicBtn();
    void clickFrameBtn();
    // A page's custom background becomes that of source, by source's kind;
    // keys the kind does not use stay as they were.
    static void appMenuPage(const Trennic::MenuPageRef& page, const Host::Dictionary& source);
    // The template's font of one of the model's text dictionaries ("Lucida
    // Grande", 26 points, white when the template names none). The name is
    // stored as given; TextAttributes::resolvedFont decides what is drawn.
    QString textDefaultFontName(const Host::Dictionary& text) const;
    Lumivane::TextAttributes textDefaultFontAttributes(const Host::Dictionary& text) const;
    // What the text tool adds.
    Lumivane::TextAttributes newTextAttributes() const;

private:
    void buildCategoryTable();
    QString noMenuPicture() const;

    // The view.
    void setButtonsImageAndLoc();
    void ensureMenuEditor();
    void reloadTemplateBrowser();
    void showBrowser(BrowserMode mode, const QString& label = {});
    void selectAspectRatio(int tag);
    void categoryChange();
    void applyTemplateDoubleClick(int index);
    void syncToolsAndRatio();
    void placeDownloadProgress();
    bool eventFilter(QObject* watched, QEvent* event) override;

    // DVDMenuEditorDelegate
    bool clickBackground(DVDMenuBackgroundView* view) override;
    bool seleteFrameChanged(FrameItemView* view) override;
    bool clickFrame(FrameItemView* view) override;
    bool clickPlayBtn(BtnItemView* view) override;
    bool clickNextBtn(BtnItemView* view) override;
    bool clickPrevBtn(BtnItemView* view) override;
    bool showButtonStyles(ButtonKind kind);
    // NSCategoryViewDelegate
    void selectedItemDidChanged() override;

    // The page tools.
    std::optional<QString> getTextDefaultFontNameWithTextItemView(TextItemView* view) override;
    std::optional<Host::Dictionary> getTextDefaultFontAttributeWithTextItemView(TextItemView* view) override;
    Host::Dictionary toolTemplateSetting() const;
    Trennic::MenuPageRef editedPage() const;
    void copyToOtherPages(const Trennic::MenuPageRef& edited,
                          const std::function<void(const Trennic::MenuPageRef&)>& copy) const;
    MusicDialogAnswer runMusicDialog(const Trennic::MenuPageRef& page);
    int runBackgroundEditor(int frameIndex);
    void syncTools();

    MenuModelBuilder m_menuModel;
    // Catalogue order, so that a pull-down tag t always names entry t.
    QList<QPair<QString, int>> m_categorys;
    QList<TemplateItemRef> m_imageBrowserTemplates;
    bool m_toolsEnabled = true;
    bool m_ratioEnabled = true;
    bool m_downloading = false;

    QPointer<QWidget> m_view; // owned; the main window's stack hosts it
    QScrollArea* m_pageListScroll = nullptr;
    NSCategoryView* _dvdMenuStructure = nullptr;
    QWidget* _boxEditArea = nullptr;
    MGProgressIndicator* _downloadProgress = nullptr;
    MGHoverButton* _picButton = nullptr;
    MGHoverButton* _musicButton = nullptr;
    MGHoverButton* _textButton = nullptr;
    MGHoverButton* _frameButton = nullptr;
    MGPullDownButton* _pbtnAsRatio = nullptr;
    MGPullDownButton* _pbtnCategory = nullptr;
    QLabel* _imageBrowserCate = nullptr;
    TemplateImageBrowserView* _templateBrowser = nullptr;
    TemplateImageBrowserView* _buttonBrowser = nullptr;
    TemplateImageBrowserView* _frameBrowser = nullptr;
    std::unique_ptr<DVDMenuEditorViewCtrl> m_dvdMenuEditorCtrl;
    BrowserMode m_browserMode = BrowserMode::Templates;
    int m_pageIndex = 0;
    bool m_fillingPageList = false;
    ToolWindows m_toolWindows;
    std::function<void()> m_menuLengthChanged;

public:
    // ---- template downloads ----------------------------------------------------------
    //
    // The screen is its catalogue's delegate; downloads of announced templates
    // start on a later turn than the constructor's. A template chosen before it
    // is present is raised to the front and waited for (the download state);
    // its end applies it, unless the user applied another one meanwhile. A
    // download that fails for good, or one that can never start (no server,
    // no address), ends the wait: the applied template stays and a sheet says so.

    // The double click's template change by identifier.
    TemplateChoice applyTemplateWithID(const QString& chosenID);
    // The chosen template's progress, 0 to 100, as last reported.
    float downloadProgressValue() const { return m_downloadProgressValue; }
    void downloadingWithManager(TemplateManager* manager, const QString& templateID, float progress) override;
    void downloadedTemplateWithManager(TemplateManager* manager, const QString& templateID) override;
    void downloadFailedWithManager(TemplateManager* manager, const QString& templateID) override;

    // The new-templates notice on the tab's first showing (when
    // PremiumTemplateWndCtrl::shouldShow says so), run over parent; tests
    // replace the modal window.
    using PremiumNoticeRunner = std::function<void(QWidget* parent)>;
    void setPremiumNoticeRunner(PremiumNoticeRunner runner) { m_premiumNoticeRunner = std::move(runner); }

private:
    void showTemplateChoice(TemplateChoice choice);
    void downloadStateChanged();
    void templateItemUnveiled(int index);
    void showDownloadFailure(const QString& templateID);
    void showPremiumNotice();

    float m_downloadProgressValue = 0;
    bool m_viewShownOnce = false;
    PremiumNoticeRunner m_premiumNoticeRunner;
};
