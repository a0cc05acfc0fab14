/*
 * Turns a QTreeView into a flat table with its own row painting, mouse handling, drag images and
 * header styling, and reports clicks, deletions and scrolling to an external delegate. Row
 * painting wraps the base drawRow between two hooks, which the line and stripe subclasses
 * override. A press may be taken by a check box or an operation cell, and m_pressConsumed and
 * m_trackingDelegate carry that decision to the moves and release that follow. Drop feedback is
 * kept in m_dropRow, where -2 means no drop and -1 means the table as a whole.
 */
#include "Foundation/HXCustomTableView.h"

#include "Brindle/Brindle.h"
#include "Foundation/CellDrawing.h"
#include "Foundation/TableCellDelegates.h"
#include "Foundation/UIManager.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

// The default hooks do nothing, so a delegate overrides just the ones it needs.
void CustomTableViewDelegate::didClickedRow(HXCustomTableView*, qint64)
{}
void CustomTableViewDelegate::doubleClickRow(HXCustomTableView*, qint64)
{}
void CustomTableViewDelegate::willDeleteRowsAtIndexes(HXCustomTableView*, const QList<int>&)
{}
void CustomTableViewDelegate::scrollWheel(HXCustomTableView*, QWheelEvent*)
{}
// Returning null leaves a single dragged row without its own image, and startDrag then falls back
// to the drag of QTreeView.
QWidget* CustomTableViewDelegate::itemViewAtIndex(HXCustomTableView*, int)
{
    return nullptr;
}
// A null pixmap has the same effect for a drag of several rows.
QPixmap CustomTableViewDelegate::dragImageForRowsWithIndexes(HXCustomTableView*, const QList<int>&)
{
    return {};
}

