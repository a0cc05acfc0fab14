/*
 * Builds and drives the screen of the menu step: the page list on the left, the page editor with
 * its tools in the middle and the browsers for templates, buttons and frames on the right. The
 * widgets are made on the first call of view(), so code that can run earlier checks for them. The
 * editor comes later still, with the first refresh for a named template. Selecting a row leads to
 * refreshUIAtPageIndex, which fills the editor. Template choices and the end of an awaited
 * download arrive at showTemplateChoice, which updates tools, page list and editor together.
 */
#include "BrennowCode/DVDMenuViewCtrl.h"

#include "BrennowCode/PJDocument.h"
#include "BrennowCode/PremiumTemplateWndCtrl.h"
#include "BrennowCode/TemplateImageBrowserView.h"
#include "BrennowCode/TemplateManager.h"
#include "BrennowCode/ZRTGaCollectManager.h"

#include "Foundation/MGHoverButton.h"
#include "Foundation/MGMessageBox.h"
#include "Foundation/MGProgressIndicator.h"
#include "Foundation/MGPullDownButton.h"
#include "Foundation/ShellLook.h"
#include "Foundation/StyledMenu.h"

#include "Trennic/MenuPageKeys.h"

#include "Host/LocalizedString.h"
#include "Host/StringFormat.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// At the main window's smallest size (a 1000 x 514 body) the 640 x 480 editor
// and the tools below it take the body's whole height, and the list and the
// browsers (one 192-wide template column) the rest of its width.
constexpr int kMenuPageListWidth = 136;
// With the list at 136 and the editor at 640 this makes 984; the two side margins and the two gaps
// of 4 bring the row to exactly 1000. Widening one column means narrowing another.
constexpr int kMenuBrowserWidth = 208;
constexpr int kMenuToolSide = 32;
// Has to match the width in pageDisplay, whose heights of 480 and 360 belong to it.
constexpr int kMenuEditorWidth = 640;
// Editor and background pictures are page-sized; a limit keeps a broken
// file from taking the memory.
constexpr int kMenuPictureMaxSide = 8192;

// Returns a null image when the file cannot be read or is too large on either side.
QImage readMenuTabPicture(const QString& path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    // The size is asked for before decoding, so an oversized picture is turned away before its
    // pixels take memory. A picture whose size the reader cannot tell is refused as well.
    if (!size.isValid() || size.width() > kMenuPictureMaxSide || size.height() > kMenuPictureMaxSide)
        return {};
    return reader.read();
}

// The slices run in the order normal, hover, down, disabled: a range of 61 to 64 gives "id2-61_"
// for normal and "id2-64_" for disabled. A shorter range would leave the last states with an empty
// name.
MGHoverButton* makeMenuTool(QWidget* parent, const QString& name, const QString& tip, int firstSlice,
                            int lastSlice)
{
    auto* button = new MGHoverButton(parent, MGHoverButton::Origin::InterfaceFile);
    button->setObjectName(name);
    button->setImageName(QStringLiteral("MainSlice"));
    QStringList slices;
    for (int i = firstSlice; i <= lastSlice; ++i)
        slices << QStringLiteral("id2-%1_").arg(i);
    button->setNormalSliceName(slices.value(0));
    button->setHoverSliceName(slices.value(1));
    button->setDownSliceName(slices.value(2));
    button->setDisableSliceName(slices.value(3));
    button->setToolTip(tip);
    // The tool has a picture and no text, so the tip also serves as its name for assistive
    // technology.
    button->setAccessibleName(tip);
    button->setFixedSize(kMenuToolSide, kMenuToolSide);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

MGPullDownButton* makeMenuPullDown(QWidget* parent, const QString& name, const QString& accessibleName)
{
    auto* button = new MGPullDownButton(parent);
    button->setObjectName(name);
    button->setAccessibleName(accessibleName);
    button->cell().setPJButtonCellStyle(1);
    button->setFixedHeight(28);
    return button;
}

} // namespace

DVDMenuViewCtrl::DVDMenuViewCtrl() : DVDMenuViewCtrl(std::make_unique<TemplateManager>())
{}

