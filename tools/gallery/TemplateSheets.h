#pragma once

// The gallery's contact sheets of the shipped menu templates.

#include "Sheets.h"

namespace Gallery {

// "templates-16x9", "templates-4x3": for every template of the catalogue, in
// its order, the ratio's thumbnail, the first page as the menu step builds
// it for seven fixture titles, and the first title page after a main page.
QList<Sheet> templateSheets();

} // namespace Gallery
