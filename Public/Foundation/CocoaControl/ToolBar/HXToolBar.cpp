/*
 * Shows a row or column of items, tracks hover, press, focus and selection, and runs an item's
 * action on a click, a key or an accessibility request. HXToolBarLayout computes the geometry with
 * y running upwards, and it is flipped when painting and when reading the mouse. paintEvent()
 * stores the frames it used in m_toolBarFrame; hit testing, tips and accessibility read them there
 * and so follow the last paint. The input paths meet in click(), which checks the item, asks the
 * delegate, selects and then sends the action.
 */
#include "Foundation/HXToolBar.h"
#include "Foundation/CellDrawing.h"

#include "HXToolBarLayout.h"

#include "Foundation/ShowTipMessage.h"
#include "Foundation/ThemeManager.h"

#include "Brindle/Brindle.h"
#include "Host/Geometry.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

bool HXToolBarDelegate::toolBar(HXToolBar*, HXToolBarItem*)
{
    // A delegate that does not override this allows the click; returning false makes click() stop
    // before selection and action.
    return true;
}

// --- accessibility: the bar is a tab list, its items are its children -------

class HXToolBarItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    HXToolBarItemAccessible(HXToolBar* bar, const std::shared_ptr<HXToolBarItem>& item)
        : m_bar(bar), m_item(item)
    {}

    bool isValid() const override { return m_bar && index() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_bar ? QAccessible::queryAccessibleInterface(m_bar) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        const std::shared_ptr<HXToolBarItem> item = m_item.lock();
        if (!item || (t != QAccessible::Name && t != QAccessible::Description))
            return {};
        if (t == QAccessible::Description)
            return item->toolTip();
        // An item with an icon alone has no label, so its tool tip becomes its name.
        return item->label().isEmpty() ? item->toolTip() : item->label();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        const std::shared_ptr<HXToolBarItem> item = m_item.lock();
        if (!m_bar || !item)
            return {};
        // The frame is the one from the last paint, so an item not painted yet has an empty size.
        // It is flipped to widget coordinates before being mapped to the screen.
        const QRectF frame = Host::flipRect(m_bar->getItemFrame(item.get()), m_bar->height());
        return QRect(m_bar->mapToGlobal(frame.topLeft().toPoint()), frame.size().toSize());
    }

    QAccessible::Role role() const override
    {
        // A bar of type 1 refuses selection, so its items are plain buttons and not tabs; state()
        // leaves out selectable for the same reason.
        return m_bar && m_bar->barType() == 1 ? QAccessible::Button : QAccessible::PageTab;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const std::shared_ptr<HXToolBarItem> item = m_item.lock();
        if (!m_bar || !item) {
            state.invalid = true;
            return state;
        }
        state.disabled = !item->isEnabled();
        state.invisible = !item->isVisabled();
        state.focusable = true;
        state.focused = m_bar->hasFocus() && m_bar->focusedIndex() == index();
        state.selectable = m_bar->barType() != 1;
        state.selected = item->isSelected();
        state.hotTracked = item->isMouseOver();
        state.pressed = item->isMouseDown();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters because the result travels as void*: with two base classes, the action
        // part does not have to start at the object's own address.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int index() const
    {
        // The position is looked up on each call, so it stays right when the list changes, and -1
        // means that the bar or the item has gone.
        const std::shared_ptr<HXToolBarItem> item = m_item.lock();
        if (!m_bar || !item)
            return -1;
        const auto items = m_bar->allBarItem();
        return int(items.indexOf(item));
    }
    bool holds(const std::shared_ptr<HXToolBarItem>& item) const { return m_item.lock() == item; }

private:
    QPointer<HXToolBar> m_bar;
    std::weak_ptr<HXToolBarItem> m_item;
};

