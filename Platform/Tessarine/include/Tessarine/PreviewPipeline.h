#pragma once

// What a player shows of a media item: the conversion's own edit pipeline
// (the same graph, so a previewed frame is the frame a conversion encodes
// there) with the player's sinks: BGRA pictures of a chosen size and packed
// float sound, from any position, the whole media or only its trim
// sections, edited or as the files hold them.
//
// One pipeline plays forward once from its start; a player seeks or picks up
// an edit by opening a new one at the position. Used by one thread at a time.

#include "Tessarine/ConvertControl.h"
#include "Tessarine/OverlaySubtitles.h"

#include "Host/Result.h"

#include <QSize>
#include <QStringList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

extern "C" {
struct AVFrame;
}

namespace Pelliform {
class OY_MediaItem;
struct OpenLimits;
} // namespace Pelliform

namespace Tessarine {

class EditPipeline;

class PreviewPipeline
{
public:
    struct Options
    {
        // Only the trim sections (virtual time); false: all of the media
        // (file time; a merged item's members one after another).
        bool trimmed = true;
        // Seconds of that time where the frames begin: the first picture is
        // the last one at or before it, sound starts there.
        double startSeconds = 0;
        // False: the source as it is, fitted into the frame.
        bool edited = true;
        bool video = true;
        bool audio = true;
        // Picture size in pixels (square); 0: the shown picture's own size,
        // or with a box, the largest size of its shape inside the box.
        int width = 0;
        int height = 0;
        int boxWidth = 0;
        int boxHeight = 0;
        int sampleRate = 48'000;
        int channels = 2;
        // Subtitles burned into the edited picture with the watermark (as a
        // conversion burns them); unset: none. A watermark picture that
        // cannot be read is left out, not an error: see overlayWarnings().
        SubtitleTrackFor subtitles;
    };

    ~PreviewPipeline();

    // Error domain "Tessarine": unreadable sources, nothing kept, a start at
    // or past the end, neither pictures nor sound to give.
    static Host::Result<std::unique_ptr<PreviewPipeline>> open(const Pelliform::OY_MediaItem& item,
                                                               const Options& options);
    static Host::Result<std::unique_ptr<PreviewPipeline>> open(const Pelliform::OY_MediaItem& item,
                                                               const Options& options,
                                                               const Pelliform::OpenLimits& limits);

    bool hasVideo() const { return m_hasVideo; }
    bool hasAudio() const { return m_hasAudio; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    double frameRate() const { return m_frameRate; }
    // Why the item's replacement sound is not heard (it could not be read),
    // empty when it is or there is none.
    QString soundNotice() const { return m_soundNotice; }
    // Seconds left from the start to the end.
    double remainingSeconds() const;

    // Every frame in order per stream: video AV_PIX_FMT_BGRA of width() x
    // height(), audio AV_SAMPLE_FMT_FLT interleaved. `seconds` is the frame's
    // time in the options' time line (start included). The frame is the
    // receiver's to take (av_frame_move_ref) or leave; the receiver may block.
    // An error from it, or a cancel of `control`, stops the run.
    using Receiver = std::function<Host::Result<void>(AVFrame* frame, bool isVideo, double seconds)>;
    Host::Result<void> run(ConvertControl& control, const Receiver& receive);

    // Why an overlay (a watermark picture, subtitle text) was left out.
    QStringList overlayWarnings() const;

    // The picture as the edits show it (after crop and turns), pixels; the
    // place rule's picture. Empty without video.
    QSize shownPictureSize() const { return m_shown; }
    // The same without a run: opens the item's first source. Any thread.
    static QSize shownPictureSize(const Pelliform::OY_MediaItem& item);

    // Where a time of the trimmed time line lies in the media and back, over
    // the item's trim sections (cut to the media); outside every section the
    // nearest section's edge. Without sections both are the identity.
    static double mediaSecondsAt(const Pelliform::OY_MediaItem& item, double virtualSeconds);
    static double virtualSecondsAt(const Pelliform::OY_MediaItem& item, double mediaSeconds);

private:
    PreviewPipeline();

    std::unique_ptr<EditPipeline> m_pipeline;
    double m_start = 0;     // where the graph starts: a frame before the asked start
    double m_asked = 0;     // the asked start
    bool m_hasVideo = false;
    bool m_hasAudio = false;
    int m_width = 0;
    int m_height = 0;
    QSize m_shown;
    double m_frameRate = 0;
    double m_videoTimeBase = 0;
    double m_audioTimeBase = 0;
    QString m_soundNotice;
};

} // namespace Tessarine
