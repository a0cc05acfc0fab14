/*
 * A push button that opens a drop-down menu and shows the chosen entry's title. List queries and
 * edits are passed on to the shared menu, the selection is held here, and the cell does the
 * drawing. A left click or an activation key pops the menu up; the menu reports the choice to
 * styledMenuDidChooseItem, and the selection flows through setSelectedItem to setTitle, which
 * updates the cell, accessibility and the delegate. Without a menu, lookups give null, empty, zero
 * or NotFound.
 */
#include "Foundation/MGPullDownButton.h"

#include "ControlSupport.h"
#include "TitleText.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

MGPullDownButton::MGPullDownButton(QWidget* parent) : QPushButton(parent)
{
    ControlSupport::installAccessibility();
    // Gives the widget the cell's font from the start, so both measure and draw alike.
    QPushButton::setFont(m_cell.font());
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
}

MGPullDownButton::~MGPullDownButton()
{
    // The menu is shared and may outlive the button, so its back pointer must go; the owner check
    // spares another button that has taken the menu over since.
    if (m_styledMenu && m_styledMenu->owner() == this)
        m_styledMenu->setOwner(nullptr);
}

void MGPullDownButton::setStyledMenu(const std::shared_ptr<StyledMenu>& menu)
{
    if (menu == m_styledMenu)
        return;
    if (m_styledMenu && m_styledMenu->owner() == this)
        m_styledMenu->setOwner(nullptr);
    m_styledMenu = menu;
    if (m_styledMenu)
        m_styledMenu->setOwner(this);
    // Starts on the new menu's first entry; with an empty or null menu itemAtIndex gives null and
    // the selection is cleared.
    selectItemAtIndex(0);
}

void MGPullDownButton::setSelectedItem(const Item& item)
{
    // Compares item identity, not titles, so choosing the selected item again sends no title
    // notification.
    if (item == m_selectedItem)
        return;
    m_selectedItem = item;
    // With no item the title becomes empty but not null, a difference that setTitle counts as a
    // change.
    setTitle(item ? item->title() : QStringLiteral(""));
}

void MGPullDownButton::setMouseInside(bool inside)
{
    if (inside == m_mouseInside)
        return;
    m_mouseInside = inside;
    m_cell.setHovered(inside);
    update();
}

void MGPullDownButton::addItemWithTitle(const QString& title)
{
    // Adding does not select: a button given an empty menu keeps a null selection until an item is
    // chosen.
    if (m_styledMenu)
        m_styledMenu->addItem(StyledMenuItem::itemWithTitle(title));
}

void MGPullDownButton::addItemsWithTitles(const QStringList& titles)
{
    for (const QString& title : titles)
        addItemWithTitle(title);
}

void MGPullDownButton::insertItemWithTitle(const QString& title, qint64 index)
{
    if (m_styledMenu)
        m_styledMenu->insertItem(StyledMenuItem::itemWithTitle(title), index);
}

void MGPullDownButton::removeItemWithTitle(const QString& title)
{
    if (!m_styledMenu || title.isNull())
        return;
    // Searches afresh after each removal, since the indexes shift: with A, B, A it removes index
    // 0, then index 1, then gets NotFound.
    for (qint64 index = m_styledMenu->indexOfItemWithTitle(title); index != NotFound;
         index = m_styledMenu->indexOfItemWithTitle(title))
        m_styledMenu->removeItemAtIndex(index);
}

void MGPullDownButton::removeItemAtIndex(qint64 index)
{
    // The selection is not touched here, unlike in removeAllItems: a removed item stays selected,
    // and its title stays on the button.
    if (m_styledMenu)
        m_styledMenu->removeItemAtIndex(index);
}

void MGPullDownButton::removeAllItems()
{
    if (m_styledMenu)
        m_styledMenu->removeAllItems();
    setSelectedItem(nullptr);
}

QList<MGPullDownButton::Item> MGPullDownButton::itemArray() const
{
    return m_styledMenu ? m_styledMenu->itemArray() : QList<Item>();
}

qint64 MGPullDownButton::numberOfItems() const
{
    return m_styledMenu ? m_styledMenu->numberOfItems() : 0;
}

QStringList MGPullDownButton::itemTitles() const
{
    QStringList titles;
    for (const Item& item : itemArray())
        titles.append(item->title());
    return titles;
}

MGPullDownButton::Item MGPullDownButton::lastItem() const
{
    const QList<Item> items = itemArray();
    return items.isEmpty() ? nullptr : items.last();
}

qint64 MGPullDownButton::indexOfItem(const Item& item) const
{
    return m_styledMenu ? m_styledMenu->indexOfItem(item) : NotFound;
}

qint64 MGPullDownButton::indexOfItemWithTitle(const QString& title) const
{
    return m_styledMenu ? m_styledMenu->indexOfItemWithTitle(title) : NotFound;
}

qint64 MGPullDownButton::indexOfItemWithTag(qint64 tag) const
{
    return m_styledMenu ? m_styledMenu->indexOfItemWithTag(tag) : NotFound;
}

MGPullDownButton::Item MGPullDownButton::itemAtIndex(qint64 index) const
{
    return m_styledMenu ? m_styledMenu->itemAtIndex(index) : nullptr;
}

MGPullDownButton::Item MGPullDownButton::itemWithTitle(const QString& title) const
{
    return m_styledMenu ? m_styledMenu->itemWithTitle(title) : nullptr;
}

QString MGPullDownButton::itemTitleAtIndex(qint64 index) const
{
    const Item item = itemAtIndex(index);
    return item ? item->title() : QString();
}

void MGPullDownButton::selectItem(const Item& item)
{
    // A null item or one outside the menu is ignored, so this cannot clear the selection, while
    // selecting by index or title clears it when nothing matches.
    if (indexOfItem(item) != NotFound)
        setSelectedItem(item);
}