// Exposes the bar as a list of its shown items. Child interfaces are made on first request and
// cached by item address in m_children, so a client gets the same interface for the same item each
// time.
class HXToolBarAccessible : public QAccessibleWidget
{
public:
    explicit HXToolBarAccessible(HXToolBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    ~HXToolBarAccessible() override
    {
        // The ids were registered here, so they are released here along with the bar's own
        // interface.
        for (QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
    }

    HXToolBar* bar() const { return static_cast<HXToolBar*>(widget()); }

    int childCount() const override { return bar()->shownCount(); }

    QAccessibleInterface* child(int index) const override
    {
        const auto items = bar()->allBarItem();
        if (index < 0 || index >= childCount())
            return nullptr;
        const std::shared_ptr<HXToolBarItem>& item = items.at(index);
        auto found = m_children.find(item.get());
        if (found != m_children.end()) {
            auto* known = static_cast<HXToolBarItemAccessible*>(QAccessible::accessibleInterface(*found));
            // A new item can be allocated at the address of a deleted one and match its cache
            // entry. Comparing the item itself exposes the stale interface, which is dropped
            // before a new one is made.
            if (known && known->holds(item))
                return known;
            QAccessible::deleteAccessibleInterface(*found); // an item that has gone
            m_children.erase(found);
        }
        auto* made = new HXToolBarItemAccessible(bar(), item);
        m_children.insert(item.get(), QAccessible::registerAccessibleInterface(made));
        return made;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // An interface of another kind, or a null one, fails the cast and gives -1.
        const auto* item = dynamic_cast<const HXToolBarItemAccessible*>(child);
        return item ? item->index() : -1;
    }

    QAccessibleInterface* focusChild() const override
    {
        return bar()->hasFocus() && bar()->focusedIndex() >= 0 ? child(bar()->focusedIndex()) : nullptr;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* item = child(i); item->rect().contains(x, y))
                return item;
        return nullptr;
    }

private:
    mutable QHash<const HXToolBarItem*, QAccessible::Id> m_children;
};

void HXToolBarItemAccessible::doAction(const QString& name)
{
    // Going through click() gives this route the same checks as the mouse; an index of -1 is
    // ignored there.
    if (name == pressAction() && m_bar)
        m_bar->click(index());
}

namespace {

QAccessibleInterface* toolBarAccessibleFactory(const QString& className, QObject* object)
{
    // Returning null for other classes lets Qt go on to its other factories.
    if (className == QLatin1String("HXToolBar") && object && object->isWidgetType())
        return new HXToolBarAccessible(static_cast<HXToolBar*>(object));
    return nullptr;
}

// The label as it is drawn: one line above a point, or in a box from its top,
// wrapped (or cut with "..." when truncating) and clipped to the box.
void drawLabel(QPainter& painter, const HXToolBarLayout::ItemDrawing& drawing, const QRectF& box)
{
    // The font and colour are dereferenced without a test, so the layout code must have filled in
    // both.
    const TextAttributes& attributes = drawing.labelAttributes;
    painter.setFont(*attributes.font);
    painter.setPen(*attributes.foregroundColor);
    if (drawing.labelAtPoint) {
        // Here the box gives only the starting corner; the text may run past its edges.
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, drawing.label);
        return;
    }
    if (box.width() <= 0 || box.height() <= 0)
        return;
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    if (attributes.truncateTail) {
        const QString shown =
            QFontMetricsF(*attributes.font).elidedText(drawing.label, Qt::ElideRight, box.width());
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, shown);
    } else {
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, drawing.label);
    }
    painter.restore();
}

} // namespace

// --- the bar -----------------------------------------------------------------

