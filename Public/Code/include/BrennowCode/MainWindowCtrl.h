#pragma once

// The application's main window: a top strip with the product name, a tool
// bar of five tabs (Source, Menu, Preview, Burn, ToolBox), the body that shows
// the chosen tab's page, and the capacity bar at the bottom. It makes the
// pages on first use, decides which tabs may be chosen, opens the tool
// windows through the tool box page, starts or opens a project, carries
// lengths and quality to the capacity bar and the burn page, and asks the save
// question when it is closed. Owned by the start guide. GUI thread only.

#include "BrennowCode/ButtomBarViewCtrl.h"
#include "BrennowCode/ShellScenes.h"
#include "BrennowCode/SourceFileViewCtrl.h"

#include "Foundation/HXToolBar.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class BackgroundView;
class QLabel;
class MGHoverButton;

class MainWindowCtrl : public QMainWindow,
                       public SourceFileViewCtrlDelegate,
                       private HXToolBarDelegate,
                       private ButtomBarViewCtrlDelegate
{
    Q_OBJECT
public:
    enum Tab { SourceTab = 0, MenuTab = 1, PreviewTab = 2, BurnTab = 3, ToolBoxTab = 4 };
    static constexpr int kHeaderHeight = 40;
    static constexpr int kToolBarHeight = 86;

    explicit MainWindowCtrl(QWidget* parent = nullptr);
    ~MainWindowCtrl() override;

    // Tabs and pages.
    bool checkDeviceCapacitabilities(int tag) const;
    // A tab chosen by the user: refused tabs do nothing.
    bool clickTab(int tag);
    void toolBarItemChanged(HXToolBarItem* item);
    void gotoSourceView();
    void gotoMenuView();
    void gotoPreviewView();
    void gotoBurnView();
    void gotoToolBoxView();
    QRectF toolBarItemFrame(int tag) const;

    // Tool windows: the tool box page is shown first; the tool is asked for
    // once it is on screen.
    void openToolbox();
    void openOneClickBurn();
    void openISOBurner();
    void openCDBurner();
    void openDataBurner();
    void openVideoEditor();
    void openSlideShowWnd();

    // Project.
    void openNewProj();
    // A package that cannot be read is reported and leaves a new empty
    // project, so a later Save never writes over it.
    void openOldProj(const QString& path);
    void updateWindowTitle(const QString& title);
    void goBackGuide();

    // Lengths and quality.
    void fileChanged();
    void fileChanged(SourceFileViewCtrl*) override { fileChanged(); }
    void menuLengthChanged() { fileChanged(); }
    void iQualityDidChanged() override;

    // Closing: an edited project asks the save question first; then quit
    // runs (QCoreApplication::quit unless set). Once answered, the close that
    // the quit itself makes goes through without asking again.
    void setQuitHandler(std::function<void()> quit) { m_quit = std::move(quit); }
    // Closes the project as Quit does: the save question when it is edited
    // (a sheet, answered later); done(true) once closed, done(false) on Cancel.
    // The burn job's shutdown runs this before it powers off.
    void closeProject(std::function<void(bool closed)> done);

    // Promotion: the check 2 s after the window was made shows or hides the
    // promotion button; the button forces the check.
    void showAdvertisement();
    void openPremiumTemplateWnd();
    // Where a window-modal dialog of the main window opens (screen
    // coordinates, window = the main window's face under its menu bar):
    // centred across it, 38 points under its top edge, just below the header.
    static QPoint sheetTopLeft(const QRect& window, const QSize& sheet);
    MGHoverButton* premiumTemplateButton() const { return _btnPremiumTemplate; }

    // For the menu, tests and the gallery.
    ButtomBarViewCtrl* buttomBarViewCtrl() const { return _buttomBarViewCtrl; }
    HXToolBar* mainToolBar() const { return _mainToolBar; }
    QWidget* bodyBox() const { return _boxWinBody; }
    QWidget* bottomBox() const { return _boxBottom; }
    ShellScene* curScene() const { return _curScene; }
    int curTag() const { return m_curTag; }
    ShellScene* sceneForTag(int tag) const;
    // How often the body has grown over or shrunk back from the bottom area.
    int bodyResizeCount() const { return m_bodyResizeCount; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool toolBar(HXToolBar* toolBar, HXToolBarItem* item) override;
    void setupWindowTitle();
    void setupMainToolBar();
    void addToolBarItem(const QString& label, const QString& image, const QString& selectedImage,
                        const QString& alternateImage, int tag);
    void layoutBoxes();
    void stretchBodyOverBottom();
    void shrinkBodyAboveBottom();
    void showScene(ShellScene* scene, int tag);
    void openTool(quint32 type);
    ShellScene& sceneMadeOnce(std::unique_ptr<ShellScene>& slot,
                              std::unique_ptr<ShellScene> (*make)(MainWindowCtrl&));

    QWidget* _bigBox = nullptr;
    BackgroundView* _headerView = nullptr;
    BackgroundView* _lineView = nullptr;
    QLabel* _lblWinTitle = nullptr;
    MGHoverButton* _btnPremiumTemplate = nullptr;
    HXToolBar* _mainToolBar = nullptr;
    QWidget* _toolBarStrip = nullptr;
    QWidget* _boxWinBody = nullptr;
    QWidget* _boxBottom = nullptr;
    ButtomBarViewCtrl* _buttomBarViewCtrl = nullptr;
    std::unique_ptr<ShellScene> _sourceFileViewCtrl;
    std::unique_ptr<ShellScene> _dvdMenuViewCtrl;
    std::unique_ptr<ShellScene> _dvdPreviewCtrl;
    std::unique_ptr<ShellScene> _burnViewCtrl;
    std::unique_ptr<ShellScene> _toolBoxViewCtrl;
    ShellScene* _curScene = nullptr;
    int m_curTag = -1;
    int m_bodyResizeCount = 0;
    std::function<void()> m_quit;
    bool m_closeAnswered = false;
};
