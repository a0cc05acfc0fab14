/*
 * Keeps the fixed table of picture effects, each a GUID with a caption, a thumbnail name and a
 * chain of FFmpeg filters, and runs such a chain over a single still picture. A stored GUID is
 * turned into its chain by a lookup that ignores case and falls back to an empty chain, so a
 * project naming an unknown effect still shows its picture. The chains are plain data:
 * applyToImage takes whichever list it is handed, from an effect or from the enhance setting, and
 * builds a throwaway graph for it. The tables are built on first use and never change afterwards,
 * so references and pointers into them stay valid.
 */
#include "Tessarine/EffectTable.h"
#include "TessarineErrors.h"

#include "Pelliform/FFmpegSupport.h"

#include "Quillon/OY_Logger.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <cstring>
#include <memory>

namespace Tessarine {

namespace {

// Identifiers stay fixed once shipped: projects store them.
std::vector<EffectEntry> makeEffectEntries()
{
    const auto entry = [](const char* guid, const char* caption, const char* thumb,
                          std::vector<EffectFilter> filters) {
        return EffectEntry{QString::fromLatin1(guid), QString::fromLatin1(caption),
                           QString::fromLatin1(thumb), std::move(filters)};
    };
    // Expression options (hue, eq) get integers or ratios: decimals would be
    // read in the process's numeric locale.
    const EffectFilter grey{"hue", {{"s", 0, "0"}}};
    // Within an entry the filters run in the listed order: Sketch drops colour, finds edges as
    // light lines on black, then negates to dark lines on white. In Sepia each output channel is a
    // weighted sum of the inputs: white gives red 0.393 + 0.769 + 0.189 = 1.351, clipped to full,
    // but blue 0.272 + 0.534 + 0.131 = 0.937, hence the yellow tint. In Emboss the brightness
    // matrix sums to 1, so flat areas keep their level and slopes stand out; the zero matrices
    // with bias 128 give 0 + 128, neutral chroma.
    return {
        entry("{3F1A6C20-5B0E-4D51-9A11-0C7E0B2A1001}", "Black and White", "BlackWhite.png", {grey}),
        entry("{3F1A6C20-5B0E-4D51-9A11-0C7E0B2A1002}", "Sepia", "Sepia.png",
              {{"colorchannelmixer",
                {{"rr", 0.393},
                 {"rg", 0.769},
                 {"rb", 0.189},
                 {"gr", 0.349},
                 {"gg", 0.686},
                 {"gb", 0.168},
                 {"br", 0.272},
                 {"bg", 0.534},
                 {"bb", 0.131}}}}),
        // Faded colours and dark corners; no grain or scratches, which would
        // differ between a seek and playing through.
        entry("{3F1A6C20-5B0E-4D51-9A11-0C7E0B2A1003}", "Old Film", "OldFilm.png",
              {{"curves", {{"preset", 0, "vintage"}}}, {"vignette", {{"dither", 0}}}}),
        // Relief on the brightness plane, colour planes flat grey: the
        // planes must be Y, U, V, also for an RGB picture.
        entry("{3F1A6C20-5B0E-4D51-9A11-0C7E0B2A1004}", "Emboss", "Emboss.png",
              {{"format", {{"pix_fmts", 0, "yuv420p|yuv422p|yuv444p"}}},
               {"convolution",
                {{"0m", 0, "-2 -1 0 -1 1 1 0 1 2"},
                 {"1m", 0, "0 0 0 0 0 0 0 0 0"},
                 {"2m", 0, "0 0 0 0 0 0 0 0 0"},
                 {"0rdiv", 1},
                 {"1rdiv", 1},
                 {"2rdiv", 1},
                 {"1bias", 128},
                 {"2bias", 128}}}}),
        entry("{3F1A6C20-5B0E-4D51-9A11-0C7E0B2A1005}", "Negative", "Negative.png", {{"negate", {}}}),
        entry("{3F1A6C20-5B0E-4D51-9A11-0C7E0B2A1006}", "Sharpen", "Sharpen.png",
              {{"unsharp", {{"luma_amount", 1.5}}}}),
        entry("{3F1A6C20-5B0E-4D51-9A11-0C7E0B2A1007}", "Soft Focus", "SoftFocus.png",
              {{"gblur", {{"sigma", 3}}}}),
        entry("{3F1A6C20-5B0E-4D51-9A11-0C7E0B2A1008}", "Sketch", "Sketch.png",
              {grey, {"edgedetect", {{"low", 0.05}, {"high", 0.15}}}, {"negate", {}}}),
        entry("{3F1A6C20-5B0E-4D51-9A11-0C7E0B2A1009}", "Warm", "Warm.png",
              {{"colorbalance", {{"rm", 0.15}, {"bm", -0.15}, {"rh", 0.1}, {"bh", -0.1}}}}),
        entry("{3F1A6C20-5B0E-4D51-9A11-0C7E0B2A100A}", "Cool", "Cool.png",
              {{"colorbalance", {{"rm", -0.1}, {"bm", 0.15}, {"rh", -0.05}, {"bh", 0.1}}}}),
        entry("{3F1A6C20-5B0E-4D51-9A11-0C7E0B2A100B}", "Vivid", "Vivid.png",
              {{"eq", {{"saturation", 0, "8/5"}, {"contrast", 0, "11/10"}}}}),
        entry("{3F1A6C20-5B0E-4D51-9A11-0C7E0B2A100C}", "Cross Process", "CrossProcess.png",
              {{"curves", {{"preset", 0, "cross_process"}}}}),
        entry("{3F1A6C20-5B0E-4D51-9A11-0C7E0B2A100D}", "Lighten", "Lighten.png",
              {{"curves", {{"preset", 0, "lighter"}}}}),
        entry("{3F1A6C20-5B0E-4D51-9A11-0C7E0B2A100E}", "High Contrast", "HighContrast.png",
              {{"curves", {{"preset", 0, "strong_contrast"}}}}),
    };
}

} // namespace

// Built once, on the first call; C++ makes that initialisation safe when several threads arrive
// together.
const std::vector<EffectEntry>& EffectTable::effects()
{
    static const std::vector<EffectEntry> entries = makeEffectEntries();
    return entries;
}

// Linear search over the table. The braces are part of the GUID text, so one stored without them
// does not match. The pointer refers into the static table: the caller must not free it, and null
// means unknown.
const EffectEntry* EffectTable::find(const QString& guid)
{
    for (const EffectEntry& e : effects())
        if (e.guid.compare(guid, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

// An empty GUID means no effect and is not logged. An unknown one gives the same empty chain but
// leaves an error in the log. The reference is to static data in each case, so callers may hold on
// to it.
const std::vector<EffectFilter>& EffectTable::filtersFor(const QString& guid)
{
    static const std::vector<EffectFilter> none;
    if (guid.isEmpty())
        return none;
    if (const EffectEntry* e = find(guid))
        return e->filters;
    // Remembers which unknown GUIDs were reported, since a lookup repeated for the same project
    // would otherwise fill the log. The set compares case, unlike find, so two spellings of one
    // GUID are logged separately.
    static QMutex mutex;
    static QSet<QString> logged;
    bool first = false;
    {
        // The lock covers just the set; the logger is called after it is released, so a slow log
        // write does not hold up other lookups.
        QMutexLocker lock(&mutex);
        if (!logged.contains(guid)) {
            logged.insert(guid);
            first = true;
        }
    }
    if (first)
        OY_Logger::share().logError(QStringLiteral("Unknown video effect %@: shown without an effect"), guid);
    return none;
}

// Levels are stretched first and the result sharpened lightly. Independence 0 stretches the three
// channels together, which keeps the colour balance; strength 0.8 blends the stretched range with
// the original one.
const std::vector<EffectFilter>& EffectTable::enhanceFilters()
{
    // Smoothing would make a picture depend on the ones before it.
    static const std::vector<EffectFilter> filters = {
        {"normalize", {{"smoothing", 0}, {"independence", 0}, {"strength", 0.8}}},
        {"unsharp", {{"luma_amount", 0.4}}},
    };
    return filters;
}

namespace {

// The graph owns its filter contexts, so freeing it releases them too, and every early return in
// applyToImage cleans up through this. The call wants the address of a pointer, which it sets to
// null; here that is the local copy.
struct EffectGraphFree
{
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};

// Joins what was being attempted with FFmpeg's text for the code rc.
Host::Error effectImageError(const QString& what, int rc)
{
    return Host::makeError(kDomain, 3, QStringLiteral("%1: %2").arg(what, Pelliform::errorText(rc)));
}

} // namespace

// Builds buffer, the given filters, format and buffersink as one straight line, pushes one frame
// through and copies the result out as ARGB32. An empty list links the source straight to the
// format step, so the picture comes back without an effect. A null image is refused.
Host::Result<QImage> EffectTable::applyToImage(const QImage& image, const std::vector<EffectFilter>& filters)
{
    if (image.isNull())
        return Host::makeError(kDomain, 3, QStringLiteral("no picture to apply an effect to"));
    // Gives a known byte order, R, G, B, A, that matches AV_PIX_FMT_RGBA below.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    std::unique_ptr<AVFilterGraph, EffectGraphFree> graph(avfilter_graph_alloc());
    if (!graph)
        return effectImageError(QStringLiteral("cannot make the filter graph"), AVERROR(ENOMEM));
    // One thread: the same bytes on every machine.
    graph->nb_threads = 1;

    const QByteArray size = QByteArray::number(rgba.width()) + 'x' + QByteArray::number(rgba.height());
    AVFilterContext* source = avfilter_graph_alloc_filter(graph.get(), avfilter_get_by_name("buffer"), "in");
    if (!source)
        return effectImageError(QStringLiteral("cannot make a picture input"), AVERROR(ENOMEM));
    // Options go in between allocating a filter and initialising it, as initialisation reads them.
    // AV_OPT_SEARCH_CHILDREN is needed because they belong to the filter's private part, not to
    // the context itself. The time base has to be valid, but its value matters little for one
    // frame at time 0.
    av_opt_set(source, "video_size", size.constData(), AV_OPT_SEARCH_CHILDREN);
    av_opt_set_int(source, "pix_fmt", AV_PIX_FMT_RGBA, AV_OPT_SEARCH_CHILDREN);
    av_opt_set(source, "time_base", "1/25", AV_OPT_SEARCH_CHILDREN);
    av_opt_set(source, "pixel_aspect", "1/1", AV_OPT_SEARCH_CHILDREN);
    int rc = avfilter_init_str(source, nullptr);
    if (rc < 0)
        return effectImageError(QStringLiteral("cannot set up a picture input"), rc);

    // The tail of the chain so far; each new filter is linked behind it.
    AVFilterContext* last = source;
    for (const EffectFilter& f : filters) {
        AVFilterContext* ctx =
            avfilter_graph_alloc_filter(graph.get(), avfilter_get_by_name(f.name), nullptr);
        if (!ctx)
            return effectImageError(
                QStringLiteral("cannot make the filter %1").arg(QString::fromLatin1(f.name)),
                AVERROR_FILTER_NOT_FOUND);
        for (const EffectOption& o : f.options) {
            // An option with text is set as a string, otherwise its number is passed as a double,
            // which avoids formatting and parsing decimals.
            rc = o.text ? av_opt_set(ctx, o.key, o.text, AV_OPT_SEARCH_CHILDREN)
                        : av_opt_set_double(ctx, o.key, o.number, AV_OPT_SEARCH_CHILDREN);
            if (rc < 0)
                return effectImageError(QStringLiteral("cannot set %1 of %2")
                                            .arg(QString::fromLatin1(o.key), QString::fromLatin1(f.name)),
                                        rc);
        }
        rc = avfilter_init_str(ctx, nullptr);
        if (rc >= 0)
            rc = avfilter_link(last, 0, ctx, 0);
        if (rc < 0)
            return effectImageError(
                QStringLiteral("cannot set up the filter %1").arg(QString::fromLatin1(f.name)), rc);
        last = ctx;
    }
    AVFilterContext* format =
        avfilter_graph_alloc_filter(graph.get(), avfilter_get_by_name("format"), "out_format");
    AVFilterContext* sink =
        avfilter_graph_alloc_filter(graph.get(), avfilter_get_by_name("buffersink"), "out");
    if (!format || !sink)
        return effectImageError(QStringLiteral("cannot make the picture output"), AVERROR(ENOMEM));
    // Forces RGBA at the end whatever format the chain prefers; configuring the graph inserts the
    // conversions needed between filters.
    av_opt_set(format, "pix_fmts", "rgba", AV_OPT_SEARCH_CHILDREN);
    if ((rc = avfilter_init_str(format, nullptr)) < 0 || (rc = avfilter_init_str(sink, nullptr)) < 0 ||
        (rc = avfilter_link(last, 0, format, 0)) < 0 || (rc = avfilter_link(format, 0, sink, 0)) < 0 ||
        (rc = avfilter_graph_config(graph.get(), nullptr)) < 0)
        return effectImageError(QStringLiteral("cannot configure the filter graph"), rc);

    Pelliform::FramePtr frame = Pelliform::makeFrame();
    if (!frame)
        return effectImageError(QStringLiteral("out of memory"), AVERROR(ENOMEM));
    // Format and size must be set before av_frame_get_buffer, which works out the allocation from
    // them.
    frame->format = AV_PIX_FMT_RGBA;
    frame->width = rgba.width();
    frame->height = rgba.height();
    frame->pts = 0;
    if ((rc = av_frame_get_buffer(frame.get(), 0)) < 0)
        return effectImageError(QStringLiteral("out of memory"), rc);
    // Copied row by row because FFmpeg may pad its rows: a 101 pixel row holds 404 bytes, while
    // linesize can be larger.
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(frame->data[0] + y * frame->linesize[0], rgba.constScanLine(y), size_t(rgba.width()) * 4);
    // Without flags the source takes over the frame's reference and leaves the frame blank. The
    // null frame marks the end of the stream, so a filter that holds pictures back gives up its
    // last one.
    if ((rc = av_buffersrc_add_frame_flags(source, frame.get(), 0)) < 0 ||
        (rc = av_buffersrc_add_frame_flags(source, nullptr, 0)) < 0)
        return effectImageError(QStringLiteral("the filter graph refused the picture"), rc);
    av_frame_unref(frame.get());
    if ((rc = av_buffersink_get_frame(sink, frame.get())) < 0)
        return effectImageError(QStringLiteral("the filter graph gave no picture"), rc);

    // Size comes from the returned frame, not the input, so a chain that changed the dimensions
    // would still be copied correctly.
    QImage out(frame->width, frame->height, QImage::Format_RGBA8888);
    for (int y = 0; y < frame->height; ++y)
        std::memcpy(out.scanLine(y), frame->data[0] + y * frame->linesize[0], size_t(frame->width) * 4);
    return out.convertToFormat(QImage::Format_ARGB32);
}

} // namespace Tessarine