DVDMenuViewCtrl::DVDMenuViewCtrl(std::unique_ptr<TemplateManager> templateManager)
    : m_menuModel(std::move(templateManager))
{
    // The category menu is filled from this table when the view is built, so it has to be ready
    // before view() can be called.
    buildCategoryTable();
    // The explicit this is needed: the parameter has the same name as the accessor and has already
    // been moved from.
    this->templateManager().setDelegate(this);
    // Not while the main window is still being built.
    QTimer::singleShot(0, this, [this] { this->templateManager().downloadTemplates(); });
}

// First cuts the ways by which the catalogue, the widgets and the editor could call back, then
// destroys the editor and the view. With the order turned round, events sent during the
// destruction could reach a controller that is partly gone.
DVDMenuViewCtrl::~DVDMenuViewCtrl()
{
    // Cleared just while this controller is still the delegate, so that a successor that has taken
    // its place is kept.
    if (templateManager().delegate() == static_cast<TemplateManagerDelegate*>(this))
        templateManager().setDelegate(nullptr);
    if (m_view)
        m_view->removeEventFilter(this);
    if (m_dvdMenuEditorCtrl)
        m_dvdMenuEditorCtrl->setDelegate(nullptr);
    if (_dvdMenuStructure)
        _dvdMenuStructure->setDelegate(nullptr);
    if (_boxEditArea)
        _boxEditArea->removeEventFilter(this);
    // The editor was created inside the edit area, so its controller goes before the view that
    // contains both.
    m_dvdMenuEditorCtrl.reset();
    // Deleting a null pointer does nothing, so a controller whose view was never asked for needs
    // no check.
    delete m_view.data();
}

// Brings model and document to the same menu info each time the step is shown. The document's info
// wins when it has one; otherwise a new one is built and handed to the document.
void DVDMenuViewCtrl::showDVDMenuView()
{
    PJDocument& document = PJDocument::defaultDocument();
    if (const Trennic::DVDMenuInfoRef documents = document.dvdMenuInfo()) {
        // Has to be read before the next line, after which the model holds one in either case. It
        // tells a return to the step, which refreshes, from a first visit, which loads the menu
        // data.
        const bool heldOne = bool(m_menuModel.dvdMenuInfo());
        m_menuModel.setDvdMenuInfo(documents);
        if (heldOne)
            m_menuModel.refreshDVDMenuInfo();
        else
            m_menuModel.reLoadDVDMenuData();
    } else {
        m_menuModel.buildDVDMenuInfo();
        document.setDvdMenuInfo(m_menuModel.dvdMenuInfo());
    }
    // Without a view nothing needs refreshing yet; building one later fills the template browser
    // by itself.
    if (m_view) {
        reloadTemplateBrowser();
        refreshMenuAndCategory();
    }
}

// ---- the view ----------------------------------------------------------------------

QWidget* DVDMenuViewCtrl::view()
{
    // Built on first demand, and the same widget is returned afterwards.
    if (!m_view)
        setButtonsImageAndLoc();
    return m_view;
}

