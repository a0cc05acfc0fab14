#pragma once

// Gallery sheets of the button family in each state: the skinned hover
// button in its numbered looks, the split and picture pop-ups with the zones
// a press is told apart by, and the buttons drawn from pictures.

#include "Sheets.h"

namespace Gallery {

QList<Sheet> buttonSheets();

} // namespace Gallery
