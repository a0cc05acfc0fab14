#pragma once

// The gallery's sheet of the skinned scrollers.

#include "Sheets.h"

namespace Gallery {

// "scrollers": every scroller in each of its looks and knob states, upright
// and across, at 1x and 2x.
QList<Sheet> scrollerSheets();

} // namespace Gallery
