#pragma once

// The application's entry and its delegate: one running copy per user, the
// per-run temporary folder, the log, the fatal-signal report, the start
// guide (or the project handed over at launch), the main menu, and the
// clean-up when the application ends. Main thread only.
//
// The delegate lives in the start library with the guide; what needs the
// document or the main window's class (the main menu and the windows it
// opens, the start-up steps after the main window) is the application
// library's, reached through ShellBackend.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class GuideWndController;
class QuitSignals;
class QWidget;
class SingleInstance;

class AppDelegate : public QObject
{
    Q_OBJECT
public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // The whole program: the application object, the start-up order, the
    // event loop. Returns the exit code; 0 at once for a second copy.
    static int applicationMain(int argc, char** argv);

    // Start-up, in this order. initialize() is false when another copy runs
    // and has taken the arguments: this one must end without a window.
    // The arguments are the system's bytes (file names need not be UTF-8).
    bool initialize(const QList<QByteArray>& arguments);
    void applicationWillFinishLaunching();
    // Project packages (".vorelproj", ".vorelp") are opened; anything else is
    // ignored. A project handed over while an edited one is open gets the
    // save question first. True when the path was taken as a project.
    bool applicationOpenFile(const QString& path);
    void applicationDidFinishLaunching();
    // A later start: its arguments, or the main window brought forward.
    void handleArgumentsFromLaterStart(const QStringList& arguments);
    void applicationShouldHandleReopen();
    void applicationWillTerminate();
    // The usual way out (menu Quit): every window is asked to close first,
    // so an edited project gets the save question.
    void terminate();
    // The way out on SIGTERM or SIGINT: no one is there to answer, so nothing
    // is asked; an edited project goes to the recovery copy, a running burn
    // ends as a confirmed stop.
    void terminateOnSignal();

    void setMediaInterfaceLogPath();
    void runCrashReportClient();

    GuideWndController* guideWndController() const { return guideWndController_.get(); }
    // The guide while it is visible, else the main window: the parent of sheets.
    QWidget* mainWindow() const;
    // The main window's menu (the application library's MainMenu), made with
    // the main window; null before that and after the end.
    QObject* mainMenu() const { return m_mainMenu.get(); }
    bool isOpenProject() const { return _isOpenProject; }

    static bool isProjectPath(const QString& path);
    // The arguments as file names; a project name that Qt cannot hold byte for
    // byte (not UTF-8) goes to unusable instead, when that is given.
    static QStringList fileNamesOf(const QList<QByteArray>& arguments, QList<QByteArray>* unusable = nullptr);
    // Logs each name and says, over the guide or the main window, that these
    // projects cannot be opened and why.
    void showUnusableNames(const QList<QByteArray>& names);

private:
    void openProjectWithSaveQuestion(const QString& path);
    void mainWindowCreated();
    // The copy a quit on a signal left: reopened or removed, as the user says.
    void offerRecovery();

    std::unique_ptr<GuideWndController> guideWndController_;
    std::unique_ptr<QObject> m_mainMenu;
    std::unique_ptr<SingleInstance> m_singleInstance;
    std::unique_ptr<QuitSignals> m_quitSignals;
    bool _isOpenProject = false;
    bool m_terminated = false;
};
