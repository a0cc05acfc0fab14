#include "PlayerSupport.h"

#include "Vornack/PlayerTesting.h"

#include "Tessarine/MediaConverter.h"

#include "Quillon/QuillonUtilities.h"

#include "fixtures/MediaFixtures.h"
#include "support/FfmpegPictures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr int kWaitMs = 20000;

struct EditCase
{
    const char* name;
    std::function<void(Pelliform::OY_MediaItem&)> edit;
    const char* filters;
    QSize shown;
};

} // namespace

// A seek in any state shows the frame ffmpeg gives there with the same edits,
// and a snapshot writes that frame.
TEST(PlayerPictures, SeekShowsTheEditedFrameAndTheSnapshotIsIt)
{
    Vornack::Testing::useNullSound(true);
    const QString path = MediaFixtures::video({});
    const EditCase cases[] = {
        {"crop", [](Pelliform::OY_MediaItem& i) { *i.cropRect() = {40, 20, 200, 140}; }, "crop=160:120:40:20",
         {160, 120}},
        {"turn", [](Pelliform::OY_MediaItem& i) { i.rotation()->nFlipAngle = 90; }, "transpose=1", {240, 320}},
        {"flip", [](Pelliform::OY_MediaItem& i) { i.rotation()->dwFlipFlag = 1; }, "hflip", {320, 240}},
    };
    // The references first, before any player runs.
    std::vector<QImage> references;
    for (const EditCase& c : cases)
        references.push_back(FfmpegPictures::frame(path, 1.2, QString::fromLatin1(c.filters)));
    QTemporaryDir folder;
    for (size_t k = 0; k < std::size(cases); ++k) {
        const EditCase& c = cases[k];
        SCOPED_TRACE(c.name);
        QWidget view;
        view.resize(c.shown);
        Pelliform::OY_MediaItemRef item = itemFor(path);
        ASSERT_TRUE(item);
        c.edit(*item);
        OY_EffectPlayer player(QRectF(QPointF(0, 0), c.shown), &view, true);
        player.setMediaItem(item);
        player.seekRealPlayTime(1.2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.getImageDisplayRegion(0).right > 0; }, kWaitMs));
        QTest::qWait(0);
        const QImage& reference = references[k];
        const QImage shown = player.effectPlayerView()->grab().toImage();
        const Host::tagRECT region = player.getImageDisplayRegion(0);
        EXPECT_EQ(QSize(region.right - region.left, region.bottom - region.top), c.shown);
        EXPECT_GT(FfmpegPictures::psnr(shown, reference), 35);
        const QString snap = folder.path() + QStringLiteral("/snap.png");
        ASSERT_TRUE(player.snapToFile(snap, 0));
        EXPECT_GT(FfmpegPictures::psnr(QImage(snap), reference), 35);
        EXPECT_TRUE(player.isStop());
    }
}


// A snapshot of an edited item (crop, a quarter turn, adjustments) is the
// picture the conversion encodes at that moment, at the size it encodes.
TEST(PlayerPictures, SnapshotOfAnEditedItemIsTheConvertedFrame)
{
    Vornack::Testing::useNullSound(true);
    using Quillon::fourCC;
    const QString path = MediaFixtures::video({});
    Pelliform::OY_MediaItemRef item = itemFor(path);
    ASSERT_TRUE(item);
    *item->cropRect() = {40, 20, 280, 200};
    item->rotation()->nFlipAngle = 90;
    item->effect()->nBrightness = 15;
    item->effect()->nContrast = -20;
    item->effect()->nSaturation = 40;
    // H.264 in MP4 at the edited picture's own size (no size asked for).
    Pelliform::tagEncodeParamEx& block = *item->encodeParam();
    block.video.dwFourCC = fourCC("H264");
    block.video.nWidth = 0;
    block.video.nHeight = 0;
    block.video.dFrameRate = 25;
    block.video.nBitrate = 8'000'000;
    block.audio.dwFourCC = fourCC("AAC ");
    block.audio.nSampleRate = 48'000;
    block.audio.nChannels = 2;
    block.audio.nBitrate = 128'000;
    block.dwFourCC = fourCC("MP4 ");
    const QSize shown(180, 240);
    constexpr double kAt = 1.2;

    QTemporaryDir folder;
    const QString converted = folder.filePath(QStringLiteral("converted.mp4"));
    Tessarine::ConvertControl control;
    const auto result = Tessarine::MediaConverter::convert(*item, converted, control, {});
    ASSERT_TRUE(result.ok()) << result.error().toString().toStdString();
    const QImage encoded = FfmpegPictures::frame(converted, kAt);
    ASSERT_EQ(encoded.size(), shown);

    QWidget view;
    view.resize(shown);
    OY_EffectPlayer player(QRectF(QPointF(0, 0), shown), &view, true);
    player.setMediaItem(item);
    player.seekRealPlayTime(kAt);
    const QString snap = folder.filePath(QStringLiteral("snap.png"));
    ASSERT_TRUE(player.snapToFile(snap, 0));
    EXPECT_GT(FfmpegPictures::psnr(QImage(snap), encoded), 35);
    // A moment away is plainly another picture: the comparison can tell.
    EXPECT_LT(FfmpegPictures::psnr(QImage(snap), FfmpegPictures::frame(converted, kAt + 0.4)), 30);
}

