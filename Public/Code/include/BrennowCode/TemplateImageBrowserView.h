#pragma once

// The menu step's three browsers (templates, button styles, frame styles):
// a list view in icon mode over a model of shared TemplateItems, each cell
// drawn by TemplateImageBrowserCell on the light face. A double click or
// Return on the selected cell reports cellWasDoubleClicked.
//
// The model keeps each item's picture with the imageVersion it was read at
// and reads it again when the version differs; itemChanged (dataChanged)
// is how the screen says an item's version moved. GUI thread only.

#include "BrennowCode/TemplateItem.h"

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QImage>
#include <QList>
#include <QListView>
#include <QRectF>
#include <QSize>

#include <memory>
#include <vector>

// The painter of one cell, in the cell's own coordinates (y down).
class TemplateImageBrowserCell
{
public:
    // Room kept around the picture for the outlines.
    static constexpr qreal kPictureInset = 4;
    static const QColor kSelectionColor; // (246, 117, 100)
    static const QColor kOutlineColor;   // grey 200

    // The picture's frame: its size fitted, centred, into the cell less the inset.
    static QRectF imageFrame(const QRectF& cellFrame, const QSizeF& pictureSize);
    // imageFrame grown by 2 on every side.
    static QRectF selectionFrame(const QRectF& imageFrame);
    // The grey outline's rectangle: the selection frame shifted 1 to the right,
    // its origin cut to whole pixels relative to the cell.
    static QRectF outlineFrame(const QRectF& cellFrame, const QRectF& selectionFrame);

    // Ground, grey outline, picture, then the 2-wide selection ring between
    // the picture and the selection frame. A null picture is an empty cell.
    static void paint(QPainter& painter, const QRectF& cellFrame, const QImage& picture, bool selected);
};

class TemplateImageBrowserModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    QList<TemplateItemRef> items() const { return m_items; }
    void setItems(const QList<TemplateItemRef>& items);
    TemplateItemRef itemAt(int row) const;
    // Tells the views that the item's version (its picture) may have changed.
    void itemChanged(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    // DecorationRole: the picture (QImage); Display, ToolTip and
    // AccessibleText: the item's title.
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Cached
    {
        QImage picture;
        int version = -1;
    };
    QList<TemplateItemRef> m_items;
    mutable std::vector<Cached> m_cache; // one per item
};

class TemplateImageBrowserDelegate : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    using QAbstractItemDelegate::QAbstractItemDelegate;
    QSize cellSize() const { return m_cellSize; }
    void setCellSize(const QSize& size) { m_cellSize = size; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QSize m_cellSize{192, 108};
};

class TemplateImageBrowserView : public QListView
{
    Q_OBJECT

public:
    // accessibleName names the browser for screen readers and tests.
    explicit TemplateImageBrowserView(const QString& accessibleName, QWidget* parent = nullptr);

    TemplateImageBrowserModel* browserModel() const { return m_model; }
    QSize cellSize() const;
    void setCellSize(const QSize& size);
    void setItems(const QList<TemplateItemRef>& items) { m_model->setItems(items); }
    QList<TemplateItemRef> items() const { return m_model->items(); }
    // Reads every item's version again (reloadData).
    void reloadData();
    // The selected row, -1 without a selection.
    int selectedRow() const;
    void selectRow(int row);

signals:
    // A double click or Return on a cell, with the browser's selection then
    // at that cell; nothing is sent without a selection.
    void cellWasDoubleClicked(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TemplateImageBrowserModel* m_model;
    TemplateImageBrowserDelegate* m_cellDelegate;
};
