// The start guide, the main window and its tabs, the main menu and the
// application delegate's start and end, on offscreen widgets.

#include "BrennowCode/AboutWindowCtrl.h"
#include "BrennowCode/ApplicationShell.h"
#include "BrennowCode/BurnProgressWndCtrl.h"
#include "BrennowCode/BurnViewCtrl.h"
#include "BrennowCode/MainMenu.h"
#include "BrennowCode/MainWindowCtrl.h"
#include "BrennowCode/MediaNodeManager.h"
#include "BrennowCode/PJDocument.h"
#include "BrennowCode/PreferenceWndController.h"
#include "BrennowCode/QVComponentManager.h"

#include "BrennowStart/AppDelegate.h"
#include "BrennowStart/GuideWndController.h"
#include "BrennowStart/PackageFileDialog.h"

#include "Foundation/MGHoverButton.h"
#include "Foundation/MGMessageBox.h"
#include "Foundation/MGPullDownButton.h"

#include "Host/NotificationCenter.h"
#include "Host/TemporaryFolders.h"
#include "Host/UserDefaults.h"

#include "../support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QMenu>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

using TestEnvironment::processEventsUntil;

namespace {

// PJDocument and MediaNodeManager are shared by the whole process, so the fixture puts both back
// to an unedited, empty project before and after each test. Without that, an edited mark or a
// title left by one test would bring up a save question or open a tab in the next.
class ShellWindow : public testing::Test
{
protected:
    void SetUp() override { resetProject(); }
    void TearDown() override
    {
        // TearDown runs once the test body has returned, also after a failed ASSERT, so windows
        // made on the body's stack are gone with their child boxes. What this loop can still meet
        // is a box whose owner outlived the body. It goes before the project is reset.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window))
                box->close();
        resetProject();
    }
    static void resetProject()
    {
        PJDocument::defaultDocument().newOne();
        // Cleared after newOne(), so the project ends unedited whatever newOne() does to the mark.
        PJDocument::defaultDocument().setIsEdited(false);
        MediaNodeManager::share().setArrFile_(Host::Array::make());
    }
    static void addOneTitle()
    {
        // One entry is enough for clickTab to accept the Menu, Preview and Burn tabs, which it
        // refuses while the list is empty.
        Host::Array titles = Host::Array::make();
        titles.append(QStringLiteral("a title"));
        MediaNodeManager::share().setArrFile_(titles);
    }
    // Runs the event loop until a visible child of type T has this name, and returns null when the
    // wait ends without one, so callers assert on the pointer before using it. The visibility
    // check matters where a question is asked twice: an answered box may still be a hidden child
    // of the window while the new one opens. If several match, the last one found is returned.
    template <class T> static T* waitForChild(QWidget* window, const QString& name)
    {
        T* found = nullptr;
        processEventsUntil([&] {
            for (T* child : window->findChildren<T*>(name))
                if (child->isVisible())
                    found = child;
            return found != nullptr;
        });
        return found;
    }
};

// Records the order in which windows are shown and hidden.
class ShowHideLog : public QObject
{
public:
    QStringList events;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            events << watched->objectName() + QStringLiteral(" shown");
        else if (event->type() == QEvent::Hide)
            events << watched->objectName() + QStringLiteral(" hidden");
        // False passes the event on, so the watched windows still show and hide as usual.
        return false;
    }
};

} // namespace