void DVDMenuViewCtrl::setButtonsImageAndLoc()
{
    auto* root = new QWidget;
    // Set before the children are made, because syncToolsAndRatio at the end of this method
    // returns at once while it is null.
    m_view = root;
    root->setObjectName(QStringLiteral("DVDMenuView"));
    ShellLook::paintDialog(root, ShellLook::groundGrey);
    auto* row = new QHBoxLayout(root);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);

    // Page list.
    m_pageListScroll = new QScrollArea(root);
    m_pageListScroll->setObjectName(QStringLiteral("MenuPageListScroll"));
    m_pageListScroll->setFixedWidth(kMenuPageListWidth);
    m_pageListScroll->setFrameShape(QFrame::NoFrame);
    m_pageListScroll->setWidgetResizable(true);
    m_pageListScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _dvdMenuStructure = new NSCategoryView;
    _dvdMenuStructure->setObjectName(QStringLiteral("MenuPageList"));
    _dvdMenuStructure->setAccessibleName(Host::localizedString(QStringLiteral("Menu Pages")));
    _dvdMenuStructure->setDelegate(this);
    // The scroll area takes ownership of the list, which is why the list is created without a
    // parent.
    m_pageListScroll->setWidget(_dvdMenuStructure);
    row->addWidget(m_pageListScroll);

    // Edit area and tools.
    auto* centre = new QVBoxLayout;
    centre->setSpacing(2);
    _boxEditArea = new QWidget(root);
    _boxEditArea->setObjectName(QStringLiteral("MenuEditArea"));
    // The smallest height is that of a 16:9 page; a 4:3 page needs 480 and relies on the stretch
    // given to this area.
    _boxEditArea->setMinimumSize(kMenuEditorWidth, 360);
    _boxEditArea->setAutoFillBackground(true);
    QPalette areaGround = _boxEditArea->palette();
    areaGround.setColor(QPalette::Window, ShellLook::panelGrey);
    _boxEditArea->setPalette(areaGround);
    // Lets eventFilter see each resize, so that the editor and the progress bar are centred again.
    _boxEditArea->installEventFilter(this);
    centre->addWidget(_boxEditArea, 1);
    // A child of the edit area and not part of a layout, so it can lie over the editor;
    // placeDownloadProgress sets its place by hand.
    _downloadProgress = new MGProgressIndicator(_boxEditArea);
    _downloadProgress->setObjectName(QStringLiteral("MenuDownloadProgress"));
    _downloadProgress->setMinValue(0);
    _downloadProgress->setMaxValue(100);
    _downloadProgress->hide();

    auto* toolRow = new QHBoxLayout;
    toolRow->setSpacing(16);
    toolRow->addStretch();
    _picButton = makeMenuTool(root, QStringLiteral("MenuPictureTool"),
                              Host::localizedString(QStringLiteral("Background Picture")), 61, 64);
    _musicButton = makeMenuTool(root, QStringLiteral("MenuMusicTool"),
                                Host::localizedString(QStringLiteral("Background Music")), 79, 82);
    _textButton = makeMenuTool(root, QStringLiteral("MenuTextTool"),
                               Host::localizedString(QStringLiteral("Add Text")), 95, 98);
    _frameButton = makeMenuTool(root, QStringLiteral("MenuFrameTool"),
                                Host::localizedString(QStringLiteral("Thumbnail Frame")), 110, 113);
    for (MGHoverButton* tool : tools())
        toolRow->addWidget(tool);
    connect(_picButton, &MGHoverButton::clicked, this, &DVDMenuViewCtrl::clickPicBtn);
    connect(_musicButton, &MGHoverButton::clicked, this, &DVDMenuViewCtrl::clickMusicBtn);
    connect(_textButton, &MGHoverButton::clicked, this, &DVDMenuViewCtrl::clickTextBtn);
    connect(_frameButton, &MGHoverButton::clicked, this, &DVDMenuViewCtrl::clickFrameBtn);
    toolRow->addStretch();
    centre->addLayout(toolRow);
    row->addLayout(centre, 1);

    // Browsers.
    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 8, 0, 8);
    right->setSpacing(8);
    _pbtnAsRatio = makeMenuPullDown(root, QStringLiteral("MenuRatioPullDown"),
                                    Host::localizedString(QStringLiteral("Aspect Ratio")));
    auto ratios = std::make_shared<StyledMenu>();
    // Each tag equals the item's position. selectAspectRatio goes by the tag and syncToolsAndRatio
    // by the position, so changing the order here means changing both of them.
    for (const auto& [title, tag] :
         {std::pair{QStringLiteral("16:9"), 0}, std::pair{QStringLiteral("4:3"), 1}}) {
        auto item = StyledMenuItem::itemWithTitle(Host::localizedString(title));
        item->setTag(tag);
        item->setAction([this](StyledMenuItem& chosen) { selectAspectRatio(int(chosen.tag())); }, root);
        ratios->addItem(item);
    }
    _pbtnAsRatio->setStyledMenu(ratios);
    right->addWidget(_pbtnAsRatio);

    _pbtnCategory = makeMenuPullDown(root, QStringLiteral("MenuCategoryPullDown"),
                                     Host::localizedString(QStringLiteral("Template Category")));
    auto categories = std::make_shared<StyledMenu>();
    // The tag is carried along because the Premium entry may stand elsewhere in the menu than in
    // the category table.
    for (const CategoryMenuItem& entry : categoryMenuItems()) {
        auto item = StyledMenuItem::itemWithTitle(entry.title);
        item->setTag(entry.tag);
        item->setAction([this](StyledMenuItem&) { categoryChange(); }, root);
        categories->addItem(item);
    }
    _pbtnCategory->setStyledMenu(categories);
    right->addWidget(_pbtnCategory);
    _imageBrowserCate = new QLabel(root);
    _imageBrowserCate->setObjectName(QStringLiteral("MenuBrowserLabel"));
    _imageBrowserCate->setFixedHeight(28);
    _imageBrowserCate->setFont(ShellLook::font(13, true));
    _imageBrowserCate->setStyleSheet(QStringLiteral("color: %1;").arg(ShellLook::textGrey.name()));
    _imageBrowserCate->hide();
    right->addWidget(_imageBrowserCate);

    // The three browsers share one double-click handler, which tells them apart by pointer. Each
    // has the same stretch, but showBrowser leaves one visible, so that one gets the whole height.
    const auto makeBrowser = [&](const QString& name, const QString& title, const QSize& cell) {
        auto* browser = new TemplateImageBrowserView(title, root);
        browser->setObjectName(name);
        browser->setCellSize(cell);
        browser->setFixedWidth(kMenuBrowserWidth);
        QObject::connect(browser, &TemplateImageBrowserView::cellWasDoubleClicked, this,
                         [this, browser](int index) { imageBrowserCellWasDoubleClicked(browser, index); });
        right->addWidget(browser, 1);
        return browser;
    };
    _templateBrowser = makeBrowser(QStringLiteral("MenuTemplateBrowser"),
                                   Host::localizedString(QStringLiteral("Templates")), QSize(192, 108));
    _buttonBrowser = makeBrowser(QStringLiteral("MenuButtonBrowser"),
                                 Host::localizedString(QStringLiteral("Button Styles")), QSize(80, 40));
    _frameBrowser = makeBrowser(QStringLiteral("MenuFrameBrowser"),
                                Host::localizedString(QStringLiteral("Frame Styles")), QSize(160, 90));
    row->addLayout(right);
    // This call and the next need the category pull-down, the label and all three browsers, so
    // they stay behind their creation.
    showBrowser(BrowserMode::Templates);
    reloadTemplateBrowser();

    // Each call links one pair, so together they form a chain from the page list through the tools
    // and pull-downs to the template browser. A new control has to be linked in between two
    // neighbours.
    QWidget::setTabOrder(_dvdMenuStructure, _picButton);
    QWidget::setTabOrder(_picButton, _musicButton);
    QWidget::setTabOrder(_musicButton, _textButton);
    QWidget::setTabOrder(_textButton, _frameButton);
    QWidget::setTabOrder(_frameButton, _pbtnAsRatio);
    QWidget::setTabOrder(_pbtnAsRatio, _pbtnCategory);
    QWidget::setTabOrder(_pbtnCategory, _templateBrowser);
    syncToolsAndRatio();
    root->installEventFilter(this);
}

