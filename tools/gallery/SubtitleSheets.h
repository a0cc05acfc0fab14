#pragma once

// The gallery's sheet of the subtitle loader's controls.

#include "Sheets.h"

namespace Gallery {

// "subtitles": the encoding pop-up and the subtitle pop-up, normal and
// disabled, a long title cut in the middle, the open
// encoding menu and the file panel's encoding accessory. 1x and 2x each.
QList<Sheet> subtitleSheets();

} // namespace Gallery
