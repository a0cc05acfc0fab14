/*
 * Plays a media item from an asked time, as pictures, sound or both. open makes an EditPipeline,
 * moves its start back onto a frame, settles picture size and sound format and builds the graph;
 * run then hands each frame to a receiver with its time in seconds. The two share m_start, where
 * the graph begins, and m_asked, where the caller wants to begin, and run cuts away what lies
 * between them. Static helpers convert between trimmed time and media time without an open
 * pipeline.
 */
#include "Tessarine/PreviewPipeline.h"
#include "TessarineErrors.h"

#include "EditPipeline.h"
#include "OutputProfile.h"

#include "Pelliform/FFmpegSupport.h"
#include "Pelliform/OY_MediaItem.h"
#include "Pelliform/OpenLimits.h"
#include "Pelliform/TrimSection.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Tessarine {

namespace {

constexpr int kPreviewSourceError = 2;

// Gives the nearest even number, never below 2, so that a size of zero still comes out positive.
// 853.3 gives 854, and 5 goes up to 6 because lround takes halves away from zero.
int even(double value)
{
    return std::max(2, int(std::lround(value / 2)) * 2);
}

struct Section
{
    double start;
    double end;
};

// The item's trim sections cut to the media, as the pipeline keeps them.
std::vector<Section> sectionsOf(const Pelliform::OY_MediaItem& item)
{
    std::vector<Section> sections;
    const double length = item.length();
    for (const auto& section : item.trimSections()) {
        if (!section)
            continue;
        const double start = std::max(0.0, section->start());
        // A length of zero or less counts as unknown and leaves the end uncut. In a 60 s item, a
        // section from -2 to 70 becomes 0 to 60.
        const double end = length > 0 ? std::min(section->end(), length) : section->end();
        // A section wholly past the end comes out with its end before its start (70 to 80 in 60 s
        // gives 70 to 60) and is dropped here, as is one of a millisecond or less.
        if (end - start > 0.001)
            sections.push_back({start, end});
    }
    return sections;
}

} // namespace

PreviewPipeline::PreviewPipeline() = default;
PreviewPipeline::~PreviewPipeline() = default;

Host::Result<std::unique_ptr<PreviewPipeline>> PreviewPipeline::open(const Pelliform::OY_MediaItem& item,
                                                                     const Options& options)
{
    return open(item, options, Pelliform::OpenLimits{});
}

