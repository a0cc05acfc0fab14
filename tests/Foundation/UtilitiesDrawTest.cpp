// Drawing by parts, window fading and button titles.

#include "Foundation/CommonFunUI.h"
#include "Foundation/CommonFunctions.h"
#include "Foundation/UserfulFunctions.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace {

// A picture of 3 x 3 blocks of one colour each, blocks of cell x cell pixels
// except the middle row and column, which are one pixel: with corner width
// (size - 1) / 2 the nine parts are exactly the nine blocks.
QImage ninePartPicture(int cell)
{
    const int size = 2 * cell + 1;
    QImage image(size, size, QImage::Format_ARGB32);
    const int edges[4] = {0, cell, cell + 1, size};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            for (int y = edges[row]; y < edges[row + 1]; ++y)
                for (int x = edges[column]; x < edges[column + 1]; ++x)
                    image.setPixel(x, y, qRgb(40 + column * 80, 40 + row * 80, 200));
    return image;
}

QRgb block(int column, int row)
{
    return qRgb(40 + column * 80, 40 + row * 80, 200);
}

// A transparent canvas of that size after draw painted on it.
QImage painted(int width, int height, const std::function<void(QPainter*)>& draw)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(&painter);
    painter.end();
    return image;
}

TEST(UtilityDrawing, NinePartsFillTheBoundsAndTheCentreOnlyWhereVisible)
{
    const QImage picture = ninePartPicture(4); // 9 x 9, corners 4 x 4
    const QImage whole = painted(40, 30, [&](QPainter* painter) {
        drawImage9PartInVisibleRectOfViewBounds(painter, picture, QRectF(0, 0, 40, 30), QRectF(0, 0, 40, 30));
    });
    EXPECT_EQ(whole.pixel(0, 0), block(0, 0));
    EXPECT_EQ(whole.pixel(39, 0), block(2, 0));
    EXPECT_EQ(whole.pixel(0, 29), block(0, 2));
    EXPECT_EQ(whole.pixel(39, 29), block(2, 2));
    EXPECT_EQ(whole.pixel(20, 1), block(1, 0));  // top edge stretched
    EXPECT_EQ(whole.pixel(1, 15), block(0, 1));  // left edge stretched
    EXPECT_EQ(whole.pixel(20, 15), block(1, 1)); // centre

    // Visible: the left 6 points (taken 2 wider): the centre stops at x = 8;
    // the border is drawn whole all the same.
    const QImage part = painted(40, 30, [&](QPainter* painter) {
        drawImage9PartInVisibleRectOfViewBounds(painter, picture, QRectF(0.7, 0, 6.4, 30),
                                                QRectF(0, 0, 40, 30));
    });
    EXPECT_EQ(part.pixel(7, 15), block(1, 1));
    EXPECT_EQ(qAlpha(part.pixel(8, 15)), 0);
    EXPECT_EQ(qAlpha(part.pixel(30, 15)), 0);
    EXPECT_EQ(part.pixel(30, 1), block(1, 0));
    EXPECT_EQ(part.pixel(39, 15), block(2, 1));

    // Nothing for a null picture or a null painter.
    const QImage untouched = painted(10, 10, [&](QPainter* painter) {
        drawImage9PartInVisibleRectOfViewBounds(painter, QImage(), QRectF(0, 0, 10, 10),
                                                QRectF(0, 0, 10, 10));
    });
    drawImage9PartInVisibleRectOfViewBounds(nullptr, picture, QRectF(0, 0, 10, 10), QRectF(0, 0, 10, 10));
    EXPECT_EQ(qAlpha(untouched.pixel(5, 5)), 0);
}