// The source view shows the unedited picture of the output's moment: while
// playing it keeps to the output's clock, a seek included, and after a pause
// it shows the frame of the paused position.
TEST(PlayerPictures, SourceViewKeepsToTheOutputsMoment)
{
    Vornack::Testing::useNullSound(true);
    MediaFixtures::VideoSpec spec;
    spec.durationSeconds = 6;
    const QString path = MediaFixtures::video(spec);
    Pelliform::OY_MediaItemRef item = itemFor(path);
    ASSERT_TRUE(item);
    item->rotation()->dwFlipFlag = 1; // only the output is flipped
    const QRectF rect(0, 0, 320, 240);
    QWidget effectView, sourceView;
    effectView.resize(320, 240);
    sourceView.resize(320, 240);
    OY_EffectPlayer player(rect, &effectView, rect, &sourceView);
    QWidget* source = sourceView.findChild<QWidget*>(QStringLiteral("sourcePlayerView"));
    ASSERT_TRUE(source);
    player.setMediaItem(item);

    constexpr double kSeek = 4.0;
    bool seeked = false;
    std::vector<double> shownAfterSeek; // by either view
    Vornack::Testing::setPictureRecorder([&](double seconds, double, int) {
        if (seeked)
            shownAfterSeek.push_back(seconds);
    });
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.realProgressTime() > 0.3; }, kWaitMs));
    player.seekRealPlayTime(kSeek);
    seeked = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.realProgressTime() >= kSeek + 0.4; }, kWaitMs));
    player.pause();
    Vornack::Testing::setPictureRecorder(nullptr);
    ASSERT_FALSE(shownAfterSeek.empty());
    EXPECT_GE(*std::min_element(shownAfterSeek.begin(), shownAfterSeek.end()), kSeek - 1e-3)
        << "a view showed a picture from before the seek";

    // The last frame at or before the paused position (ffmpeg keeps the first at or after).
    const double frameAt = std::floor(player.realProgressTime() * 25 + 1e-6) / 25;
    const QImage reference = FfmpegPictures::frame(path, frameAt - 0.001);
    ASSERT_FALSE(reference.isNull());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return FfmpegPictures::psnr(source->grab().toImage(), reference) > 35; }, kWaitMs))
        << "the source view does not show the frame at " << frameAt;
    EXPECT_TRUE(player.isPause());
}

// The item's subtitle file shows on the player's picture and its snapshot
// alike; one that cannot be read leaves the plain picture, and the notice
// names the file and why.
TEST(PlayerPictures, SubtitleChoiceShowsOrSaysWhyNot)
{
    Vornack::Testing::useNullSound(true);
    const QString path = MediaFixtures::video({});
    const QImage plain = FfmpegPictures::frame(path, 1.0, QString());
    QTemporaryDir folder;
    const QString srt = folder.path() + QStringLiteral("/cue.srt");
    {
        QFile file(srt);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1\n00:00:00,200 --> 00:00:01,800\nSubtitle\n");
    }
    const QSize size(320, 240);
    struct Case
    {
        const char* name;
        QString file;
        bool shows;
    };
    const Case cases[] = {
        {"readable", srt, true},
        {"missing", folder.path() + QStringLiteral("/gone.srt"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pelliform::OY_MediaItemRef item = itemFor(path);
        ASSERT_TRUE(item);
        item->setExternalSubtitleFontSize(60);
        ASSERT_TRUE(item->setExternalSubtitlePath(c.file));
        item->setUseExternalSubtitle(true);
        QWidget view;
        view.resize(size);
        OY_EffectPlayer player(QRectF(QPointF(0, 0), size), &view, true);
        player.setMediaItem(item);
        player.seekRealPlayTime(1.0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.getImageDisplayRegion(0).right > 0; }, kWaitMs));
        QTest::qWait(0);
        const QImage shown = player.effectPlayerView()->grab().toImage();
        const QString snap = folder.path() + QStringLiteral("/%1.png").arg(QLatin1String(c.name));
        ASSERT_TRUE(player.snapToFile(snap, 0));
        EXPECT_GT(FfmpegPictures::psnr(QImage(snap), shown), 35);
        if (c.shows) {
            EXPECT_LT(FfmpegPictures::psnr(shown, plain), 30) << "no subtitle drawn";
            EXPECT_TRUE(player.subtitleNotice().isEmpty()) << player.subtitleNotice().toStdString();
        } else {
            EXPECT_GT(FfmpegPictures::psnr(shown, plain), 35);
            EXPECT_TRUE(player.subtitleNotice().startsWith(c.file)) << player.subtitleNotice().toStdString();
            EXPECT_TRUE(player.subtitleNotice().contains(QStringLiteral("no such file")));
        }
        player.setMediaItem(nullptr);
    }
}
