#pragma once

// The gallery's sheet of the source page.

#include "Sheets.h"

namespace Gallery {

// "sourcepage": the page with titles (a video, a slideshow, an expanded group
// of two videos, the focus on the video and a drop mark inside the group),
// and the empty page under its guide view. 1x and 2x each.
QList<Sheet> sourcePageSheets();

} // namespace Gallery