TEST(UtilityDrawing, ThreePartsDrawOnlyTheVisibleParts)
{
    const QImage picture = ninePartPicture(4);
    // Horizontal: only the left cap and the visible start of the middle.
    const QImage across = painted(40, 9, [&](QPainter* painter) {
        drawImage3PartInVisibleRectOfViewBounds(painter, picture, true, QRectF(0, 0, 8, 9),
                                                QRectF(0, 0, 40, 9));
    });
    EXPECT_EQ(across.pixel(0, 0), block(0, 0));
    // The cap is as high as the bounds: the picture's whole column.
    EXPECT_EQ(across.pixel(0, 8), block(0, 2));
    EXPECT_EQ(across.pixel(9, 4), block(1, 1));
    EXPECT_EQ(qAlpha(across.pixel(10, 4)), 0);
    EXPECT_EQ(qAlpha(across.pixel(39, 4)), 0); // the right cap is out of sight

    // Vertical: the top of the view is out of sight; the bottom cap shows the
    // picture's bottom rows.
    const QImage down = painted(9, 40, [&](QPainter* painter) {
        drawImage3PartInVisibleRectOfViewBounds(painter, picture, false, QRectF(0, 30.5, 9, 10),
                                                QRectF(0, 0, 9, 40));
    });
    EXPECT_EQ(down.pixel(4, 39), block(1, 2));
    EXPECT_EQ(down.pixel(0, 31), block(0, 1));
    EXPECT_EQ(qAlpha(down.pixel(4, 29)), 0);
    EXPECT_EQ(qAlpha(down.pixel(4, 0)), 0);

    // A view narrower than the picture's caps: the caps shrink to fit.
    const QImage narrow = painted(5, 9, [&](QPainter* painter) {
        drawImage3PartInVisibleRectOfViewBounds(painter, picture, true, QRectF(0, 0, 5, 9),
                                                QRectF(0, 0, 5, 9));
    });
    EXPECT_EQ(narrow.pixel(0, 4), block(0, 1));
    EXPECT_EQ(narrow.pixel(4, 4), block(2, 1));
}

TEST(UtilityDrawing, HighResolutionPicturesAreCutInPoints)
{
    QImage picture = ninePartPicture(8); // 17 x 17 pixels
    picture.setDevicePixelRatio(2);      // 8.5 points: corners of 3 points
    const QImage target = painted(30, 30, [&](QPainter* painter) {
        drawImage9PartInVisibleRectOfViewBounds(painter, picture, QRectF(0, 0, 30, 30), QRectF(0, 0, 30, 30));
    });
    EXPECT_EQ(target.pixel(0, 0), block(0, 0));
    EXPECT_EQ(target.pixel(29, 29), block(2, 2));
    EXPECT_EQ(target.pixel(15, 15), block(1, 1));
}

TEST(UtilityWindows, FadeReturnsAtOnceAndHidesTheOldWindow)
{
    QWidget shown;
    QWidget hidden;
    hidden.show();
    fadeWindow(&shown, &hidden);
    EXPECT_TRUE(shown.isVisible());
    EXPECT_TRUE(hidden.isVisible()); // still fading
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return !hidden.isVisible(); }));
    EXPECT_DOUBLE_EQ(shown.windowOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(hidden.windowOpacity(), 1.0);

    // A window that goes away during its fade takes its animation with it.
    auto* gone = new QWidget;
    gone->show();
    fadeWindow(nullptr, gone);
    delete gone;
    fadeWindow(nullptr, nullptr);
    QWidget last;
    fadeWindow(&last, nullptr);
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return last.windowOpacity() == 1.0; }));
}

TEST(UtilityWindows, CentringAndButtonTitles)
{
    QWidget outer;
    outer.setGeometry(100, 200, 801, 600);
    QWidget inner;
    inner.resize(300, 101);
    const QRect centred = CommonFunUI::centerRectFromWindow(&inner, &outer);
    EXPECT_EQ(centred, QRect(100 + 501 / 2, 200 + 499 / 2, 300, 101));
    CommonFunUI::centerWindow(&inner, &outer);
    EXPECT_EQ(inner.geometry(), centred);
    CommonFunUI::centerWindow(&inner, nullptr);
    EXPECT_EQ(CommonFunUI::centerRectFromWindow(nullptr, &outer), QRect());

    QPushButton button(QStringLiteral("Burn"));
    setBtnTitleColorWithSize(&button, Qt::red, 15);
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), QColor(Qt::red));
    EXPECT_DOUBLE_EQ(button.font().pointSizeF(), 15.0);
    setBtnTitleColorWithSize(nullptr, Qt::red, 15);
}

} // namespace
