/*
 * Checks the crop functions against pictures whose pixels encode their own position, so that a
 * part's corner colour or an equal copy of the source shows where it was cut. The slice tests look
 * names up through the manager and then count messages in the log file. Those counts cover the
 * whole log, so they rely on nothing else having logged the same text.
 */
#include "Foundation/UIManager.h"

#include "Brindle/Brindle.h"
#include "Host/Bundle.h"
#include "Quillon/OY_Logger.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Every pixel tells where it came from: red is the column, green the row
// counted from the top.
QImage coordinatePicture(int width, int height, qreal ratio = 1.0)
{
    // The loops run over device pixels, so 100 x 20 at ratio 2 gives 200 x 40 distinct pixels. The
    // ratio is set last and changes no pixel. qRgb keeps eight bits per channel, so positions stay
    // unique only up to 256 pixels a side.
    QImage image(int(width * ratio), int(height * ratio), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x, y, 0));
    image.setDevicePixelRatio(ratio);
    return image;
}

int logCount(const QString& text)
{
    return QString::fromUtf8(TestEnvironment::readFile(Quillon::logPath())).count(text);
}

} // namespace

TEST(UIManager, ThreePartCropCutsLeftCentreAndRest)
{
    const QImage picture = coordinatePicture(100, 20);
    // Without a right width the third part takes what is left: 100 - 10 - 5 = 85 columns, from
    // column 15.
    const QList<QImage> parts = UIManager::cropThreePartImages(picture, 10, 5);
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].size(), QSize(10, 20));
    EXPECT_EQ(parts[1].size(), QSize(5, 20));
    EXPECT_EQ(parts[2].size(), QSize(85, 20));
    EXPECT_EQ(qRed(parts[1].pixel(0, 0)), 10);
    EXPECT_EQ(qRed(parts[2].pixel(0, 0)), 15);

    // A right width is measured back from the right edge, not from the end of the centre: 100 - 12
    // = 88, so columns 15 to 87 belong to no part.
    const QList<QImage> capped = UIManager::cropThreePartImages(picture, 10, 5, 12);
    ASSERT_EQ(capped.size(), 3);
    EXPECT_EQ(capped[2].size(), QSize(12, 20));
    EXPECT_EQ(qRed(capped[2].pixel(0, 0)), 88);
    EXPECT_EQ(qRed(capped[2].pixel(11, 19)), 99);
    EXPECT_EQ(capped[2].copy(), picture.copy(88, 0, 12, 20));
}

TEST(UIManager, CropsKeepTheDevicePixelRatio)
{
    // Caps are given in device independent units. The third part starts at (10 + 5) * 2 = pixel 30
    // and is 170 pixels wide, which reads as 85 at ratio 2.
    const QList<QImage> parts = UIManager::cropThreePartImages(coordinatePicture(100, 20, 2.0), 10, 5);
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[2].deviceIndependentSize(), QSizeF(85, 20));
    EXPECT_EQ(parts[2].devicePixelRatio(), 2.0);
    EXPECT_EQ(qRed(parts[2].pixel(0, 0)), 30);
}

TEST(UIManager, NinePartCropTakesRowsCountedFromTheBottom)
{
    // 10 x 8, left cap 3, top cap 2: the middle row is row 2 from the top.
    const QImage picture = coordinatePicture(10, 8);
    // The centre is a single column and row, so the right parts are 10 - 3 - 1 = 6 wide and the
    // bottom ones 8 - 2 - 1 = 5 high.
    const QList<QImage> parts = UIManager::cropNinePartImages(picture, 3, 2);
    ASSERT_EQ(parts.size(), 9);
    const struct
    {
        QSize size;
        int firstColumn;
        int firstRow; // from the top of the picture
    } expected[] = {
        {{3, 2}, 0, 0}, {{1, 2}, 3, 0}, {{6, 2}, 4, 0}, // top
        {{3, 1}, 0, 2}, {{1, 1}, 3, 2}, {{6, 1}, 4, 2}, // middle
        {{3, 5}, 0, 3}, {{1, 5}, 3, 3}, {{6, 5}, 4, 3}, // bottom
    };
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(parts[i].size(), expected[i].size) << i;
        EXPECT_EQ(parts[i].copy(), picture.copy(QRect(QPoint(expected[i].firstColumn, expected[i].firstRow),
                                                      expected[i].size)))
            << i;
    }
}

