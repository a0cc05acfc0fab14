#pragma once

// The gallery's sheet of the template news window.

#include "Sheets.h"

namespace Gallery {

// "templatenews": the notice as shipped (no page, no Learn More) and with a
// page (Learn More shown). 1x and 2x each.
QList<Sheet> templateNewsSheets();

} // namespace Gallery
