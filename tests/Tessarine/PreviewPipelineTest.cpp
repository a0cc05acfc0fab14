/*
 * Drives the preview pipeline over a short generated clip and checks the pictures, sound and times
 * it hands to its callback. Pictures are compared by PSNR with the frame ffmpeg extracts at the
 * same media time, with equal filters where the item is edited. Start times and delivered times
 * count on the trimmed time line unless trimming is switched off, so several tests convert them to
 * media time before they compare. The later tests add a watermark and subtitle events in plain
 * colours, so single pixels tell whether an overlay is showing.
 */
#include "Tessarine/PreviewPipeline.h"

#include "Tessarine/MediaConverter.h"
#include "Tessarine/SubtitleEvents.h"

#include "Pelliform/OY_MediaItem.h"
#include "Quillon/QuillonUtilities.h"

#include "fixtures/MediaFixtures.h"
#include "fixtures/MediaItems.h"
#include "support/FfmpegPictures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <QFileInfo>
#include <QImage>

#include <cmath>
#include <functional>
#include <vector>

using Pelliform::OY_MediaItem;
using Pelliform::OY_MediaItemRef;
using Tessarine::PreviewPipeline;

namespace {

using MediaItems::itemFor;


QString clip()
{
    return MediaFixtures::video({}); // 320x240, 25 fps, 2 s, stereo sine
}

// What a run delivered, in order of arrival. Entry i of `pictures` belongs to entry i of
// `pictureTimes`, and the two sound lists pair up in the same way.
struct Played
{
    std::vector<QImage> pictures;
    std::vector<double> pictureTimes;
    std::vector<double> soundTimes;
    std::vector<int> soundSamples;
    int channels = 0;
    bool planar = false;
};

// Runs a pipeline to its end (or until `pictures` pictures came).
Played runAll(PreviewPipeline& pipeline, size_t pictures = SIZE_MAX)
{
    Played run;
    Tessarine::ConvertControl control;
    auto result = pipeline.run(control, [&](AVFrame* frame, bool isVideo, double seconds) -> Host::Result<void> {
        if (isVideo) {
            // The image is copied because QImage only points into the frame, whose memory is the
            // pipeline's and need not last beyond the callback.
            run.pictures.push_back(
                QImage(frame->data[0], frame->width, frame->height, frame->linesize[0], QImage::Format_ARGB32)
                    .copy());
            run.pictureTimes.push_back(seconds);
            // Cancelling is how a run is cut short. The callback would still store a later
            // picture, so the tests that expect exactly one also check that nothing more comes
            // after the cancel.
            if (run.pictures.size() >= pictures)
                control.cancel();
        } else {
            run.soundTimes.push_back(seconds);
            run.soundSamples.push_back(frame->nb_samples);
            run.channels = frame->ch_layout.nb_channels;
            // Interleaved sound has all channels in the first buffer. A second buffer in a stereo
            // frame means one buffer per channel.
            run.planar = frame->data[1] != nullptr;
        }
        return {};
    });
    // A run cut short by the cancel may end with an error, so success is demanded only when the
    // run was to reach the end.
    if (pictures == SIZE_MAX) {
        EXPECT_TRUE(result) << result.error().message.toStdString();
    }
    return run;
}

struct EditCase
{
    const char* name;
    std::function<void(OY_MediaItem&)> edit;
    const char* filters; // the same edit on ffmpeg's command line
};

} // namespace

