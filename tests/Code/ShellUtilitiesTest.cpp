// The shell's shared helpers: text and time, menu geometry, names and
// folders, the BMP mask conversion and picture writers, and the window and
// picture effects.

#include "BrennowCode/FashionAnimation.h"
#include "BrennowCode/QVComponentManager.h"
#include "BrennowCode/ToolFunction.h"

#include "../support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPropertyAnimation>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Overwrites four bytes that must already be there, lowest byte first as BMP header fields are
// stored: 54 becomes 36 00 00 00 in hex.
void put32(QByteArray& data, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = char((value >> (8 * i)) & 0xff);
}

// A bottom-up BMP of width x height at depth bits, rows padded to four bytes;
// pixel(x, row) gives the stored bytes of each pixel.
QByteArray makeBmp(int width, int height, int depth, const std::function<QByteArray(int, int)>& pixel)
{
    // Integer division rounds the row up to a multiple of four: 3 pixels at 24 bits are 9 bytes,
    // (9 + 3) / 4 * 4 = 12. Only depths that fill whole bytes work here.
    const int row = (width * depth / 8 + 3) / 4 * 4;
    // The zero fill supplies the row padding and every header field not set below.
    QByteArray data(54 + row * height, '\0');
    data[0] = 'B';
    data[1] = 'M';
    put32(data, 2, data.size());
    put32(data, 10, 54);
    put32(data, 14, 40);
    put32(data, 18, width);
    // A positive height marks the rows as stored bottom first.
    put32(data, 22, height);
    // Planes and depth are two-byte fields; their high bytes stay zero, which is enough for the
    // 16, 24 and 32 bits used here.
    data[26] = 1;
    data[28] = char(depth);
    put32(data, 34, row * height);
    // y counts stored rows, so y = 0 is the bottom line of the picture and the row handed to
    // pixel() is counted from there too.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The callback must return depth / 8 bytes; more would spill into the next pixel or
            // past the end of the data.
            const QByteArray bytes = pixel(x, y);
            for (int i = 0; i < bytes.size(); ++i)
                data[54 + y * row + x * depth / 8 + i] = bytes[i];
        }
    return data;
}

// Blue comes first, as a 32-bit BMP stores it. The explicit length keeps zero bytes, which would
// otherwise end the string early.
QByteArray bgra(int b, int g, int r, int a)
{
    const char bytes[] = {char(b), char(g), char(r), char(a)};
    return QByteArray(bytes, 4);
}

// The alpha byte of pixel (x, y from the top) of a 32-bit bottom-up BMP file.
int fileAlpha(const QString& path, int x, int y)
{
    QFile file(path);
    // No alpha can be -1, so a file that was not written fails the comparison with 0 as well as
    // the one with 255.
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = file.readAll();
    // Only the low 16 bits of width and height are read, which covers the small pictures of these
    // tests.
    const int width = int(quint8(data[18]) | quint8(data[19]) << 8);
    const int height = int(quint8(data[22]) | quint8(data[23]) << 8);
    // Turns the row around because y counts from the top: (28, 1) of a 30 x 30 file is stored
    // pixel (30 - 1 - 1) * 30 + 28 = 868. Rows of four-byte pixels need no padding, and + 3 picks
    // the alpha.
    return quint8(data[54 + ((height - 1 - y) * width + x) * 4 + 3]);
}

// Reads a pixel of 32-bit mask data as one number, first stored byte highest, so 0x373737ff is
// blue, green and red 0x37 with alpha 0xff. Unlike in fileAlpha, y counts stored rows from the
// bottom.
quint32 outputPixel(const QByteArray& mask, int width, int x, int y)
{
    const auto* p = reinterpret_cast<const uchar*>(mask.constData()) + 54 + (y * width + x) * 4;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

} // namespace

