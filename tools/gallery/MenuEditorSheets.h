#pragma once

// The gallery's sheet of the menu page editor.

#include "Sheets.h"

namespace Gallery {

// "menu-editor": the main and first title page of the first shipped template
// with frames, as the page editor shows them: nothing selected, the play
// button, a frame and a text focused, and a text being edited with the font
// box (1x and 2x).
QList<Sheet> menuEditorSheets();

} // namespace Gallery