TEST_F(ShellWindow, GuideDvdVideoDiscOpensMainWindowWithFiveTabsBeforeTheGuideCloses)
{
    GuideWndController guide;
    // Fetched before the click so that the log is already installed when the window is first
    // shown.
    MainWindowCtrl* main = ApplicationShell::mainWindowCtrl(guide);
    ShowHideLog log;
    guide.installEventFilter(&log);
    main->installEventFilter(&log);
    // This show puts "GuideWndController shown" at the head of the log; the mid(1) below skips
    // that entry and compares just the hand-over.
    guide.show();
    guide.findChild<MGHoverButton*>(QStringLiteral("btnNewProject"))->click();
    // Both conditions are waited for together. Stopping at the main window alone could read the
    // log before the guide's hide event is in it.
    ASSERT_TRUE(processEventsUntil([&] { return main->isVisible() && !guide.isVisible(); }));
    // Shown first, so that the program never has no window in the hand-over.
    EXPECT_EQ(log.events.mid(1), (QStringList{"MainWindowCtrl shown", "GuideWndController hidden"}));
    QStringList labels;
    for (const auto& item : main->mainToolBar()->allBarItem())
        labels << item->label();
    EXPECT_EQ(labels, (QStringList{"Source", "Menu", "Preview", "Burn", "ToolBox"}));
    EXPECT_EQ(main->curTag(), MainWindowCtrl::SourceTab);
    EXPECT_EQ(main->mainToolBar()->selectedItem()->tag(), MainWindowCtrl::SourceTab);
    EXPECT_TRUE(main->bottomBox()->isVisible());
    // The guide keeps the mode of the last choice while it is hidden.
    EXPECT_EQ(guide.mode(), GuideWndController::Mode::NewDVDProject);
    EXPECT_EQ(main->findChild<QLabel*>(QStringLiteral("lblWinTitle"))->text(), QStringLiteral("Orvantic Brennow"));

    // Back to the guide: a new choice acts on its own.
    main->goBackGuide();
    ASSERT_TRUE(processEventsUntil([&] { return guide.isVisible() && !main->isVisible(); }));
    guide.findChild<QAbstractButton*>(QStringLiteral("btnGotoToolbox"))->click();
    ASSERT_TRUE(processEventsUntil([&] { return main->isVisible() && !guide.isVisible(); }));
    // The first choice led to the Source tab. Landing on ToolBox shows that the second choice was
    // acted on and the first was not repeated.
    EXPECT_EQ(main->curTag(), MainWindowCtrl::ToolBoxTab);
}

TEST_F(ShellWindow, IsoToDvdShowsToolBoxThenAsksForTool128)
{
    GuideWndController guide;
    MainWindowCtrl* main = ApplicationShell::mainWindowCtrl(guide);
    QList<Host::Notification> posted;
    auto observer = Host::NotificationCenter::defaultCenter().addObserverForName(
        QStringLiteral("ToolBoxSwitchViewNotification"), nullptr,
        [&](const Host::Notification& note) { posted << note; });
    // A path is planted so that finding it empty further down proves that choosing a tool started
    // a new project. With the fixture's fresh project the check would pass by itself.
    PJDocument::defaultDocument().setDocPath(QStringLiteral("/somewhere/old.vorelproj"));
    guide.show();
    guide.findChild<MGHoverButton*>(QStringLiteral("btnISOBurner"))->click();
    // The wait is for the request, not for the tab, so the tab checks that follow describe the
    // window as it is once the tool has been asked for.
    ASSERT_TRUE(processEventsUntil([&] { return !posted.isEmpty(); }));
    EXPECT_EQ(main->curTag(), MainWindowCtrl::ToolBoxTab);
    EXPECT_FALSE(main->bottomBox()->isVisible());
    EXPECT_TRUE(PJDocument::defaultDocument().docPath().isEmpty()); // a tool means a new project
    // Exactly one request: a second would ask the tool box for the same tool twice.
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].userInfo.value("toolbar item type").toUInt(), 128u);
    EXPECT_FALSE(posted[0].userInfo.value("sync").toBool());
    auto* toolBox = static_cast<ToolBoxViewCtrl*>(main->sceneForTag(MainWindowCtrl::ToolBoxTab));
    // The request carried sync false, so the tool box is given turns of the event loop before its
    // tool is read.
    ASSERT_TRUE(processEventsUntil([&] { return toolBox->lastToolType() == 128; }));
    EXPECT_TRUE(toolBox->text().contains(QStringLiteral("ISO to DVD")));

    // DVD copy (8) does nothing.
    Host::NotificationCenter::defaultCenter().post(QStringLiteral("ToolBoxSwitchViewNotification"), nullptr,
                                                   {{"toolbar item type", 8u}, {"sync", true}});
    // This request was posted with sync true and is read back without a wait. The value still
    // being 128 means that 8 was passed over rather than still on its way.
    EXPECT_EQ(toolBox->lastToolType(), 128u);
}

