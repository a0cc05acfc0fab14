/*
 * Checks how attributed text is measured, wrapped and painted centred in a rectangle, how bundled
 * fonts are found, and how styled text is put together. Measurements are compared with the height
 * of one line, itself measured by the code under test, so the checks hold whatever the font's
 * exact metrics are. For drawing, a string gets a font, is painted into a white off-screen image,
 * and the pixels that are no longer white show where the ink landed. The font and styling tests
 * compare returned values and share no state with the drawing ones.
 */
#include "Foundation/CommonFunUI.h"
#include "Foundation/NSAttributedString+CenteredDrawing.h"
#include "Foundation/NSFont+Extension.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

using namespace NSAttributedStringCenteredDrawing;

namespace {

// A size in pixels, not points, keeps the measured heights independent of the screen's resolution.
QFont testFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    return font;
}

// The test font is filled in only where the caller set none, so a test can pass just the attribute
// it is about.
NSAttributedString styled(const QString& text, TextAttributes attributes = {})
{
    if (!attributes.font)
        attributes.font = testFont();
    return NSAttributedString(text, attributes);
}

// Rows and columns holding any pixel that is not white, as (top, bottom, left, right).
QRect inkBounds(const QImage& image)
{
    // A default QRect is null, and uniting it with a pixel gives that pixel, so the first ink sets
    // the bounds and a white image leaves them empty.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

QImage drawn(const NSAttributedString& text, const QRectF& rect)
{
    QImage image(300, 240, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels; without the fill inkBounds() would take them for
    // ink.
    image.fill(Qt::white);
    QPainter painter(&image);
    drawCenteredVerticallyInRect(text, painter, rect);
    return image;
}

} // namespace

TEST(CenteredDrawing, MeasuresLinesParagraphsAndBoxes)
{
    const NSAttributedString one = styled("Title");
    const float line = heightForWidth(one, 500);
    EXPECT_GE(line, QFontMetricsF(testFont()).height());
    EXPECT_NEAR(widthForHeight(one, line), QFontMetricsF(testFont()).horizontalAdvance("Title"), 1);

    // QSizeF() is the invalid size (-1, -1), not zero, so empty text is told apart from text whose
    // first line does not fit, which gives (0, 0) below.
    EXPECT_EQ(sizeForWidth(NSAttributedString(), 100, 100), QSizeF());
    EXPECT_FLOAT_EQ(heightForWidth(styled("a\nb"), 500), 2 * line);
    // The pair counts as one break; taken as two it would give three lines.
    EXPECT_FLOAT_EQ(heightForWidth(styled("a\r\nb"), 500), 2 * line);
    EXPECT_FLOAT_EQ(heightForWidth(styled("a\n\nb"), 500), 3 * line);
    EXPECT_FLOAT_EQ(heightForWidth(styled("a\n"), 500), line); // no extra line for the final break

    // Words wrap in a narrow box; a box takes only the lines that fit whole.
    const NSAttributedString words = styled("one two three four five six");
    const float wrapped = heightForWidth(words, 60);
    EXPECT_GE(wrapped, 3 * line);
    EXPECT_LE(sizeForWidth(words, 60, 1000).width(), 60);
    // A height of 2.5 lines holds two whole lines, and the half line left over is not counted.
    EXPECT_FLOAT_EQ(sizeForWidth(words, 60, 2.5f * line).height(), 2 * line);
    EXPECT_EQ(sizeForWidth(words, 60, line / 2), QSizeF(0, 0));
    // A word longer than the line is broken rather than overflowing.
    EXPECT_LE(sizeForWidth(styled("Supercalifragilistic"), 40, 1000).width(), 40);

    TextAttributes tail;
    tail.truncateTail = true;
    // The height of 1000 leaves room to wrap, yet truncation keeps the text on one line.
    const QSizeF truncated = sizeForWidth(styled("one two three four five six", tail), 80, 1000);
    EXPECT_FLOAT_EQ(truncated.height(), line);
    EXPECT_LE(truncated.width(), 80);
}

TEST(CenteredDrawing, PlacesTheTextBoxAtTheMiddleOfTheRectangle)
{
    TextAttributes centred;
    centred.alignment = Qt::AlignHCenter;
    for (const QString& text : {QStringLiteral("Centred"), QStringLiteral("two\nlines")}) {
        const NSAttributedString string = styled(text, centred);
        const QRectF rect(20, 40, 200, 160);
        const float height = heightForWidth(string, float(rect.width()));
        // The rectangle runs from 40 to 200 with its middle at 120, so text 24 high would start at
        // 108.
        const qreal top = rect.y() + rect.height() / 2 - height / 2;

        const QImage image = drawn(string, rect);
        const QRect ink = inkBounds(image);
        ASSERT_FALSE(ink.isEmpty());
        // A fractional top cuts through a pixel row, so the limits are rounded outwards to the
        // whole row.
        EXPECT_GE(ink.top(), std::floor(top)) << text.toStdString();
        EXPECT_LE(ink.bottom(), std::ceil(top + height)) << text.toStdString();
        // QRect::right() is the last pixel's column, one less than the edge, hence the extra 1
        // when the two margins are compared.
        EXPECT_NEAR(ink.left() - rect.left(), rect.right() - ink.right() - 1, 2) << text.toStdString();
        // The same text drawn in a box exactly its height at that y.
        EXPECT_EQ(image, drawn(string, QRectF(rect.x(), top, rect.width(), height))) << text.toStdString();
    }
    EXPECT_TRUE(inkBounds(drawn(NSAttributedString(), QRectF(0, 0, 100, 100))).isEmpty());
}

TEST(CenteredDrawing, DrawsInTheTextsColour)
{
    TextAttributes red;
    red.foregroundColor = QColor(255, 0, 0);
    const QImage image = drawn(styled("Red", red), QRectF(0, 0, 300, 240));
    int reddish = 0, dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Antialiased edges blend white with red: red stays at 255 while green falls, so green
            // under 128 picks the pixels more than half covered.
            reddish += c.red() == 255 && c.green() < 128;
            dark += c.red() < 128;
        }
    EXPECT_GT(reddish, 10);
    EXPECT_EQ(dark, 0);
}

