/*
 * Builds the main window and switches its body between five pages: source, menu, preview, burn and
 * tool box. The pages are made when first needed, then kept and stacked in the body box, with
 * _curScene and m_curTag naming the one on show. A tab change passes through toolBarItemChanged,
 * which settles the body's height and ends a running preview before one of the goto methods brings
 * up the page. The window also loads projects into the shared document, hands lengths and quality
 * between the pages and the bottom bar, and asks about unsaved changes before the program quits.
 */
#include "BrennowCode/MainWindowCtrl.h"

#include "BrennowCode/AdvertisementCtrl.h"
#include "BrennowCode/MediaNodeManager.h"
#include "BrennowCode/PJDocument.h"

#include "BrennowStart/ProjectRecovery.h"

#include "Foundation/BackgroundView.h"
#include "Foundation/CommonFunUI.h"
#include "Foundation/MGHoverButton.h"
#include "Foundation/ShellLook.h"
#include "Foundation/UIManager.h"

#include "Host/LocalizedString.h"
#include "Host/NotificationCenter.h"
#include "Quillon/OY_Logger.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>

namespace {


// Bound as references, so no colour is copied while global objects are still being set up.
const QColor& kPanelGrey = ShellLook::panelGrey;
const QColor& kGroundGrey = ShellLook::groundGrey;
const QColor& kLineGrey = ShellLook::raisedGrey;
const QColor& kTextGrey = ShellLook::textGrey;
const QColor& kCoral = ShellLook::coral;
const QColor& kAccent = ShellLook::accent;
constexpr QSize kContentSize(1000, 700);
constexpr int kTabWidth = 124;
// Negative, so neighbouring tabs overlap: with a width of 124 each tab starts 104 after the one
// before.
constexpr int kTabSpace = -20;
constexpr int kBottomHeight = 60;
// The tool box page is on screen by then; the tool is asked for afterwards.
constexpr int kToolWindowDelayMs = 200;
// The promotion check waits until the window has settled.
constexpr int kPromotionDelayMs = 2000;
constexpr QSize kPremiumButtonSize(96, 28);
// Sheets drop from just under the 40-point header.
constexpr int kSheetTop = 38;

// Places every window-modal dialog of the main window, whoever opens it, as
// it is shown: centred across the window, its top under the header.
class SheetPlacer : public QObject
{
public:
    // Installed on the application to see the events of dialogs made anywhere. The main window is
    // its parent and deletes it, and Qt drops a destroyed filter by itself.
    explicit SheetPlacer(QMainWindow* mainWindow) : QObject(mainWindow), m_mainWindow(mainWindow)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Each path returns false, so the dialog still handles its own show event; the filter does
        // no more than move it.
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* sheet = static_cast<QWidget*>(watched);
        if (!sheet->isWindow() || sheet->windowModality() != Qt::WindowModal || !sheet->parentWidget()
            || sheet->parentWidget()->window() != m_mainWindow)
            return false;
        // The menu bar lies outside the window's face on other desktops: the
        // window's top edge is the header's.
        QRect face = m_mainWindow->geometry();
        // With a menu bar 22 high the top edge moves down by 22. setTop leaves the bottom edge
        // alone and so shortens the rectangle, which does no harm, as sheetTopLeft does not use
        // the height.
        if (QWidget* menu = m_mainWindow->menuWidget(); menu && menu->isVisible())
            face.setTop(face.top() + menu->height());
        sheet->move(MainWindowCtrl::sheetTopLeft(face, sheet->frameGeometry().size()));
        return false;
    }

private:
    QMainWindow* m_mainWindow;
};

// The tab bar with the selected tab underlined in the accent colour.
class MainToolBar : public HXToolBar
{
public:
    using HXToolBar::HXToolBar;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        HXToolBar::paintEvent(event);
        HXToolBarItem* selected = selectedItem();
        if (!selected)
            return;
        const QRectF frame = getItemFrame(selected);
        // A tab without a frame has nowhere to draw the line.
        if (frame.isEmpty())
            return;
        QPainter p(this);
        const double inset = -kTabSpace / 2.0 + 12;
        p.fillRect(QRectF(frame.left() + inset, height() - 3, frame.width() - 2 * inset, 3), kAccent);
    }
};

} // namespace