TEST(UIManager, CropsWithCapsWiderThanThePictureGiveNone)
{
    const QImage picture = coordinatePicture(100, 20);
    // The huge caps would turn into -1 as signed ints and pass a plain "too wide" comparison. A
    // nine part crop also needs one centre column and one middle row, so a cap as long as the
    // whole side is already too much.
    const struct
    {
        const char* name;
        QList<QImage> parts;
    } cases[] = {
        {"left + centre > width", UIManager::cropThreePartImages(picture, 90, 20)},
        {"right > width", UIManager::cropThreePartImages(picture, 10, 5, 101)},
        {"huge caps", UIManager::cropThreePartImages(picture, 0xffffffffu, 0xffffffffu)},
        {"left leaves no centre column", UIManager::cropNinePartImages(picture, 100, 2)},
        {"top leaves no middle row", UIManager::cropNinePartImages(picture, 3, 20)},
        {"no picture (three)", UIManager::cropThreePartImages(QImage(), 1, 1)},
        {"no picture (nine)", UIManager::cropNinePartImages(QImage(), 1, 1)},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(c.parts.isEmpty()) << c.name;
    // At the limit the caps fit.
    EXPECT_EQ(UIManager::cropThreePartImages(picture, 95, 5).size(), 3);
    // The one centre column and row just fit here: 99 + 1 = 100 and 19 + 1 = 20.
    EXPECT_EQ(UIManager::cropNinePartImages(picture, 99, 19).size(), 9);
}

TEST(UIManager, CropFromRectTakesPictureCoordinates)
{
    const QImage picture = coordinatePicture(50, 50);
    // The rectangle's y grows upwards while image rows grow downwards, so the first row is 50 - (5
    // + 30) = 15.
    const QImage part = UIManager::cropImageFromRect(picture, QRectF(10, 5, 20, 30));
    EXPECT_EQ(part.size(), QSize(20, 30));
    // y 5 .. 35 from the bottom are rows 15 .. 44 from the top.
    EXPECT_EQ(part.copy(), picture.copy(10, 15, 20, 30));
    EXPECT_TRUE(UIManager::cropImageFromRect(QImage(), QRectF(0, 0, 5, 5)).isNull());
}

TEST(UIManager, UnknownSlicesAreNoneAndLoggedOnce)
{
    // Repeated misses must add one line for each pair of slice and image, not one for each call.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(UIManager::sliceNamedInMain("no-such-slice").isNull());
        EXPECT_TRUE(UIManager::sliceNamed("no-such-slice", "NoSuchImage").isNull());
    }
    EXPECT_EQ(logCount("no slice \"no-such-slice\" in image \"MainSlice\""), 1);
    EXPECT_EQ(logCount("no slice \"no-such-slice\" in image \"NoSuchImage\""), 1);
    EXPECT_TRUE(UIManager::sliceNamedInWindow("id2-473_").isNull());
}

TEST(UIManager, RegistersTheBundlesSliceFilesInOrderAndQuietlySkipsMissingOnes)
{
    UIManager::initialize();
    QStringList present;
    for (const QString& name : UIManager::sliceConfigurationNames()) {
        if (!Host::Bundle::mainBundle().pathForResource(name, "xml").isEmpty())
            present.append(name);
    }
    QStringList registered = SlicesManager::defaultManager().imageNames();
    // Images registered from elsewhere are dropped, but order and duplicates survive, so a file
    // registered twice would fail the comparison.
    registered.removeIf(
        [](const QString& name) { return !UIManager::sliceConfigurationNames().contains(name); });
    EXPECT_EQ(registered, present);
    EXPECT_EQ(logCount("refused configuration file"), 0);
    EXPECT_EQ(UIManager::sliceConfigurationNames().size(), 12);
}