TEST(CustomFont, LoadsResourceFontsOnceAndCachesBySize)
{
    const std::optional<QFont> regular = NSFontExtension::customFontOfSize(13);
    ASSERT_TRUE(regular.has_value());
    EXPECT_EQ(NSFontExtension::customFontOfSize(13), regular);
    EXPECT_EQ(regular->family(), "Noto Sans");
    EXPECT_DOUBLE_EQ(regular->pointSizeF(), 13);
    // family() on a QFont only repeats the name asked for; QFontInfo gives the family really
    // matched, so this shows the font was loaded.
    EXPECT_EQ(QFontInfo(*regular).family(), "Noto Sans");
    EXPECT_EQ(NSFontExtension::customTTFFontWithName("NotoSans-Regular", 13), regular);
    EXPECT_DOUBLE_EQ(NSFontExtension::customFontOfSize(12.5)->pointSizeF(), 12.5);

    const std::optional<QFont> bold = NSFontExtension::customBoldFontOfSize(13);
    ASSERT_TRUE(bold.has_value());
    EXPECT_EQ(bold->weight(), QFont::Bold);
    EXPECT_EQ(regular->weight(), QFont::Normal);

    EXPECT_EQ(NSFontExtension::customTTFFontWithName("NoSuchFont", 13), std::nullopt);
    EXPECT_EQ(NSFontExtension::customFontWithName("Info", "plist", 13), std::nullopt); // no font in it
}

TEST(CommonFunUIText, BuildsStyledTextOverTheWholeText)
{
    TextAttributes attributes;
    attributes.underline = true;
    // Empty text gives no value here, whereas attributedString() below returns an empty string
    // object.
    EXPECT_EQ(CommonFunUI::makeupString("", attributes), std::nullopt);
    EXPECT_EQ(CommonFunUI::makeupString("abc", attributes), NSAttributedString("abc", attributes));

    EXPECT_TRUE(CommonFunUI::attributedString("", testFont(), Qt::red, Qt::AlignCenter, true).isEmpty());
    const NSAttributedString text =
        CommonFunUI::attributedString("abc", testFont(), QColor(Qt::red), Qt::AlignCenter, true);
    ASSERT_EQ(text.runs().size(), 1);
    const NSAttributedString::Run& run = text.runs().first();
    EXPECT_EQ(run.start, 0);
    EXPECT_EQ(run.length, 3);
    EXPECT_EQ(run.attributes.font, testFont());
    EXPECT_EQ(run.attributes.foregroundColor, QColor(Qt::red));
    EXPECT_EQ(run.attributes.alignment, Qt::AlignHCenter); // the paragraph's, horizontal part only
    EXPECT_TRUE(run.attributes.underline);

    // Without a font or colour the attributes stay unset; no default is put in their place.
    const NSAttributedString plain =
        CommonFunUI::attributedString("abc", std::nullopt, std::nullopt, Qt::AlignLeft, false);
    EXPECT_EQ(plain.runs().first().attributes.font, std::nullopt);
    EXPECT_EQ(plain.runs().first().attributes.foregroundColor, std::nullopt);
    EXPECT_FALSE(plain.runs().first().attributes.underline);
}
