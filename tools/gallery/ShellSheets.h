#pragma once

// The gallery's sheets of the application shell.

#include "Sheets.h"

namespace Gallery {

// "guide": the start guide. "mainwindow-<tab>": the main window on each of
// its five tabs with a one-title project. "capacitybar": the capacity bar
// empty, half full, full and in minutes. 1x and 2x.
QList<Sheet> shellSheets();

} // namespace Gallery
