/*
 * Draws the background and picture views off screen and compares single pixels with expected
 * colours or coverage; the rest sends mouse, key and hover events and counts what reaches a
 * delegate, a parent widget or the URL opener. The drawing tests follow one path: set up a view,
 * pass it to rendered(), then probe the image with painted(), clear() and at(). Because the image
 * starts out transparent, alpha alone tells whether a view drew at a point. Masks and strips are
 * defined with y pointing up, while the pixels probed count rows from the top.
 */
#include "CocoaControl/Background/PanelGeometry.h"
#include "Foundation/ATBorderView.h"
#include "Foundation/BackgroundView.h"
#include "Foundation/ClickImageView.h"
#include "Foundation/CustomBox.h"
#include "Foundation/EditBackgroundView.h"
#include "Foundation/ImageBackgroundView.h"
#include "Foundation/MTImageView.h"
#include "Foundation/PopupBackgroundView.h"
#include "Foundation/UIManager.h"

#include "OpenedUrls.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QUrl>

namespace {

const QColor red(200, 30, 30);
const QColor blue(30, 30, 200);
const QColor green(30, 200, 30);

// The widget and its children at 1x over transparency, without a window ground.
QImage rendered(QWidget& widget)
{
    // Leaving DrawWindowBackground out of the render flags keeps untouched pixels at alpha 0. With
    // the default flags the window colour would fill them and clear() would fail everywhere.
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool painted(const QImage& image, int x, int y)
{
    // Needs full opacity. An antialiased edge pixel with alpha between 64 and 254 is neither
    // painted() nor clear(), so a false result here does not mean the pixel is empty.
    return qAlpha(image.pixel(x, y)) == 255;
}

bool clear(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) < 64;
}

QColor at(const QImage& image, int x, int y)
{
    // The alpha is kept, so comparing the result with one of the opaque colours above also demands
    // full coverage.
    return QColor::fromRgba(image.pixel(x, y));
}

// A picture with a marker colour on its top-left pixel, the rest blue.
QPixmap markedTile(int size)
{
    // The single marked pixel shows where each copy of the picture begins, which a plain tile
    // could not.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(blue);
    image.setPixelColor(0, 0, red);
    return QPixmap::fromImage(image);
}

} // namespace

