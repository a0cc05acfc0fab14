#include "BrennowStart/AppDelegate.h"

#include "BrennowStart/GuideWndController.h"
#include "BrennowStart/ProjectRecovery.h"
#include "BrennowStart/ShellBackend.h"

#include "ProcessSignals.h"
#include "SingleInstance.h"

#include "Foundation/NSWindow+Common.h"

#include "Host/Bundle.h"
#include "Host/Housekeeping.h"
#include "Host/LocalizedString.h"
#include "Host/Paths.h"
#include "Host/TemporaryFolders.h"
#include "Quillon/OY_Logger.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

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
    // The system's bytes (QApplication has taken its own options out): a file
    // name need not be UTF-8, and the running copy decodes what it is given.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    AppDelegate delegate;
    if (!delegate.initialize(arguments))
        return 0;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&delegate] { delegate.applicationWillTerminate(); });
    delegate.applicationWillFinishLaunching();
    QList<QByteArray> unusable;
    for (const QString& argument : fileNamesOf(arguments, &unusable))
        delegate.applicationOpenFile(argument);
    delegate.applicationDidFinishLaunching();
    if (!unusable.isEmpty())
        QTimer::singleShot(0, &delegate, [&delegate, unusable] { delegate.showUnusableNames(unusable); });
    // A failed load of the application library ends this loop with 1.
    return QApplication::exec();
}

