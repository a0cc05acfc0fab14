#include "PlayerSupport.h"

#include "Vornack/PlayerTesting.h"

#include "fixtures/MediaFixtures.h"
#include "support/FfmpegPictures.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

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
    // The references first: ThreadSanitizer refuses a fork once the players' threads ran.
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