// Which corners stay round, in the widget's rows (0 = top): y-up bits square
// the bottom for bit 1, the top for bit 2; a flipped view turns that over.
TEST(BackgroundView, MaskBitsSquareTheCornersOfTheirEdge)
{
    struct Case
    {
        const char* name;
        uint64_t mask;
        bool flipped;
        bool topLeft, topRight, bottomLeft, bottomRight; // squared?
    };
    // Masks are sums of bits. In 9 = 8 + 1, bit 1 picks the bottom edge and bit 8 narrows it to
    // the left end, so one corner is squared.
    const Case cases[] = {
        {"bit 1 squares the bottom", 1, false, false, false, true, true},
        {"bit 2 squares the top", 2, false, true, true, false, false},
        {"bits 1 and 8 square only the bottom left", 9, false, false, false, true, false},
        {"bit 4 squares the right", 4, false, false, true, false, true},
        {"15 keeps every corner round", 15, false, false, false, false, false},
        {"flipped: bit 1 squares the top", 1, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<BackgroundView> view =
            c.flipped ? std::make_unique<FlipBackgroundView>() : std::make_unique<BackgroundView>();
        view->resize(40, 30);
        view->setBackgroundColor(red);
        view->setBoundsToMask(c.mask);
        const QImage image = rendered(*view);
        EXPECT_EQ(painted(image, 0, 0), c.topLeft);
        EXPECT_EQ(painted(image, 39, 0), c.topRight);
        EXPECT_EQ(painted(image, 0, 29), c.bottomLeft);
        EXPECT_EQ(painted(image, 39, 29), c.bottomRight);
        EXPECT_EQ(at(image, 20, 15), red);
        // A false painted() above would also accept a half covered corner; this asks for a nearly
        // empty one.
        if (!c.topLeft) {
            EXPECT_TRUE(clear(image, 0, 0));
        }
    }
}

TEST(BackgroundView, RoundedMaskWithoutRadiusDrawsAndKeepsFour)
{
    BackgroundView view;
    view.resize(40, 30);
    view.setBoundsToMask(1);
    // Must be read before the first drawing, because drawing with a rounding mask and no radius
    // stores the default of 4 in the view.
    EXPECT_EQ(view.cornerRadius(), 0);
    const QImage image = rendered(view);
    EXPECT_EQ(view.cornerRadius(), 4);
    EXPECT_EQ(at(image, 20, 15), QColor(Qt::white)); // an empty fill is white
    EXPECT_TRUE(clear(image, 0, 0));
    EXPECT_TRUE(painted(image, 4, 0)); // a radius of 4 ends four points in
}

TEST(BackgroundView, MarginLeavesTheTopUnpainted)
{
    for (double margin : {0.0, -3.0, 10.0}) {
        SCOPED_TRACE(margin);
        BackgroundView view;
        view.resize(40, 30);
        view.setBackgroundColor(red);
        view.setMarginHeight(margin);
        const QImage image = rendered(view);
        // Zero and negative margins leave nothing out. A margin of 10 keeps rows 0 to 9 empty and
        // the fill starts at row 10.
        const int firstPainted = margin > 0 ? 10 : 0;
        for (int y = 0; y < 30; ++y)
            EXPECT_EQ(painted(image, 20, y), y >= firstPainted) << "row " << y;
    }
}

// Masks 0 and 1 show the separate bottom line, one row high, so row 28 keeps the fill. Masks 3 and
// 15 show the border in its place.
TEST(BackgroundView, BottomLineOnlyWhereTheMaskDrawsIt)
{
    struct Case
    {
        uint64_t mask;
        bool bottomLine;
    };
    for (const Case c : {Case{0, true}, Case{1, true}, Case{3, false}, Case{15, false}}) {
        SCOPED_TRACE(c.mask);
        BackgroundView view;
        view.resize(40, 30);
        view.setBackgroundColor(red);
        view.setBottomLineColor(blue, false);
        view.setBoundsLineColor(green, false);
        view.setBoundsToMask(c.mask);
        const QImage image = rendered(view);
        EXPECT_EQ(at(image, 20, 29) == blue, c.bottomLine);
        EXPECT_EQ(at(image, 20, 28), red);
        // Masks 3 and 15 stroke the border: its inner half shows on the edge row.
        if (c.mask == 3 || c.mask == 15) {
            // Half coverage mixes the green channels of line and fill to about (200 + 30) / 2 =
            // 115, while the bare fill has only 30.
            EXPECT_GT(at(image, 20, 29).green(), 100);
        }
    }
}

// Bits 1 and 2 choose the edge, then 4 or 8 cuts the strip to its right or left end. With a
// thickness of 4, the top strip starts at 50 - 4 = 46 and the right end at 100 - 4 = 96, y
// pointing up.
TEST(BackgroundView, SquaringStripFollowsTheBitsInOrder)
{
    const QRectF bounds(0, 0, 100, 50);
    EXPECT_EQ(PanelGeometry::squaringRect(bounds, 1, 4), QRectF(0, 0, 100, 4));
    EXPECT_EQ(PanelGeometry::squaringRect(bounds, 2, 4), QRectF(0, 46, 100, 4));
    EXPECT_EQ(PanelGeometry::squaringRect(bounds, 4 | 1, 4), QRectF(96, 0, 4, 4));
    EXPECT_EQ(PanelGeometry::squaringRect(bounds, 8 | 2, 4), QRectF(0, 46, 4, 4));
}

// The shading covers rows 20 to 29 and starts with a step: red drops from 70 in row 19 to 55 in
// row 20, then climbs to 60 in the last row.
TEST(BackgroundView, GradientShadesTheBottomTenPoints)
{
    GradientBackgroundView view;
    view.resize(20, 30);
    const QImage image = rendered(view);
    EXPECT_EQ(at(image, 5, 29), QColor(60, 56, 57));
    EXPECT_EQ(at(image, 5, 27), QColor(58, 54, 55));
    EXPECT_EQ(at(image, 5, 20), QColor(55, 51, 52));
    EXPECT_EQ(at(image, 5, 19), QColor(70, 66, 67));
    EXPECT_EQ(at(image, 5, 0), QColor(70, 66, 67));
}

TEST(BackgroundView, EventBlockViewKeepsClicksFromTheViewBelow)
{
    class Counting : public QWidget
    {
    public:
        int presses = 0;

    protected:
        // QWidget ignores presses by default, and Qt then offers them to the parent. This counter
        // therefore rises only when the child that was clicked let the press through.
        void mousePressEvent(QMouseEvent*) override { ++presses; }
    };
    // The parent is declared before its children on purpose: locals are destroyed in reverse
    // order, so the children detach first and the parent doesn't delete objects on the stack.
    Counting parent;
    parent.resize(100, 50);
    BackgroundView plain(&parent);
    plain.setGeometry(0, 0, 50, 50);
    EventBlockBackgroundView blocking(&parent);
    blocking.setGeometry(50, 0, 50, 50);
    QTest::mouseClick(&plain, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(parent.presses, 1);
    QTest::mouseClick(&blocking, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(parent.presses, 1);
    EXPECT_TRUE(plain.mouseDownCanMoveWindow());
    EXPECT_FALSE(NoMoveBackgroundView().mouseDownCanMoveWindow());
}

TEST(CustomBox, MaskThreeSquaresTheTopAndTopLineSitsThere)
{
    CustomBox box;
    box.resize(40, 30);
    box.setBackgroundColor(red);
    box.setBoundsToMask(3);
    box.setTopLineColor(blue);
    const QImage image = rendered(box);
    EXPECT_EQ(box.cornerRadius(), 4);
    EXPECT_TRUE(painted(image, 0, 0));
    EXPECT_TRUE(painted(image, 39, 0));
    EXPECT_TRUE(clear(image, 0, 29));
    EXPECT_TRUE(clear(image, 39, 29));
    EXPECT_EQ(at(image, 20, 0), blue);
    EXPECT_EQ(at(image, 20, 15), red);

    box.setBoundsToMask(15);
    const QImage round = rendered(box);
    EXPECT_TRUE(clear(round, 0, 29));
    // The top line may still cover this corner, so an opaque pixel is allowed as long as it isn't
    // the red fill.
    EXPECT_FALSE(painted(round, 39, 0) && at(round, 39, 0) == red);
}

TEST(EditBackgroundView, DelegateHearsOnlyWhatItImplements)
{
    // Overrides the entry callback alone, so the Leave event below has to pass through the base
    // class without any effect on the count.
    struct EntriesOnly : EditBackgroundViewDelegate
    {
        int entries = 0;
        EditBackgroundView* from = nullptr;
        void viewMouseEntered(EditBackgroundView* view, QEvent*) override
        {
            ++entries;
            from = view;
        }
    } delegate;
    EditBackgroundView view;
    view.resize(30, 30);
    EXPECT_EQ(view.backgroundColor(), QColor(239, 239, 239));
    view.setDelegate(&delegate);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &enter);
    QApplication::sendEvent(&view, &leave);
    EXPECT_EQ(delegate.entries, 1);
    EXPECT_EQ(delegate.from, &view);
    // Clearing the delegate must cut the link at once; the same enter event sent again leaves the
    // count at 1.
    view.setDelegate(nullptr);
    QApplication::sendEvent(&view, &enter);
    EXPECT_EQ(delegate.entries, 1);
}

TEST(ATBorderView, PointerHangsAtTheBottomCentre)
{
    ATBorderView view;
    view.resize(60, 40);
    const QImage image = rendered(view);
    EXPECT_TRUE(painted(image, 30, 36)); // the pointer's tip region
    EXPECT_TRUE(clear(image, 5, 36));    // beside the pointer
    EXPECT_TRUE(painted(image, 30, 10)); // the balloon
    EXPECT_TRUE(clear(image, 0, 0));     // its rounded corner
}

// With the middle part missing, neither the side parts nor the ordinary background picture may
// appear, only the fill colour. Once all three are set, the sides keep their 10 points, columns 0
// to 9 and 30 to 39, and the 1 x 1 middle fills the gap.
TEST(ImageBackgroundView, ThreePartsNeedAllThree)
{
    ImageBackgroundView view;
    view.resize(40, 20);
    view.setBackgroundColor(red);
    view.setIsThreePartMode(true);
    view.setLeftPartImg(markedTile(10));
    view.setRightPartImg(markedTile(10));
    view.setBackgroundImage(markedTile(4));
    QImage image = rendered(view);
    EXPECT_EQ(at(image, 0, 19), red);
    EXPECT_EQ(at(image, 20, 10), red);

    QImage middle(1, 1, QImage::Format_ARGB32);
    middle.fill(green);
    view.setMiddlePartImg(QPixmap::fromImage(middle));
    image = rendered(view);
    EXPECT_EQ(at(image, 5, 15), blue);
    EXPECT_EQ(at(image, 20, 10), green);
    EXPECT_EQ(at(image, 35, 15), blue);
}

TEST(ImageBackgroundView, CentredPictureLargerThanTheBoundsIsClipped)
{
    // 40 x 40: left half blue, right half green; its top-left quarter's
    // bottom-right corner marked red at (19, 19).
    QImage picture(40, 40, QImage::Format_ARGB32);
    picture.fill(blue);
    for (int y = 0; y < 40; ++y)
        for (int x = 20; x < 40; ++x)
            picture.setPixelColor(x, y, green);
    picture.setPixelColor(19, 19, red);
    ImageBackgroundView view;
    view.resize(20, 20);
    view.setBackgroundImage(QPixmap::fromImage(picture));
    view.setIsSourceOverMode(false);
    const QImage image = rendered(view);
    EXPECT_EQ(at(image, 9, 9), red); // offset -10 on both axes
    // With the offset of -10, widget pixel (0, 0) shows picture pixel (10, 10) in the blue half,
    // and (19, 0) shows (29, 10) in the green half.
    EXPECT_EQ(at(image, 0, 0), blue);
    EXPECT_EQ(at(image, 19, 0), green);

    view.setIsSourceOverMode(true);
    const QImage stretched = rendered(view);
    EXPECT_EQ(at(stretched, 0, 0), blue);
    EXPECT_EQ(at(stretched, 15, 15), green);
}

TEST(PopupBackgroundView, TilesRowsFromTheBottomUp)
{
    PopupBackgroundView view;
    view.resize(25, 25);
    view.setBgImage(markedTile(10));
    const QImage image = rendered(view);
    // Rows start 0, 10, 20 up from the bottom: top edges at widget rows 15, 5, -5.
    for (int x : {0, 10, 20}) {
        EXPECT_EQ(at(image, x, 15), red) << x;
        EXPECT_EQ(at(image, x, 5), red) << x;
    }
    // The top row of tiles starts at -5, so its marker is cut off and widget row 0 shows tile row
    // 5.
    EXPECT_EQ(at(image, 0, 0), blue); // the clipped top row
    EXPECT_EQ(at(image, 24, 24), blue);

    // A colour takes precedence over the picture, even at a point where the marker was just seen.
    view.setBgColor(green);
    EXPECT_EQ(at(rendered(view), 0, 15), green);
}

TEST(PopupBackgroundView, InsertedPictureSitsCentredAndRaised)
{
    PopupBackgroundView view;
    view.resize(100, 100);
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(red);
    view.setInSertImage(QPixmap::fromImage(picture));
    ASSERT_NE(view.insertImageView(), nullptr);
    // x (100 - 20) / 2; bottom 45 + 25 = 70 up, so its top is 20 down.
    EXPECT_EQ(view.insertImageView()->geometry(), QRect(40, 20, 20, 10));
    // The bottom edge is (height - picture height) / 2 + 25. For a height of 60 that is 25 + 25 =
    // 50 up, so the top lands at 60 - 50 - 10 = 0.
    view.resize(100, 60);
    rendered(view); // delivers the resize as showing would
    EXPECT_EQ(view.insertImageView()->geometry(), QRect(40, 0, 20, 10));
    EXPECT_FALSE(view.insertImageView()->acceptDrops());
}

// Inherits the list "opened", which the test reads as the addresses handed over for opening. It is
// not emptied between steps, so the expected sizes are running totals.
class ClickImageViewTest : public OpenedUrlsTest
{
};

TEST_F(ClickImageViewTest, ReleaseOpensOnlyWebAndMailAddresses)
{
    ClickImageView view;
    view.resize(40, 40);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(opened.isEmpty()); // no address: logged, nothing opened

    view.setUrl(QStringLiteral("https://example.org/offer"));
    // A release without a press is enough to open the address.
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl(QStringLiteral("https://example.org/offer")));

    // Both schemes are refused, so the total must still be 1 after two full clicks.
    for (const char* refused : {"file:///etc/passwd", "ftp://example.org/x"}) {
        view.setUrl(QString::fromLatin1(refused));
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(5, 5));
    }
    EXPECT_EQ(opened.size(), 1);

    view.setUrl(QStringLiteral("mailto:help@example.org"));
    // The Return key has to take the same route as the mouse, and the accessible name follows the
    // address set last.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(view.accessibleName(), QStringLiteral("mailto:help@example.org"));
}

