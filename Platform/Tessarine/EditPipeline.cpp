/*
 * Turns a media item, or the children of a group, into one continuous run of pictures and sound in
 * a single output format. open() opens the files and cuts them into an ordered list of segments,
 * startAt() may drop time from the front of that list, build() makes one FFmpeg filter graph with
 * a chain per segment joined by concat, and run() decodes the segments in order, feeds the graph
 * and hands finished frames to a receiver. The calls must come in that order, since the graph's
 * inputs are tied to the segments.
 */
#include "EditPipeline.h"
#include "OverlayComposer.h"
#include "TessarineErrors.h"

#include "Tessarine/EffectTable.h"
#include "Tessarine/MediaConverter.h"

#include "Pelliform/FFmpegSupport.h"
#include "Pelliform/OY_MediaItem.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <QByteArray>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>

namespace Tessarine {

namespace {

constexpr int kSourceError = 2;
constexpr int kPipelineError = 3;

Host::Error pipelineError(const QString& what, int rc)
{
    return Host::makeError(kDomain, kPipelineError,
                           QStringLiteral("%1: %2").arg(what, Pelliform::errorText(rc)));
}

QByteArray num(int64_t value)
{
    return QByteArray::number(qlonglong(value));
}

// A ratio as an expression of integers: option parsers read decimals with
// the C library, which follows the process's numeric locale.
QByteArray ratio(int64_t numerator, int64_t denominator)
{
    return num(numerator) + '/' + num(denominator);
}

// Rounds to the nearest unit of FFmpeg's AV_TIME_BASE. The value must be finite, as llround() has
// no defined result for infinity; that is why an open segment end is tested before it comes here.
int64_t microseconds(double seconds)
{
    return int64_t(std::llround(seconds * 1e6));
}

// Sizes are kept even because 4:2:0 pictures hold one colour sample for two pixels each way. 405
// gives 202.5, rounded to 203 and doubled to 406; the floor of 2 keeps a very flat picture from
// vanishing.
int evenNear(double value)
{
    return std::max(2, int(std::lround(value / 2)) * 2);
}

struct FilterGraphFree
{
    // avfilter_graph_free() wants the address of a pointer so that it can null it; the by-value
    // parameter serves for that. It also frees the graph's filters, so the AVFilterContext
    // pointers kept in Segment and Graph are borrowed.
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};

using Option = std::pair<const char*, std::variant<int64_t, QByteArray>>;

} // namespace

// One opened file with its decoders.
struct EditPipeline::Source
{
    // Borrowed: the item, and a group's children, must outlive the pipeline, because build() and
    // firstShownPicture() still read their settings.
    const Pelliform::OY_MediaItem* item = nullptr;
    QString path;
    Pelliform::FormatContextPtr input;
    int videoStream = -1;
    int audioStream = -1;
    Pelliform::CodecContextPtr videoDecoder;
    Pelliform::CodecContextPtr audioDecoder;
    int64_t startMicroseconds = 0; // the file's first time stamp
    int displayRotation = 0;       // clockwise degrees the player turns the coded picture
    // Set once a segment has read the file. Later segments of the same source then have to seek
    // and flush the decoders, even when they start at 0.
    bool wasRead = false;

    // The sound that replaces the file's own (bKeepOriginalAudio 0), read on
    // the media's time line: its second 0 is the media's.
    QString soundPath;
    Pelliform::FormatContextPtr soundInput;
    int soundStream = -1;
    Pelliform::CodecContextPtr soundDecoder;
    int64_t soundStartMicroseconds = 0;
    bool soundWasRead = false;
};

// One kept stretch of a source; the order in m_segments is the order of the output. build() fills
// in the filter inputs and the overlay, runSegment() feeds them and advances the overlay's
// bookkeeping. start and end are in the media's own seconds, while the graph starts each piece
// again at 0.
struct EditPipeline::Segment
{
    // Points at an object held by m_sources through a unique_ptr, so it stays valid while that
    // vector grows. Several segments may share one source.
    Source* source = nullptr;
    double start = 0;                                     // seconds of the media
    double end = std::numeric_limits<double>::infinity(); // seconds of the media
    // Generated black and silence last exactly this long, and the sum over the segments limits the
    // whole output.
    double length = 0;                                    // kept seconds
    AVFilterContext* videoInput = nullptr;                // null: no decoded picture feeds it
    AVFilterContext* audioInput = nullptr;

    // The overlay over the piece's pictures; null: none. Its canvases go in
    // ahead of the pictures, one per change, on the pictures' time line.
    std::shared_ptr<OverlayComposer> overlay;
    AVFilterContext* overlayInput = nullptr;
    int64_t keptFromPts = INT64_MIN;        // the first picture time the trim keeps (stream base)
    int64_t overlayOrigin = AV_NOPTS_VALUE; // the first kept picture's time: the graph's 0 there
    // Time of the newest canvas given, counted from overlayOrigin; AV_NOPTS_VALUE until there is
    // one. Canvas times must keep growing past it.
    int64_t overlayLastPts = AV_NOPTS_VALUE;
    double overlayNext = 0; // media seconds of the next canvas to give
    // Set when no more canvases will come, so the input is closed once even though both
    // feedOverlay() and runSegment() may ask for it.
    bool overlayClosed = false;
    bool soundReplaced = false; // the audio input takes the source's replacement sound
};

// The filter graph and the state shared while it is built and run. A failing helper notes the
// cause in rcError and failedFilter and gives null, which later calls pass along; build() can thus
// string filters together without testing each step and look at rcError at the end.
struct EditPipeline::Graph
{
    std::unique_ptr<AVFilterGraph, FilterGraphFree> graph;
    AVFilterContext* videoSink = nullptr;
    AVFilterContext* audioSink = nullptr;
    bool videoFinished = false;
    bool audioFinished = false;
    Pelliform::FramePtr frame;
    int rcError = 0;
    QString failedFilter;
    int instances = 0;

    // Instance names keep the graph's logs and dumps readable.
    AVFilterContext* alloc(const char* name)
    {
        const AVFilter* filter = avfilter_get_by_name(name);
        if (!filter)
            return nullptr;
        const QByteArray instance = QByteArray(name) + '_' + QByteArray::number(++instances);
        return avfilter_graph_alloc_filter(graph.get(), filter, instance.constData());
    }

    // A filter with its options set before it is initialised.
    AVFilterContext* make(const char* name, std::initializer_list<Option> options)
    {
        if (rcError < 0)
            return nullptr;
        AVFilterContext* ctx = alloc(name);
        if (!ctx) {
            rcError = AVERROR_FILTER_NOT_FOUND;
            failedFilter = QString::fromLatin1(name);
            return nullptr;
        }
        // Options live in the filter's private part, which the option functions reach through
        // AV_OPT_SEARCH_CHILDREN. They must be set before init(), because filters commonly read
        // them just once, there.
        for (const auto& [key, value] : options) {
            int rc = 0;
            if (const auto* i = std::get_if<int64_t>(&value))
                rc = av_opt_set_int(ctx, key, *i, AV_OPT_SEARCH_CHILDREN);
            else
                rc = av_opt_set(ctx, key, std::get<QByteArray>(value).constData(), AV_OPT_SEARCH_CHILDREN);
            if (rc < 0) {
                rcError = rc;
                failedFilter =
                    QStringLiteral("%1 %2").arg(QString::fromLatin1(name), QString::fromLatin1(key));
                return nullptr;
            }
        }
        return init(ctx, name);
    }

    AVFilterContext* init(AVFilterContext* ctx, const char* name)
    {
        const int rc = avfilter_init_str(ctx, nullptr);
        if (rc < 0) {
            rcError = rc;
            failedFilter = QString::fromLatin1(name);
            return nullptr;
        }
        return ctx;
    }

    // Appends `next` to the chain ending at `last`.
    AVFilterContext* chain(AVFilterContext* last, AVFilterContext* next)
    {
        if (!last || !next)
            return nullptr;
        // Joins first output to first input. Filters with several inputs, overlay and concat, are
        // linked by hand in build().
        const int rc = avfilter_link(last, 0, next, 0);
        if (rc < 0) {
            rcError = rc;
            failedFilter = QStringLiteral("link");
            return nullptr;
        }
        return next;
    }

