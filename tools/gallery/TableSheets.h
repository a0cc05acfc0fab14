#pragma once

// The gallery's sheet of the tables.

#include "Sheets.h"

namespace Gallery {

// "tables": header sections in both styles, pressed and sorted; a table with
// check boxes, row buttons (normal, hover), pictures with text, tokens and
// line cells, a selection and the playing marker; the bottom-line and
// striped variants; an empty table with its picture. 1x and 2x each.
QList<Sheet> tableSheets();

} // namespace Gallery