TEST_F(ShellWindow, EmptyProjectOpensOnlySourceAndToolBox)
{
    // The window is not shown in this test; clickTab's answer and curTag are enough to tell
    // whether a tab opened.
    MainWindowCtrl main;
    // A refused tab must do two things: return false and leave the current tab alone. Checking
    // curTag in every round catches a refusal that has already switched the page.
    for (int tag : {MainWindowCtrl::MenuTab, MainWindowCtrl::PreviewTab, MainWindowCtrl::BurnTab}) {
        EXPECT_FALSE(main.clickTab(tag)) << tag;
        EXPECT_EQ(main.curTag(), MainWindowCtrl::SourceTab);
    }
    EXPECT_TRUE(main.clickTab(MainWindowCtrl::ToolBoxTab));
    EXPECT_EQ(main.curTag(), MainWindowCtrl::ToolBoxTab);
    EXPECT_TRUE(main.clickTab(MainWindowCtrl::SourceTab));
    EXPECT_EQ(main.curTag(), MainWindowCtrl::SourceTab);
    // The same window accepts the Menu tab once a title exists, so the list is looked at on each
    // click and not just when the window is made.
    addOneTitle();
    EXPECT_TRUE(main.clickTab(MainWindowCtrl::MenuTab));
    EXPECT_EQ(main.curTag(), MainWindowCtrl::MenuTab);
    EXPECT_EQ(main.bodyBox()->findChild<QWidget*>(QStringLiteral("DVDMenuView"))->isVisible(), false);
}

TEST_F(ShellWindow, BottomAreaHiddenOnlyOnPreviewAndBodyMovesOncePerChange)
{
    // Needed for the Preview and Burn steps, which an empty project would refuse.
    addOneTitle();
    MainWindowCtrl main;
    main.show();
    // QRect::bottom() is top + height - 1, so the last row of a central widget 600 high is 599.
    // The same "- 1" joins the body to the bottom box in the last check.
    const int windowBottom = main.centralWidget()->height() - 1;
    const int shortBodyBottom = main.bodyBox()->geometry().bottom();
    // The short and the tall body must differ by more than 2 rows, or the comparisons in the loop
    // could not tell the two states apart.
    ASSERT_LT(shortBodyBottom, windowBottom - 2);

    // One click and the state after it. The steps run in order on one window, so each starts from
    // the tab the step before it left.
    struct Step
    {
        int tag;
        bool bottomVisible;
        // Running total since the window was made, not the change in this step. It goes up when
        // the bottom area appears or disappears: 1 for Preview, 2 for Burn, 3 for Preview again,
        // and still 3 when Preview is clicked a second time.
        int resizes;
    } const steps[] = {
        {MainWindowCtrl::PreviewTab, false, 1}, {MainWindowCtrl::BurnTab, true, 2},
        {MainWindowCtrl::PreviewTab, false, 3}, {MainWindowCtrl::PreviewTab, false, 3},
        {MainWindowCtrl::SourceTab, true, 4},   {MainWindowCtrl::SourceTab, true, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tag);
        // clickTab also returns true for the tab that is already current, as the repeated Preview
        // and Source steps show.
        ASSERT_TRUE(main.clickTab(step.tag));
        EXPECT_EQ(main.bottomBox()->isVisible(), step.bottomVisible);
        EXPECT_EQ(main.bodyResizeCount(), step.resizes);
        EXPECT_EQ(main.bodyBox()->geometry().bottom(), step.bottomVisible ? shortBodyBottom : windowBottom);
    }
    // A resize keeps the body's state.
    main.resize(main.width() + 40, main.height() + 40);
    // The last step left Source current, so the bottom box is showing and the body has to end on
    // the row right above it, with no gap and no overlap at the new size.
    EXPECT_EQ(main.bodyBox()->geometry().bottom(), main.bottomBox()->geometry().top() - 1);
}

