#pragma once

// The toolkit's table: a flat list on QTreeView that draws its own selection
// and a marker for the playing row, tracks the row under the mouse, shows a
// picture while empty, draws a styled drop highlight and drag pictures with
// a count badge, selects the clicked row before its menu, toggles rows
// through check-box columns and reports clicks, double clicks, Delete and
// wheel turns to its external delegate. Arrow keys do not move the
// selection. Main thread only.

#include "Foundation/HXTableHeaderView.h"

#include <QColor>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QTreeView>

#include <optional>

class HXCustomTableView;

// What the table reports. Every method is optional; the defaults do nothing
// or answer none. Called on the main thread.
class CustomTableViewDelegate
{
public:
    virtual ~CustomTableViewDelegate() = default;
    // After a single click on a row (0 or more).
    virtual void didClickedRow(HXCustomTableView* table, qint64 row);
    // After a double click, with the row under the pointer (-1 outside the rows).
    virtual void doubleClickRow(HXCustomTableView* table, qint64 row);
    // Delete or Backspace, with the selected rows in ascending order.
    virtual void willDeleteRowsAtIndexes(HXCustomTableView* table, const QList<int>& rows);
    // Before the table scrolls.
    virtual void scrollWheel(HXCustomTableView* table, QWheelEvent* event);
    // The view that shows the row, for drag pictures; not owned.
    virtual QWidget* itemViewAtIndex(HXCustomTableView* table, int row);
    // The drag picture for several rows.
    virtual QPixmap dragImageForRowsWithIndexes(HXCustomTableView* table, const QList<int>& rows);
};

class HXCustomTableView : public QTreeView
{
    Q_OBJECT
public:
    explicit HXCustomTableView(QWidget* parent = nullptr);
    ~HXCustomTableView() override;

    void setModel(QAbstractItemModel* model) override;

    // None fills no selection.
    std::optional<QColor> highLightCellColor() const { return m_highLightCellColor; }
    void setHighLightCellColor(const std::optional<QColor>& color);
    std::optional<QColor> playItemColor() const { return m_playItemColor; }
    void setPlayItemColor(const std::optional<QColor>& color);
    // The playing row; -1 for none.
    qint64 playIndex() const { return m_playIndex; }
    void setPlayIndex(qint64 index);
    QPixmap emptyRowImage() const { return m_emptyRowImage; }
    void setEmptyRowImage(const QPixmap& image);
    // Not owned; clear it before the delegate goes away.
    CustomTableViewDelegate* extenalDelegate() const { return m_extenalDelegate; }
    void setExtenalDelegate(CustomTableViewDelegate* delegate) { m_extenalDelegate = delegate; }
    // The menu of a right click; not owned.
    QMenu* menu() const { return m_menu; }
    void setMenu(QMenu* menu) { m_menu = menu; }

    // The row under the mouse while a receiver listens to mouseEnterAtRow, else -1.
    int mouseOverRow() const { return m_mouseOverRow; }

    // Header settings, passed to every column's header cell.
    HXTableHeaderView* headerView() const { return m_header; }
    void setHeaderNeedDrawDivider(bool draw);
    void setHeaderNeedDrawTopLine(bool draw);
    void setHeaderNeedDrawBottomLine(bool draw);
    void setHeaderTextAlignment(Qt::Alignment alignment);
    void setHeaderTextColor(const QColor& color);
    void setHeaderBackgroundGradient(const NSGradient& gradient);
    // Only the column whose TableRoles::ColumnIdentifierRole header data is identifier.
    void setHeaderTextMarginLeft(quint64 margin, const QString& identifier);
    void setHeaderViewHeight(int height);

    // The rows' selection, ascending.
    QList<int> selectedRows() const;
    void selectRows(const QList<int>& rows);

    // A snapshot of the view the external delegate gives for the row, framed
    // in grey; none past the last row or without a view.
    QPixmap imageForRow(int row) const;
    // The picture a drag of these rows shows; none leaves Qt's own.
    QPixmap dragImageForRows(const QList<int>& rows) const;
    // The rows that have content: any column with a display value.
    bool rowHasContent(int row) const;

signals:
    // The selection changed, or a right click fell on the one selected row.
    void selectionDidChange();
    // The mouse moved onto another row; listening turns hover tracking on.
    void mouseEnterAtRow(int row);
    // The mouse left the table.
    void mouseExist();

protected:
    // Row decoration of the subclasses, before and after the row's cells.
    virtual void drawRowBackground(QPainter& painter, int row, const QRect& rowRect) const;
    virtual void drawRowDecoration(QPainter& painter, int row, const QRect& rowRect) const;
    // Fills a drop target: the row (or the whole table for -1) in the slice
    // and a rounded tint of the colour.
    void drawDropHighlightOnRow(QPainter& painter, int row, const QColor& color) const;

    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    void applyPalette();
    void setHoverRow(int row);
    void rightClickSelect(int row);
    void updateRow(int row);
    QRect rowRect(int row) const;

    HXTableHeaderView* m_header;
    std::optional<QColor> m_highLightCellColor;
    std::optional<QColor> m_playItemColor;
    qint64 m_playIndex = -1;
    QPixmap m_emptyRowImage;
    CustomTableViewDelegate* m_extenalDelegate = nullptr;
    QPointer<QMenu> m_menu;
    int m_mouseOverRow = -1;
    int m_lastOverRow = -1;
    bool m_mouseOverView = false;
    int m_dropRow = -2; // -2: no drop under way; -1: the whole table
    bool m_pressConsumed = false;
    QPointer<QObject> m_trackingDelegate;
    QRectF m_trackingFrame;
};

// Odd rows with content get a dark line along their bottom edge while drawLine is set.
class HXCustomTableLineView : public HXCustomTableView
{
    Q_OBJECT
public:
    using HXCustomTableView::HXCustomTableView;
    bool drawLine() const { return m_drawLine; }
    void setDrawLine(bool draw);

protected:
    void drawRowDecoration(QPainter& painter, int row, const QRect& rowRect) const override;

private:
    bool m_drawLine = false;
};

// Odd unselected rows with content are tinted light grey.
class HXCustomTableSingleLineView : public HXCustomTableView
{
    Q_OBJECT
public:
    using HXCustomTableView::HXCustomTableView;

protected:
    void drawRowBackground(QPainter& painter, int row, const QRect& rowRect) const override;
};

// Every row gets a 1-point light line along its bottom edge.
class HXCustomTableItemBottomLineView : public HXCustomTableView
{
    Q_OBJECT
public:
    using HXCustomTableView::HXCustomTableView;

protected:
    void drawRowDecoration(QPainter& painter, int row, const QRect& rowRect) const override;
};

// A plain flat table whose selection is one fixed purple.
class CustomHighLightTableView : public QTreeView
{
    Q_OBJECT
public:
    explicit CustomHighLightTableView(QWidget* parent = nullptr);
    static QColor highlightColor() { return QColor(123, 77, 188); }
};
