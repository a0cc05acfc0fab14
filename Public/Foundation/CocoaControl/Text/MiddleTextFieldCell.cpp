/*
 * Places a cell's title line in the middle of its bounds, and adds a variant whose text and
 * background colours follow the highlight.
 */
#include "Foundation/MiddleTextFieldCell.h"

#include <QPainter>

QRectF MiddleTextFieldCell::titleRectForBounds(const TextFieldCellFrame& frame) const
{
    QRectF rect = TextFieldCell::titleRectForBounds(frame);
    // Bounds 30 high with a 14 high line give a shift of 8; taking it off the height keeps the
    // bottom edge of a full-height rectangle in place.
    const double shift = (frame.bounds.height() - lineHeight(frame.font)) / 2;
    rect.moveTop(frame.bounds.y() + shift);
    rect.setHeight(rect.height() - shift);
    return rect;
}

MiddleCateTextFieldCell::MiddleCateTextFieldCell()
{
    setTextColor(Qt::black);
}

void MiddleCateTextFieldCell::setHighlighted(bool value)
{
    setTextColor(value ? QColor(216, 0, 27) : QColor(Qt::black));
    MiddleTextFieldCell::setHighlighted(value);
}

void MiddleCateTextFieldCell::drawWithFrame(QPainter& painter, const TextFieldCellFrame& frame) const
{
    painter.fillRect(frame.bounds.adjusted(0, -1, 0, 1),
                     isHighlighted() ? QColor(Qt::white) : QColor(247, 247, 247));
    MiddleTextFieldCell::drawWithFrame(painter, frame);
}
