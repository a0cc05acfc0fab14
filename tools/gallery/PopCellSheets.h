#pragma once

// The gallery's sheet of the picture-drawn pop-ups.

#include "Sheets.h"

namespace Gallery {

// "popcells": the custom pop-up (own and default pictures, title picture,
// title attributes, system drawn, disabled), the second pop-up, the arrow
// pop view (white, horizontal and vertical parts, a highlighted row) and the
// three-part button (normal, pressed, disabled). 1x and 2x each.
QList<Sheet> popCellSheets();

} // namespace Gallery