// The first picture from a start on a frame time is ffmpeg's frame there
// with the same edits as filters.
TEST(PreviewPipeline, EditedPictureMatchesFfmpegWithTheSameFilters)
{
    const QString path = clip();
    // A crop rectangle holds edges, not a size: 40,20 to 200,140 is 160 x 120 at 40,20 for ffmpeg.
    // The adjustments are hundredths: brightness 20 is 0.2, contrast -30 is 1 - 0.3 = 0.7 and
    // saturation 40 is 1 + 0.4 = 1.4.
    const EditCase cases[] = {
        {"none", [](OY_MediaItem&) {}, ""},
        {"crop", [](OY_MediaItem& i) { *i.cropRect() = {40, 20, 200, 140}; }, "crop=160:120:40:20"},
        {"quarter turn", [](OY_MediaItem& i) { i.rotation()->nFlipAngle = 90; }, "transpose=1"},
        {"three quarters", [](OY_MediaItem& i) { i.rotation()->nFlipAngle = 270; }, "transpose=2"},
        {"mirror", [](OY_MediaItem& i) { i.rotation()->dwFlipFlag = 1; }, "hflip"},
        {"upside down", [](OY_MediaItem& i) { i.rotation()->dwFlipFlag = 2; }, "vflip"},
        {"adjusted",
         [](OY_MediaItem& i) {
             i.effect()->nBrightness = 20;
             i.effect()->nContrast = -30;
             i.effect()->nSaturation = 40;
         },
         "eq=brightness=0.2:contrast=0.7:saturation=1.4"},
    };
    // At 25 frames a second 1.2 s is exactly frame 30. One start is the very beginning, the other
    // needs a seek into the clip.
    for (const double start : {0.0, 1.2}) {
        for (const EditCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(start));
            OY_MediaItemRef item = itemFor(path);
            ASSERT_TRUE(item);
            c.edit(*item);
            PreviewPipeline::Options options;
            options.startSeconds = start;
            auto opened = PreviewPipeline::open(*item, options);
            ASSERT_TRUE(opened) << opened.error().message.toStdString();
            const Played run = runAll(*opened.value(), 1);
            ASSERT_EQ(run.pictures.size(), 1u);
            EXPECT_NEAR(run.pictureTimes[0], start, 1e-6);
            const QImage reference = FfmpegPictures::frame(path, start, QString::fromLatin1(c.filters));
            EXPECT_GT(FfmpegPictures::psnr(run.pictures[0], reference), 35);
        }
    }
}

// Between two frames the first picture is the one showing then.
TEST(PreviewPipeline, StartBetweenFramesGivesTheFrameShowingThen)
{
    const QString path = clip();
    OY_MediaItemRef item = itemFor(path);
    ASSERT_TRUE(item);
    // Times 25 these are 0.75, 30.75 and 49.975, so frames 0, 30 and 49 are showing, at 0, 1.2 and
    // 1.96 s. The last one starts inside the clip's final frame.
    for (const double start : {0.03, 1.23, 1.999}) {
        SCOPED_TRACE(start);
        PreviewPipeline::Options options;
        options.startSeconds = start;
        auto opened = PreviewPipeline::open(*item, options);
        ASSERT_TRUE(opened) << opened.error().message.toStdString();
        // Two pictures are asked for, but from 1.999 s only one is left, so the check below is for
        // at least one and that run goes to its natural end.
        const Played run = runAll(*opened.value(), 2);
        ASSERT_GE(run.pictures.size(), 1u);
        // The small addition keeps a product that falls a hair below a whole number from being
        // rounded down to the frame before.
        const double shown = std::floor(start * 25 + 1e-9) / 25;
        EXPECT_NEAR(run.pictureTimes[0], shown, 1e-6);
        EXPECT_GT(FfmpegPictures::psnr(run.pictures[0], FfmpegPictures::frame(path, shown)), 35);
    }
}

