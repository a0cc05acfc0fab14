#pragma once

// The gallery's sheet of the pull-down buttons.

#include "Sheets.h"

namespace Gallery {

// "pulldowns": the pull-down button in its built-in look and the numbered
// looks, normal, hovered, pressed and disabled; the icon styles; without
// arrow, icon only and with a truncated title; the open styled menu. 1x and 2x each.
QList<Sheet> pullDownSheets();

} // namespace Gallery
