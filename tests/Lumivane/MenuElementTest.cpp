/*
 * Checks the menu elements that draw pictures, movies and text into a frame, together with the
 * rectangle helpers and text attributes. Test pictures are solid colours made in memory, saved as
 * PNG where an element wants a path, and results are judged by single pixels or by the box around
 * changed pixels. Element frames are measured from the bottom left, whereas QImage rows count from
 * the top, so expected boxes are flipped by the height of the image drawn into.
 */
#include "Host/KeyedArchiver.h"
#include "HXQTMenuElement.h"
#include "HXTextMenuElement.h"
#include "Lumivane/PictureHelpers.h"
#include "Lumivane/TextAttributes.h"
#include "Pelliform/VideoFrameReader.h"
#include "fixtures/MediaFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>

#include <cstdlib>

using namespace Lumivane;

namespace {

QImage solid(int width, int height, QColor color)
{
    // QImage's comparison also looks at the format, so pictures compared with == in these tests
    // must share this one.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// Bounding box (Qt rows) of pixels that differ from `background`.
QRect inkBox(const QImage& image, QRgb background = 0)
{
    // Starts as a null rectangle, which |= replaces with the first differing pixel. An image
    // without ink gives back the empty box.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                box |= QRect(x, y, 1, 1);
    return box;
}

void expectColorNear(QRgb actual, QColor expected, int tolerance, const char* where)
{
    SCOPED_TRACE(where);
    // pixel() returns colours with the alpha multiplication undone, and Qt::transparent is black
    // with alpha 0. With tolerance 0 a clear pixel must therefore be 0 in all four channels.
    EXPECT_NEAR(qRed(actual), expected.red(), tolerance);
    EXPECT_NEAR(qGreen(actual), expected.green(), tolerance);
    EXPECT_NEAR(qBlue(actual), expected.blue(), tolerance);
    EXPECT_NEAR(qAlpha(actual), expected.alpha(), tolerance);
}

QString savePng(const QImage& image, const QString& name)
{
    const QString path =
        TestEnvironment::makeScratchDir(QStringLiteral("elements")) + QLatin1Char('/') + name;
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

} // namespace

TEST(PictureHelpers, ImageRectFromImgSizeKeepsSmallPicturesAndFitsLargeOnes)
{
    struct Case
    {
        QSizeF size;
        double maxW, maxH;
        QRectF expected;
    };
    // Large pictures shrink to fit and small ones keep their size; both are centred. 400 x 400 in
    // 200 x 100 is scaled by 0.25 to 100 x 100, which leaves 50 on each side. 50 x 40 is not
    // scaled and starts at (200 - 50) / 2 = 75 and (100 - 40) / 2 = 30. A size with a zero side
    // gives an empty rectangle.
    const Case cases[] = {
        {{400, 400}, 200, 100, {50, 0, 100, 100}},
        {{50, 40}, 200, 100, {75, 30, 50, 40}},
        {{100, 50}, 200, 200, {50, 75, 100, 50}},
        {{400, 100}, 200, 200, {0, 75, 200, 50}},
        {{0, 10}, 200, 200, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(imageRectFromImgSize(c.size, c.maxW, c.maxH), c.expected)
            << c.size.width() << "x" << c.size.height();
}

TEST(PictureHelpers, AspectFitLetterboxesAndPillarboxes)
{
    // 16:9 on 4:3: full width, bars above and below; 4:3 on 16:9: full height;
    // small pictures are scaled up.
    EXPECT_EQ(aspectFitRect({1600, 900}, {320, 240}), QRectF(0, 30, 320, 180));
    // The height decides: 180 / 240 = 0.75 gives a width of 240, and the remaining 80 are split
    // into bars of 40.
    EXPECT_EQ(aspectFitRect({320, 240}, {320, 180}), QRectF(40, 0, 240, 180));
    EXPECT_EQ(aspectFitRect({32, 24}, {320, 240}), QRectF(0, 0, 320, 240));
    EXPECT_TRUE(aspectFitRect({0, 0}, {320, 240}).isEmpty());
}

// A 400 x 400 red picture in a 200 x 100 mask that is opaque white on its left
// half and transparent on its right half.
TEST(MenuElement, MaskKeepsThePictureInItsRectangleWhereTheMaskIsOpaque)
{
    QImage mask = solid(200, 100, Qt::transparent);
    {
        // The inner block ends the painter before the mask is passed on, as an image should not be
        // used while it is still being painted.
        QPainter painter(&mask);
        painter.fillRect(0, 0, 100, 100, Qt::white);
    }
    const QImage picture = solid(400, 400, Qt::red);

    HXQTMenuElement element(savePng(picture, QStringLiteral("red.png")), HXMenuElementBase::Picture);
    ASSERT_FALSE(element.currentImage().isNull());
    element.setMaskImage(mask);
    const QImage masked = element.currentImage();
    ASSERT_EQ(masked.size(), QSize(200, 100));
    // The element must give exactly what the helper gives; the pixel checks below then hold for
    // both.
    EXPECT_EQ(masked, maskedPicture(picture, mask));

    // Rectangle (50, 0, 100, 100): red where opaque, clear where transparent;
    // outside it the mask's own pixels stay.
    expectColorNear(masked.pixel(50, 50), Qt::red, 0, "left edge of rectangle, opaque");
    expectColorNear(masked.pixel(99, 0), Qt::red, 0, "opaque, top row");
    expectColorNear(masked.pixel(100, 50), Qt::transparent, 0, "transparent half");
    expectColorNear(masked.pixel(149, 99), Qt::transparent, 0, "transparent half, bottom");
    expectColorNear(masked.pixel(49, 50), Qt::white, 0, "left of rectangle");
    expectColorNear(masked.pixel(175, 50), Qt::transparent, 0, "right of rectangle");

    // A null image takes the mask away, and the picture returns in its own size instead of the
    // mask's.
    element.setMaskImage(QImage());
    EXPECT_EQ(element.currentImage().size(), QSize(400, 400));
}

TEST(MenuElement, DrawsAtTheFractionIntoItsRectangleFromTheBottomLeft)
{
    HXQTMenuElement element(savePng(solid(8, 8, Qt::white), QStringLiteral("white.png")),
                            HXMenuElementBase::Picture);
    element.setFrame(QRectF(10, 20, 30, 40));
    QImage frame = solid(100, 100, QColor(0, 0, 255));
    element.drawInBackgroundImage(&frame, 0.5f);

    // Bottom-left origin: model y 20..60 are Qt rows 40..79.
    EXPECT_EQ(inkBox(frame, QColor(0, 0, 255).rgba()), QRect(10, 40, 30, 40));
    // White at half strength adds about 128 to red and green, while blue is at 255 in both and
    // stays. The tolerance allows for rounding.
    expectColorNear(frame.pixel(25, 60), QColor(128, 128, 255), 2, "half strength over blue");

    element.drawInBackgroundImage(nullptr, 1); // no frame: nothing, no crash
}

TEST(MenuElement, VideoStepsGiveSuccessiveSourceFramesAndLoop)
{
    MediaFixtures::VideoSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.frameRate = QStringLiteral("24");
    spec.durationSeconds = 1.0;
    // Leaves the movie without sound, so its length rests on the pictures alone.
    spec.audioCodec.clear();
    const QString path = MediaFixtures::video(spec);
    ASSERT_FALSE(path.isEmpty());

    HXQTMenuElement element(path, HXMenuElementBase::Video);
    ASSERT_EQ(element.totalFrame(), 24);
    EXPECT_NEAR(element.increment(), 1.0 / 24, 1e-3);

    // A second reader, apart from the element's own, supplies the pictures to compare with.
    Pelliform::VideoFrameReader reader;
    ASSERT_TRUE(reader.open(path).ok());
    QImage previous;
    for (int step = 0; step <= 3; ++step) {
        // The step times the increment is the time in seconds: step 3 asks for the frame at 0.125
        // s. The conversion is needed because images of different formats never compare equal.
        const QImage expected =
            reader.frameAt(step * element.increment()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(element.currentFrame(), step);
        EXPECT_EQ(element.currentImage(), expected) << "step " << step;
        // Makes sure that the movie really changes from step to step; otherwise an element stuck
        // on one picture could pass. The first step is compared with a null image.
        EXPECT_NE(element.currentImage(), previous) << "step " << step;
        previous = element.currentImage();
        element.stepForward();
    }
    // Steps 0..24, then 0 again: 25 pictures per loop.
    while (element.currentFrame() != 24)
        element.stepForward();
    // The counter passes through 24, one beyond the last frame index 23, before it wraps.
    element.stepForward();
    EXPECT_EQ(element.currentFrame(), 0);
    EXPECT_EQ(element.currentImage(), reader.frameAt(0).convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

TEST(MenuElement, MissingOrBrokenFilesDrawNothing)
{
    const QString garbage = MediaFixtures::badMedia(MediaFixtures::BadMedia::Garbage);
    const QString missing = QDir::tempPath() + QStringLiteral("/no-such-menu-element.png");
    const std::pair<QString, HXMenuElementBase::Type> cases[] = {
        {missing, HXMenuElementBase::Picture},
        {missing, HXMenuElementBase::Video},
        {garbage, HXMenuElementBase::Video},
        {garbage, HXMenuElementBase::Picture},
    };
    for (const auto& [path, type] : cases) {
        HXQTMenuElement element(path, type);
        element.setFrame(QRectF(0, 0, 50, 50));
        // The mask is itself a valid picture, but it must not appear in place of a picture that
        // could not be loaded.
        element.setMaskImage(solid(10, 10, Qt::white));
        element.stepForward();
        EXPECT_TRUE(element.currentImage().isNull()) << path.toStdString() << " type " << type;
        QImage frame = solid(50, 50, Qt::black);
        element.drawInBackgroundImage(&frame, 1);
        // Drawing has to leave the frame as it was, not clear it.
        EXPECT_EQ(frame, solid(50, 50, Qt::black));
    }
}

TEST(TextElement, StretchesTheLayoutBoxByTheRatios)
{
    const TextAttributes attributes(QStringLiteral("DejaVu Sans"), 20, Qt::white);
    HXTextMenuElement plain(QStringLiteral("Menu"), attributes);
    plain.setFrame(QRectF(0, 0, 100, 50));
    plain.setTitle(QStringLiteral("Menu"), attributes, 1, 1);
    // Twice the frame width with a horizontal ratio of 2 means the same layout box as the plain
    // element, stretched afterwards. Line breaks and rows therefore stay equal and only the width
    // doubles.
    HXTextMenuElement stretched(QStringLiteral("Menu"), attributes);
    stretched.setFrame(QRectF(0, 0, 200, 50));
    stretched.setTitle(QStringLiteral("Menu"), attributes, 2, 1);

    ASSERT_EQ(plain.textImage().size(), QSize(100, 50));
    ASSERT_EQ(stretched.textImage().size(), QSize(200, 50));
    const QRect plainInk = inkBox(plain.textImage());
    const QRect stretchedInk = inkBox(stretched.textImage());
    ASSERT_FALSE(plainInk.isEmpty());
    // Left aligned, twice as wide, same rows; the glyphs centred vertically.
    EXPECT_LE(plainInk.left(), 3);
    EXPECT_NEAR(stretchedInk.width(), 2 * plainInk.width(), 3);
    EXPECT_EQ(stretchedInk.top(), plainInk.top());
    EXPECT_EQ(stretchedInk.bottom(), plainInk.bottom());
    const QFontMetricsF metrics = attributes.fontMetrics();
    // The line is centred on the middle of the 50 pixel frame. Its top is 25 - (ascent + descent)
    // / 2, and adding the ascent gives the baseline.
    const double baseline = 25 + (metrics.ascent() - metrics.descent()) / 2;
    EXPECT_NEAR(plainInk.bottom(), baseline, 2); // "Menu" has no descenders
}

TEST(TextElement, WithoutFrameTakesNaturalSizeAndIsClippedByALaterFrame)
{
    const TextAttributes attributes(QStringLiteral("DejaVu Sans"), 40, Qt::white);
    HXTextMenuElement element(QStringLiteral("Wide title text"), attributes);
    const QFontMetricsF metrics = attributes.fontMetrics();
    const QSize natural = element.textImage().size();
    // Rounded up, so that a fraction of a pixel at the right or the bottom is not cut off.
    EXPECT_EQ(natural.width(), qCeil(metrics.horizontalAdvance(QStringLiteral("Wide title text"))));
    EXPECT_EQ(natural.height(), qCeil(metrics.lineSpacing()));

    element.setFrame(QRectF(20, 10, 100, 30)); // smaller than the text picture
    QImage frame = solid(300, 100, Qt::black);
    element.drawInBackgroundImage(&frame, 1);
    const QRect ink = inkBox(frame, QColor(Qt::black).rgba());
    ASSERT_FALSE(ink.isEmpty());
    // Inside the frame (Qt rows 60..89), reaching its right and top edges.
    EXPECT_TRUE(QRect(20, 60, 100, 30).contains(ink))
        << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    // The frame's last column is 119. Ink this close to it shows that the text is cut at the edge
    // and not shrunk to fit.
    EXPECT_GE(ink.right(), 117);
    EXPECT_LE(ink.top(), 62);

    element.drawInBackgroundImage(nullptr, 1);
}

TEST(TextAttributes, RoundTripsThroughAKeyedArchive)
{
    TextAttributes attributes =
        TextAttributes::fromTemplateText(QStringLiteral("Lucida Grande"), 26.7, 0x12AB34);
    // Bold and underline are set so that the round trip also carries values beyond font, size and
    // colour.
    attributes.setBold(true);
    attributes.setUnderlineStyle(1);
    // The fraction of 26.7 is cut off, not rounded, and the colour number is read as red, green
    // and blue bytes.
    EXPECT_EQ(attributes.pointSize(), 26);
    EXPECT_EQ(attributes.foregroundColor(), QColor(0x12, 0xAB, 0x34));

    const auto data = Host::KeyedArchiver::archivedData(QVariant::fromValue(attributes.toDictionary()));
    ASSERT_TRUE(data.ok()) << data.error().toString().toStdString();
    const auto root = Host::KeyedUnarchiver::unarchiveObjectWithData(*data);
    ASSERT_TRUE(root.ok()) << root.error().toString().toStdString();
    // Goes through the archive's bytes and back, so a value that the archive cannot carry would
    // show as a difference.
    EXPECT_EQ(TextAttributes::fromDictionary(Host::toDictionary(*root)), attributes);

    // Unreadable model values fall back to the defaults.
    const Host::Dictionary bad = Host::Dictionary::fromVariantMap(
        {{TextAttributes::kFontSizeKey, -3}, {TextAttributes::kForegroundColorKey, QStringLiteral("nope")}});
    // A negative size and a colour that cannot be parsed each give way to the default, so the
    // result equals attributes read from an empty dictionary.
    EXPECT_EQ(TextAttributes::fromDictionary(bad), TextAttributes());
    EXPECT_EQ(TextAttributes::fromDictionary(Host::Dictionary()), TextAttributes());
}

TEST(TextAttributes, MissingFontsAreSubstitutedByOneRule)
{
    struct Case
    {
        const char* name;
        const char* family;
        bool bold;
        bool installed;
    };
    // Unknown and empty names fall back to DejaVu Sans and are marked as not installed. A name
    // such as "NotoSans-Bold" is split into family and weight, and case is ignored, with the
    // family returned in its proper spelling. The rows marked installed need the DejaVu and Noto
    // fonts on the machine.
    const Case cases[] = {
        {"Lucida Grande", "DejaVu Sans", false, false}, {"", "DejaVu Sans", false, false},
        {"NotoSans-Bold", "Noto Sans", true, true},     {"NotoSans-Regular", "Noto Sans", false, true},
        {"dejavu serif", "DejaVu Serif", false, true},  {"DejaVu Sans", "DejaVu Sans", false, true},
    };
    for (const Case& c : cases) {
        const auto resolved = TextAttributes::resolvedFont(QString::fromUtf8(c.name));
        EXPECT_EQ(resolved.family, QString::fromUtf8(c.family)) << c.name;
        EXPECT_EQ(resolved.bold, c.bold) << c.name;
        EXPECT_EQ(resolved.installed, c.installed) << c.name;
    }
    // The same rule must reach the font that is used for drawing, not just the lookup.
    EXPECT_EQ(TextAttributes(QStringLiteral("NotoSans-Bold"), 12, Qt::red).font().family(),
              QStringLiteral("Noto Sans"));
}