TEST(PreviewPipeline, TrimmedTimeLineAndWholeMedia)
{
    const QString path = clip();
    OY_MediaItemRef item = itemFor(path);
    ASSERT_TRUE(item);
    // Two sections, 0.4 to 0.8 s and 1.2 to 1.6 s of the media, join into a time line of 0.8 s.
    item->addTrimSectionStart(0.4, 0.4);
    item->addTrimSectionStart(1.2, 0.4);

    PreviewPipeline::Options options;
    options.startSeconds = 0.6; // 0.2 s into the second section
    auto trimmed = PreviewPipeline::open(*item, options);
    ASSERT_TRUE(trimmed) << trimmed.error().message.toStdString();
    EXPECT_NEAR(trimmed.value()->remainingSeconds(), 0.2, 1e-6);
    const Played run = runAll(*trimmed.value());
    // 0.2 s at 25 frames a second is 5 pictures, 0.04 s apart. Their times stay on the trimmed
    // line, 0.6 to 0.76, while the first one's content is the media's frame at 1.4 s.
    ASSERT_EQ(run.pictures.size(), 5u);
    EXPECT_NEAR(run.pictureTimes.front(), 0.6, 1e-6);
    EXPECT_NEAR(run.pictureTimes.back(), 0.76, 1e-6);
    EXPECT_GT(FfmpegPictures::psnr(run.pictures.front(), FfmpegPictures::frame(path, 1.4)), 35);
    // Sound: interleaved float, as long as the pictures, without gaps.
    EXPECT_EQ(run.channels, 2);
    EXPECT_FALSE(run.planar);
    // Each buffer must start where the samples before it end, at 48000 a second. A running sum is
    // used because buffers may differ in length.
    double samples = 0;
    for (size_t i = 0; i < run.soundSamples.size(); ++i) {
        EXPECT_NEAR(run.soundTimes[i], 0.6 + samples / 48000, 1e-3);
        samples += run.soundSamples[i];
    }
    EXPECT_NEAR(samples / 48000, 0.2, 0.03);

    // With trimming off, the same item is timed by the media itself and its sections are ignored:
    // from 1.0 s of a 2 s clip, 1 s or 25 pictures remain.
    options.trimmed = false;
    options.startSeconds = 1.0;
    auto whole = PreviewPipeline::open(*item, options);
    ASSERT_TRUE(whole);
    EXPECT_NEAR(whole.value()->remainingSeconds(), 1.0, 0.05);
    const Played rest = runAll(*whole.value());
    EXPECT_EQ(rest.pictures.size(), 25u);
    EXPECT_GT(FfmpegPictures::psnr(rest.pictures.front(), FfmpegPictures::frame(path, 1.0)), 35);
}

// Crop, turn and brightness are set on the item to prove they are left out: the picture must match
// the source merely scaled to 160 x 120. Had the crop or the turn been applied, the content would
// differ plainly.
TEST(PreviewPipeline, UneditedBranchShowsTheSourceAtTheAskedSize)
{
    const QString path = clip();
    OY_MediaItemRef item = itemFor(path);
    ASSERT_TRUE(item);
    *item->cropRect() = {40, 20, 200, 140};
    item->rotation()->nFlipAngle = 90;
    item->effect()->nBrightness = 50;
    PreviewPipeline::Options options;
    options.edited = false;
    options.startSeconds = 0.4;
    options.width = 160;
    options.height = 120;
    auto opened = PreviewPipeline::open(*item, options);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened.value()->width(), 160);
    const Played run = runAll(*opened.value(), 1);
    ASSERT_EQ(run.pictures.size(), 1u);
    EXPECT_GT(FfmpegPictures::psnr(run.pictures[0], FfmpegPictures::frame(path, 0.4, QStringLiteral("scale=160:120"))),
              30);
}

TEST(PreviewPipeline, RefusesWhatCannotPlay)
{
    OY_MediaItemRef item = itemFor(clip());
    ASSERT_TRUE(item);
    PreviewPipeline::Options options;
    // The clip ends at 2.0 s, so no frame starts there or later. A start of 1.999 s is still
    // accepted, as an earlier test shows.
    options.startSeconds = 2.0;
    EXPECT_FALSE(PreviewPipeline::open(*item, options)) << "a start at the end";
    options.startSeconds = 0;
    options.video = false;
    options.audio = false;
    EXPECT_FALSE(PreviewPipeline::open(*item, options)) << "nothing asked for";

    // Sound only: no pictures, sound to the end.
    OY_MediaItemRef tone = itemFor(MediaFixtures::tone({}));
    ASSERT_TRUE(tone);
    // The default options also ask for pictures. A file without any is not refused for that; it
    // plays its sound alone.
    auto sound = PreviewPipeline::open(*tone, PreviewPipeline::Options{});
    ASSERT_TRUE(sound) << sound.error().message.toStdString();
    EXPECT_FALSE(sound.value()->hasVideo());
    const Played run = runAll(*sound.value());
    EXPECT_TRUE(run.pictures.empty());
    EXPECT_FALSE(run.soundSamples.empty());
}

