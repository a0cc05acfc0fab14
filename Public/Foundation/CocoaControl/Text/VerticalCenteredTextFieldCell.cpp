/*
 * Centres a line of text vertically in its cell, in two ways. The first shrinks the drawing
 * rectangle to the line height, and the second adjusts the whole bounds and does so only during
 * editing. Both families also choose a caret colour for the editor.
 */
#include "Foundation/VerticalCenteredTextFieldCell.h"

#include <QFontMetricsF>

#include <cmath>

QRectF VerticalCenteredTextFieldCell::drawingRectForBounds(const TextFieldCellFrame& frame) const
{
    QRectF rect = TextFieldCell::drawingRectForBounds(frame);
    const double natural = lineHeight(frame.font);
    // The difference is taken in single precision, as the stored geometry is.
    const float difference = static_cast<float>(rect.height() - natural);
    if (difference > 0) {
        rect.setHeight(natural);
        rect.moveTop(rect.top() + difference / 2);
    }
    return rect;
}

void InsertionTextFieldCell::setUpFieldEditorAttributes(FieldEditorAttributes& attributes) const
{
    VerticalCenteredTextFieldCell::setUpFieldEditorAttributes(attributes);
    attributes.insertionPointColor = QColor(49, 49, 49);
}

QRectF
VerticallyCenteredTextFieldCell::adjustedFrameToVerticallyCenterText(const TextFieldCellFrame& frame) const
{
    const QFontMetricsF metrics(frame.font);
    const double measured = frame.text.isEmpty() ? 0 : lineHeight(frame.font);
    // Bounds 25 high and a 14 high line give 5, leaving a rectangle 15 high. Empty text counts as
    // height 0, so the rectangle shrinks to about the middle line.
    const double dy = std::floor((frame.bounds.height() - measured) / 2);
    QRectF rect = frame.bounds.adjusted(0, dy, 0, -dy);
    // Line spacing includes the leading, so the text goes up by half of it: spacing 16, ascent 11
    // and descent 3 move it by 1.
    if (!frame.text.isEmpty())
        rect.translate(0, -(measured - (std::abs(metrics.descent()) + metrics.ascent())) / 2);
    return rect;
}

QRectF VerticallyCenteredTextFieldCell::textRect(const TextFieldCellFrame& frame) const
{
    return frame.editing ? adjustedFrameToVerticallyCenterText(frame) : TextFieldCell::textRect(frame);
}

void VerticallyCenteredTextFieldCell::setUpFieldEditorAttributes(FieldEditorAttributes& attributes) const
{
    TextFieldCell::setUpFieldEditorAttributes(attributes);
    attributes.insertionPointColor = m_insertionPointColor;
}
