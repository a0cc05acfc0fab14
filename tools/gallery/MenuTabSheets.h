#pragma once

// The gallery's sheet of the Menu tab.

#include "Sheets.h"

namespace Gallery {

// "menu-tab": the Menu tab at the main window's smallest body over the
// shipped templates and six slideshow titles: all templates, one category,
// 4:3, the button and frame style browsers, a template still to download
// (veiled), and the disc without menu.
QList<Sheet> menuTabSheets();

} // namespace Gallery
