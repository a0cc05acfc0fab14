/*
 * Builds the subtitle menu of one media item and applies what the user picks in it, be it a track
 * of the media, a subtitle file or a new file chosen in a panel. The menu is rebuilt from the
 * item's state, and the click handlers write their choice back to the item, move the check mark
 * and tell the delegate. The manager owns the menu while the button only borrows it, so the button
 * is detached before a menu is freed and must be given the new one afterwards. The selected action
 * points into the current menu and is reset with it.
 */
#include "BrennowCode/LoadSubtitleManager.h"

#include "BrennowCode/EncodingPopUpButton.h"
#include "BrennowCode/OY_MediaItem+Extended.h"

#include "Foundation/NSApplication+AppMainWindow.h"

#include "Tessarine/SubtitleEncodings.h"

#include "Pelliform/MediaRecords.h"

#include "Quillon/OY_Logger.h"

#include "Host/LocalizedString.h"
#include "Host/UserDefaults.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Characters the item's subtitle path field holds, its terminator aside.
constexpr qsizetype kSubtitlePathCapacity =
    qsizetype(sizeof(Pelliform::tagExternalSubtitle::szSubtitlePath) / sizeof(char32_t)) - 1;

// Only the last suffix is cut: "/m/film.en.srt" gives "/m/film.en". A path without a suffix comes
// back whole.
QString pathWithoutExtension(const QString& path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
}

QAction* addSubtitleMenuItem(QMenu* menu, const QString& title, int tag)
{
    QAction* item = menu->addAction(title);
    item->setData(tag);
    item->setCheckable(true);
    return item;
}

} // namespace

LoadSubtitleManager::LoadSubtitleManager(QObject* parent) : QObject(parent)
{
    encodingList();
}

LoadSubtitleManager::~LoadSubtitleManager()
{
    // The panel may still be open and is not owned through the QObject parent, so it is discarded
    // here. Its finished signal uses the manager as context and can no longer reach it once the
    // manager is gone.
    if (m_openPanel)
        m_openPanel->deleteLater();
    clearSubTitleMenu();
}

const QList<int>& LoadSubtitleManager::encodingList()
{
    // Built on the first call, which the constructor makes, and shared by every manager from then
    // on.
    static const QList<int> list = [] {
        QList<int> values;
        for (const Tessarine::SubtitleEncoding& e : Tessarine::subtitleEncodings())
            values << e.value;
        return values;
    }();
    return list;
}

// A value the encoding table does not know gives an empty string, as in charsetNameForEncoding.
QString LoadSubtitleManager::convertCFEncodingsToLocalNSString(int value)
{
    const Tessarine::SubtitleEncoding* e = Tessarine::subtitleEncodingForValue(value);
    return e ? Host::localizedString(QLatin1String(e->displayName)) : QString();
}

QString LoadSubtitleManager::charsetNameForEncoding(int value)
{
    const Tessarine::SubtitleEncoding* e = Tessarine::subtitleEncodingForValue(value);
    return e ? QLatin1String(e->charsetName) : QString();
}

void LoadSubtitleManager::setSubTitleMenuWithMediaItemEx(const Pelliform::OY_MediaItemRef& item,
                                                         EncodingPopUpButton* button)
{
    // A former button must let go first: subTitleMenuEx detaches only the current button before it
    // frees the old menu, so the former one would be left with a deleted menu.
    if (m_loadSubtitleButtonEx && m_loadSubtitleButtonEx != button)
        m_loadSubtitleButtonEx->setPopUpMenu(nullptr);
    m_mediaItem = item;
    m_loadSubtitleButtonEx = button;
    // Item and button have to be set before this call, which reads both. The result is null for an
    // item without video, and the button then ends up without a menu.
    QMenu* menu = subTitleMenuEx();
    if (button) {
        button->setPopUpMenu(menu);
        // setPopUpMenu has dropped the button's selection, so the item found while building is
        // selected again.
        button->selectItem(m_selectedItemEx);
    }
}

