// Rendering a slide: the picture fitted and turned, caption placement (y
// up, cells then rates), slides without a picture, and hostile picture files.

#include "BrennowCode/SlideRecord.h"
#include "BrennowCode/ToolFunction.h"

#include "Host/PropertyList.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QtEndian>

using namespace SlideKey;

namespace {

QImage flat(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

Host::Dictionary slideWith(const QImage& picture, const QString& text = {}, int location = 1)
{
    Host::Dictionary slide = Host::Dictionary::make();
    if (!picture.isNull())
        slide.setValue(kImage, picture);
    slide.setValue(kText, text);
    slide.setValue(kLocation, qint32(location));
    QFont font;
    font.setPointSize(20);
    slide.setValue(kFont, font);
    slide.setValue(kFontColor, QColor(Qt::white));
    return slide;
}

// Bounds of the caption's bright pixels (the pictures used are dark).
QRect textBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qRed(image.pixel(x, y)) > 160)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray body = QByteArray(type, 4) + data;
    quint32 crc = 0xffffffffu;
    for (const char c : body) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    chunk += body;
    QByteArray tail(4, '\0');
    qToBigEndian(crc ^ 0xffffffffu, tail.data());
    return chunk + tail;
}

// A well-formed PNG header announcing 20000 x 20000 pixels, without pixels.
QByteArray hugePngHeader()
{
    QByteArray ihdr(13, '\0');
    qToBigEndian(quint32(20000), ihdr.data());
    qToBigEndian(quint32(20000), ihdr.data() + 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 6; // RGBA
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IEND", {});
}

// A baseline JPEG header announcing 20000 x 20000 pixels, cut off after it.
QByteArray hugeJpegHeader()
{
    QByteArray jpeg("\xff\xd8", 2);
    const char sof[] = {'\xff', '\xc0', 0, 11, 8, '\x4e', '\x20', '\x4e', '\x20', 1, 1, '\x11', 0};
    jpeg += QByteArray(sof, sizeof sof);
    return jpeg + QByteArray(64, '\x55');
}

} // namespace

TEST(SlideRender, PictureIsFittedAndTurned)
{
    // A 4:3 picture, red with a blue top band, to see which way it turns.
    QImage picture = flat({400, 300}, Qt::red);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 400; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255));

    // 16:9: full height, bars left and right, black or transparent.
    const QImage black = ToolFunction::drawImage({1280, 720}, slideWith(picture), true);
    EXPECT_EQ(black.pixel(100, 360), qRgb(0, 0, 0));
    EXPECT_EQ(black.pixel(640, 360), qRgb(255, 0, 0));
    EXPECT_EQ(black.pixel(640, 10), qRgb(0, 0, 255));
    const QImage clear = ToolFunction::drawImage({1280, 720}, slideWith(picture), false);
    EXPECT_EQ(qAlpha(clear.pixel(100, 360)), 0);
    EXPECT_EQ(qAlpha(clear.pixel(1180, 360)), 0);
    EXPECT_EQ(clear.pixel(640, 360), qRgb(255, 0, 0));

    // Quarter turns counter-clockwise on 720 x 480: odd turns stand 360 wide.
    struct Case
    {
        int rotation;
        QPoint band; // where the picture's top band ends up
        QPoint bar;  // outside the picture
    };
    const Case cases[] = {
        {0, {360, 20}, {30, 240}},   {1, {200, 240}, {100, 240}}, {2, {360, 470}, {30, 240}},
        {3, {520, 240}, {620, 240}}, {7, {360, 20}, {30, 240}}, // out of range: unturned
    };
    for (const Case& c : cases) {
        Host::Dictionary slide = slideWith(picture);
        slide.setValue(kRotation, qint32(c.rotation));
        const QImage image = ToolFunction::drawImage({720, 480}, slide, true);
        EXPECT_EQ(image.pixel(c.band), qRgb(0, 0, 255)) << "rotation " << c.rotation;
        EXPECT_EQ(image.pixel(360, 240), qRgb(255, 0, 0)) << "rotation " << c.rotation;
        EXPECT_EQ(image.pixel(c.bar), qRgb(0, 0, 0)) << "rotation " << c.rotation;
    }
    Host::Dictionary turned = slideWith(picture);
    turned.setValue(kRotation, qint32(1));
    const QImage image = ToolFunction::drawImage({720, 480}, turned, true);
    EXPECT_EQ(image.pixel(182, 240), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(177, 240), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(537, 240), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(542, 240), qRgb(0, 0, 0));

    // The fitted copy of the same size is the same picture.
    EXPECT_EQ(ToolFunction::drawImageWithSize({720, 480}, turned, true), image);
    EXPECT_TRUE(ToolFunction::drawImage({0, 480}, turned, true).isNull());
}

TEST(SlideRender, CaptionCellsCountRowsFromTheBottom)
{
    const QImage dark = flat({720, 480}, QColor(0, 0, 60));
    for (int location = 0; location <= 8; ++location) {
        Host::Dictionary slide = slideWith(dark, QStringLiteral("Hello"), location);
        const QRect text = textBounds(ToolFunction::drawImage({720, 480}, slide, true));
        ASSERT_FALSE(text.isEmpty()) << location;
        const int column = location % 3;
        const int rowFromTop = 2 - location / 3;
        EXPECT_EQ(text.center().x() / 240, column) << location;
        EXPECT_EQ(text.center().y() / 160, rowFromTop) << location;

        // Now placed by rates relative to the picture, with the rectangle y up.
        EXPECT_EQ(slide.integer(kLocation), -1);
        const QRectF stored = Host::rectFromString(slide.string(kTextLocationRect));
        EXPECT_NEAR(stored.center().x(), 120 + 240 * column, 1) << location;
        EXPECT_NEAR(stored.center().y(), 80 + 160 * (location / 3), 1) << location;
        EXPECT_NEAR(slide.floatValue(kXRate), stored.x() / 720, 1e-4);
        EXPECT_NEAR(slide.floatValue(kYRate), stored.y() / 480, 1e-4);
        EXPECT_NEAR(slide.floatValue(kWRate), stored.width() / 720, 1e-4);
        EXPECT_NEAR(slide.floatValue(kHRate), stored.height() / 480, 1e-4);
    }
}