void DVDMenuViewCtrl::ensureMenuEditor()
{
    // May be called on each refresh: it does nothing once the editor exists or while there is no
    // edit area to put it in.
    if (m_dvdMenuEditorCtrl || !_boxEditArea)
        return;
    m_dvdMenuEditorCtrl = std::make_unique<DVDMenuEditorViewCtrl>(_boxEditArea);
    m_dvdMenuEditorCtrl->setDelegate(this);
    m_dvdMenuEditorCtrl->view()->show();
    // Over the editor.
    _downloadProgress->raise();
}

bool DVDMenuViewCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _boxEditArea && event->type() == QEvent::Resize)
        resetDvdMenuEditorCtrl();
    // Just the first showing counts. The flag is set before the notice is posted, so a quick
    // second showing does not post another.
    if (watched == m_view && event->type() == QEvent::Show && !m_viewShownOnce) {
        m_viewShownOnce = true;
        // A modal window of its own, not inside the tab switch that showed the page.
        QTimer::singleShot(0, this, [this] { showPremiumNotice(); });
    }
    // Events are observed and passed on; swallowing the resize or show event here would keep the
    // widgets from handling it.
    return QObject::eventFilter(watched, event);
}

void DVDMenuViewCtrl::resetDvdMenuEditorCtrl()
{
    if (!m_dvdMenuEditorCtrl || !_boxEditArea)
        return;
    QWidget* editor = m_dvdMenuEditorCtrl->view();
    const QSize area = _boxEditArea->size();
    const QSize size = editor->size();
    // Centres the editor: a 640 x 480 editor in a 700 x 500 area lands at 30, 10. In a smaller
    // area the offset stops at 0, so the top left corner stays in view.
    editor->move(std::max(0, (area.width() - size.width()) / 2),
                 std::max(0, (area.height() - size.height()) / 2));
    // The bar's place depends on the editor's height, so it is set anew whenever the editor is.
    placeDownloadProgress();
}