    AVFilterContext* then(AVFilterContext* last, const char* name, std::initializer_list<Option> options = {})
    {
        return last ? chain(last, make(name, options)) : nullptr;
    }
};

EditPipeline::EditPipeline() = default;
EditPipeline::~EditPipeline() = default;

namespace {

// Appends the item's enhancement and effect to a picture chain. A template
// so that it reaches the graph's helpers without naming the private type.
template <class GraphT>
AVFilterContext* appendPictureEffects(GraphT& g, AVFilterContext* last,
                                      const Pelliform::tagEffectData& effect)
{
    // Walks one filter list: allocate, set options, initialise, link. An empty list gives the
    // chain back unchanged.
    const auto append = [&g](AVFilterContext* chainEnd, const std::vector<EffectFilter>& filters) {
        for (const EffectFilter& f : filters) {
            if (!chainEnd || g.rcError < 0)
                return static_cast<AVFilterContext*>(nullptr);
            AVFilterContext* ctx = g.alloc(f.name);
            if (!ctx) {
                g.rcError = AVERROR_FILTER_NOT_FOUND;
                g.failedFilter = QString::fromLatin1(f.name);
                return static_cast<AVFilterContext*>(nullptr);
            }
            for (const EffectOption& o : f.options) {
                // An option carries either text or a number; a null text selects the number.
                // Numbers are set as doubles, so no decimal text is parsed under the process's
                // locale.
                const int rc = o.text ? av_opt_set(ctx, o.key, o.text, AV_OPT_SEARCH_CHILDREN)
                                      : av_opt_set_double(ctx, o.key, o.number, AV_OPT_SEARCH_CHILDREN);
                if (rc < 0) {
                    g.rcError = rc;
                    g.failedFilter =
                        QStringLiteral("%1 %2").arg(QString::fromLatin1(f.name), QString::fromLatin1(o.key));
                    return static_cast<AVFilterContext*>(nullptr);
                }
            }
            chainEnd = g.chain(chainEnd, g.init(ctx, f.name));
        }
        return chainEnd;
    };
    if (effect.bAutoEnhance)
        last = append(last, EffectTable::enhanceFilters());
    return append(last, EffectTable::filtersFor(Pelliform::readText(effect.szEffectGuid)));
}

int quarterTurns(int degrees)
{
    // Folds an angle to 0..3 quarter turns clockwise. C++ keeps the sign in a remainder, hence the
    // second step: -90 gives -1, then 3; 450 gives 5, then 1. Degrees between quarter turns are
    // cut off, so 100 counts as 90.
    return (((degrees / 90) % 4) + 4) % 4;
}

int streamForID(AVFormatContext* input, AVMediaType type, int wantedID)
{
    if (wantedID <= 0)
        return -1;
    // Container IDs win over indexes. With IDs 1 and 2, as MP4 numbers its tracks, asking for 1
    // gives the stream at index 0; the index is tried only when no ID matches. Attached pictures
    // are passed over in both rounds, since cover art is not a moving picture.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* st = input->streams[i];
        if (st->codecpar->codec_type == type && st->id == wantedID &&
            !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return int(i);
    }
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* st = input->streams[i];
        if (st->codecpar->codec_type == type && int(i) == wantedID &&
            !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return int(i);
    }
    return -1;
}

int bestStream(AVFormatContext* input, AVMediaType type, int wantedID)
{
    int index = streamForID(input, type, wantedID);
    if (index >= 0)
        return index;
    index = av_find_best_stream(input, type, -1, -1, nullptr, 0);
    if (index < 0)
        return -1;
    // FFmpeg may settle for cover art when a file has no other video; a song with a cover then
    // counts as sound alone.
    if (input->streams[index]->disposition & AV_DISPOSITION_ATTACHED_PIC)
        return -1;
    return index;
}

} // namespace

namespace {

// The file whose sound replaces the piece's own, empty when the piece keeps
// its sound. A path that fills its whole field was cut: it names some other
// file, so it is refused rather than read.
Host::Result<QString> replacementSoundPath(const Pelliform::OY_MediaItem& piece)
{
    const Pelliform::tagMediaInfo* info = piece.mediaInfo();
    if (!info || info->bKeepOriginalAudio != 0)
        return QString();
    if (info->szReplaceAudioPath[std::size(info->szReplaceAudioPath) - 1] != 0)
        return Host::makeError(kDomain, kSourceError,
                               QStringLiteral("the path of the replacement sound is too long"));
    // Replacement is on but the field may still be empty; open() takes an empty path as keeping
    // the media's own sound.
    return Pelliform::readText(info->szReplaceAudioPath);
}

Host::Result<void> openReplacementSound(EditPipeline::Source& source, const QString& path,
                                        const Pelliform::OpenLimits& limits)
{
    auto opened = Pelliform::openLocalInput(path, limits);
    if (!opened)
        return Host::makeError(
            kDomain, kSourceError,
            QStringLiteral("cannot read the replacement sound %1: %2").arg(path, opened.error().message));
    Pelliform::FormatContextPtr input = std::move(opened).value();
    const int stream = bestStream(input.get(), AVMEDIA_TYPE_AUDIO, -1);
    if (stream < 0)
        return Host::makeError(kDomain, kSourceError,
                               QStringLiteral("the replacement sound %1 holds no sound").arg(path));
    auto decoder = Pelliform::openDecoder(input.get(), stream, 0);
    if (!decoder)
        return Host::makeError(
            kDomain, kSourceError,
            QStringLiteral("cannot decode the replacement sound %1: %2").arg(path, decoder.error().message));
    // The source is filled in only now, when nothing can fail any more. A failure earlier leaves
    // soundDecoder null, and the media's own sound can still play.
    source.soundPath = path;
    source.soundStream = stream;
    source.soundDecoder = std::move(decoder).value();
    source.soundStartMicroseconds =
        input->start_time != AV_NOPTS_VALUE && input->start_time > 0 ? input->start_time : 0;
    source.soundInput = std::move(input);
    return {};
}

} // namespace

// Opens the files of the pieces, picks streams and opens their decoders, then lists the parts to
// keep. wholeMedia ignores the trim sections; soundFileOptional turns a replacement sound that
// cannot be used into a notice. Apart from that, the first problem fails the whole call, and what
// was opened is released with the pipeline.
Host::Result<std::unique_ptr<EditPipeline>> EditPipeline::open(const Pelliform::OY_MediaItem& item,
                                                               const Pelliform::OpenLimits& limits,
                                                               bool wholeMedia, bool soundFileOptional)
{
    std::unique_ptr<EditPipeline> pipeline(new EditPipeline);
    std::vector<const Pelliform::OY_MediaItem*> pieces;
    if (item.isGroup()) {
        for (const auto& child : item.children())
            if (child)
                pieces.push_back(child.get());
    } else {
        pieces.push_back(&item);
    }

    for (const Pelliform::OY_MediaItem* piece : pieces) {
        const QString path = piece->mediaPath();
        if (path.isEmpty())
            return Host::makeError(kDomain, kSourceError, QStringLiteral("a media item has no file"));
        if (piece->isPicture())
            return Host::makeError(kDomain, kSourceError,
                                   QStringLiteral("%1 is a still picture, not a movie or sound").arg(path));
        // A disc title names its DVD folder or image: it reads as the title's cells.
        const QFileInfo file(path);
        const bool discTitle =
            piece->mediaType() != 0 && piece->programID() > 0 &&
            (file.isDir() || file.suffix().compare(QLatin1String("iso"), Qt::CaseInsensitive) == 0);
        auto opened = discTitle ? Pelliform::openDvdTitleInput(path, piece->programID(), limits)
                                : Pelliform::openLocalInput(path, limits);
        if (!opened)
            return Host::makeError(kDomain, kSourceError,
                                   QStringLiteral("cannot read %1: %2").arg(path, opened.error().message));
        auto source = std::make_unique<Source>();
        source->item = piece;
        source->path = path;
        source->input = std::move(opened).value();
        AVFormatContext* input = source->input.get();
        if (input->start_time != AV_NOPTS_VALUE && input->start_time > 0)
            source->startMicroseconds = input->start_time;
        // Pictures are looked for only when the item says it has video or names a stream, while
        // sound is always tried. An ID of 0 passes this test but names no stream, so the best one
        // is taken.
        if (piece->hasVideo() || piece->iDOfSelectedVideoStream() >= 0)
            source->videoStream = bestStream(input, AVMEDIA_TYPE_VIDEO, piece->iDOfSelectedVideoStream());
        source->audioStream = bestStream(input, AVMEDIA_TYPE_AUDIO, piece->iDOfSelectedAudioStream());
        if (source->videoStream >= 0) {
            auto decoder = Pelliform::openDecoder(input, source->videoStream, 0);
            if (!decoder)
                return Host::makeError(
                    kDomain, kSourceError,
                    QStringLiteral("cannot decode the video of %1: %2").arg(path, decoder.error().message));
            source->videoDecoder = std::move(decoder).value();
            source->displayRotation =
                Pelliform::displayMatrixRotation(input->streams[source->videoStream]).value_or(0);
        }
        if (source->audioStream >= 0) {
            auto decoder = Pelliform::openDecoder(input, source->audioStream, 0);
            if (!decoder)
                return Host::makeError(
                    kDomain, kSourceError,
                    QStringLiteral("cannot decode the sound of %1: %2").arg(path, decoder.error().message));
            source->audioDecoder = std::move(decoder).value();
        }
        if (source->videoStream < 0 && source->audioStream < 0)
            return Host::makeError(kDomain, kSourceError,
                                   QStringLiteral("%1 holds neither pictures nor sound").arg(path));
        auto soundPath = replacementSoundPath(*piece);
        // Carries the outcome of both steps, finding the path and opening the file, so that a
        // failure in either is handled in one place.
        Host::Result<void> sound = soundPath ? Host::Result<void>() : Host::Result<void>(soundPath.error());
        if (soundPath && !soundPath.value().isEmpty())
            sound = openReplacementSound(*source, soundPath.value(), limits);
        if (!sound) {
            // A player plays on with the media's own sound and says why.
            if (!soundFileOptional)
                return sound.error();
            if (!pipeline->m_soundNotice.isEmpty())
                pipeline->m_soundNotice += QLatin1Char('\n');
            pipeline->m_soundNotice += sound.error().message;
        }

        // Kept pieces: the trim sections cut to the media, or all of it.
        const double mediaLength = piece->length() > 0   ? piece->length()
                                   : input->duration > 0 ? input->duration / 1e6
                                                         : 0;
        const auto sections = wholeMedia ? decltype(piece->trimSections()){} : piece->trimSections();
        // Without sections the end stays infinite: the length found above may be inexact or 0, and
        // the file is read to its real end.
        if (sections.isEmpty()) {
            Segment segment;
            segment.source = source.get();
            segment.length = mediaLength;
            pipeline->m_segments.push_back(segment);
            pipeline->m_totalSeconds += segment.length;
        }
        for (const auto& section : sections) {
            if (!section)
                continue;
            Segment segment;
            segment.source = source.get();
            // In a 10 s file a section from 8 s of 5 s ends at 10 and keeps 2 s; one from -2 s of
            // 5 s runs from 0 to 3. An unknown media length (0) cuts nothing.
            segment.start = std::max(0.0, section->start());
            segment.end = section->end();
            if (mediaLength > 0)
                segment.end = std::min(segment.end, mediaLength);
            segment.length = segment.end - segment.start;
            // Written as a negated test so that NaN is refused too. Pieces of a millisecond or
            // less, including those wholly behind the media's end, are dropped.
            if (!(segment.length > 0.001))
                continue;
            pipeline->m_segments.push_back(segment);
            pipeline->m_totalSeconds += segment.length;
        }
        pipeline->m_sources.push_back(std::move(source));
    }
    if (pipeline->m_segments.empty() || !(pipeline->m_totalSeconds > 0))
        return Host::makeError(kDomain, kSourceError, QStringLiteral("nothing of the media is kept"));
    return pipeline;
}

// Moves the start of the output forward by seconds of kept time, not of file time. With pieces of
// 4 s and 6 s, startAt(5) drops the first and leaves 1 s to skip in the second, which then starts
// 1 s later with 5 s left; the total goes from 10 to 5. Must come before build(), which makes
// graph inputs for the segments that remain.
void EditPipeline::startAt(double seconds)
{
    if (!(seconds > 0))
        return;
    double skipped = 0;
    auto it = m_segments.begin();
    // With <= a position exactly on a boundary starts at the next piece instead of leaving an
    // empty one.
    while (it != m_segments.end() && skipped + it->length <= seconds) {
        skipped += it->length;
        it = m_segments.erase(it);
    }
    if (it != m_segments.end()) {
        const double into = seconds - skipped;
        it->start += into;
        it->length -= into;
    }
    m_totalSeconds = std::max(0.0, m_totalSeconds - seconds);
}

bool EditPipeline::anySourceHasVideo() const
{
    return std::any_of(m_sources.begin(), m_sources.end(), [](const auto& s) { return s->videoStream >= 0; });
}

// The replacement sound counts as well, so a silent movie with one gives sound.
bool EditPipeline::anySourceHasAudio() const
{
    return std::any_of(m_sources.begin(), m_sources.end(),
                       [](const auto& s) { return s->audioStream >= 0 || s->soundDecoder; });
}

namespace {

// The picture of a source as the pipeline shows it, before it is fitted
// into the output frame.
struct Picture
{
    int width = 0;
    int height = 0;
    AVRational sampleAspect{1, 1};
    int cropX = 0, cropY = 0, cropWidth = 0, cropHeight = 0; // in the turned picture; 0 size: no crop
    // Quarter turns clockwise, done after crop and flips; 0, 1 or 3, since a half turn becomes
    // both flips.
    int turnsAfterCrop = 0;
    bool hflip = false, vflip = false;