TEST_F(ShellWindow, FitToDiscReachesTheBurnPageAsBitRate)
{
    addOneTitle();
    MainWindowCtrl main;
    // The length is given before the Burn tab is opened, so the page has to pick up a bit rate
    // that was settled earlier. The change of quality further down covers the other order, with
    // the page already open.
    main.buttomBarViewCtrl()->refreshWithVideoLenght(3600);
    ASSERT_TRUE(main.clickTab(MainWindowCtrl::BurnTab));
    auto* burn = static_cast<BurnViewCtrl*>(main.sceneForTag(MainWindowCtrl::BurnTab));
    EXPECT_EQ(burn->vBitrate(), 9257984);
    main.buttomBarViewCtrl()->qualityButton()->selectItemAtIndex(QualityModel::Standard);
    // Selecting the item is followed by chooseQuality(), which applies it. The Burn tab is not
    // clicked again, so the drop from 9257984 to 1 has to reach the open page by itself.
    main.buttomBarViewCtrl()->chooseQuality();
    EXPECT_EQ(burn->vBitrate(), 1);
}

TEST_F(ShellWindow, CloseAsksToSaveAnEditedProjectAndCancelKeepsRunning)
{
    MainWindowCtrl main;
    int quits = 0;
    // The handler counts instead of quitting, so the test can close the window several times and
    // see how often a quit was asked for.
    main.setQuitHandler([&] { ++quits; });
    main.show();
    PJDocument::defaultDocument().setIsEdited(true);
    main.close();
    QMessageBox* box = waitForChild<QMessageBox>(&main, QStringLiteral("PJDocumentCloseQuestion"));
    ASSERT_NE(box, nullptr);
    box->findChild<QAbstractButton*>(QStringLiteral("Cancel"))->click();
    // Here the wait is expected to run out: neither a quit nor a hidden window may turn up within
    // it. A check right after the click could pass before a late quit had its turn.
    EXPECT_FALSE(processEventsUntil([&] { return quits > 0 || !main.isVisible(); }, 200));

    // Cancel must leave the project edited, so a second close has to ask again. waitForChild skips
    // hidden boxes and so does not hand back the one just cancelled.
    main.close();
    box = waitForChild<QMessageBox>(&main, QStringLiteral("PJDocumentCloseQuestion"));
    ASSERT_NE(box, nullptr);
    box->findChild<QAbstractButton*>(QStringLiteral("DontSave"))->click();
    EXPECT_TRUE(processEventsUntil([&] { return quits == 1; }));

    PJDocument::defaultDocument().setIsEdited(false);
    // The window was closed by the previous answer and is shown again to be closed once more, now
    // with nothing to save.
    main.show();
    main.close();
    // No wait here: with an unedited project there is no question, and the quit comes within
    // close() itself.
    EXPECT_EQ(quits, 2);
    EXPECT_FALSE(main.isVisible());
}

