#pragma once

// The gallery's sheets of the background and frame editor.

#include "Sheets.h"

namespace Gallery {

// "menu-video-edit-video": a page background from a portion of a video;
// "menu-video-edit-picture": a page background from a picture;
// "menu-video-edit-frame-slideshow": a title frame showing its slideshow.
QList<Sheet> menuVideoEditSheets();

} // namespace Gallery