MainWindowCtrl::MainWindowCtrl(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindowCtrl"));
    UIManager::initialize();
    _bigBox = new QWidget(this);
    _bigBox->setObjectName(QStringLiteral("bigBox"));
    _bigBox->setAutoFillBackground(true);
    QPalette ground = _bigBox->palette();
    ground.setColor(QPalette::Window, kGroundGrey);
    _bigBox->setPalette(ground);
    setCentralWidget(_bigBox);

    _boxWinBody = new QWidget(_bigBox);
    _boxWinBody->setObjectName(QStringLiteral("boxWinBody"));
    // The layout attaches itself to the body box. showScene casts it back without a check, so the
    // box must keep a layout of this class.
    new QStackedLayout(_boxWinBody);
    _boxBottom = new QWidget(_bigBox);
    _boxBottom->setObjectName(QStringLiteral("boxBottom"));

    // Has to exist before the first layout, which places it, and before the burn page, which reads
    // its quality.
    _buttomBarViewCtrl = new ButtomBarViewCtrl(_boxBottom);
    _buttomBarViewCtrl->setDelegate(this);
    setupWindowTitle();
    setupMainToolBar();
    resize(kContentSize);
    setMinimumSize(kContentSize);
    layoutBoxes();
    gotoSourceView();
    // Made now but not shown; later requests for the menu page find the slot filled.
    sceneMadeOnce(_dvdMenuViewCtrl, &makeMenuScene);
    showAdvertisement();
    new SheetPlacer(this);
}

// A sheet 400 wide over a window at x 100, y 50 and 1000 wide goes to x 400, y 88. A sheet wider
// than the window sticks out equally on both sides.
QPoint MainWindowCtrl::sheetTopLeft(const QRect& window, const QSize& sheet)
{
    return {window.x() + (window.width() - sheet.width()) / 2, window.y() + kSheetTop};
}

void MainWindowCtrl::showAdvertisement()
{
    // With the window as context, the timer's call is dropped if the window is destroyed first.
    QTimer::singleShot(kPromotionDelayMs, this, [this] {
        // The answer may come after the button is gone, so it is held by a guarded pointer.
        QPointer<MGHoverButton> button = _btnPremiumTemplate;
        AdvertisementCtrl::showAdvertiseForce(
            false,
            [button](bool campaign) {
                if (button)
                    button->setVisible(campaign);
            },
            this);
    });
}

void MainWindowCtrl::openPremiumTemplateWnd()
{
    // The callback is empty: a click leaves the button's visibility as it is.
    AdvertisementCtrl::showAdvertiseForce(true, {}, this);
}

MainWindowCtrl::~MainWindowCtrl()
{
    // The bars are child widgets and are deleted by the base class, after this class's own
    // members. Without a delegate they cannot call into a window that is half gone.
    _mainToolBar->setDelegate(nullptr);
    _buttomBarViewCtrl->setDelegate(nullptr);
}

