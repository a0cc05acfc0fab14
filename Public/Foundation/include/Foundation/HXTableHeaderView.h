#pragma once

// The column header of the toolkit's tables: one HXTableViewHeaderCell per
// section paints it, pressed sections highlighted, the sort arrow from the
// cell. Main thread only.

#include "Foundation/HXTableViewHeaderCell.h"

#include <QHeaderView>
#include <QList>

#include <functional>

class HXTableHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit HXTableHeaderView(QWidget* parent = nullptr);

    // The section's cell; made from the model's header text on first use.
    HXTableViewHeaderCell& cellAt(int logicalIndex);
    // Changes every section's cell, and the cells of sections added later.
    void updateAllCells(const std::function<void(HXTableViewHeaderCell&)>& change);

    // The section being pressed, -1 when none.
    int pressedSection() const { return m_pressedSection; }

    // The header's height (32 points unless set).
    int headerHeight() const { return m_headerHeight; }
    void setHeaderHeight(int height);
    QSize sizeHint() const override;

    // A new model's sections get new cells.
    void setModel(QAbstractItemModel* model) override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    HXTableViewHeaderCell makeCell(int logicalIndex) const;

    mutable QList<HXTableViewHeaderCell> m_cells;
    mutable QList<bool> m_made;
    HXTableViewHeaderCell m_prototype;
    int m_pressedSection = -1;
    int m_headerHeight = 32;
};
