/*
 * Checks the image helpers: thumbnails, cropping, generated backgrounds, reflections, and loading
 * from files or from the bundle. Most tests feed in either a flat colour, to find the edges of
 * bands, or a picture whose pixels encode their own column and row, so that a result can be
 * compared with an exact copy of the part it should show. Some helpers count y from the bottom
 * while QImage counts rows from the top, and the expected rows are converted accordingly. Null
 * pictures and empty sizes are tried as well, since some helpers then use a default size and
 * others return a null image.
 */
#include "Foundation/ImageFunctions.h"
#include "Foundation/NSImage+BHReflectedImage.h"
#include "Foundation/NSImage+Crop.h"
#include "Foundation/NSImage+Extend.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Red tells the column (x & 255), green the row from the top.
QImage coordinatePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // The mask keeps values within one colour channel, so columns repeat after 256: column 300 has
    // the same red as column 44.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x & 255, y & 255, 77));
    return image;
}

QImage filled(QSize size, const QColor& color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// The rows from..to (exclusive) are all of one colour.
bool rowsAre(const QImage& image, int from, int to, QRgb colour)
{
    // The range must lie within the image. An empty range or a null image passes without a single
    // comparison, so the size has to be checked separately.
    for (int y = from; y < to; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != colour)
                return false;
    return true;
}

} // namespace

TEST(NSImageExtend, ThumbnailFitsThePictureOnBlack)
{
    const QImage thumbnail = NSImageExtend::prepareThumbnail(filled({400, 100}, Qt::red), QSizeF(200, 200));
    ASSERT_EQ(thumbnail.size(), QSize(200, 200));
    // 400 x 100 is halved to 200 x 50 to fit the width. The 150 rows left over are split evenly,
    // which puts the picture in rows 75 to 124.
    EXPECT_TRUE(rowsAre(thumbnail, 0, 75, qRgb(0, 0, 0)));
    EXPECT_TRUE(rowsAre(thumbnail, 75, 125, qRgb(255, 0, 0)));
    EXPECT_TRUE(rowsAre(thumbnail, 125, 200, qRgb(0, 0, 0)));
}

TEST(NSImageExtend, SquareThumbnailTakesTheCentredPart)
{
    const QImage wide = coordinatePicture(400, 100);
    const QImage square = NSImageExtend::prepareSquareThumbnail(wide, QSizeF(100, 100));
    ASSERT_EQ(square.size(), QSize(100, 100));
    // The height fits already, so only the width is cut: (400 - 100) / 2 = 150 columns go on each
    // side. The exact match also shows that nothing was resampled.
    EXPECT_EQ(square, wide.copy(150, 0, 100, 100));

    const QImage tall = coordinatePicture(100, 400);
    EXPECT_EQ(NSImageExtend::prepareSquareThumbnail(tall, QSizeF(100, 100)), tall.copy(0, 150, 100, 100));
    // The same aspect ratio: the whole picture.
    EXPECT_EQ(NSImageExtend::prepareSquareThumbnail(coordinatePicture(50, 50), QSizeF(50, 50)),
              coordinatePicture(50, 50));
}

TEST(NSImageExtend, CompositeThumbnailDrawsTheOverlayOverTheCentredPart)
{
    const QImage wide = coordinatePicture(400, 100);
    // A null overlay is allowed and leaves just the centred part.
    EXPECT_EQ(NSImageExtend::compositeThumbnail(wide, QSizeF(100, 100), QImage()),
              wide.copy(150, 0, 100, 100));
    QImage overlay = filled({10, 10}, Qt::transparent);
    overlay.setPixel(0, 0, qRgba(0, 0, 255, 255));
    const QImage result = NSImageExtend::compositeThumbnail(wide, QSizeF(100, 100), overlay);
    EXPECT_EQ(result.pixel(0, 0), qRgb(0, 0, 255)); // the overlay, stretched over the whole size
    // The 10 x 10 overlay grows to 100 x 100, so its single blue pixel stays in the top left
    // corner. Here it is transparent and the picture shows through, at column 150 + 99 = 249.
    EXPECT_EQ(result.pixel(99, 99), wide.pixel(249, 99));
}

