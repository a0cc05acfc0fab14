#pragma once

// The gallery's sheet of the trim bar.

#include "Sheets.h"

namespace Gallery {

// "trim-bar": the trim bar at rest, editing, with each handle and the knob
// dragged (time texts shown), a handle's texts at the bar's edges, and the
// light track of style 1. 1x and 2x each.
QList<Sheet> trimBarSheets();

} // namespace Gallery