void MainWindowCtrl::setupWindowTitle()
{
    _headerView = new BackgroundView(_bigBox);
    _headerView->setObjectName(QStringLiteral("headerView"));
    _headerView->setBackgroundColor(kPanelGrey);
    _lineView = new BackgroundView(_bigBox);
    _lineView->setBackgroundColor(kLineGrey);
    _lblWinTitle = new QLabel(CommonFunUI::bundleDisplayName(), _headerView);
    _lblWinTitle->setObjectName(QStringLiteral("lblWinTitle"));
    _lblWinTitle->setFont(ShellLook::font(12));
    _lblWinTitle->setAlignment(Qt::AlignCenter);
    QPalette text = _lblWinTitle->palette();
    text.setColor(QPalette::WindowText, kTextGrey);
    _lblWinTitle->setPalette(text);
    // The promotion check comes later; until then its button stays hidden.
    _btnPremiumTemplate = new MGHoverButton(_headerView);
    _btnPremiumTemplate->setObjectName(QStringLiteral("btnPremiumTemplate"));
    _btnPremiumTemplate->setImageName(QStringLiteral("Premium"));
    _btnPremiumTemplate->setNormalSliceName(QStringLiteral("Artboard-2-Copy-09_"));
    _btnPremiumTemplate->setHoverSliceName(QStringLiteral("Artboard-2-Copy-10_"));
    _btnPremiumTemplate->setDownSliceName(QStringLiteral("Artboard-2-Copy-11_"));
    _btnPremiumTemplate->setDisableSliceName(QStringLiteral("Artboard-2-Copy-12_"));
    _btnPremiumTemplate->setAccessibleName(Host::localizedString(QStringLiteral("Promotion")));
    _btnPremiumTemplate->hide();
    connect(_btnPremiumTemplate, &QPushButton::clicked, this, &MainWindowCtrl::openPremiumTemplateWnd);
    setWindowTitle(CommonFunUI::bundleDisplayName());
}

void MainWindowCtrl::setupMainToolBar()
{
    _toolBarStrip = new QWidget(_bigBox);
    _toolBarStrip->setAutoFillBackground(true);
    QPalette panel = _toolBarStrip->palette();
    panel.setColor(QPalette::Window, kPanelGrey);
    _toolBarStrip->setPalette(panel);
    _mainToolBar = new MainToolBar(_toolBarStrip);
    _mainToolBar->setObjectName(QStringLiteral("mainToolBar"));
    _mainToolBar->setDrawSeparateLine(false);
    _mainToolBar->setDirectionMode(1);
    _mainToolBar->setIsShowTip(false);
    _mainToolBar->setDelegate(this);
    addToolBarItem(QStringLiteral("Source"), QStringLiteral("id2-141_"), QStringLiteral("id2-156_"),
                   QStringLiteral("id2-166_"), SourceTab);
    addToolBarItem(QStringLiteral("Menu"), QStringLiteral("id2-143_"), QStringLiteral("id2-157_"),
                   QStringLiteral("id2-167_"), MenuTab);
    addToolBarItem(QStringLiteral("Preview"), QStringLiteral("id2-145_"), QStringLiteral("id2-158_"),
                   QStringLiteral("id2-168_"), PreviewTab);
    addToolBarItem(QStringLiteral("Burn"), QStringLiteral("id2-147_"), QStringLiteral("id2-159_"),
                   QStringLiteral("id2-169_"), BurnTab);
    addToolBarItem(QStringLiteral("ToolBox"), QStringLiteral("id2-149_"), QStringLiteral("id2-160_"),
                   QStringLiteral("id2-170_"), ToolBoxTab);
    // addToolBarItem constructs each item with its translated label, so the item has to be looked
    // up by the translated text as well.
    _mainToolBar->selectItemWithItemIdentifier(Host::localizedString(QStringLiteral("Source")));
    _mainToolBar->setItemSpace(kTabSpace);
    _mainToolBar->setItemSize(QSizeF(kTabWidth, kToolBarHeight));
}

void MainWindowCtrl::addToolBarItem(const QString& label, const QString& image, const QString& selectedImage,
                                    const QString& alternateImage, int tag)
{
    // One translated text serves as the item's identity and as its label; code that must not
    // depend on the language uses the tag.
    const QString text = Host::localizedString(label);
    auto item = std::make_shared<HXToolBarItem>(text);
    item->setLabel(text);
    item->setImage(UIManager::sliceNamedInMain(image));
    item->setSelectedImage(UIManager::sliceNamedInMain(selectedImage));
    item->setAlternateImage(UIManager::sliceNamedInMain(alternateImage));
    item->setImagePosition(4);
    item->setImageHorMargin(8);
    item->setLabelColor(kTextGrey);
    item->setLabelFont(ShellLook::font(12));
    item->setSelectedFont(ShellLook::font(12));
    item->setSelectedLabelColor(kCoral);
    item->setTag(tag);
    item->setAction([this](HXToolBarItem* clicked) { toolBarItemChanged(clicked); });
    _mainToolBar->addItem(item);
}

