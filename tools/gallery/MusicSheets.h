#pragma once

// The gallery's sheets of the menu music dialog.

#include "Sheets.h"

namespace Gallery {

// "menu-music-none": no music; "menu-music-song": a shipped song chosen with
// a trim and a fade; "menu-music-playing": that song playing;
// "menu-music-volume": the volume pop-up open under its button.
QList<Sheet> musicSheets();

} // namespace Gallery