// A burn job's shutdown first closes the project as Quit does: Cancel on the
// save question cancels the shutdown and keeps the application; Don't Save
// lets the power-off go.
TEST_F(ShellWindow, BurnShutdownClosesTheProjectFirst)
{
    MainWindowCtrl main;
    int quits = 0;
    main.setQuitHandler([&] { ++quits; });
    main.show();
    // Both answers run against the same window. Cancel goes first, and the window must still be
    // visible after either, since a shutdown that closes the project does not close the window.
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "Cancel" : "Don't Save");
        // Set in each round, because the save question is asked for an edited project and an
        // earlier answer may have changed the mark.
        PJDocument::defaultDocument().setIsEdited(true);
        // The job does not know the window; it gets a callback that forwards to closeProject() and
        // hears the answer through done. The lambda holds main by reference, which works because
        // main is declared outside the loop and outlives each job.
        BurnProgressWndCtrl job({.closeProject = [&main](std::function<void(bool)> done) {
            main.closeProject(std::move(done));
        }});
        int powerOffs = 0;
        // Stands in for the power-off: the comma expression counts the call and then returns 0.
        // That 0 comes back as the end of "shutdown:0" in lastFinishAction().
        job.setShutdownHooksForTesting({}, [&] { return ++powerOffs, 0; });
        job.setBoxRunnerForTesting([](MGMessageBox&) { return qint64(1); }); // "Shutdown Now"
        // The action has to be selected before burnJobDidFinish(), which carries out whatever is
        // selected at that moment.
        job.pdbtnAction()->setCurrentIndex(BurnProgressWndCtrl::kActionShutdown);
        job.burnJobDidFinish(nullptr);
        QMessageBox* box = waitForChild<QMessageBox>(&main, QStringLiteral("PJDocumentCloseQuestion"));
        ASSERT_NE(box, nullptr);
        // With the save question still open the power-off must not have run; it waits for the
        // answer.
        EXPECT_EQ(powerOffs, 0);
        box->findChild<QAbstractButton*>(cancel ? QStringLiteral("Cancel") : QStringLiteral("DontSave"))->click();
        // lastFinishAction() stays empty until the job has settled its finish action, so it marks
        // the point from which the counters can be read in both rounds.
        EXPECT_TRUE(processEventsUntil([&] { return !job.lastFinishAction().isEmpty(); }));
        EXPECT_EQ(job.lastFinishAction(), cancel ? QStringLiteral("shutdown:cancelled") : QStringLiteral("shutdown:0"));
        EXPECT_EQ(powerOffs, cancel ? 0 : 1);
        EXPECT_TRUE(main.isVisible());
        // Closing the project for a shutdown does not go through the window's quit handler, not
        // even after Don't Save.
        EXPECT_EQ(quits, 0);
        // Objects given to deleteLater() normally wait for the event loop. Sending their delete
        // events here clears this round's leftovers before the next round looks for a box of the
        // same name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ShellWindow, UnreadableProjectIsReportedAndLeavesANewEmptyProject)
{
    // A project is a folder with the project suffix. This one has a video1.plist that cannot be
    // parsed, so opening fails while reading the content and not because the package is missing.
    const QString package = TestEnvironment::makeScratchDir(QStringLiteral("bad.vorelproj"));
    ASSERT_TRUE(TestEnvironment::writeFile(package + QStringLiteral("/video1.plist"), "not a property list"));
    MainWindowCtrl main;
    main.show();
    main.openOldProj(package);
    EXPECT_NE(waitForChild<QMessageBox>(&main, QStringLiteral("openProjectFailed")), nullptr);
    // A later Save must not write over the unreadable package.
    EXPECT_TRUE(PJDocument::defaultDocument().docPath().isEmpty());
    // Unedited as well, so closing the window afterwards would not ask to save a project that was
    // never loaded.
    EXPECT_FALSE(PJDocument::defaultDocument().isEdited());
    EXPECT_EQ(main.curTag(), MainWindowCtrl::SourceTab);
}

