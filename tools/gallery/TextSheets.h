#pragma once

// The gallery's sheets of the text fields and the drop-down edit menu.

#include "Sheets.h"

namespace Gallery {

// "textfields": each text cell empty, with text, with a placeholder and
// disabled; the category cell highlighted; the search field with and
// without text. "editmenu": the menu with plain, highlighted, selected,
// disabled and separator rows, and a size-based menu. 1x and 2x each.
QList<Sheet> textSheets();

} // namespace Gallery