TEST(MTImageView, PictureAndBadgeSitAtTheBottom)
{
    MTImageView view;
    view.resize(150, 90);
    view.setIsChildrenNode(true);
    // Even with the node flag set, nothing may be drawn before there is a picture, the badge
    // included.
    const QImage empty = rendered(view);
    for (int y = 0; y < 90; y += 5)
        for (int x = 0; x < 150; x += 5)
            ASSERT_TRUE(clear(empty, x, y)) << x << "," << y;

    QImage picture(300, 200, QImage::Format_ARGB32);
    picture.fill(green);
    view.setImage(picture);
    // Keeping the 3:2 shape inside 126 x 70 would give 105 x 70, so the thumbnail is expected to
    // fill the whole box. In a view 90 high it takes rows 20 to 89.
    EXPECT_EQ(view.image().size(), QSize(126, 70));
    const QImage image = rendered(view);
    EXPECT_TRUE(clear(image, 60, 10));   // above the thumbnail
    EXPECT_TRUE(painted(image, 60, 60)); // the thumbnail, bottom left
    const QPixmap badge = UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-840_"));
    ASSERT_FALSE(badge.isNull());
    // Sizes are taken in points, because a badge made for a dense screen has more pixels than it
    // covers in this 1x image.
    const QSize badgeSize = badge.deviceIndependentSize().toSize();
    const QRect expected(150 - badgeSize.width() - 2, 90 - badgeSize.height(), badgeSize.width(),
                         badgeSize.height());
    // One opaque pixel is enough, since the badge's own picture may be partly transparent.
    bool badgeDrawn = false;
    for (int y = expected.top(); y <= expected.bottom(); ++y)
        for (int x = expected.left(); x <= expected.right(); ++x)
            badgeDrawn |= painted(image, x, y);
    EXPECT_TRUE(badgeDrawn);
    for (int y = 0; y < 90; ++y)
        EXPECT_TRUE(clear(image, 149, y)) << y; // the 2-point gap on the right
}

