#pragma once

// The main window's menu bar: File (open, close, save, save as, preferences,
// quit) and Help (the web pages the information property list names, the log
// folder, the update check, about). Made by the application library's
// backend when the main window exists and owned by the delegate; the about
// box and the preferences window it opens are made on first use and kept.
// Main thread only.

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class AboutWindowCtrl;
class AppDelegate;
class PreferenceWndController;
class QAction;
class QMenu;

class MainMenu : public QObject
{
    Q_OBJECT
public:
    // The delegate outlives the menu (it owns it).
    explicit MainMenu(AppDelegate& delegate, QObject* parent = nullptr);
    ~MainMenu() override;

    // The delegate's menu; null before the main window exists.
    static MainMenu* of(const AppDelegate& delegate);

    // Builds the menus on the main window's bar once; nothing without a main window.
    void customizeMainMenu();
    void clickMenuItemOpenProj();
    void clickMenuItemClose();
    void clickMenuItemSave();
    void clickMenuItemSaveAs();
    void openLogFolder();
    void upDate();
    void openAboutWnd();
    void openPreferencesWnd();
    PreferenceWndController* preferencesPanel();
    AboutWindowCtrl* aboutWindow() const;
    // Enables and shows the items as the project and settings say.
    void validateMenuItems();
    QAction* menuAction(const QString& objectName) const;

private:
    void keepShortcutsLive();

    AppDelegate& m_delegate;
    std::unique_ptr<AboutWindowCtrl> _aboutWinCtrl;
    std::unique_ptr<PreferenceWndController> _preferenceWndController;
    QList<QMenu*> m_menus;
};