HXToolBar::HXToolBar(QWidget* parent) : QWidget(parent)
{
    // The static runs its initialiser once, with the first bar, so further bars do not install the
    // factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(toolBarAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    m_backgroundGradient.setColorAt(0, QColor::fromRgbF(0.33f, 0.33f, 0.33f));
    m_backgroundGradient.setColorAt(1, QColor::fromRgbF(0.40f, 0.40f, 0.40f));
    // Hovering needs move events while no button is held. Tab focus alone means that a mouse click
    // does not bring the keyboard focus here.
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

HXToolBar::~HXToolBar() = default;

HXToolBarLayout::Bar HXToolBar::barGeometry() const
{
    // The layout functions get these values as one bundle and need no access to the widget.
    return {QSizeF(size()), m_directionMode, m_itemSize, m_itemSpace, m_itemMoveUpPix};
}

int HXToolBar::shownCount() const
{
    // A count of 100 with 5 items gives 5, and a negative count gives 0, so the result can bound
    // an index into m_items.
    return std::clamp(m_showItemCount, 0, int(m_items.size()));
}

void HXToolBar::addItem(std::shared_ptr<HXToolBarItem> item)
{
    // A null item is dropped here, because the loops over m_items dereference without a test.
    if (item)
        m_items.append(std::move(item));
}

void HXToolBar::removeAllBarItem()
{
    closeTip();
    // m_selectedItem is a plain pointer to an item that the list owns, so it must not outlive the
    // list's contents. The indexes below are reset for the same reason.
    m_selectedItem = nullptr;
    m_items.clear();
    m_toolBarFrame.clear();
    // Layout and painting overwrite this with the clamped count, so 5 items leave 5 behind until
    // it is put back here.
    m_showItemCount = 100;
    m_hoverIndex = -1;
    m_mouseDownIndex = -1;
    m_focusIndex = -1;
    update();
}

HXToolBarItem* HXToolBar::toolBarItemWithIdentifier(const QString& identifier) const
{
    // The first match wins, so identifiers should be unique in a bar. The pointer returned belongs
    // to the bar and can dangle once the item is removed.
    for (const auto& item : m_items)
        if (item->itemIdentifier() == identifier)
            return item.get();
    return nullptr;
}

HXToolBarItem* HXToolBar::toolBarItemWithTag(int64_t tag) const
{
    for (const auto& item : m_items)
        if (item->tag() == tag)
            return item.get();
    return nullptr;
}

void HXToolBar::selectItemWithItemIdentifier(const QString& identifier)
{
    if (m_barType == 1 || (m_selectedItem && m_selectedItem->itemIdentifier() == identifier))
        return;
    HXToolBarItem* item = toolBarItemWithIdentifier(identifier);
    if (!item)
        return;
    // A disabled item leaves the old selection alone, though the layout below still runs.
    if (item->isEnabled()) {
        item->setSelected(true);
        if (m_selectedItem)
            m_selectedItem->setSelected(false);
        m_selectedItem = item;
    }
    layoutToolBar();
}

void HXToolBar::selectItemWithTag(int64_t tag)
{
    if (m_barType == 1)
        return;
    HXToolBarItem* item = toolBarItemWithTag(tag);
    if (!item || !item->isEnabled())
        return;
    // The old item is cleared before the new one is set. Nothing here stops the same item being
    // selected twice, and in this order it goes to false and then true and ends up selected.
    if (m_selectedItem)
        m_selectedItem->setSelected(false);
    item->setSelected(true);
    m_selectedItem = item;
    layoutToolBar();
}

HXToolBarItem* HXToolBar::selectedItem() const
{
    // This reads the items' own flags and not m_selectedItem, so it also finds an item that was
    // marked selected directly.
    for (const auto& item : m_items)
        if (item->isSelected())
            return item.get();
    return nullptr;
}

void HXToolBar::resetUnselect()
{
    if (m_selectedItem)
        m_selectedItem->setSelected(false);
    m_selectedItem = nullptr;
    update();
}

void HXToolBar::resetUnMouseOver()
{
    // The index may be -1 or past the end of the list, so it is checked before use.
    if (m_hoverIndex < 0 || m_hoverIndex >= m_items.size())
        return;
    m_items.at(m_hoverIndex)->setMouseOver(false);
    m_hoverIndex = -1;
    update();
}

QRectF HXToolBar::getItemFrame(const HXToolBarItem* item) const
{
    // The two lists can differ in length when items were added after the last paint, so both
    // bounds are checked. An item without a frame gives an empty rectangle.
    for (qsizetype i = 0; i < m_items.size() && i < m_toolBarFrame.size(); ++i)
        if (m_items.at(i).get() == item)
            return m_toolBarFrame.at(i);
    return {};
}

QRectF HXToolBar::itemFrameAtIndex(qsizetype index) const
{
    return HXToolBarLayout::itemFrameAtIndex(m_items, index, barGeometry());
}

void HXToolBar::layoutToolBar()
{
    // The clamped count is stored so that the extents cover the items actually shown.
    m_showItemCount = shownCount();
    const HXToolBarLayout::Extents extents =
        HXToolBarLayout::extentsOfItems(m_items, m_showItemCount, barGeometry());
    m_maxWitdh = extents.maxWitdh;
    m_maxHeight = extents.maxHeight;
    update();
}

QSizeF HXToolBar::itemSizeForToolBarItem(const HXToolBarItem& item) const
{
    return HXToolBarLayout::itemSizeForToolBarItem(item, barGeometry());
}

QSizeF HXToolBar::labelSizeForItem(const HXToolBarItem& item) const
{
    return HXToolBarLayout::labelSizeForItem(item, barGeometry());
}

TextAttributes HXToolBar::labelAttributesForItem(const HXToolBarItem& item) const
{
    return HXToolBarLayout::labelAttributesForItem(item, barGeometry());
}

int HXToolBar::getIndexForEvent(const QPointF& widgetPoint)
{
    if (m_items.isEmpty())
        return -1;
    // The flipped point is kept as a side effect on moves and releases too, not just on a press.
    // It is compared with the frames of the last paint, so items that have never been painted
    // cannot be hit.
    m_mouseDownPoint = Host::flipPoint(widgetPoint, height());
    return HXToolBarLayout::indexAtPoint(m_toolBarFrame, m_showItemCount, m_mouseDownPoint);
}

// --- drawing -------------------------------------------------------------------

void HXToolBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_showItemCount = shownCount();
    const HXToolBarLayout::Bar bar = barGeometry();
    if (m_backgroundColor.isValid())
        painter.fillRect(rect(), m_backgroundColor);
    const QList<HXToolBarLayout::Placement> placements =
        HXToolBarLayout::placeItems(m_items, m_showItemCount, bar);
    QList<QRectF> frames;
    for (qsizetype i = 0; i < placements.size(); ++i) {
        HXToolBarItem& item = *m_items.at(i);
        const HXToolBarLayout::Placement& placement = placements.at(i);
        // The frame is stored even for an item that is not drawn, so that index i means the same
        // item in m_toolBarFrame and in m_items.
        frames.append(placement.frame);
        if (!item.isVisabled())
            continue;
        if (item.isSelected() && m_backgroundColor.isValid()) {
            // The theme is asked the first time a selected band is painted without a colour set,
            // and the answer is kept in m_selectedColor.
            if (!m_selectedColor.isValid())
                m_selectedColor = ThemeManager::share().defaultTheme()->toolBarSelectedColor();
            painter.fillRect(Host::flipRect(placement.band, height()), m_selectedColor);
        }
        drawItem(painter, item, placement.frame);
    }
    m_toolBarFrame = frames;

    // The ring comes after the items so that none of them paints over it. The index is tested
    // against the new frames, which may be fewer than before.
    if (hasFocus() && m_focusIndex >= 0 && m_focusIndex < m_toolBarFrame.size()) {
        CellDrawing::drawFocusRing(painter, Host::flipRect(m_toolBarFrame.at(m_focusIndex), height()));
    }
}

