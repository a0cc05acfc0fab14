/*
 * Shows template thumbnails as a wrapping grid of equal cells with single selection. The view owns
 * the wiring: the model hands out pictures and titles, the delegate passes each picture to the
 * cell class, and that class computes the frames and paints. Pictures are cached per row and
 * fetched again when the item's version changes, so a refresh goes through itemChanged() and a
 * repaint instead of a model reset. Return and a double click both end in cellWasDoubleClicked()
 * with the selected row.
 */
#include "BrennowCode/TemplateImageBrowserView.h"

#include "Foundation/ShellLook.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

const QColor TemplateImageBrowserCell::kSelectionColor{246, 117, 100};
const QColor TemplateImageBrowserCell::kOutlineColor{200, 200, 200};

// Fits the picture into the inset cell, keeping its proportions, and centres it. In a room of 100
// x 80, a 200 x 100 picture becomes 100 x 50 with 15 free above and below. Small pictures are
// enlarged the same way. An empty picture or room gives a null rectangle.
QRectF TemplateImageBrowserCell::imageFrame(const QRectF& cellFrame, const QSizeF& pictureSize)
{
    const QRectF room = cellFrame.adjusted(kPictureInset, kPictureInset, -kPictureInset, -kPictureInset);
    if (pictureSize.isEmpty() || room.isEmpty())
        return {};
    const QSizeF fitted = pictureSize.scaled(room.size(), Qt::KeepAspectRatio);
    return QRectF(room.x() + (room.width() - fitted.width()) / 2,
                  room.y() + (room.height() - fitted.height()) / 2, fitted.width(), fitted.height());
}

QRectF TemplateImageBrowserCell::selectionFrame(const QRectF& imageFrame)
{
    // The margin of 2 equals the width of the selection border in paint(), so the border surrounds
    // the picture without covering it.
    return imageFrame.adjusted(-2, -2, 2, 2);
}

QRectF TemplateImageBrowserCell::outlineFrame(const QRectF& cellFrame, const QRectF& selectionFrame)
{
    // The offset inside the cell is cut to whole units, with x moved one to the right first. For a
    // cell at x = 10 and a selection at 15.5, 6.5 becomes 6 and the outline starts at 16.
    const qreal x = std::trunc(selectionFrame.x() - cellFrame.x() + 1);
    const qreal y = std::trunc(selectionFrame.y() - cellFrame.y());
    return QRectF(cellFrame.x() + x, cellFrame.y() + y, selectionFrame.width(), selectionFrame.height());
}

namespace {
// A border of width inside rect, as a layer's border is drawn.
void strokeTemplateCellBorder(QPainter& painter, const QRectF& rect, qreal width, const QColor& color)
{
    // A path fills by the odd-even rule by default, so the inner rectangle becomes a hole and just
    // the ring is painted.
    QPainterPath ring;
    ring.addRect(rect);
    ring.addRect(rect.adjusted(width, width, -width, -width));
    painter.fillPath(ring, color);
}
} // namespace

