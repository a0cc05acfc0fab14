#pragma once

// Measuring and drawing of control titles (styled text) with QTextLayout:
// one line at its natural size, or wrapped into a box and clipped to it.
// Runs without a font or colour take the control's.

#include "Foundation/NSAttributedString.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace TitleText {

// DejaVu Sans, 12 pixels: the body type of every control.
QFont defaultFont();

// The one-line size of the text; zero for empty text.
QSizeF size(const NSAttributedString& text, const QFont& font);

// Draws the text with its top left at rect's (painter coordinates); with
// wrap, lines are broken at rect's width, aligned as the text's first run
// says (centred without one), and clipped to rect.
void draw(QPainter& painter, const NSAttributedString& text, const QRectF& rect, const QFont& font,
          const QColor& color, bool wrap);

} // namespace TitleText
