#pragma once

// The gallery's sheet of the pop-up and simple windows.

#include "Sheets.h"

namespace Gallery {

// "windows": the simple window's header (plain, titled, long title, dark),
// menu items (normal, hover, selected, disabled), the link label, a pop-up
// window's content, and the category list with a selected item, badges and a
// busy indicator. 1x and 2x each.
QList<Sheet> windowSheets();

} // namespace Gallery
