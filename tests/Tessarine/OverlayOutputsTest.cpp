/*
 * Runs a table of watermark and subtitle cases through three outputs and compares what each one
 * shows at one moment. For each case an item is built from a generated clip and edited, and the
 * player's picture is taken with the overlay and once more without it. The item is then converted
 * to MP4 and to NTSC DVD, and the matching frame is pulled out of each result. Everything is
 * scaled to one size first, so a rectangle computed once by OverlayComposer can be cut from each
 * picture and scored by luma PSNR. The picture without the overlay is the counter-check: it has to
 * score clearly worse inside those rectangles.
 */
#include "OverlayComposer.h"

#include "Tessarine/MediaConverter.h"
#include "Tessarine/PreviewPipeline.h"
#include "Tessarine/SubtitleText.h"
#include "Tessarine/SubtitleTrackCache.h"

#include "Pelliform/OY_MediaItem.h"
#include "Pelliform/TrimSection.h"
#include "Quillon/QuillonUtilities.h"

#include "fixtures/MediaFixtures.h"
#include "fixtures/MediaItems.h"
#include "support/FfmpegPictures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using Pelliform::OY_MediaItem;
using Pelliform::OY_MediaItemRef;
using Tessarine::OverlayComposer;
using Tessarine::OverlayPlacement;
using Tessarine::SubtitleTrack;