namespace {

// The room between cells: drop highlights stay this far inside their row.
constexpr QSizeF intercellSpacing(3, 2);
constexpr int playMarkerWidth = 10;

// The number of dragged rows in a coral pill.
void drawCountBadge(QPainter& painter, const QRectF& imageRect, int count)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setBold(true);
    const QString text = QString::asprintf("%d", count);
    const qreal height = 18;
    // The width never drops below the height, so a short number gets a round badge: text 7 wide
    // gives max(18, 17) = 18, while text 21 wide gives 31.
    const qreal width = std::max(height, QFontMetricsF(font).horizontalAdvance(text) + 10);
    const QRectF badge(imageRect.right() - width, imageRect.top(), width, height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(badge, height / 2, height / 2);
    painter.fillPath(pill, QColor(249, 116, 95));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace

HXCustomTableView::HXCustomTableView(QWidget* parent)
    : QTreeView(parent), m_header(new HXTableHeaderView(this)), m_highLightCellColor(QColor(217, 219, 223)),
      m_playItemColor(QColor(137, 209, 1))
{
    setHeader(m_header);
    setRootIsDecorated(false);
    // Together with the hidden root decoration and zero indentation this makes the tree behave as
    // a plain list of rows.
    setItemsExpandable(false);
    setIndentation(0);
    // Qt then measures one row and applies its height to all, so rows must not differ in height.
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The built-in indicator is off because paintEvent draws its own drop highlight.
    setDropIndicatorShown(false);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is held, and hovering over rows would go
    // unnoticed.
    viewport()->setMouseTracking(true);
    // Rows show the pointer through their cells, not through the style's hover fill.
    viewport()->setAttribute(Qt::WA_Hover, false);
    applyPalette();
}

HXCustomTableView::~HXCustomTableView() = default;

void HXCustomTableView::applyPalette()
{
    // Both alternating row colours are white; the standard selection is
    // invisible, since drawRow fills selected rows itself.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::AlternateBase, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    colours.setColor(QPalette::Highlight, Qt::transparent);
    colours.setColor(QPalette::HighlightedText, Qt::black);
    setPalette(colours);
}

void HXCustomTableView::setModel(QAbstractItemModel* model)
{
    // The base call must come first: it passes the model to the header, which throws away its
    // cells, so an image set earlier would be lost.
    QTreeView::setModel(model);
    if (!model)
        return;
    for (int section = 0; section < model->columnCount(); ++section) {
        if (model->headerData(section, Qt::Horizontal, TableRoles::ColumnIdentifierRole).toString() ==
            QLatin1String("cloud"))
            m_header->cellAt(section).setHeadImage(UIManager::sliceNamedInMain(QStringLiteral("slice-758_")));
    }
}

void HXCustomTableView::setHighLightCellColor(const std::optional<QColor>& color)
{
    m_highLightCellColor = color;
    viewport()->update();
}

void HXCustomTableView::setPlayItemColor(const std::optional<QColor>& color)
{
    m_playItemColor = color;
    viewport()->update();
}

void HXCustomTableView::setPlayIndex(qint64 index)
{
    // A negative index, or one past the last row, marks no row; drawRow checks the range when it
    // paints.
    m_playIndex = index;
    viewport()->update();
}

void HXCustomTableView::setEmptyRowImage(const QPixmap& image)
{
    m_emptyRowImage = image;
    viewport()->update();
}

void HXCustomTableView::setHeaderNeedDrawDivider(bool draw)
{
    // updateAllCells changes the header's prototype as well as its cells, so this setting and the
    // similar ones below also reach cells made later and outlast a change of model.
    m_header->updateAllCells([draw](HXTableViewHeaderCell& cell) { cell.setDrawDivider(draw); });
}

void HXCustomTableView::setHeaderNeedDrawTopLine(bool draw)
{
    m_header->updateAllCells([draw](HXTableViewHeaderCell& cell) { cell.setDrawTopLine(draw); });
}

void HXCustomTableView::setHeaderNeedDrawBottomLine(bool draw)
{
    m_header->updateAllCells([draw](HXTableViewHeaderCell& cell) { cell.setDrawBottomLine(draw); });
}

void HXCustomTableView::setHeaderTextAlignment(Qt::Alignment alignment)
{
    m_header->updateAllCells(
        [alignment](HXTableViewHeaderCell& cell) { cell.setHeadTextAlignment(alignment); });
}

void HXCustomTableView::setHeaderTextColor(const QColor& color)
{
    m_header->updateAllCells([color](HXTableViewHeaderCell& cell) { cell.setHeadTextColor(color); });
}

void HXCustomTableView::setHeaderBackgroundGradient(const NSGradient& gradient)
{
    m_header->updateAllCells(
        [gradient](HXTableViewHeaderCell& cell) { cell.setBackgroundGradient(gradient); });
}

// The margin goes into the matching cells and not into the prototype. It therefore needs a model
// to be set first, and has to be applied again after the model is replaced. If several columns
// share the identifier, each of them gets the margin.
void HXCustomTableView::setHeaderTextMarginLeft(quint64 margin, const QString& identifier)
{
    if (!model())
        return;
    for (int section = 0; section < model()->columnCount(); ++section) {
        if (model()->headerData(section, Qt::Horizontal, TableRoles::ColumnIdentifierRole).toString() ==
            identifier)
            m_header->cellAt(section).setHeadTextMarginLeft(margin);
    }
    m_header->viewport()->update();
}

void HXCustomTableView::setHeaderViewHeight(int height)
{
    m_header->setHeaderHeight(height);
    // Lays the header and viewport out again at once, so the rows start below the new header
    // height.
    updateGeometries();
}

QList<int> HXCustomTableView::selectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model promises no order, so the rows are sorted for callers that show or
    // compare them.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void HXCustomTableView::selectRows(const QList<int>& rows)
{
    if (!model() || !selectionModel())
        return;
    // The rows are gathered into one selection and applied in a single call, so the change is
    // reported as one step instead of row by row. An empty list clears the selection.
    QItemSelection selection;
    const int lastColumn = std::max(0, model()->columnCount() - 1);
    for (int row : rows)
        selection.select(model()->index(row, 0), model()->index(row, lastColumn));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The rectangle is in viewport coordinates and moves with scrolling. An invalid row gives an empty
// rectangle, which updateRow relies on when it is passed -1 for no row.
QRect HXCustomTableView::rowRect(int row) const
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return {};
    const QRect first = visualRect(model()->index(row, 0));
    // The wider of viewport and header is taken, so the row reaches the right edge when the
    // columns are narrow and covers all columns when they are wide.
    return QRect(0, first.y(), std::max(viewport()->width(), m_header->length()), first.height());
}

void HXCustomTableView::updateRow(int row)
{
    const QRect rect = rowRect(row);
    if (!rect.isEmpty())
        viewport()->update(rect);
}

// One column with valid display data is enough. The subclasses use this to leave blank rows
// without lines or stripes.
bool HXCustomTableView::rowHasContent(int row) const
{
    if (!model())
        return false;
    for (int column = 0; column < model()->columnCount(); ++column) {
        if (model()->index(row, column).data(Qt::DisplayRole).isValid())
            return true;
    }
    return false;
}

void HXCustomTableView::drawRowBackground(QPainter&, int, const QRect&) const
{}
void HXCustomTableView::drawRowDecoration(QPainter&, int, const QRect&) const
{}

void HXCustomTableView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    const int row = index.row();
    const QRect rect = option.rect;
    // The order here is the stacking order: background hook, selection fill, play marker, cells,
    // decoration hook. The fills must come before the base call or they would cover the cell
    // contents.
    drawRowBackground(*painter, row, rect);
    // An empty colour switches the fill off, and selected rows then look like the others, because
    // the palette's own highlight is transparent.
    if (m_highLightCellColor && selectionModel() && selectionModel()->isRowSelected(row, index.parent()))
        painter->fillRect(rect, *m_highLightCellColor);
    // Painted after the selection fill so that the marker stays visible on a selected row.
    if (m_playItemColor && row == m_playIndex && m_playIndex >= 0 && m_playIndex < model()->rowCount())
        painter->fillRect(QRect(rect.x(), rect.y(), playMarkerWidth, rect.height()), *m_playItemColor);
    QTreeView::drawRow(painter, option, index);
    drawRowDecoration(*painter, row, rect);
}

void HXCustomTableView::drawDropHighlightOnRow(QPainter& painter, int row, const QColor& color) const
{
    // Row -1 stands for a drop on the table as a whole and outlines the viewport. The inset is 3
    // at each side and 1 at top and bottom, so a row 24 high gets a highlight 22 high.
    const QRectF target = QRectF(row >= 0 ? rowRect(row) : viewport()->rect())
                              .adjusted(intercellSpacing.width(), intercellSpacing.height() / 2,
                                        -intercellSpacing.width(), -intercellSpacing.height() / 2);
    if (target.isEmpty())
        return;
    SliceAssistant::draw9PartImage(&painter, target, QStringLiteral("toolbox-160_"),
                                   QStringLiteral("Slice1"));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(target, 4, 4);
    QColor fill = color;
    // setAlphaF replaces any alpha the colour came with, so the fill is lighter than the outline
    // whatever colour is passed.
    fill.setAlphaF(0.4f);
    painter.fillPath(path, fill);
    QColor stroke = color;
    stroke.setAlphaF(0.8f);
    painter.strokePath(path, QPen(stroke, 2));
    painter.restore();
}

void HXCustomTableView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    // The painter is created after the base has finished, since a paint device takes one active
    // painter at a time; what follows lies on top of the rows.
    QPainter painter(viewport());
    if (model() && model()->rowCount() == 0 && !m_emptyRowImage.isNull()) {
        const QSizeF size = m_emptyRowImage.deviceIndependentSize();
        const QRectF area = viewport()->rect();
        painter.drawPixmap(QPointF(area.x() + (area.width() - size.width()) / 2,
                                   area.y() + (area.height() - size.height()) / 2),
                           m_emptyRowImage);
    }
    // The test is against -2 and not for a negative row, because -1 is a real target here.
    if (m_dropRow != -2)
        drawDropHighlightOnRow(painter, m_dropRow, CellDrawing::accentColor());
    if (CellDrawing::showsFocusRing(*this))
        CellDrawing::drawFocusRing(painter, viewport()->rect());
}