TEST(SlideRender, CaptionFollowsThePictureAcrossSizes)
{
    // 16:9 picture: 455 x 256 at y 32 (y up) in the preview, the whole 1280 x 720 canvas later.
    Host::Dictionary slide = slideWith(flat({160, 90}, QColor(0, 0, 60)), QStringLiteral("Caption"), 0);
    const QRect preview = textBounds(ToolFunction::drawImage({455, 320}, slide, true));
    ASSERT_FALSE(preview.isEmpty());
    const QString placed = slide.string(kTextLocationRect);

    // Bottom-left cell: centre at (455/6, 320/6) y up, i.e. 1/6 across and
    // (53.3 - 32) / 256 up the picture; the box and the font scale by 1280/455.
    const QRect large = textBounds(ToolFunction::drawImage({1280, 720}, slide, true));
    EXPECT_EQ(slide.string(kTextLocationRect), placed); // rate-placed: nothing rewritten
    const double scale = 1280.0 / 455.0;
    EXPECT_NEAR(large.center().x(), 1280.0 / 6, 12);
    EXPECT_NEAR(720 - large.center().y(), (320.0 / 6 - 32) / 256 * 720, 12);
    EXPECT_GT(large.height(), preview.height() * scale * 0.7);
    EXPECT_LT(large.width(), preview.width() * scale * 1.05);

    // The preview keeps a caption where the user dragged it and refreshes the rates.
    slide.setValue(kTextLocationRect, QStringLiteral("{{20, 30}, {1, 1}}"));
    ToolFunction::drawImage({455, 320}, slide, true);
    EXPECT_EQ(Host::rectFromString(slide.string(kTextLocationRect)).topLeft(), QPointF(20, 30));
    EXPECT_NEAR(slide.floatValue(kXRate), 20.0 / 455, 1e-4);
    EXPECT_NEAR(slide.floatValue(kYRate), (30 - (320 - 455 * 90.0 / 160) / 2) / (455 * 90.0 / 160), 1e-4);
}

TEST(SlideRender, EmptyCaptionDrawsNothingAndKeepsItsCell)
{
    Host::Dictionary slide = slideWith(flat({720, 480}, QColor(0, 0, 60)), QString(), 4);
    slide.setValue(kTextLocationRect, QStringLiteral("{{10, 20}, {100, 30}}"));
    EXPECT_TRUE(textBounds(ToolFunction::drawImage({720, 480}, slide, true)).isEmpty());
    EXPECT_EQ(slide.integer(kLocation), 4);
    EXPECT_EQ(Host::rectFromString(slide.string(kTextLocationRect)), QRectF(10, 20, 0, 0));
    EXPECT_FALSE(slide.contains(kXRate));
}

TEST(SlideRender, SlideWithoutPictureIsBlackWithItsCaption)
{
    Host::Dictionary slide = slideWith(QImage(), QStringLiteral("Lost"), 7);
    const QImage image = ToolFunction::drawImageWithSize({720, 480}, slide, true);
    EXPECT_EQ(image.pixel(10, 470), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(360, 240), qRgb(0, 0, 0));
    const QRect text = textBounds(image);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_LT(text.bottom(), 160); // cell 7: top centre
    EXPECT_NEAR(text.center().x(), 360, 10);
    // Nothing written back: no picture rectangle to measure against.
    EXPECT_EQ(slide.integer(kLocation), 7);
    for (const char* key : {kXRate, kYRate, kWRate, kHRate, kTextLocationRect})
        EXPECT_FALSE(slide.contains(key)) << key;
}

TEST(SlideRender, HugeAndCorruptPicturesGiveBlackSlides)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("hostile"));
    const QByteArray corrupt = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, '\x7f');
    ASSERT_TRUE(TestEnvironment::writeFile(dir + "/huge.png", hugePngHeader()));
    ASSERT_TRUE(TestEnvironment::writeFile(dir + "/huge.jpg", hugeJpegHeader()));
    ASSERT_TRUE(TestEnvironment::writeFile(dir + "/corrupt.png", corrupt));
    for (const char* name : {"huge.png", "huge.jpg", "corrupt.png"}) {
        Host::Dictionary slide = ToolFunction::imgDicByImgPath(dir + "/" + name);
        const QImage picture = slide.value(kImage).value<QImage>();
        // A truncated JPEG may still decode (grey), but never beyond the bound.
        EXPECT_LE(std::max(picture.width(), picture.height()), ToolFunction::kMaxSlideImageSide) << name;
        const QImage image = ToolFunction::drawImageWithSize({320, 240}, slide, true);
        EXPECT_EQ(image.size(), QSize(320, 240)) << name;
        if (picture.isNull()) {
            EXPECT_EQ(image.pixel(160, 120), qRgb(0, 0, 0)) << name;
        }
    }
}
