/*
 * Draws a text field cell as its background image stretched over the bounds, or falls back to the
 * base class drawing when no image is set.
 */
#include "Foundation/CustomTextFieldCell.h"

#include <QPainter>

void CustomTextFieldCell::drawWithFrame(QPainter& painter, const TextFieldCellFrame& frame) const
{
    if (m_backgroundImg.isNull()) {
        TextFieldCell::drawWithFrame(painter, frame);
        return;
    }
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawPixmap(frame.bounds, m_backgroundImg, QRectF(m_backgroundImg.rect()));
    painter.restore();
}
