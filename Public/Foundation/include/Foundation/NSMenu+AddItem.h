#pragma once

// Menu items made in one call. An item's tag is its action's data (an int).
// GUI thread.

#include <QString>

#include <functional>

class QAction;
class QMenu;
class QObject;

namespace NSMenuAddItem {

// Appends an item with the title and tag, no shortcut and no action; null for
// a null menu. The menu owns the item.
QAction* addItemWithTitle(QMenu* menu, const QString& title, int tag);
// The same, calling action with the item when it is triggered, as long as
// target lives (a null target: as long as the item lives).
QAction* addItemWithTitle(QMenu* menu, const QString& title, int tag,
                          const std::function<void(QAction*)>& action, QObject* target);

} // namespace NSMenuAddItem