TEST(ShellUtilities, TimeTextAndMenuGeometry)
{
    // 3725 is 1 x 3600 + 2 x 60 + 5. Hours are not capped at two digits, as 360000 seconds show.
    const std::vector<std::pair<qint32, const char*>> times{
        {0, "00:00:00"}, {59, "00:00:59"}, {3600, "01:00:00"}, {3725, "01:02:05"}, {36000, "10:00:00"},
        {360000, "100:00:00"}};
    for (const auto& [seconds, text] : times)
        EXPECT_EQ(ToolFunction::timeFormat(seconds), QLatin1String(text)) << seconds;
    // Hours, minutes and seconds given singly are printed without a range check; the padding zero
    // goes before the minus sign.
    EXPECT_EQ(ToolFunction::timeFormat(1, -5, 7), QStringLiteral("01:0-5:07"));

    // A picture that fits keeps its size and is centred: (200 - 100) / 2 = 50 and (200 - 50) / 2 =
    // 75.
    EXPECT_EQ(ToolFunction::imageRectFromImgSize({100, 50}, 200, 200), QRectF(50, 75, 100, 50));
    // A picture that is too wide is scaled by 200 / 400, giving 200 x 50, and then centred.
    EXPECT_EQ(ToolFunction::imageRectFromImgSize({400, 100}, 200, 200), QRectF(0, 75, 200, 50));
    // The amendment moves x alone: 10 x 2 + 5 = 25, while y is 20 x 2 = 40.
    EXPECT_EQ(ToolFunction::modifyRectByRate({10, 20, 30, 40}, 2, 5), QRectF(25, 40, 60, 80));
    // At rate 0.5 the origin stays where it was and only the size is halved.
    EXPECT_EQ(ToolFunction::modifyRectByRate({10, 20, 30, 40}, 0.5), QRectF(10, 20, 15, 20));

    // A page begun counts as a whole one, so 7 items at 6 a page need 2. Zero items per page gives
    // 0 pages instead of a division by zero.
    const std::vector<std::tuple<qint32, qint32, qint32>> pages{{7, 6, 2}, {6, 6, 1}, {0, 6, 0}, {5, 0, 0}};
    for (const auto& [count, perPage, expected] : pages)
        EXPECT_EQ(ToolFunction::getPageNumByCoreArray(count, perPage), expected) << count << "/" << perPage;
    // Pages count from 0. A single page gives 0, the first of several 1, the last 2 and one in
    // between 3.
    const std::vector<std::tuple<qint32, qint32, qint32>> buttons{{0, 1, 0}, {0, 3, 1}, {1, 3, 3}, {2, 3, 2}};
    for (const auto& [page, pageCount, expected] : buttons)
        EXPECT_EQ(ToolFunction::getBtncountByPageNum(page, pageCount), expected) << page << "/" << pageCount;

    // The left edge belongs to the rectangle and the right edge does not, so neighbouring
    // rectangles do not both claim a point on their shared side.
    EXPECT_TRUE(ToolFunction::rectContainsPoint({0, 0, 10, 10}, {0, 9.5}));
    EXPECT_FALSE(ToolFunction::rectContainsPoint({0, 0, 10, 10}, {10, 5}));
}