TEST(PreviewPipeline, TimeLinesMapOverTheTrimSections)
{
    OY_MediaItemRef item = itemFor(clip());
    ASSERT_TRUE(item);
    // This check has to come before the sections are added, as it covers an item without them.
    EXPECT_DOUBLE_EQ(PreviewPipeline::mediaSecondsAt(*item, 0.7), 0.7) << "no sections: the identity";
    item->addTrimSectionStart(0.4, 0.4);
    item->addTrimSectionStart(1.2, 0.4);
    struct Case
    {
        double virtualSeconds, mediaSeconds;
    };
    // Each pair is checked in both directions. The seam at 0.4 belongs to the second section, so
    // it maps to 1.2 and not to 0.8, while the very end, 0.8, maps to the end of the last section,
    // 1.6.
    for (const Case c : {Case{0, 0.4}, Case{0.2, 0.6}, Case{0.4, 1.2}, Case{0.6, 1.4}, Case{0.8, 1.6}}) {
        EXPECT_NEAR(PreviewPipeline::mediaSecondsAt(*item, c.virtualSeconds), c.mediaSeconds, 1e-9);
        EXPECT_NEAR(PreviewPipeline::virtualSecondsAt(*item, c.mediaSeconds), c.virtualSeconds, 1e-9);
    }
    // Times outside the sections are moved to the nearest sensible place: 1.0 lies in the gap and
    // gives the start of the second section, 0.1 lies before the first and gives 0, and 5 is past
    // the end and gives 1.6.
    EXPECT_NEAR(PreviewPipeline::virtualSecondsAt(*item, 1.0), 0.4, 1e-9) << "between sections: the next one";
    EXPECT_NEAR(PreviewPipeline::virtualSecondsAt(*item, 0.1), 0, 1e-9);
    EXPECT_NEAR(PreviewPipeline::mediaSecondsAt(*item, 5), 1.6, 1e-9);
}

namespace {

// An opaque magenta picture: its pixels in the output are exact.
QString solidPicture()
{
    const QString path =
        TestEnvironment::makeScratchDir(QStringLiteral("preview-overlay")) + QStringLiteral("/solid.png");
    // The format carries no alpha, so at full opacity the watermark hides the video completely.
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    EXPECT_TRUE(image.save(path));
    return path;
}

// The 80 x 80 area has the shape of the square picture. Another shape would leave a strip of video
// inside the rectangle, and a test pixel could land there.
void setSolidWatermark(OY_MediaItem& item, const QString& path)
{
    item.setEnableWatermark(true);
    item.setUseImageWatermark(true);
    item.setWatermarkImagePath(path);
    item.setWatermarkOpacity(100);
    *item.watermarkRect() = {200, 20, 280, 100}; // square: the picture fills it
}

// Compares channel by channel and leaves room for small shifts from colour conversion. Magenta and
// yellow differ from each other by 255 in two channels, so the two overlays cannot be confused.
bool near(QRgb pixel, QColor color)
{
    return std::abs(qRed(pixel) - color.red()) < 24 && std::abs(qGreen(pixel) - color.green()) < 24 &&
           std::abs(qBlue(pixel) - color.blue()) < 24;
}

} // namespace