Host::Array LoadSubtitleManager::externalSubtitle()
{
    if (!m_mediaItem)
        return {};
    // The item's own list wins when it has entries. Only an empty one leads to a search of the
    // media's folder.
    Host::Array paths = m_mediaItem->externalSubtitlePathArray();
    if (paths.isNull() || paths.count() > 0)
        return paths;

    const QString mediaPath = m_mediaItem->mediaPath();
    const QFileInfo media(mediaPath);
    const QString folder = media.absolutePath();
    const QString baseName = media.completeBaseName();
    const QStringList extensions = Pelliform::OY_MediaItem::arrayOfSupportedExternalSubtitleExtensions();
    QStringList found;
    for (const QFileInfo& entry :
         QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // The whole base name must match, with case: for "film.mkv" a file "film.srt" fits, while
        // "film.en.srt" has the base name "film.en" and does not. The suffix is compared in lower
        // case.
        if (extensions.contains(entry.suffix().toLower()) && entry.completeBaseName() == baseName)
            found << QDir(folder).filePath(entry.fileName());
    }
    std::stable_sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (const QString& path : found)
        paths.append(path);
    return paths;
}

// Rebuilds the menu from the media item and returns it, still owned by the manager. Each call
// deletes the previous menu with its actions, so action pointers from before are dead afterwards
// and the caller has to put the new menu on the button. Building can also load a subtitle file,
// which changes the item and tells the delegate.
QMenu* LoadSubtitleManager::subTitleMenuEx()
{
    if (!m_mediaItem || !m_mediaItem->hasVideo()) {
        if (m_loadSubtitleButtonEx && m_loadSubtitleButtonEx->popUpMenu() == m_subTitleMenuEx.get())
            m_loadSubtitleButtonEx->setPopUpMenu(nullptr);
        m_subTitleMenuEx.reset();
        m_selectedItemEx = nullptr;
        return nullptr;
    }
    const QStringList descriptions = OY_MediaItemExtended::generalSubtitleDescriptions(m_mediaItem.get());
    const QString separatorName = OY_MediaItemExtended::subtitleGroupSperatorName();
    const Host::Array files = externalSubtitle();
    const QString noSubtitle = Host::localizedString(QStringLiteral("No Subtitle"));
    const QString loadSubtitle = Host::localizedString(QStringLiteral("Load Subtitle"));

    // The button has to release the old menu while it still exists, since the assignment below
    // deletes it.
    if (m_loadSubtitleButtonEx && m_loadSubtitleButtonEx->popUpMenu() == m_subTitleMenuEx.get())
        m_loadSubtitleButtonEx->setPopUpMenu(nullptr);
    m_subTitleMenuEx = std::make_unique<QMenu>(Host::localizedString(QStringLiteral("Subtitle")));
    m_selectedItemEx = nullptr;
    QMenu* menu = m_subTitleMenuEx.get();

    int tag = 0;
    for (const QString& description : descriptions) {
        if (description == separatorName || description == loadSubtitle)
            continue;
        // Tags count the tracks from 0 and "No Subtitle" takes -1, after which counting starts at
        // 0. "No Subtitle", A, B thus get -1, 0, 1, and "Add Subtitles" later gets 2. Skipped
        // entries use up no number.
        const int itemTag = description == noSubtitle ? -1 : tag;
        QAction* item = addSubtitleMenuItem(menu, description, itemTag);
        connect(item, &QAction::triggered, this, [this, item] { clickInsetChangeSubtitleEx(item); });
        tag = itemTag + 1;
        // With an external file in use the track index must not check anything here; the loop over
        // the files does that.
        if (itemTag == m_mediaItem->indexOfSelectedSubtitle() && !m_mediaItem->useExternalSubtitle()) {
            item->setChecked(true);
            m_selectedItemEx = item;
        }
    }
    if (!descriptions.contains(loadSubtitle) && files.count() > 0)
        menu->addSeparator();

    for (int i = 0; i < files.count(); ++i) {
        const QString path = files.at(i).toString();
        // The tag 0 carries no meaning for files; the click handler finds the file by the path
        // kept in the property.
        QAction* item = addSubtitleMenuItem(menu, QFileInfo(path).fileName(), 0);
        item->setProperty("representedObject", path);
        connect(item, &QAction::triggered, this, [this, item] { clickChangeExternalSubtitleEx(item); });
        if (path == m_mediaItem->externalSubtitlePath() && m_mediaItem->useExternalSubtitle()) {
            item->setChecked(true);
            // Otherwise a file named like the media is loaded by itself, "/m/film.srt" for
            // "/m/film.mkv", but only if nothing has been chosen yet. A track index of -1 alone
            // does not show that, because choosing "No Subtitle" sets it as well; kIsNoSubtitleKey
            // tells the two apart.
            m_selectedItemEx = item;
        } else if (m_mediaItem->externalSubtitlePathIndexInArray() < 0 &&
                   !m_mediaItem->valueForKey(kIsNoSubtitleKey).toBool() &&
                   m_mediaItem->indexOfSelectedSubtitle() < 0 &&
                   pathWithoutExtension(path) == pathWithoutExtension(m_mediaItem->mediaPath())) {
            // An index of -1 may already have checked "No Subtitle" above, so that mark is taken
            // away first.
            for (QAction* other : menu->actions())
                other->setChecked(false);
            item->setChecked(true);
            // Works on the unfinished menu because m_subTitleMenuEx is already set. It makes this
            // item the selected one, or on a failed load gives the check mark back to the former
            // one. The delegate is told before the new menu is on the button.
            clickChangeExternalSubtitleEx(item);
        }
    }

    menu->addSeparator();
    // Has to stay the last action: addSubtitlesItem finds it by that position.
    QAction* add = menu->addAction(Host::localizedString(QStringLiteral("Add Subtitles")));
    add->setData(tag);
    add->setCheckable(true);
    connect(add, &QAction::triggered, this, [this, add] { clickLoadSubtitleEx(add); });
    QStringList titles;
    for (const QAction* entry : menu->actions())
        titles << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
    OY_Logger::share().logInfo(QStringLiteral("itemArray:%@"), titles.join(QStringLiteral(", ")));
    return menu;
}

