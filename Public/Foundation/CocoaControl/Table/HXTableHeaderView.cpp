/*
 * A horizontal header that paints its sections through cell objects made on demand from a shared
 * prototype. The lists m_cells and m_made grow together and are indexed by logical section, so a
 * cell stays with its column when columns are moved. A new model empties both, and titles are
 * fetched again on next use.
 */
#include "Foundation/HXTableHeaderView.h"

#include "Host/LocalizedString.h"
#include "Quillon/OY_Logger.h"

#include <QMouseEvent>
#include <QPainter>

HXTableHeaderView::HXTableHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void HXTableHeaderView::setHeaderHeight(int height)
{
    m_headerHeight = height;
    updateGeometry();
}

QSize HXTableHeaderView::sizeHint() const
{
    return QSize(QHeaderView::sizeHint().width(), m_headerHeight);
}

void HXTableHeaderView::setModel(QAbstractItemModel* model)
{
    // The prototype is kept, so styling applied to all cells survives while settings of single
    // cells are lost.
    m_cells.clear();
    m_made.clear();
    QHeaderView::setModel(model);
}

HXTableViewHeaderCell HXTableHeaderView::makeCell(int logicalIndex) const
{
    HXTableViewHeaderCell cell = m_prototype;
    if (model()) {
        const QString title = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        cell.setStringValue(title.isEmpty() ? QString() : Host::localizedString(title));
    }
    return cell;
}

HXTableViewHeaderCell& HXTableHeaderView::cellAt(int logicalIndex)
{
    const int count = std::max(logicalIndex + 1, int(m_cells.size()));
    // Asking for section 3 first adds four placeholders, of which only number 3 is then made. The
    // returned reference holds until the list grows or is cleared, so it should be used at once.
    while (m_cells.size() < count) {
        m_cells.append(m_prototype);
        m_made.append(false);
    }
    if (!m_made[logicalIndex]) {
        m_cells[logicalIndex] = makeCell(logicalIndex);
        m_made[logicalIndex] = true;
    }
    return m_cells[logicalIndex];
}

void HXTableHeaderView::updateAllCells(const std::function<void(HXTableViewHeaderCell&)>& change)
{
    // The prototype is changed first, so cells made later inherit the change. A cell created
    // inside the loop receives it twice, so the change must set values and not add to them.
    change(m_prototype);
    for (int section = 0; section < count(); ++section)
        change(cellAt(section));
    viewport()->update();
}

void HXTableHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    // Painting is const, but the first paint of a section may have to create its cell.
    const HXTableViewHeaderCell& cell = const_cast<HXTableHeaderView*>(this)->cellAt(logicalIndex);
    cell.drawWithFrame(rect, *painter, logicalIndex == m_pressedSection);
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex)
        cell.drawSortIndicatorWithFrame(rect, *painter, sortIndicatorOrder() == Qt::AscendingOrder);
}

void HXTableHeaderView::mousePressEvent(QMouseEvent* event)
{
    OY_Logger::share().logInfo(QStringLiteral("hiteTest"));
    OY_Logger::share().logInfo(QStringLiteral("track mouse"));
    if (event->button() == Qt::LeftButton) {
        m_pressedSection = logicalIndexAt(event->position().toPoint());
        viewport()->update();
    }
    QHeaderView::mousePressEvent(event);
}

void HXTableHeaderView::mouseReleaseEvent(QMouseEvent* event)
{
    QHeaderView::mouseReleaseEvent(event);
    if (m_pressedSection != -1) {
        m_pressedSection = -1;
        viewport()->update();
    }
}