TEST(ShellUtilities, NamesAndFolders)
{
    // In these names one call takes out only the first separator: a:b/c:d loses its first colon
    // and keeps the slash and the second colon.
    const std::vector<std::pair<const char*, const char*>> names{
        {"a:b/c:d", "ab/c:d"}, {"a\\b/c", "ab/c"}, {"a/b/c", "ab/c"}, {"plain", "plain"}};
    for (const auto& [name, cleaned] : names) {
        EXPECT_EQ(ToolFunction::removeIllegalCharacters(QLatin1String(name)), QLatin1String(cleaned)) << name;
        // A name is available exactly when cleaning leaves it as it is, so the same table serves
        // both checks.
        EXPECT_EQ(ToolFunction::isAvailable(QLatin1String(name)), QLatin1String(name) == QLatin1String(cleaned));
    }

    const QString root = TestEnvironment::makeScratchDir(QStringLiteral("dvdfolders"));
    QDir(root).mkpath(QStringLiteral("direct"));
    QDir(root).mkpath(QStringLiteral("parent/VIDEO_TS"));
    // This makes a folder with the name of the IFO file, so a test for mere existence would be
    // fooled by it.
    QDir(root).mkpath(QStringLiteral("fake/VIDEO_TS.IFO"));
    ASSERT_TRUE(TestEnvironment::writeFile(root + "/direct/VIDEO_TS.IFO", "ifo"));
    ASSERT_TRUE(TestEnvironment::writeFile(root + "/parent/VIDEO_TS/VIDEO_TS.IFO", "ifo"));
    // IsVTSFolder looks for the IFO file in the folder itself, while IsDVDFolder also accepts the
    // folder that holds VIDEO_TS.
    EXPECT_TRUE(IsVTSFolder(root + "/direct"));
    EXPECT_FALSE(IsVTSFolder(root + "/parent"));
    EXPECT_TRUE(IsDVDFolder(root + "/parent"));
    EXPECT_TRUE(ToolFunction::isDVDFileFolder(root + "/direct"));
    EXPECT_FALSE(IsDVDFolder(root + "/fake"));
    EXPECT_FALSE(IsDVDFolder(QString()));

    // 1.5 + 1.6 MB in nested folders: 3 whole megabytes.
    const QString sized = TestEnvironment::makeScratchDir(QStringLiteral("sized"));
    QDir(sized).mkpath(QStringLiteral("inner/deeper"));
    ASSERT_TRUE(TestEnvironment::writeFile(sized + "/a.bin", QByteArray(1572864, 'a')));
    ASSERT_TRUE(TestEnvironment::writeFile(sized + "/inner/deeper/b.bin", QByteArray(1677722, 'b')));
    // The bytes are added up before dividing: 3250586 / 1048576 is about 3.1, so 3. Cutting each
    // file to whole megabytes first would give 1 + 1 = 2.
    EXPECT_EQ(ToolFunction::getDirectorySizeByEnumeratorFile(sized), 3);
    EXPECT_EQ(ToolFunction::getDirectorySizeByEnumeratorFile(sized + "/missing"), 0);
    EXPECT_EQ(ToolFunction::getDirectorySizeByEnumeratorFile(QString()), 0);
}

TEST(ShellUtilities, MaskConversionOfBmpData)
{
    // 3 x 2 at 24 bits: rows of 9 bytes padded to 12; (0, 0) light, the rest dark.
    const QByteArray source = makeBmp(3, 2, 24, [](int x, int y) {
        return x == 0 && y == 0 ? QByteArray("\xc8\xc8\xc8", 3) : QByteArray("\x10\x20\x30", 3);
    });
    const QByteArray system = ToolFunction::maskFromBmp(source, true);
    // The result has 32 bits a pixel whatever the source depth, with no row padding. The size is
    // asserted because outputPixel reads without a bounds check.
    ASSERT_EQ(system.size(), 54 + 3 * 2 * 4);
    EXPECT_EQ(system[28], 32);
    // The image size field must match the new depth: 3 x 2 x 4 = 24, which fits its lowest byte.
    EXPECT_EQ(quint8(system[34]), 24);
    // With true, a light pixel turns opaque white and any other becomes zero in all four bytes,
    // alpha included.
    EXPECT_EQ(outputPixel(system, 3, 0, 0), 0xffffffffu);
    EXPECT_EQ(outputPixel(system, 3, 2, 1), 0u);
    const QByteArray inverted = ToolFunction::maskFromBmp(source, false);
    // With false, each colour byte is inverted and alpha set to full: 0xff - 0xc8 = 0x37 here, and
    // 0x10, 0x20, 0x30 give 0xef, 0xdf, 0xcf below.
    EXPECT_EQ(outputPixel(inverted, 3, 0, 0), 0x373737ffu);
    EXPECT_EQ(outputPixel(inverted, 3, 1, 1), 0xefdfcfffu);
    // A real reader takes the result.
    QImage read;
    ASSERT_TRUE(read.loadFromData(system, "BMP"));
    EXPECT_EQ(read.size(), QSize(3, 2));

    // At 32 bits a light pixel with a zero fourth byte is not light.
    const QByteArray clear = makeBmp(2, 1, 32, [](int x, int) { return bgra(200, 200, 200, x == 0 ? 0 : 9); });
    const QByteArray clearMask = ToolFunction::maskFromBmp(clear, true);
    EXPECT_EQ(outputPixel(clearMask, 2, 0, 0), 0u);
    // The same colour with a fourth byte of 9 does count as light, so the byte need not be 255.
    EXPECT_EQ(outputPixel(clearMask, 2, 1, 0), 0xffffffffu);

    // A depth of 16 bits is refused with an empty result, even though the data itself is complete.
    QByteArray sixteen = makeBmp(2, 2, 16, [](int, int) { return QByteArray("\x01\x02", 2); });
    EXPECT_TRUE(ToolFunction::maskFromBmp(sixteen, true).isEmpty());
    // The byte cut off is only padding of the last row, yet the data is refused: the length must
    // cover the padded rows.
    EXPECT_TRUE(ToolFunction::maskFromBmp(source.left(source.size() - 1), true).isEmpty());
    QByteArray huge = source;
    // The width now claims far more pixels than there are bytes. A row size worked out in 32 bits
    // would overflow, so the refusal must not rest on such a product.
    put32(huge, 18, 0x7fffffff);
    EXPECT_TRUE(ToolFunction::maskFromBmp(huge, true).isEmpty());
    // The signature alone is not enough: the header fields must not be read from data shorter than
    // the header.
    EXPECT_TRUE(ToolFunction::maskFromBmp("BM", true).isEmpty());
}

