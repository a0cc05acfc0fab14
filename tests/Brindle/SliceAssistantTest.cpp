/*
 * Draws the fixture's slice with the three-part and nine-part functions and compares the result
 * with the source pixel by pixel. draw() makes a transparent canvas and paints into it, and its
 * first use of imageName() registers the atlas with the shared manager. expectPartDrawing() then
 * asks an Axis for each direction which source column or row a pixel must come from, and reads
 * that position back from the pixel's red and green. The remaining tests compare whole canvases or
 * look for paint outside the rectangle.
 */
#include "Brindle/Brindle.h"

#include "SliceAtlasFixture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace SliceAtlasFixture;

namespace {

// Has to be at least 1, since expectPartDrawing() reads the pixels just outside the rectangle.
constexpr int kMargin = 5; // around the destination rectangle

// The atlas is written and registered on the first call only; later calls just return the name.
const QString& imageName()
{
    static const QString name = [] {
        const QString folder = TestEnvironment::makeScratchDir("assistant");
        SlicesManager::defaultManager().addConfigFile(write(folder, "DrawImage"));
        return QStringLiteral("DrawImage");
    }();
    return name;
}

// A transparent canvas with room for rect plus the margin, at a scale.
QImage canvas(QSize logical, int scale)
{
    // A 36 x 30 rectangle at scale 2 gives (36 + 10) * 2 by (30 + 10) * 2, that is 92 x 80 device
    // pixels.
    QImage image((logical + QSize(2 * kMargin, 2 * kMargin)) * scale, QImage::Format_ARGB32_Premultiplied);
    // From here on the painter works in logical units, so the margin of 5 lands at device pixel 10
    // at scale 2.
    image.setDevicePixelRatio(scale);
    // A new QImage has undefined contents; the checks for untouched pixels depend on this fill.
    image.fill(Qt::transparent);
    return image;
}

QImage draw(bool ninePart, QSize logical, int scale, bool flip = false, qreal alpha = 1.0,
            const QString& slice = "box")
{
    QImage image = canvas(logical, scale);
    QPainter painter(&image);
    const QRectF rect(QPointF(kMargin, kMargin), logical);
    if (ninePart)
        SliceAssistant::draw9PartImage(&painter, rect, slice, imageName(),
                                       QPainter::CompositionMode_SourceOver, alpha, flip);
    else
        SliceAssistant::draw3PartImage(&painter, rect, slice, imageName(),
                                       QPainter::CompositionMode_SourceOver, alpha, flip);
    return image;
}

// Where a destination column (or row) of a part drawing takes its source
// from: the same offset inside a cap, some column of the middle otherwise.
struct Axis
{
    int source; // source length in device pixels
    int target; // destination length in device pixels
    int first;  // leading cap in device pixels
    int last;   // trailing cap
    // Gives true and the source position when d lies in a cap, false with *s untouched when it
    // lies in the middle. With source 12, target 36 and caps 3 and 4, d = 2 gives 2, d = 32 gives
    // 12 - (36 - 32) = 8 and d = 35 gives 11, while 3 to 31 are middle.
    bool exact(int d, int* s) const
    {
        if (d < first) {
            *s = d;
            return true;
        }
        // Counted back from the far end, because the trailing cap keeps its distance from that end
        // however long the target is. With both caps 0, no position inside the target is exact.
        if (d >= target - last) {
            *s = source - (target - d);
            return true;
        }
        return false;
    }
};

// Every pixel inside the rectangle comes from the right source column and
// row (the fixture's red encodes x, green y); caps copy the source exactly.
void expectPartDrawing(const QImage& image, int scale, const Axis& x, const Axis& y)
{
    const QImage source = slicePicture(scale);
    const int origin = kMargin * scale;
    // Reporting stops after five bad pixels, as one wrong offset would otherwise fail thousands of
    // times.
    int failures = 0;
    for (int dy = 0; dy < y.target && failures < 5; ++dy) {
        for (int dx = 0; dx < x.target && failures < 5; ++dx) {
            const QRgb pixel = image.pixel(origin + dx, origin + dy);
            int sx = 0, sy = 0;
            const bool exactX = x.exact(dx, &sx);
            const bool exactY = y.exact(dy, &sy);
            // Blue is 60 in the 1x atlas and 200 in the 2x one, so this also proves that the
            // picture for the right scale was used.
            bool ok = qAlpha(pixel) == 255 && qBlue(pixel) == qBlue(pixelColor(0, 0, scale));
            // In a corner the whole pixel must match. Where one direction is stretched, only the
            // channel of the other direction is known exactly.
            if (exactX && exactY)
                ok = ok && pixel == source.pixel(sx, sy);
            else if (exactX)
                ok = ok && qRed(pixel) == qRed(pixelColor(sx, 0, scale));
            else if (exactY)
                ok = ok && qGreen(pixel) == qGreen(pixelColor(0, sy, scale));
            // Stretched columns must stay within the middle of the source. At scale 1 that is
            // columns 3 to 7, so red lies from 40 + 3 * 7 = 61 up to but not including 40 + 8 * 7
            // = 96; a cap column bleeding in falls outside.
            if (!exactX)
                ok = ok && qRed(pixel) >= qRed(pixelColor(x.first, 0, scale)) &&
                     qRed(pixel) < qRed(pixelColor(x.source - x.last, 0, scale));
            if (!ok) {
                ++failures;
                ADD_FAILURE() << "pixel " << dx << "," << dy << " at scale " << scale << " is " << std::hex
                              << pixel;
            }
        }
    }
    // Nothing outside the rectangle.
    for (int px = 0; px < image.width(); ++px) {
        // 0 is fully transparent. The rows directly above and below are checked here and the
        // columns at either side in the next loop, which together frame the rectangle.
        EXPECT_EQ(image.pixel(px, origin - 1), 0u);
        EXPECT_EQ(image.pixel(px, origin + y.target), 0u);
    }
    for (int py = 0; py < image.height(); ++py) {
        EXPECT_EQ(image.pixel(origin - 1, py), 0u);
        EXPECT_EQ(image.pixel(origin + x.target, py), 0u);
    }
}

} // namespace