void HXToolBar::drawItem(QPainter& painter, HXToolBarItem& item, const QRectF& rect)
{
    const HXToolBarLayout::ItemDrawing drawing = HXToolBarLayout::drawingForItem(item, rect, barGeometry());
    const double barHeight = height();
    // The item is told where its icon went, which is why painting needs it non-const.
    if (drawing.icoFrame)
        item.setIcoFrame(*drawing.icoFrame);
    if (drawing.slice) {
        // Slices are drawn upright: the flip that a y-up view needs is made
        // once here, by drawing into the flipped rectangle.
        const QRectF target = Host::flipRect(drawing.slice->rect, barHeight);
        const QString& name = drawing.slice->sliceName;
        if (drawing.slice->drawMode == 1) {
            SliceAssistant::draw3PartImage(&painter, target, name, item.imageName());
        } else if (drawing.slice->drawMode == 2) {
            SliceAssistant::draw9PartImage(&painter, target, name, item.imageName());
        } else {
            // The slice is asked for at the painting device's pixel ratio and then scaled into the
            // target; a null result draws nothing.
            const QPixmap slice = SlicesManager::defaultManager().sliceNamed(
                name, item.imageName(), painter.device()->devicePixelRatioF());
            if (!slice.isNull())
                painter.drawPixmap(target, slice, QRectF(slice.rect()));
        }
    }
    if (!drawing.image.isNull())
        painter.drawPixmap(Host::flipRect(drawing.imageRect, barHeight), drawing.image,
                           QRectF(drawing.image.rect()));
    if (!drawing.label.isEmpty())
        drawLabel(painter, drawing, Host::flipRect(drawing.labelRect, barHeight));
    if (drawing.dot) {
        const QRectF dot = Host::flipRect(*drawing.dot, barHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::red);
        // Radii of half the sides make a square rectangle round: 8 by 8 gets a radius of 4.
        painter.drawRoundedRect(dot, dot.width() / 2, dot.height() / 2);
    }
}

