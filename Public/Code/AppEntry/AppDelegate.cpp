#include "BrennowCode/AppDelegate.h"

#include "BrennowCode/AboutWindowCtrl.h"
#include "BrennowCode/PreferenceWndController.h"

#include "BrennowCode/GuideWndController.h"
#include "BrennowCode/MainWindowCtrl.h"
#include "BrennowCode/PJDocument.h"
#include "BrennowCode/QVComponentManager.h"
#include "BrennowCode/ToolFunction.h"
#include "BrennowCode/ZRTGaCollectManager.h"

#include "ProcessSignals.h"
#include "SingleInstance.h"

#include "Host/Bundle.h"
#include "Host/Housekeeping.h"
#include "Host/Paths.h"
#include "Host/TemporaryFolders.h"
#include "Host/UserDefaults.h"
#include "Quillon/OY_Logger.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

QString g_strTmpPath;

namespace {

QString logFileName()
{
    return Host::Bundle::mainBundle().bundleName().replace(QLatin1Char(' '), QLatin1Char('_'));
}

// Folder errors are not fatal here: later writers fail on their own.
void logIfFailed(const Host::Result<void>& result, const char* what)
{
    if (!result.ok())
        OY_Logger::share().logError(QStringLiteral("%@: %@"), QString::fromLatin1(what), result.error().message);
}

} // namespace

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
{
}

AppDelegate::~AppDelegate()
{
    applicationWillTerminate();
}

int AppDelegate::applicationMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(Host::Bundle::mainBundle().bundleName());
    QApplication::setDesktopFileName(QStringLiteral("brennow"));
    const QStringList arguments = QApplication::arguments().mid(1);
    AppDelegate delegate;
    if (!delegate.initialize(arguments))
        return 0;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&delegate] { delegate.applicationWillTerminate(); });
    delegate.applicationWillFinishLaunching();
    for (const QString& argument : arguments)
        delegate.applicationOpenFile(argument);
    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}

bool AppDelegate::initialize(const QStringList& arguments)
{
    m_singleInstance = std::make_unique<SingleInstance>();
    if (!m_singleInstance->claimOrHandOver(arguments))
        return false;
    connect(m_singleInstance.get(), &SingleInstance::argumentsReceived, this,
            [this](const QStringList& received) { handleArgumentsFromLaterStart(received); });
    // No defaults are registered: every reader passes its own fallback. The
    // styled menus keep the toolkit's dark colours.
    return true;
}

void AppDelegate::applicationWillFinishLaunching()
{
    guideWndController_ = std::make_unique<GuideWndController>();
    // Runs left behind by killed processes go before this run's folder is made.
    logIfFailed(Host::startupHousekeeping(), "Start-up housekeeping");
    const auto run = Host::TemporaryFolders::runFolder();
    g_strTmpPath = run.ok() ? run.value() : QString();
    if (!run.ok())
        OY_Logger::share().logError(QStringLiteral("No temporary run folder: %@"), run.error().message);
    setMediaInterfaceLogPath();
    _isOpenProject = false;
}

void AppDelegate::setMediaInterfaceLogPath()
{
    // The log lies in the folder that "Show Log Folder" reveals.
    const QString path = QDir(Host::Paths::logsFolder()).filePath(logFileName() + QStringLiteral(".txt"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    Quillon::initLog(path);
}

bool AppDelegate::isProjectPath(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix == QLatin1String("vorelproj") || suffix == QLatin1String("vorelp");
}

bool AppDelegate::applicationOpenFile(const QString& path)
{
    // Only project packages count: another file must neither hide the guide
    // nor start an empty hand-over.
    if (path.isEmpty() || !isProjectPath(path))
        return false;
    _isOpenProject = true;
    openProjectWithSaveQuestion(QFileInfo(path).absoluteFilePath());
    return true;
}

void AppDelegate::openProjectWithSaveQuestion(const QString& path)
{
    MainWindowCtrl* main = guideWndController_->hasMainWindowCtrl() ? mainWindowCtrl() : nullptr;
    if (main && main->isVisible()) {
        auto open = [main, path] { main->openOldProj(path); };
        if (PJDocument::defaultDocument().isEdited())
            PJDocument::defaultDocument().showAlertSheetForWindow(main, open);
        else
            open();
        applicationShouldHandleReopen();
        return;
    }
    guideWndController_->openOldFile(path);
    guideWndController_->openWindow();
}

void AppDelegate::applicationDidFinishLaunching()
{
    logIfFailed(Host::TemporaryFolders::emptyRunFolder(), "Emptying the run folder");
    // The menu goes onto the main window when that is made (after the guide shows).
    if (guideWndController_->hasMainWindowCtrl())
        customizeMainMenu();
    else
        connect(guideWndController_.get(), &GuideWndController::mainWindowCreated, this,
                &AppDelegate::customizeMainMenu, Qt::SingleShotConnection);
    runCrashReportClient();
    initQVComponentManager();
    m_quitSignals = std::make_unique<QuitSignals>([this] { terminate(); });
    if (!_isOpenProject)
        ToolFunction::openWnd(guideWndController_.get());
    ZRTGaCollectManager::collectAppStart();
}

void AppDelegate::runCrashReportClient()
{
    // No report is sent anywhere: a fatal signal leaves one line in the log.
    const Host::Bundle& bundle = Host::Bundle::mainBundle();
    const QString prefix = QStringLiteral("ERROR %1 %2 will quit after a system exception: signal")
                               .arg(bundle.bundleName(), bundle.infoString(QStringLiteral("CFBundleVersion")));
    ProcessSignals::installFatalSignalHandlers(Quillon::logPath(), prefix);
}

void AppDelegate::initQVComponentManager()
{
    Host::UserDefaults::standardUserDefaults().setObject(
        Host::Bundle::mainBundle().objectForInfoDictionaryKey(QStringLiteral("PID")), QStringLiteral("FirstStartPID"));
    QVComponentManager::share().autoSaveUpdateReserveHelp();
}

void AppDelegate::handleArgumentsFromLaterStart(const QStringList& arguments)
{
    bool opened = false;
    for (const QString& argument : arguments)
        opened = applicationOpenFile(argument) || opened;
    if (!opened)
        applicationShouldHandleReopen();
    OY_Logger::share().logInfo(QStringLiteral("A later start handed over %d argument(s)"),
                               static_cast<int>(arguments.size()));
}

void AppDelegate::applicationShouldHandleReopen()
{
    QWidget* window = mainWindow();
    if (!window || !window->isVisible())
        return;
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
    OY_Logger::share().logInfo(QStringLiteral("Brought %@ forward"), window->objectName());
}

MainWindowCtrl* AppDelegate::mainWindowCtrl() const
{
    return guideWndController_ ? guideWndController_->mainWindowCtrl() : nullptr;
}

QWidget* AppDelegate::mainWindow() const
{
    if (!guideWndController_)
        return nullptr;
    if (guideWndController_->isVisible() || !guideWndController_->hasMainWindowCtrl())
        return guideWndController_.get();
    return mainWindowCtrl();
}

void AppDelegate::terminate()
{
    QCoreApplication::quit();
}

void AppDelegate::applicationWillTerminate()
{
    if (m_terminated || !guideWndController_)
        return;
    m_terminated = true;
    ZRTGaCollectManager::collectAppClose();
    m_quitSignals.reset();
    logIfFailed(Host::TemporaryFolders::removeRunFolder(), "Removing the run folder");
    g_strTmpPath.clear();
    guideWndController_.reset();
    m_menus.clear();
}
