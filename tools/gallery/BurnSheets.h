#pragma once

// The gallery's sheet of the Burn page.

#include "Sheets.h"

namespace Gallery {

// "burnpage": the Burn page with a burner (disc target), with the DVD folder
// target, without any burner, and in one-click mode. 1x and 2x each.
QList<Sheet> burnSheets();

} // namespace Gallery
