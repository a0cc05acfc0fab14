/*
 * Connects the table cells to Qt's item views. Each delegate keeps a prototype cell, copies it for
 * an index, fills the copy from the model's roles and lets it draw, so one row's values do not
 * carry over to the next. The check delegate also writes a click back to the model. The operation
 * delegate expects beginTracking, continueTracking and endTracking in that order, and keeps a
 * separate cell for the row being pressed.
 */
#include "Foundation/TableCellDelegates.h"

#include <QAbstractItemView>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>

namespace {

bool isEnabled(const QModelIndex& index)
{
    return index.flags() & Qt::ItemIsEnabled;
}

} // namespace

CheckCellDelegate::CheckCellDelegate(std::unique_ptr<TableViewCheckCell> cell, QObject* parent)
    : QStyledItemDelegate(parent), m_cell(std::move(cell))
{}

std::unique_ptr<TableViewCheckCell> CheckCellDelegate::cellFor(const QModelIndex& index) const
{
    // clone keeps the concrete cell class, which a copy through the base type would lose.
    auto cell = m_cell->clone();
    // Must follow the clone, because copying a check cell resets its hidden flag. A model without
    // this role yields false, so the cell shows.
    cell->setHidden(index.data(TableRoles::CellHiddenRole).toBool());
    const auto check = index.data(Qt::CheckStateRole);
    // A model with no check value counts as off, and a partial check becomes the mixed state.
    cell->setState(!check.isValid() || check.value<Qt::CheckState>() == Qt::Unchecked
                       ? TableViewCheckCell::NSOffState
                   : check.value<Qt::CheckState>() == Qt::Checked ? TableViewCheckCell::NSOnState
                                                                  : TableViewCheckCell::NSMixedState);
    cell->setEnabled(isEnabled(index));
    return cell;
}

int CheckCellDelegate::hitTest(const QModelIndex& index, const QRectF& frame, const QPointF& point) const
{
    return cellFor(index)->hitTest(point, frame);
}

bool CheckCellDelegate::toggle(QAbstractItemModel* model, const QModelIndex& index)
{
    if (!model || !(index.flags() & Qt::ItemIsUserCheckable) || !isEnabled(index))
        return false;
    // Just a full check turns off; a partially checked item becomes checked on the first click.
    const bool on = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

void CheckCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    cellFor(index)->drawWithFrame(option.rect, *painter);
}

QSize CheckCellDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(24, 20);
}

bool CheckCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                    const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // A button cell changes its value when the press is let go over it.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    // The cast relies on the event type test above.
    auto* mouse = static_cast<QMouseEvent*>(event);
    // A hidden cell's hit test does not report the check area, so a click on it changes nothing.
    if (mouse->button() != Qt::LeftButton ||
        !(hitTest(index, option.rect, mouse->position()) & TableCellHit::CheckArea))
        return false;
    return toggle(model, index);
}

OperationCellDelegate::OperationCellDelegate(const TGOperationCell& cell, QObject* parent)
    : QStyledItemDelegate(parent), m_cell(cell)
{}

TGOperationCell OperationCellDelegate::cellFor(const QModelIndex& index) const
{
    // The row being pressed uses the tracking copy as it is, so paint shows its pressed state;
    // model changes to that row are not read until tracking ends.
    if (m_tracking.isValid() && m_tracking == index)
        return m_trackingCell;
    TGOperationCell cell = m_cell;
    const auto hidden = index.data(TableRoles::CellHiddenRole);
    // Without a value from the model the prototype's own hidden setting stands, unlike the check
    // cell, which falls back to visible.
    if (hidden.isValid())
        cell.setHidden(hidden.toBool());
    cell.setMouseOver(index.data(TableRoles::CellMouseOverRole).toBool());
    cell.setEnabled(isEnabled(index));
    return cell;
}

bool OperationCellDelegate::beginTracking(const QModelIndex& index, const QRectF& frame, const QPointF& point)
{
    TGOperationCell cell = cellFor(index);
    // The press must land on the image itself; elsewhere in the frame the hit test reports plain
    // content and tracking does not start.
    if (cell.isHidden() || !cell.isEnabled() || !(cell.hitTest(point, frame) & TableCellHit::TrackableArea))
        return false;
    m_trackingCell = cell;
    // Hover is tested before pressed when the slice is chosen, so it has to be off for the pressed
    // image to appear.
    m_trackingCell.setMouseOver(false);
    m_tracking = index;
    // Feeds in the starting point, so a press released without any movement still counts.
    m_trackingCell.continueTracking(point, frame);
    return true;
}

void OperationCellDelegate::continueTracking(const QRectF& frame, const QPointF& point)
{
    if (m_tracking.isValid())
        m_trackingCell.continueTracking(point, frame);
}

void OperationCellDelegate::endTracking()
{
    if (!m_tracking.isValid())
        return;
    // The index is copied and the tracking state cleared before the signal goes out, so a slot
    // that repaints the row or starts a new press does not meet the old state. An index that has
    // become invalid, as when its row is removed, emits nothing.
    const QModelIndex index = m_tracking;
    m_tracking = QPersistentModelIndex();
    if (m_trackingCell.endTracking())
        emit actionTriggered(index);
}

void OperationCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    cellFor(index).drawWithFrame(option.rect, *painter);
}

ImageAndTextCellDelegate::ImageAndTextCellDelegate(QObject* parent) : QStyledItemDelegate(parent)
{}

void ImageAndTextCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    ImageAndTextCell cell = m_cell;
    const QVariant decoration = index.data(Qt::DecorationRole);
    // Icons are kept out of this branch so that the next one can render them at the decoration
    // size and the device's pixel ratio.
    if (decoration.canConvert<QPixmap>() && decoration.typeId() != QMetaType::QIcon)
        cell.setImage(decoration.value<QPixmap>());
    else if (decoration.canConvert<QIcon>())
        cell.setImage(
            decoration.value<QIcon>().pixmap(option.decorationSize, painter->device()->devicePixelRatioF()));
    cell.setIsCategory(index.data(TableRoles::IsCategoryRole).toBool());
    const QVariant foreground = index.data(Qt::ForegroundRole);
    // With no usable colour in the model, the prototype's text colour stays.
    if (foreground.canConvert<QColor>())
        cell.setTextColor(foreground.value<QColor>());
    QWidget* view = const_cast<QWidget*>(option.widget);
    // An item view paints its rows in viewport coordinates, so a widget placed from option.rect
    // has to be a child of the viewport, not of the view.
    if (auto* items = qobject_cast<QAbstractItemView*>(view))
        view = items->viewport();
    cell.drawInteriorWithFrame(option.rect, *painter, index.data(Qt::DisplayRole).toString(), view);
}

void LineCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    HXTableViewLineCell cell = m_cell;
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.canConvert<QColor>())
        cell.setBackgroundColor(background.value<QColor>());
    cell.drawWithFrame(option.rect, *painter);
}

void TokenCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    HXTableViewTokenCell cell = m_cell;
    const QVariant alignment = index.data(Qt::TextAlignmentRole);
    // An invalid value is skipped, since converting it would give 0 and wipe the prototype's
    // alignment.
    if (alignment.isValid())
        cell.setAlignment(Qt::Alignment(alignment.toInt()));
    cell.drawWithFrame(option.rect, *painter, index.data(Qt::DisplayRole).toString());
}
