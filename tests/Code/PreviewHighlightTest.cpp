#include "BrennowCode/PreviewHighlight.h"

#include <gtest/gtest.h>

#include <QList>
#include <QRectF>

namespace {

// A 600 x 400 preview page, y up, in the order the preview adds its items:
// the play button at the bottom, three frames across the top, and under the
// first frame a template text that leads to a title.
enum PageItem { Play, FrameA, FrameB, FrameC, TitleText, None = -1 };

const QList<QRectF> highlightPage{
    {240, 20, 120, 40},   // Play, centre (300, 40)
    {40, 240, 160, 120},  // FrameA, centre (120, 300)
    {220, 240, 160, 120}, // FrameB, centre (300, 300)
    {400, 240, 160, 120}, // FrameC, centre (480, 300)
    {40, 180, 160, 30},   // TitleText, centre (120, 195)
};

enum class Key { Right, Left, Up, Down };

int pressKey(const QList<QRectF>& items, int current, Key key)
{
    switch (key) {
    case Key::Right:
        return PreviewHighlight::changeVerticalFource(items, current, 1);
    case Key::Left:
        return PreviewHighlight::changeVerticalFource(items, current, 0);
    case Key::Up:
        return PreviewHighlight::changeHorizontalFource(items, current, 1);
    case Key::Down:
        return PreviewHighlight::changeHorizontalFource(items, current, -1);
    }
    return current;
}

struct HighlightCase
{
    int from;
    Key key;
    int expected;
};

} // namespace

TEST(PreviewHighlight, EachArrowFromEachItemGoesToTheNearestItemThatWay)
{
    const HighlightCase cases[] = {
        // Right: wholly to the right of the current item's right edge.
        {Play, Key::Right, FrameC},
        {FrameA, Key::Right, FrameB},
        {FrameB, Key::Right, FrameC},
        {FrameC, Key::Right, FrameC}, // the rightmost stays
        {TitleText, Key::Right, FrameB},
        // Left: the left edge further left, overlap allowed.
        {Play, Key::Left, TitleText},
        {FrameA, Key::Left, FrameA},
        {FrameB, Key::Left, FrameA},
        {FrameC, Key::Left, FrameB},
        {TitleText, Key::Left, TitleText},
        // Up: wholly above the current item's top.
        {Play, Key::Up, TitleText},
        {FrameA, Key::Up, FrameA},
        {FrameB, Key::Up, FrameB},
        {FrameC, Key::Up, FrameC},
        {TitleText, Key::Up, FrameA},
        // Down: the bottom edge lower.
        {Play, Key::Down, Play},
        {FrameA, Key::Down, TitleText},
        {FrameB, Key::Down, TitleText},
        {FrameC, Key::Down, Play},
        {TitleText, Key::Down, Play},
        // Nothing highlighted: measured from a zero rectangle at the origin.
        {None, Key::Right, TitleText},
        {None, Key::Up, TitleText},
        {None, Key::Left, None},
        {None, Key::Down, None},
    };
    for (const HighlightCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " key " << int(c.key));
        EXPECT_EQ(pressKey(highlightPage, c.from, c.key), c.expected);
    }
}

TEST(PreviewHighlight, TiesGoToTheItemAddedFirstAndFarOrTouchingItemsAreNoCandidates)
{
    const QRectF current(280, 180, 40, 40); // centre (300, 200)
    const QRectF above(400, 260, 40, 40);   // centre (420, 280): 80 up
    const QRectF below(400, 100, 40, 40);   // centre (420, 120): 80 down
    EXPECT_EQ(PreviewHighlight::changeVerticalFource({current, above, below}, 0, 1), 1);
    EXPECT_EQ(PreviewHighlight::changeVerticalFource({current, below, above}, 0, 1), 1);

    // An item whose left edge is the current right edge is not to its right;
    // one 10,000,000 away is out of reach.
    const QRectF touching(320, 180, 40, 40);
    const QRectF far(1.0e7 + 300, 180, 40, 40);
    EXPECT_EQ(PreviewHighlight::changeVerticalFource({current, touching, far}, 0, 1), 0);
    // A current index off the list counts as nothing highlighted.
    EXPECT_EQ(PreviewHighlight::changeVerticalFource({current, touching}, 7, 1), 0);
    EXPECT_EQ(PreviewHighlight::changeVerticalFource({}, None, 1), None);
}

TEST(PreviewHighlight, PageRectanglesScaleToTheViewAndTheChoiceHoldsThere)
{
    const QList<QRectF> view = PreviewHighlight::viewRects({QRectF(72, 48, 144, 96), QRectF(0, 0, 720, 480)},
                                                           QSizeF(720, 480), QSizeF(600, 400));
    ASSERT_EQ(view.size(), 2);
    EXPECT_EQ(view[0], QRectF(60, 40, 120, 80));
    EXPECT_EQ(view[1], QRectF(0, 0, 600, 400));

    // The synthetic page drawn at 720 x 480 template size and shown at
    // 600 x 400 keeps every move.
    QList<QRectF> template720;
    for (const QRectF& r : highlightPage)
        template720.append(QRectF(r.x() * 1.2, r.y() * 1.2, r.width() * 1.2, r.height() * 1.2));
    const QList<QRectF> shown = PreviewHighlight::viewRects(template720, QSizeF(720, 480), QSizeF(600, 400));
    for (int i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], highlightPage[i]) << i;
}