// --- geometry --------------------------------------------------------------------

void MainWindowCtrl::layoutBoxes()
{
    const int width = _bigBox->width();
    const int height = _bigBox->height();
    const QRect body = _boxWinBody->geometry();
    const QRect bottom = _boxBottom->geometry();
    // No flag records whether the body covers the bottom area; the edges tell it, with 2 pixels of
    // tolerance. They have to be read here, before the boxes below are moved, or a resize would
    // lose the state.
    const bool stretched = !bottom.isEmpty() && std::abs(body.bottom() - bottom.bottom()) <= 2;

    _headerView->setGeometry(0, 0, width, kHeaderHeight);
    _lblWinTitle->setGeometry(0, 0, width, kHeaderHeight);
    _btnPremiumTemplate->setGeometry(QRect(QPoint(width - kPremiumButtonSize.width() - 12,
                                                  (kHeaderHeight - kPremiumButtonSize.height()) / 2),
                                           kPremiumButtonSize));
    _lineView->setGeometry(0, kHeaderHeight, width, 1);
    const int barTop = kHeaderHeight + 1;
    _toolBarStrip->setGeometry(0, barTop, width, kToolBarHeight);
    // 5 * 124 - 4 * 20 = 540, so in a window 1000 wide the bar starts at 230.
    const int barWidth = 5 * kTabWidth + 4 * kTabSpace;
    _mainToolBar->setGeometry((width - barWidth) / 2, 0, barWidth, kToolBarHeight);
    const int bodyTop = barTop + kToolBarHeight;
    _boxBottom->setGeometry(0, height - kBottomHeight, width, kBottomHeight);
    _buttomBarViewCtrl->setGeometry(0, 0, width, kBottomHeight);
    // The body ends where the bottom area starts, or 60 lower when it was stretched before the
    // resize.
    _boxWinBody->setGeometry(0, bodyTop, width, height - bodyTop - (stretched ? 0 : kBottomHeight));
}

void MainWindowCtrl::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    layoutBoxes();
    // The menu page is told of the new size while it is the one on show; otherwise gotoMenuView
    // makes the same call on the next visit.
    if (_curScene && _curScene == _dvdMenuViewCtrl.get())
        _curScene->resetDvdMenuEditorCtrl();
}

// The two moves of the body over the bottom area and back: each happens only
// when the edges say it has not happened yet.
void MainWindowCtrl::stretchBodyOverBottom()
{
    QRect body = _boxWinBody->geometry();
    const QRect bottom = _boxBottom->geometry();
    if (std::abs(body.bottom() - bottom.bottom()) > 2) {
        body.setBottom(bottom.bottom());
        _boxWinBody->setGeometry(body);
        // Counts real moves: a second call finds the edges together and leaves the count alone.
        ++m_bodyResizeCount;
    }
    _boxBottom->hide();
}

void MainWindowCtrl::shrinkBodyAboveBottom()
{
    QRect body = _boxWinBody->geometry();
    const QRect bottom = _boxBottom->geometry();
    if (std::abs(body.bottom() - bottom.bottom()) <= 2) {
        // The bottom of a QRect is its last row inside, so with the bottom area starting at 640
        // the body ends at 639.
        body.setBottom(bottom.top() - 1);
        _boxWinBody->setGeometry(body);
        ++m_bodyResizeCount;
    }
    _boxBottom->show();
}

// --- tabs and pages --------------------------------------------------------------

bool MainWindowCtrl::checkDeviceCapacitabilities(int tag) const
{
    // Without source files the tags 0 and 4 pass and the others fail: 4 & ~4 is 0, while 3 & ~4
    // stays 3.
    return !MediaNodeManager::share().arrFile_().isEmpty() || (tag & ~4) == 0;
}

