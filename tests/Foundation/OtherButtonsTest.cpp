/*
 * Drives button widgets and one picture cell with synthetic mouse and enter events, then reads
 * single pixels of what they paint. The pictures are flat colours, so one sample tells which
 * picture was drawn at a point, even after stretching. grabOn paints a widget over a known ground
 * colour, and a pixel that still has that colour shows that nothing was drawn there. The widgets
 * are built inside the tests and are not shown, so painting goes through render and no state
 * passes between tests.
 */
#include "ButtonsSupport.h"

#include "Foundation/BackgroundButton.h"
#include "Foundation/CropImageButton.h"
#include "Foundation/HXHoverButton.h"
#include "Foundation/HXToolButton.h"
#include "Foundation/MGHandCurButton.h"
#include "Foundation/TGImageCell.h"

#include "CocoaControl/WholeCharacters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace ButtonsSupport;

namespace {

// Stretching a flat picture changes no pixel value, so samples stay exact at whatever size it is
// drawn.
QPixmap solid(const QColor& color, int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(color);
    return pixmap;
}

// DrawChildren without DrawWindowBackground keeps Qt from filling the widget's background first;
// otherwise the ground colour would be covered and unpainted areas could not be told apart.
QImage grabOn(QWidget& widget, const QColor& ground)
{
    QImage image = canvas(widget.width(), widget.height(), ground);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

TEST(WholeCharacters, CountsAndCutsWithoutSplittingACharacter)
{
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // outside the BMP: two UTF-16 units
    const QString accented = QStringLiteral("e\u0301");         // e + combining acute
    // Three letters, one surrogate pair and one letter with its accent make 5 characters, although
    // the string holds 3 + 2 + 2 = 7 UTF-16 units.
    EXPECT_EQ(WholeCharacters::count(QString(3, 'a') + clef + accented), 5);
    EXPECT_EQ(WholeCharacters::count(QString()), 0);
    // Cutting at three units would leave half of the surrogate pair; the expected result keeps
    // both halves, four units in all.
    EXPECT_EQ(WholeCharacters::left(QStringLiteral("ab") + clef + "cd", 3), QStringLiteral("ab") + clef);
    EXPECT_EQ(WholeCharacters::left(accented + accented, 1), accented);
    EXPECT_EQ(WholeCharacters::left(QStringLiteral("short"), 15), QStringLiteral("short"));
}

TEST(BackgroundButton, DrawsStretchedImageAndCentredBackground)
{
    BackgroundButton button;
    button.resize(40, 20);
    button.setImage(solid(Qt::blue, 4, 4));
    QImage image = grabOn(button, Qt::black);
    EXPECT_TRUE(near(image.pixelColor(20, 10), Qt::blue));
    EXPECT_TRUE(near(image.pixelColor(0, 0), Qt::blue));

    // The 10 x 6 picture is not stretched: it covers x 15 to 24, so 14 and 25 are the nearest
    // columns that must still show the blue image.
    button.setBackgroundImg(solid(Qt::red, 10, 6));
    image = grabOn(button, Qt::black);
    EXPECT_TRUE(near(image.pixelColor(15, 7), Qt::red)); // (40-10)/2, (20-6)/2
    EXPECT_TRUE(near(image.pixelColor(14, 10), Qt::blue));
    EXPECT_TRUE(near(image.pixelColor(25, 10), Qt::blue));

    button.setEnabled(false);
    image = grabOn(button, Qt::black);
    // Blue at half over black gives 128. Where the red picture lies on top, red at half gives 128
    // and the blue beneath is halved again to 64.
    EXPECT_TRUE(near(image.pixelColor(2, 2), QColor(0, 0, 128), 2));
    EXPECT_TRUE(near(image.pixelColor(20, 10), QColor(128, 0, 64), 2)); // both at half
}

TEST(PressFiringButtons, FireOnThePressOnce)
{
    BackgroundButton background;
    CropImageButton crop;
    // The casts give both list entries one type, which the braced list needs.
    for (QPushButton* button : {static_cast<QPushButton*>(&background), static_cast<QPushButton*>(&crop)}) {
        button->resize(40, 20);
        QSignalSpy clicks(button, &QPushButton::clicked);
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(clicks.count(), 1);
        // A plain QPushButton clicks on release inside; here the click has already come with the
        // press, so the release must neither add one nor take it back.
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(300, 300)); // released outside
        EXPECT_EQ(clicks.count(), 1);
    }
}

TEST(CropImageButton, SwapsIconWhilePressedAndPlacesCaptionByWholeCharacters)
{
    CropImageButton button(nullptr, CropImageButton::Origin::InterfaceFile);
    button.resize(60, 40);
    button.setImage(solid(Qt::blue, 20, 20));
    button.setAlternateImage(solid(Qt::green, 20, 20));
    button.setBackgroundImg(solid(Qt::gray, 30, 40));
    // The icon fills the lower 20 of the 40 rows, so row 30 counted from the top is icon and row
    // 10 is still background.
    QImage image = grabOn(button, Qt::black);
    // Icon at the bottom left in y-up geometry: (0, 0) with width + 1.
    EXPECT_TRUE(near(image.pixelColor(10, 30), Qt::blue));
    EXPECT_TRUE(near(image.pixelColor(10, 10), Qt::gray));
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(button.editCropBgImage().toImage().pixelColor(0, 0), QColor(Qt::green));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(button.editCropBgImage().toImage().pixelColor(0, 0), QColor(Qt::blue));

    // A title of two characters outside the BMP counts 2, not 4.
    button.setText(QString::fromUtf8("\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E"));
    // Paint once before reading the caption's attributes and rectangle, so both are checked as
    // they stand after drawing.
    grabOn(button, Qt::black);
    EXPECT_EQ(button.string().attributesAt(0).foregroundColor, QColor(Qt::white));
    // Two characters at 5 each give x = (20 - 10) / 2 - 0.5 = 4.5; counting four UTF-16 units
    // would give -0.5.
    EXPECT_EQ(button.captionRect(), QRectF((20 - 5 * 2) / 2.0 - 0.5, 5, 20, 6));
}

TEST(CropImageButton, ThreePartModeCutsTheBackground)
{
    CropImageButton button;
    button.resize(100, 20);
    QImage background = canvas(30, 20, Qt::red);
    // Green spans x 8 to 21 between red ends, so a colour tells which part a pixel came from. The
    // temporary painter ends with this statement, before the image is copied into a pixmap.
    QPainter(&background).fillRect(QRect(8, 0, 14, 20), Qt::green);
    button.setBackgroundImg(QPixmap::fromImage(background));
    button.setIsThreePartMode(true);
    const QImage image = grabOn(button, Qt::black);
    EXPECT_EQ(button.leftPartImg().size(), QSize(8, 20));
    EXPECT_EQ(button.middlePartImg().size(), QSize(10, 20));
    EXPECT_EQ(button.rightPartImg().size(), QSize(8, 20));
    EXPECT_TRUE(near(image.pixelColor(4, 10), Qt::red));
    EXPECT_TRUE(near(image.pixelColor(50, 10), Qt::green));
    EXPECT_TRUE(near(image.pixelColor(96, 10), Qt::red));
}

TEST(HXHoverButton, HoverPictureOnlyWhenTrackedAndNotPressed)
{
    HXHoverButton file(nullptr, HXHoverButton::Origin::InterfaceFile);
    file.resize(40, 20);
    QSignalSpy clicks(&file, &QPushButton::clicked);
    sendEnter(file);
    EXPECT_FALSE(file.showsHoverImage()); // no hover picture: no change
    // The pointer has already entered without a picture, so a second enter is sent once there is
    // one to show.
    file.setHoverImage(solid(Qt::green, 4, 4));
    sendEnter(file);
    EXPECT_TRUE(file.showsHoverImage());
    EXPECT_TRUE(near(grabOn(file, Qt::black).pixelColor(20, 10), Qt::green));
    QTest::mouseClick(&file, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(file.showsHoverImage()); // off until the mouse leaves and enters again
    sendLeave(file);
    sendEnter(file);
    EXPECT_TRUE(file.showsHoverImage());

    HXHoverButton code;
    EXPECT_DOUBLE_EQ(code.alphaValue(), 0.8);
    EXPECT_DOUBLE_EQ(file.alphaValue(), 1.0);
    // This button has the constructor's default origin; even with a hover picture, entering it
    // changes nothing.
    code.setHoverImage(solid(Qt::green, 4, 4));
    sendEnter(code);
    EXPECT_FALSE(code.showsHoverImage());

    code.resize(40, 20);
    code.setDisabledImage(solid(Qt::red, 4, 4));
    code.setEnabled(false);
    // The default opacity of 0.8 applies to the disabled picture too: 255 * 0.8 = 204 over black.
    EXPECT_TRUE(near(grabOn(code, Qt::black).pixelColor(20, 10), QColor(204, 0, 0), 2));
}

TEST(HXToolButton, DrawsTheIconOfItsStatusAtThePoint)
{
    HXToolButton button;
    button.resize(40, 30);
    button.setUpIcon(solid(Qt::blue, 6, 6));
    button.setDownIcon(solid(Qt::red, 6, 6));
    button.setIconPoint(QPointF(10, 12));
    // The 6 x 6 icon at (10, 12) covers x 10 to 15 and y 12 to 17, so (12, 14) lies well inside
    // it.
    EXPECT_TRUE(near(grabOn(button, Qt::black).pixelColor(12, 14), Qt::blue));
    button.setButtonStatus(true);
    EXPECT_TRUE(near(grabOn(button, Qt::black).pixelColor(12, 14), Qt::red));
    button.setTextRect(QRectF(1, 2, 3, 4));
    EXPECT_EQ(button.getTextRect(), QRectF(1, 2, 3, 4));
    EXPECT_EQ(button.getIconPoint(), QPointF(10, 12));
}

TEST(MGHandCurButton, OnlyTheTitleAtTheRightEndTakesPresses)
{
    MGHandCurButton button;
    button.resize(200, 20);
    button.setText("Help");
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    QSignalSpy clicks(&button, &QPushButton::clicked);
    // Far to the left of the short title: the press must be ignored although it is inside the
    // widget.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 0);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(195, 10));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_NEAR(button.activeRect().width(), QFontMetricsF(button.font()).horizontalAdvance("Help") + 8, 0.01);
}

TEST(TGImageCell, DrawsAtItsSizeAndFiresOnceForAPressThatTouchedThePicture)
{
    TGImageCellView view;
    view.resize(60, 40);
    TGImageCell& cell = view.cell();
    cell.setImage(solid(Qt::blue, 2, 2));
    EXPECT_TRUE(near(grabOn(view, Qt::black).pixelColor(30, 20), Qt::black)); // no size: nothing
    cell.setImageSize(QSizeF(20, 10));
    QImage image = grabOn(view, Qt::black);
    // A 20 x 10 picture centred in 60 x 40 starts at (20, 15), so x 21 is inside and x 19 just
    // outside.
    EXPECT_TRUE(near(image.pixelColor(21, 16), Qt::blue));
    EXPECT_TRUE(near(image.pixelColor(19, 16), Qt::black));

    int fired = 0;
    cell.setClickAction([&](TGImageCell* sender) {
        EXPECT_EQ(sender, &cell);
        ++fired;
    });
    // Press outside, drag over the picture, release outside.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(2, 2));
    // Built by hand so that it reports the left button as held, with NoButton as the button that
    // changed. Both drags below reuse it.
    QMouseEvent over(QEvent::MouseMove, QPointF(30, 20), QPointF(30, 20), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&view, &over);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(fired, 0); // no target
    EXPECT_FALSE(cell.mouseDown());

    // With a target set, the same drag fires on release, even though press and release are both
    // outside the picture.
    QObject target;
    cell.setTarget(&target);
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(2, 2));
    QApplication::sendEvent(&view, &over);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(fired, 1);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(2, 2)); // never touched it
    EXPECT_EQ(fired, 1);
}