bool AppDelegate::initialize(const QList<QByteArray>& arguments)
{
    m_singleInstance = std::make_unique<SingleInstance>();
    if (!m_singleInstance->claimOrHandOver(arguments))
        return false;
    connect(m_singleInstance.get(), &SingleInstance::argumentsReceived, this,
            [this](const QList<QByteArray>& received) {
                QList<QByteArray> unusable;
                handleArgumentsFromLaterStart(fileNamesOf(received, &unusable));
                if (!unusable.isEmpty())
                    showUnusableNames(unusable);
            });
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

QStringList AppDelegate::fileNamesOf(const QList<QByteArray>& arguments, QList<QByteArray>* unusable)
{
    QStringList names;
    for (const QByteArray& argument : arguments) {
        const QString name = QFile::decodeName(argument);
        // Qt reads every file name as UTF-8: a name that does not come back
        // byte for byte would open another path, or none.
        if (QFile::encodeName(name) == argument)
            names << name;
        else if (unusable && isProjectPath(name))
            *unusable << argument;
    }
    return names;
}

void AppDelegate::showUnusableNames(const QList<QByteArray>& names)
{
    QStringList shown;
    for (const QByteArray& name : names) {
        OY_Logger::share().logError(QStringLiteral("Cannot open %@: the name is not valid UTF-8"),
                                    QString::fromLatin1(name.toPercentEncoding("/")));
        shown << QFileInfo(QFile::decodeName(name)).fileName();
    }
    auto* box = new QMessageBox(mainWindow());
    box->setObjectName(QStringLiteral("UnusableFileNameNotice"));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setText(Host::localizedFormat(QStringLiteral("“%@” cannot be opened."),
                                       shown.join(QStringLiteral("”, “"))));
    box->setInformativeText(Host::localizedString(
        QStringLiteral("Its name is not valid UTF-8, which this program needs for file names. Rename it, then open it again.")));
    box->setStandardButtons(QMessageBox::Ok);
    box->button(QMessageBox::Ok)->setObjectName(QStringLiteral("OK"));
    box->open();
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
    QWidget* main = guideWndController_->hasMainWindowCtrl() ? guideWndController_->mainWindow() : nullptr;
    if (main && main->isVisible()) {
        // A main window exists only once the application library is loaded.
        ShellBackend::registered()->openProject(*this, path);
        return;
    }
    guideWndController_->openOldFile(path);
    guideWndController_->openWindow();
}

void AppDelegate::applicationDidFinishLaunching()
{
    logIfFailed(Host::TemporaryFolders::emptyRunFolder(), "Emptying the run folder");
    // The menu goes onto the main window when that is made (after the guide
    // shows, with the application library); the start-up steps that show
    // nothing wait for it too, so that the guide paints first.
    if (guideWndController_->hasMainWindowCtrl())
        mainWindowCreated();
    else
        connect(guideWndController_.get(), &GuideWndController::mainWindowCreated, this,
                &AppDelegate::mainWindowCreated, Qt::SingleShotConnection);
    runCrashReportClient();
    m_quitSignals = std::make_unique<QuitSignals>([this] { terminateOnSignal(); });
    if (!_isOpenProject) {
        NSWindowCommon::openWnd(guideWndController_.get());
        // A project handed over at launch goes first; the copy waits for a
        // start with the guide.
        if (ProjectRecovery::pending())
            QTimer::singleShot(0, this, [this] { offerRecovery(); });
    }
}

void AppDelegate::offerRecovery()
{
    auto* box = new QMessageBox(guideWndController_.get());
    box->setObjectName(QStringLiteral("RecoverProjectQuestion"));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setText(Host::localizedString(QStringLiteral("Recover the unsaved project?")));
    box->setInformativeText(
        Host::localizedString(QStringLiteral("The program was ended before the changes to a project were saved.")));
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(QMessageBox::Yes);
    box->button(QMessageBox::Yes)->setObjectName(QStringLiteral("Yes"));
    box->button(QMessageBox::No)->setObjectName(QStringLiteral("No"));
    connect(box, &QMessageBox::finished, this, [this](int answer) {
        if (answer != QMessageBox::Yes) {
            ProjectRecovery::discard();
            OY_Logger::share().logInfo(QStringLiteral("The unsaved project was discarded"));
            return;
        }
        ProjectRecovery::take();
        _isOpenProject = true;
        openProjectWithSaveQuestion(ProjectRecovery::packagePath());
    });
    box->open();
}

void AppDelegate::mainWindowCreated()
{
    ShellBackend* backend = ShellBackend::registered();
    m_mainMenu = backend->makeMainMenu(*this);
    backend->mainWindowCreated(*this);
}

void AppDelegate::runCrashReportClient()
{
    // Here only the catching: a fatal signal leaves a report in the crash
    // folder and a line in the log. The application library sends the
    // reports of earlier runs once it is loaded (CrashReportClient).
    const Host::Bundle& bundle = Host::Bundle::mainBundle();
    ProcessSignals::FatalSignalReport report;
    report.applicationName = bundle.bundleName();
    report.version = bundle.infoString(QStringLiteral("CFBundleVersion"));
    report.logPath = Quillon::logPath();
    report.linePrefix = QStringLiteral("ERROR %1 %2 will quit after a system exception: signal")
                            .arg(report.applicationName, report.version);
    const QString folder = ProcessSignals::crashReportFolder();
    // Reports hold the paths of the user's files: for the user's eyes only.
    if (QDir().mkpath(folder) && QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                      | QFileDevice::ExeOwner))
        report.reportFolder = folder;
    else
        OY_Logger::share().logError(QStringLiteral("No crash report folder at %@: a crash leaves only its log line"),
                                    folder);
    ProcessSignals::installFatalSignalHandlers(report);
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

QWidget* AppDelegate::mainWindow() const
{
    if (!guideWndController_)
        return nullptr;
    if (guideWndController_->isVisible() || !guideWndController_->hasMainWindowCtrl())
        return guideWndController_.get();
    return guideWndController_->mainWindow();
}

void AppDelegate::terminate()
{
    QCoreApplication::quit();
}

void AppDelegate::terminateOnSignal()
{
    OY_Logger::share().logInfo(QStringLiteral("Quitting on a signal"));
    if (ShellBackend* backend = ShellBackend::registered())
        backend->keepUnsavedWork(*this);
    // Unlike quit(), exit() asks no window: the save question would wait for
    // no one. Every event loop ends, a burn job's included (its window takes
    // that as a confirmed stop).
    QCoreApplication::exit(0);
}

void AppDelegate::applicationWillTerminate()
{
    if (m_terminated || !guideWndController_)
        return;
    m_terminated = true;
    // Nothing to close when the application library never came.
    if (ShellBackend* backend = ShellBackend::registered())
        backend->applicationWillTerminate(*this);
    m_quitSignals.reset();
    ProjectRecovery::endRun();
    logIfFailed(Host::TemporaryFolders::removeRunFolder(), "Removing the run folder");
    m_mainMenu.reset();
    guideWndController_.reset();
}