bool MainWindowCtrl::toolBar(HXToolBar*, HXToolBarItem* item)
{
    // The tool bar's question to its delegate; clickTab asks the same one, so both follow one
    // rule.
    return item && checkDeviceCapacitabilities(static_cast<int>(item->tag()));
}

// Does from code what a click does. When the tab does not exist or is refused, it returns false
// and changes nothing.
bool MainWindowCtrl::clickTab(int tag)
{
    HXToolBarItem* item = _mainToolBar->toolBarItemWithTag(tag);
    if (!item || !toolBar(_mainToolBar, item))
        return false;
    _mainToolBar->selectItemWithTag(tag);
    toolBarItemChanged(item);
    return true;
}

void MainWindowCtrl::toolBarItemChanged(HXToolBarItem* item)
{
    // A missing item counts as the source tab.
    const int tag = item ? static_cast<int>(item->tag()) : SourceTab;
    if (tag == PreviewTab) {
        stretchBodyOverBottom();
    } else {
        if (_dvdPreviewCtrl)
            _dvdPreviewCtrl->exitDVDPreview();
        // The tool box passes here too, and gotoToolBoxView stretches the body again. It does so
        // itself because openToolbox calls it without coming through this method.
        shrinkBodyAboveBottom();
    }
    if (_sourceFileViewCtrl)
        _sourceFileViewCtrl->clickStop();
    switch (tag) {
    case MenuTab:
        gotoMenuView();
        break;
    case PreviewTab:
        gotoPreviewView();
        break;
    case BurnTab:
        gotoBurnView();
        break;
    case ToolBoxTab:
        gotoToolBoxView();
        break;
    default:
        gotoSourceView();
        break;
    }
}

// Fills the slot on the first call and returns the same page afterwards. The slots are members of
// the window, so the plain pointer in _curScene stays valid while the page's slot is kept.
ShellScene& MainWindowCtrl::sceneMadeOnce(std::unique_ptr<ShellScene>& slot,
                                          std::unique_ptr<ShellScene> (*make)(MainWindowCtrl&))
{
    if (!slot)
        slot = make(*this);
    return *slot;
}

// Null for a page that has not been made yet, as well as for an unknown tag; nothing is created
// here.
ShellScene* MainWindowCtrl::sceneForTag(int tag) const
{
    switch (tag) {
    case SourceTab:
        return _sourceFileViewCtrl.get();
    case MenuTab:
        return _dvdMenuViewCtrl.get();
    case PreviewTab:
        return _dvdPreviewCtrl.get();
    case BurnTab:
        return _burnViewCtrl.get();
    case ToolBoxTab:
        return _toolBoxViewCtrl.get();
    default:
        return nullptr;
    }
}

void MainWindowCtrl::showScene(ShellScene* scene, int tag)
{
    auto* stack = static_cast<QStackedLayout*>(_boxWinBody->layout());
    QWidget* view = scene->view();
    // A view joins the stack when first shown and stays there, so adding it again must be avoided.
    if (stack->indexOf(view) < 0)
        stack->addWidget(view);
    if (stack->currentWidget() != view)
        stack->setCurrentWidget(view);
    // Selected here as well as on a click, since the goto methods can be called without one and
    // the bar must still match the page.
    _mainToolBar->selectItemWithTag(tag);
    _curScene = scene;
    m_curTag = tag;
}

void MainWindowCtrl::gotoSourceView()
{
    showScene(&sceneMadeOnce(_sourceFileViewCtrl, &makeSourceScene), SourceTab);
}

void MainWindowCtrl::gotoMenuView()
{
    ShellScene& menu = sceneMadeOnce(_dvdMenuViewCtrl, &makeMenuScene);
    showScene(&menu, MenuTab);
    menu.resetDvdMenuEditorCtrl();
    menu.showDVDMenuView();
    // Each visit starts at the first page of the menu.
    menu.refreshUIAtPageIndex(0);
}

