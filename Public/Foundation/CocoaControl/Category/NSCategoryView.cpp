/*
 * Stacks item widgets from the top down and moves a single selection among them. Clicks, arrow
 * keys and selection by index all end in selectCategoryViewWithItem, which sets the flag of each
 * item and then tells the delegate. The selection lives in the items themselves, so the queries
 * search m_categorys for it instead of reading a stored index. Frames are worked out with y
 * counting up and flipped to the widget's own coordinates.
 */
#include "Foundation/NSCategoryView.h"

#include "Host/Geometry.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

NSCategoryView::NSCategoryView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

QRectF NSCategoryView::frameOf(const QWidget* item) const
{
    return Host::flipRect(QRectF(item->geometry()), height());
}

NSCategoryItemView* NSCategoryView::addCategoryItemWithName(const QString& name, const QPixmap& normalIcon,
                                                            const QPixmap& selectedIcon)
{
    // The row under the existing ones, with y counting up. If the height were 200 and itemHeight
    // 30, the second item would get y = 200 - 60 = 140, which flips to a top of 30.
    const QRectF frame(0, height() - itemHeight * (m_categorys.size() + 1.0), width(), itemHeight);
    auto* item = new NSCategoryItemView(name, this);
    item->setIcon4Normal(normalIcon);
    item->setIcon4Selected(selectedIcon);
    // A widget keeps its distance to the top when its parent is resized.
    item->setGeometry(Host::flipRect(frame, height()).toRect());
    item->show();
    m_categorys.append(item);
    item->update();
    return item;
}

void NSCategoryView::selectCategoryViewWithItem(NSCategoryItemView* item)
{
    // Membership is tested first, so a null or foreign pointer is never dereferenced. An item that
    // is already selected also ends here, and the delegate is not called again.
    if (!m_categorys.contains(item) || item->selected())
        return;
    for (NSCategoryItemView* each : std::as_const(m_categorys))
        each->setSelected(each == item);
    if (m_delegate)
        m_delegate->selectedItemDidChanged();
}

void NSCategoryView::selectCategoryViewWithIndex(qint64 index)
{
    if (index >= 0 && index < m_categorys.size())
        selectCategoryViewWithItem(m_categorys[index]);
}

NSCategoryItemView* NSCategoryView::selectedCategoryItem() const
{
    for (NSCategoryItemView* item : m_categorys)
        if (item->selected())
            return item;
    return nullptr;
}

qint64 NSCategoryView::selectedCategoryIndex() const
{
    NSCategoryItemView* item = selectedCategoryItem();
    return item ? m_categorys.indexOf(item) : NSNotFound;
}

bool NSCategoryView::removeCategoryItem(NSCategoryItemView* item)
{
    if (!m_categorys.contains(item))
        return false;
    // Taken out of the list first, so that hit tests and selection searches no longer meet it.
    // Deletion waits for the event loop, since the item may still be handling an event.
    m_categorys.removeOne(item);
    item->hide();
    item->deleteLater();
    return true;
}

bool NSCategoryView::removeCategoryItemWithIndex(qint64 index)
{
    if (index < 0 || index >= m_categorys.size())
        return false;
    return removeCategoryItem(m_categorys[index]);
}

void NSCategoryView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    const QPoint point = event->position().toPoint();
    for (NSCategoryItemView* item : std::as_const(m_categorys)) {
        if (item->geometry().contains(point)) {
            selectCategoryViewWithItem(item);
            return;
        }
    }
}

void NSCategoryView::keyPressEvent(QKeyEvent* event)
{
    if (m_categorys.isEmpty() || (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const qint64 current = selectedCategoryIndex();
    const qint64 last = m_categorys.size() - 1;
    // With nothing selected, Up starts at the last item and Down at the first. Otherwise the step
    // is clamped: Down on index 2 of three items gives 3, cut back to 2, and nothing changes.
    if (current == NSNotFound)
        selectCategoryViewWithIndex(event->key() == Qt::Key_Up ? last : 0);
    else
        selectCategoryViewWithIndex(std::clamp<qint64>(current + (event->key() == Qt::Key_Up ? -1 : 1), 0, last));
}

void NSCategoryView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(247, 247, 247));
}

// The selected item shows the list's focus ring.
void NSCategoryView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (NSCategoryItemView* item = selectedCategoryItem())
        item->update();
}

void NSCategoryView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (NSCategoryItemView* item = selectedCategoryItem())
        item->update();
}
