#pragma once

// The conversion itself: one media item, as trimmed and with its edits, into
// the output its parameter record asks for, through the one edit pipeline
// (a libavfilter graph built from the item). Runs synchronously: the calling
// thread decodes and filters, and a second thread that the conversion starts
// and joins before it returns encodes and writes. Several conversions may
// run in parallel.

#include "Tessarine/ConvertControl.h"
#include "Tessarine/OverlaySubtitles.h"

#include "Host/Result.h"

#include <QList>
#include <QString>

#include <functional>

namespace Pelliform {
class OY_MediaItem;
}

namespace Tessarine {

// done and total in seconds of output (as filtered, a few frames ahead of
// what is written); called from the thread that called convert.
using ProgressCallback = std::function<void(double doneSeconds, double totalSeconds)>;

class MediaConverter
{
public:
    // Converts `item` (its trim sections, or its children one after another
    // for a merged title) into `outputFile` with the parameters of its
    // encodeParam block: DVD MPEG-2 program stream ("mp2v"/"MP2A"/"mpg2"),
    // H.264/AAC in MOV ("H264"/"AAC "/"MOV ") or MP4 ("MP4 "), ... The item is
    // read, not changed. A cancelled conversion removes its output and answers
    // an error with code kCancelled. Error domain "Tessarine".
    // The item's watermark (and the subtitle events `subtitles` gives) are
    // burned into the pictures; a watermark picture that cannot be read
    // fails the conversion, naming the file and why.
    static Host::Result<void> convert(const Pelliform::OY_MediaItem& item, const QString& outputFile,
                                      ConvertControl& control, const ProgressCallback& progress);
    static Host::Result<void> convert(const Pelliform::OY_MediaItem& item, const QString& outputFile,
                                      ConvertControl& control, const ProgressCallback& progress,
                                      const SubtitleTrackFor& subtitles);

    // Converts an audio file to MP3 (48 kHz, 320 kbit/s unless the item's
    // block says otherwise), with the volume of the item's effect block.
    static Host::Result<void> convertToMP3(const Pelliform::OY_MediaItem& item, const QString& outputFile,
                                           ConvertControl& control, const ProgressCallback& progress);

    // Where each merged child of `item` begins in its DVD conversion, in
    // seconds from the start (the first 0): the children's kept lengths
    // added up, each start moved onto the output's picture grid. The DVD
    // conversion starts a closed GOP at each of these pictures, so a chapter
    // marked there begins with its own GOP. {0} for an item without children
    // or whose encode block does not ask for DVD video. Any thread.
    static QList<double> memberStartSeconds(const Pelliform::OY_MediaItem& item);

    static constexpr int kCancelled = 100;
};

} // namespace Tessarine
