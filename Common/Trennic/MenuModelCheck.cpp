/*
 * Examines a menu model before it is authored: it names the defects that would stop the build and
 * lists the files the menu needs. repairedMenuModel uses the defect list to choose between keeping
 * a loaded menu and giving it up for the default one. It logs what is wrong but does not alter the
 * pages.
 */
#include "Trennic/MenuModelCheck.h"

#include "Trennic/MenuPageKeys.h"

#include "Pelliform/OY_MediaItem.h"
#include "Quillon/OY_Logger.h"

namespace Trennic {

namespace {

// The frames are placed in the background's coordinates: without its size the
// structure build cannot place the buttons and fails.
void addMenuPageDefects(const MenuPageRef& page, const QString& name, QStringList& defects)
{
    // A missing page gets a default QSizeF, whose sides are -1, and so is reported with the same
    // message as a page without a size.
    const QSizeF size = page ? page->bgMediaSize() : QSizeF();
    // Written as a negated test so that NaN, which fails every comparison, also counts as a
    // defect.
    if (!(size.width() > 0 && size.height() > 0))
        defects.append(QStringLiteral("%1 has no background size.").arg(name));
}

// Counts title page entries even if one holds no page; addMenuPageDefects reports such an entry. A
// usable main page and three title pages give 4.
int usableMenuPageCount(const DVDMenuInfo& menu)
{
    const Host::Array pages = menu.titlePages();
    return (pages ? pages.count() : 0) + (menu.bMainPageValid() && menu.mainPage() ? 1 : 0);
}

// Adds the item's own path and then descends through its children at all depths.
void addItemFiles(const Pelliform::OY_MediaItemRef& item, QStringList& files)
{
    if (!item)
        return;
    files.append(item->mediaPath());
    for (const auto& child : item->children())
        addItemFiles(child, files);
}

// The files of a title element or a frame: its title, its merged titles, its
// own medium and pictures.
void addElementFiles(const Host::Dictionary& element, QStringList& files)
{
    if (!element)
        return;
    addItemFiles(element.object<Pelliform::OY_MediaItem>(menu_itemVideo), files);
    const Host::Array merged = element.array(menu_itemMergeArray);
    for (int i = 0; merged && i < merged.count(); ++i)
        addItemFiles(merged.objectAt<Pelliform::OY_MediaItem>(i), files);
    // Keys that are absent add empty strings, which menuModelInputFiles filters out at the end.
    for (const QString& key : {menu_cusMediaFile, menu_cusMediaSnipFramePath, menu_frameImageFile,
                               menu_frameMaskFile, menu_buttonImage, menu_musicFile})
        files.append(element.string(key));
}

// The background and music options are passed as elements too, since they use the same media keys
// as frames.
void addPageFiles(const MenuPage& page, QStringList& files)
{
    files << page.bgMediaPath() << page.preMediaPath();
    addElementFiles(page.customerBGMediaOption(), files);
    addElementFiles(page.bgMusicOption(), files);
    for (const Host::Array& list : {page.frames(), page.texts(), page.cusTexts()}) {
        for (int i = 0; list && i < list.count(); ++i)
            addElementFiles(list.dictionaryAt(i), files);
    }
    for (const Host::Dictionary& button :
         {page.btnHome(), page.btnPlay(), page.btnNext(), page.btnPre(), page.txtPlay(), page.txtScenes()})
        addElementFiles(button, files);
}

} // namespace

QStringList menuModelInputFiles(const DVDMenuInfo& menu)
{
    QStringList files;
    // The main page's files are listed even when its valid flag is off, unlike in the defect
    // check.
    if (const MenuPageRef main = menu.mainPage())
        addPageFiles(*main, files);
    const Host::Array pages = menu.titlePages();
    for (int k = 0; pages && k < pages.count(); ++k) {
        if (const auto page = pages.objectAt<MenuPage>(k))
            addPageFiles(*page, files);
    }
    // Removes the empty paths gathered above; QString treats null and empty as equal. Duplicates
    // then shrink to their first occurrence, so the order of the pages is kept.
    files.removeAll(QString());
    files.removeDuplicates();
    return files;
}

// An empty list means the menu can be authored. A disc without menus has none by definition,
// whatever its pages hold.
QStringList menuModelDefects(const DVDMenuInfo& menu)
{
    QStringList defects;
    if (menu.bNoMenu())
        return defects;
    if (menu.bMainPageValid() && !menu.mainPage())
        defects.append(QStringLiteral("The main page is missing."));
    // Without a page the engine waits for menus that it never starts.
    if (usableMenuPageCount(menu) == 0) {
        // With the valid flag set, no main page and no title pages, the list holds this message
        // after the one about the missing main page.
        defects.append(QStringLiteral("The menu has no pages."));
        return defects;
    }
    if (menu.bMainPageValid() && menu.mainPage())
        addMenuPageDefects(menu.mainPage(), QStringLiteral("The main page"), defects);
    const Host::Array pages = menu.titlePages();
    // Messages count title pages from 1, so index 0 is reported as "Title page 1".
    for (int k = 0; pages && k < pages.count(); ++k)
        addMenuPageDefects(pages.objectAt<MenuPage>(k), QStringLiteral("Title page %1").arg(k + 1), defects);
    return defects;
}

// Returns the same object when the menu is kept. Null asks the caller to use the template's
// default menu, and a null argument passes straight through.
DVDMenuInfoRef repairedMenuModel(const DVDMenuInfoRef& menu, const QString& packagePath)
{
    if (!menu)
        return menu;
    const QStringList defects = menuModelDefects(*menu);
    if (defects.isEmpty())
        return menu;
    // Only a menu without pages is given up, since it holds no page work to lose.
    if (usableMenuPageCount(*menu) == 0) {
        OY_Logger::share().logError(QStringLiteral("The menu of %@ has no pages: the template's default menu "
                                                   "takes its place. %@"),
                                    packagePath, defects.join(QLatin1Char(' ')));
        return nullptr;
    }
    // Pages of their own are the user's work: kept, and a burn says what they lack.
    OY_Logger::share().logError(QStringLiteral("The menu of %@ cannot be authored as it is: %@"), packagePath,
                                defects.join(QLatin1Char(' ')));
    return menu;
}

} // namespace Trennic
