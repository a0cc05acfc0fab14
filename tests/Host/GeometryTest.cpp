/*
 * Checks flipping between bottom-left and top-left origins, scaling between page sizes, and the
 * edge rules for points and whole-number rectangles.
 */
#include "Host/Geometry.h"

#include <gtest/gtest.h>

using namespace Host;

TEST(Geometry, FlipIsItsOwnInverse)
{
    const QRectF model(10, 20, 100, 50); // bottom-left origin in a 576-high page
    const QRectF qt = flipRect(model, 576);
    // y is 576 - 20 - 50 = 506: the height is subtracted too, because the origin moves to the
    // opposite edge.
    EXPECT_EQ(qt, QRectF(10, 506, 100, 50));
    EXPECT_EQ(flipRect(qt, 576), model);
    EXPECT_EQ(flipPoint(QPointF(3, 0), 480), QPointF(3, 480));
}

TEST(Geometry, ScaleRoundsThroughFloatWhenAsked)
{
    const QRectF r(100, 100, 200, 50);
    const QRectF exact = scaleRect(r, QSizeF(720, 576), QSizeF(640, 480));
    const QRectF rounded = scaleRect(r, QSizeF(720, 576), QSizeF(640, 480), true);
    EXPECT_DOUBLE_EQ(exact.x(), 100.0 * 640 / 720);
    EXPECT_EQ(rounded.x(), double(float(100.0 * 640 / 720)));
    // 88.888... has no exact binary form, so going through float changes it.
    EXPECT_NE(rounded.x(), exact.x());
    // A source width of 0 gives 0 instead of a division by zero.
    EXPECT_EQ(scaleRect(r, QSizeF(0, 576), QSizeF(640, 480)).x(), 0);
}

TEST(Geometry, PointInRectIsHalfOpen)
{
    const QRectF r(0, 0, 10, 10);
    EXPECT_TRUE(pointInRect({0, 0}, r));
    EXPECT_FALSE(pointInRect({10, 5}, r));
    EXPECT_FALSE(pointInRect({5, 10}, r));
    // Edges grow outwards: 0.5 to 1.5 becomes 0 to 2. An empty rectangle becomes all zeros and
    // loses its position.
    EXPECT_EQ(integralRect(QRectF(0.5, 0.5, 1, 1)), QRectF(0, 0, 2, 2));
    EXPECT_EQ(integralRect(QRectF(3, 3, 0, 5)), QRectF(0, 0, 0, 0));
}
