/*
 * Builds the File and Help menus in the main window's menu bar and carries out their items.
 * customizeMainMenu does its work once: it connects each action to a handler here and keeps both
 * menus in m_menus, where actions are later found by object name. Opening a menu recomputes the
 * state of the items, and closing it enables Save again. The handlers pass the work to the
 * application delegate, the shared document or a window that is made at first use and then kept.
 */
#include "BrennowCode/MainMenu.h"

#include "BrennowCode/AboutWindowCtrl.h"
#include "BrennowCode/ApplicationShell.h"
#include "BrennowCode/MainWindowCtrl.h"
#include "BrennowCode/PJDocument.h"
#include "BrennowCode/PreferenceWndController.h"
#include "BrennowCode/QVComponentManager.h"
#include "BrennowCode/ToolFunction.h"

#include "BrennowStart/AppDelegate.h"
#include "BrennowStart/GuideWndController.h"

#include "Foundation/CommonFunUI.h"
#include "Foundation/NSWindow+Common.h"
#include "Foundation/ShellLook.h"

#include "Host/Bundle.h"
#include "Host/LocalizedString.h"
#include "Host/Paths.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>

namespace {

// The title is a key for the localized text, and the last field names the setting that holds the
// address. The pointers refer to string literals, so they stay valid for the life of the program
// and can be captured freely.
struct MenuWebItem
{
    const char* objectName;
    const char* title;
    const char* key;
};

// The help menu's web pages; each address is a setting of the localized
// information property list, and an item without one is hidden.
const MenuWebItem kMenuWebItems[] = {
    {"helpByPDF", "Online Help", "HelpOnlineURL"},
    {"helpOnline", "Video Tutorials", "DemoURL"},
    {"openBackupDVDMovieLink", "Back up DVD Movies", "Link1URL"},
    {"openDVDConverterLink", "Orvantic Corvexa", "Link2URL"},
    {"moreTemp", "More Templates", "MoreTempURL"},
    {"onTwitter", "Follow Us", "TwitterURL"},
    {"customerService", "Customer Service", "CustomerServiceURL"},
    {"checkForHeleprMessage", "Support", "SupportURL"},
};

// A missing or blank setting gives an empty string, which hides the item.
QString localizedMenuAddress(const char* key)
{
    return Host::Bundle::mainBundle().objectForLocalizedInfoDictionaryKey(QLatin1String(key)).toString().trimmed();
}

bool hasWindowModalChild(QWidget* window)
{
    if (!window)
        return false;
    // A dialog is a window of its own yet still a child of its parent widget, hence the search
    // among children for windows.
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow() && child->isVisible() && child->windowModality() == Qt::WindowModal)
            return true;
    return false;
}

} // namespace

MainMenu::MainMenu(AppDelegate& delegate, QObject* parent)
    : QObject(parent)
    , m_delegate(delegate)
{
}

MainMenu::~MainMenu() = default;

// Null when the delegate has no menu object or one of another class.
MainMenu* MainMenu::of(const AppDelegate& delegate)
{
    return qobject_cast<MainMenu*>(delegate.mainMenu());
}

void MainMenu::customizeMainMenu()
{
    // The bar belongs to the main window, so without one nothing is built and a later call can try
    // again. A filled m_menus means the work is done, and a repeat would double the menus.
    MainWindowCtrl* main = ApplicationShell::mainWindowCtrl(m_delegate);
    if (!main || !m_menus.isEmpty())
        return;
    const QString displayName = CommonFunUI::bundleDisplayName();
    QMenuBar* bar = main->menuBar();
    bar->setObjectName(QStringLiteral("mainMenu"));
    ShellLook::paintMenu(bar);

    // Takes a member function or a lambda as the slot. With `this` as the context, the connection
    // ends when the menu object is destroyed, which matters as the actions belong to the window's
    // bar.
    auto add = [this](QMenu* menu, const char* objectName, const QString& title, auto slot,
                      QKeySequence shortcut = {}) {
        QAction* action = menu->addAction(title);
        action->setObjectName(QLatin1String(objectName));
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };

    QMenu* file = bar->addMenu(Host::localizedString(QStringLiteral("File")));
    file->setObjectName(QStringLiteral("menuFile"));
    ShellLook::paintMenu(file);
    add(file, "clickMenuItemOpenProj", Host::localizedString(QStringLiteral("Open project...")),
        &MainMenu::clickMenuItemOpenProj, QKeySequence::Open);
    add(file, "clickMenuItemClose", Host::localizedString(QStringLiteral("Close")), &MainMenu::clickMenuItemClose,
        QKeySequence::Close);
    add(file, "clickMenuItemSave", Host::localizedString(QStringLiteral("Save")), &MainMenu::clickMenuItemSave,
        QKeySequence::Save);
    add(file, "clickMenuItemSaveAs", Host::localizedString(QStringLiteral("Save As...")),
        &MainMenu::clickMenuItemSaveAs, QKeySequence::SaveAs);
    file->addSeparator();
    add(file, "openPreferencesWnd", Host::localizedString(QStringLiteral("Preferences...")),
        &MainMenu::openPreferencesWnd, QKeySequence::Preferences);
    file->addSeparator();
    // The format uses its second argument, so an empty string fills the first place.
    add(file, "terminate", Host::localizedFormat(QStringLiteral("Quit %2$@"), QString(), displayName),
        [this] { m_delegate.terminate(); }, QKeySequence::Quit);

    QMenu* help = bar->addMenu(Host::localizedString(QStringLiteral("Help")));
    help->setObjectName(QStringLiteral("menuHelp"));
    ShellLook::paintMenu(help);
    for (const MenuWebItem& item : kMenuWebItems) {
        // The lambda keeps the pointer by value, and looks the address up again at each click; the
        // visibility is decided once, here.
        const char* key = item.key;
        QAction* action = add(help, item.objectName, Host::localizedString(QLatin1String(item.title)),
                              [key] { ToolFunction::openWebLink(localizedMenuAddress(key)); });
        action->setVisible(!localizedMenuAddress(key).isEmpty());
    }
    help->addSeparator();
    add(help, "openLogFolder", Host::localizedString(QStringLiteral("Show Log Folder")), &MainMenu::openLogFolder);
    add(help, "upDate", Host::localizedString(QStringLiteral("Check for Updates")), &MainMenu::upDate);
    help->addSeparator();
    add(help, "openAboutWnd", Host::localizedFormat(QStringLiteral("About %@"), displayName),
        &MainMenu::openAboutWnd);

    // Must be set before the two calls at the end, since both find their actions through this
    // list.
    m_menus = {file, help};
    // Items are greyed while their menu is open only: a disabled action's
    // shortcut does not fire, and nothing tells the menu when the project
    // becomes edited, so Save's key stays live and its handler checks.
    for (QMenu* menu : m_menus) {
        connect(menu, &QMenu::aboutToShow, this, [this] { validateMenuItems(); });
        connect(menu, &QMenu::aboutToHide, this, [this] { keepShortcutsLive(); });
    }
    // Run once now, so that the update item is right before any menu opens. The order matters: the
    // other way round, an unedited project would leave Save's shortcut dead until a menu had been
    // opened and closed.
    validateMenuItems();
    keepShortcutsLive();
}