void HXCustomTableView::rightClickSelect(int row)
{
    // A right click outside every row leaves the selection alone.
    if (row < 0)
        return;
    const QList<int> rows = selectedRows();
    // Right-clicking the sole selected row changes nothing in the selection model, so the signal
    // is sent by hand. A row inside a larger selection keeps that selection, so a menu can act on
    // all of it; any other row becomes the selection.
    if (rows == QList<int>{row}) {
        emit selectionDidChange();
    } else if (!rows.contains(row)) {
        selectRows({row});
        // NoUpdate moves the current index without touching the selection just made.
        selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::NoUpdate);
    }
}

void HXCustomTableView::mousePressEvent(QMouseEvent* event)
{
    m_pressConsumed = false;
    const QPointF point = event->position();
    const QModelIndex index = indexAt(point.toPoint());
    const int row = index.isValid() ? index.row() : -1;
    if (event->button() == Qt::RightButton) {
        rightClickSelect(row);
        // The base class never sees the right press, so the flag tells the release handler to
        // withhold the matching release too.
        m_pressConsumed = true;
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && index.isValid()) {
        QAbstractItemDelegate* delegate = itemDelegateForIndex(index);
        const QRectF frame = visualRect(index);
        const bool multiple = selectionMode() == QAbstractItemView::MultiSelection ||
                              selectionMode() == QAbstractItemView::ExtendedSelection;
        // In the single-selection modes this branch is skipped and the press goes to the base
        // class as usual.
        if (auto* check = qobject_cast<CheckCellDelegate*>(delegate);
            check && multiple && (check->hitTest(index, frame, point) & TableCellHit::CheckArea)) {
            // The box toggles its row in the selection and keeps the others.
            QList<int> rows = selectedRows();
            if (rows.contains(row))
                rows.removeAll(row);
            else
                rows.append(row);
            // selectRows replaces the selection, so the list must hold the rows to keep as well.
            // With rows 2 and 5 selected, a click on the box of row 5 leaves 2, and one on row 7
            // gives 2, 5 and 7.
            selectRows(rows);
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            CheckCellDelegate::toggle(model(), index);
            m_pressConsumed = true;
        } else if (auto* operation = qobject_cast<OperationCellDelegate*>(delegate);
                   operation && operation->beginTracking(index, frame, point)) {
            // From here until the release, moves go to this delegate with the frame saved now,
            // even when the pointer is over another cell.
            m_trackingDelegate = operation;
            m_trackingFrame = frame;
            m_pressConsumed = true;
            viewport()->update(frame.toAlignedRect());
        }
    }
    // The base class does the normal selecting, but must not run after a consumed press, where it
    // would replace the selection made above.
    if (!m_pressConsumed)
        QTreeView::mousePressEvent(event);
    // The delegate hears of the click on the press, not the release, and after the selection has
    // been updated. Presses taken by a check box or operation cell are reported too.
    if (event->button() == Qt::LeftButton && row >= 0 && m_extenalDelegate)
        m_extenalDelegate->didClickedRow(this, row);
}

