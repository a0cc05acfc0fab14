/*
 * Draws a check box cell from on and off images and answers hit tests for it. State, enabled and
 * hidden flags live in the cell; state chooses the image, enabled its opacity, and hidden
 * suppresses the drawing.
 */
#include "Foundation/TableViewCheckCell.h"

#include "Foundation/CellDrawing.h"

#include <QPainter>

#include <cmath>

namespace TableCellHit {

int buttonHitTest(const QPointF& point, const QRectF& frame)
{
    return frame.contains(point) ? ContentArea | TrackableArea : None;
}

} // namespace TableCellHit

// A copy takes the state and enabled flags but starts visible, whatever the source was. Code that
// clones a cell has to set hidden again afterwards.
TableViewCheckCell::TableViewCheckCell(const TableViewCheckCell& other)
    : m_hidden(false), m_state(other.m_state), m_enabled(other.m_enabled)
{}

TableViewCheckCell& TableViewCheckCell::operator=(const TableViewCheckCell& other)
{
    m_hidden = false;
    m_state = other.m_state;
    m_enabled = other.m_enabled;
    return *this;
}

std::unique_ptr<TableViewCheckCell> TableViewCheckCell::clone() const
{
    return std::make_unique<TableViewCheckCell>(*this);
}

std::unique_ptr<TableViewCheckCell> MGTableViewCheckCell::clone() const
{
    return std::make_unique<MGTableViewCheckCell>(*this);
}

QString TableViewCheckCell::sliceNameForState() const
{
    // The mixed state has no image of its own and shares the on image.
    return m_state != NSOffState ? onSliceName() : offSliceName();
}

QRectF TableViewCheckCell::imageRectForFrame(const QRectF& frame, const QSizeF& imageSize)
{
    // Dropping the fraction keeps the offset from the frame whole: a 16-point image in a 25-point
    // frame starts at 4, not 4.5. An image larger than the frame gets a negative offset, rounded
    // towards zero.
    return QRectF(frame.x() + std::trunc((frame.width() - imageSize.width()) / 2),
                  frame.y() + std::trunc((frame.height() - imageSize.height()) / 2), imageSize.width(),
                  imageSize.height());
}

void TableViewCheckCell::drawWithFrame(const QRectF& frame, QPainter& painter) const
{
    if (m_hidden)
        return;
    const QPixmap image = CellDrawing::sliceNamed(painter, sliceNameForState(), QStringLiteral("MainSlice"));
    if (image.isNull())
        return;
    painter.save();
    // Disabled cells draw at half opacity; the save and restore keep that from reaching whatever
    // the painter draws next.
    painter.setOpacity(m_enabled ? 1.0 : 0.5);
    painter.drawPixmap(imageRectForFrame(frame, image.deviceIndependentSize()).topLeft(), image);
    painter.restore();
}

int TableViewCheckCell::hitTest(const QPointF& point, const QRectF& frame) const
{
    // Hidden cells still answer like a plain button but leave out CheckArea, the flag
    // CheckCellDelegate needs to toggle.
    if (m_hidden)
        return TableCellHit::buttonHitTest(point, frame);
    if (frame.contains(point))
        return TableCellHit::TrackableArea | TableCellHit::CheckArea;
    return TableCellHit::buttonHitTest(point, frame) & ~TableCellHit::EditableTextArea;
}