TEST(MTImageView, MovesInsideReportEntered)
{
    struct Counting : MTImageViewDelegate
    {
        int entered = 0, exited = 0;
        void mtImageViewMouseEntered() override { ++entered; }
        void mtImageViewMouseExited() override { ++exited; }
    } delegate;
    MTImageView view;
    view.resize(126, 70);
    view.setDelegate(&delegate);
    QTest::mouseMove(&view, QPoint(10, 10));
    QMouseEvent inside(QEvent::MouseMove, QPointF(20, 20), QPointF(20, 20), Qt::NoButton, {}, {});
    // A move with the button held can reach a widget from beyond its edge. Here x = 200 lies
    // outside the width of 126 and must count as an exit.
    QMouseEvent outside(QEvent::MouseMove, QPointF(200, 20), QPointF(200, 20), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(&view, &inside);
    QApplication::sendEvent(&view, &inside);
    QApplication::sendEvent(&view, &outside);
    // The two moves sent directly account for 2. The bound is open upwards so that a further
    // report, such as one from QTest::mouseMove, does no harm.
    EXPECT_GE(delegate.entered, 2);
    EXPECT_EQ(delegate.exited, 1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    // Exits are not merged: Leave is reported although the move outside already was.
    EXPECT_EQ(delegate.exited, 2);
}

TEST(MTImageView, RoundedRectPathFallsBackToThePlainRectangle)
{
    QPainterPath plain;
    // One zero among the two corner sizes is enough to give square corners.
    addRoundedRectToPath(plain, QRectF(0, 0, 20, 10), 0, 3);
    EXPECT_TRUE(plain.contains(QPointF(0.1, 0.1)));
    QPainterPath rounded;
    addRoundedRectToPath(rounded, QRectF(0, 0, 20, 10), 4, 4);
    // A point 0.3 in from both edges lies about 2.4 from the centre of a corner of radius 2, so it
    // is already outside there, and more so with a larger radius.
    EXPECT_FALSE(rounded.contains(QPointF(0.3, 0.3)));
    EXPECT_TRUE(rounded.contains(QPointF(10, 5)));
    EXPECT_EQ(rounded.boundingRect(), QRectF(0, 0, 20, 10));
}

#include "BackgroundsTest.moc"