void DVDMenuViewCtrl::placeDownloadProgress()
{
    if (!_downloadProgress || !_boxEditArea)
        return;
    const QSize area = _boxEditArea->size();
    // At most 320 wide, and narrower once the area leaves less than 20 on each side: an area of
    // 340 gives 300.
    const int width = std::min(320, area.width() - 40);
    // Below the "NoMenu" picture's centred mark rather than across it.
    const int editorHeight = m_dvdMenuEditorCtrl ? m_dvdMenuEditorCtrl->view()->height() : 360;
    // The bar is centred at three quarters of the editor's height. In a 640 x 480 area with a 360
    // high editor, y is 240 + 90 - 8 = 322, so its middle is at 330, which is 270 below the
    // editor's top at 60.
    _downloadProgress->setGeometry((area.width() - width) / 2, area.height() / 2 + editorHeight / 4 - 8,
                                   width, 16);
}

// Brings the ratio pull-down, the progress bar and the tools in line with the controller's flags.
// It changes no page, so download progress can call it often.
void DVDMenuViewCtrl::syncToolsAndRatio()
{
    if (!m_view)
        return;
    _pbtnAsRatio->setEnabled(m_ratioEnabled);
    // Read back from the model, because applying a template with a single ratio may have changed
    // it without the pull-down.
    if (const Trennic::DVDMenuInfoRef info = dvdMenuInfo())
        _pbtnAsRatio->selectItemAtIndex(info->ratioType() == Trennic::DVDMenuInfo::Ratio4x3 ? 1 : 0);
    _downloadProgress->setVisible(m_downloading);
    syncTools();
    _downloadProgress->setDoubleValue(m_downloadProgressValue);
}

void DVDMenuViewCtrl::refreshMenuAndCategory()
{
    if (!_dvdMenuStructure)
        return;
    // While rows go and come, the list may report changes of selection; selectedItemDidChanged
    // ignores them as long as this is set, so the editor is not refreshed for half-built lists.
    m_fillingPageList = true;
    // Removed from the end, so the index of the next row to remove is always valid.
    while (_dvdMenuStructure->itemCount() > 0)
        _dvdMenuStructure->removeCategoryItemWithIndex(_dvdMenuStructure->itemCount() - 1);
    const int rows = numberOfRows();
    for (int r = 0; r < rows; ++r) {
        NSCategoryItemView* item =
            _dvdMenuStructure->addCategoryItemWithName(rowTitle(r), QPixmap(), QPixmap());
        item->setObjectName(QStringLiteral("MenuPageRow%1").arg(r));
        item->setAccessibleName(rowTitle(r));
    }
    // The list is as tall as its rows, which lets the scroll area scroll when they do not fit.
    _dvdMenuStructure->setMinimumHeight(NSCategoryView::itemHeight * rows);
    m_fillingPageList = false;
    // Comes after the flag is lowered, so that selecting the first row does reach the editor.
    _dvdMenuStructure->selectCategoryViewWithIndex(0);
}

void DVDMenuViewCtrl::selectedItemDidChanged()
{
    if (m_fillingPageList)
        return;
    const qint64 row = _dvdMenuStructure->selectedCategoryIndex();
    // Without a selected row the editor is left as it is.
    if (row != NSCategoryView::NSNotFound)
        refreshUIAtPageIndex(int(row));
}

