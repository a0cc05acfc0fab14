#pragma once

// The gallery's sheet of the title list.

#include "Sheets.h"

#include "BrennowCode/MediaNode.h"

#include <QImage>

namespace Gallery {

// "sourcelist": a list with a video, a slideshow and an expanded group of
// two videos, the focus on the slideshow, with and without the insertion
// mark of a drag; the progress bar at the start, in the middle and
// disabled. 1x and 2x each.
QList<Sheet> sourceListSheets();

// The list sheets' drawn stand-in for a video frame: a sky over a hill.
QImage scenery(const QColor& sky, const QColor& hill);
// A video node over a media path under /media, without a file.
MediaNodeRef video(const QString& name, double seconds);

} // namespace Gallery