void MainWindowCtrl::gotoPreviewView()
{
    ShellScene& preview = sceneMadeOnce(_dvdPreviewCtrl, &makePreviewScene);
    // The menu page gets its turn first, even if it was never opened; the document's menu
    // information is read after that, in the last line.
    sceneMadeOnce(_dvdMenuViewCtrl, &makeMenuScene).showDVDMenuView();
    showScene(&preview, PreviewTab);
    preview.showWithDVDMenuInfo(PJDocument::defaultDocument().dvdMenuInfo());
}

void MainWindowCtrl::gotoBurnView()
{
    ShellScene& burn = sceneMadeOnce(_burnViewCtrl, &makeBurnScene);
    sceneMadeOnce(_dvdMenuViewCtrl, &makeMenuScene).showDVDMenuView();
    // On a tab change toolBarItemChanged has already ended the preview; this covers a direct call.
    if (_dvdPreviewCtrl)
        _dvdPreviewCtrl->exitDVDPreview();
    showScene(&burn, BurnTab);
    // Quality changes made before the burn page existed did not reach it, so the current value is
    // handed over on each visit.
    burn.setVBitrate(_buttomBarViewCtrl->getiQuality());
    burn.setDVDMeniInfo(PJDocument::defaultDocument().dvdMenuInfo());
}

void MainWindowCtrl::gotoToolBoxView()
{
    ShellScene& toolBox = sceneMadeOnce(_toolBoxViewCtrl, &makeToolBoxScene);
    stretchBodyOverBottom();
    showScene(&toolBox, ToolBoxTab);
    toolBox.setup();
}

QRectF MainWindowCtrl::toolBarItemFrame(int tag) const
{
    HXToolBarItem* item = _mainToolBar->toolBarItemWithTag(tag);
    // An unknown tag gives an empty rectangle.
    return item ? _mainToolBar->getItemFrame(item) : QRectF();
}

// --- tool windows ----------------------------------------------------------------

void MainWindowCtrl::openToolbox()
{
    // An empty title puts the program's name back.
    updateWindowTitle(QString());
    gotoToolBoxView();
}

void MainWindowCtrl::openTool(quint32 type)
{
    openToolbox();
    // A timer, not a nested run loop: the page draws first, then the tool is asked for.
    QTimer::singleShot(kToolWindowDelayMs, this, [this, type] {
        Host::NotificationCenter::defaultCenter().post(
            ToolBoxSwitchViewNotification, this,
            {{QStringLiteral("toolbar item type"), type}, {QStringLiteral("sync"), false}});
    });
}

void MainWindowCtrl::openVideoEditor()
{
    // This opener and the four below differ only in the number that the notification carries as
    // the tool's type.
    openTool(1);
}

void MainWindowCtrl::openOneClickBurn()
{
    openTool(4);
}

void MainWindowCtrl::openISOBurner()
{
    openTool(128);
}

void MainWindowCtrl::openCDBurner()
{
    openTool(256);
}

void MainWindowCtrl::openDataBurner()
{
    openTool(512);
}

void MainWindowCtrl::openSlideShowWnd()
{
    ShellLook::showNotice(this, CommonFunUI::bundleDisplayName(),
                          Host::localizedString(QStringLiteral("The slideshow maker is not built yet.")),
                          QStringLiteral("slideShowNotBuilt"));
}

// --- project ---------------------------------------------------------------------

void MainWindowCtrl::openNewProj()
{
    PJDocument::defaultDocument().newOne();
}