TEST(ShellUtilities, PictureWritersProduceReadableFiles)
{
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("writers"));
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(QColor(250, 250, 250));

    // The mask comes back as bytes as well as being written to the path; both are checked.
    const QByteArray mask = ToolFunction::drawMaskImg(picture, folder + "/mask.bmp", 1);
    ASSERT_FALSE(mask.isEmpty());
    QImage written(folder + "/mask.bmp");
    EXPECT_EQ(written.size(), QSize(20, 10));
    // Building a QColor from the pixel value drops its alpha, so only the colour is compared. The
    // grey of 250 counts as light and has become white.
    EXPECT_EQ(QColor(written.pixel(5, 5)).rgb(), QColor(Qt::white).rgb());

    // The 20 x 10 picture is placed unscaled on the 30 x 30 canvas, covering columns 0 to 19 of
    // the bottom ten rows. Hence (1, 28) lies in it and (28, 1) does not.
    ToolFunction::genPicture(picture, QSizeF(30, 30), folder + "/gen.bmp");
    const QImage generated(folder + "/gen.bmp");
    ASSERT_EQ(generated.size(), QSize(30, 30));
    EXPECT_EQ(qRed(generated.pixel(1, 28)), 250); // the picture at the bottom left
    // Alpha is taken from the raw file because an image reader may treat a 32-bit BMP as having
    // none.
    EXPECT_EQ(fileAlpha(folder + "/gen.bmp", 28, 1), 0);
    EXPECT_EQ(fileAlpha(folder + "/gen.bmp", 1, 28), 255);

    ToolFunction::drawStillImg(picture, folder + "/still.bmp");
    const QImage still(folder + "/still.bmp");
    ASSERT_EQ(still.size(), QSize(20, 10));
    // Row 9 from the top is the first stored row, so this is the file's first pixel. It alone is
    // expected to be clear; its right neighbour stays opaque.
    EXPECT_EQ(fileAlpha(folder + "/still.bmp", 0, 9), 0); // the origin's pixel
    EXPECT_EQ(fileAlpha(folder + "/still.bmp", 1, 9), 255);
    EXPECT_EQ(qRed(still.pixel(1, 9)), 250);

    ToolFunction::saveImage(picture, folder + "/saved.png");
    EXPECT_EQ(QImage(folder + "/saved.png").size(), QSize(20, 10));
    ToolFunction::saveImage(picture, folder + "/no/such/folder/x.png"); // logged, nothing thrown
    EXPECT_FALSE(QFile::exists(folder + "/no/such/folder/x.png"));

    // The clip has the size of the first rectangle, although the picture is twice as large as the
    // second.
    const QImage clipped = ToolFunction::clipImage(picture, QRectF(0, 0, 8, 4), QRectF(0, 0, 10, 5));
    EXPECT_EQ(clipped.size(), QSize(8, 4));
}