void DVDMenuViewCtrl::refreshUIAtPageIndex(int index)
{
    if (!m_view)
        return;
    // The selected frame belongs to the page being left, so the tool goes off at once; syncTools
    // decides about it again for the new page.
    _frameButton->setEnabled(false);
    // Remembered so that the picture and frame tools can redraw the same page after their window
    // closes.
    m_pageIndex = index;
    const Trennic::DVDMenuInfoRef info = dvdMenuInfo();
    if (!info)
        return;
    syncToolsAndRatio();
    // Before a template is named there is no page to show, and the editor is not even created.
    if (info->templateName().isEmpty())
        return;
    ensureMenuEditor();
    const PageDisplay display = pageDisplay(index);
    // The display carries a size just with a page; for the no-menu picture the height comes from
    // the ratio directly.
    const int height = display.page ? display.editorSize.height()
                                    : (info->ratioType() == Trennic::DVDMenuInfo::Ratio4x3 ? 480 : 360);
    QWidget* editor = m_dvdMenuEditorCtrl->view();
    editor->resize(kMenuEditorWidth, height);
    // Centring reads the editor's size, so it follows the resize.
    resetDvdMenuEditorCtrl();
    m_dvdMenuEditorCtrl->setBackgroundImage(readMenuTabPicture(display.backgroundPath));
    m_dvdMenuEditorCtrl->setMenuPage(display.page);
    // A second pass is needed because isToolEnabled asks the editor for its page; the earlier one
    // still saw the page shown before.
    syncTools();
}

// ---- browsers ----------------------------------------------------------------------

void DVDMenuViewCtrl::reloadTemplateBrowser()
{
    const StyledMenu::Item chosen = _pbtnCategory->selectedItem();
    // No chosen category counts as tag 0, which lists all templates.
    reloadTemplate(chosen ? int(chosen->tag()) : 0);
    _templateBrowser->setItems(m_imageBrowserTemplates);
    // The browser keeps a selection: the applied template when it is listed.
    const auto applied =
        std::find_if(m_imageBrowserTemplates.cbegin(), m_imageBrowserTemplates.cend(),
                     [this](const TemplateItemRef& item) { return item->templateID() == templateID(); });
    // Falls back to the first row when the applied template is not in the chosen category. A
    // selected row matters, because double clicks in a browser without one are ignored.
    _templateBrowser->selectRow(
        applied == m_imageBrowserTemplates.cend() ? 0 : int(applied - m_imageBrowserTemplates.cbegin()));
}

// Shows one of the three browsers. The category pull-down goes with the templates, and the text
// label takes its place for button and frame styles.
void DVDMenuViewCtrl::showBrowser(BrowserMode mode, const QString& label)
{
    m_browserMode = mode;
    const bool templates = mode == BrowserMode::Templates;
    _pbtnCategory->setVisible(templates);
    _imageBrowserCate->setVisible(!templates);
    _imageBrowserCate->setText(label);
    _templateBrowser->setVisible(templates);
    _buttonBrowser->setVisible(mode == BrowserMode::Buttons);
    _frameBrowser->setVisible(mode == BrowserMode::Frames);
}

void DVDMenuViewCtrl::categoryChange()
{
    reloadTemplateBrowser();
    // The label's own text is passed back in, so that switching to the templates does not replace
    // it with the default.
    showBrowser(BrowserMode::Templates, _imageBrowserCate->text());
    _imageBrowserCate->hide();
    _pbtnCategory->show();
}

void DVDMenuViewCtrl::selectAspectRatio(int tag)
{
    const Trennic::DVDMenuInfoRef info = dvdMenuInfo();
    if (!info)
        return;
    // Tag 0 is 16:9 and other tags are 4:3, matching the menu built in setButtonsImageAndLoc.
    info->setRatioType(tag == 0 ? Trennic::DVDMenuInfo::Ratio16x9 : Trennic::DVDMenuInfo::Ratio4x3);
    // The model is updated first, since the page list and the editor below read their rows and
    // pictures from it.
    menuTemplateChanged();
    refreshMenuAndCategory();
    refreshUIAtPageIndex(0);
}

bool DVDMenuViewCtrl::clickBackground(DVDMenuBackgroundView*)
{
    // A click on the page background leaves the button or frame styles and brings the templates
    // back.
    if (m_view)
        showBrowser(BrowserMode::Templates);
    return true;
}