TEST(SliceAssistant, NinePartKeepsCornersAndEdgesAtBothScales)
{
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const QSize size(3 * kWidth, 3 * kHeight);
        const QImage image = draw(true, size, scale);
        // At scale 2 the horizontal axis is {24, 72, 6, 8}: lengths and caps both grow with the
        // scale.
        expectPartDrawing(image, scale, {kWidth * scale, size.width() * scale, kLeft * scale, kRight * scale},
                          {kHeight * scale, size.height() * scale, kTop * scale, kBottom * scale});
    }
}

TEST(SliceAssistant, ThreePartKeepsEndCapsAndStretchesTheMiddle)
{
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        // At the slice's own height every row is the source row.
        const QSize size(3 * kWidth, kHeight);
        const QImage image = draw(false, size, scale);
        // Passing the full height as the leading cap makes each row exact, so cap pixels are
        // compared whole.
        const int rows = kHeight * scale;
        expectPartDrawing(image, scale, {kWidth * scale, size.width() * scale, kLeft * scale, kRight * scale},
                          {rows, rows, rows, 0});
    }
}

TEST(SliceAssistant, ThreePartStretchesTheCapsOnlyInHeight)
{
    const QSize size(3 * kWidth, 3 * kHeight);
    // Zero caps in the vertical axis below switch off the row comparison, leaving the column, blue
    // and alpha checks.
    const QImage image = draw(false, size, 1);
    // Columns stay exact; rows come from anywhere in the slice.
    expectPartDrawing(image, 1, {kWidth, size.width(), kLeft, kRight}, {kHeight, size.height(), 0, 0});
}

TEST(SliceAssistant, FlipMirrorsInsideTheRectangle)
{
    for (bool ninePart : {false, true}) {
        const QSize size(3 * kWidth, 3 * kHeight);
        // Mirroring the whole canvas top to bottom is a fair comparison because the margin is
        // equal on both sides, so the rectangle maps onto itself.
        EXPECT_EQ(draw(ninePart, size, 1, true), draw(ninePart, size, 1).mirrored(false, true)) << ninePart;
    }
}

TEST(SliceAssistant, AppliesOpacityAndDrawsNothingForAnUnknownSlice)
{
    const QSize size(3 * kWidth, 3 * kHeight);
    const QImage faint = draw(true, size, 1, false, 0.5);
    // The first pixel inside the rectangle is opaque in the source, so half opacity gives 127.5;
    // the tolerance allows for rounding.
    EXPECT_NEAR(qAlpha(faint.pixel(kMargin, kMargin)), 128, 2);

    QImage empty = canvas(size, 1);
    // A canvas that was never painted on is the expected result.
    EXPECT_EQ(draw(true, size, 1, false, 1.0, "ghost"), empty);
    EXPECT_EQ(draw(false, size, 2, false, 1.0, "ghost"), canvas(size, 2));
}

TEST(SliceAssistant, RectangleSmallerThanTheCapsStaysInside)
{
    // The caps need 3 + 4 = 7 columns and 2 + 3 = 5 rows, more than 4 x 3 or 1 x 1 offers. The
    // last size has no width at all.
    for (const QSize size : {QSize(4, 3), QSize(1, 1), QSize(0, 5)}) {
        const QImage image = draw(true, size, 1);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // For 0 x 5 the rectangle contains no pixel, so the entire canvas must stay
                // transparent.
                if (!QRect(QPoint(kMargin, kMargin), size).contains(x, y)) {
                    ASSERT_EQ(image.pixel(x, y), 0u) << size.width() << "x" << size.height();
                }
            }
        }
    }
}
