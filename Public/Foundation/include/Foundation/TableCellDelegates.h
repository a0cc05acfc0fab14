#pragma once

// Item delegates that paint table columns through the toolkit's cells. What
// varies by row comes from the model: the text (Qt::DisplayRole), the check
// state (Qt::CheckStateRole), the enabled flag (Qt::ItemIsEnabled) and the
// roles below. The delegates draw no selection: the table fills selected
// rows itself. Main thread only.

#include "Foundation/HXTableViewLineCell.h"
#include "Foundation/ImageAndTextCell.h"
#include "Foundation/TGOperationCell.h"
#include "Foundation/TableViewCheckCell.h"

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <memory>

namespace TableRoles {
enum : int {
    CellHiddenRole = Qt::UserRole + 0x400, // bool: the row's check box or button is hidden
    CellMouseOverRole,                     // bool: the row's button shows its hover slice
    IsCategoryRole,                        // bool: an image-and-text cell in category layout
    ColumnIdentifierRole,                  // header data: the column's identifier
};
} // namespace TableRoles

// A check-box column (TableViewCheckCell or MGTableViewCheckCell). A click
// on the box toggles a user-checkable item's check state.
class CheckCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CheckCellDelegate(
        std::unique_ptr<TableViewCheckCell> cell = std::make_unique<TableViewCheckCell>(),
        QObject* parent = nullptr);

    // The cell as it shows the row.
    std::unique_ptr<TableViewCheckCell> cellFor(const QModelIndex& index) const;
    int hitTest(const QModelIndex& index, const QRectF& frame, const QPointF& point) const;
    // Turns the item's check state over; false when it is not user-checkable.
    static bool toggle(QAbstractItemModel* model, const QModelIndex& index);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    std::unique_ptr<TableViewCheckCell> m_cell;
};

// A column of row buttons. Shown only where the model's CellHiddenRole is
// false; a press on the picture, tracked to the release, emits
// actionTriggered with the row's index.
class OperationCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit OperationCellDelegate(const TGOperationCell& cell = {}, QObject* parent = nullptr);

    TGOperationCell& cell() { return m_cell; }
    TGOperationCell cellFor(const QModelIndex& index) const;

    // Press, move and release from the table; false when the press misses the picture.
    bool beginTracking(const QModelIndex& index, const QRectF& frame, const QPointF& point);
    void continueTracking(const QRectF& frame, const QPointF& point);
    void endTracking();
    bool isTracking() const { return m_tracking.isValid(); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

signals:
    void actionTriggered(const QModelIndex& index);

private:
    TGOperationCell m_cell;
    QPersistentModelIndex m_tracking;
    TGOperationCell m_trackingCell;
};

// Picture (Qt::DecorationRole, a QPixmap or QIcon), side view and text.
class ImageAndTextCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ImageAndTextCellDelegate(QObject* parent = nullptr);

    ImageAndTextCell& cell() { return m_cell; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    ImageAndTextCell m_cell;
};

// The line cell, coloured by Qt::BackgroundRole when the model gives one.
class LineCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    HXTableViewLineCell& cell() { return m_cell; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    HXTableViewLineCell m_cell;
};

// The token cell, aligned by Qt::TextAlignmentRole when the model gives one.
class TokenCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    HXTableViewTokenCell& cell() { return m_cell; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    HXTableViewTokenCell m_cell;
};