// --- mouse -----------------------------------------------------------------------

void HXToolBar::closeTip()
{
    // The tip window is shared through ShowTipMessage::share(), so a bar with tips turned off
    // leaves it alone here.
    if (m_isShowTip)
        ShowTipMessage::share().closeTipWindow();
}

void HXToolBar::enterEvent(QEnterEvent*)
{
    // An entry without an exit before it (a window shown under the pointer)
    // must not leave the old item looking hovered.
    resetUnMouseOver();
    // resetUnMouseOver() returns early for an index past the end of the list, and this clears that
    // one as well.
    m_hoverIndex = -1;
}

void HXToolBar::leaveEvent(QEvent*)
{
    // A release away from the pressed item returns without clearing its flag, so the flags are
    // cleared when the pointer leaves.
    for (const auto& item : m_items)
        item->setMouseDown(false);
    ShowTipMessage::share().closeTipWindow();
    resetUnMouseOver();
}

void HXToolBar::mouseMoveEvent(QMouseEvent* event)
{
    if (m_isDisableMouseMove)
        return;
    const int index = getIndexForEvent(event->position());
    if (index < 0) {
        closeTip();
        resetUnMouseOver();
        return;
    }
    // Moves within the hovered item stop here, which avoids showing the tip again and repainting
    // for each one.
    if (index == m_hoverIndex)
        return;
    HXToolBarItem& item = *m_items.at(index);
    if (m_isShowTip && item.isEnabled()) {
        if (item.label().isEmpty()) {
            closeTip();
        } else if (QWidget* window = this->window()) {
            const QRectF frame = m_toolBarFrame.at(index);
            // With y running upwards, bottom() is the frame's upper edge, so the tip points 16
            // below it at the centre. A frame at (100, 10) sized 60 by 40 gives (130, 34). The
            // point is then flipped to widget coordinates, mapped to the window and flipped again
            // by the window's height.
            const QPointF inBar = Host::flipPoint(QPointF(frame.center().x(), frame.bottom() - 16), height());
            const QPointF inWindow = mapTo(window, inBar);
            ShowTipMessage::share().showTipWithString(item.label(),
                                                      Host::flipPoint(inWindow, window->height()), window);
        }
    }
    if (m_hoverIndex >= 0 && m_hoverIndex < m_items.size())
        m_items.at(m_hoverIndex)->setMouseOver(false);
    if (!item.isEnabled())
        return;
    m_hoverIndex = index;
    item.setMouseOver(true);
    update();
}

void HXToolBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    ShowTipMessage::share().closeTipWindow();
    // The index is kept for any item hit, even a disabled or selected one that gets no pressed
    // look; click() turns those away later.
    m_mouseDownIndex = getIndexForEvent(event->position());
    if (m_mouseDownIndex >= 0) {
        HXToolBarItem& item = *m_items.at(m_mouseDownIndex);
        if (item.isEnabled() && !item.isSelected())
            item.setMouseDown(true);
    }
    repaint();
}

void HXToolBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A press that found no item never pairs with a release that found none.
    const int index = getIndexForEvent(event->position());
    // Pressing one item and releasing on another does nothing.
    if (index < 0 || index != m_mouseDownIndex)
        return;
    m_items.at(index)->setMouseDown(false);
    // repaint() draws at once, where update() would wait for the event loop, so the item no longer
    // looks pressed while its action runs.
    repaint();
    ShowTipMessage::share().closeTipWindow();
    click(index);
}

// The part of a click after the press is released: what Return and Space do too.
void HXToolBar::click(int index)
{
    // An index of -1 arrives here when no item has the focus or when an accessibility client holds
    // an item that has gone.
    if (index < 0 || index >= m_items.size())
        return;
    const std::shared_ptr<HXToolBarItem> item = m_items.at(index); // the action may empty the bar
    if (!item->isEnabled() || item->isSelected())
        return;
    // The delegate is asked before anything changes, so a refusal leaves the mark, the selection
    // and the action untouched. Without a delegate the click goes ahead.
    if (m_delegate && !m_delegate->toolBar(this, item.get()))
        return;
    if (item->isNewOrHot() && item->isClickHideNewOrHot()) {
        item->setNewOrHot(false);
        repaint();
    }
    // Selection comes first, so the action sees the new state. On a bar of type 1 this call
    // returns at once and the action is still sent.
    selectItemWithItemIdentifier(item->itemIdentifier());
    item->sendAction();
}

// --- keyboard ----------------------------------------------------------------------

void HXToolBar::moveFocus(int step)
{
    const int count = shownCount();
    // The search skips items that are disabled or hidden and does not wrap round. From index 1
    // with item 2 disabled, a step of 1 lands on 3; if nothing usable follows, the focus stays
    // where it is. A start of -1 with a step of 1 begins at item 0.
    for (int i = m_focusIndex + step; i >= 0 && i < count; i += step) {
        const HXToolBarItem& item = *m_items.at(i);
        if (item.isEnabled() && item.isVisabled()) {
            m_focusIndex = i;
            update();
            if (QAccessible::isActive()) {
                QAccessibleEvent focus(this, QAccessible::Focus);
                // The child number has to match the index that HXToolBarAccessible::child() takes,
                // so that the client finds the focused item.
                focus.setChild(i);
                QAccessible::updateAccessibility(&focus);
            }
            return;
        }
    }
}

void HXToolBar::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        moveFocus(-1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        moveFocus(1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // The keys use the same path as a completed mouse click, without the pressed look.
        click(m_focusIndex);
        break;
    default:
        QWidget::keyPressEvent(event);
        // Unhandled keys leave here, because accept() below would undo an ignore() by the base
        // class and keep them from the parent.
        return;
    }
    event->accept();
}

void HXToolBar::focusInEvent(QFocusEvent* event)
{
    // Focus comes to the selected item, else to the first one that can be used.
    const int count = shownCount();
    // The index from an earlier visit is kept while it lies in the shown range and its item is
    // enabled, so tabbing away and back returns to the same place.
    if (m_focusIndex < 0 || m_focusIndex >= count || !m_items.at(m_focusIndex)->isEnabled()) {
        m_focusIndex = -1;
        if (HXToolBarItem* selected = selectedItem()) {
            const int index =
                int(std::find_if(m_items.begin(), m_items.end(),
                                 [selected](const auto& item) { return item.get() == selected; }) -
                    m_items.begin());
            // A selected item that is hidden or beyond the shown count cannot carry the ring, so
            // the index stays -1 and the search below starts from the first item.
            if (index < count && selected->isVisabled())
                m_focusIndex = index;
        }
        if (m_focusIndex < 0)
            moveFocus(1);
    }
    update();
    QWidget::focusInEvent(event);
}

void HXToolBar::focusOutEvent(QFocusEvent* event)
{
    // Only the ring goes away; m_focusIndex is kept for the next time the bar gets the focus.
    update();
    QWidget::focusOutEvent(event);
}
