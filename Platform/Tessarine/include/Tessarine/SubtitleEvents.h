#pragma once

// The subtitle events of one choice (a file or a stream of the media),
// read once, off the GUI thread, and drawn by the overlay composer.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

namespace Tessarine {

struct SubtitleEvent
{
    double start = 0; // seconds on the media's own time line
    double end = 0;
    QString text;     // plain text, lines split by '\n', markup removed; empty for a picture
    QImage bitmap;    // a picture subtitle (ARGB32 premultiplied); null for text
    QRect bitmapRect; // its place in the track's canvas pixels
};

struct SubtitleTrack
{
    std::vector<SubtitleEvent> events; // sorted by start
    QSize canvasSize;                  // pictures' reference size (a stream's); empty for text
};

} // namespace Tessarine