namespace {

// Length of one frame at 30000/1001 frames a second, about 0.03337 s. Times in the cases are
// written as multiples of it so that they fall on a frame, not between two.
constexpr double kFrame = 1001.0 / 30000.0;
const QSize kCompared(640, 360);

// The source for the cases, 16:9 with square pixels. With a subtitle codec the clip also carries a
// subtitle stream, which needs a container able to hold it, hence the extension argument.
QString clip720(const QString& subtitleCodec = {}, const QString& extension = QStringLiteral("mp4"))
{
    MediaFixtures::VideoSpec spec;
    spec.width = 1280;
    spec.height = 720;
    spec.frameRate = QStringLiteral("30000/1001");
    spec.durationSeconds = 2.5;
    spec.subtitleCodec = subtitleCodec; // one cue from 0.5 s to 1.5 s
    spec.extension = extension;
    return MediaFixtures::video(spec);
}

// The one .srt of a script (a cue from 0.5 s to 2 s) in `encoding`, written
// by iconv; empty encoding: the UTF-8 file.
QString subtitleFile(const QString& dir, const char* name, const QString& text, const QString& encoding,
                     const QByteArray& mark = {})
{
    // The input has a name of its own, "x.utf8.srt" beside "x.srt", so writing the converted file
    // leaves the file iconv read untouched.
    const QString utf8 = dir + QStringLiteral("/%1.utf8.srt").arg(QLatin1String(name));
    EXPECT_TRUE(TestEnvironment::writeFile(
        utf8, "1\n00:00:00,500 --> 00:00:02,000\n" + text.toUtf8() + "\n\n"));
    // This return comes before `mark` is used, so a mark passed with an empty encoding has no
    // effect.
    if (encoding.isEmpty())
        return utf8;
    // Bytes as iconv writes them: not through a text reader.
    QProcess iconv;
    iconv.start(QStringLiteral("/usr/bin/iconv"),
                {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"), encoding, utf8});
    // The output is read only after the process has ended, so the file gets the whole text and not
    // the part that had arrived so far. A non-zero exit shows iconv's own message, for example for
    // a character the target set lacks.
    EXPECT_TRUE(iconv.waitForFinished(60'000));
    EXPECT_EQ(iconv.exitCode(), 0) << iconv.readAllStandardError().toStdString();
    const QString path = dir + QStringLiteral("/%1.srt").arg(QLatin1String(name));
    // iconv writes no byte order mark when the target is named UTF-16LE, so the caller's mark
    // bytes are put in front here.
    EXPECT_TRUE(TestEnvironment::writeFile(path, mark + iconv.readAllStandardOutput()));
    return path;
}

// The look of the hand-made track's row: large enough for a disc's 480 lines.
void setLargeSubtitles(OY_MediaItem& item)
{
    // The file and stream cases use the same size and outline as the hand-made track, so one set
    // of PSNR limits serves them all.
    item.setExternalSubtitleFontSize(60);
    item.externalSubtitle()->nOutlineWidth = 3;
}

// The item uses a subtitle file, with the character set named as the Add
// Subtitles panel records it.
void chooseSubtitleFile(OY_MediaItem& item, const QString& path, const QString& encodingName)
{
    // The ASSERTs leave only this helper, not the test that called it: after a failure the item
    // has no subtitle file switched on, and the calling case runs on with the failure already
    // recorded.
    ASSERT_TRUE(item.loadExternalSubtitle(path, encodingName, {}, false));
    ASSERT_TRUE(item.setExternalSubtitlePath(path));
    item.setUseExternalSubtitle(true);
    setLargeSubtitles(item);
}

// A picture with its own alpha: an opaque disc on a half-transparent band.
QString alphaPicture(const QString& dir)
{
    // Opaque, partly transparent and empty areas all occur in this 2:1 picture, so a wrong blend
    // shows as well as a wrong place. The band's alpha runs from 90 to 200 across the width, and
    // the disc covers part of it.
    QImage image(240, 120, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    QLinearGradient band(0, 0, 240, 0);
    band.setColorAt(0, QColor(255, 0, 255, 90));
    band.setColorAt(1, QColor(0, 255, 255, 200));
    p.fillRect(0, 30, 240, 60, band);
    p.setBrush(QColor(255, 128, 0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(70, 5, 110, 110));
    p.end();
    const QString path = dir + QStringLiteral("/mark.png");
    EXPECT_TRUE(image.save(path));
    return path;
}

// The rectangle holds left, top, right and bottom in pixels of the shown picture, that is after
// crop and turn.
void setPictureWatermark(OY_MediaItem& item, const QString& path, Pelliform::tagFRECT rect)
{
    item.setEnableWatermark(true);
    item.setUseImageWatermark(true);
    item.setWatermarkImagePath(path);
    // Opacity multiplies the picture's own alpha: at 60 the opaque disc ends near 153 of 255, and
    // the band runs from about 54 to 120. Some of the video shows through everywhere.
    item.setWatermarkOpacity(60);
    *item.watermarkRect() = rect;
}

// Output size and rate are taken from the source. In the crop case the 640 x 360 picture is
// therefore enlarged to 1280 x 720, which has the same shape, so no bars appear that would shift
// the overlay against the preview.
void setMp4Block(OY_MediaItem& item)
{
    Pelliform::tagEncodeParamEx& p = *item.encodeParam();
    const Pelliform::tagMediaInfo& info = *item.mediaInfo();
    p.video.dwFourCC = Quillon::fourCC("H264");
    p.video.nWidth = info.video.width;
    p.video.nHeight = info.video.height;
    p.video.dFrameRate = info.video.dFrameRate;
    p.video.nBitrate = 6'000'000;
    p.audio.dwFourCC = Quillon::fourCC("AAC ");
    p.audio.nSampleRate = 48'000;
    p.audio.nChannels = 2;
    p.audio.nBitrate = 128'000;
    p.dwFourCC = Quillon::fourCC("MP4 ");
}

// The block is cleared first, so nothing from the item's earlier settings remains. The frame has
// 720 x 480 stored pixels for a 16:9 picture, so its pixels are not square and an overlay has to
// be squeezed along with the picture.
void setNtscDvdBlock(OY_MediaItem& item)
{
    Pelliform::tagEncodeParamEx& p = *item.encodeParam();
    p.clear();
    p.video.dwFourCC = Quillon::fourCC("mp2v");
    p.video.nWidth = 720;
    p.video.nHeight = 480;
    p.video.dFrameRate = 30000.0 / 1001.0;
    p.video.nBitrate = 8'000'000;
    p.video.nMaxBitrate = 9'800'000;
    p.video.nResizeStyle = 2; // 16:9
    p.video.dwCompression = Quillon::fourCC("YV12");
    p.video.nBitsDepth = 12;
    p.video.dwNorm = 2;
    p.audio.dwFourCC = Quillon::fourCC("MP2A");
    p.audio.nSampleRate = 48'000;
    p.audio.nChannels = 2;
    p.audio.nBitrate = 192'000;
    p.dwFourCC = Quillon::fourCC("mpg2");
}

// What snapToFile: writes: the first picture of a preview from `seconds`.
QImage previewPicture(const OY_MediaItem& item, double seconds, const Tessarine::SubtitleTrackFor& subtitles)
{
    // Sound is switched off because only a picture is wanted. `seconds` counts on the trimmed time
    // line, since the options keep their default for trimming.
    Tessarine::PreviewPipeline::Options options;
    options.startSeconds = seconds;
    options.audio = false;
    options.subtitles = subtitles;
    auto opened = Tessarine::PreviewPipeline::open(item, options);
    EXPECT_TRUE(opened) << opened.error().message.toStdString();
    // EXPECT lets the function go on after a failure, so it must leave before using the pipeline.
    // The caller sees the null picture and stops there.
    if (!opened)
        return {};
    QImage picture;
    // The result of the run is dropped on purpose: the callback cancels the run itself, so an
    // early end is the normal outcome here.
    Tessarine::ConvertControl control;
    (void)opened.value()->run(control, [&](AVFrame* frame, bool isVideo, double) -> Host::Result<void> {
        if (isVideo && picture.isNull()) {
            // QImage only wraps the frame's memory, which belongs to the pipeline, so the deep
            // copy is what keeps the picture valid after the callback. The null check keeps the
            // first picture should another arrive after the cancel.
            picture =
                QImage(frame->data[0], frame->width, frame->height, frame->linesize[0], QImage::Format_RGB32)
                    .copy();
            control.cancel();
        }
        return {};
    });
    return picture;
}

// Ignoring the aspect ratio is what makes the disc comparable: its 720 x 480 frame is stretched to
// 640 x 360, which undoes the non-square pixels. A 1280 x 720 picture is simply halved.
QImage compared(const QImage& picture)
{
    return picture.scaled(kCompared, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Both pictures must already have the compared size, because the same rectangle is cut from each.
double psnrIn(const QImage& a, const QImage& b, const QRect& rect)
{
    return FfmpegPictures::lumaPsnr(a.copy(rect), b.copy(rect));
}

// Byte 3 of each RGBA pixel is its alpha. Values up to 8 are passed over, so a faint soft edge
// does not widen the box with pixels that look like plain video and would blur the comparison. A
// canvas with nothing painted gives an empty rectangle.
QRect paintedBox(const QImage& canvas)
{
    QRect box;
    for (int y = 0; y < canvas.height(); ++y) {
        const uchar* line = canvas.constScanLine(y);
        for (int x = 0; x < canvas.width(); ++x)
            if (line[4 * x + 3] > 8)
                box |= QRect(x, y, 1, 1);
    }
    return box;
}

// The text flag matters later: text on a disc is held to a lower limit than a picture.
struct OverlayRect
{
    QRect rect;
    bool isText = false;
};

// Each overlay's own rectangle in the compared pictures: the watermark, then
// every event of the track shown then, each painted alone.
std::vector<OverlayRect> overlayRects(const OY_MediaItem& item, QSize shown, double mediaSeconds,
                                      const std::shared_ptr<SubtitleTrack>& track)
{
    // The whole shown picture is laid over the whole compared size without bars. For a 1280 x 720
    // source everything is halved: a watermark at 820,60 to 1220,260 gets the 200 x 100 area at
    // 410,30.
    OverlayPlacement place;
    place.shownPicture = shown;
    place.frame = kCompared;
    place.pictureInFrame = QRectF(QPointF(0, 0), QSizeF(kCompared));
    std::vector<OverlayRect> rects;
    auto watermark = OverlayComposer::make(item, place, nullptr);
    if (watermark && !watermark.value()->isEmpty())
        rects.push_back({paintedBox(watermark.value()->canvasAt(mediaSeconds)), !item.useImageWatermark()});
    if (track) {
        // The item itself stays as it was. With the watermark left on, its pixels would join the
        // box of every subtitle event.
        OY_MediaItemRef bare = item.clone();
        bare->setEnableWatermark(false);
        for (const auto& event : track->events) {
            // An event shows from its start up to, but not including, its end.
            if (!(event.start <= mediaSeconds && mediaSeconds < event.end))
                continue;
            // The stream's canvas size has to go along with the event, since a bitmap's rectangle
            // is given in that canvas. One event per track keeps two overlays from merging into
            // one large box full of plain video.
            auto one = std::make_shared<SubtitleTrack>();
            one->canvasSize = track->canvasSize;
            one->events.push_back(event);
            auto made = OverlayComposer::make(*bare, place, one);
            if (made)
                rects.push_back({paintedBox(made.value()->canvasAt(mediaSeconds)), event.bitmap.isNull()});
        }
    }
    return rects;
}

// One row of the table. The subtitles come either from `track` or, with `itemChooses`, from the
// item's own settings.
struct OverlayCase
{
    const char* name;
    std::function<void(OY_MediaItem&, const QString& dir)> edit;
    std::shared_ptr<SubtitleTrack> track;
    double trimStart = 0; // media seconds; 0: no trim
    // The subtitles are the item's own choice, read as the player and the
    // converter read them, not `track`.
    bool itemChooses = false;
    // A function, so a clip is made when its row runs and a row can ask for another container.
    std::function<QString()> source = [] { return clip720(); };
    size_t overlays = 1; // rectangles compared
    QString text;        // the subtitle text the item's file holds, when known
};

// Cyrillic, kana and Han in two lines, for the Unicode files. The rows in older character sets use
// text of their own.
const QString kMixedText = QStringLiteral("Привет, こんにちは\n你好，世界");

// Both events show at the compared time of about 1.0 s, so this row expects two rectangles. The
// canvas equals the source's size: the 200 x 80 bitmap at 120,90 comes out as 100 x 40 at 60,45 in
// the compared pictures.
std::shared_ptr<SubtitleTrack> handMadeTrack()
{
    auto track = std::make_shared<SubtitleTrack>();
    track->canvasSize = QSize(1280, 720);
    track->events.push_back({0.4, 2.2, QStringLiteral("Hello\nsubtitles"), {}, {}});
    QImage bitmap(200, 80, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(QColor(0, 160, 0, 220));
    QPainter p(&bitmap);
    p.fillRect(20, 20, 160, 40, QColor(255, 255, 255));
    p.end();
    track->events.push_back({0.8, 1.5, {}, bitmap, QRect(120, 90, 200, 80)});
    return track;
}

} // namespace

// The player's picture, the MP4 save's and the NTSC DVD's frame of one time
// agree over the frame and inside each overlay; without the overlay the
// rectangle's pixels differ plainly, so the overlay is there and in place.
TEST(OverlayOutputs, PreviewMp4AndDvdShowTheSameOverlay)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("overlay-outputs"));
    const OverlayCase cases[] = {
        {"alpha picture at opacity 60",
         [](OY_MediaItem& i, const QString& d) {
             setPictureWatermark(i, alphaPicture(d), {820, 60, 1220, 260});
         },
         nullptr},
        {"text",
         [](OY_MediaItem& i, const QString&) {
             i.setEnableWatermark(true);
             i.setUseImageWatermark(false);
             i.setWatermarkText(QStringLiteral("Brennow 41"));
             i.setWatermarkTextFontSize(96); // strokes wide enough for a disc's 480 lines
             i.setWatermarkTextColor(QColor(255, 230, 0));
             i.watermarkEffect()->textItem.nFontStyle = 1;
             i.watermarkEffect()->textItem.bShadow = 1;
             i.watermarkEffect()->textItem.shadow = {{0, 0, 0, 255}, 3, 3, 0};
             i.setWatermarkOpacity(100);
             *i.watermarkRect() = {60, 480, 900, 690};
         },
         nullptr},
        {"crop, quarter turn and trim",
         [](OY_MediaItem& i, const QString& d) {
             *i.cropRect() = {460, 40, 820, 680}; // 360 x 640, turned: 640 x 360
             // The watermark's rectangle belongs to the turned 640 x 360 picture. That is already
             // the compared size, so it stays 300 x 150 at 100,50.
             i.rotation()->nFlipAngle = 90;
             setPictureWatermark(i, alphaPicture(d), {100, 50, 400, 200});
         },
         nullptr, 15 * kFrame},
        {"subtitle text and picture",
         [](OY_MediaItem& i, const QString&) {
             i.setExternalSubtitleFontSize(60);
             i.externalSubtitle()->nOutlineWidth = 3;
         },
         handMadeTrack(), 0, false, [] { return clip720(); }, 2},
        // The rows below read the item's subtitle choice: text in each set,
        // named or found by its mark.
        {"subtitles in UTF-8",
         [](OY_MediaItem& i, const QString& d) {
             chooseSubtitleFile(i, subtitleFile(d, "utf8", kMixedText, {}), QStringLiteral("UTF-8"));
         },
         nullptr, 0, true, [] { return clip720(); }, 1, kMixedText},
        {"subtitles in UTF-16LE with a mark",
         [](OY_MediaItem& i, const QString& d) {
             // The absent setting's Mac OS Roman: the mark wins.
             chooseSubtitleFile(i, subtitleFile(d, "utf16le", kMixedText, QStringLiteral("UTF-16LE"), "\xFF\xFE"),
                                QStringLiteral("macintosh"));
         },
         nullptr, 0, true, [] { return clip720(); }, 1, kMixedText},
        {"subtitles in CP1251",
         [](OY_MediaItem& i, const QString& d) {
             chooseSubtitleFile(i, subtitleFile(d, "cp1251", QStringLiteral("Привет, мир"), QStringLiteral("CP1251")),
                                QStringLiteral("windows-1251"));
         },
         nullptr, 0, true, [] { return clip720(); }, 1, QStringLiteral("Привет, мир")},
        {"subtitles in Shift_JIS",
         [](OY_MediaItem& i, const QString& d) {
             chooseSubtitleFile(i, subtitleFile(d, "sjis", QStringLiteral("こんにちは世界"), QStringLiteral("SHIFT_JIS")),
                                QStringLiteral("Shift_JIS"));
         },
         nullptr, 0, true, [] { return clip720(); }, 1, QStringLiteral("こんにちは世界")},
        {"subtitles in GB18030",
         [](OY_MediaItem& i, const QString& d) {
             chooseSubtitleFile(i, subtitleFile(d, "gb18030", QStringLiteral("你好，世界"), QStringLiteral("GB18030")),
                                QStringLiteral("GB18030"));
         },
         nullptr, 0, true, [] { return clip720(); }, 1, QStringLiteral("你好，世界")},
        {"subtitles from an .ass",
         [](OY_MediaItem& i, const QString& d) {
             const QString ass = d + QStringLiteral("/cues.ass");
             ASSERT_TRUE(TestEnvironment::writeFile(
                 ass, "[Script Info]\nScriptType: v4.00+\n\n[Events]\nFormat: Layer, Start, End, Style, Name, "
                      "MarginL, MarginR, MarginV, Effect, Text\n"
                      "Dialogue: 0,0:00:00.50,0:00:02.00,Default,,0,0,0,,{\\b1}Zwei{\\b0}\\NZeilen\n"));
             // No character set is named for this file. The expected text shows what reading must
             // do with the markup: the bold tags vanish and \N becomes a line break.
             chooseSubtitleFile(i, ass, {});
         },
         nullptr, 0, true, [] { return clip720(); }, 1, QStringLiteral("Zwei\nZeilen")},
        {"subtitle stream of an MKV",
         [](OY_MediaItem& i, const QString&) {
             i.setIndexOfSelectedSubtitle(0);
             setLargeSubtitles(i);
         },
         nullptr, 0, true, [] { return clip720(QStringLiteral("srt"), QStringLiteral("mkv")); }, 1,
         QStringLiteral("Hello")},
    };
    // 30 frames is 1.001 s, inside every cue used here; the narrowest one, the clip's own, runs
    // from 0.5 s to 1.5 s.
    const double mediaSeconds = 30 * kFrame; // on a frame: every output has it
    for (const OverlayCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = c.source();
        ASSERT_FALSE(source.isEmpty());
        OY_MediaItemRef item = MediaItems::itemFor(source);
        ASSERT_TRUE(item);
        c.edit(*item, dir);
        if (c.trimStart > 0) {
            item->removeAllTrimSections();
            item->addTrimSectionStart(c.trimStart, 2.0);
        }
        // Trimming moves the moment on the output's time line: with 15 frames cut from the front,
        // media frame 30 is output frame 15. Overlays keep to media time, outputs are asked by
        // this one.
        const double outputSeconds = mediaSeconds - c.trimStart;
        std::shared_ptr<SubtitleTrack> track = c.track;
        // The lambda holds its own copy of the pointer, so giving `track` a new value below does
        // not change what it returns. That branch replaces `tracks` as well.
        Tessarine::SubtitleTrackFor tracks = [track](const OY_MediaItem&) {
            return std::shared_ptr<const SubtitleTrack>(track);
        };
        // As the player reads the choice (and snapToFile: waits for it).
        Tessarine::SubtitleTrackCache playerCache;
        if (c.itemChooses) {
            // Read here once more to learn which events should show; the preview still goes
            // through the cache. A failed read in the cache is reported through the callback,
            // which turns it into a test failure instead of a silent missing subtitle.
            auto read = Tessarine::subtitleTrackFor(*item);
            ASSERT_TRUE(read) << read.error().message.toStdString();
            track = std::make_shared<SubtitleTrack>(std::move(read).value());
            ASSERT_FALSE(track->events.empty());
            if (!c.text.isEmpty())
                EXPECT_EQ(track->events.front().text, c.text); // decoded to the original
            tracks = playerCache.lenientTracks(
                [](const QString& reason) { ADD_FAILURE() << reason.toStdString(); });
        }

        // The extra 5 ms put the start just past the frame's time, so rounding cannot pick the
        // frame before it. That is far less than the 33 ms a frame lasts, so the same frame is
        // still showing.
        const QImage preview = compared(previewPicture(*item, outputSeconds + 0.005, tracks));
        ASSERT_FALSE(preview.isNull());
        // The same crop, turn and trim with neither watermark nor subtitles, so the two previews
        // differ by the overlay alone.
        OY_MediaItemRef bare = item->clone();
        bare->setEnableWatermark(false);
        const QImage without = compared(previewPicture(*bare, outputSeconds + 0.005, {}));

        const QSize shown = Tessarine::PreviewPipeline::shownPictureSize(*item);
        const std::vector<OverlayRect> rects = overlayRects(*item, shown, mediaSeconds, track);
        // Without this count a case whose overlay was not made would have no rectangles, and the
        // checks in the loop below would pass without testing anything.
        ASSERT_EQ(rects.size(), c.overlays);

        for (const bool dvd : {false, true}) {
            SCOPED_TRACE(dvd ? "dvd" : "mp4");
            // Each format starts from a fresh clone, so the settings for one do not carry over
            // into the other.
            OY_MediaItemRef converted = item->clone();
            dvd ? setNtscDvdBlock(*converted) : setMp4Block(*converted);
            const QString out = dir + QStringLiteral("/%1.%2").arg(c.name, dvd ? "mpg" : "mp4");
            Tessarine::ConvertControl control;
            // The item's own choice is the converter's to read.
            auto result = c.itemChooses ? Tessarine::MediaConverter::convert(*converted, out, control, {})
                                        : Tessarine::MediaConverter::convert(*converted, out, control, {}, tracks);
            ASSERT_TRUE(result) << result.error().message.toStdString();
            // By number: seeking in a program stream lands a few frames off.
            const int number = int(std::lround(outputSeconds / kFrame));
            // The filter counts frames from 0, so this asks for 30, or 15 in the trimmed case. The
            // comma is escaped because ffmpeg would otherwise read it as the start of the next
            // filter.
            const QImage frame =
                compared(FfmpegPictures::frame(out, -1, QStringLiteral("select=eq(n\\,%1)").arg(number)));
            ASSERT_FALSE(frame.isNull());
            // Over the whole frame a small overlay hardly counts; this checks that both show the
            // same video frame with the same crop and turn.
            EXPECT_GE(FfmpegPictures::lumaPsnr(preview, frame), 30);
            for (const auto& [rect, isText] : rects) {
                SCOPED_TRACE(QStringLiteral("%1,%2 %3x%4")
                                 .arg(rect.x())
                                 .arg(rect.y())
                                 .arg(rect.width())
                                 .arg(rect.height())
                                 .toStdString());
                ASSERT_FALSE(rect.isEmpty());
                // The converted frame is scored twice in the same rectangle, against the preview
                // with the overlay and against the one without it.
                const double inside = psnrIn(preview, frame, rect);
                const double control = psnrIn(without, frame, rect);
                // Text on a disc is drawn anew at 480 lines and its outlined
                // edges ring in MPEG-2: 26.5 to 31 dB (dense Han strokes and
                // short words lowest), near what the preview's own picture
                // scores once encoded to the disc's format; a missing or
                // misplaced overlay scores 8 dB lower still (below).
                EXPECT_GE(inside, dvd && isText ? 26 : 30);
                // The limit follows the first score, so a hard case is not judged by a fixed
                // number: with 31 dB inside, the picture without the overlay must stay under 23
                // dB.
                EXPECT_LT(control, inside - 8) << "inside " << inside;
            }
        }
    }
}
