/*
 * Fills a menu with an item's subtitle choices and converts between positions in that menu and
 * indexes into the external subtitle files. The list has either the plain descriptions alone or
 * the descriptions followed by the files, with separators between the groups. The index functions
 * count those separators, so a change to the layout in appendSubtitleList has to be matched in
 * both of them.
 */
#include "BrennowCode/NSMenu+Subtitle.h"

#include "BrennowCode/OY_MediaItem+Extended.h"

#include "Foundation/NSMenu+AddItem.h"

#include "Host/StringFormat.h"

#include <QAction>
#include <QFileInfo>
#include <QHash>
#include <QMenu>

namespace NSMenuSubtitle {

namespace {

void addEntry(QMenu* menu, const QString& title, const QVariant& represented, QObject* target,
              const std::function<void(QAction*)>& action)
{
    QAction* entry = NSMenuAddItem::addItemWithTitle(menu, title, 0, action, target);
    entry->setData(represented);
}

// File names, with the folder's name added where two files share a name.
QStringList subtitleTitles(const QStringList& paths)
{
    // Names are counted in a first pass so that the first of two equal names gets its folder too:
    // /a/x.srt and /b/x.srt become "x.srt -- a" and "x.srt -- b". Titles keep the order and number
    // of the paths, since the caller pairs them by index.
    QHash<QString, int> uses;
    for (const QString& path : paths)
        ++uses[QFileInfo(path).fileName()];
    QStringList titles;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        QString title = info.fileName();
        if (uses.value(title) > 1)
            title += Host::stringWithFormat(QStringLiteral(" -- %@"), QFileInfo(info.path()).fileName());
        titles.append(title);
    }
    return titles;
}

} // namespace

void appendSubtitleList(QMenu* menu, QObject* target, const std::function<void(QAction*)>& action,
                        const Pelliform::OY_MediaItem& item)
{
    if (!menu)
        return;
    const QStringList texts = OY_MediaItemExtended::generalSubtitleDescriptions(&item);
    if (texts.isEmpty())
        return;
    if (!OY_MediaItemExtended::needLoadExternalSubtitleAction(&item)) {
        // The data here is an int one below the position, so the first entry carries -1 and the
        // second 0. In the longer list below, the data is a string: the text or the file path.
        for (int i = 0; i < texts.size(); ++i)
            addEntry(menu, texts.at(i), i - 1, target, action);
        return;
    }
    for (const QString& text : texts)
        addEntry(menu, text, text, target, action);
    QStringList paths;
    for (const QVariant& v : item.externalSubtitlePathArray().values())
        paths.append(Host::stringValue(v));
    if (paths.isEmpty())
        return;
    menu->addSeparator();
    const int local = OY_MediaItemExtended::externalSubtitleCountInTheSameDirOfMedia(&item);
    const QStringList titles = subtitleTitles(paths);
    for (int i = 0; i < paths.size(); ++i) {
        // The first local paths are treated as the files beside the medium. The separator appears
        // only when both groups have files, because i never reaches local if all paths are local.
        if (i == local && local > 0)
            menu->addSeparator();
        addEntry(menu, titles.at(i), paths.at(i), target, action);
    }
}

QImage getImageWithMediaItemAndSize(QMenu*, const QSizeF&)
{
    return {};
}

void applyEncSettingOfMediaItem(QMenu*, const Pelliform::OY_MediaItem*)
{}

} // namespace NSMenuSubtitle

namespace NSMenuSubtitleIndex {

// Files start at menu index 3, and the second separator shifts later ones by one more. With two
// local files, menu indexes 3 and 4 give 0 and 1, and 6 gives 2.
int esMenuIndexToDataIndex(int menuIndex, const Pelliform::OY_MediaItem& item)
{
    const int local = OY_MediaItemExtended::externalSubtitleCountInTheSameDirOfMedia(&item);
    if (local > 0) {
        if (menuIndex > local + 3)
            return menuIndex - 4;
        return menuIndex > 0 ? menuIndex - 3 : menuIndex;
    }
    return menuIndex > 2 ? menuIndex - 3 : menuIndex;
}

int esDataIndexToMenuIndex(int dataIndex, const Pelliform::OY_MediaItem& item)
{
    if (dataIndex < 0)
        return dataIndex;
    const int local = OY_MediaItemExtended::externalSubtitleCountInTheSameDirOfMedia(&item);
    const int files = item.externalSubtitlePathArray().count();
    int menuIndex = dataIndex + 3;
    // The extra step is for the separator between the groups: with two local files out of four,
    // data index 1 maps to 4 and data index 2 to 6. Negative indexes pass through unchanged.
    if (local > 0 && local < files && dataIndex >= local)
        ++menuIndex;
    return menuIndex;
}

} // namespace NSMenuSubtitleIndex
