/*
 * Draws a button-like table cell from named image slices and tracks a press on it. The cell's
 * flags pick the slice, and the slice's size in turn decides which part of the frame reacts to the
 * pointer. A press runs through continueTracking and ends with endTracking, which reports whether
 * to act.
 */
#include "Foundation/TGOperationCell.h"

#include "Foundation/CellDrawing.h"
#include "Foundation/TableViewCheckCell.h"
#include "Foundation/UIManager.h"

#include <QPainter>

QString TGOperationCell::currentSliceName() const
{
    // The order is a priority: disabled wins over hover, and hover over pressed. The pressed slice
    // therefore shows just when mouse-over is off.
    if (!m_enabled)
        return m_disableSliceName.isEmpty() ? m_normalSliceName : m_disableSliceName;
    if (m_mouseOver)
        return m_hoverSliceName;
    if (m_mouseDown)
        return m_downSliceName;
    return m_normalSliceName;
}

QRectF TGOperationCell::imageRectForFrame(const QRectF& frame, const QSizeF& sliceSize)
{
    return QRectF(QPointF(frame.x() + 5, frame.y() + (frame.height() - sliceSize.height()) / 2), sliceSize);
}

QRectF TGOperationCell::imageRectForFrame(const QRectF& frame) const
{
    const QPixmap slice = UIManager::sliceNamed(currentSliceName(), m_imageName);
    // A slice that is not found gives an empty rectangle, which contains no point, so such a cell
    // cannot be pressed.
    return slice.isNull() ? QRectF() : imageRectForFrame(frame, slice.deviceIndependentSize());
}

void TGOperationCell::drawWithFrame(const QRectF& frame, QPainter& painter) const
{
    if (m_hidden)
        return;
    const QPixmap slice = CellDrawing::sliceNamed(painter, currentSliceName(), m_imageName);
    if (!slice.isNull())
        painter.drawPixmap(imageRectForFrame(frame, slice.deviceIndependentSize()).topLeft(), slice);
}

int TGOperationCell::hitTest(const QPointF& point, const QRectF& frame) const
{
    if (imageRectForFrame(frame).contains(point))
        return TableCellHit::ContentArea | TableCellHit::TrackableArea;
    return frame.contains(point) ? TableCellHit::ContentArea : TableCellHit::None;
}

void TGOperationCell::continueTracking(const QPointF& point, const QRectF& frame)
{
    // Leaving the image does not clear the press; the flag stays set until endTracking.
    if (imageRectForFrame(frame).contains(point))
        m_mouseDown = true;
}

bool TGOperationCell::endTracking()
{
    // Read before the reset, so the answer survives and the next press starts from a clear flag.
    const bool acts = m_mouseDown;
    m_mouseDown = false;
    return acts;
}
