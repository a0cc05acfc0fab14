#pragma once

// The gallery's sheet of the sliders.

#include "Sheets.h"

namespace Gallery {

// "sliders": the skinned slider in its default look and both house styles,
// pressed, disabled and with ticks; the plain slider; the position
// bar at start, middle and end. 1x and 2x each.
QList<Sheet> sliderSheets();

} // namespace Gallery
