/*
 * Builds the main window's File and Help menus once and carries out their commands. Each action
 * gets an object name, and that name, not the localized title, is how validateMenuItems() finds an
 * entry again through menuAction(). Validation runs at the end of the build and whenever one of
 * the two menus is about to open, so states follow the document and open sheets. The commands
 * check windows and document themselves and pass the work on, while the About and Preferences
 * windows are made on first use and kept.
 */
#include "BrennowCode/AppDelegate.h"

#include "BrennowCode/AboutWindowCtrl.h"
#include "BrennowCode/PreferenceWndController.h"

#include "BrennowCode/GuideWndController.h"
#include "BrennowCode/MainWindowCtrl.h"
#include "BrennowCode/PJDocument.h"
#include "BrennowCode/QVComponentManager.h"
#include "BrennowCode/ToolFunction.h"

#include "ShellLook.h"

#include "Foundation/CommonFunUI.h"

#include "Host/Bundle.h"
#include "Host/LocalizedString.h"
#include "Host/Paths.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>

namespace {

// Holds bare pointers, so the strings must outlive the menu; the table below uses literals, which
// last as long as the library is loaded.
struct WebItem
{
    const char* objectName;
    const char* title;
    const char* key;
};

// The help menu's web pages; each address is a setting of the localized
// information property list, and an item without one is hidden.
const WebItem kWebItems[] = {
    {"helpByPDF", "Online Help", "HelpOnlineURL"},
    {"helpOnline", "Video Tutorials", "DemoURL"},
    {"openBackupDVDMovieLink", "Back up DVD Movies", "Link1URL"},
    {"openDVDConverterLink", "Orvantic Corvexa", "Link2URL"},
    {"moreTemp", "More Templates", "MoreTempURL"},
    {"onTwitter", "Follow Us", "TwitterURL"},
    {"customerService", "Customer Service", "CustomerServiceURL"},
    {"checkForHeleprMessage", "Support", "SupportURL"},
};

// Trimming makes an address of nothing but blanks count as empty, so its menu item is hidden too.
QString localizedAddress(const char* key)
{
    return Host::Bundle::mainBundle().objectForLocalizedInfoDictionaryKey(QLatin1String(key)).toString().trimmed();
}

// A sheet here is a direct child that is a window of its own, visible and window-modal. Dialogs
// nested deeper or modal to the whole application are not counted, and no window means no sheet.
bool hasSheet(QWidget* window)
{
    if (!window)
        return false;
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow() && child->isVisible() && child->windowModality() == Qt::WindowModal)
            return true;
    return false;
}

} // namespace

void AppDelegate::customizeMainMenu()
{
    MainWindowCtrl* main = mainWindowCtrl();
    // A filled m_menus marks the menu as built, so a second call cannot add the entries twice. A
    // call that comes before the main window leaves it empty, and a later one can still build.
    if (!main || !m_menus.isEmpty())
        return;
    const QString displayName = CommonFunUI::bundleDisplayName();
    QMenuBar* bar = main->menuBar();
    bar->setObjectName(QStringLiteral("mainMenu"));
    ShellLook::paintMenu(bar);

    // The slot is generic so that both member functions and the web items' lambdas fit. The
    // delegate is the context object of the connection, which therefore ends with it.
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
        &AppDelegate::clickMenuItemOpenProj, QKeySequence::Open);
    add(file, "clickMenuItemClose", Host::localizedString(QStringLiteral("Close")), &AppDelegate::clickMenuItemClose,
        QKeySequence::Close);
    add(file, "clickMenuItemSave", Host::localizedString(QStringLiteral("Save")), &AppDelegate::clickMenuItemSave,
        QKeySequence::Save);
    add(file, "clickMenuItemSaveAs", Host::localizedString(QStringLiteral("Save As...")),
        &AppDelegate::clickMenuItemSaveAs, QKeySequence::SaveAs);
    file->addSeparator();
    add(file, "openPreferencesWnd", Host::localizedString(QStringLiteral("Preferences...")),
        &AppDelegate::openPreferencesWnd, QKeySequence::Preferences);
    file->addSeparator();
    // The format names its second argument, so an empty string fills the first place. With the
    // display name "Demo" the untranslated text becomes "Quit Demo".
    add(file, "terminate", Host::localizedFormat(QStringLiteral("Quit %2$@"), QString(), displayName),
        &AppDelegate::terminate, QKeySequence::Quit);

    QMenu* help = bar->addMenu(Host::localizedString(QStringLiteral("Help")));
    help->setObjectName(QStringLiteral("menuHelp"));
    ShellLook::paintMenu(help);
    for (const WebItem& item : kWebItems) {
        // The click looks the address up again from the key, while the visibility below is settled
        // once, during the build.
        const char* key = item.key;
        QAction* action = add(help, item.objectName, Host::localizedString(QLatin1String(item.title)),
                              [key] { ToolFunction::openWebLink(localizedAddress(key)); });
        action->setVisible(!localizedAddress(key).isEmpty());
    }
    help->addSeparator();
    add(help, "openLogFolder", Host::localizedString(QStringLiteral("Show Log Folder")), &AppDelegate::openLogFolder);
    add(help, "upDate", Host::localizedString(QStringLiteral("Check for Updates")), &AppDelegate::upDate);
    help->addSeparator();
    add(help, "openAboutWnd", Host::localizedFormat(QStringLiteral("About %@"), displayName),
        &AppDelegate::openAboutWnd);

    // Must be set before the validation below, because menuAction() searches these menus and finds
    // nothing while the list is empty.
    m_menus = {file, help};
    for (QMenu* menu : m_menus)
        connect(menu, &QMenu::aboutToShow, this, [this] { validateMenuItems(); });
    // Shortcuts work without a menu being opened, so the first states cannot wait for aboutToShow.
    validateMenuItems();
}

