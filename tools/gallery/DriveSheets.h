#pragma once

// The gallery's sheet of the disc windows.

#include "Sheets.h"

namespace Gallery {

// "drivepanels": the auto-load panel (project chosen, copy chosen with its
// content box hidden, OK focused) and the commercial-DVD notice (unticked,
// ticked). 1x and 2x each.
QList<Sheet> driveSheets();

} // namespace Gallery