// Returns a menu without a parent, which the caller must own or hand on. Exactly one entry starts
// checked: the first one equal to the stored default encoding, or "Automatic" when the default is
// not among the values.
QMenu* LoadSubtitleManager::subTitleEncodeMenuWithArray(const QList<int>& values)
{
    auto* menu = new QMenu;
    QAction* automatic = menu->addAction(Host::localizedString(QStringLiteral("Automatic")));
    automatic->setData(Tessarine::kAutomaticSubtitleEncoding);
    automatic->setCheckable(true);
    const qint64 preferred = Host::UserDefaults::standardUserDefaults().integerForKey(
        kSubtitleDefaultEncoding, Tessarine::kMacRomanSubtitleEncoding);
    QAction* checked = nullptr;
    for (int value : values) {
        QAction* item = menu->addAction(convertCFEncodingsToLocalNSString(value));
        item->setData(value);
        item->setCheckable(true);
        item->setProperty("representedObject", charsetNameForEncoding(value));
        if (value == preferred && !checked)
            checked = item;
    }
    (checked ? checked : automatic)->setChecked(true);
    return menu;
}

// Puts the manager back to having no item, button or delegate. An open panel is left alone; if it
// ends afterwards, the chosen file is not loaded.
void LoadSubtitleManager::clearSubTitleMenu()
{
    m_delegate = nullptr;
    m_mediaItem.reset();
    m_selectedItemEx = nullptr;
    // Must come before the reset below, while the button's menu still exists.
    if (m_loadSubtitleButtonEx && m_loadSubtitleButtonEx->popUpMenu() == m_subTitleMenuEx.get())
        m_loadSubtitleButtonEx->setPopUpMenu(nullptr);
    m_subTitleMenuEx.reset();
    m_loadSubtitleButtonEx = nullptr;
}

// Null unchecks everything. The actions belong to no exclusive group and a click toggles the
// clicked one, so the handlers call this to get back to a single mark.
void LoadSubtitleManager::checkOnly(QAction* item)
{
    if (!m_subTitleMenuEx)
        return;
    for (QAction* other : m_subTitleMenuEx->actions())
        other->setChecked(other == item);
}

void LoadSubtitleManager::tellDelegate()
{
    if (m_delegate)
        m_delegate->loadSubTitleDidChange();
}

QAction* LoadSubtitleManager::addSubtitlesItem() const
{
    return m_subTitleMenuEx && !m_subTitleMenuEx->actions().isEmpty() ? m_subTitleMenuEx->actions().last()
                                                                      : nullptr;
}

