#pragma once

// How the one edit pipeline gets the subtitle events it burns into the
// pictures of an item: the caller answers per source item (a merged title
// asks for each member), with the track read once for the item's choice.

#include <functional>
#include <memory>

namespace Pelliform {
class OY_MediaItem;
}

namespace Tessarine {

struct SubtitleTrack;

// Called on the thread that builds the graph (a converter's or player's
// worker), once per source item; null: no subtitles for that item. The
// track is shared read-only while the graph runs.
using SubtitleTrackFor =
    std::function<std::shared_ptr<const SubtitleTrack>(const Pelliform::OY_MediaItem& item)>;

} // namespace Tessarine
