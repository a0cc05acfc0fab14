#pragma once

// Text field cells that centre their text vertically in the field, and the
// category-row variant with its own fill and highlight colours. GUI thread.

#include "Foundation/TextFieldCell.h"

class MiddleTextFieldCell : public TextFieldCell
{
public:
    // The system's title rectangle moved down by half the free height
    // (bounds height less the text height) and shortened by as much; a text
    // taller than the bounds moves it up and makes it taller.
    QRectF titleRectForBounds(const TextFieldCellFrame& frame) const override;
    // None: no highlight colour is drawn.
    std::optional<QColor> highlightColorWithFrame() const { return std::nullopt; }
};

class MiddleCateTextFieldCell : public MiddleTextFieldCell
{
public:
    // Black text, as on a category row that is not highlighted.
    MiddleCateTextFieldCell();
    // Red (216, 0, 27) text while highlighted, black otherwise.
    void setHighlighted(bool value) override;
    // White while highlighted, grey 247 otherwise, over the frame grown by
    // one point at the top and the bottom.
    void drawWithFrame(QPainter& painter, const TextFieldCellFrame& frame) const override;
};