void HXCustomTableView::mouseMoveEvent(QMouseEvent* event)
{
    // With nothing tracked the pointer is null, the cast gives null, and the move is treated as an
    // ordinary one.
    if (auto* operation = qobject_cast<OperationCellDelegate*>(m_trackingDelegate.data())) {
        // The tracked cell keeps its frame wherever the pointer goes.
        operation->continueTracking(m_trackingFrame, event->position());
        viewport()->update(m_trackingFrame.toAlignedRect());
        return;
    }
    // After a consumed press the base class gets no moves, so dragging from a check box neither
    // extends the selection nor starts a drag.
    if (!m_pressConsumed)
        QTreeView::mouseMoveEvent(event);
    // Hover rows are followed only while something is connected to mouseEnterAtRow.
    const bool tracksHover =
        isEnabled() && isSignalConnected(QMetaMethod::fromSignal(&HXCustomTableView::mouseEnterAtRow));
    if (!tracksHover)
        return;
    // Remembers that hovering was reported, so that the Leave event knows to send mouseExist.
    m_mouseOverView = true;
    setHoverRow(indexAt(event->position().toPoint()).row());
}

void HXCustomTableView::setHoverRow(int row)
{
    m_mouseOverRow = row;
    // Moves within one row stop here. Going from row 3 to row 4 repaints both and emits once;
    // going on to the empty area emits -1.
    if (row == m_lastOverRow)
        return;
    updateRow(m_lastOverRow);
    updateRow(row);
    m_lastOverRow = row;
    emit mouseEnterAtRow(row);
}

