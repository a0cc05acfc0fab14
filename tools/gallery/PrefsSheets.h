#pragma once

// The gallery's sheets of the shell's small windows.

#include "Sheets.h"

namespace Gallery {

// "preferences-general", "preferences-update": the preferences window on each
// tab (decoder switch on, so its tip shows). "about": the about box.
// "copysheet": the file copy's progress sheet at two thirds. "promotion": the
// campaign window at its own size.
QList<Sheet> prefsSheets();

} // namespace Gallery
