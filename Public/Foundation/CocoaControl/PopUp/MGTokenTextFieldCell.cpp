/*
 * Paints a frameless line edit in layers: the cell's background first, then QLineEdit's text and
 * caret on a transparent base, and the focus ring last.
 */
#include "Foundation/MGTokenTextFieldCell.h"

#include "Foundation/CellDrawing.h"

#include <QPainter>

MGTokenTextField::MGTokenTextField(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    setTextMargins(4, 0, 4, 0);
    // The line edit draws its caret in the text colour.
    QPalette editPalette = palette();
    editPalette.setColor(QPalette::Base, Qt::transparent);
    editPalette.setColor(QPalette::Text, MGTokenTextFieldCell::insertionPointColor());
    setPalette(editPalette);
}

void MGTokenTextField::paintEvent(QPaintEvent* event)
{
    {
        // This painter must end before the base handler opens its own on the same widget.
        QPainter painter(this);
        m_cell.drawWithFrame(painter, QRectF(rect()));
    }
    QLineEdit::paintEvent(event);
    if (m_cell.drawsFocusRing() && CellDrawing::showsFocusRing(*this)) {
        QPainter painter(this);
        CellDrawing::drawFocusRing(painter, QRectF(rect()));
    }
}