// The overlay reaches every piece of a trimmed item from any start and to
// the end: the watermark on every picture, a subtitle event exactly over its
// media time (across the gap between two sections and past the end).
TEST(PreviewPipeline, OverlayOverEveryPieceAtItsMediaTime)
{
    OY_MediaItemRef item = itemFor(clip());
    ASSERT_TRUE(item);
    setSolidWatermark(*item, solidPicture());
    item->removeAllTrimSections();
    // The sections cover media 0.2 to 0.8 s and 1.0 to 1.6 s, 1.2 s in all. The first event, 0.5
    // to 1.2 s, spans the gap between them, and the second ends long after the media does.
    item->addTrimSectionStart(0.2, 0.6);
    item->addTrimSectionStart(1.0, 0.6);
    auto track = std::make_shared<Tessarine::SubtitleTrack>();
    QImage block(40, 40, QImage::Format_ARGB32_Premultiplied);
    block.fill(QColor(255, 255, 0));
    // The track sets no canvas size, and the pixels checked below expect the event's rectangle to
    // count in pixels of the 320 x 240 picture.
    track->events.push_back({0.5, 1.2, {}, block, QRect(20, 180, 40, 40)});
    track->events.push_back({1.4, 9.0, {}, block, QRect(80, 180, 40, 40)});

    // These starts are media 0.2, 0.68 and 1.3 s: before the first event, in the middle of it, and
    // in the second section between the two events. An event already under way at the start must
    // show at once.
    for (const double start : {0.0, 0.48, 0.9}) {
        SCOPED_TRACE(start);
        PreviewPipeline::Options options;
        options.startSeconds = start;
        options.audio = false;
        options.subtitles = [track](const OY_MediaItem&) { return track; };
        auto opened = PreviewPipeline::open(*item, options);
        ASSERT_TRUE(opened) << opened.error().message.toStdString();
        EXPECT_EQ(opened.value()->shownPictureSize(), QSize(320, 240));
        const Played run = runAll(*opened.value());
        // One picture more or less is allowed, because a start may fall between frames: from 0.9
        // s, 0.3 s remain, which is 7.5 frames.
        EXPECT_NEAR(double(run.pictures.size()), (1.2 - start) * 25, 1.01);
        for (size_t i = 0; i < run.pictures.size(); ++i) {
            const QImage& picture = run.pictures[i];
            // Picture times are on the trimmed line and events on the media's, so a time is
            // converted before it is held against an event.
            const double media = PreviewPipeline::mediaSecondsAt(*item, run.pictureTimes[i]);
            SCOPED_TRACE(media);
            // The pixel is the centre of the watermark's rectangle, 200,20 to 280,100, well away
            // from its edges.
            EXPECT_TRUE(near(picture.pixel(240, 60), QColor(255, 0, 255)));
            // Comparing the two truth values checks both sides: the block must be there during its
            // event and gone outside it. The pixel is the block's centre, and the 1 ms of slack
            // absorbs rounding in a picture time that falls on the event's start or end.
            EXPECT_EQ(near(picture.pixel(40, 200), QColor(255, 255, 0)),
                      media >= 0.5 - 1e-3 && media < 1.2 - 1e-3);
            EXPECT_EQ(near(picture.pixel(100, 200), QColor(255, 255, 0)), media >= 1.4 - 1e-3);
        }
    }
}

// A watermark picture that cannot be read: the player shows the picture
// without it and says why; a conversion fails naming the file and leaves
// no output.
TEST(PreviewPipeline, UnreadableWatermarkPicture)
{
    OY_MediaItemRef item = itemFor(clip());
    ASSERT_TRUE(item);
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("preview-overlay-bad"));
    const QString missing = dir + QStringLiteral("/gone.png");
    // Nothing is written under this name, so loading the picture has to fail.
    setSolidWatermark(*item, missing);

    PreviewPipeline::Options options;
    options.audio = false;
    auto opened = PreviewPipeline::open(*item, options);
    ASSERT_TRUE(opened) << opened.error().message.toStdString();
    ASSERT_EQ(opened.value()->overlayWarnings().size(), 1);
    EXPECT_TRUE(opened.value()->overlayWarnings()[0].contains(missing));
    // All 2 s at 25 frames a second still play, so the missing watermark costs no pictures.
    EXPECT_EQ(runAll(*opened.value()).pictures.size(), 50u);

    // A complete set of output settings leaves the watermark as the reason for the failure, which
    // the message check below confirms by looking for the picture's path.
    Pelliform::tagEncodeParamEx& p = *item->encodeParam();
    p.video.dwFourCC = Quillon::fourCC("H264");
    p.video.nWidth = 320;
    p.video.nHeight = 240;
    p.video.dFrameRate = 25;
    p.video.nBitrate = 1'000'000;
    p.audio.dwFourCC = Quillon::fourCC("AAC ");
    p.audio.nSampleRate = 48'000;
    p.audio.nChannels = 2;
    p.audio.nBitrate = 128'000;
    p.dwFourCC = Quillon::fourCC("MP4 ");
    const QString out = dir + QStringLiteral("/out.mp4");
    Tessarine::ConvertControl control;
    auto converted = Tessarine::MediaConverter::convert(*item, out, control, {});
    ASSERT_FALSE(converted);
    EXPECT_TRUE(converted.error().message.contains(missing)) << converted.error().message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
}
