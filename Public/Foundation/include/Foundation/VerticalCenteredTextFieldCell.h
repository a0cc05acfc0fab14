#pragma once

// Text field cells that centre the line in a taller field: by the drawing
// rectangle (VerticalCenteredTextFieldCell and its skinned descendants) or
// by the editor's frame while the text is edited (VerticallyCenteredTextFieldCell).
// GUI thread.

#include "Foundation/TextFieldCell.h"

class VerticalCenteredTextFieldCell : public TextFieldCell
{
public:
    // The system's drawing rectangle, cut to the line's natural height and
    // moved down by half the difference when it is taller.
    QRectF drawingRectForBounds(const TextFieldCellFrame& frame) const override;
};

// A grey (49) caret.
class InsertionTextFieldCell : public VerticalCenteredTextFieldCell
{
public:
    void setUpFieldEditorAttributes(FieldEditorAttributes& attributes) const override;
};

class VerticallyCenteredTextFieldCell : public TextFieldCell
{
public:
    // The frame inset at the top and the bottom by half (whole points) the
    // height the measured value leaves free; a value that is not empty is
    // moved up by half its leading.
    QRectF adjustedFrameToVerticallyCenterText(const TextFieldCellFrame& frame) const;
    // While edited: the adjusted frame.
    QRectF textRect(const TextFieldCellFrame& frame) const override;
    void setUpFieldEditorAttributes(FieldEditorAttributes& attributes) const override;

    QColor insertionPointColor() const { return m_insertionPointColor; }
    // Takes effect at the next editing (CellTextField::updateFromCell).
    void setInsertionPointColor(const QColor& color) { m_insertionPointColor = color; }

private:
    QColor m_insertionPointColor{Qt::black};
};