    // Width over height as seen on screen: 720 x 576 with pixels of 16:15 gives 768 / 576, or 4:3.
    // 0 for a picture without height.
    double displayAspect() const { return height > 0 ? width * av_q2d(sampleAspect) / height : 0; }
};

// Works out size and pixel shape in the order build() applies the filters: display rotation, crop,
// flips, turn. The two must stay in step, or the fitting and the overlay would be computed for a
// different picture. With edited false it stops after the display rotation.
Picture pictureOf(const AVCodecContext* decoder, const AVStream* st, const Pelliform::OY_MediaItem& item,
                  int displayRotation, bool edited = true)
{
    Picture p;
    p.width = decoder->width;
    p.height = decoder->height;
    // The container's pixel shape takes precedence over the one in the coded stream; square pixels
    // when the chosen one is unusable.
    AVRational sar = st->sample_aspect_ratio.num > 0 ? st->sample_aspect_ratio : decoder->sample_aspect_ratio;
    if (sar.num <= 0 || sar.den <= 0)
        sar = {1, 1};
    p.sampleAspect = sar;
    // A quarter turn swaps the sides, and pixels that were wide become tall, so the ratio is
    // inverted.
    if (displayRotation % 180 != 0) {
        std::swap(p.width, p.height);
        p.sampleAspect = av_inv_q(p.sampleAspect);
    }
    if (!edited)
        return p;
    // The crop rectangle is in pixels of the picture as shown.
    const Pelliform::tagRECT* crop = item.cropRect();
    const int left = std::clamp(crop->left, 0, p.width);
    const int top = std::clamp(crop->top, 0, p.height);
    const int right = std::clamp(crop->right, 0, p.width);
    const int bottom = std::clamp(crop->bottom, 0, p.height);
    // A rectangle under 2 pixels on a side, such as one of zeros, or one covering the whole
    // picture means no crop.
    if (right - left >= 2 && bottom - top >= 2 && (right - left < p.width || bottom - top < p.height)) {
        // Rounded to even pixels for subsampled colour: left 11 and right 111 give x 10 and width
        // 101, cut to 100. The test above leaves at least 2 pixels.
        p.cropX = left & ~1;
        p.cropY = top & ~1;
        p.cropWidth = (right - p.cropX) & ~1;
        p.cropHeight = (bottom - p.cropY) & ~1;
        p.width = p.cropWidth;
        p.height = p.cropHeight;
    }
    const Pelliform::tagRotationData* rotation = item.rotation();
    p.hflip = rotation->dwFlipFlag & 1;
    p.vflip = rotation->dwFlipFlag & 2;
    int turns = quarterTurns(rotation->nFlipAngle);
    if (turns == 2) { // half a turn is both flips
        // Toggled, not set: a half turn of a picture already flipped both ways cancels out.
        p.hflip = !p.hflip;
        p.vflip = !p.vflip;
        turns = 0;
    }
    p.turnsAfterCrop = turns;
    if (turns % 2) {
        std::swap(p.width, p.height);
        p.sampleAspect = av_inv_q(p.sampleAspect);
    }
    return p;
}

} // namespace

EditPipeline::ShownPicture EditPipeline::firstShownPicture() const
{
    for (const auto& s : m_sources) {
        if (!s->videoDecoder)
            continue;
        const Picture p =
            pictureOf(s->videoDecoder.get(), s->input->streams[s->videoStream], *s->item, s->displayRotation);
        return {p.width, p.height, p.displayAspect()};
    }
    return {};
}

// Gives 0/1 when the first video source has no usable rate; later sources are not asked. Rates
// above 240 are refused along with missing ones.
void EditPipeline::firstFrameRate(int& num, int& den) const
{
    num = 0;
    den = 1;
    for (const auto& s : m_sources) {
        if (!s->videoDecoder)
            continue;
        const AVStream* st = s->input->streams[s->videoStream];
        AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
        if (rate.num > 0 && rate.den > 0 && av_q2d(rate) <= 240) {
            num = rate.num;
            den = rate.den;
        }
        return;
    }
}

// Makes for each segment a picture chain and a sound chain, as the format asks, joins them with
// concat and ends in the sinks. The chains must leave with the same picture size, pixel shape and
// sample format, because concat expects its pieces to match. Nothing is decoded here; the segments
// only get the inputs that runSegment() will feed.
Host::Result<void> EditPipeline::build(const PipelineFormat& format, const OutputProfile& profile)
{
    m_graph = std::make_unique<Graph>();
    Graph& g = *m_graph;
    g.graph.reset(avfilter_graph_alloc());
    g.frame = Pelliform::makeFrame();
    if (!g.graph || !g.frame)
        return pipelineError(QStringLiteral("cannot make the filter graph"), AVERROR(ENOMEM));

    const AVRational outSar{format.sampleAspectNum, format.sampleAspectDen};
    const double frameAspect = double(format.width) * av_q2d(outSar) / format.height;
    const char* layoutName = format.channels == 1 ? "mono" : "stereo";

    // Every audio chain ends in the encoder's format.
    const std::initializer_list<Option> audioOutputFormat = {
        {"sample_fmts", QByteArray(av_get_sample_fmt_name(AVSampleFormat(format.sampleFormat)))},
        {"sample_rates", num(format.sampleRate)},
        {"channel_layouts", QByteArray(layoutName)}};
    // Keeps a segment's section of a stream in the stream's time base: frames
    // arrive with the file's start subtracted.
    const auto trimToSection = [&g](AVFilterContext* last, const char* trimFilter, const Segment& segment,
                                    AVRational tb) {
        // 2.5 s in a base of 1/90000 becomes 225000. With an infinite end the end_pts option is
        // left out, and the filter keeps everything from the start on.
        const int64_t startPts = av_rescale_q(microseconds(segment.start), AV_TIME_BASE_Q, tb);
        if (std::isfinite(segment.end))
            return g.then(last, trimFilter,
                          {{"start_pts", startPts},
                           {"end_pts", av_rescale_q(microseconds(segment.end), AV_TIME_BASE_Q, tb)}});
        return g.then(last, trimFilter, {{"start_pts", startPts}});
    };

    std::vector<AVFilterContext*> concatInputs; // per segment: video then audio
    // One composer per source item: its picture is read once.
    std::vector<std::pair<const Pelliform::OY_MediaItem*, std::shared_ptr<OverlayComposer>>> composers;
    m_overlayWarnings.clear();
    const auto overlayFor =
        [&](const Pelliform::OY_MediaItem& item,
            const OverlayPlacement& place) -> Host::Result<std::shared_ptr<OverlayComposer>> {
        // Composers are found by item, so several sections of one item share one. Empty composers
        // are remembered too, which saves making them again; they come back as null so that no
        // overlay filter is added.
        for (const auto& [known, composer] : composers)
            if (known == &item)
                return composer && !composer->isEmpty() ? composer : nullptr;
        std::shared_ptr<const SubtitleTrack> track = format.subtitles ? format.subtitles(item) : nullptr;
        auto made = OverlayComposer::make(item, place, std::move(track), !format.overlayFailuresAreErrors);
        if (!made)
            return made.error();
        std::shared_ptr<OverlayComposer> composer = std::move(made).value();
        composers.emplace_back(&item, composer);
        return composer->isEmpty() ? nullptr : composer;
    };
    // The canvas laid over the fitted picture; fed by runSegment().
    const auto addOverlay = [&](AVFilterContext* last, Segment& segment,
                                AVRational timeBase) -> AVFilterContext* {
        if (!last)
            return nullptr;
        AVFilterContext* in = g.alloc("buffer");
        AVBufferSrcParameters* par = av_buffersrc_parameters_alloc();
        if (!in || !par) {
            av_free(par);
            g.rcError = AVERROR(ENOMEM);
            g.failedFilter = QStringLiteral("buffer");
            return nullptr;
        }
        // Declares RGBA at the output frame's size, which the frames from pushOverlayCanvas() have
        // to match. The time base is the picture stream's own, so feedOverlay() can compare canvas
        // and picture times without conversion.
        par->format = AV_PIX_FMT_RGBA;
        par->width = format.width;
        par->height = format.height;
        par->time_base = timeBase;
        par->sample_aspect_ratio = outSar;
        const int rc = av_buffersrc_parameters_set(in, par);
        av_free(par);
        if (rc < 0) {
            g.rcError = rc;
            g.failedFilter = QStringLiteral("buffer");
            return nullptr;
        }
        segment.overlayInput = g.init(in, "buffer");
        // Blended in 4:2:0 whatever the sink wants, so every output blends alike.
        AVFilterContext* overlay = g.make("overlay", {{"format", QByteArray("yuv420")},
                                                      {"eof_action", QByteArray("repeat")},
                                                      {"repeatlast", int64_t(1)}});
        if (!overlay || !segment.overlayInput)
            return nullptr;
        // Input 0 is the picture, input 1 the canvas on top; the order decides what covers what.
        if (avfilter_link(last, 0, overlay, 0) < 0 ||
            avfilter_link(segment.overlayInput, 0, overlay, 1) < 0) {
            g.rcError = AVERROR(EINVAL);
            g.failedFilter = QStringLiteral("overlay link");
            return nullptr;
        }
        return overlay;
    };
    for (Segment& segment : m_segments) {
        Source& source = *segment.source;
        const Pelliform::OY_MediaItem& item = *source.item;
        const bool hasTrim = segment.start > 0 || std::isfinite(segment.end);

        if (format.hasVideo) {
            AVFilterContext* last = nullptr;
            if (source.videoDecoder) {
                AVCodecContext* dec = source.videoDecoder.get();
                AVStream* st = source.input->streams[source.videoStream];
                AVFilterContext* in = g.alloc("buffer");
                AVBufferSrcParameters* par = av_buffersrc_parameters_alloc();
                if (!in || !par) {
                    av_free(par);
                    return pipelineError(QStringLiteral("cannot make a picture input"), AVERROR(ENOMEM));
                }
                // Some decoders do not know their pixel format before the first frame; YUV420P
                // stands in until then.
                par->format = dec->pix_fmt != AV_PIX_FMT_NONE ? dec->pix_fmt : AV_PIX_FMT_YUV420P;
                par->width = dec->width;
                par->height = dec->height;
                par->time_base = st->time_base;
                par->sample_aspect_ratio = dec->sample_aspect_ratio;
                par->frame_rate = st->avg_frame_rate;
                const int rc = av_buffersrc_parameters_set(in, par);
                av_free(par);
                if (rc < 0)
                    return pipelineError(QStringLiteral("cannot set up a picture input"), rc);
                last = g.init(in, "buffer");
                segment.videoInput = last;

                // Seeking lands on a key frame before the piece, so pictures ahead of its start do
                // arrive; trim throws them away.
                if (hasTrim)
                    last = trimToSection(last, "trim", segment, st->time_base);
                // Restarts the piece at 0, as concat expects of its inputs. It must follow the
                // trim, which still needs the media's times.
                last = g.then(last, "setpts", {{"expr", QByteArray("PTS-STARTPTS")}});

                // Done before any turning or scaling, while the picture's rows are still the coded
                // field lines. 1 and 2 keep the top or bottom field, 3 and 4 rebuild whole
                // pictures with yadif for top or bottom field first; other values leave the
                // picture alone.
                const int deinterlace = format.edited ? item.effect()->nDeinterlace : 0;
                if (deinterlace == 1 || deinterlace == 2) {
                    // Repeat one field: keep its lines and double them.
                    last = g.then(last, "field", {{"type", int64_t(deinterlace == 1 ? 0 : 1)}});
                    // The field filter halves the number of lines; scaling back to the decoder's
                    // size restores the shape that the later steps count on.
                    last = g.then(last, "scale", {{"w", num(dec->width)}, {"h", num(dec->height)}});
                } else if (deinterlace == 3 || deinterlace == 4) {
                    last = g.then(last, "yadif",
                                  {{"mode", int64_t(0)}, {"parity", int64_t(deinterlace == 3 ? 0 : 1)}});
                }

                // The display rotation is in clockwise degrees. transpose 1 turns clockwise, 2
                // counter-clockwise, which is the same as three turns clockwise.
                const int sourceTurns = source.displayRotation / 90;
                if (sourceTurns == 1)
                    last = g.then(last, "transpose", {{"dir", int64_t(1)}});
                else if (sourceTurns == 3)
                    last = g.then(last, "transpose", {{"dir", int64_t(2)}});
                else if (sourceTurns == 2)
                    last = g.then(g.then(last, "hflip"), "vflip");

                const Picture pic = pictureOf(dec, st, item, source.displayRotation, format.edited);
                // The crop works on the picture already turned for display, since its rectangle is
                // in those pixels; exact keeps FFmpeg from rounding the values itself.
                if (pic.cropWidth > 0)
                    last = g.then(last, "crop",
                                  {{"out_w", num(pic.cropWidth)},
                                   {"out_h", num(pic.cropHeight)},
                                   {"x", num(pic.cropX)},
                                   {"y", num(pic.cropY)},
                                   {"exact", int64_t(1)}});
                // Flips come before the turn, as pictureOf() counts them. With the order swapped,
                // a single flip would mirror the picture along the other axis.
                if (pic.hflip)
                    last = g.then(last, "hflip");
                if (pic.vflip)
                    last = g.then(last, "vflip");
                if (pic.turnsAfterCrop == 1)
                    last = g.then(last, "transpose", {{"dir", int64_t(1)}});
                else if (pic.turnsAfterCrop == 3)
                    last = g.then(last, "transpose", {{"dir", int64_t(2)}});

                const Pelliform::tagEffectData* effect = item.effect();
                if (format.edited && (effect->nBrightness || effect->nContrast || effect->nSaturation)) {
                    // The panels' -100..100 onto eq's ranges around neutral.
                    const int b = std::clamp(effect->nBrightness, -100, 100);
                    const int c = std::clamp(effect->nContrast, -100, 100);
                    const int s = std::clamp(effect->nSaturation, -100, 100);
                    // Brightness is centred on 0, contrast and saturation on 1: settings of 20,
                    // -30 and 0 become 20/100, 70/100 and 100/100. With all three at 0 the filter
                    // is left out.
                    last = g.then(last, "eq",
                                  {{"brightness", ratio(b, 100)},
                                   {"contrast", ratio(100 + c, 100)},
                                   {"saturation", ratio(100 + s, 100)}});
                }
                if (format.edited)
                    last = appendPictureEffects(g, last, *effect);

                // Fit into the output frame.
                double aspect = pic.displayAspect();
                const int model = format.edited ? item.imageResizeModel() : 1;
                // Models 2 and 3 impose a shape in place of the picture's own, so the picture is
                // stretched to 16:9 or 4:3. The unedited view is held to model 1.
                if (model == 2)
                    aspect = 16.0 / 9.0;
                else if (model == 3)
                    aspect = 4.0 / 3.0;
                const double sar = av_q2d(outSar);
                int scaleW = format.width, scaleH = format.height;
                const OutputProfile::Fit fit = profile.fitForModel(model);
                if (fit == OutputProfile::Fit::Inside) {
                    // Inside shows the whole picture: in a 1920 x 1080 frame with square pixels, a
                    // 4:3 picture gets 1080 * 4/3 = 1440 pixels of width and one of 2.4 gets 1920
                    // / 2.4 = 800 lines. std::min guards against evenNear() rounding an odd frame
                    // size up past the frame.
                    if (aspect > frameAspect) {
                        scaleH = std::min(format.height, evenNear(format.width * sar / aspect));
                    } else {
                        scaleW = std::min(format.width, evenNear(format.height * aspect / sar));
                    }
                } else if (fit == OutputProfile::Fit::Cover) {
                    // Cover fills the frame and lets the rest stick out: 4:3 in 1920 x 1080 scales
                    // to 1920 x 1440. With any other fit the picture is stretched to the frame.
                    if (aspect > frameAspect)
                        scaleW = evenNear(format.height * aspect / sar);
                    else
                        scaleH = evenNear(format.width * sar / aspect);
                }
                last = g.then(last, "scale",
                              {{"w", num(scaleW)}, {"h", num(scaleH)}, {"flags", QByteArray("bicubic")}});
                // What sticks out is cut evenly, what is missing is filled with black. Offsets are
                // rounded down to even for the colour samples: 1440 lines in 1080 lose 180 at the
                // top, while a width of 1438 in 1920 leaves 241 on the left, taken as 240.
                if (scaleW > format.width || scaleH > format.height)
                    last = g.then(last, "crop",
                                  {{"out_w", num(format.width)},
                                   {"out_h", num(format.height)},
                                   {"x", num(((scaleW - format.width) / 2) & ~1)},
                                   {"y", num(((scaleH - format.height) / 2) & ~1)}});
                else if (scaleW < format.width || scaleH < format.height)
                    last = g.then(last, "pad",
                                  {{"width", num(format.width)},
                                   {"height", num(format.height)},
                                   {"x", num(((format.width - scaleW) / 2) & ~1)},
                                   {"y", num(((format.height - scaleH) / 2) & ~1)},
                                   {"color", QByteArray("black")}});

                if (format.edited) {
                    // Where the shown picture landed: the overlay's place rule.
                    OverlayPlacement place;
                    place.shownPicture = QSize(pic.width, pic.height);
                    place.frame = QSize(format.width, format.height);
                    place.sampleAspect = sar;
                    // Repeats the offsets of the crop or pad above, negative where the picture was
                    // cut: Cover with 4:3 in 1920 x 1080 gives the rectangle 0, -180, 1920 x 1440.
                    // They must change together, or the overlay shifts against the picture.
                    const bool cut = scaleW > format.width || scaleH > format.height;
                    const int dx =
                        cut ? -(((scaleW - format.width) / 2) & ~1) : ((format.width - scaleW) / 2) & ~1;
                    const int dy =
                        cut ? -(((scaleH - format.height) / 2) & ~1) : ((format.height - scaleH) / 2) & ~1;
                    place.pictureInFrame = QRectF(dx, dy, scaleW, scaleH);
                    auto made = overlayFor(item, place);
                    if (!made)
                        return made.error();
                    if (made.value()) {
                        segment.overlay = made.value();
                        // The same conversion as the trim's start_pts, so feedOverlay() passes
                        // over the pictures the trim drops. Without a trim no picture is passed
                        // over.
                        segment.keptFromPts =
                            hasTrim ? av_rescale_q(microseconds(segment.start), AV_TIME_BASE_Q, st->time_base)
                                    : INT64_MIN;
                        last = addOverlay(last, segment, st->time_base);
                    }
                }
            } else {
                // No picture in this source: black for its length.
                last = g.make("color", {{"color", QByteArray("black")},
                                        {"size", num(format.width) + 'x' + num(format.height)},
                                        {"rate", ratio(format.frameRateNum, format.frameRateDen)},
                                        {"duration", microseconds(segment.length)}});
            }
            // Scaling may have changed the pixel shape, and concat refuses pieces that differ in
            // it, so the output's shape is set on decoded and black pieces alike.
            last = g.then(last, "setsar", {{"sar", ratio(outSar.num, outSar.den)}});
            last = g.then(last, "format",
                          {{"pix_fmts", QByteArray(av_get_pix_fmt_name(AVPixelFormat(format.pixelFormat)))}});
            concatInputs.push_back(last);
        }

        if (format.hasAudio) {
            AVFilterContext* last = nullptr;
            // The source view hears the file as it is.
            const bool replaced = source.soundDecoder && format.edited;
            // runSegment() reads this to choose the file to decode; it has to agree with the input
            // made here.
            segment.soundReplaced = replaced;
            if (replaced || source.audioDecoder) {
                AVCodecContext* dec = replaced ? source.soundDecoder.get() : source.audioDecoder.get();
                AVStream* st = replaced ? source.soundInput->streams[source.soundStream]
                                        : source.input->streams[source.audioStream];
                AVFilterContext* in = g.alloc("abuffer");
                AVBufferSrcParameters* par = av_buffersrc_parameters_alloc();
                if (!in || !par) {
                    av_free(par);
                    return pipelineError(QStringLiteral("cannot make a sound input"), AVERROR(ENOMEM));
                }
                par->format = dec->sample_fmt;
                par->sample_rate = dec->sample_rate;
                par->time_base = st->time_base;
                // Some files give only a channel count; two channels are then taken as stereo. The
                // layout may own memory, which is why it is released by av_channel_layout_uninit()
                // before av_free().
                if (dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
                    av_channel_layout_default(&par->ch_layout, dec->ch_layout.nb_channels);
                else
                    av_channel_layout_copy(&par->ch_layout, &dec->ch_layout);
                const int rc = av_buffersrc_parameters_set(in, par);
                av_channel_layout_uninit(&par->ch_layout);
                av_free(par);
                if (rc < 0)
                    return pipelineError(QStringLiteral("cannot set up a sound input"), rc);
                last = g.init(in, "abuffer");
                segment.audioInput = last;
                // atrim counts its start_pts and end_pts in samples, not in
                // the link's time base (which is the stream's: 1/14112000
                // for MP3, so a trim from 5 s began hours in).
                if (hasTrim)
                    last = trimToSection(last, "atrim", segment, AVRational{1, dec->sample_rate});
                last = g.then(last, "asetpts", {{"expr", QByteArray("PTS-STARTPTS")}});
                last = g.then(last, "aresample", {{"osr", int64_t(format.sampleRate)}});
                last = g.then(last, "aformat", audioOutputFormat);
                // 100 is the unchanged level and needs no filter; 150 becomes 150/100 of it.
                // Values outside 0..200 are held at the limits.
                const int volume = format.edited ? std::clamp(item.effect()->nVolume, 0, 200) : 100;
                if (volume != 100)
                    last = g.then(last, "volume", {{"volume", ratio(volume, 100)}});
                if (replaced) {
                    // A shorter replacement goes silent for the rest of the piece.
                    last = g.then(last, "apad", {{"whole_dur", microseconds(segment.length)}});
                    // A longer replacement is cut here, as apad sets only a minimum. Both use the
                    // kept length, so the sound matches the pictures; 3 s of sound in an 8 s piece
                    // is followed by 5 s of silence.
                    last = g.then(last, "atrim", {{"duration", microseconds(segment.length)}});
                }
            } else {
                // Silence for a source without sound, as long as the piece.
                last = g.make("anullsrc", {{"channel_layout", QByteArray(layoutName)},
                                           {"sample_rate", num(format.sampleRate)}});
                // anullsrc has no end of its own; without the cut concat would stay in this piece
                // for good.
                last = g.then(last, "atrim", {{"duration", microseconds(segment.length)}});
                last = g.then(last, "aformat", audioOutputFormat);
            }
            concatInputs.push_back(last);
        }
    }
    // Gathered after the loop, so a composer shared by several segments gives its warnings once.
    for (const auto& [item, composer] : composers)
        if (composer)
            m_overlayWarnings << composer->warnings();
    if (g.rcError < 0)
        return pipelineError(QStringLiteral("cannot build the filter %1").arg(g.failedFilter), g.rcError);

    // concat takes n pieces with one picture and one sound input each, as far as the format has
    // them, numbered piece by piece: with both kinds, the sound of the second piece is input 3,
    // just as in concatInputs.
    AVFilterContext* concat = g.make("concat", {{"n", int64_t(m_segments.size())},
                                                {"v", int64_t(format.hasVideo)},
                                                {"a", int64_t(format.hasAudio)}});
    if (!concat)
        return pipelineError(QStringLiteral("cannot build the filter %1").arg(g.failedFilter), g.rcError);
    for (size_t i = 0; i < concatInputs.size(); ++i) {
        const int rc = avfilter_link(concatInputs[i], 0, concat, unsigned(i));
        if (rc < 0)
            return pipelineError(QStringLiteral("cannot join the pieces"), rc);
    }

    const int64_t totalMicroseconds = microseconds(m_totalSeconds);
    // concat's outputs are the pictures, then the sound; without pictures the sound is output 0.
    unsigned outPad = 0;
    if (format.hasVideo) {
        // Placed after the join, so one even frame rate runs across all pieces; the trim then
        // holds the output to the kept time.
        AVFilterContext* last = g.make("fps", {{"fps", ratio(format.frameRateNum, format.frameRateDen)}});
        // A failed link here does not set rcError; it shows as a missing sink, which is tested
        // below.
        if (last && avfilter_link(concat, outPad, last, 0) < 0)
            last = nullptr;
        last = g.then(last, "trim", {{"duration", totalMicroseconds}});
        last = g.then(last, "format",
                      {{"pix_fmts", QByteArray(av_get_pix_fmt_name(AVPixelFormat(format.pixelFormat)))}});
        g.videoSink = g.then(last, "buffersink");
        ++outPad;
    }
    if (format.hasAudio) {
        AVFilterContext* last = g.make("atrim", {{"duration", totalMicroseconds}});
        if (last && avfilter_link(concat, outPad, last, 0) < 0)
            last = nullptr;
        // The encoder takes exactly this format; filters on the way may
        // have negotiated another.
        last = g.then(last, "aformat", audioOutputFormat);
        g.audioSink = g.then(last, "abuffersink");
    }
    if (g.rcError < 0 || (format.hasVideo && !g.videoSink) || (format.hasAudio && !g.audioSink))
        return pipelineError(QStringLiteral("cannot build the filter %1").arg(g.failedFilter), g.rcError);

    // Slice-threaded filters (yadif, eq) use the graph's threads.
    const int rc = avfilter_graph_config(g.graph.get(), nullptr);
    if (rc < 0)
        return pipelineError(QStringLiteral("cannot configure the filter graph"), rc);

    // A missing sink counts as finished, or drain() would never report the end.
    g.videoFinished = !g.videoSink;
    g.audioFinished = !g.audioSink;
    return {};
}

void EditPipeline::videoTimeBase(int& num, int& den) const
{
    const AVRational tb =
        m_graph && m_graph->videoSink ? av_buffersink_get_time_base(m_graph->videoSink) : AVRational{1, 1};
    num = tb.num;
    den = tb.den;
}

void EditPipeline::audioTimeBase(int& num, int& den) const
{
    const AVRational tb =
        m_graph && m_graph->audioSink ? av_buffersink_get_time_base(m_graph->audioSink) : AVRational{1, 1};
    num = tb.num;
    den = tb.den;
}

void EditPipeline::setAudioFrameSize(int samples)
{
    // To be called between build() and run(): the sink must exist, and sound taken earlier would
    // keep the graph's own frame sizes. Encoders with a fixed frame size then get full frames, the
    // last one perhaps shorter.
    if (m_graph && m_graph->audioSink && samples > 0)
        av_buffersink_set_frame_size(m_graph->audioSink, unsigned(samples));
}

// Takes whatever the sinks hold now.
Host::Result<void> EditPipeline::drain(const FrameReceiver& receive, bool& finished)
{
    Graph& g = *m_graph;
    // Pictures first, then sound. Each sink is emptied until it asks for more input or ends;
    // finished turns true when both have ended.
    for (int pass = 0; pass < 2; ++pass) {
        const bool isVideo = pass == 0;
        AVFilterContext* sink = isVideo ? g.videoSink : g.audioSink;
        bool& done = isVideo ? g.videoFinished : g.audioFinished;
        while (sink && !done) {
            const int rc = av_buffersink_get_frame(sink, g.frame.get());
            if (rc == AVERROR(EAGAIN))
                break;
            if (rc == AVERROR_EOF) {
                done = true;
                break;
            }
            if (rc < 0)
                return pipelineError(QStringLiteral("the filter graph failed"), rc);
            auto result = receive(g.frame.get(), isVideo);
            // The frame is lent for the call alone: a receiver that wants to keep it must take its
            // own reference.
            av_frame_unref(g.frame.get());
            if (!result)
                return result;
        }
    }
    finished = g.videoFinished && g.audioFinished;
    return {};
}

namespace {

// Called by FFmpeg when the last reference to the pixels is gone, perhaps long after the push.
void releaseOverlayCanvas(void* opaque, uint8_t*)
{
    delete static_cast<QImage*>(opaque);
}

// The frame shares the canvas's pixels; the graph only reads them.
int pushOverlayCanvas(AVFilterContext* input, const QImage& canvas, int64_t pts)
{
    // A heap copy of the QImage shares the canvas's pixels by reference count and keeps them alive
    // until releaseOverlayCanvas() runs. constBits() avoids the deep copy that bits() could make;
    // the buffer is marked read-only to match the const_cast.
    auto* held = new QImage(canvas);
    AVBufferRef* buffer =
        av_buffer_create(const_cast<uint8_t*>(held->constBits()), size_t(held->sizeInBytes()),
                         releaseOverlayCanvas, held, AV_BUFFER_FLAG_READONLY);
    if (!buffer) {
        // No buffer, no callback: the copy must be deleted here. Below, av_buffer_unref() does it
        // through the callback.
        delete held;
        return AVERROR(ENOMEM);
    }
    Pelliform::FramePtr frame = Pelliform::makeFrame();
    if (!frame) {
        av_buffer_unref(&buffer);
        return AVERROR(ENOMEM);
    }
    frame->buf[0] = buffer;
    frame->data[0] = buffer->data;
    frame->linesize[0] = int(held->bytesPerLine());
    frame->width = held->width();
    frame->height = held->height();
    frame->format = AV_PIX_FMT_RGBA;
    frame->pts = pts;
    return av_buffersrc_add_frame_flags(input, frame.get(), 0);
}

// Sends a frame with the file's start removed from its time stamp; the
// frame's references move into the graph.
int pushFrame(AVFilterContext* input, AVFrame* frame, int64_t startInStreamBase)
{
    // The best-effort time makes up for missing or broken stamps; the plain one is the fallback. A
    // file starting at 1.4 s has a start of 126000 in 1/90000, so a picture stamped 129600 enters
    // the graph at 3600, or 0.04 s. A frame without a time keeps none.
    int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        pts = frame->pts;
    if (pts != AV_NOPTS_VALUE)
        frame->pts = pts - startInStreamBase;
    return av_buffersrc_add_frame_flags(input, frame, 0);
}

} // namespace

// Before a picture of the piece goes in: every canvas up to its time and the
// next one after it, so the overlay never waits for a canvas.
// `relativePts`: the picture's time without the file's start.
Host::Result<void> EditPipeline::feedOverlay(Segment& segment, int64_t relativePts, AVRational timeBase)
{
    if (!segment.overlay || !segment.overlayInput || segment.overlayClosed ||
        relativePts < segment.keptFromPts)
        return {};
    // The first kept picture sets the zero for the canvases, just as PTS-STARTPTS does for the
    // pictures.
    if (segment.overlayOrigin == AV_NOPTS_VALUE) {
        segment.overlayOrigin = relativePts;
        segment.overlayNext = relativePts * av_q2d(timeBase);
    }
    const int64_t picturePts = relativePts - segment.overlayOrigin;
    // Runs until one canvas lies beyond the picture or the canvases end. With a change at 2 s, the
    // picture at 0 brings the canvases for 0 and 2 s; nothing more is pushed until a picture at 2
    // s or later, which brings the one after. That tells the overlay filter how long the current
    // canvas holds.
    while (!segment.overlayClosed &&
           (segment.overlayLastPts == AV_NOPTS_VALUE || segment.overlayLastPts <= picturePts)) {
        const double at = segment.overlayNext;
        const int64_t pts =
            segment.overlayLastPts == AV_NOPTS_VALUE
                ? 0
                : av_rescale_q(microseconds(at), AV_TIME_BASE_Q, timeBase) - segment.overlayOrigin;
        // Times must grow: a change that rounds onto the last canvas's tick is not pushed.
        if (segment.overlayLastPts == AV_NOPTS_VALUE || pts > segment.overlayLastPts) {
            const int rc = pushOverlayCanvas(segment.overlayInput, segment.overlay->canvasAt(at), pts);
            if (rc < 0)
                return pipelineError(QStringLiteral("cannot add an overlay picture"), rc);
            segment.overlayLastPts = pts;
        }
        const double next = segment.overlay->nextChangeAfter(at);
        // A change at or after the piece's end would not be seen, so it ends the canvases just as
        // a result that is not finite does.
        if (std::isfinite(next) && next < segment.end) {
            segment.overlayNext = next;
            continue;
        }
        // Unchanged to the end: the overlay repeats the last canvas.
        auto ended = endOverlay(segment);
        if (!ended)
            return ended;
    }
    return {};
}

Host::Result<void> EditPipeline::endOverlay(Segment& segment)
{
    if (!segment.overlayInput || segment.overlayClosed)
        return {};
    segment.overlayClosed = true;
    const int rc = av_buffersrc_close(
        segment.overlayInput, segment.overlayLastPts == AV_NOPTS_VALUE ? 0 : segment.overlayLastPts, 0);
    if (rc < 0)
        return pipelineError(QStringLiteral("cannot end the overlay"), rc);
    return {};
}

// Decodes one piece from its file, or from the media and the replacement sound side by side, and
// ends its graph inputs so that concat moves on to the next. A generated piece has no inputs and
// passes straight through. Finished frames already reach the receiver during the call.
Host::Result<void> EditPipeline::runSegment(Segment& segment, ConvertControl& control,
                                            const FrameReceiver& receive)
{
    Source& source = *segment.source;
    AVFormatContext* input = source.input.get();
    const bool replaced = segment.soundReplaced;
    // Everything about the sound is picked here once, so the lane below works the same for both
    // cases. When soundInput equals input, one read serves pictures and sound.
    AVFormatContext* soundInput = replaced ? source.soundInput.get() : input;
    AVCodecContext* soundDecoder = replaced ? source.soundDecoder.get() : source.audioDecoder.get();
    const int soundStream = replaced ? source.soundStream : source.audioStream;
    const int64_t soundStart = replaced ? source.soundStartMicroseconds : source.startMicroseconds;
    const bool feedVideo = segment.videoInput && source.videoDecoder;
    const bool feedAudio = segment.audioInput && soundDecoder;
    bool videoDone = !feedVideo;
    bool audioDone = !feedAudio;
    bool finished = false;

    // Back to the key frame before the piece; the trims cut exactly.
    const auto seekToPiece = [&segment](AVFormatContext* in, int64_t startMicroseconds, bool& wasRead,
                                        std::initializer_list<AVCodecContext*> decoders) {
        // A first piece near the start reads on from the opened file without a seek. A file read
        // before must seek in any case, as its position and decoders are left where the last piece
        // ended.
        if (segment.start > 0.05 || wasRead) {
            // A piece at 10 s aims at 9.5 s after the file's start, and the trims cut the extra.
            // If that seek fails, reading starts from the beginning of the file.
            const int64_t target = startMicroseconds + microseconds(std::max(0.0, segment.start - 0.5));
            if (av_seek_frame(in, -1, target, AVSEEK_FLAG_BACKWARD) < 0)
                av_seek_frame(in, -1, startMicroseconds, AVSEEK_FLAG_BACKWARD);
            // Drops frames kept from the old position and lets a decoder that was drained to its
            // end take packets again.
            for (AVCodecContext* decoder : decoders)
                if (decoder)
                    avcodec_flush_buffers(decoder);
        }
        wasRead = true;
    };
    if (replaced) {
        if (feedVideo)
            seekToPiece(input, source.startMicroseconds, source.wasRead, {source.videoDecoder.get()});
        if (feedAudio)
            seekToPiece(soundInput, soundStart, source.soundWasRead, {soundDecoder});
    } else if (feedVideo || feedAudio) {
        seekToPiece(input, source.startMicroseconds, source.wasRead,
                    {source.videoDecoder.get(), source.audioDecoder.get()});
    }

    Pelliform::PacketPtr packet = Pelliform::makePacket();
    Pelliform::FramePtr frame = Pelliform::makeFrame();
    if (!packet || !frame)
        return pipelineError(QStringLiteral("out of memory"), AVERROR(ENOMEM));

    // One path from file through decoder to graph input. Lane 0 is the pictures, lane 1 the sound;
    // both may name the same file. done points at the local flags that end the read loop.
    struct Lane
    {
        AVCodecContext* decoder;
        AVFilterContext* filterInput;
        AVFormatContext* input;
        int stream;
        int64_t startMicroseconds; // the file's first time stamp
        bool* done;
        int64_t endPts = AV_NOPTS_VALUE; // where the last frame given ends, in the graph's time
    };
    Lane lanes[2] = {{source.videoDecoder.get(), segment.videoInput, input, source.videoStream,
                      source.startMicroseconds, &videoDone},
                     {soundDecoder, segment.audioInput, soundInput, soundStream, soundStart, &audioDone}};

    // How long a decoded frame lasts, in the stream's time base: what its
    // packet says, else its samples, else one frame of the stream's rate.
    const auto frameDuration = [](const AVFrame* f, const Lane& lane, AVRational tb) -> int64_t {
        if (f->pkt_duration > 0)
            return f->pkt_duration;
        if (f->nb_samples > 0 && f->sample_rate > 0)
            return av_rescale_q(f->nb_samples, AVRational{1, f->sample_rate}, tb);
        const AVRational rate = lane.input->streams[lane.stream]->avg_frame_rate;
        // At 25 frames per second in a base of 1/90000 that is 3600 units; at least 1, so that a
        // coarse base does not round it to nothing. 0 when the rate is unknown.
        return rate.num > 0 && rate.den > 0 ? std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), tb)) : 0;
    };

    // Receives decoded frames of one lane into the graph until the piece's end.
    auto takeFrames = [&](Lane& lane) -> Host::Result<void> {
        const AVRational tb = lane.input->streams[lane.stream]->time_base;
        // Times here are the file's own, start included, because they are compared with frames
        // straight from the decoder.
        const int64_t startPts = av_rescale_q(lane.startMicroseconds, AV_TIME_BASE_Q, tb);
        const int64_t endPts = std::isfinite(segment.end)
                                   ? startPts + av_rescale_q(microseconds(segment.end), AV_TIME_BASE_Q, tb)
                                   : std::numeric_limits<int64_t>::max();
        while (!*lane.done) {
            const int rc = avcodec_receive_frame(lane.decoder, frame.get());
            if (rc == AVERROR(EAGAIN))
                break;
            if (rc == AVERROR_EOF) {
                *lane.done = true;
                break;
            }
            if (rc < 0)
                return pipelineError(QStringLiteral("cannot decode %1")
                                         .arg(lane.input == input ? source.path : source.soundPath),
                                     rc);
            const int64_t pts =
                frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
            // Decoders give frames in display order, so the first at or past the end finishes the
            // lane, and its later packets are skipped. Frames without a time pass.
            if (pts != AV_NOPTS_VALUE && pts >= endPts) {
                av_frame_unref(frame.get());
                *lane.done = true;
                break;
            }
            // Keeps the latest end of a frame: one at 4.96 s lasting 0.04 s gives 5 s. The input
            // is closed at this time after the read loop.
            if (pts != AV_NOPTS_VALUE)
                lane.endPts = std::max(lane.endPts == AV_NOPTS_VALUE ? INT64_MIN : lane.endPts,
                                       pts - startPts + frameDuration(frame.get(), lane, tb));
            // The canvas must be in the graph before its picture, else the overlay filter has to
            // hold the picture back.
            if (lane.filterInput == segment.videoInput && pts != AV_NOPTS_VALUE) {
                auto fed = feedOverlay(segment, pts - startPts, tb);
                if (!fed) {
                    av_frame_unref(frame.get());
                    return fed;
                }
            }
            const int pushed = pushFrame(lane.filterInput, frame.get(), startPts);
            av_frame_unref(frame.get());
            if (pushed < 0)
                return pipelineError(QStringLiteral("the filter graph refused a frame"), pushed);
            // Taking results after each frame keeps few of them waiting inside the graph.
            auto drained = drain(receive, finished);
            if (!drained)
                return drained;
        }
        return {};
    };

    // Seconds a lane has given so far; with a separate sound file the lane
    // behind is read next, so the graph holds little of either.
    const auto laneSeconds = [](const Lane& lane) {
        // A lane without frames counts as infinitely far behind; on a tie the media file is read.
        return lane.endPts == AV_NOPTS_VALUE
                   ? -std::numeric_limits<double>::infinity()
                   : lane.endPts * av_q2d(lane.input->streams[lane.stream]->time_base);
    };

    while (!videoDone || !audioDone) {
        // Once per read: a pause blocks here, and a cancel is noticed before the next packet.
        if (!control.checkpoint())
            return Host::makeError(kDomain, MediaConverter::kCancelled,
                                   QStringLiteral("the conversion was cancelled"));
        AVFormatContext* from = input;
        // When the pictures are done only the sound file is read, and the other way round.
        if (replaced && !audioDone && (videoDone || laneSeconds(lanes[1]) < laneSeconds(lanes[0])))
            from = soundInput;
        const int rc = av_read_frame(from, packet.get());
        if (rc < 0) {
            // Some formats report the end of the file as another error, so the reader's own end
            // mark is asked as well.
            if (rc != AVERROR_EOF && !avio_feof(from->pb))
                return pipelineError(
                    QStringLiteral("cannot read %1").arg(from == input ? source.path : source.soundPath), rc);
            // The end of the file: drain its decoders.
            for (Lane& lane : lanes) {
                if (*lane.done || lane.input != from)
                    continue;
                // A null packet makes the decoder give up the frames it still holds.
                avcodec_send_packet(lane.decoder, nullptr);
                auto taken = takeFrames(lane);
                if (!taken)
                    return taken;
                *lane.done = true;
            }
            continue;
        }
        for (Lane& lane : lanes) {
            if (*lane.done || lane.input != from || packet->stream_index != lane.stream)
                continue;
            const int sent = avcodec_send_packet(lane.decoder, packet.get());
            // A damaged packet costs its frames, not the conversion.
            if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN))
                return pipelineError(
                    QStringLiteral("cannot decode %1").arg(from == input ? source.path : source.soundPath),
                    sent);
            auto taken = takeFrames(lane);
            if (!taken) {
                av_packet_unref(packet.get());
                return taken;
            }
        }
        av_packet_unref(packet.get());
    }

    // When the pictures stop before the last change, the canvas input is still open and must be
    // ended, or the overlay would wait for it.
    auto overlayEnded = endOverlay(segment);
    if (!overlayEnded)
        return overlayEnded;
    // The piece ends where its last frame ends, not where it starts: the
    // frame rate conversion keeps only frames that begin before the end.
    for (const Lane& lane : lanes) {
        if (!lane.filterInput)
            continue;
        // A lane that gave no timed frame has no end time; a null frame ends its input instead.
        // Without an end concat would wait in this piece.
        const int rc = lane.endPts != AV_NOPTS_VALUE
                           ? av_buffersrc_close(lane.filterInput, lane.endPts, 0)
                           : av_buffersrc_add_frame_flags(lane.filterInput, nullptr, 0);
        if (rc < 0)
            return pipelineError(QStringLiteral("cannot end a piece"), rc);
    }
    return drain(receive, finished);
}