TEST(NSImageExtend, DefaultSizesAndNoPicture)
{
    const QImage picture = coordinatePicture(40, 30);
    // The helpers run while this table is being built. A width or height of zero or less replaces
    // the whole size by the default, so 50 x 0 gives 108 x 72. The composite and the background
    // have no default and return a null image, as does a null picture.
    const struct
    {
        const char* name;
        QImage image;
        QSize size;
    } cases[] = {
        {"thumbnail 0 x 0", NSImageExtend::prepareThumbnail(picture, QSizeF(0, 0)), {108, 72}},
        {"thumbnail negative", NSImageExtend::prepareThumbnail(picture, QSizeF(-5, 50)), {108, 72}},
        {"thumbnail no height", NSImageExtend::prepareThumbnail(picture, QSizeF(50, 0)), {108, 72}},
        {"square 0 x 0", NSImageExtend::prepareSquareThumbnail(picture, QSizeF(0, 0)), {100, 100}},
        {"pure colour", NSImageExtend::generatePureColorImage(QColor(), QSizeF()), {64, 64}},
        {"single line", NSImageExtend::generateSingleLineImage(QColor(), QSizeF()), {110, 35}},
        {"no picture", NSImageExtend::prepareThumbnail(QImage(), QSizeF(10, 10)), {0, 0}},
        {"no picture (square)", NSImageExtend::prepareSquareThumbnail(QImage(), QSizeF(10, 10)), {0, 0}},
        {"no picture (composite)",
         NSImageExtend::compositeThumbnail(QImage(), QSizeF(10, 10), picture),
         {0, 0}},
        {"no size (composite)", NSImageExtend::compositeThumbnail(picture, QSizeF(0, 0), picture), {0, 0}},
        {"no size (background)", NSImageExtend::generateBgImage(Qt::red, picture, QSizeF()), {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.image.size(), c.size) << c.name;

    // Less than one whole pixel: nothing to divide by.
    QImage speck = filled({1, 1}, Qt::red);
    // At ratio 2 the single pixel measures only half a unit each way, which leaves no whole unit
    // to scale from.
    speck.setDevicePixelRatio(2.0);
    EXPECT_TRUE(NSImageExtend::compositeThumbnail(speck, QSizeF(10, 10), QImage()).isNull());

    // An invalid colour counts as white.
    EXPECT_TRUE(
        rowsAre(NSImageExtend::generatePureColorImage(QColor(), QSizeF(3, 3)), 0, 3, qRgb(255, 255, 255)));
}

TEST(NSImageExtend, SingleLineAndBackground)
{
    // The empty size gives 110 x 35, so y = 1 from the bottom is row 35 - 1 - 1 = 33.
    const QImage line = NSImageExtend::generateSingleLineImage(Qt::red, QSizeF());
    EXPECT_TRUE(rowsAre(line, 0, 33, qRgb(0, 0, 0)));
    EXPECT_TRUE(rowsAre(line, 33, 34, qRgb(255, 0, 0))); // y = 1 from the bottom
    EXPECT_TRUE(rowsAre(line, 34, 35, qRgb(0, 0, 0)));

    const QImage background =
        NSImageExtend::generateBgImage(Qt::green, filled({10, 10}, Qt::blue), QSizeF(40, 30));
    ASSERT_EQ(background.size(), QSize(40, 30));
    // The 10 x 10 picture keeps its size and covers columns 8 to 17 and rows 10 to 19: 8 from the
    // left and centred in height, (30 - 10) / 2 = 10. The four points lie just inside and just
    // outside two opposite corners.
    EXPECT_EQ(background.pixel(8, 10), qRgb(0, 0, 255));
    EXPECT_EQ(background.pixel(17, 19), qRgb(0, 0, 255));
    EXPECT_EQ(background.pixel(7, 10), qRgb(0, 255, 0));
    EXPECT_EQ(background.pixel(18, 20), qRgb(0, 255, 0));
    EXPECT_LT(qAlpha(background.pixel(0, 0)), 255); // the rounded corner
}

TEST(NSImageCrop, RectangleInPictureCoordinates)
{
    const QImage picture = coordinatePicture(50, 50);
    // y counts from the bottom here: the top row is 50 - 10 - 30 = 10, the same as counted from
    // the top, so this case alone would not notice a wrong direction.
    const QImage part = NSImageCrop::imageFromRect(picture, QRectF(10, 10, 20, 30));
    EXPECT_EQ(part.size(), QSize(20, 30));
    EXPECT_EQ(part, picture.copy(10, 10, 20, 30)); // rows 10 .. 39 both ways
    // This one would: y = 0 with height 10 means the last ten rows, 40 to 49.
    EXPECT_EQ(NSImageCrop::imageFromRect(picture, QRectF(0, 0, 50, 10)), picture.copy(0, 40, 50, 10));
    // Outside the picture: transparent.
    EXPECT_EQ(NSImageCrop::imageFromRect(picture, QRectF(45, 0, 10, 10)).pixel(9, 0), 0u);
    EXPECT_TRUE(NSImageCrop::imageFromRect(picture, QRectF(0, 0, 0, 10)).isNull());
    EXPECT_FALSE(NSImageCrop::isFlipped(picture));
}

TEST(NSImageBHReflectedImage, MirroredFadingBand)
{
    const QImage picture = coordinatePicture(20, 40);
    // A fraction of 0 still gives an image of full size, only wholly transparent; a null result is
    // kept for a null picture.
    const QImage none = NSImageBHReflectedImage::reflectedImage(picture, 0.0f);
    ASSERT_EQ(none.size(), picture.size());
    EXPECT_TRUE(rowsAre(none, 0, 40, 0u));

    const QImage half = NSImageBHReflectedImage::reflectedImage(picture, 0.5f);
    // The top row shows the picture's bottom row at half opacity.
    const QRgb top = half.pixel(3, 0);
    EXPECT_NEAR(qAlpha(top), 128, 4);
    // Green holds the row number, so 39 is the last row. Fading scales the stored channels along
    // with alpha, so they are scaled back before the comparison, with some room for rounding.
    EXPECT_NEAR(qGreen(qUnpremultiply(top)), 39, 2);
    // Half of 40 rows is a band of 20, which grows fainter downwards; below it nothing is drawn.
    EXPECT_LT(qAlpha(half.pixel(3, 19)), qAlpha(half.pixel(3, 10)));
    EXPECT_TRUE(rowsAre(half, 20, 40, 0u));
    EXPECT_TRUE(NSImageBHReflectedImage::reflectedImage(QImage(), 1.0f).isNull());
}

TEST(ImageFunctions, ThumbnailOfAFile)
{
    const QString folder = TestEnvironment::makeScratchDir("pictures");
    const QString path = folder + "/wide.png";
    ASSERT_TRUE(filled({400, 100}, Qt::red).save(path));
    // The same numbers as in the thumbnail test, now by way of a file: 75 black rows, 50 red ones,
    // 75 black ones.
    const QImage thumbnail = getImageWithPicPath(path, 200, 200);
    ASSERT_EQ(thumbnail.size(), QSize(200, 200));
    EXPECT_TRUE(rowsAre(thumbnail, 75, 125, qRgb(255, 0, 0)));
    EXPECT_EQ(getImageWithPicPath(path, 0, 0).size(), QSize(108, 72));

    // The file begins like a PNG but has no valid data after that, so it fails while being decoded
    // and not for its name.
    ASSERT_TRUE(TestEnvironment::writeFile(folder + "/broken.png", "\x89PNG\r\n\x1a\n not really"));
    EXPECT_TRUE(getImageWithPicPath(folder + "/broken.png", 200, 200).isNull());
    EXPECT_TRUE(getImageWithPicPath(folder + "/missing.png", 200, 200).isNull());
    EXPECT_TRUE(getImageWithPicPath(QString(), 200, 200).isNull());
}

TEST(ImageFunctions, MissingResourcesAreNone)
{
    EXPECT_TRUE(createImageWithName("no-such-texture.tif").isNull());
    EXPECT_TRUE(createImageWithName(QString()).isNull());
    // A path that climbs out of the resource folder gives a null image, just like an unknown name.
    EXPECT_TRUE(createImageWithName("../../etc/passwd").isNull());
    EXPECT_TRUE(imageNamed("no-such-picture").isNull());
    EXPECT_TRUE(imageNamed("no-such-picture.png").isNull());
    EXPECT_TRUE(imageNamed(QString()).isNull());
}

TEST(ImageFunctions, BundlePictures)
{
    EXPECT_FALSE(createImageWithName("metal_background.tif").isNull());
    const QPixmap cover = imageNamed("AudioCover");
    ASSERT_FALSE(cover.isNull());
    EXPECT_EQ(cover.devicePixelRatio(), 1.0); // offscreen screens are 1x
    // Equal cache keys mean that both pixmaps share the same data, so the second request did not
    // decode the picture again.
    EXPECT_EQ(imageNamed("AudioCover").cacheKey(), cover.cacheKey());
    EXPECT_EQ(imageNamed("AudioCover.png").size(), cover.size());
    // The name alone is enough: the picture asked for with its .tif ending above is found here
    // without it.
    EXPECT_FALSE(imageNamed("metal_background").isNull());
}