Host::Result<std::unique_ptr<PreviewPipeline>> PreviewPipeline::open(const Pelliform::OY_MediaItem& item,
                                                                     const Options& options,
                                                                     const Pelliform::OpenLimits& limits)
{
    // A replacement sound that cannot be read leaves the media's own.
    auto opened = EditPipeline::open(item, limits, !options.trimmed, true);
    if (!opened)
        return opened.error();
    std::unique_ptr<PreviewPipeline> preview(new PreviewPipeline);
    preview->m_pipeline = std::move(opened).value();
    preview->m_soundNotice = preview->m_pipeline->soundNotice();
    EditPipeline& pipeline = *preview->m_pipeline;

    const double start = std::max(0.0, options.startSeconds);
    // The negated comparison also refuses a total that is not a number. An item of zero length
    // refuses even a start of 0.
    if (!(start < pipeline.totalSeconds()))
        return Host::makeError(kDomain, kPreviewSourceError,
                               QStringLiteral("%1 s is at or past the end (%2 s)")
                                   .arg(start)
                                   .arg(pipeline.totalSeconds()));
    // From the start of the frame showing at the asked start: the graph
    // counts time from its first frame, so it must begin on one.
    int rateNum = 0, rateDen = 1;
    pipeline.firstFrameRate(rateNum, rateDen);
    const double frame = options.video && rateNum > 0 ? double(rateDen) / rateNum : 0;
    // At 25 frames a second, 1.05 s is frame 26.25, so the graph starts at frame 26, 1.04 s. The
    // small addition keeps a start already on a frame from dropping to the one before when the
    // division falls just short. Sound alone, or an unknown rate, keeps the exact start.
    const double graphStart = frame > 0 ? std::floor(start / frame + 1e-6) * frame : start;
    pipeline.startAt(graphStart);
    preview->m_start = graphStart;
    preview->m_asked = start;

    PipelineFormat format;
    format.edited = options.edited;
    format.hasVideo = options.video && pipeline.anySourceHasVideo();
    format.hasAudio = options.audio && pipeline.anySourceHasAudio();
    if (!format.hasVideo && !format.hasAudio)
        return Host::makeError(kDomain, kPreviewSourceError, QStringLiteral("the media has nothing to show"));

    if (format.hasVideo) {
        int num = 0, den = 1;
        pipeline.firstFrameRate(num, den);
        if (num <= 0) {
            num = 25;
            den = 1;
        }
        format.frameRateNum = num;
        format.frameRateDen = den;
        format.pixelFormat = AV_PIX_FMT_BGRA;
        format.subtitles = options.subtitles;
        format.overlayFailuresAreErrors = false;
        // An explicit size wins over the box and is taken without regard to the picture's shape.
        if (options.width > 0 && options.height > 0) {
            format.width = even(options.width);
            format.height = even(options.height);
        } else {
            const EditPipeline::ShownPicture shown = pipeline.firstShownPicture();
            const double aspect = shown.displayAspect > 0 ? shown.displayAspect : 16.0 / 9.0;
            // The width follows from the display aspect, not from the stored width, so pixels that
            // are not square keep their shape: 720 by 576 shown at 16:9 becomes 1024 by 576.
            format.height = even(shown.height > 0 ? shown.height : 360);
            format.width = even(format.height * aspect);
            if (options.boxWidth > 0 && options.boxHeight > 0) {
                // The box replaces the size above, so the picture may grow as well as shrink. At
                // 16:9, a box of 1000 by 500 is the wider shape and gives 888 by 500; one of 800
                // by 600 gives 800 by 450.
                if (options.boxWidth >= options.boxHeight * aspect) {
                    format.height = even(options.boxHeight);
                    format.width = std::min(even(options.boxWidth), even(options.boxHeight * aspect));
                } else {
                    format.width = even(options.boxWidth);
                    format.height = std::min(even(options.boxHeight), even(options.boxWidth / aspect));
                }
            }
        }
        preview->m_width = format.width;
        preview->m_height = format.height;
        preview->m_frameRate = double(num) / den;
    }
    if (format.hasAudio) {
        // A channel count other than 1 means stereo. The samples must stay interleaved floats: run
        // cuts sound through data[0] alone, and SongReader reads it as float.
        format.sampleRate = std::clamp(options.sampleRate, 8'000, 192'000);
        format.channels = options.channels == 1 ? 1 : 2;
        format.sampleFormat = AV_SAMPLE_FMT_FLT;
    }

    const EditPipeline::ShownPicture shown = pipeline.firstShownPicture();
    preview->m_shown = QSize(shown.width, shown.height);
    // Every resize model fits the way a conversion fits it.
    OutputProfile profile;
    auto built = pipeline.build(format, profile);
    if (!built)
        return built.error();
    int num = 1, den = 1;
    pipeline.videoTimeBase(num, den);
    preview->m_videoTimeBase = double(num) / den;
    pipeline.audioTimeBase(num, den);
    preview->m_audioTimeBase = double(num) / den;
    preview->m_hasVideo = format.hasVideo;
    preview->m_hasAudio = format.hasAudio;
    return preview;
}

double PreviewPipeline::remainingSeconds() const
{
    return m_pipeline->totalSeconds();
}

