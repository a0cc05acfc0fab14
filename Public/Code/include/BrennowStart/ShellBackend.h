#pragma once

// What the start-up code (the guide, the application delegate) needs of the
// application library: the main window and the document. The start library
// is all the executable links, so the guide can paint before the media
// libraries are mapped; the application library registers its backend when
// it is loaded (linked, as by the tests, or loaded by path after the guide's
// first paint). Main thread only.

#include <QString>

#include <memory>

class AppDelegate;
class GuideWndController;
class QObject;
class QWidget;

class ShellBackend
{
public:
    virtual ~ShellBackend() = default;

    // The main window, made hidden; the caller owns it.
    virtual std::unique_ptr<QWidget> makeMainWindow() = 0;
    // The guide's hand-over: the main window opens in the guide's mode.
    virtual void intoMainWnd(GuideWndController& guide) = 0;
    // A project handed over while the main window shows: the save question
    // for an edited project first.
    virtual void openProject(AppDelegate& delegate, const QString& path) = 0;
    // Once the main window exists: its menu (a MainMenu), owned by the
    // delegate; then the start-up steps that show nothing (component
    // manager, start analytics).
    virtual std::unique_ptr<QObject> makeMainMenu(AppDelegate& delegate) = 0;
    virtual void mainWindowCreated(AppDelegate& delegate) = 0;
    virtual void applicationWillTerminate(AppDelegate& delegate) = 0;
    // A quit on a signal, before the event loop ends: an edited project is
    // written to the recovery copy.
    virtual void keepUnsavedWork(AppDelegate& delegate) = 0;

    // The application library's registrar calls this while it is loaded;
    // the backend lives as long as the process.
    static void registerBackend(ShellBackend* backend);
    static ShellBackend* registered();
    // The registered backend; when none is, loads the application library
    // from <executable folder>/../lib by that absolute path. A failure is
    // logged, told to the user once, ends the event loop with exit code 1,
    // and gives nullptr (then and on every later call).
    static ShellBackend* require();
    // The absolute path require() loads.
    static QString libraryPath();
};