void HXCustomTableView::mouseReleaseEvent(QMouseEvent* event)
{
    if (auto* operation = qobject_cast<OperationCellDelegate*>(m_trackingDelegate.data())) {
        // Tracking is cleared before endTracking is called, so anything that call sets off finds
        // the table no longer tracking.
        m_trackingDelegate = nullptr;
        m_pressConsumed = false;
        operation->endTracking();
        viewport()->update();
        return;
    }
    // The base class did not see this press, so it is not given the release either.
    if (m_pressConsumed) {
        m_pressConsumed = false;
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

void HXCustomTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeView::mouseDoubleClickEvent(event);
    // A double click that misses the rows is reported with row -1, whereas didClickedRow is not
    // called for a miss.
    if (event->button() == Qt::LeftButton && m_extenalDelegate)
        m_extenalDelegate->doubleClickRow(this, indexAt(event->position().toPoint()).row());
}

bool HXCustomTableView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave && m_mouseOverView) {
        m_mouseOverView = false;
        // The row has to be repainted before its number is reset. Resetting m_lastOverRow makes a
        // return to the same row count as a new entry.
        updateRow(m_mouseOverRow);
        m_mouseOverRow = -1;
        m_lastOverRow = -1;
        emit mouseExist();
    }
    return QTreeView::viewportEvent(event);
}

void HXCustomTableView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    // No menu while the window shows a sheet.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != window() && modal->parentWidget() && modal->parentWidget()->window() == window())
        return;
    // The right press has already adjusted the selection through rightClickSelect, so the menu
    // applies to the clicked row or to the selection containing it.
    if (m_menu && !selectedRows().isEmpty())
        m_menu->popup(event->globalPos());
}

void HXCustomTableView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        // The table removes nothing itself; the delegate decides what happens to the rows, and the
        // list may be empty.
        if (m_extenalDelegate)
            m_extenalDelegate->willDeleteRowsAtIndexes(this, selectedRows());
        event->accept();
        return;
    }
    // Every other key, the arrows too, goes on to the window (Return, Escape).
    event->ignore();
}

void HXCustomTableView::wheelEvent(QWheelEvent* event)
{
    // The delegate is called before the base class scrolls, so it still sees the old scroll
    // position.
    if (m_extenalDelegate)
        m_extenalDelegate->scrollWheel(this, event);
    QTreeView::wheelEvent(event);
}