// A frame is only lent to receive for the length of the call: held and cut frames are released
// afterwards. A receiver that keeps one must take its own reference or move the data out.
Host::Result<void> PreviewPipeline::run(ConvertControl& control, const Receiver& receive)
{
    constexpr double kSlack = 1e-6;
    // The latest picture before the asked start, given once the next one
    // lies past it.
    Pelliform::FramePtr held = Pelliform::makeFrame();
    double heldSeconds = 0;
    bool holding = false;
    auto result = m_pipeline->run(control, [&](AVFrame* frame, bool isVideo) -> Host::Result<void> {
        const double base = isVideo ? m_videoTimeBase : m_audioTimeBase;
        // Timestamps count from the graph's first frame, hence the added m_start; a frame without
        // one is placed there.
        const double seconds = m_start + (frame->pts == AV_NOPTS_VALUE ? 0.0 : frame->pts * base);
        if (!isVideo) {
            const double end = seconds + (frame->sample_rate > 0 ? double(frame->nb_samples) / frame->sample_rate : 0);
            if (end <= m_asked + kSlack)
                return {};
            const int skip = frame->sample_rate > 0 ? int(std::lround((m_asked - seconds) * frame->sample_rate)) : 0;
            // With 1.05 s asked and the graph at 1.04 s, a first chunk of 1024 samples at 48000 Hz
            // loses 480 and passes on 544, timed 1.05 s. A chunk that begins at or after the asked
            // start goes on whole.
            if (skip <= 0 || skip >= frame->nb_samples)
                return receive(frame, false, seconds);
            // Sound starts at the asked start, not at the frame before it.
            Pelliform::FramePtr tail = Pelliform::makeFrame();
            if (!tail)
                return Host::makeError(kDomain, kPreviewSourceError, QStringLiteral("out of memory"));
            tail->format = frame->format;
            tail->sample_rate = frame->sample_rate;
            tail->nb_samples = frame->nb_samples - skip;
            if (av_channel_layout_copy(&tail->ch_layout, &frame->ch_layout) < 0 ||
                av_frame_get_buffer(tail.get(), 0) < 0)
                return Host::makeError(kDomain, kPreviewSourceError, QStringLiteral("out of memory"));
            const int bytes = av_get_bytes_per_sample(AVSampleFormat(frame->format)) * frame->ch_layout.nb_channels;
            std::memcpy(tail->data[0], frame->data[0] + size_t(skip) * bytes, size_t(tail->nb_samples) * bytes);
            return receive(tail.get(), false, seconds + double(skip) / frame->sample_rate);
        }
        if (seconds < m_asked - kSlack) {
            // av_frame_move_ref overwrites its target, so the picture held before must be released
            // first or it would leak.
            av_frame_unref(held.get());
            av_frame_move_ref(held.get(), frame);
            heldSeconds = seconds;
            holding = true;
            return {};
        }
        if (holding) {
            holding = false;
            // With 1.05 s asked and frames at 1.04 and 1.08, the one at 1.04 is still showing and
            // goes first, under its own time. A frame right on the asked start makes the held one
            // needless.
            if (seconds > m_asked + kSlack) {
                auto given = receive(held.get(), true, heldSeconds);
                av_frame_unref(held.get());
                if (!given)
                    return given;
            }
            av_frame_unref(held.get());
        }
        return receive(frame, true, seconds);
    });
    // The pictures ended before the asked start was reached, so the last one is what shows there.
    // After a failed run it is not given.
    if (result && holding)
        return receive(held.get(), true, heldSeconds);
    return result;
}

QStringList PreviewPipeline::overlayWarnings() const
{
    return m_pipeline->overlayWarnings();
}

QSize PreviewPipeline::shownPictureSize(const Pelliform::OY_MediaItem& item)
{
    // Opens a pipeline just to ask for its first picture and closes it on return. Failure gives an
    // invalid QSize, not an error.
    auto opened = EditPipeline::open(item);
    if (!opened)
        return {};
    const EditPipeline::ShownPicture shown = opened.value()->firstShownPicture();
    return QSize(shown.width, shown.height);
}

// With sections 10 to 20 and 40 to 50, trimmed time 12 uses up the first ten seconds and lands at
// 42; exactly 10 already belongs to the second section and gives 40. Time past the end gives 50.
double PreviewPipeline::mediaSecondsAt(const Pelliform::OY_MediaItem& item, double virtualSeconds)
{
    const std::vector<Section> sections = sectionsOf(item);
    if (sections.empty())
        return virtualSeconds;
    double passed = 0;
    for (const Section& s : sections) {
        const double length = s.end - s.start;
        if (virtualSeconds < passed + length)
            return s.start + std::max(0.0, virtualSeconds - passed);
        passed += length;
    }
    return sections.back().end;
}

// With the same sections, media time 45 gives 15, a time in the gap such as 30 gives the join at
// 10, and one past the end gives 20. The walk stops at the first section that starts later, so it
// relies on rising order; sectionsOf keeps the item's order and does not sort.
double PreviewPipeline::virtualSecondsAt(const Pelliform::OY_MediaItem& item, double mediaSeconds)
{
    const std::vector<Section> sections = sectionsOf(item);
    if (sections.empty())
        return mediaSeconds;
    double passed = 0;
    for (const Section& s : sections) {
        if (mediaSeconds < s.start)
            return passed;
        if (mediaSeconds < s.end)
            return passed + mediaSeconds - s.start;
        passed += s.end - s.start;
    }
    return passed;
}

} // namespace Tessarine