TEST(ShellMenu, DisableUpdateReadings)
{
    struct
    {
        // Numbers count as true when they are not 0, so 2.5 disables updates. Strings go by their
        // word, in either case: "1", "YES" and "true" disable, while "NO", "0", "on" and the empty
        // string do not. A missing value leaves updates enabled.
        QVariant value;
        bool disabled;
    } const cases[] = {
        {QVariant(), false},       {QVariant(true), true},     {QVariant(false), false},
        {QVariant(1), true},       {QVariant(0), false},       {QVariant(2.5), true},
        {QVariant("1"), true},     {QVariant("YES"), true},    {QVariant("yes"), true},
        {QVariant("true"), true},  {QVariant("TRUE"), true},   {QVariant("NO"), false},
        {QVariant("0"), false},    {QVariant(""), false},      {QVariant("on"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QVComponentManager::isUpdateDisabled(c.value), c.disabled) << c.value.toString().toStdString();
}

TEST_F(ShellWindow, MenuSaveFollowsEditsAndHiddenItemsFollowInfoPlist)
{
    AppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    MainMenu menu(delegate);
    menu.customizeMainMenu();
    QAction* save = menu.menuAction(QStringLiteral("clickMenuItemSave"));
    ASSERT_NE(save, nullptr);
    // With its menu closed, Save's shortcut works whether or not the menu
    // was ever opened; greyed only while the menu shows.
    QMenu* fileMenu = nullptr;
    // The menu is found through the action itself: an action lists the objects it was added to,
    // and the first QMenu among them is taken.
    for (QObject* holder : save->associatedObjects())
        if (!fileMenu)
            fileMenu = qobject_cast<QMenu*>(holder);
    ASSERT_NE(fileMenu, nullptr);
    EXPECT_TRUE(save->isEnabled());
    // The menu's signals are emitted by hand, which runs the checks tied to opening and closing
    // without putting a popup on the screen. On show, Save is greyed because the project is
    // unedited; on hide it is enabled again for the shortcut.
    emit fileMenu->aboutToShow();
    EXPECT_FALSE(save->isEnabled());
    emit fileMenu->aboutToHide();
    EXPECT_TRUE(save->isEnabled());
    // Called directly, with no aboutToHide after it, so the result stays in place. From here on
    // Save follows the edited mark alone.
    menu.validateMenuItems();
    EXPECT_FALSE(save->isEnabled());
    PJDocument::defaultDocument().setIsEdited(true);
    menu.validateMenuItems();
    EXPECT_TRUE(save->isEnabled());
    PJDocument::defaultDocument().setIsEdited(false);
    menu.validateMenuItems();
    EXPECT_FALSE(save->isEnabled());

    // The shipped Info.plist switches updates off and has no web addresses.
    EXPECT_FALSE(menu.menuAction(QStringLiteral("upDate"))->isVisible());
    for (const char* web : {"helpByPDF", "helpOnline", "onTwitter", "checkForHeleprMessage"})
        EXPECT_FALSE(menu.menuAction(QLatin1String(web))->isVisible()) << web;
    // The counterpart to the hidden items: it shows that the menu was not simply hidden as a
    // whole.
    EXPECT_TRUE(menu.menuAction(QStringLiteral("openLogFolder"))->isVisible());
    EXPECT_EQ(menu.menuAction(QStringLiteral("terminate"))->text(), QStringLiteral("Quit Orvantic Brennow"));
    EXPECT_EQ(menu.menuAction(QStringLiteral("clickMenuItemOpenProj"))->text(), QStringLiteral("Open project..."));
}

TEST_F(ShellWindow, AboutAndPreferencesOpenTheirWindowsMadeOnce)
{
    AppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    MainMenu menu(delegate);
    menu.customizeMainMenu();
    menu.menuAction(QStringLiteral("openPreferencesWnd"))->trigger();
    // Kept to compare after the reopening: the same pointer, visible again, means that closing
    // hides the window and the menu reuses it.
    PreferenceWndController* preferences = menu.preferencesPanel();
    EXPECT_TRUE(preferences->isVisible());
    preferences->close();
    menu.menuAction(QStringLiteral("openPreferencesWnd"))->trigger();
    EXPECT_EQ(menu.preferencesPanel(), preferences);
    EXPECT_TRUE(preferences->isVisible());
    preferences->close();

    // The About window does not exist until its menu item is first triggered.
    EXPECT_EQ(menu.aboutWindow(), nullptr);
    menu.menuAction(QStringLiteral("openAboutWnd"))->trigger();
    ASSERT_NE(menu.aboutWindow(), nullptr);
    EXPECT_TRUE(menu.aboutWindow()->isVisible());
    EXPECT_EQ(menu.menuAction(QStringLiteral("openAboutWnd"))->text(), QStringLiteral("About Orvantic Brennow"));
    menu.aboutWindow()->close();
}

TEST_F(ShellWindow, OnlyProjectPathsAreOpenedAndAHandedOverProjectGetsTheSaveQuestion)
{
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("handover"));
    const QString project = folder + QStringLiteral("/good.vorelproj");
    ASSERT_TRUE(PJDocument::defaultDocument().saveAs(project).ok());

    AppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    EXPECT_FALSE(delegate.applicationOpenFile(folder + QStringLiteral("/movie.mp4")));
    // The suffix has to match in case too: .VORELPROJ is turned down just as .mp4 is. Neither
    // refusal may set isOpenProject().
    EXPECT_FALSE(delegate.applicationOpenFile(folder + QStringLiteral("/upper.VORELPROJ")));
    EXPECT_FALSE(delegate.isOpenProject());

    MainWindowCtrl* main = ApplicationShell::mainWindowCtrl(delegate);
    main->show();
    PJDocument::defaultDocument().setIsEdited(true);
    // True means that the path was accepted, not that the project is open. The current project is
    // edited, so the save question comes first, and docPath() stays empty until it is answered.
    EXPECT_TRUE(delegate.applicationOpenFile(project));
    EXPECT_TRUE(delegate.isOpenProject());
    QMessageBox* box = waitForChild<QMessageBox>(main, QStringLiteral("PJDocumentCloseQuestion"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(PJDocument::defaultDocument().docPath().isEmpty()); // nothing replaced yet
    box->findChild<QAbstractButton*>(QStringLiteral("DontSave"))->click();
    EXPECT_TRUE(processEventsUntil([] { return !PJDocument::defaultDocument().docPath().isEmpty(); }));
    // Just the file name is compared, so the folder part may be spelled differently.
    EXPECT_EQ(QFileInfo(PJDocument::defaultDocument().docPath()).fileName(), QStringLiteral("good.vorelproj"));
}

TEST_F(ShellWindow, RunFolderIsEmptyWhileRunningAndGoneAfterQuit)
{
    // Asking Host for the run folder would make it: count this process's
    // run folders in the root instead.
    const auto runsOfThisProcess = [] {
        // The root is looked up on each call, and no root counts as no folders. The process id in
        // the pattern keeps folders of other running processes out: for id 4711 it is
        // "run-4711-*".
        const auto root = Host::TemporaryFolders::rootFolder();
        const QString name = QStringLiteral("run-%1-*").arg(QCoreApplication::applicationPid());
        return root ? QDir(*root).entryList({name}, QDir::Dirs | QDir::NoDotAndDotDot) : QStringList();
    };
    // Earlier tests of this process may have made a run folder. It is removed first so that the
    // count of 1 below can be credited to this delegate.
    ASSERT_TRUE(Host::TemporaryFolders::removeRunFolder().ok());
    ASSERT_TRUE(runsOfThisProcess().isEmpty());
    AppDelegate delegate;
    // Connected before the event loop runs, because aboutToQuit is emitted as that loop ends. With
    // the delegate as context object, the connection ends when the delegate is destroyed.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &delegate, [&] { delegate.applicationWillTerminate(); });
    delegate.applicationWillFinishLaunching();
    ASSERT_EQ(runsOfThisProcess().size(), 1); // made by the delegate
    const auto made = Host::TemporaryFolders::runFolder();
    ASSERT_TRUE(made.ok());
    const QString run = *made;
    // Planted between the two launch steps: applicationDidFinishLaunching() must empty the folder
    // yet keep the folder itself.
    ASSERT_TRUE(TestEnvironment::writeFile(run + QStringLiteral("/left-over.txt"), "old"));
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(QFileInfo(run).isDir());
    // Hidden entries are counted too, since a listing without them could call a folder empty that
    // is not.
    EXPECT_TRUE(QDir(run).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    EXPECT_TRUE(delegate.guideWndController()->isVisible());
    ASSERT_NE(ApplicationShell::mainWindowCtrl(delegate), nullptr); // made after the guide shows, menu and all

    // The timer fires once exec() is running. A quit triggered before that would have no loop to
    // end, and exec() would then not return.
    QTimer::singleShot(0, MainMenu::of(delegate)->menuAction(QStringLiteral("terminate")), &QAction::trigger);
    QApplication::exec();
    // Checked through the path saved earlier, since asking Host for the run folder again would
    // create it.
    EXPECT_FALSE(QFileInfo::exists(run));
    EXPECT_TRUE(runsOfThisProcess().isEmpty());
}

// The guide's "Open an Existing Project" link: a window-modal panel starting
// in the last project's folder picks a package folder of either suffix and
// opens it in the main window; Cancel opens nothing.
TEST_F(ShellWindow, GuideOpenPanelPicksProjectPackagesOnly)
{
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("openpanel"));
    // An empty folder for the Cancel half at the end, distinct from the one the project rounds
    // use.
    QDir(folder).mkpath(QStringLiteral("plain"));
    Host::UserDefaults& defaults = Host::UserDefaults::standardUserDefaults();
    for (const char* name : {"first.vorelproj", "second.vorelp"}) {
        SCOPED_TRACE(name);
        const QString project = folder + QLatin1Char('/') + QLatin1String(name);
        // Saving always writes .vorelproj; the older suffix is a renamed package.
        const QString saved = folder + QStringLiteral("/saved.vorelproj");
        ASSERT_TRUE(PJDocument::defaultDocument().saveAs(saved).ok());
        ASSERT_TRUE(QDir().rename(saved, project));
        // Drops whatever saving left in the document, so that the path found after the panel
        // closes must come from opening.
        resetProject();
        defaults.setString(folder, QStringLiteral("PathForOldFile"));

        GuideWndController guide;
        guide.show();
        guide.openProject();
        auto* panel = waitForChild<PackageFileDialog>(&guide, QStringLiteral("openProjectPanel"));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
        // Canonical paths are compared, so a symbolic link somewhere in the scratch folder's path
        // makes no difference.
        EXPECT_EQ(QDir(panel->directory()).canonicalPath(), QDir(folder).canonicalPath());

        // The mode stays None while the panel is open; it becomes OpenProject when a package is
        // accepted.
        EXPECT_EQ(guide.mode(), GuideWndController::Mode::None);
        auto* typed = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(typed, nullptr);
        typed->setText(QLatin1String(name));
        panel->accept();
        EXPECT_TRUE(processEventsUntil([&] {
            // hasMainWindowCtrl() comes first so that the short circuit keeps mainWindowCtrl()
            // from being called before the guide has a main window.
            return guide.hasMainWindowCtrl() && ApplicationShell::mainWindowCtrl(guide)->isVisible() && !guide.isVisible();
        }));
        EXPECT_EQ(guide.mode(), GuideWndController::Mode::OpenProject);
        EXPECT_EQ(QFileInfo(PJDocument::defaultDocument().docPath()).fileName(), QLatin1String(name));
        // What is stored is the folder that holds the package, not the package itself.
        EXPECT_EQ(defaults.stringForKey(QStringLiteral("PathForOldFile")), QFileInfo(project).absolutePath());
        // Hidden before the guide leaves scope, so the next round starts without a main window on
        // the screen.
        ApplicationShell::mainWindowCtrl(guide)->hide();
    }

    resetProject();
    defaults.setString(folder + QStringLiteral("/plain"), QStringLiteral("PathForOldFile"));
    GuideWndController guide;
    guide.show();
    guide.openProject();
    auto* panel = waitForChild<PackageFileDialog>(&guide, QStringLiteral("openProjectPanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(QDir(panel->directory()).canonicalPath(), QDir(folder + QStringLiteral("/plain")).canonicalPath());
    panel->reject();
    EXPECT_TRUE(processEventsUntil([&] {
        const auto panels = guide.findChildren<PackageFileDialog*>();
        // none_of is also true for an empty list, so it does not matter whether the cancelled
        // panel is hidden or already deleted.
        return std::none_of(panels.begin(), panels.end(), [](QWidget* open) { return open->isVisible(); });
    }));
    EXPECT_TRUE(guide.isVisible());
    EXPECT_FALSE(guide.hasMainWindowCtrl() && ApplicationShell::mainWindowCtrl(guide)->isVisible());
    EXPECT_EQ(guide.mode(), GuideWndController::Mode::None);
    EXPECT_TRUE(PJDocument::defaultDocument().docPath().isEmpty());
    // Still the value set before the panel opened: Cancel does not store a folder.
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("PathForOldFile")), folder + QStringLiteral("/plain"));
}