// Needs a graph from build(). The segments run in list order because concat lets the pieces out in
// that order, and the first failure or a cancel stops the run.
Host::Result<void> EditPipeline::run(ConvertControl& control, const FrameReceiver& receive)
{
    if (!m_graph)
        return Host::makeError(kDomain, kPipelineError, QStringLiteral("the pipeline was not built"));
    for (Segment& segment : m_segments) {
        auto result = runSegment(segment, control, receive);
        if (!result)
            return result;
    }
    // Generated pieces (black, silence) and the joined tail still flow.
    bool finished = false;
    while (!finished) {
        if (!control.checkpoint())
            return Host::makeError(kDomain, MediaConverter::kCancelled,
                                   QStringLiteral("the conversion was cancelled"));
        auto result = drain(receive, finished);
        if (!result)
            return result;
        if (!finished) {
            // Every input has ended, so the sinks must reach their end.
            const int rc = avfilter_graph_request_oldest(m_graph->graph.get());
            // The graph has nothing more to give; a last drain takes what the sinks still hold.
            if (rc == AVERROR_EOF) {
                auto last = drain(receive, finished);
                if (!last)
                    return last;
                break;
            }
            if (rc < 0 && rc != AVERROR(EAGAIN))
                return pipelineError(QStringLiteral("the filter graph failed"), rc);
        }
    }
    return {};
}

} // namespace Tessarine