TEST(ShellUtilities, TextShorteningAndCaptionFitting)
{
    const QFont font(QStringLiteral("DejaVu Sans"), 12);
    const QString shortText = QStringLiteral("Disc");
    const QString& same = ToolFunction::changeLongStr(shortText, 500, font);
    // Comparing buffer addresses instead of text shows that a string that fits is handed back
    // without being rebuilt.
    EXPECT_EQ(same.constData(), shortText.constData()); // the very same string

    // Different letters in the two halves show which end of the text each kept part came from.
    const QString longText = QString(60, QLatin1Char('x')) + QString(60, QLatin1Char('y'));
    const qint64 drawn = qint64(QFontMetricsF(font).horizontalAdvance(longText));
    // Takes the share of characters that fit in 100, less four to make room for the dots, and
    // halves it for the two ends. If the text were 1000 wide: 100 x 120 / 1000 = 12, less 4 is 8,
    // so 4 at each end.
    const int kept = int((100.0 * longText.size() / double(drawn) - 4) / 2);
    const QString shortened = ToolFunction::changeLongStr(longText, 100, font);
    EXPECT_EQ(shortened, QString(kept, QLatin1Char('x')) + "..." + QString(kept, QLatin1Char('y')));

    // An area without width gives size 0, so callers must be ready for a size that is no usable
    // font size.
    EXPECT_EQ(fontSizeForAreaSize(QStringLiteral("Title"), QStringLiteral("DejaVu Sans"), 0, 100), 0);
    const int size = fontSizeForAreaSize(QStringLiteral("Title"), QStringLiteral("DejaVu Sans"), 200, 80);
    ASSERT_GT(size, 1);
    QFont fitted(QStringLiteral("DejaVu Sans"));
    // Text width depends on the weight, so the check has to measure at the raised weight; a
    // lighter face could still fit one size up.
    fitted.setWeight(QFont::Weight(int(fitted.weight()) + 100));
    fitted.setPointSize(size);
    EXPECT_LE(ToolFunction::getSizeForStr(QStringLiteral("Title"), fitted).width(), 200);
    fitted.setPointSize(size + 1);
    const QSizeF over = ToolFunction::getSizeForStr(QStringLiteral("Title"), fitted);
    // One size more must break the width or the height limit, which proves that the size returned
    // is the largest that fits.
    EXPECT_TRUE(over.width() > 200 || over.height() > 80);

    // Text and address are both escaped. An unescaped quote in the address would end the href
    // attribute early.
    EXPECT_EQ(hyperlinkFromString(QStringLiteral("a<b"), QStringLiteral("https://x.test/?a=1&b=\"2\"")),
              QStringLiteral("<a href=\"https://x.test/?a=1&amp;b=&quot;2&quot;\" "
                             "style=\"color: blue; text-decoration: underline;\">a&lt;b</a>"));
}

TEST(ShellAnimations, WindowAnimationsNeverWait)
{
    QWidget window;
    window.setGeometry(100, 120, 300, 200);
    // The second argument is the new height; position and width stay. The call right after it asks
    // for the height already reached and must change nothing.
    FashionAnimation::slipWindow(&window, 398);
    EXPECT_EQ(window.geometry(), QRect(100, 120, 300, 398)); // at once, top edge kept
    FashionAnimation::slipWindow(&window, 398);
    EXPECT_EQ(window.geometry(), QRect(100, 120, 300, 398));

    // The name alphaValue is mapped to Qt's windowOpacity property and 0.5 seconds become 500 ms.
    // The window owns the animation, which comes back stopped for the caller to start.
    QPropertyAnimation* fade = FashionAnimation::createAnimationForWindow(&window, 0.5, "alphaValue");
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->propertyName(), QByteArray("windowOpacity"));
    EXPECT_EQ(fade->duration(), 500);
    EXPECT_EQ(fade->parent(), &window);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Stopped);
}