bool DVDMenuViewCtrl::seleteFrameChanged(FrameItemView*)
{
    // The frame tool depends on the selected frame, so it is checked again whenever that changes.
    syncTools();
    return true;
}

bool DVDMenuViewCtrl::clickFrame(FrameItemView*)
{
    if (!m_view)
        return true;
    const Trennic::MenuPageRef page = m_dvdMenuEditorCtrl ? m_dvdMenuEditorCtrl->getMenuPage() : nullptr;
    const Trennic::DVDMenuInfoRef info = dvdMenuInfo();
    // The browser gets the main page's frames when the edited page is the model's main page, and
    // the title pages' frames otherwise. Without a page it is emptied, so no frames of an earlier
    // page remain.
    _frameBrowser->setItems(page ? frameStyleItems(info && info->mainPage() == page)
                                 : QList<TemplateItemRef>());
    showBrowser(BrowserMode::Frames, Host::localizedString(QStringLiteral("Frame")));
    return true;
}

bool DVDMenuViewCtrl::showButtonStyles(ButtonKind kind)
{
    if (!m_view)
        return true;
    // The kind is not remembered. On a double click applyButtonStyle works it out from the
    // selected button, so the selection has to match the styles shown here.
    _buttonBrowser->setItems(buttonStyleItems(kind));
    showBrowser(BrowserMode::Buttons, Host::localizedString(QStringLiteral("Button")));
    return true;
}

bool DVDMenuViewCtrl::clickPlayBtn(BtnItemView*)
{
    return showButtonStyles(ButtonKind::Play);
}

bool DVDMenuViewCtrl::clickPrevBtn(BtnItemView*)
{
    return showButtonStyles(ButtonKind::Prev);
}

bool DVDMenuViewCtrl::clickNextBtn(BtnItemView*)
{
    return showButtonStyles(ButtonKind::Next);
}

// Applies a double-clicked style or template according to what is selected in the editor. The
// model is changed first, and the selected item view is then adjusted from the result.
void DVDMenuViewCtrl::imageBrowserCellWasDoubleClicked(TemplateImageBrowserView* browser, int index)
{
    if (!browser || browser->selectedRow() < 0)
        return;
    QWidget* selected = m_dvdMenuEditorCtrl ? m_dvdMenuEditorCtrl->selectedItemView() : nullptr;
    if (browser == _templateBrowser) {
        // A template is applied when nothing, the background or a text is selected. With a button
        // or a frame selected the double click does nothing, so the page is not replaced while its
        // parts are being styled.
        if (!selected || qobject_cast<DVDMenuBackgroundView*>(selected) ||
            qobject_cast<TextItemView*>(selected))
            applyTemplateDoubleClick(index);
        return;
    }
    const Trennic::MenuPageRef page = m_dvdMenuEditorCtrl ? m_dvdMenuEditorCtrl->getMenuPage() : nullptr;
    if (!page)
        return;
    // The page came from the editor, so the editor exists here.
    const QSizeF editorSize = m_dvdMenuEditorCtrl->view()->size();
    // Item and browser have to fit together: a selected button takes nothing from the frame
    // browser, nor a frame from the button browser.
    if (auto* button = qobject_cast<BtnItemView*>(selected); button && browser == _buttonBrowser) {
        ZRTGaCollectManager::collectMenuInfoAction(QStringLiteral("ChangedBtn"));
        QRectF rect;
        if (!applyButtonStyle(page, button->userObj(), index, &rect))
            return;
        button->setImage(readMenuTabPicture(button->userObj().string(Trennic::menu_buttonImage)));
        // The rectangle is in the units of the page's media size: 100 x 50 on a 1280 x 720 page is
        // 50 x 25 in a 640 x 360 editor.
        const QRectF scaled = exchangeRect(rect, page->bgMediaSize(), editorSize);
        // Just the size is taken over; the button keeps its top left corner, as applyButtonStyle
        // keeps it in the model.
        button->setFrame(QRectF(button->frame().topLeft(), scaled.size()));
    } else if (auto* frame = qobject_cast<FrameItemView*>(selected); frame && browser == _frameBrowser) {
        ZRTGaCollectManager::collectMenuInfoAction(QStringLiteral("ChangedFrame"));
        QRectF hot;
        Host::Dictionary dictionary = frame->userObj();
        if (!applyFrameStyle(page, dictionary, index, &hot))
            return;
        // The hot area is stored in the page's units, so it is scaled to the editor in the same
        // way as a button's rectangle.
        frame->setImgCoreRect(exchangeRect(hot, page->bgMediaSize(), editorSize));
        // Read from the dictionary after applyFrameStyle has written to it, so this is the new
        // style's picture.
        frame->setImgFrame(readMenuTabPicture(dictionary.string(Trennic::menu_frameImageFile)));
    }
}

