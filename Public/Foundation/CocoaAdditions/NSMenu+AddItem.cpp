/*
 * Adds menu entries that carry an integer tag as action data and can run a callback with the
 * triggered entry; a null menu adds nothing and gives null.
 */
#include "Foundation/NSMenu+AddItem.h"

#include <QAction>
#include <QMenu>

namespace NSMenuAddItem {

QAction* addItemWithTitle(QMenu* menu, const QString& title, int tag)
{
    if (!menu)
        return nullptr;
    QAction* item = menu->addAction(title);
    item->setData(tag);
    return item;
}

QAction* addItemWithTitle(QMenu* menu, const QString& title, int tag,
                          const std::function<void(QAction*)>& action, QObject* target)
{
    QAction* item = addItemWithTitle(menu, title, tag);
    // Qt drops the connection when its context object dies, which is the target if given and
    // otherwise the item.
    if (item && action)
        QObject::connect(item, &QAction::triggered, target ? target : item, [item, action] { action(item); });
    return item;
}

} // namespace NSMenuAddItem