TEST(ShellAnimations, ProgressPieAndDragPicture)
{
    // Centre (90, 48) from the top left; sample points right and left of the
    // top and below the centre.
    const QPoint upperRight(100, 38), upperLeft(80, 38), lowerLeft(80, 58);
    // Wants a fairly opaque pixel clearly more blue than red, so that soft edges and a pale
    // background do not count as filled.
    const auto filled = [](const QImage& tile, QPoint at) {
        const QColor colour = QColor::fromRgba(tile.pixel(at));
        return colour.alpha() > 150 && colour.blue() > colour.red() + 100;
    };
    const QImage none = FashionAnimation::dockTileImage(QImage(), 0);
    const QImage quarter = FashionAnimation::dockTileImage(QImage(), 25);
    const QImage full = FashionAnimation::dockTileImage(QImage(), 100);
    EXPECT_EQ(full.size(), QSize(128, 128));
    EXPECT_FALSE(filled(none, upperRight));
    // The pie grows clockwise from the top, so 25 percent fills just the upper right quarter.
    EXPECT_TRUE(filled(quarter, upperRight));
    EXPECT_FALSE(filled(quarter, upperLeft));
    EXPECT_FALSE(filled(quarter, lowerLeft));
    EXPECT_TRUE(filled(full, upperLeft));
    EXPECT_TRUE(filled(full, lowerLeft));

    QImage picture(64, 64, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(0, 200, 0));
    const QImage drag = FashionAnimation::drawDragRemoveImage(picture, 12);
    ASSERT_EQ(drag.size(), QSize(64, 64));
    // Halved to 32 x 32, the picture covers columns 0 to 31 and rows 32 to 63.
    EXPECT_EQ(qGreen(drag.pixel(2, 62)), 200);   // the half-size picture, bottom left
    EXPECT_EQ(qAlpha(drag.pixel(50, 10)), 0);    // nothing outside it
    int textPixels = 0;                          // "12" from (26, 3) up and to the right
    // Starts at column 33, right of the picture, so every pixel counted here belongs to the
    // number.
    for (int y = 40; y < 61; ++y)
        for (int x = 33; x < 50; ++x)
            textPixels += qAlpha(drag.pixel(x, y)) > 0 ? 1 : 0;
    // The limit is low because the exact shape of the digits depends on font rendering.
    EXPECT_GT(textPixels, 5);

    QImage bitmap(4, 4, QImage::Format_ARGB32);
    bitmap.fill(Qt::red);
    FashionAnimation::clearBitmapImageRep(bitmap);
    EXPECT_EQ(bitmap.pixel(3, 3), 0u);
}

namespace {

// A view that notes the animation's progress each time it is painted.
class ProgressView : public QWidget
{
public:
    // Not owned. It stays null until the test sets it, so paints from first showing the window are
    // not recorded.
    FashionAnimation* animation = nullptr;
    std::vector<double> painted;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (animation)
            painted.push_back(animation->currentProgress());
    }
};

} // namespace