void LoadSubtitleManager::clickInsetChangeSubtitleEx(QAction* item)
{
    if (!item || !m_mediaItem)
        return;
    // Done before the test for the same item, because clicking the checked item has just switched
    // its mark off.
    checkOnly(item);
    if (item == m_selectedItemEx)
        return;
    m_selectedItemEx = item;
    const int tag = item->data().toInt();
    // The external file is given up first, so that the item does not hold a file and a track as
    // its choice at once.
    m_mediaItem->setUseExternalSubtitle(false);
    m_mediaItem->setExternalSubtitlePath(QString());
    if (tag == -1)
        OY_MediaItemExtended::setIndexOfSelectedGeneralSubtitle(m_mediaItem.get(), -1);
    else
        m_mediaItem->setIndexOfSelectedSubtitle(tag);
    // Records whether having no subtitle was chosen, which keeps the next menu build from loading
    // a matching file by itself.
    m_mediaItem->setValue(tag == -1, kIsNoSubtitleKey);
    tellDelegate();
}

// Makes the file the item's subtitle. Both checks come before the first change, so an error leaves
// the item as it was. Menu and delegate are left to the callers.
Host::Result<void> LoadSubtitleManager::loadExternalSubtitleFile(const QString& path,
                                                                 const QString& encodingName)
{
    if (!m_mediaItem)
        return Host::makeError(QStringLiteral("LoadSubtitleManager"), 1, QStringLiteral("no media item"));
    // Cut to fit, the path would name another file, or none.
    if (path.toUcs4().size() > kSubtitlePathCapacity)
        return Host::makeError(
            QStringLiteral("LoadSubtitleManager"), 2,
            QStringLiteral("%1: the path is longer than %2 characters").arg(path).arg(kSubtitlePathCapacity));
    // A track and "No Subtitle" are both deselected, since the external file replaces either.
    m_mediaItem->setIndexOfSelectedSubtitle(-1);
    m_mediaItem->setValue(false, kIsNoSubtitleKey);
    // What the file holds is told by the pipeline, which reads it.
    m_mediaItem->loadExternalSubtitle(path, encodingName, QString(), false);
    m_mediaItem->setUseExternalSubtitle(true);
    m_mediaItem->setExternalSubtitlePath(path);
    return {};
}

void LoadSubtitleManager::clickChangeExternalSubtitleEx(QAction* item)
{
    if (!item || !m_mediaItem)
        return;
    const QString path = item->property("representedObject").toString();
    if (!QFileInfo::exists(path) || item == m_selectedItemEx)
        return;
    const int encoding = int(Host::UserDefaults::standardUserDefaults().integerForKey(
        kSubtitleDefaultEncoding, Tessarine::kMacRomanSubtitleEncoding));
    // The menu offers no encoding per file, so the stored default is used; only the panel lets the
    // user pick another.
    auto loaded = loadExternalSubtitleFile(path, charsetNameForEncoding(encoding));
    if (!loaded) {
        OY_Logger::share().logError(QStringLiteral("%@"), loaded.error().message);
        // The click has already moved the check mark, so it goes back to the item still in use.
        checkOnly(m_selectedItemEx);
        return;
    }
    checkOnly(item);
    m_selectedItemEx = item;
    tellDelegate();
}

