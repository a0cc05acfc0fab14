/*
 * Drives the player's edit setters and reads the results back from the media item that the test
 * shares with the player. Edits that change the picture are also compared with a frame ffmpeg
 * renders through an equivalent filter. Settings are read from the item right after the call,
 * whereas pictures and sound loads arrive later and are waited for. An item has to be set on the
 * player before the watermark and subtitle setters can have an effect.
 */
#include "PlayerSupport.h"

#include "Vornack/PlayerTesting.h"

#include "fixtures/MediaFixtures.h"
#include "support/FfmpegPictures.h"

#include <QFont>
#include <QTest>
#include <QWidget>

#include <array>
#include <functional>
#include <string>

namespace {

// An upper limit only: qWaitFor returns as soon as its condition holds, so a long limit costs time
// only on failure.
constexpr int kWaitMs = 20000;
// Used both for the player's seek and for ffmpeg's reference, so that the two show the same
// moment.
constexpr double kAt = 1.2;

class EditSetterTest : public ::testing::Test
{
protected:
    // Set before a test creates a player, so that playback needs no sound device.
    void SetUp() override { Vornack::Testing::useNullSound(true); }
};

// One edit stated three ways: as a call on the player, as an ffmpeg filter and as the values the
// item must then hold.
struct SetterCase
{
    const char* name;
    std::function<void(OY_EffectPlayer&)> set;
    const char* filters; // the same edit for ffmpeg; empty: the picture stays as it is
    // Size of the edited picture, also used for the view, so no scaling or bars enter the
    // comparison. A quarter turn swaps 320 x 240 to 240 x 320.
    QSize shown;
    std::function<bool(Pelliform::OY_MediaItem&)> holds;
};

} // namespace

// Each edit setter, called while paused, shows at once the frame ffmpeg gives
// with the same edit, and leaves the value in the item.
TEST_F(EditSetterTest, PausedPictureFollowsEachEditAndTheItemHoldsIt)
{
    const QString path = MediaFixtures::video({});
    const QSize plain(320, 240);
    // The 16:9 case fits 320 x 180 into 320 x 240, leaving (240 - 180) / 2 = 30 rows above and
    // below. A brightness of 500 is held at 100, which is 1 for ffmpeg.
    const SetterCase cases[] = {
        {"crop", [](OY_EffectPlayer& p) { p.setCropRect({40, 20, 200, 140}); }, "crop=160:120:40:20", {160, 120},
         [](Pelliform::OY_MediaItem& i) {
             // The rectangle stores edges, not a size: 200 - 40 = 160 wide and 140 - 20 = 120
             // high, as in the filter.
             return i.cropRect()->left == 40 && i.cropRect()->top == 20 && i.cropRect()->right == 200 &&
                    i.cropRect()->bottom == 140;
         }},
        {"rotate right", [](OY_EffectPlayer& p) { p.rotateRight(); }, "transpose=1", {240, 320},
         [](Pelliform::OY_MediaItem& i) { return i.rotation()->nFlipAngle == 90; }},
        {"rotate left", [](OY_EffectPlayer& p) { p.rotateLeft(); }, "transpose=2", {240, 320},
         [](Pelliform::OY_MediaItem& i) { return i.rotation()->nFlipAngle == 270; }},
        // A flip of the turned picture as shown is the record's other flip.
        {"turned, flipped across",
         [](OY_EffectPlayer& p) {
             // The turn has to come first. The flip across then stores flag 2, the same flag that
             // flipVertical stores for an unturned picture.
             p.rotateRight();
             p.flipHorizontal();
         },
         "transpose=1,hflip", {240, 320},
         [](Pelliform::OY_MediaItem& i) { return i.rotation()->nFlipAngle == 90 && i.rotation()->dwFlipFlag == 2; }},
        {"flip upside down", [](OY_EffectPlayer& p) { p.flipVertical(); }, "vflip", plain,
         [](Pelliform::OY_MediaItem& i) { return i.rotation()->dwFlipFlag == 2; }},
        {"flip twice", [](OY_EffectPlayer& p) {
             // The second flip undoes the first, so the flag returns to 0 and the picture to the
             // original.
             p.flipHorizontal();
             p.flipHorizontal();
         }, "", plain,
         [](Pelliform::OY_MediaItem& i) { return i.rotation()->dwFlipFlag == 0; }},
        {"adjustments",
         [](OY_EffectPlayer& p) {
             // Percentages map to ffmpeg's scale as 20 / 100 = 0.2 for brightness, 1 - 0.3 = 0.7
             // for contrast and 1 + 0.5 = 1.5 for saturation.
             p.setBrightness(20);
             p.setContrast(-30);
             p.setSaturation(50);
         },
         "eq=brightness=0.2:contrast=0.7:saturation=1.5", plain,
         [](Pelliform::OY_MediaItem& i) {
             return i.effect()->nBrightness == 20 && i.effect()->nContrast == -30 && i.effect()->nSaturation == 50;
         }},
        {"out of range brightness", [](OY_EffectPlayer& p) { p.setBrightness(500); }, "eq=brightness=1", plain,
         [](Pelliform::OY_MediaItem& i) { return i.effect()->nBrightness == 100; }},
        {"deinterlace", [](OY_EffectPlayer& p) { p.setDeintelaceStyle(3); }, "yadif=mode=0:parity=0", plain,
         [](Pelliform::OY_MediaItem& i) { return i.effect()->nDeinterlace == 3; }},
        {"resize 16:9", [](OY_EffectPlayer& p) { p.setDisplayResizeMethod(2); },
         "scale=320:180:flags=bicubic,pad=320:240:0:30", plain,
         [](Pelliform::OY_MediaItem& i) { return i.imageResizeModel() == 2; }},
        // Stored for the conversion; the picture stays.
        {"enhance, effect and sound level",
         [](OY_EffectPlayer& p) {
             p.setVideoEnchance(true);
             p.setVideoEffectGUID(U"wave");
             p.setEffectVolume(250);
         },
         "", plain,
         [](Pelliform::OY_MediaItem& i) {
             // The requested sound level of 250 is stored as 200, the upper end of its range.
             return i.effect()->bAutoEnhance == 1 && std::u32string(i.effect()->szEffectGuid) == U"wave" &&
                    i.effect()->nVolume == 200;
         }},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget view;
        view.resize(c.shown);
        // A new item for each case, so that no edit carries over into the next one.
        Pelliform::OY_MediaItemRef item = itemFor(path);
        ASSERT_TRUE(item);
        OY_EffectPlayer player(QRectF(QPointF(0, 0), c.shown), &view, true);
        player.setMediaItem(item);
        player.play();
        player.pause();
        player.seekRealPlayTime(kAt);
        // Waits until a picture has a place in the view, so the edit meets a paused player that is
        // already showing something.
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.getImageDisplayRegion(0).right > 0; }, kWaitMs));
        c.set(player);
        EXPECT_TRUE(player.isPause());
        // Checked without waiting, because the setter must have written the item by the time it
        // returns.
        EXPECT_TRUE(c.holds(*item));
        const QImage reference = FfmpegPictures::frame(path, kAt, QString::fromLatin1(c.filters));
        ASSERT_FALSE(reference.isNull());
        // Declared outside the lambda so that the failure message can give the last value
        // measured.
        double psnr = 0;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // Grabs the view anew on each poll, since the edited frame may take a moment to
                // appear. A PSNR above 35 dB allows small rounding differences but not a wrong
                // edit.
                psnr = FfmpegPictures::psnr(player.effectPlayerView()->grab().toImage(), reference);
                return psnr > 35;
            },
            kWaitMs))
            << "last PSNR " << psnr;
        EXPECT_NEAR(player.realProgressTime(), kAt, 1e-9) << "the edit keeps the position";
        player.stop();
    }
}

