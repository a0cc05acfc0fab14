#pragma once

// The one edit pipeline: a libavfilter graph built from a media item. Every
// kept piece (a trim section of the item, or of each merged child in turn)
// is one graph input with its own chain (trim, deinterlace, rotation, crop,
// picture adjustments, fit into the output frame, overlay; resampling to the output
// rate and layout, volume); a concat joins them, and the output's frame rate
// and pixel format follow. The sinks are the caller's: the converter
// encodes what comes out, a player could show it.
//
// Filter options are set through av_opt_set* from numbers (and a few fixed
// names); no path or user text ever reaches the graph: a piece's watermark
// and subtitles are painted into an RGBA canvas (OverlayComposer) that the
// pipeline feeds to an overlay after the fit into the frame, one canvas per
// change, ahead of the pictures. Sources are local files only.
//
// Internal to Tessarine. Used by one thread at a time (the converting one).

#include "OutputProfile.h"
#include "Tessarine/ConvertControl.h"
#include "Tessarine/OverlaySubtitles.h"

#include "Pelliform/OpenLimits.h"

#include "Host/Result.h"

#include <QStringList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
struct AVFilterContext;
struct AVFilterGraph;
struct AVFrame;
}

namespace Pelliform {
class OY_MediaItem;
}

namespace Tessarine {

// What the sinks give: picture size, pixel shape, frame rate and pixel
// format; sample rate, channels and sample format (AVPixelFormat /
// AVSampleFormat values).
struct PipelineFormat
{
    bool hasVideo = true;
    int width = 0;
    int height = 0;
    int sampleAspectNum = 1;
    int sampleAspectDen = 1;
    int frameRateNum = 25;
    int frameRateDen = 1;
    int pixelFormat = 0;

    bool hasAudio = true;
    int sampleRate = 48'000;
    int channels = 2;
    int sampleFormat = 0;

    // The subtitle events drawn over a source item's pictures (with the
    // watermark, by the overlay composer); unset or null: none. Asked once
    // per item while the graph is built.
    SubtitleTrackFor subtitles;
    // A watermark picture that cannot be read fails the build (a
    // conversion); false: it is left out and the reason kept in
    // overlayWarnings() (a player shows the picture without it).
    bool overlayFailuresAreErrors = true;

    // False: the pictures and sound as the files hold them, fitted into the
    // frame (no crop, turns, flips, adjustments, deinterlacing, overlay or
    // volume); what a player shows beside the edited picture.
    bool edited = true;
};

class EditPipeline
{
public:
    ~EditPipeline();

    // Opens the item's sources (the item's file, or each merged child's) and
    // plans the kept pieces. Fails with a clear message for a source that
    // cannot be read or has nothing to convert. The item must outlive the
    // pipeline and stay unchanged while it runs. `limits` bounds the opening
    // of each source.
    // `wholeMedia` keeps all of every source, trim sections or not.
    // A piece whose sound is replaced (bKeepOriginalAudio 0) reads the
    // replacement file's sound on its own time line, cut by the same trims,
    // silence past its end. A replacement that cannot be read fails the open
    // naming file and reason, unless `soundFileOptional` (a player): then
    // the piece keeps its own sound and soundNotice() says why.
    static Host::Result<std::unique_ptr<EditPipeline>> open(const Pelliform::OY_MediaItem& item,
                                                            const Pelliform::OpenLimits& limits = {},
                                                            bool wholeMedia = false,
                                                            bool soundFileOptional = false);
    // Why a replacement sound was left out (lines), empty when none was.
    QString soundNotice() const { return m_soundNotice; }

    // Drops the first `seconds` of the output (before build): the pieces
    // before go, the one the time falls in starts there. At or past the end
    // nothing is left and build fails.
    void startAt(double seconds);

    // Seconds the output lasts: the kept lengths added up.
    double totalSeconds() const { return m_totalSeconds; }
    bool anySourceHasVideo() const;
    bool anySourceHasAudio() const;
    // A picture as it will be shown (rotation and crop applied): width,
    // height (pixels) and display aspect.
    struct ShownPicture
    {
        int width = 0;
        int height = 0;
        double displayAspect = 0;
    };
    // The first video source's picture; all 0 without video.
    ShownPicture firstShownPicture() const;
    // Frame rate of the first video source; 0/1 when unknown.
    void firstFrameRate(int& num, int& den) const;

    // Builds and configures the graph for the given output. `profile` gives
    // how pictures fit the frame. Once.
    Host::Result<void> build(const PipelineFormat& format, const OutputProfile& profile);

    // Time bases of the sinks' frames (valid after build).
    void videoTimeBase(int& num, int& den) const;
    void audioTimeBase(int& num, int& den) const;
    // Makes the audio sink give frames of exactly `samples` (an encoder's
    // frame size); the last one may be shorter.
    void setAudioFrameSize(int samples);

    // Receives every frame the sinks give, in order per stream; the frame is
    // the receiver's to take (av_frame_move_ref) or leave. An error stops
    // the run.
    using FrameReceiver = std::function<Host::Result<void>(AVFrame* frame, bool isVideo)>;

    // Decodes every piece in turn through the graph to the end. Asks
    // `control` between packets; a cancel answers an error with
    // MediaConverter::kCancelled.
    Host::Result<void> run(ConvertControl& control, const FrameReceiver& receive);

    // Why an overlay was left out of a lenient build (see PipelineFormat).
    const QStringList& overlayWarnings() const { return m_overlayWarnings; }

    struct Source;
    struct Segment;

private:
    EditPipeline();
    Host::Result<void> drain(const FrameReceiver& receive, bool& finished);
    Host::Result<void> runSegment(Segment& segment, ConvertControl& control, const FrameReceiver& receive);
    Host::Result<void> feedOverlay(Segment& segment, int64_t framePts, AVRational timeBase);
    Host::Result<void> endOverlay(Segment& segment);

    std::vector<std::unique_ptr<Source>> m_sources;
    std::vector<Segment> m_segments;
    double m_totalSeconds = 0;
    QStringList m_overlayWarnings;
    QString m_soundNotice;
    struct Graph;
    std::unique_ptr<Graph> m_graph;
};

} // namespace Tessarine
