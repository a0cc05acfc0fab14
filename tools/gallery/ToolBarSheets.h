#pragma once

// The gallery's sheets of the tool bar and the tip balloon.

#include "Sheets.h"

namespace Gallery {

// "toolbar": every arrangement in every state, the selected band, the dot and
// the main window's tabs; "tipballoon": the balloon's forms. 1x and 2x each.
QList<Sheet> toolBarSheets();

} // namespace Gallery