// Returns the first match in File, then Help. Null means an unknown name or menus not built yet,
// so callers must test the result.
QAction* AppDelegate::menuAction(const QString& objectName) const
{
    for (QMenu* menu : m_menus)
        for (QAction* action : menu->actions())
            if (action->objectName() == objectName)
                return action;
    return nullptr;
}

void AppDelegate::validateMenuItems()
{
    // Read anew at each validation. If the switches disable updates the entry disappears; if they
    // allow them but a sheet is open on the main window, it stays visible and is greyed.
    const bool updatesDisabled =
        QVComponentManager::disableCheckUpdateModule(QVComponentManager::Switches::fromInfoPlist());
    if (QAction* update = menuAction(QStringLiteral("upDate"))) {
        update->setVisible(!updatesDisabled);
        update->setEnabled(!updatesDisabled && !hasSheet(mainWindowCtrl()));
    }
    if (QAction* save = menuAction(QStringLiteral("clickMenuItemSave")))
        save->setEnabled(PJDocument::defaultDocument().isEdited());
}

void AppDelegate::clickMenuItemOpenProj()
{
    // This is the guide while the guide is visible, otherwise the main window, so the panel is
    // attached to the window in use. The chosen path takes the same way as a file given at launch,
    // including the check of its suffix.
    QWidget* parent = mainWindow();
    if (!parent)
        return;
    GuideWndController::runOpenPanel(parent, [this](const QString& path) { applicationOpenFile(path); });
}

void AppDelegate::clickMenuItemClose()
{
    if (QWidget* window = mainWindow())
        window->close();
}

void AppDelegate::clickMenuItemSave()
{
    MainWindowCtrl* main = mainWindowCtrl();
    // Repeats the test behind the entry's enabled state, which may be out of date when a shortcut
    // arrives, since it is refreshed as a menu opens. A hidden main window is not saved from
    // either.
    if (!PJDocument::defaultDocument().isEdited() || !main || !main->isVisible())
        return;
    PJDocument::defaultDocument().saveForWindow(main);
}

void AppDelegate::clickMenuItemSaveAs()
{
    // No test for changes here, unlike Save: an unchanged project may still be saved under another
    // name.
    MainWindowCtrl* main = mainWindowCtrl();
    if (main && main->isVisible())
        PJDocument::defaultDocument().saveAsForWindow(main);
}

void AppDelegate::openLogFolder()
{
    const QString folder = Host::Paths::logsFolder();
    // The folder may not exist yet, and mkpath() succeeds without effect if it does.
    QDir().mkpath(folder);
    CommonFunUI::showDirectoryInFinder(folder);
}

void AppDelegate::upDate()
{
    QVComponentManager::share().openCheckUpdates(this);
}

void AppDelegate::openAboutWnd()
{
    // Closing the window does not clear this pointer here, so the next call shows the same object
    // again; raise() and activateWindow() bring it forward if it was already open behind others.
    if (!_aboutWinCtrl)
        _aboutWinCtrl = std::make_unique<AboutWindowCtrl>();
    _aboutWinCtrl->show();
    _aboutWinCtrl->raise();
    _aboutWinCtrl->activateWindow();
}

AboutWindowCtrl* AppDelegate::aboutWindow() const
{
    // Null until openAboutWnd() has run once. The cast relies on that method storing an
    // AboutWindowCtrl.
    return static_cast<AboutWindowCtrl*>(_aboutWinCtrl.get());
}

PreferenceWndController* AppDelegate::preferencesPanel()
{
    // Asking for the panel creates it, so unlike aboutWindow() this does not return null.
    if (!_preferenceWndController)
        _preferenceWndController = std::make_unique<PreferenceWndController>();
    return static_cast<PreferenceWndController*>(_preferenceWndController.get());
}

void AppDelegate::openPreferencesWnd()
{
    ToolFunction::openWnd(preferencesPanel());
}