void MainWindowCtrl::openOldProj(const QString& path)
{
    PJDocument& document = PJDocument::defaultDocument();
    if (!document.open(path)) {
        OY_Logger::share().logError(QStringLiteral("Cannot open the project %@: %@"), path,
                                    document.lastError().message);
        // The unreadable package must not stay the document's path.
        document.newOne();
        // An empty new project has nothing to lose, so closing it must not bring up the question
        // about saving.
        document.setIsEdited(false);
        ShellLook::showNotice(this, Host::localizedString(QStringLiteral("The project cannot be opened.")),
                              document.lastError().message, QStringLiteral("openProjectFailed"), true);
    }
    else if (const std::optional<QString> origin = ProjectRecovery::adopt(path)) {
        // The recovered copy stands for the project as it was when the program
        // ended: unsaved, and saved where it was saved before.
        document.setDocPath(*origin);
        // Makes Save accept the project and makes closing ask, although the user has not changed
        // anything since the recovery.
        document.setIsEdited(true);
    }
    // Posted after success and failure alike, once the document is settled: listeners find either
    // the opened project or a new one.
    Host::NotificationCenter::defaultCenter().post(QStringLiteral("LoadDocumentMediaNodeMediaItem"));
    // As a click on Source, so that a tool box left earlier gives the bottom area back.
    toolBarItemChanged(_mainToolBar->toolBarItemWithTag(SourceTab));
}

void MainWindowCtrl::updateWindowTitle(const QString& title)
{
    setWindowTitle(title.isEmpty() ? CommonFunUI::bundleDisplayName() : title);
}

void MainWindowCtrl::goBackGuide()
{
    OY_Logger::share().logInfo(QStringLiteral("Running in goBackGuide"));
    Host::NotificationCenter::defaultCenter().post(QStringLiteral("FinishWorkAndOpenGuide"));
    // Hidden, not closed: closeEvent would ask about unsaved changes and then quit the program.
    if (isVisible())
        hide();
}

// --- lengths and quality ---------------------------------------------------------

void MainWindowCtrl::fileChanged()
{
    // Source files and menu videos share the disc, so both count: 3600 and 30 give 3630. Without a
    // source page its share is zero.
    double total = _sourceFileViewCtrl ? _sourceFileViewCtrl->totalFileLength() : 0;
    total += sceneMadeOnce(_dvdMenuViewCtrl, &makeMenuScene).getMenuVideoLength();
    _buttomBarViewCtrl->refreshWithVideoLenght(total);
}

void MainWindowCtrl::iQualityDidChanged()
{
    // Without a burn page nothing is lost, as gotoBurnView fetches the value itself.
    if (_burnViewCtrl)
        _burnViewCtrl->setVBitrate(_buttomBarViewCtrl->getiQuality());
}

// --- closing ---------------------------------------------------------------------

void MainWindowCtrl::closeProject(std::function<void(bool closed)> done)
{
    PJDocument& document = PJDocument::defaultDocument();
    // For an unedited project `done` runs before this method returns, otherwise only after the
    // user's answer, so callers must cope with both. It is called without a test and so must not
    // be empty.
    if (!document.isEdited()) {
        done(true);
        return;
    }
    document.showAlertSheetForWindow(this, [done] { done(true); }, [done] { done(false); });
}

void MainWindowCtrl::closeEvent(QCloseEvent* event)
{
    // Closing this window ends the program, through the m_quit hook when one is set.
    const auto leave = [this] {
        if (m_quit)
            m_quit();
        else
            QCoreApplication::quit();
    };
    // Quitting closes every window, this one included: after the answer that
    // close must not ask again.
    if (m_closeAnswered || !PJDocument::defaultDocument().isEdited()) {
        event->accept();
        leave();
        return;
    }
    // The answer comes later than this event must be decided, so the window first stays open, and
    // leaving is started again from the callback.
    event->ignore();
    closeProject([this, leave](bool closed) {
        // After a refusal the flag stays unset, so the next close asks again.
        if (!closed)
            return;
        // Set before quitting starts: the close event that quitting sends then takes the accepting
        // branch above, although the document may still count as edited.
        m_closeAnswered = true;
        // Once the question has gone; still here afterwards means something
        // else refused to quit, and the next close asks again.
        QMetaObject::invokeMethod(
            this,
            [this, leave] {
                leave();
                m_closeAnswered = false;
            },
            Qt::QueuedConnection);
    });
}
