// Every overlay at once against ffmpeg, in the same run: a 30 s 1080p30 clip
// with a picture effect, the automatic enhancement, a watermark, a subtitle
// every 2 s and a replacement sound, through the preview pipeline at the
// player's 960x540, flat out; then `ffmpeg -filter_complex` with the same
// chain (enhancement and effect filters, scale, overlay of the picture or
// drawtext, the subtitles filter, the sound padded and resampled) into the
// null muxer. Two passes, one per kind of watermark (an item holds one).
//
// Usage: bench_overlay [clip]   (without one, a 1080p30 clip is made once
// into the bench cache)
// Last line: "overlay-vs-ffmpeg ratio R", R = our time / ffmpeg's time.

#include "Tessarine/EffectTable.h"
#include "Tessarine/PreviewPipeline.h"
#include "Tessarine/SubtitleTrackCache.h"

#include "Pelliform/HXMediaFileInfo.h"
#include "Pelliform/OY_MediaItem.h"

#include "../BenchChild.h"
#include "../BenchClip.h"

#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Half the 1920x1080 picture each way. The preview box, ffmpeg's scale filter and ffmpeg's
// watermark geometry all use this pair, so both sides work at one size.
constexpr int kWidth = 960;
constexpr int kHeight = 540;
// The item takes this as it stands; ffmpeg's filters take a fraction, 60 / 100.0 = 0.6.
constexpr int kOpacity = 60;
// The watermark's place in the 1920x1080 picture, and in the 960x540 frame.
const Pelliform::tagFRECT kMarkRect = {1280, 60, 1840, 340};
constexpr int kSubtitlePoints = 28;
const char* const kMarkText = "Brennow";

// Runs a command whose first entry is the program's path and waits for its result; callers test
// exitCode, and seconds where the time counts.
BenchChild::Run runChild(const QStringList& args)
{
    std::vector<std::string> list;
    for (const QString& a : args)
        list.push_back(a.toLocal8Bit().toStdString());
    return BenchChild::run(list);
}

// A filter of the table as ffmpeg's command line writes it.
QString filterText(const Tessarine::EffectFilter& f)
{
    // Values are put in single quotes so that commas or colons inside them don't split the filter
    // graph. An option k of 1.5 on a filter f comes out as f=k='1.5', and a filter without options
    // as its bare name.
    QStringList options;
    for (const Tessarine::EffectOption& o : f.options)
        options << QStringLiteral("%1='%2'").arg(QLatin1String(o.key),
                                                 o.text ? QLatin1String(o.text) : QString::number(o.number, 'g', 10));
    return options.isEmpty() ? QLatin1String(f.name) : QLatin1String(f.name) + QLatin1Char('=') + options.join(':');
}

// Keeps the table's order, which is the order ffmpeg applies the filters in. ffmpegArguments puts
// its own comma between two of these chains, so each needs at least one filter.
QString chainText(const std::vector<Tessarine::EffectFilter>& filters)
{
    QStringList parts;
    for (const auto& f : filters)
        parts << filterText(f);
    return parts.join(QLatin1Char(','));
}

