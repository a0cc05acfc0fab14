#pragma once

// The gallery's sheet of the import sheet.

#include "Sheets.h"

namespace Gallery {

// "importsheet": the import sheet before the first file, loading one file of
// several, analysing a disc and repairing damaged VOB files; 1x and 2x.
QList<Sheet> importSheets();

} // namespace Gallery