void MainMenu::keepShortcutsLive()
{
    if (QAction* save = menuAction(QStringLiteral("clickMenuItemSave")))
        save->setEnabled(true);
}

QAction* MainMenu::menuAction(const QString& objectName) const
{
    // Gives null before the menus are built, so callers test the result.
    for (QMenu* menu : m_menus)
        for (QAction* action : menu->actions())
            if (action->objectName() == objectName)
                return action;
    return nullptr;
}

void MainMenu::validateMenuItems()
{
    const bool updatesDisabled =
        QVComponentManager::disableCheckUpdateModule(QVComponentManager::Switches::fromInfoPlist());
    if (QAction* update = menuAction(QStringLiteral("upDate"))) {
        update->setVisible(!updatesDisabled);
        // Greyed while a window-modal dialog hangs on the main window, but still shown; it is
        // hidden when the update module is switched off.
        update->setEnabled(!updatesDisabled && !hasWindowModalChild(ApplicationShell::mainWindowCtrl(m_delegate)));
    }
    if (QAction* save = menuAction(QStringLiteral("clickMenuItemSave")))
        save->setEnabled(PJDocument::defaultDocument().isEdited());
}

void MainMenu::clickMenuItemOpenProj()
{
    QWidget* parent = m_delegate.mainWindow();
    if (!parent)
        return;
    GuideWndController::runOpenPanel(parent, [this](const QString& path) { m_delegate.applicationOpenFile(path); });
}

void MainMenu::clickMenuItemClose()
{
    // close() sends a close event, which the window can refuse.
    if (QWidget* window = m_delegate.mainWindow())
        window->close();
}

void MainMenu::clickMenuItemSave()
{
    MainWindowCtrl* main = ApplicationShell::mainWindowCtrl(m_delegate);
    // Save's shortcut stays live for an unedited project, so the key can arrive here with nothing
    // to save; it then does nothing.
    if (!PJDocument::defaultDocument().isEdited() || !main || !main->isVisible())
        return;
    PJDocument::defaultDocument().saveForWindow(main);
}

void MainMenu::clickMenuItemSaveAs()
{
    MainWindowCtrl* main = ApplicationShell::mainWindowCtrl(m_delegate);
    // Does not ask whether the project is edited: an unchanged one may be saved under another
    // name.
    if (main && main->isVisible())
        PJDocument::defaultDocument().saveAsForWindow(main);
}

void MainMenu::openLogFolder()
{
    const QString folder = Host::Paths::logsFolder();
    // Makes missing parent folders too and accepts an existing folder, so that there is something
    // to show even before the first log.
    QDir().mkpath(folder);
    CommonFunUI::showDirectoryInFinder(folder);
}

void MainMenu::upDate()
{
    QVComponentManager::share().openCheckUpdates(this);
}

void MainMenu::openAboutWnd()
{
    // The same window serves all later calls. Showing alone would not bring it forward when it is
    // already open behind another, hence the raise and activation.
    if (!_aboutWinCtrl)
        _aboutWinCtrl = std::make_unique<AboutWindowCtrl>();
    _aboutWinCtrl->show();
    _aboutWinCtrl->raise();
    _aboutWinCtrl->activateWindow();
}

// Null until openAboutWnd has run; the menu keeps the ownership.
AboutWindowCtrl* MainMenu::aboutWindow() const
{
    return _aboutWinCtrl.get();
}

// Makes the panel when asked for the first time, so unlike aboutWindow it does not return null.
PreferenceWndController* MainMenu::preferencesPanel()
{
    if (!_preferenceWndController)
        _preferenceWndController = std::make_unique<PreferenceWndController>();
    return _preferenceWndController.get();
}

void MainMenu::openPreferencesWnd()
{
    NSWindowCommon::openWnd(preferencesPanel());
}