void TemplateImageBrowserCell::paint(QPainter& painter, const QRectF& cellFrame, const QImage& picture,
                                     bool selected)
{
    painter.save();
    painter.fillRect(cellFrame, ShellLook::lightGrey);
    // Without a picture the cell stays plain ground, and even a selected one gets no border. The
    // selection border is painted last, over the grey outline.
    if (!picture.isNull()) {
        const QRectF image = imageFrame(cellFrame, picture.size());
        const QRectF selection = selectionFrame(image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        strokeTemplateCellBorder(painter, outlineFrame(cellFrame, selection), 1, kOutlineColor);
        painter.drawImage(image, picture);
        if (selected)
            strokeTemplateCellBorder(painter, selection, 2, kSelectionColor);
    }
    painter.restore();
}

// ---- model ---------------------------------------------------------------------

void TemplateImageBrowserModel::setItems(const QList<TemplateItemRef>& items)
{
    beginResetModel();
    m_items = items;
    // data() indexes the cache by row with no check of its own, so the cache must have exactly one
    // entry per item. Both change inside the reset, before the view asks again.
    m_cache.assign(size_t(items.size()), Cached{});
    endResetModel();
}

TemplateItemRef TemplateImageBrowserModel::itemAt(int row) const
{
    return row >= 0 && row < m_items.size() ? m_items.at(row) : nullptr;
}

// Tells the view to ask for this row again. Whether the picture is really reloaded is decided by
// the version test in data().
void TemplateImageBrowserModel::itemChanged(int row)
{
    if (row < 0 || row >= m_items.size())
        return;
    emit dataChanged(index(row), index(row));
}

int TemplateImageBrowserModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant TemplateImageBrowserModel::data(const QModelIndex& index, int role) const
{
    const TemplateItemRef item = itemAt(index.row());
    if (!item || !index.isValid())
        return {};
    switch (role) {
    case Qt::DecorationRole: {
        // imageRepresentation() reads and decodes the file on each call, so the result is kept
        // until the version moves on. A null picture is kept as well: a thumbnail that could not
        // be read is not tried again under the same version.
        Cached& cached = m_cache[size_t(index.row())];
        if (cached.version != item->imageVersion()) {
            cached.picture = item->imageRepresentation();
            cached.version = item->imageVersion();
        }
        return cached.picture;
    }
    // The delegate paints no text; the title reaches the user through tooltips and screen readers.
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return item->imageTitle();
    default:
        return {};
    }
}

// ---- delegate ------------------------------------------------------------------

void TemplateImageBrowserDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    const QImage picture = index.data(Qt::DecorationRole).value<QImage>();
    // Painted at the cell size from the top left corner, as the view's grid step is slightly
    // larger than a cell.
    const QRectF cell(QPointF(option.rect.topLeft()), QSizeF(m_cellSize));
    TemplateImageBrowserCell::paint(*painter, cell, picture, option.state & QStyle::State_Selected);
    if (option.state & QStyle::State_HasFocus && option.state & QStyle::State_Selected) {
        // Keyboard focus shows as the accent ring around the whole cell.
        painter->save();
        painter->setPen(QPen(ShellLook::accent, 2));
        // A pen of width 2 reaches 1 to either side of its line, so moving the line in by 1 keeps
        // the whole ring within the cell.
        painter->drawRect(cell.adjusted(1, 1, -1, -1));
        painter->restore();
    }
}

QSize TemplateImageBrowserDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return m_cellSize;
}

// ---- view ----------------------------------------------------------------------

TemplateImageBrowserView::TemplateImageBrowserView(const QString& accessibleName, QWidget* parent)
    : QListView(parent), m_model(new TemplateImageBrowserModel(this)),
      m_cellDelegate(new TemplateImageBrowserDelegate(this))
{
    setAccessibleName(accessibleName);
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    // Holds because the delegate returns the same size for any index; it lets the view measure one
    // item instead of all.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A scroll bar that came and went would change the viewport's width and, with Adjust, rewrap
    // the columns.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QPalette ground = palette();
    // The same grey as the ground of a cell, so the gaps between cells do not show.
    ground.setColor(QPalette::Base, ShellLook::lightGrey);
    setPalette(ground);
    setAutoFillBackground(true);
    setItemDelegate(m_cellDelegate);
    setModel(m_model);
}

QSize TemplateImageBrowserView::cellSize() const
{
    return m_cellDelegate->cellSize();
}

// The grid step follows the cell: 120 x 90 gives a step of 122 x 96.
void TemplateImageBrowserView::setCellSize(const QSize& size)
{
    m_cellDelegate->setCellSize(size);
    // The outlines lie inside the cell, so a small gap between cells is enough.
    setGridSize(size + QSize(2, 6));
    scheduleDelayedItemsLayout();
}

// Keeps the selection and the scroll position, since the model is not reset. It suits items whose
// pictures changed; a different list of items has to go through setItems().
void TemplateImageBrowserView::reloadData()
{
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows; ++row)
        m_model->itemChanged(row);
    viewport()->update();
}

// Gives -1 when nothing is selected. Single selection mode makes the first index the sole one.
int TemplateImageBrowserView::selectedRow() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

// A row out of range, such as -1, clears the selection. Otherwise making the index current also
// selects it in this selection mode.
void TemplateImageBrowserView::selectRow(int row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        clearSelection();
        return;
    }
    setCurrentIndex(m_model->index(row));
}

void TemplateImageBrowserView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const int row = selectedRow();
        if (row >= 0)
            emit cellWasDoubleClicked(row);
        // Accepted even with nothing selected, so that the key does not travel on to the parent,
        // where a dialog would press its default button.
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void TemplateImageBrowserView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListView::mouseDoubleClickEvent(event);
    // The hit must be the selected row, so a double click on the empty ground does not open the
    // item that happens to be selected.
    const QModelIndex hit = indexAt(event->position().toPoint());
    const int row = selectedRow();
    if (hit.isValid() && row == hit.row())
        emit cellWasDoubleClicked(row);
}
