#pragma once

// Measuring and vertically centred drawing of styled text. Text is laid out
// paragraph by paragraph with QTextLayout, wrapped at word boundaries (a word
// longer than the line is broken anywhere), never hyphenated; a box takes the
// lines that fit whole. Text without a font uses DejaVu Sans 12, without a
// colour black. GUI thread (fonts).

#include "Foundation/NSAttributedString.h"

#include <QRectF>
#include <QSizeF>

class QPainter;

namespace NSAttributedStringCenteredDrawing {

// The size of the lines laid out in a box of that size; an empty last
// paragraph (text ending in a line break) adds no height. Zero for empty text.
QSizeF sizeForWidth(const NSAttributedString& text, float width, float height);
// Heights and widths with the other dimension unbounded.
float heightForWidth(const NSAttributedString& text, float width);
float widthForHeight(const NSAttributedString& text, float height);

// Lays the text out in the rectangle's size and draws it with its top at
// rect.y() + rect.height() / 2 - heightForWidth(rect.width()) / 2 (y grows
// downwards, as on the painter).
void drawCenteredVerticallyInRect(const NSAttributedString& text, QPainter& painter, const QRectF& rect);

} // namespace NSAttributedStringCenteredDrawing
