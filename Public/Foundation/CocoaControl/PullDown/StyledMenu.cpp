/*
 * Keeps a list of shared items and shows it as a styled QMenu made on first use. The list is what
 * counts: popUpAt refills the widget from it each time, and edits made while the menu is open
 * refill it at once. A triggered entry goes to chooseItem, which tells the owner first and then
 * runs the item's own action. Colours are shared by all menus and reach a menu at its next
 * rebuild.
 */
#include "Foundation/StyledMenu.h"

#include "TitleText.h"

#include <QAction>
#include <QMenu>
#include <QtMath>

namespace {

StyledMenuColors& sharedColors()
{
    // Created on first use, so it is ready even when called during static initialisation.
    static StyledMenuColors colors;
    return colors;
}

QString styleSheetOf(const StyledMenuColors& c)
{
    // Rounded pop-up, hairline border one step lighter than the ground.
    return QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %5; border-radius: 8px;"
                          " padding: 4px 0; }"
                          "QMenu::item { padding: 4px 24px 4px 12px; background: transparent; }"
                          "QMenu::item:selected { background: %3; color: %4; }"
                          "QMenu::item:disabled { color: %6; }"
                          "QMenu::separator { height: 1px; background: %5; margin: 4px 8px; }")
        .arg(c.background.name(), c.text.name(), c.selectedBackground.name(), c.selectedText.name(),
             c.background.lighter(130).name(), QColor(169, 169, 169).name());
}

} // namespace

StyledMenuItem::StyledMenuItem(const QString& title) : m_title(title)
{}

std::shared_ptr<StyledMenuItem> StyledMenuItem::itemWithTitle(const QString& title)
{
    return std::make_shared<StyledMenuItem>(title);
}

std::shared_ptr<StyledMenuItem> StyledMenuItem::separatorItem()
{
    auto item = std::make_shared<StyledMenuItem>();
    item->m_separator = true;
    return item;
}

void StyledMenuItem::setAction(std::function<void(StyledMenuItem&)> action, QObject* target)
{
    m_action = std::move(action);
    m_target = target;
    // Lets performAction tell an action that never had a target, which runs, from one whose target
    // has become null, which does not.
    m_hasTarget = target != nullptr;
}

void StyledMenuItem::performAction()
{
    if (!m_action || (m_hasTarget && !m_target))
        return;
    // The action may replace itself; run a copy.
    const auto action = m_action;
    action(*this);
}

StyledMenu::StyledMenu() = default;

StyledMenu::~StyledMenu() = default;

StyledMenuColors StyledMenu::colors()
{
    return sharedColors();
}

void StyledMenu::setColors(const StyledMenuColors& colors)
{
    sharedColors() = colors;
}

void StyledMenu::addItem(const Item& item)
{
    insertItem(item, m_items.size());
}

void StyledMenu::insertItem(const Item& item, qint64 index)
{
    // An index equal to the size appends: with three items, 0 to 3 are accepted and anything else
    // is ignored.
    if (!item || index < 0 || index > m_items.size())
        return;
    m_items.insert(index, item);
    // A hidden menu needs no refill, as popUpAt does it. The check also ensures that the widget
    // exists, which rebuild takes for granted.
    if (isShown())
        rebuild();
}

void StyledMenu::removeItem(const Item& item)
{
    // For an item not in the list, the NotFound index fails the range check below and nothing
    // happens.
    removeItemAtIndex(indexOfItem(item));
}

void StyledMenu::removeItemAtIndex(qint64 index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items.removeAt(index);
    if (isShown())
        rebuild();
}

void StyledMenu::removeAllItems()
{
    m_items.clear();
    if (isShown())
        rebuild();
}

qint64 StyledMenu::indexOfItem(const Item& item) const
{
    if (!item)
        return NotFound;
    // Compares pointers, so two items with the same title remain distinct.
    const qsizetype index = m_items.indexOf(item);
    return index < 0 ? NotFound : index;
}

qint64 StyledMenu::indexOfItemWithTitle(const QString& title) const
{
    // QString treats null and empty as equal, so without this a null title would match an item
    // with an empty one.
    if (title.isNull())
        return NotFound;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->title() == title)
            return i;
    }
    return NotFound;
}

qint64 StyledMenu::indexOfItemWithTag(qint64 tag) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->tag() == tag)
            return i;
    }
    return NotFound;
}

StyledMenu::Item StyledMenu::itemAtIndex(qint64 index) const
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items[index];
}

StyledMenu::Item StyledMenu::itemWithTitle(const QString& title) const
{
    return itemAtIndex(indexOfItemWithTitle(title));
}

void StyledMenu::popUpAt(QWidget* view, const QPoint& location)
{
    // Refilled before showing, so colours, width and items are current. popup() returns at once;
    // the choice arrives later through the action's signal.
    QMenu* menu = menuWidget();
    const QPoint global = view ? view->mapToGlobal(location) : location;
    menu->popup(global);
}

bool StyledMenu::isShown() const
{
    return m_menu && m_menu->isVisible();
}

void StyledMenu::close()
{
    if (m_menu)
        m_menu->close();
}

QMenu* StyledMenu::menuWidget()
{
    if (!m_menu) {
        m_menu = std::make_unique<QMenu>();
        m_menu->setObjectName(QStringLiteral("StyledMenu"));
        m_menu->setFont(TitleText::defaultFont());
    }
    rebuild();
    return m_menu.get();
}

void StyledMenu::chooseItem(const Item& item)
{
    // The item may have left the list since its entry was built; then neither the owner nor the
    // action hears of it.
    if (indexOfItem(item) == NotFound)
        return;
    const Item kept = item; // the owner may drop it from the menu
    if (m_owner)
        m_owner->styledMenuDidChooseItem(*this, kept);
    kept->performAction();
}

void StyledMenu::rebuild()
{
    QMenu* menu = m_menu.get();
    // The action being triggered may be among the old ones: let it finish.
    for (QAction* action : menu->actions()) {
        // Takes the entry off the menu at once, while its deletion waits for the event loop.
        menu->removeAction(action);
        action->deleteLater();
    }
    menu->setStyleSheet(styleSheetOf(sharedColors()));
    menu->setMinimumWidth(qCeil(m_minimumWidth));
    for (const Item& item : std::as_const(m_items)) {
        if (item->isSeparatorItem()) {
            menu->addSeparator();
            continue;
        }
        // An ampersand in a title (a drive's name, a font's) is text, not a mnemonic.
        QAction* action = menu->addAction(QString(item->title()).replace(u'&', QStringLiteral("&&")));
        action->setEnabled(item->isEnabled());
        // The entry must not keep a removed item alive; if the item is gone when triggered,
        // nothing is chosen. Having this menu as the connection's context ends the connection when
        // the menu is destroyed.
        const std::weak_ptr<StyledMenuItem> weak = item;
        connect(action, &QAction::triggered, this, [this, weak] {
            if (const Item chosen = weak.lock())
                chooseItem(chosen);
        });
    }
}
