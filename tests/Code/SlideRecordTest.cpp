// Slide records: a new slide for a picture file (defaults, upright and
// bounded pictures, unreadable and hostile files) and a slide list's length.

#include "BrennowCode/ToolFunction.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QtEndian>

namespace {

// Spells the keys out as plain strings, so these tests also hold the stored key names in place.
Host::Dictionary slide(int duration, int transition, int transitionDuration)
{
    return Host::Dictionary::fromVariantMap(
        {{"Duration", duration}, {"Transitions", transition}, {"TransitionsDuration", transitionDuration}});
}

// A JPEG whose EXIF block says "turn a quarter clockwise to show".
QByteArray jpegWithOrientation(const QImage& picture, quint16 orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    // The explicit lengths here and below are needed because the data contains zero bytes, at
    // which a plain C string would end. The block is big-endian, and its last four bytes give the
    // offset of the first directory, 8, right after this header.
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                   // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // Orientation, SHORT, 1
    // The value field is four bytes wide and a SHORT sits at its front, so orientation 6 is
    // written as 0, 6 and then two bytes of padding.
    tiff += char(orientation >> 8);
    tiff += char(orientation & 0xff);
    tiff += QByteArray(2, '\0');
    tiff += QByteArray(4, '\0'); // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xff\xe1", 2);
    // The segment length counts its own two bytes but not the marker. Here 6 bytes of Exif prefix
    // and 26 of TIFF data make 32, so 34 is written.
    const quint16 length = quint16(payload.size() + 2);
    app1 += char(length >> 8);
    app1 += char(length & 0xff);
    app1 += payload;
    // The segment goes right behind the two-byte start marker, before everything the encoder
    // wrote.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// A BMP header announcing a picture far beyond the decoding budget.
QByteArray hugeBmpHeader()
{
    QByteArray bmp(54, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    auto put32 = [&bmp](int at, quint32 v) { qToLittleEndian(v, bmp.data() + at); };
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    // 60000 x 60000 pixels of 4 bytes would need 14.4 GB, while the file itself ends after its 54
    // header bytes.
    put32(18, 60000);
    put32(22, 60000);
    bmp[26] = 1;
    bmp[28] = 32;
    return bmp;
}

} // namespace

TEST(SlideRecord, LengthCountsTransitionsExceptTheLast)
{
    struct Case
    {
        QList<Host::Dictionary> slides;
        qint32 seconds;
    };
    // The two equal slides give 4 + 3 + 4 = 11, as the last one's transition has nothing to lead
    // to. In the final row 2 + 1 + 3 + 5 = 11: the middle slide has kind 0, so its 7 is left out,
    // and so is the last slide's 2.
    const Case cases[] = {
        {{}, 0},
        {{slide(4, 5, 3)}, 4},
        {{slide(4, 5, 3), slide(4, 5, 3)}, 11},
        {{slide(4, 0, 3), slide(6, 0, 9)}, 10}, // no transition: its duration counts nothing
        {{slide(2, 1, 1), slide(3, 0, 7), slide(5, 2, 2)}, 11},
    };
    for (const Case& c : cases) {
        Host::Array slides = Host::Array::make();
        for (const Host::Dictionary& s : c.slides)
            slides.append(QVariant::fromValue(s));
        EXPECT_EQ(ToolFunction::slideLength(slides), c.seconds) << c.slides.size() << " slides";
    }
    // An array that did not come from make() counts as empty too.
    EXPECT_EQ(ToolFunction::slideLength(Host::Array()), 0);
}

TEST(SlideRecord, NewSlideHasTheDefaults)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("slides"));
    const QString path = dir + QStringLiteral("/photo.png");
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(path));

    const Host::Dictionary s = ToolFunction::imgDicByImgPath(path);
    // The fallback of -1 tells a stored 0 from a missing key; the same holds for Transitions
    // below.
    EXPECT_EQ(s.integer("Rotation", -1), 0);
    EXPECT_EQ(s.integer("Duration"), 4);
    EXPECT_EQ(s.integer("Transitions", -1), 0);
    EXPECT_EQ(s.integer("TransitionsDuration"), 3);
    EXPECT_EQ(s.value("Random"), QVariant(false));
    EXPECT_EQ(s.value("Text"), QVariant(QString("")));
    EXPECT_EQ(s.integer("Location"), 1);
    EXPECT_EQ(s.integer("LocationChooseCurrent"), 1);
    EXPECT_EQ(s.value("Font").value<QFont>().pointSize(), 20);
    EXPECT_EQ(s.value("FontColor").value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(s.string("ImgPath"), path);
    EXPECT_EQ(s.value("Image").value<QImage>().size(), QSize(120, 80));

    // Each call gives a new slide.
    EXPECT_FALSE(ToolFunction::imgDicByImgPath(path).isSame(s));
}

TEST(SlideRecord, PicturesAreUprightAndBounded)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("pictures"));

    QImage wide(4000, 100, QImage::Format_RGB32);
    wide.fill(Qt::green);
    ASSERT_TRUE(wide.save(dir + "/wide.png"));
    const QImage bounded = ToolFunction::imgDicByImgPath(dir + "/wide.png").value("Image").value<QImage>();
    EXPECT_EQ(bounded.width(), ToolFunction::kMaxSlideImageSide);
    // The longer side sets the scale and the height follows it: about 51 of 100 rows are left,
    // with one row of tolerance for rounding.
    EXPECT_NEAR(bounded.height(), 51, 1);

    QImage landscape(40, 20, QImage::Format_RGB32);
    landscape.fill(Qt::white);
    ASSERT_TRUE(TestEnvironment::writeFile(dir + "/turned.jpg", jpegWithOrientation(landscape, 6)));
    const QImage upright = ToolFunction::imgDicByImgPath(dir + "/turned.jpg").value("Image").value<QImage>();
    // The stored picture is 40 x 20; applying the quarter turn swaps its sides.
    EXPECT_EQ(upright.size(), QSize(20, 40));

    // Unreadable, garbage and oversized files: a slide without picture.
    const QByteArray garbage = QByteArray("\xff\xd8\xff\xe0") + QByteArray(" not a picture");
    // The content starts with a JPEG signature, so neither the file name nor the first bytes give
    // it away as garbage.
    ASSERT_TRUE(TestEnvironment::writeFile(dir + "/garbage.jpg", garbage));
    ASSERT_TRUE(TestEnvironment::writeFile(dir + "/huge.bmp", hugeBmpHeader()));
    for (const char* name : {"missing.png", "garbage.jpg", "huge.bmp"}) {
        const Host::Dictionary s = ToolFunction::imgDicByImgPath(dir + "/" + name);
        // The key itself has to be absent, not hold a null image, while the other defaults are
        // still filled in.
        EXPECT_FALSE(s.contains("Image")) << name;
        EXPECT_EQ(s.integer("Duration"), 4);
    }
    EXPECT_TRUE(ToolFunction::loadLimitedImage(QString()).isNull());
}