QPixmap HXCustomTableView::imageForRow(int row) const
{
    if (!model() || row < 0 || row >= model()->rowCount() || !m_extenalDelegate)
        return {};
    // The cast is needed because this method is const while the delegate takes a mutable table.
    QWidget* view = m_extenalDelegate->itemViewAtIndex(const_cast<HXCustomTableView*>(this), row);
    if (!view)
        return {};
    const QPixmap snapshot = view->grab();
    const QSize size = rowRect(row).size();
    if (size.isEmpty())
        return {};
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels and drawn in logical units: a row of 300 by 24 at ratio
    // 2 needs 600 by 48 pixels.
    QPixmap image(size * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawPixmap(QRectF(QPointF(), QSizeF(size)), snapshot, QRectF(snapshot.rect()));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::gray, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // A pen 2 wide reaches 1 to each side of its path, so the inset of 1 keeps the whole border
    // inside the image.
    painter.drawRect(QRectF(QPointF(), QSizeF(size)).adjusted(1, 1, -1, -1));
    return image;
}

QPixmap HXCustomTableView::dragImageForRows(const QList<int>& rows) const
{
    if (!m_extenalDelegate || rows.isEmpty())
        return {};
    // A single row is drawn from its item view and gets no badge; several rows use the delegate's
    // picture with their number on top.
    if (rows.size() == 1)
        return imageForRow(rows.first());
    const QPixmap base =
        m_extenalDelegate->dragImageForRowsWithIndexes(const_cast<HXCustomTableView*>(this), rows);
    if (base.isNull())
        return {};
    QPixmap image(base.size());
    image.setDevicePixelRatio(base.devicePixelRatio());
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setOpacity(0.8);
    painter.drawPixmap(0, 0, base);
    // Full opacity is restored so that the badge stands out against the faded rows.
    painter.setOpacity(1.0);
    drawCountBadge(painter, QRectF(QPointF(), base.deviceIndependentSize()), int(rows.size()));
    return image;
}

void HXCustomTableView::startDrag(Qt::DropActions supportedActions)
{
    const QPixmap image = dragImageForRows(selectedRows());
    // Without an image, for example when no delegate is set, the standard drag takes over.
    if (image.isNull()) {
        QTreeView::startDrag(supportedActions);
        return;
    }
    QModelIndexList indexes;
    // One index per row is passed, from column 0, so the model does not meet the same row once per
    // column.
    for (int row : selectedRows())
        indexes.append(model()->index(row, 0));
    QMimeData* data = model()->mimeData(indexes);
    if (!data)
        return;
    // The data source moves rows itself when it takes the drop.
    auto* drag = new QDrag(this);
    // The drag takes ownership of the mime data.
    drag->setMimeData(data);
    drag->setPixmap(image);
    drag->setHotSpot(QPoint(8, 8));
    drag->exec(supportedActions, defaultDropAction());
}

void HXCustomTableView::dragMoveEvent(QDragMoveEvent* event)
{
    QTreeView::dragMoveEvent(event);
    // The base class runs first because it decides whether the drop is accepted. A refused
    // position gives -2, an accepted one gives its row, or -1 where there is no row.
    const int row = event->isAccepted() ? indexAt(event->position().toPoint()).row() : -2;
    if (row != m_dropRow) {
        m_dropRow = row;
        viewport()->update();
    }
}

void HXCustomTableView::dragLeaveEvent(QDragLeaveEvent* event)
{
    QTreeView::dragLeaveEvent(event);
    m_dropRow = -2;
    viewport()->update();
}

// A completed drop brings no leave event, so the highlight has to be cleared here as well.
void HXCustomTableView::dropEvent(QDropEvent* event)
{
    QTreeView::dropEvent(event);
    m_dropRow = -2;
    viewport()->update();
}

void HXCustomTableView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    emit selectionDidChange();
}

void HXCustomTableLineView::setDrawLine(bool draw)
{
    m_drawLine = draw;
    viewport()->update();
}

void HXCustomTableLineView::drawRowDecoration(QPainter& painter, int row, const QRect& rowRect) const
{
    // Rows count from 0, so the lines fall under the second, fourth and later even-placed rows. A
    // row at y 24 with height 24 gets its line at y 47.
    if (m_drawLine && row % 2 == 1 && rowHasContent(row))
        painter.fillRect(QRect(rowRect.x(), rowRect.y() + rowRect.height() - 1, rowRect.width(), 1),
                         Qt::darkGray);
}

void HXCustomTableSingleLineView::drawRowBackground(QPainter& painter, int row, const QRect& rowRect) const
{
    // Selected rows are left out so that the translucent stripe does not mix with the selection
    // colour.
    if (row % 2 == 1 && !selectionModel()->isRowSelected(row, QModelIndex()) && rowHasContent(row))
        painter.fillRect(rowRect, QColor(236, 237, 239, qRound(0.6 * 255)));
}

// Unlike the line view above, this draws under each painted row, whether or not it has content.
void HXCustomTableItemBottomLineView::drawRowDecoration(QPainter& painter, int, const QRect& rowRect) const
{
    painter.fillRect(QRect(rowRect.x(), rowRect.y() + rowRect.height() - 1, rowRect.width(), 1),
                     QColor(221, 225, 228));
}

CustomHighLightTableView::CustomHighLightTableView(QWidget* parent) : QTreeView(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    QPalette colours = palette();
    // Here the base class paints the selection from the palette. The colour is read once, during
    // construction.
    colours.setColor(QPalette::Highlight, highlightColor());
    setPalette(colours);
}
