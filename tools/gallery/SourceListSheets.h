#pragma once

// The gallery's sheet of the title list.

#include "Sheets.h"

namespace Gallery {

// "sourcelist": a list with a video, a slideshow and an expanded group of
// two videos, the focus on the slideshow, with and without the insertion
// mark of a drag; the progress bar at the start, in the middle and
// disabled. 1x and 2x each.
QList<Sheet> sourceListSheets();

} // namespace Gallery
