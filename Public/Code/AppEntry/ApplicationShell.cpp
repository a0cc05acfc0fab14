// The backend through which the start library reaches the main window, the
// document and the menu. Registered while this library loads.

#include "BrennowCode/ApplicationShell.h"

#include "BrennowCode/CrashReportClient.h"
#include "BrennowCode/MainMenu.h"
#include "BrennowCode/MainWindowCtrl.h"
#include "BrennowCode/PJDocument.h"
#include "BrennowCode/QVComponentManager.h"
#include "BrennowCode/ZRTGaCollectManager.h"

#include "BrennowStart/AppDelegate.h"
#include "BrennowStart/GuideWndController.h"
#include "BrennowStart/ProjectRecovery.h"
#include "BrennowStart/ShellBackend.h"

#include "Foundation/NSWindow+Common.h"

#include "Pelliform/ThumbnailCenter.h"

#include "Host/Bundle.h"
#include "Host/UserDefaults.h"
#include "Quillon/OY_Logger.h"

namespace {

// Turns the choice made in the guide into calls on the main window. Without a main window or a
// chosen mode it does nothing and leaves the window unopened.
void openMainWindowInGuideMode(GuideWndController& guide)
{
    using Mode = GuideWndController::Mode;
    MainWindowCtrl* main = ApplicationShell::mainWindowCtrl(guide);
    if (!main || guide.mode() == Mode::None)
        return;
    NSWindowCommon::openWnd(main);
    // An existing project is loaded in place of a new one, so this branch must leave before
    // openNewProj(). It also records no guide start.
    if (guide.mode() == Mode::OpenProject) {
        OY_Logger::share().logInfo(QStringLiteral("Opening the project %@"), guide.openFilePath());
        main->openOldProj(guide.openFilePath());
        return;
    }
    // All remaining modes begin with a new project, and the page is chosen on top of it.
    main->openNewProj();
    // Leaves before the statistics call, so opening the toolbox is not counted as a guide start.
    if (guide.mode() == Mode::ToolBox) {
        main->openToolbox();
        return;
    }
    ZRTGaCollectManager::collectGuidStart(GuideWndController::guideStartLabel(guide.mode()));
    switch (guide.mode()) {
    case Mode::OneClickBurn:
        main->openOneClickBurn();
        break;
    case Mode::ISOBurner:
        main->openISOBurner();
        break;
    case Mode::CDBurner:
        main->openCDBurner();
        break;
    case Mode::DataBurner:
        main->openDataBurner();
        break;
    case Mode::VideoEditor:
        main->openVideoEditor();
        break;
    // A mode without a case of its own still gets a usable window, with the source tab in front.
    default:
        main->clickTab(MainWindowCtrl::SourceTab);
        break;
    }
}

// The delegate calls makeMainMenu() first and mainWindowCreated() right after it, once the guide
// has its main window.
class ApplicationShellBackend final : public ShellBackend
{
public:
    std::unique_ptr<QWidget> makeMainWindow() override { return std::make_unique<MainWindowCtrl>(); }

    void intoMainWnd(GuideWndController& guide) override { openMainWindowInGuideMode(guide); }

    void openProject(AppDelegate& delegate, const QString& path) override
    {
        // The delegate takes this path only when a main window is visible, and the code below
        // depends on it: the pointer is not tested.
        MainWindowCtrl* main = ApplicationShell::mainWindowCtrl(delegate);
        // Pointer and path are captured by value because the sheet may call this after
        // openProject() has returned, when a reference to the path could dangle.
        auto open = [main, path] { main->openOldProj(path); };
        if (PJDocument::defaultDocument().isEdited())
            PJDocument::defaultDocument().showAlertSheetForWindow(main, open);
        else
            open();
        delegate.applicationShouldHandleReopen();
    }

    std::unique_ptr<QObject> makeMainMenu(AppDelegate& delegate) override
    {
        // The caller becomes the owner. The delegate keeps the menu until termination and releases
        // it before the guide controller, so the menu goes while the guide still exists.
        auto menu = std::make_unique<MainMenu>(delegate);
        menu->customizeMainMenu();
        return menu;
    }

    void mainWindowCreated(AppDelegate&) override
    {
        // Runs at each start in which a main window is made and overwrites the stored value.
        Host::UserDefaults::standardUserDefaults().setObject(
            Host::Bundle::mainBundle().objectForInfoDictionaryKey(QStringLiteral("PID")),
            QStringLiteral("FirstStartPID"));
        // The reports of earlier runs; the catching itself began with the delegate.
        CrashReportClient::runAtStartup();
        QVComponentManager::share().autoSaveUpdateReserveHelp();
        ZRTGaCollectManager::collectAppStart();
    }

    void applicationWillTerminate(AppDelegate&) override
    {
        // Runs while the guide and its main window still exist, since the delegate releases them
        // last.
        ZRTGaCollectManager::collectAppClose();
        // Its workers write pictures into the run folder, which goes next.
        Pelliform::ThumbnailCenter::shutdownDefault();
    }

    // Called when a signal ends the program, before the event loop is told to exit. It asks the
    // user nothing, because no one may be there to answer.
    void keepUnsavedWork(AppDelegate&) override
    {
        PJDocument& document = PJDocument::defaultDocument();
        if (!document.isEdited())
            return;
        const Host::Result<void> written = document.saveAs(ProjectRecovery::packagePath());
        // Two steps with one outcome: if saveAs() fails, its error moves into noted and no origin
        // is recorded; if it succeeds, noted tells whether recording the origin did.
        const Host::Result<void> noted = written ? ProjectRecovery::recordOrigin(document.docPath()) : written;
        if (!noted) {
            OY_Logger::share().logError(QStringLiteral("The unsaved project cannot be kept: %@"),
                                        noted.error().message);
            return;
        }
        // Reached only when both the package and its origin were written.
        OY_Logger::share().logInfo(QStringLiteral("The unsaved project was kept at %@"),
                                   ProjectRecovery::packagePath());
    }
};

ApplicationShellBackend g_applicationShell;
// The flag itself is not read; it exists so that its initializer makes the call. The delegate must
// therefore expect null from registered() until this library is loaded.
[[maybe_unused]] const bool g_applicationShellRegistered =
    (ShellBackend::registerBackend(&g_applicationShell), true);

} // namespace

// A null window from the guide stays null through the cast, which is what
// openMainWindowInGuideMode() tests for.
MainWindowCtrl* ApplicationShell::mainWindowCtrl(const GuideWndController& guide)
{
    // Only this library's backend makes the guide's main window.
    return static_cast<MainWindowCtrl*>(guide.mainWindow());
}

MainWindowCtrl* ApplicationShell::mainWindowCtrl(const AppDelegate& delegate)
{
    // Covers the times before launching and after termination, when the delegate has no guide to
    // ask.
    const GuideWndController* guide = delegate.guideWndController();
    return guide ? mainWindowCtrl(*guide) : nullptr;
}
