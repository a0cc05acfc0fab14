#pragma once

// The gallery's sheet of the burn job window.

#include "Sheets.h"

namespace Gallery {

// "burnjob": the job window running, asking the cancel question, failed (the
// failure message and the failure window), finished (disc and folder
// targets) and counting down to shutdown. 1x and 2x each.
QList<Sheet> burnJobSheets();

} // namespace Gallery