// Opens the panel and returns at once; the result arrives through the finished signal in
// loadSubtitlePanelDidEnd. While a panel is open, further clicks do nothing.
void LoadSubtitleManager::clickLoadSubtitleEx(QAction*)
{
    if (m_openPanel)
        return;
    QWidget* parent = m_loadSubtitleButtonEx ? m_loadSubtitleButtonEx->window() : nullptr;
    if (!parent)
        parent = NSApplicationAppMainWindow::applicationMainWindow();

    auto* panel = new QFileDialog(parent);
    panel->setObjectName(QStringLiteral("LoadSubtitlePanel"));
    // The accessory below goes into the dialog's own grid layout, which only Qt's dialog has; a
    // native one would not show it.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setOption(QFileDialog::DontResolveSymlinks);
    panel->setFileMode(QFileDialog::ExistingFile);
    const QString title = Host::localizedString(QStringLiteral("Load Subtitle"));
    panel->setWindowTitle(title);
    panel->setLabelText(QFileDialog::Accept, title);
    panel->setLabelText(QFileDialog::FileName, title);
    QStringList patterns;
    for (const QString& type : Pelliform::OY_MediaItem::arrayOfSupportedExternalSubtitleExtensions())
        patterns << QStringLiteral("*.") + type << QStringLiteral("*.") + type.toUpper();
    panel->setNameFilter(QStringLiteral("%1 (%2)").arg(title, patterns.join(QLatin1Char(' '))));

    // The accessory: "Encoding:" and the encoding pop-up, 400 x 25.
    auto* accessory = new QWidget(panel);
    accessory->setFixedSize(400, 25);
    auto* label = new QLabel(Host::localizedString(QStringLiteral("Encoding:")), accessory);
    label->setGeometry(0, 0, 100, 22);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* encodings = new EncodingPopUpButton(accessory);
    encodings->setObjectName(QStringLiteral("EncodingPopUpButton"));
    encodings->setGeometry(100, 0, 250, 25);
    encodings->setAccessibleName(Host::localizedString(QStringLiteral("Encoding:")));
    encodings->setToolTip(Host::localizedString(QStringLiteral("Encoding:")));
    label->setBuddy(encodings);
    encodings->removeAllItems();
    QMenu* encodingMenu = subTitleEncodeMenuWithArray(encodingList());
    // The button takes the menu over, so it goes away with the panel.
    encodings->setPopUpMenu(encodingMenu, true);
    // setPopUpMenu leaves nothing selected, so the entry checked as default is selected here.
    // Without it selectedTag would return -1 for a user who never touches the pop-up.
    for (QAction* entry : encodingMenu->actions())
        if (entry->isChecked())
            encodings->selectItem(entry);
    // A click toggles only the clicked entry, so the others are unchecked by hand.
    connect(encodings, &EncodingPopUpButton::itemChosen, encodingMenu, [encodingMenu](QAction* chosen) {
        for (QAction* entry : encodingMenu->actions())
            entry->setChecked(entry == chosen);
    });
    // Adds a row below the existing ones, across all columns.
    if (auto* grid = qobject_cast<QGridLayout*>(panel->layout()))
        grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());

    const QString remembered =
        Host::UserDefaults::standardUserDefaults().stringForKey(kDefaultOpenSubtitlePathKey);
    // A remembered folder that no longer exists falls back to the movies folder.
    const QString start = !remembered.isEmpty() && QFileInfo::exists(remembered)
                              ? remembered
                              : QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    panel->setDirectory(start);

    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // Deletion on close is deferred to the event loop, so panel and pop-up can still be read here.
    // Cancelling passes an empty list.
    connect(panel, &QDialog::finished, this, [this, panel, encodings](int result) {
        const QStringList files = result == QDialog::Accepted ? panel->selectedFiles() : QStringList();
        loadSubtitlePanelDidEnd(files, encodings->selectedTag());
    });
    m_openPanel = panel;
    panel->open();
}

// Choosing "Add Subtitles" checked that action and made it the button's title. Both return to the
// subtitle in use, or to nothing when none is selected.
void LoadSubtitleManager::reselectAfterPanel()
{
    checkOnly(m_selectedItemEx);
    if (m_loadSubtitleButtonEx)
        m_loadSubtitleButtonEx->selectItem(m_selectedItemEx);
}

void LoadSubtitleManager::loadSubtitlePanelDidEnd(const QStringList& files, int encodingTag)
{
    if (files.isEmpty()) {
        reselectAfterPanel();
        return;
    }
    const QString path = files.first();
    if (m_mediaItem) {
        const QString encodingName = charsetNameForEncoding(encodingTag);
        const Host::Array known = m_mediaItem->externalSubtitlePathArray();
        // The file is already the item's subtitle, so nothing is loaded and the delegate hears
        // nothing.
        if (known.contains(path) && path == m_mediaItem->externalSubtitlePath()) {
            if (QAction* add = addSubtitlesItem())
                add->setChecked(false);
            reselectAfterPanel();
            return;
        }
        auto loaded = loadExternalSubtitleFile(path, encodingName);
        if (!loaded) {
            OY_Logger::share().logError(QStringLiteral("%@"), loaded.error().message);
            reselectAfterPanel();
            return;
        }
        // Rebuilt so that entries and check mark follow the item's new state. This detaches the
        // button, hence the menu is set and the selection made again before the delegate is told.
        QMenu* menu = subTitleMenuEx();
        if (m_loadSubtitleButtonEx) {
            m_loadSubtitleButtonEx->setPopUpMenu(menu);
            m_loadSubtitleButtonEx->selectItem(m_selectedItemEx);
            m_loadSubtitleButtonEx->update();
        }
        tellDelegate();
    }
    // Reached after a successful load, and also when the item was cleared while the panel was
    // open. Cancelling or a failed load leaves the remembered folder as it was.
    Host::UserDefaults& defaults = Host::UserDefaults::standardUserDefaults();
    defaults.setString(QFileInfo(path).absolutePath(), kDefaultOpenSubtitlePathKey);
    defaults.synchronize();
}