void DVDMenuViewCtrl::applyTemplateDoubleClick(int index)
{
    if (m_dvdMenuEditorCtrl)
        m_dvdMenuEditorCtrl->hiddenFontlist();
    // The choice is made in the model first, and the screen then follows the answer.
    showTemplateChoice(applyTemplateAtIndex(index));
}

// ---- downloads ---------------------------------------------------------------------

void DVDMenuViewCtrl::showTemplateChoice(TemplateChoice choice)
{
    if (!m_view)
        return;
    switch (choice) {
    case TemplateChoice::Ignored:
        return;
    case TemplateChoice::Downloading:
        // The wait flag is already set, so this shows the progress bar and switches the tools off.
        syncToolsAndRatio();
        if (m_dvdMenuEditorCtrl) {
            // The page is taken out of the editor, so that nobody edits the earlier template while
            // the next one is awaited.
            m_dvdMenuEditorCtrl->setMenuPage(nullptr);
            m_dvdMenuEditorCtrl->setBackgroundImage(readMenuTabPicture(noMenuPicture()));
        }
        // numberOfRows gives 0 during the wait, so this empties the page list.
        refreshMenuAndCategory();
        return;
    // Also reached after a failed download, where the template that stayed is shown again in full.
    case TemplateChoice::Applied: {
        syncToolsAndRatio();
        refreshMenuAndCategory();
        refreshUIAtPageIndex(0);
        const auto applied =
            std::find_if(m_imageBrowserTemplates.cbegin(), m_imageBrowserTemplates.cend(),
                         [this](const TemplateItemRef& item) { return item->templateID() == templateID(); });
        // When the chosen category does not list the applied template, the browser keeps its
        // selection, unlike reloadTemplateBrowser, which goes to the first row.
        if (applied != m_imageBrowserTemplates.cend())
            _templateBrowser->selectRow(int(applied - m_imageBrowserTemplates.cbegin()));
        return;
    }
    }
}

void DVDMenuViewCtrl::downloadStateChanged()
{
    if (m_view)
        syncToolsAndRatio();
}

void DVDMenuViewCtrl::templateItemUnveiled(int index)
{
    if (!m_view)
        return;
    // Just the one row is reported as changed, so the list is not refilled and its selection is
    // not set anew.
    _templateBrowser->browserModel()->itemChanged(index);
    if (m_dvdMenuEditorCtrl)
        m_dvdMenuEditorCtrl->refreshFontlist();
}

void DVDMenuViewCtrl::showDownloadFailure(const QString& failedID)
{
    if (!m_view)
        return;
    // The identifier is put in after translation, so each translated text has to keep the %@
    // placeholder.
    const QString message = Host::stringWithFormat(
        Host::localizedString(QStringLiteral("The template \u201c%@\u201d could not be downloaded. The menu "
                                             "keeps its template; please check the Internet connection "
                                             "and choose the template again.")),
        failedID);
    MGMessageBox::beginSheetMessage(message, Host::localizedString(QStringLiteral("OK")), QPixmap(), QSize(),
                                    m_view->window());
}

void DVDMenuViewCtrl::showPremiumNotice()
{
    // Called on a later turn than the showing that caused it, so the view is checked again here.
    if (!m_view || !PremiumTemplateWndCtrl::shouldShow(templateManager()))
        return;
    // A given runner takes the place of the modal window, and the built-in notice is then not
    // created.
    if (m_premiumNoticeRunner) {
        m_premiumNoticeRunner(m_view->window());
        return;
    }
    PremiumTemplateWndCtrl notice;
    notice.runModal(m_view->window());
}
