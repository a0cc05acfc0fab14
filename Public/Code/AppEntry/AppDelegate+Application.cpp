// The application library's side of start-up: the delegate's members that
// need the document or the main window's class, and the backend through
// which the start library reaches them. Registered while this library loads.

#include "BrennowCode/AppDelegate.h"

#include "BrennowCode/GuideWndController.h"
#include "BrennowCode/MainWindowCtrl.h"
#include "BrennowCode/PJDocument.h"
#include "BrennowCode/QVComponentManager.h"
#include "BrennowCode/ShellBackend.h"
#include "BrennowCode/ZRTGaCollectManager.h"

#include "ProjectRecovery.h"

#include "Pelliform/ThumbnailCenter.h"

#include "Host/Bundle.h"
#include "Host/UserDefaults.h"
#include "Quillon/OY_Logger.h"

namespace {

// Each override receives the delegate or the guide as an argument and works on that, so the object
// keeps no state of its own.
class ApplicationShellBackend final : public ShellBackend
{
public:
    std::unique_ptr<QWidget> makeMainWindow() override { return std::make_unique<MainWindowCtrl>(); }

    void intoMainWnd(GuideWndController& guide) override { guide.intoMainWnd(); }

    void openProject(AppDelegate& delegate, const QString& path) override
    {
        // Needs an existing main window: the pointer goes into the closure and is used there
        // without a null test.
        MainWindowCtrl* main = delegate.mainWindowCtrl();
        auto open = [main, path] { main->openOldProj(path); };
        // An edited document is not replaced at once: the sheet gets the load as a callback, so
        // the window may be brought forward before the project is opened.
        if (PJDocument::defaultDocument().isEdited())
            PJDocument::defaultDocument().showAlertSheetForWindow(main, open);
        else
            open();
        delegate.applicationShouldHandleReopen();
    }

    void mainWindowCreated(AppDelegate& delegate) override
    {
        // The menu is built onto the main window, so this must not run before the guide has one;
        // customizeMainMenu() returns without doing anything in that case.
        delegate.customizeMainMenu();
        delegate.initQVComponentManager();
        ZRTGaCollectManager::collectAppStart();
    }

    void applicationWillTerminate(AppDelegate&) override
    {
        ZRTGaCollectManager::collectAppClose();
        // Its workers write pictures into the run folder, which goes next.
        Pelliform::ThumbnailCenter::shutdownDefault();
    }

    void keepUnsavedWork(AppDelegate&) override
    {
        PJDocument& document = PJDocument::defaultDocument();
        // Without changes nothing is written, so no recovery package comes from an unedited
        // project.
        if (!document.isEdited())
            return;
        const Host::Result<void> written = document.saveAs(ProjectRecovery::packagePath());
        // The origin is noted only after a successful save. A failed save is passed on as the
        // result instead, so the one test below reports either failure.
        const Host::Result<void> noted = written ? ProjectRecovery::recordOrigin(document.docPath()) : written;
        if (!noted) {
            OY_Logger::share().logError(QStringLiteral("The unsaved project cannot be kept: %@"),
                                        noted.error().message);
            return;
        }
        OY_Logger::share().logInfo(QStringLiteral("The unsaved project was kept at %@"),
                                   ProjectRecovery::packagePath());
    }
};

ApplicationShellBackend g_applicationShell;
// The comma expression makes the registration part of an initializer. The backend is defined above
// it because objects in one source file are initialized in order of definition.
[[maybe_unused]] const bool g_registered = (ShellBackend::registerBackend(&g_applicationShell), true);

} // namespace

MainWindowCtrl* AppDelegate::mainWindowCtrl() const
{
    // Null while there is no guide controller, which is the case before launching begins and again
    // after termination has released it.
    return guideWndController_ ? guideWndController_->mainWindowCtrl() : nullptr;
}

void AppDelegate::initQVComponentManager()
{
    // Stored on every call, without looking at a value that may already be there.
    Host::UserDefaults::standardUserDefaults().setObject(
        Host::Bundle::mainBundle().objectForInfoDictionaryKey(QStringLiteral("PID")), QStringLiteral("FirstStartPID"));
    QVComponentManager::share().autoSaveUpdateReserveHelp();
}
