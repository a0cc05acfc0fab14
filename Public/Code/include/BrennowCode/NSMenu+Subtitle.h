#pragma once

// Subtitle pop-up menus built from a media item, and the translation between
// menu positions and positions in the item's subtitle file list.
// Main thread.

#include "Pelliform/OY_MediaItem.h"

#include <QImage>
#include <QSizeF>

#include <functional>

class QAction;
class QMenu;
class QObject;

namespace NSMenuSubtitle {

// Appends the item's subtitle menu (see OY_MediaItem+Extended.h): every
// entry calls action with itself while target lives and has no shortcut;
// an entry's data is its represented object (the text for the two fixed
// entries of a file, the subtitle path, or the stream index with -1 for
// "No Subtitle"). A null menu: nothing.
void appendSubtitleList(QMenu* menu, QObject* target, const std::function<void(QAction*)>& action,
                        const Pelliform::OY_MediaItem& item);
// Menus show no picture of the item: null.
QImage getImageWithMediaItemAndSize(QMenu* menu, const QSizeF& size);
void applyEncSettingOfMediaItem(QMenu* menu, const Pelliform::OY_MediaItem& item);

} // namespace NSMenuSubtitle

namespace NSMenuSubtitleIndex {

// Menu position of a file's subtitle menu to list position (negative and the
// fixed entries map to themselves or below 0).
int esMenuIndexToDataIndex(int menuIndex, const Pelliform::OY_MediaItem& item);
// List position to menu position; negative stays.
int esDataIndexToMenuIndex(int dataIndex, const Pelliform::OY_MediaItem& item);

} // namespace NSMenuSubtitleIndex