void MGPullDownButton::selectItemAtIndex(qint64 index)
{
    setSelectedItem(itemAtIndex(index));
}

void MGPullDownButton::selectItemWithTitle(const QString& title)
{
    setSelectedItem(itemWithTitle(title));
}

bool MGPullDownButton::selectItemWithTag(qint64 tag)
{
    // An unknown tag gives NotFound, which itemAtIndex's range check turns into null; the old
    // selection then stays.
    const Item item = itemAtIndex(indexOfItemWithTag(tag));
    if (!item)
        return false;
    selectItem(item);
    return true;
}

qint64 MGPullDownButton::selectedTag() const
{
    return m_selectedItem ? m_selectedItem->tag() : NotFound;
}

qint64 MGPullDownButton::indexOfSelectedItem() const
{
    return indexOfItem(m_selectedItem);
}

QString MGPullDownButton::titleOfSelectedItem() const
{
    return m_selectedItem ? m_selectedItem->title() : QString();
}

void MGPullDownButton::setTitle(const QString& title)
{
    const QString old = m_cell.title();
    m_cell.setTitle(title);
    // sizeHint depends on the title's width, so the layout has to ask again.
    updateGeometry();
    update();
    // QString's comparison treats null and empty as equal, so the null state is compared
    // separately.
    const bool changed = old.isNull() != title.isNull() || old != title;
    // The title is the value; the name stays the label's.
    if (changed && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, title);
        QAccessible::updateAccessibility(&event);
    }
    // Told last, when the cell already holds the new title.
    if (changed && m_delegate)
        m_delegate->titleDidChange(Host::Notification{titleDidChangeNotification, this, {}});
}

void MGPullDownButton::setTitleColor(const QColor& color)
{
    m_cell.setTitleColor(color);
    update();
}

void MGPullDownButton::setIconStyle(qint64 style)
{
    m_cell.setIconStyle(style);
    update();
}

void MGPullDownButton::changeTextColor(const QColor& color)
{
    if (!color.isValid() || m_cell.attributedTitle().isEmpty())
        return;
    NSAttributedString title = m_cell.attributedTitle();
    TextAttributes attributes;
    attributes.foregroundColor = color;
    title.addAttributes(attributes);
    m_cell.setAttributedTitle(title);
    update();
}

void MGPullDownButton::popUpStyledMenu()
{
    if (!isEnabled() || !m_styledMenu)
        return;
    // Must be set before popUpAt, whose rebuild applies it; the pop-up is then at least as wide as
    // the button.
    m_styledMenu->setMinimumWidth(width());
    // The frame's origin in y-up terms is its lower left: the menu hangs below.
    m_styledMenu->popUpAt(this, QPoint(0, height()));
}

void MGPullDownButton::styledMenuDidChooseItem(StyledMenu&, const Item& item)
{
    // The menu calls this before it runs the item's own action, so the action sees the new
    // selection.
    if (item && !item->isSeparatorItem())
        selectItem(item);
}

QSize MGPullDownButton::sizeHint() const
{
    // Lays out a trial frame to learn the room taken by everything but the title; only the title's
    // width varies with the frame, so the trial width does not matter. Without an icon and with an
    // arrow 10 wide, the title gets 167 of 200, the rest is 33, and a title 60 wide gives a hint
    // of 93.
    const QRectF probe(0, 0, 200, 24);
    const QRectF titleRect = m_cell.titleDrawRect(probe);
    const double chrome = probe.width() - titleRect.width();
    const QSizeF title = TitleText::size(m_cell.attributedTitle(), m_cell.font());
    return QSize(qCeil(title.width() + chrome), 24);
}

void MGPullDownButton::paintEvent(QPaintEvent*)
{
    // The cell picks pictures and colours from its own flags, so they are refreshed before it
    // draws; the hover flag is kept by setMouseInside.
    m_cell.setEnabled(isEnabled());
    m_cell.setHighlighted(isDown());
    QPainter painter(this);
    m_cell.drawWithFrame(painter, QRectF(rect()), CellView{false, double(height())});
    if (CellDrawing::showsFocusRing(*this))
        CellDrawing::drawFocusRing(painter, QRectF(rect()));
}

void MGPullDownButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    setMouseInside(true);
}

void MGPullDownButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    setMouseInside(false);
}

void MGPullDownButton::mousePressEvent(QMouseEvent* event)
{
    // Remembers that a left press began here while enabled; a release without it opens no menu.
    m_pressing = event->button() == Qt::LeftButton && isEnabled();
    QPushButton::mousePressEvent(event); // the pressed look while held
}

void MGPullDownButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Read before the base handler, which may emit clicked() and run other code.
    const bool ending = m_pressing && event->button() == Qt::LeftButton;
    QPushButton::mouseReleaseEvent(event);
    if (!ending)
        return;
    m_pressing = false;
    popUpStyledMenu();
    // The pop-up does not block, so the hover look is dropped while the menu opens; the next enter
    // event brings it back.
    setMouseInside(false);
}

void MGPullDownButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        // Holding a key opens the menu once; repeats are still accepted, so they do not travel on
        // to the parent.
        if (!event->isAutoRepeat())
            popUpStyledMenu();
        event->accept();
        return;
    default:
        QPushButton::keyPressEvent(event);
    }
}

void MGPullDownButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_cell.setFont(font());
        // The font is stored inside the title, so the title is rebuilt from its own text. Going
        // through the cell rather than setTitle sends no change notification, as the text is the
        // same.
        const NSAttributedString kept = m_cell.attributedTitle();
        m_cell.setTitle(kept.string());
        updateGeometry();
        update();
    }
}