TEST(ShellAnimations, FrameAnimationRepaintsItsViewOnEveryFrame)
{
    // Held by pointer so that the view can be destroyed in mid-test while the animation lives on.
    auto view = std::make_unique<ProgressView>();
    view->resize(40, 30);
    view->show();
    // A window not yet exposed may not be painted, and the paint counts below would then be wrong.
    ASSERT_TRUE(TestEnvironment::processEventsUntil(
        [&] { return view->windowHandle() && view->windowHandle()->isExposed(); }));
    FashionAnimation animation(0.2);
    view->animation = &animation;
    animation.setDelegate(view.get());
    EXPECT_DOUBLE_EQ(animation.frameRate(), 25);
    animation.setFrameRate(50);
    // A rate of zero is ignored and the last valid one stays.
    animation.setFrameRate(0);
    EXPECT_DOUBLE_EQ(animation.frameRate(), 50);

    // Each setting repaints at once, even without a change; the curve is linear.
    for (const auto& [set, expected] :
         std::vector<std::pair<double, double>>{{0.25, 0.25}, {0.25, 0.25}, {7, 1}, {-1, 0}}) {
        const size_t before = view->painted.size();
        animation.setCurrentProgress(set);
        // The paint must have happened when the setter returns: a merely scheduled update would
        // wait for the event loop and leave the count unchanged. Progress is held to 0 to 1, so 7
        // gives 1 and -1 gives 0.
        ASSERT_EQ(view->painted.size(), before + 1) << set;
        EXPECT_DOUBLE_EQ(view->painted.back(), expected) << set;
        EXPECT_DOUBLE_EQ(animation.currentValue(), expected) << set;
    }

    // Played on the event loop's timer: frames in order, the last at 1.
    view->painted.clear();
    // This records 0.5 as entry 0. Starting then goes back to 0, which is entry 1, so the order
    // check below skips the first entry.
    animation.setCurrentProgress(0.5);
    animation.start();
    ASSERT_TRUE(
        TestEnvironment::processEventsUntil([&] { return animation.state() == QTimeLine::NotRunning; }));
    // At 50 frames a second 0.2 seconds allow about ten frames; asking for three leaves room for a
    // slow machine that skips some.
    ASSERT_GE(view->painted.size(), 3u);
    EXPECT_DOUBLE_EQ(view->painted.at(1), 0); // started over from the beginning
    EXPECT_TRUE(std::is_sorted(view->painted.begin() + 1, view->painted.end()));
    EXPECT_DOUBLE_EQ(view->painted.back(), 1);

    // A destroyed view is forgotten, not painted.
    view.reset();
    EXPECT_EQ(animation.delegate(), nullptr);
    // Must run without a view: the animation may not keep a pointer to the destroyed widget.
    animation.setCurrentProgress(0.5);
}

namespace {

// The box around every drawn pixel, and how many of them have colour.
struct Ink
{
    QRect box;
    int coloured = 0;
    int total = 0;
};

Ink inkOf(const QImage& drawn, const std::function<bool(QColor)>& hasColour)
{
    const QImage image = drawn.convertToFormat(QImage::Format_ARGB32);
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = QColor::fromRgba(image.pixel(x, y));
            // Skips the faint edge pixels of smoothed text, which would widen the box and blur the
            // share of coloured pixels.
            if (pixel.alpha() < 128)
                continue;
            // Uniting with the null rectangle gives the other one, so the first pixel starts the
            // box and no special case is needed.
            ink.box |= QRect(x, y, 1, 1);
            ++ink.total;
            ink.coloured += hasColour(pixel) ? 1 : 0;
        }
    return ink;
}

} // namespace