// The picture is 560x280, exactly the size of kMarkRect (1840 - 1280 by 340 - 60). The band's
// alpha runs from 90 to 200, so blending has partly transparent pixels to handle as well as clear
// and solid ones. An empty return means the file could not be saved.
QString makeMark(const QString& dir)
{
    QImage image(560, 280, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so the clear areas have to be filled before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    QLinearGradient band(0, 0, 560, 0);
    band.setColorAt(0, QColor(255, 0, 255, 90));
    band.setColorAt(1, QColor(0, 255, 255, 200));
    p.fillRect(0, 70, 560, 140, band);
    p.setBrush(QColor(255, 128, 0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(150, 10, 260, 260));
    // Painting is ended before the image is saved, while p still exists.
    p.end();
    const QString path = dir + QStringLiteral("/mark.png");
    return image.save(path) ? path : QString();
}

// Writes one cue every 2 s, each shown for 1.5 s: cue 1 runs from 0 to 1.5 s, and for 30 s the
// 15th and last from 28 to 29.5 s. The minutes are fixed at 00, so seconds must not exceed 60.
// Returns an empty path if the file can't be opened or written in full.
QString makeSubtitles(const QString& dir, int seconds)
{
    QByteArray srt;
    for (int i = 0; i * 2 < seconds; ++i)
        srt += QStringLiteral("%1\n00:00:%2,000 --> 00:00:%3,500\nLine %1 of the subtitles\n\n")
                   .arg(i + 1)
                   .arg(i * 2, 2, 10, QLatin1Char('0'))
                   .arg(i * 2 + 1, 2, 10, QLatin1Char('0'))
                   .toUtf8();
    const QString path = dir + QStringLiteral("/cues.srt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(srt) != srt.size())
        return {};
    return path;
}

// The default of -1 seconds marks a failed run: runPreview returns an untouched Timing on errors
// and main stops on anything not above zero.
struct Timing
{
    double seconds = -1;
    int pictures = 0;
};

// Plays the whole item once and times it. The clock starts before the subtitles are read and the
// pipeline opened, because ffmpeg's time also includes reading its inputs and building its graph.
Timing runPreview(const Pelliform::OY_MediaItem& item)
{
    Tessarine::PreviewPipeline::Options options;
    options.trimmed = false;
    options.boxWidth = kWidth;
    options.boxHeight = kHeight;
    const auto start = std::chrono::steady_clock::now();
    // As a player does: the subtitle file is read (and timed) once per choice.
    Tessarine::SubtitleTrackCache cache;
    // The cache is local, so the second pass reads the subtitle file again instead of gaining from
    // the first. It is declared before the pipeline and so outlives it.
    options.subtitles = cache.lenientTracks(
        [](const QString& reason) { std::fprintf(stderr, "subtitles left out: %s\n", qPrintable(reason)); });
    auto opened = Tessarine::PreviewPipeline::open(item, options);
    if (!opened) {
        std::fprintf(stderr, "cannot open: %s\n", qPrintable(opened.error().toString()));
        return {};
    }
    // An overlay or sound that was left out is reported but doesn't stop the run. Such a run did
    // less work than ffmpeg's, so its ratio isn't comparable; look at stderr before trusting a
    // number.
    for (const QString& w : opened.value()->overlayWarnings())
        std::fprintf(stderr, "overlay left out: %s\n", qPrintable(w));
    if (!opened.value()->soundNotice().isEmpty())
        std::fprintf(stderr, "sound left out: %s\n", qPrintable(opened.value()->soundNotice()));
    Timing t;
    Tessarine::ConvertControl control;
    // Frames are counted and dropped, much as the null muxer does for ffmpeg. isVideo adds 1 for a
    // picture and 0 for sound, and the empty result reports success.
    const auto ran = opened.value()->run(control, [&](AVFrame*, bool isVideo, double) -> Host::Result<void> {
        t.pictures += isVideo;
        return {};
    });
    if (!ran) {
        std::fprintf(stderr, "pipeline failed: %s\n", qPrintable(ran.error().toString()));
        return {};
    }
    // Taken before the pipeline is destroyed, so closing it is not timed.
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return t;
}

// Builds the item that both passes share, with everything set except the choice of watermark kind
// and the image path, which main sets for each pass. Returns null if the probe, the subtitles or
// the sound fail.
Pelliform::OY_MediaItemRef overlaidItem(const QString& clip, const QString& effectGuid, const QString& cues,
                                        const QString& sound)
{
    QString error;
    const Pelliform::HXFileInfoRef file = Pelliform::HXMediaFileInfo::probeFile(clip, &error);
    if (!file || file->programInfos.isEmpty()) {
        std::fprintf(stderr, "cannot probe %s: %s\n", qPrintable(clip), qPrintable(error));
        return nullptr;
    }
    Pelliform::OY_MediaItemRef item =
        Pelliform::OY_MediaItem::initMediaItemWithProgramInfo(file->programInfos.first(), file);
    if (!item)
        return nullptr;
    Pelliform::writeText(item->effect()->szEffectGuid, effectGuid);
    item->effect()->bAutoEnhance = 1;
    item->setEnableWatermark(true);
    item->setWatermarkOpacity(kOpacity);
    *item->watermarkRect() = kMarkRect;
    item->setWatermarkText(QString::fromLatin1(kMarkText));
    // The same colour as 0xFFE600 in ffmpeg's drawtext (230 is E6); change both together.
    item->setWatermarkTextColor(QColor(255, 230, 0));
    if (!item->loadExternalSubtitle(cues, QStringLiteral("UTF-8"), {}, false) || !item->setExternalSubtitlePath(cues))
        return nullptr;
    item->setUseExternalSubtitle(true);
    item->setExternalSubtitleFontSize(kSubtitlePoints);
    // The clip's own sound is not to be kept, matching the ffmpeg command, which maps only the
    // sound made from the replacement.
    item->mediaInfo()->bKeepOriginalAudio = 0;
    if (!item->setReplaceAudioPath(sound))
        return nullptr;
    return item;
}

// The same chain on ffmpeg's command line; `picture` chooses the watermark.
QStringList ffmpegArguments(const QString& clip, const QString& mark, const QString& cues, const QString& sound,
                            const QString& effectGuid, bool picture, double seconds)
{
    // Scales the mark's corner from the 1920x1080 picture to the frame: 1280 * 960 / 1920 = 640
    // and 60 * 540 / 1080 = 30, giving "640:30". Multiplying before dividing keeps the integer
    // arithmetic exact here.
    const QString frameMark = QStringLiteral("%1:%2")
                                  .arg(int(kMarkRect.left) * kWidth / 1920)
                                  .arg(int(kMarkRect.top) * kHeight / 1080);
    // Halved in the same way, 560x280 becomes 280x140.
    const int markW = int(kMarkRect.right - kMarkRect.left) * kWidth / 1920;
    const int markH = int(kMarkRect.bottom - kMarkRect.top) * kHeight / 1080;
    // The graph passes the picture along by label, from [base] through [marked] to [v].
    // Enhancement and effect come before the scale, so they work on the full-size picture.
    QString graph = QStringLiteral("[0:v]%1,%2,scale=%3:%4:flags=bicubic[base];")
                        .arg(chainText(Tessarine::EffectTable::enhanceFilters()),
                             chainText(Tessarine::EffectTable::filtersFor(effectGuid)))
                        .arg(kWidth)
                        .arg(kHeight);
    // Either branch has to read [base] and end in [marked], which the subtitles step takes up. For
    // the picture, aa=0.6 multiplies the mark's own alpha, so 200 becomes 120. For the text, the
    // font size is two thirds of the mark's height, 140 * 2 / 3 = 93 in integers.
    if (picture)
        // The picture is made once and repeated, as the composer paints it once.
        graph += QStringLiteral("[1:v]scale=%1:%2,format=rgba,colorchannelmixer=aa=%3,"
                                "loop=loop=-1:size=1[mark];"
                                "[base][mark]overlay=%4:format=auto[marked];")
                     .arg(markW)
                     .arg(markH)
                     .arg(kOpacity / 100.0)
                     .arg(frameMark);
    else
        graph += QStringLiteral("[base]drawtext=text=%1:fontsize=%2:fontcolor=0xFFE600@%3:"
                                "x=%4:y=%5:shadowx=2:shadowy=2[marked];")
                     .arg(QLatin1String(kMarkText))
                     .arg(markH * 2 / 3)
                     .arg(kOpacity / 100.0)
                     .arg(frameMark.section(QLatin1Char(':'), 0, 0), frameMark.section(QLatin1Char(':'), 1, 1));
    // apad lengthens the 20 s replacement with silence to the item's length before it is resampled
    // from 44100 to 48000 Hz.
    graph += QStringLiteral("[marked]subtitles=filename=%1:force_style='FontSize=%2,Outline=2',format=bgra[v];"
                            "[2:a]apad=whole_dur=%3,aresample=48000,"
                            "aformat=sample_fmts=flt:channel_layouts=stereo[a]")
                 .arg(cues)
                 .arg(kSubtitlePoints)
                 .arg(seconds);
    // The order of the -i options fixes the numbers used in the graph: 0 the clip, 1 the mark, 2
    // the sound. The mark is passed in the text pass too, where nothing reads it, so that the
    // sound stays input 2.
    return {QStringLiteral("/usr/bin/ffmpeg"),
            QStringLiteral("-nostdin"),
            QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-i"),
            clip,
            QStringLiteral("-i"),
            mark,
            QStringLiteral("-i"),
            sound,
            QStringLiteral("-filter_complex"),
            graph,
            QStringLiteral("-map"),
            QStringLiteral("[v]"),
            QStringLiteral("-map"),
            QStringLiteral("[a]"),
            QStringLiteral("-t"),
            QString::number(seconds),
            QStringLiteral("-f"),
            QStringLiteral("null"),
            QStringLiteral("-")};
}

} // namespace

int main(int argc, char** argv)
{
    // Lets the bench run without a display, yet respects a platform chosen by the user. It must
    // come before the QGuiApplication, which picks its platform plugin when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    // Length of the made clip and of the subtitles. A clip given by the user keeps its own length,
    // but its cues still end within the first 30 s.
    constexpr int kSeconds = 30;
    QString clip = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (clip.isEmpty()) {
        constexpr BenchClip::ClipSpec spec = {"clip-1080p30-30s.mp4", "1920x1080", "30", kSeconds, 48'000, "8M"};
        clip = BenchClip::cachedClip(spec, [](const QStringList& args, const QString&) {
            return runChild(args).exitCode;
        });
        if (clip.isEmpty()) {
            std::fprintf(stderr, "cannot make the clip\n");
            return 1;
        }
    }
    const QString mark = makeMark(scratch.path());
    const QString cues = makeSubtitles(scratch.path(), kSeconds);
    // A 1 kHz replacement shorter than the clip: silence after it.
    const QString sound = scratch.filePath(QStringLiteral("replacement.wav"));
    // The tests run in order, so ffmpeg is started only once the mark and the cues exist.
    if (mark.isEmpty() || cues.isEmpty() ||
        runChild({QStringLiteral("/usr/bin/ffmpeg"), QStringLiteral("-nostdin"), QStringLiteral("-v"),
                  QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=1000:sample_rate=44100:duration=20"), sound})
                .exitCode != 0) {
        std::fprintf(stderr, "cannot make the watermark, subtitles or sound\n");
        return 1;
    }
    // One table entry supplies the guid for the item and for ffmpeg's chain, so both sides apply
    // the same effect.
    const Tessarine::EffectEntry& effect = Tessarine::EffectTable::effects().at(1);
    const Pelliform::OY_MediaItemRef item = overlaidItem(clip, effect.guid, cues, sound);
    if (!item)
        return 1;

    double ours = 0, theirs = 0;
    // Both passes reuse one item, so each must set the watermark kind and the image path anew; the
    // text pass clears the path left by the picture pass.
    for (const bool picture : {true, false}) {
        const char* kind = picture ? "picture" : "text";
        item->setUseImageWatermark(picture);
        if (!item->setWatermarkImagePath(picture ? mark : QString()))
            return 1;
        const Timing t = runPreview(*item);
        if (t.seconds <= 0)
            return 1;
        // The item's length sets both the padding of the sound and ffmpeg's -t limit.
        const BenchChild::Run ffmpeg =
            runChild(ffmpegArguments(clip, mark, cues, sound, effect.guid, picture, item->length()));
        if (ffmpeg.exitCode != 0 || ffmpeg.seconds <= 0) {
            std::fprintf(stderr, "ffmpeg failed (%s watermark)\n", kind);
            return 1;
        }
        // The picture count is measured in the run, while the size printed is the box that was
        // asked for.
        std::printf("%s watermark: pipeline %.2f s (%d pictures of %dx%d), ffmpeg %.2f s\n", kind, t.seconds,
                    t.pictures, kWidth, kHeight, ffmpeg.seconds);
        ours += t.seconds;
        theirs += ffmpeg.seconds;
    }
    std::printf("effect \"%s\" and enhancement, subtitles every 2 s, replacement sound, both passes\n",
                qPrintable(effect.caption));
    // A ratio of sums, so the longer pass weighs more: 2 s and 6 s against 4 s and 8 s give 8 / 12
    // = 0.667, not the 0.625 mean of the two ratios. The divisor is above zero because each ffmpeg
    // time was checked in the loop.
    std::printf("overlay-vs-ffmpeg ratio %.3f\n", ours / theirs);
    return 0;
}
