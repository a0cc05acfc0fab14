#pragma once

// The subtitle tracks a player burns in, read once per choice. A choice is
// the item's subtitle file (path, character set, size and time of change)
// or its selected stream (media file, title, position): each new one is
// read on a thread of the cache's own, so a seek or an edit that restarts a
// player's run neither reads it again nor loses a read under way.
//
// Thread-safe. The cache may go while a track it gave is still in use.

#include "Tessarine/OverlaySubtitles.h"
#include "Tessarine/SubtitleEvents.h"

#include "Host/Result.h"

#include <QString>

#include <functional>
#include <memory>

namespace Pelliform {
class OY_MediaItem;
}

namespace Tessarine {

class SubtitleTrackCache
{
public:
    SubtitleTrackCache();
    // Gives up a read under way and waits for its thread.
    ~SubtitleTrackCache();
    SubtitleTrackCache(const SubtitleTrackCache&) = delete;
    SubtitleTrackCache& operator=(const SubtitleTrackCache&) = delete;

    // Any thread. The track of the item's choice (empty when it chooses
    // none), waiting for its read; `isCancelled` is asked while waiting and
    // a cancel answers an error (the read goes on for the next caller). A
    // choice that cannot be read answers the reader's error (file and why)
    // every time, without reading it again.
    Host::Result<std::shared_ptr<const SubtitleTrack>>
    trackFor(const Pelliform::OY_MediaItem& item, const std::function<bool()>& isCancelled = {});

    // Any thread: the read of the item's choice starts now, if not done.
    void prepare(const Pelliform::OY_MediaItem& item);

    // What a lenient graph asks (a player's): the track, or null when it
    // cannot be read, with `failed` told the reason (on the asking thread).
    // The function keeps the cache's reads alive, not the cache.
    SubtitleTrackFor lenientTracks(std::function<void(const QString& reason)> failed,
                                   std::function<bool()> isCancelled = {}) const;

    // The choice as a key: equal keys name the same subtitles. Empty: none.
    static QString choiceKey(const Pelliform::OY_MediaItem& item);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace Tessarine