TEST(ShellUtilities, MenuTextDrawnScaledInItsFrame)
{
    // Builds a menu item in the form drawTextByRate reads: the font attributes sit in a dictionary
    // of their own, and the frame is a string of origin and size measured from the bottom left.
    const auto item = [](const QString& fontName, const QString& videoName) {
        Host::Dictionary attributes = Host::Dictionary::make();
        attributes.setValue(QStringLiteral("fontName"), fontName);
        attributes.setValue(QStringLiteral("fontSize"), 10.0);
        attributes.setValue(QStringLiteral("foregroundColor"), QStringLiteral("#ffff0000"));
        Host::Dictionary text = Host::Dictionary::make();
        text.setValue(QStringLiteral("videoName"), videoName);
        text.setValue(QStringLiteral("textAttribute"), QVariant::fromValue(attributes));
        text.setValue(QStringLiteral("textFrame"), QStringLiteral("{{10, 10}, {40, 20}}"));
        return text;
    };
    const auto draw = [](const Host::Dictionary& text, const QString& string) {
        QImage canvas(200, 100, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it must be cleared before inkOf can count what
        // was drawn.
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        ToolFunction::drawTextByRate(painter, text, string, 2, 5);
        return canvas;
    };
    const auto red = [](QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; };
    const auto black = [](QColor c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; };
    // The frame at rate 2 with amendment 5: (25, 20, 80, 40) from the bottom
    // left of the 200 x 100 canvas, so rows 40 to 79 from the top.
    const QRect frame(25, 40, 80, 40);

    const QImage named = draw(item(QStringLiteral("DejaVu Sans"), QStringLiteral("WWWW")), QString());
    const Ink ink = inkOf(named, red);
    ASSERT_GT(ink.total, 50);
    EXPECT_TRUE(frame.contains(ink.box)) << ink.box.x() << "," << ink.box.y();
    EXPECT_LT(ink.box.top() - frame.top(), 8); // from the frame's top edge
    // Unscaled 10-pixel capitals would stay below this height, so it shows that the rate reaches
    // the font as well as the frame.
    EXPECT_GT(ink.box.height(), 12);           // 10 points x 2, one point a pixel
    EXPECT_GT(ink.coloured, ink.total * 9 / 10);
    // A given string wins over the item's name.
    EXPECT_EQ(draw(item(QStringLiteral("DejaVu Sans"), QStringLiteral("x")), QStringLiteral("WWWW")), named);

    // Unknown font: the default font (12 points, unscaled) in black.
    const Ink fallback =
        inkOf(draw(item(QStringLiteral("NoSuchFace-Bold"), QStringLiteral("WWWW")), QString()), black);
    // Guards the checks after it: with nothing drawn, an empty box would pass the height limit.
    ASSERT_GT(fallback.total, 20);
    EXPECT_GT(fallback.coloured, fallback.total * 9 / 10);
    EXPECT_LT(fallback.box.height(), 12);
    EXPECT_TRUE(frame.contains(fallback.box));

    // Names a file system would refuse draw nothing.
    for (const char* name : {"a/b", "a:b", "a\\b"}) {
        // First the refused name is the item's own; then it is the given string over an item with
        // a good name. The check thus applies to whichever text would be drawn.
        EXPECT_EQ(
            inkOf(draw(item(QStringLiteral("DejaVu Sans"), QString::fromUtf8(name)), QString()), red).total,
            0)
            << name;
        EXPECT_EQ(
            inkOf(draw(item(QStringLiteral("DejaVu Sans"), QStringLiteral("ok")), QString::fromUtf8(name)),
                  red)
                .total,
            0)
            << name;
    }
}

namespace {

// Stands in for the desktop's link handler. QDesktopServices calls the slot by name, so the class
// needs Q_OBJECT and the moc include at the end.
class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

} // namespace

TEST(ShellUtilities, WebLinksOpenOnlyWebAndMailAddresses)
{
    LinkCatcher catcher;
    // The refused schemes are caught too: a link let through by mistake then lands in the catcher
    // instead of starting a real program.
    const QStringList schemes = {QStringLiteral("http"),   QStringLiteral("https"), QStringLiteral("mailto"),
                                 QStringLiteral("file"),   QStringLiteral("ftp"),   QStringLiteral("javascript"),
                                 QStringLiteral("smb"),    QStringLiteral("brennow-helper")};
    for (const QString& scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    const struct
    {
        QString address;
        bool opens;
    } cases[] = {
        {QStringLiteral("http://example.com/"), true},
        {QStringLiteral(" https://example.com/help "), true},
        {QStringLiteral("mailto:support@example.com"), true},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("ftp://example.com/f"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("smb://server/share"), false},
        {QStringLiteral("brennow-helper://run?x=1"), false},
    };
    for (const auto& c : cases) {
        catcher.urls.clear();
        // The return value and the actual hand-over are checked apart, so a link reported as
        // refused but still opened would be noticed.
        EXPECT_EQ(ToolFunction::openWebLink(c.address), c.opens) << c.address.toStdString();
        EXPECT_EQ(catcher.urls.size(), c.opens ? 1 : 0) << c.address.toStdString();
    }
    // Handlers apply to the whole process and point at the local catcher, so they must be removed
    // before it goes out of scope.
    for (const QString& scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

#include "ShellUtilitiesTest.moc"