// The watermark and subtitle setters write their fields; a reset brings back
// the default look but keeps what was chosen.
TEST_F(EditSetterTest, WatermarkAndSubtitleSettersWriteTheItem)
{
    Pelliform::OY_MediaItemRef item = itemFor(MediaFixtures::video({}));
    ASSERT_TRUE(item);
    // No view and an empty rectangle: these setters work on the item alone.
    OY_EffectPlayer player(QRectF(), nullptr, false);
    player.setWatermarkType(2); // without an item: nothing
    EXPECT_EQ(player.rcWatermarkRealRect().right, 0);
    player.setMediaItem(item);

    player.setWatermarkType(2);
    // Type 2 means text, type 1 an image and 0 no watermark; the item keeps this as two flags.
    EXPECT_TRUE(item->enableWatermark());
    EXPECT_FALSE(item->useImageWatermark());
    // Kept for later, as the reset must bring back exactly this place.
    const Host::tagRECT placed = player.rcWatermarkRealRect();
    EXPECT_GT(placed.right, placed.left) << "turned on over an empty rectangle it gets the default place";
    EXPECT_LE(placed.right, 320);
    EXPECT_LE(placed.bottom, 240);
    player.setTextContent(QStringLiteral("Brennow"));
    player.setTextFont(QFont(QStringLiteral("DejaVu Serif")));
    player.setTextFontSize(40);
    player.setTextFontColor(Qt::red);
    player.setWatermarkOpacity(30);
    player.setWatermarkRect({10, 12, 110, 52});
    EXPECT_EQ(item->watermarkText(), QStringLiteral("Brennow"));
    EXPECT_EQ(item->watermarkTextFontName(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(item->watermarkTextFontSize(), 40u);
    EXPECT_EQ(item->watermarkTextColor(), QColor(Qt::red));
    EXPECT_EQ(item->watermarkOpacity(), 30);
    const Host::tagRECT moved = player.rcWatermarkRealRect();
    // The extra parentheses stop the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::array{moved.left, moved.top, moved.right, moved.bottom}), (std::array{10, 12, 110, 52}));
    player.setWatermarkType(1);
    player.setWatermarkImagePath(QStringLiteral("/pictures/logo.png"));
    EXPECT_TRUE(item->useImageWatermark());
    EXPECT_EQ(player.rcWatermarkRealRect().left, 10) << "a placed watermark keeps its place";
    // Opacity returns from 30 to 100, font size from 40 to 24 and the rectangle to its first
    // place, while the watermark stays on and keeps its image path.
    player.resetWatermark();
    EXPECT_TRUE(item->enableWatermark());
    EXPECT_EQ(item->watermarkImagePath(), QStringLiteral("/pictures/logo.png"));
    EXPECT_EQ(item->watermarkOpacity(), 100);
    EXPECT_EQ(item->watermarkTextFontSize(), 24u);
    const Host::tagRECT reset = player.rcWatermarkRealRect();
    EXPECT_EQ((std::array{reset.left, reset.top, reset.right, reset.bottom}),
              (std::array{placed.left, placed.top, placed.right, placed.bottom}));
    player.setWatermarkType(0);
    EXPECT_FALSE(item->enableWatermark());

    // The list of files is empty, so only the stored settings are tested here, not the drawing of
    // subtitles.
    item->setExternalSubtitlePathArray(Host::Array());
    item->setUseExternalSubtitle(true);
    player.setExternalSubtitleFont(QFont(QStringLiteral("DejaVu Serif")));
    player.setExternalSubtitleFontSize(36);
    player.setExternalSubtitleFontColor(Qt::yellow);
    player.setExternalSubtitleVerticalPositionPercent(0.25f);
    player.setExternalSubtitleTrans(40);
    EXPECT_EQ(item->externalSubtitleFontName(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(item->externalSubtitleFontSize(), 36);
    EXPECT_EQ(item->externalSubtitleColor(), QColor(Qt::yellow));
    EXPECT_FLOAT_EQ(item->externalSubtitleVerticalPosPercent(), 0.25f);
    EXPECT_EQ(item->externalSubtitleTrans(), 40);
    // Size goes from 36 to 24, transparency from 40 to 0 and position from 0.25 to 1.0.
    player.resetExternelSubtitle();
    EXPECT_TRUE(item->useExternalSubtitle()) << "the chosen file stays";
    EXPECT_EQ(item->externalSubtitleFontSize(), 24);
    EXPECT_EQ(item->externalSubtitleTrans(), 0);
    EXPECT_FLOAT_EQ(item->externalSubtitleVerticalPosPercent(), 1.0f);
    player.changeSubtitleStream(-1);
    EXPECT_EQ(item->indexOfSelectedSubtitle(), -1);
}

// A replacement sound file is refused at once when it cannot be read, and
// otherwise reported loaded, or failed when it holds no sound, off the main
// thread.
TEST_F(EditSetterTest, ReplacementSoundReportsItsLoad)
{
    // Without an audio codec the fixture is a readable file with no sound, which passes the first
    // check and fails only on loading.
    MediaFixtures::VideoSpec silent;
    silent.audioCodec.clear();
    struct Case
    {
        const char* name;
        QString path;
        bool accepted;
        QString report;
    } cases[] = {
        {"missing", QStringLiteral("/nonexistent/song.wav"), false, {}},
        {"tone", MediaFixtures::tone({0.5}), true, QStringLiteral("loaded")},
        {"no sound", MediaFixtures::video(silent), true, QStringLiteral("failed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OY_EffectPlayer player(QRectF(), nullptr, false);
        RecordingDelegate delegate;
        player.setLoadDelegate(&delegate);
        // The return value covers only the check made at once; the outcome of the load comes
        // through the delegate.
        EXPECT_EQ(player.changedAudioFile(c.path), c.accepted);
        if (c.accepted) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.loadReports().isEmpty(); }, kWaitMs));
            // Comparing the whole list also rules out a second report.
            EXPECT_EQ(delegate.loadReports(), QStringList{c.report});
            EXPECT_FALSE(delegate.loadOnMain);
            // The path is kept even when the load failed, until clearAudioFile removes it.
            EXPECT_EQ(player.audioFilePath(), c.path);
            player.clearAudioFile();
        }
        // Holds for both outcomes: a refused file never set the path, and an accepted one has just
        // been cleared.
        EXPECT_TRUE(player.audioFilePath().isEmpty());
        // The delegate is declared after the player and so destroyed before it; detaching it
        // leaves the player no pointer to a dead object.
        player.setLoadDelegate(nullptr);
    }
}
