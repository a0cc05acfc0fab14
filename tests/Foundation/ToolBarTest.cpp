// The tool bar's layout in its own y-up numbers, its drawing, mouse, keyboard
// and accessibility on a real widget, and the tip balloon.

#include "CocoaControl/ToolBar/HXToolBarLayout.h"
#include "Common/ShowTipMessageWindow.h"

#include "Foundation/HXToolBar.h"
#include "Foundation/HXToolBarItem.h"
#include "Foundation/ShowTipMessage.h"

#include "Brindle/Brindle.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using TestEnvironment::processEventsUntil;

namespace {

// A single flat colour lets a pixel test tell from one point which picture was drawn.
QPixmap picture(int width, int height, const QColor& colour = Qt::blue)
{
    QPixmap pixmap(width, height);
    pixmap.fill(colour);
    return pixmap;
}

// The identifier doubles as the label, so a test that wants no text has to clear the label
// afterwards.
std::shared_ptr<HXToolBarItem> makeItem(const QString& id, int64_t position = 0, int64_t tag = 0)
{
    auto item = std::make_shared<HXToolBarItem>(id);
    item->setLabel(id);
    item->setImagePosition(position);
    item->setTag(tag);
    return item;
}

HXToolBarLayout::Bar leftToRight(qreal width, qreal height)
{
    HXToolBarLayout::Bar bar;
    bar.frameSize = QSizeF(width, height);
    bar.directionMode = 1;
    return bar;
}

// Expected size of a label that does not wrap, worked out from the font so the checks hold for
// whichever font the item uses.
QSizeF oneLine(const QString& text, const QFont& font)
{
    const QFontMetricsF metrics(font);
    return {metrics.horizontalAdvance(text), metrics.height()};
}

} // namespace

// --- layout ------------------------------------------------------------------

TEST(ToolBarLayout, FiveTabsAtNegativeSpaceKeepTheLastAtTheFarEnd)
{
    HXToolBarLayout::Bar bar = leftToRight(700, 86);
    bar.itemSize = QSizeF(124, 86);
    bar.itemSpace = -20;
    bar.itemMoveUpPix = 3;
    HXToolBarLayout::Items items;
    for (int i = 0; i < 5; ++i)
        items.append(makeItem(QString::number(i), 4));
    const auto placements = HXToolBarLayout::placeItems(items, 5, bar);
    ASSERT_EQ(placements.size(), 5);
    // Each step is 124 - 20 = 104, giving 0, 104, 208 and 312. The last item leaves the row and
    // ends 10 short of the bar's right edge: 700 - 124 - 10 = 566.
    const qreal expectedX[] = {0, 104, 208, 312, 700 - 134};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(placements[i].frame, QRectF(expectedX[i], 3, 124, 86)) << i;
        EXPECT_EQ(placements[i].band.width(), 700) << i;
    }
    // The selected band starts where the running origin was, not at the far end.
    EXPECT_EQ(placements[4].band.x(), 416);

    const auto extents = HXToolBarLayout::extentsOfItems(items, 5, bar);
    // The extent adds up the steps, 5 * 104 = 520, and takes no account of the last item's move to
    // the far end.
    EXPECT_EQ(extents.maxWitdh, 5 * (124 - 20));
    EXPECT_EQ(extents.maxHeight, 86);
}

TEST(ToolBarLayout, TopToBottomStacksDownAndHiddenItemsTakeNoRoom)
{
    HXToolBarLayout::Bar bar;
    bar.frameSize = QSizeF(100, 200);
    bar.itemSize = QSizeF(80, 30);
    HXToolBarLayout::Items items = {makeItem("a"), makeItem("hidden"), makeItem("b"), makeItem("last")};
    items[1]->setVisabled(false);
    const auto placements = HXToolBarLayout::placeItems(items, 4, bar);
    // In y-up numbers the first item hangs from the top at 200 - 30 = 170. The hidden one gets an
    // empty frame at the same place and does not advance the origin, so the next lies at 140 and
    // the last at 110.
    EXPECT_EQ(placements[0].frame, QRectF(0, 170, 80, 30));
    EXPECT_EQ(placements[1].frame, QRectF(0, 170, 0, 0));
    EXPECT_EQ(placements[2].frame, QRectF(0, 140, 80, 30));
    EXPECT_EQ(placements[3].frame, QRectF(100 - 80 - 10, 110, 80, 30));

    QList<QRectF> frames;
    for (const auto& placement : placements)
        frames.append(placement.frame);
    EXPECT_EQ(HXToolBarLayout::indexAtPoint(frames, 4, QPointF(0, 170)), 0);
    EXPECT_EQ(HXToolBarLayout::indexAtPoint(frames, 4, QPointF(79.9, 199.9)), 0);
    EXPECT_EQ(HXToolBarLayout::indexAtPoint(frames, 4, QPointF(80, 170)), -1); // right edge is outside
    // The result is an index into the full list: the hidden item counts, though it can't be hit.
    EXPECT_EQ(HXToolBarLayout::indexAtPoint(frames, 4, QPointF(5, 150)), 2);
    EXPECT_EQ(HXToolBarLayout::indexAtPoint(frames, 2, QPointF(5, 150)), -1); // beyond the shown count

    // The one extent left open: the stacked height of the shown items.
    EXPECT_EQ(HXToolBarLayout::extentsOfItems(items, 4, bar).maxHeight, 90);
    EXPECT_EQ(HXToolBarLayout::extentsOfItems(items, 4, bar).maxWitdh, 100);
    // Other modes stack from itemMoveUpPix and record only the height.
    bar.directionMode = 7;
    bar.itemMoveUpPix = 50;
    // The stack starts at 50 instead of the bar's height of 200, so the first item lies at 50 - 30
    // = 20.
    EXPECT_EQ(HXToolBarLayout::placeItems(items, 1, bar)[0].frame, QRectF(0, 20, 80, 30));
    EXPECT_EQ(HXToolBarLayout::extentsOfItems(items, 4, bar).maxWitdh, 0);
    EXPECT_EQ(HXToolBarLayout::extentsOfItems(items, 4, bar).maxHeight, 200);
}

TEST(ToolBarLayout, NaturalSizeFollowsTheArrangement)
{
    const HXToolBarLayout::Bar bar = leftToRight(300, 40);
    const QFont font = HXToolBarItem("x").labelFont();
    const QSizeF label = oneLine("Label", font);
    struct Case
    {
        int64_t position;
        bool withImage;
        QSizeF expected;
    };
    // The picture is 20 x 10 and the margin 3, so one margin on either side adds 6. Side by side,
    // picture and label each bring their own pair, 12 in all. Arrangement 3 stacks them and takes
    // the picture's width with no margin; arrangement 5 takes the wider of the two plus 6.
    // Horizontal arrangements get the bar's height of 40. A picture-only item without a picture
    // falls back to 25 x 25, and an arrangement the layout does not know, such as 9, has no size.
    const Case cases[] = {
        {0, true, {label.width() + 6, 40}},
        {1, true, {20 + 6, 40}},
        {1, false, {25, 25}},
        {2, true, {label.width() + 20 + 12, 40}},
        {2, false, {label.width() + 12, 40}},
        {3, true, {20, label.height() + 10 + 12}},
        {4, true, {20 + 6, 40}},
        {4, false, {label.width() + 6, 40}},
        {5, true, {std::max<qreal>(20, label.width()) + 6, 40}},
        {9, true, {0, 0}},
    };
    for (const Case& c : cases) {
        HXToolBarItem item("Label");
        item.setLabel("Label");
        item.setImageHorMargin(3);
        item.setImagePosition(c.position);
        if (c.withImage)
            item.setImage(picture(20, 10));
        // QSizeF compares with a small tolerance, so sums of fractional label widths can be tested
        // for equality.
        EXPECT_EQ(HXToolBarLayout::itemSizeForToolBarItem(item, bar), c.expected)
            << "arrangement " << c.position << (c.withImage ? " with" : " without") << " image";
    }

    // Image only, selected without a selected image: the shown image is the
    // plain one, but the size is measured as without one.
    HXToolBarItem selected("s");
    selected.setImagePosition(1);
    selected.setImage(picture(20, 10));
    selected.setSelected(true);
    EXPECT_EQ(HXToolBarLayout::itemSizeForToolBarItem(selected, bar), QSizeF(25, 25));

    // In a top-to-bottom bar labels wrap at the bar's width - 4.
    HXToolBarLayout::Bar vertical;
    vertical.frameSize = QSizeF(60, 300);
    HXToolBarItem wrapped("w");
    wrapped.setLabel("several words that wrap");
    const QSizeF size = HXToolBarLayout::labelSizeForItem(wrapped, vertical);
    EXPECT_EQ(size.width(), 56);
    // Two lines or more, with 1 allowed for rounding, show that the label really wrapped.
    EXPECT_GT(size.height(), 2 * QFontMetricsF(wrapped.labelFont()).height() - 1);
    wrapped.setImagePosition(3);
    // With no picture set, the stacked arrangement is as wide as the wrapped label, 60 - 4 = 56.
    EXPECT_EQ(HXToolBarLayout::itemSizeForToolBarItem(wrapped, vertical).width(), 56);
}

TEST(ToolBarLayout, StateImagesAndSlicesFallBackToThePlainOnes)
{
    const QPixmap plain = picture(4, 4, Qt::red), chosen = picture(4, 4, Qt::green),
                  over = picture(4, 4, Qt::blue), off = picture(4, 4, Qt::gray);
    struct Case
    {
        bool enabled, selected, over, withStateArt;
        QPixmap image;
        QString slice;
    };
    // Disabled wins over selected, and selected over mouse-over: with all the art set, a disabled
    // item that is also selected and hovered shows the disabled picture and slice "x". In the rows
    // without state art the same flags lead back to the plain picture and "n".
    const Case cases[] = {
        {true, false, false, true, plain, "n"}, {true, true, true, true, chosen, "d"},
        {true, false, true, true, over, "h"},   {false, true, true, true, off, "x"},
        {false, true, true, false, plain, "n"}, {true, true, false, false, plain, "n"},
        {true, false, true, false, plain, "n"},
    };
    for (const Case& c : cases) {
        HXToolBarItem item("i");
        item.setImage(plain);
        item.setNormalSliceName("n");
        if (c.withStateArt) {
            item.setSelectedImage(chosen);
            item.setAlternateImage(over);
            item.setDisabledImage(off);
            item.setDownSliceName("d");
            item.setHoverSliceName("h");
            item.setDisabledSliceName("x");
        }
        item.setEnabled(c.enabled);
        item.setSelected(c.selected);
        item.setMouseOver(c.over);
        // Copies of a pixmap share their cache key while unchanged, so this identifies which of
        // the four was returned without comparing pixels.
        EXPECT_EQ(item.currentImage().cacheKey(), c.image.cacheKey())
            << c.enabled << c.selected << c.over << c.withStateArt;
        EXPECT_EQ(item.currentSliceName(), c.slice) << c.enabled << c.selected << c.over << c.withStateArt;
    }
}

TEST(ToolBarLayout, ItemDrawingPlacesImageLabelAndDot)
{
    const HXToolBarLayout::Bar bar = leftToRight(600, 86);
    const QRectF rect(100, 0, 124, 86);

    // The main window's tab: image centred, label 15 above the image's bottom.
    HXToolBarItem tab("Menu");
    tab.setLabel("Menu");
    tab.setImagePosition(4);
    tab.setImageHorMargin(8);
    tab.setImage(picture(124, 60));
    auto drawing = HXToolBarLayout::drawingForItem(tab, rect, bar);
    // (86 - 60) / 2 = 13 puts the picture in the middle of the height.
    EXPECT_EQ(drawing.imageRect, QRectF(100, 13, 124, 60));
    const qreal lh = oneLine("Menu", tab.labelFont()).height();
    // The label starts at 13 + 15 = 28 and loses the margin of 8 on both sides: x = 108, width
    // 108.
    EXPECT_EQ(drawing.labelRect, QRectF(108, 28, 124 - 16, lh));
    EXPECT_FALSE(drawing.labelAtPoint);
    EXPECT_FALSE(drawing.dot);

    // Arrangement 0, 40 wide: a dot of diameter 8 whose left edge is x + 30,
    // its bottom 4r below the top.
    HXToolBarItem text("t");
    text.setLabel("t");
    text.setImagePosition(0);
    text.setNewOrHot(true);
    drawing = HXToolBarLayout::drawingForItem(text, QRectF(10, 0, 40, 30), bar);
    ASSERT_TRUE(drawing.dot);
    // With a radius of 4 the bottom is at 30 - 4 * 4 = 14, and the left edge at 10 + 40 - 8 - 2 =
    // 40.
    EXPECT_EQ(*drawing.dot, QRectF(40, 14, 8, 8));
    EXPECT_TRUE(drawing.labelAtPoint);
    // The origin centres the measured text in both directions within the 40 x 30 item.
    EXPECT_EQ(drawing.labelRect.topLeft(), QPointF(10 + (40 - oneLine("t", text.labelFont()).width()) / 2,
                                                   (30 - oneLine("t", text.labelFont()).height()) / 2));

    // With an image narrower than the item by more than 2r, the dot hugs the
    // image's right edge; else the item's.
    HXToolBarItem left("l");
    left.setImagePosition(2);
    left.setImage(picture(20, 20));
    left.setNewOrHot(true);
    drawing = HXToolBarLayout::drawingForItem(left, QRectF(0, 0, 100, 40), bar);
    EXPECT_EQ(drawing.imageRect, QRectF(0, 10, 20, 20));
    // The item is 80 wider than the picture, so the picture's edge counts. In an item 40 high the
    // radius is 5, and the dot runs from 13 to 23, across the picture's right edge at 20.
    EXPECT_EQ(drawing.dot->x(), 20 - 5 - 2);
    HXToolBarItem full("f");
    full.setImagePosition(1);
    full.setImage(picture(50, 50));
    full.setNewOrHot(true);
    drawing = HXToolBarLayout::drawingForItem(full, QRectF(0, 0, 40, 30), bar);
    EXPECT_EQ(drawing.imageRect, QRectF(0, 0, 40, 30)); // too tall: fills the item
    // The picture fills the width, so the item's own edge is used, and the dot runs from 34 to 42,
    // slightly past it.
    EXPECT_EQ(drawing.dot->x(), 40 - 4 - 2);

    // Arrangement 5: a background slice by state, the image above the label.
    HXToolBarItem sliced("s");
    sliced.setLabel("s");
    sliced.setImagePosition(5);
    sliced.setImageName("Atlas");
    sliced.setHoverSliceName("hover");
    sliced.setDownSliceName("down");
    sliced.setImage(picture(16, 16));
    drawing = HXToolBarLayout::drawingForItem(sliced, rect, bar);
    // Only hover and down slices are named, so an item that is neither hovered nor selected has no
    // background to draw.
    EXPECT_FALSE(drawing.slice);
    ASSERT_TRUE(drawing.icoFrame);
    EXPECT_EQ(*drawing.icoFrame, rect);
    const qreal slh = oneLine("s", sliced.labelFont()).height();
    // What remains of the height after picture, gap of 5 and label is split evenly. With a label
    // 15 high, v is 25: label from 25 to 40, picture from 45 to 61, and 25 left above it.
    const qreal v = (86 - 16 - 5 - slh) / 2;
    EXPECT_EQ(drawing.imageRect, QRectF(100 + (124 - 16) / 2.0, slh + v + 5, 16, 16));
    EXPECT_EQ(drawing.labelRect, QRectF(102, v, 120, slh));
    sliced.setMouseOver(true);
    EXPECT_EQ(HXToolBarLayout::drawingForItem(sliced, rect, bar).slice->sliceName, "hover");
    // The mouse is still over the item, so this also shows that selection outranks hover.
    sliced.setSelected(true);
    EXPECT_EQ(HXToolBarLayout::drawingForItem(sliced, rect, bar).slice->sliceName, "down");
}

TEST(ToolBarLayout, ItemFrameAtIndexIgnoresSpaceSizeAndVisibility)
{
    HXToolBarLayout::Bar bar = leftToRight(500, 30);
    // Size and space are given values that would shift the result if they were used.
    bar.itemSize = QSizeF(100, 30);
    bar.itemSpace = 7;
    HXToolBarLayout::Items items;
    for (int width : {10, 20, 30}) {
        auto item = makeItem("i", 1);
        item->setImage(picture(width, 10));
        items.append(item);
    }
    items[0]->setVisabled(false);
    // The offset is the sum of the natural widths before it, 10 + 20 = 30, the hidden first item
    // included.
    EXPECT_EQ(HXToolBarLayout::itemFrameAtIndex(items, 2, bar), QRectF(30, 0, 30, 30));
    EXPECT_EQ(HXToolBarLayout::itemFrameAtIndex(items, 3, bar), QRectF());
    bar.directionMode = 0;
    // The third item down lies at 30 - 3 * 30 = -60, below the bar's own lower edge, since nothing
    // is clipped to the bar.
    EXPECT_EQ(HXToolBarLayout::itemFrameAtIndex(items, 2, bar), QRectF(0, -60, 30, 30));
}

// --- the widget ----------------------------------------------------------------

namespace {

// Records the identifiers of clicked items in the order their actions ran. The actions keep a
// pointer to this object, so it must stay in place for as long as a click can arrive.
struct Clicks
{
    QList<QString> sent;
    HXToolBarItem::Action action()
    {
        return [this](HXToolBarItem* item) { sent.append(item->itemIdentifier()); };
    }
};

// Answers false for every item, which the bar takes as a veto: no selection, no action, and the
// dot stays.
class Refusing : public HXToolBarDelegate
{
public:
    bool toolBar(HXToolBar*, HXToolBarItem*) override { return false; }
};

// A shown left-to-right bar of items 60 x 30 at x = 0, 62, 124, ..., the last
// at 390, with a strip below it to move out to.
class ToolBarWidget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(460, 80);
        // The window is the parent and deletes the bar, so the fixture keeps a plain pointer and
        // no clean-up.
        bar = new HXToolBar(&window);
        bar->setGeometry(0, 0, 460, 30);
        bar->setDirectionMode(1);
        bar->setItemSize(QSizeF(60, 30));
        for (int i = 0; i < 4; ++i) {
            // The tag equals the index, so selecting by tag i and item(i) refer to the same item.
            auto item = makeItem(QStringLiteral("item%1").arg(i), 0, i);
            item->setAction(clicks.action());
            bar->addItem(item);
        }
        window.show();
        // A fatal failure in SetUp() keeps the test body from running, so the tests can rely on a
        // shown bar with known frames.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(drawn());
    }

    // Item frames are recorded when the bar paints, so a test that needs them after a change has
    // to force a paint first. False means the first item still has no frame.
    bool drawn()
    {
        bar->repaint();
        return !bar->getItemFrame(item(0)).isNull();
    }
    // value() gives an empty pointer for an index past the end, so the result is then null. The
    // bar's list keeps the item alive, which makes the plain pointer usable until the item is
    // removed.
    HXToolBarItem* item(int i) const { return bar->allBarItem().value(i).get(); }
    // The centre of an item's drawn frame, in the widget's coordinates.
    QPoint centre(int i) const
    {
        // Frames are y-up and mouse positions y-down, so y is subtracted from the bar's height.
        // The item must have been painted, or its frame is null and the point is meaningless.
        const QRectF frame = bar->getItemFrame(item(i));
        return QPoint(int(frame.center().x()), int(bar->height() - frame.center().y()));
    }
    void click(int i) { QTest::mouseClick(bar, Qt::LeftButton, {}, centre(i)); }
    void leave()
    {
        // The event is delivered directly and handled before the call returns, so the state can be
        // checked without running the event loop.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(bar, &leave);
    }

    QWidget window;
    HXToolBar* bar = nullptr;
    Clicks clicks;
};

} // namespace

TEST_F(ToolBarWidget, ClickSelectsOnceSendsOneActionAndSelectedClicksDoNothing)
{
    EXPECT_EQ(bar->getItemFrame(item(3)), QRectF(460 - 60 - 10, 0, 60, 30));
    click(1);
    EXPECT_EQ(clicks.sent, QList<QString>{"item1"});
    EXPECT_EQ(bar->selectedItem(), item(1));
    EXPECT_FALSE(item(1)->isMouseDown());
    // The item is already selected, so the click is swallowed and the count stays at 1.
    click(1);
    EXPECT_EQ(clicks.sent.size(), 1);
    click(2);
    EXPECT_EQ(bar->selectedItem(), item(2));
    EXPECT_FALSE(item(1)->isSelected());

    item(0)->setEnabled(false);
    click(0);
    EXPECT_EQ(clicks.sent, (QList<QString>{"item1", "item2"}));
    EXPECT_EQ(bar->selectedItem(), item(2));

    // A click outside every item, pressed and released, is no click.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(300, 15));
    // x = 300 lies in the gap between the third item, which ends at 124 + 60 = 184, and the last,
    // which starts at 390.
    EXPECT_EQ(clicks.sent.size(), 2);
}

// A click needs its press and its release on the same item; here neither the pressed item nor the
// one released on is selected or sends its action.
TEST_F(ToolBarWidget, PressOnOneItemAndReleaseOnAnotherDoesNothing)
{
    QTest::mousePress(bar, Qt::LeftButton, {}, centre(0));
    EXPECT_TRUE(item(0)->isMouseDown());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, centre(1));
    EXPECT_TRUE(clicks.sent.isEmpty());
    EXPECT_EQ(bar->selectedItem(), nullptr);
    // Leaving clears the press.
    leave();
    EXPECT_FALSE(item(0)->isMouseDown());
}

TEST_F(ToolBarWidget, RefusingDelegateKeepsSelectionAndDot)
{
    // Something has to be selected beforehand, or a refusal that wrongly cleared the selection
    // would go unnoticed.
    bar->selectItemWithTag(0);
    item(2)->setNewOrHot(true);
    Refusing refusing;
    bar->setDelegate(&refusing);
    click(2);
    EXPECT_EQ(bar->selectedItem(), item(0));
    EXPECT_TRUE(item(2)->isNewOrHot());
    EXPECT_TRUE(clicks.sent.isEmpty());

    // With no delegate there is no veto, so the same click now goes through and takes the dot
    // away.
    bar->setDelegate(nullptr);
    click(2);
    EXPECT_FALSE(item(2)->isNewOrHot());
    item(1)->setNewOrHot(true);
    // This switches off the removal of the dot for one item; the click itself still sends its
    // action.
    item(1)->setClickHideNewOrHot(false);
    click(1);
    EXPECT_TRUE(item(1)->isNewOrHot());
    EXPECT_EQ(clicks.sent, (QList<QString>{"item2", "item1"}));
}

TEST_F(ToolBarWidget, BarWithoutSelectionSendsEveryClick)
{
    bar->setBarType(1);
    click(1);
    click(1);
    // In this bar type both ways of selecting from code leave the selection empty, and neither
    // sends an action.
    bar->selectItemWithTag(2);
    bar->selectItemWithItemIdentifier("item3");
    EXPECT_EQ(clicks.sent, (QList<QString>{"item1", "item1"}));
    EXPECT_EQ(bar->selectedItem(), nullptr);
}

TEST_F(ToolBarWidget, SelectionOperationsOnDisabledItems)
{
    bar->selectItemWithTag(1);
    item(2)->setEnabled(false);
    bar->selectItemWithTag(2);
    EXPECT_EQ(bar->selectedItem(), item(1));
    // Set to zero so that a new layout shows. The selection below is refused, yet the extent is
    // filled in again as 4 * 62 = 248.
    bar->setMaxWitdh(0);
    bar->selectItemWithItemIdentifier("item2");
    EXPECT_EQ(bar->selectedItem(), item(1));
    EXPECT_EQ(bar->maxWitdh(), 4 * (60 + 2)); // laid out all the same
    EXPECT_EQ(bar->toolBarItemWithTag(3), item(3));
    EXPECT_EQ(bar->toolBarItemWithIdentifier("nothing"), nullptr);
    bar->resetUnselect();
    EXPECT_EQ(bar->selectedItem(), nullptr);
}

TEST_F(ToolBarWidget, LaterItemsWaitForTheShowCount)
{
    auto extra = makeItem("extra", 0, 9);
    bar->addItem(extra);
    ASSERT_TRUE(drawn());
    // Adding an item after the bar was painted does not raise the number shown, so the fifth has
    // no frame although it is in the list.
    EXPECT_TRUE(bar->getItemFrame(extra.get()).isNull());
    // The fourth is no longer the last of the list: it moves back into the row.
    EXPECT_EQ(bar->getItemFrame(item(3)).x(), 3 * 62);
    // A count above the number of items is allowed and simply shows them all.
    bar->setShowCount(100);
    // update() only schedules a paint, so the new frame appears once events have been processed.
    bar->update();
    EXPECT_TRUE(processEventsUntil([&] { return !bar->getItemFrame(extra.get()).isNull(); }));

    bar->removeAllBarItem();
    EXPECT_TRUE(bar->allBarItem().isEmpty());
    // The test's own shared pointer keeps the removed item alive, so it can still be asked about;
    // the bar answers with a null frame.
    EXPECT_EQ(bar->getItemFrame(extra.get()), QRectF());
}

TEST_F(ToolBarWidget, HoverFollowsTheMouseAndShowsTheLabelTip)
{
    bar->setIsShowTip(true);
    QTest::mouseMove(bar, centre(1));
    EXPECT_TRUE(processEventsUntil([this] { return item(1)->isMouseOver(); }));
    // Because the balloon is hidden here, finding it visible further down proves that the move to
    // the next item showed it.
    QWidget* tip = ShowTipMessage::share().getTipWindow(); // hides it
    QTest::mouseMove(bar, centre(2));
    EXPECT_TRUE(processEventsUntil([&] { return item(2)->isMouseOver() && tip->isVisible(); }));
    EXPECT_FALSE(item(1)->isMouseOver());
    EXPECT_EQ(ShowTipMessage::share().tipTextField()->text(), "item2");
    // The arrow's tip sits 16 below the item's top and 10 above the balloon.
    const QPoint itemTop = bar->mapToGlobal(QPoint(centre(2).x(), 0));
    EXPECT_EQ(tip->geometry().top(), itemTop.y() + 16 + 10);
    EXPECT_NEAR(tip->geometry().center().x(), itemTop.x(), 1);

    // Leaving ends the hover and closes the balloon at once, with no wait for events.
    leave();
    EXPECT_FALSE(item(2)->isMouseOver());
    EXPECT_FALSE(tip->isVisible());

    bar->setIsDisableMouseMove(true);
    QTest::mouseMove(bar, centre(0));
    // No hover is expected, so the wait has to run to its limit before the check can pass.
    EXPECT_FALSE(processEventsUntil([this] { return item(0)->isMouseOver(); }, 200));
}

TEST_F(ToolBarWidget, KeyboardMovesAmongEnabledItemsAndClicks)
{
    auto* field = new QLineEdit(&window);
    field->setGeometry(0, 40, 100, 24);
    field->show();
    QWidget::setTabOrder(field, bar);
    // Keyboard focus is only given within the active window, so activation comes before the focus
    // request and is waited for.
    window.activateWindow();
    field->setFocus();
    ASSERT_TRUE(processEventsUntil([&] { return field->hasFocus(); }));
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(processEventsUntil([&] { return bar->hasFocus(); }));
    EXPECT_EQ(bar->focusedIndex(), 0);

    // The disabled item is stepped over, so one press of Right goes from 0 to 2.
    item(1)->setEnabled(false);
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(bar->focusedIndex(), 2);
    QTest::keyClick(bar, Qt::Key_Return);
    EXPECT_EQ(bar->selectedItem(), item(2));
    QTest::keyClick(bar, Qt::Key_Right);
    QTest::keyClick(bar, Qt::Key_Right); // at the end: stays
    EXPECT_EQ(bar->focusedIndex(), 3);
    // Space clicks like Return: both select the focused item and send its action, as the final
    // list shows.
    QTest::keyClick(bar, Qt::Key_Space);
    QTest::keyClick(bar, Qt::Key_Left);
    EXPECT_EQ(bar->focusedIndex(), 2);
    EXPECT_EQ(clicks.sent, (QList<QString>{"item2", "item3"}));

    // The focused item is ringed in the accent green.
    const QImage image = bar->grab().toImage();
    const QRectF frame = bar->getItemFrame(item(2));
    // The frame's bottom() is its upper edge in y-up numbers, 30, so this reads pixel row 0 at the
    // item's middle, x = 154. The selected band is the same green, but Space has selected the last
    // item, whose band starts only at 3 * 62 = 186, so the ring alone can colour this pixel.
    EXPECT_EQ(QColor(image.pixel(int(frame.center().x()), int(bar->height() - frame.bottom()))),
              QColor(51, 213, 87));
}

TEST_F(ToolBarWidget, ItemsAreNamedTabsOfTheBar)
{
    // With an empty label the accessible name falls back to the tool tip.
    item(1)->setLabel(QString());
    item(1)->setToolTip("Tip only");
    item(3)->setEnabled(false);
    bar->selectItemWithTag(2);
    // Qt's accessibility cache owns the interface, so it must not be deleted here.
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::PageTabList);
    ASSERT_EQ(access->childCount(), 4);
    QAccessibleInterface* second = access->child(1);
    EXPECT_EQ(second->role(), QAccessible::PageTab);
    EXPECT_EQ(second->text(QAccessible::Name), "Tip only");
    EXPECT_EQ(access->indexOfChild(second), 1);
    EXPECT_EQ(second->parent(), access);
    EXPECT_TRUE(access->child(2)->state().selected);
    EXPECT_TRUE(access->child(3)->state().disabled);
    // Names follow the label.
    item(1)->setLabel("Renamed");
    EXPECT_EQ(access->child(1)->text(QAccessible::Name), "Renamed");
    // rect() and childAt() both use screen coordinates, so the centre of a child has to lead back
    // to the same child.
    EXPECT_EQ(access->childAt(second->rect().center().x(), second->rect().center().y()), second);

    // Pressing through accessibility takes the path of a click and sends the item's action.
    access->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks.sent, QList<QString>{"item0"});

    bar->setBarType(1);
    // A bar without selection has nothing for tabs to switch, so its items are exposed as buttons.
    EXPECT_EQ(access->child(0)->role(), QAccessible::Button);
}

TEST(ToolBarPixels, SelectedBandSlicesImagesAndDot)
{
    // A 1x atlas of three flat slices, one per state.
    const QString folder = TestEnvironment::makeScratchDir("atlas");
    // The pixels start uninitialised, but the three fills together cover the full 30 x 10.
    QImage atlas(30, 10, QImage::Format_ARGB32_Premultiplied);
    // Each temporary painter ends with its statement. Only one may be active on an image at a
    // time, and the last has to be finished before the image is saved.
    QPainter(&atlas).fillRect(0, 0, 10, 10, QColor(200, 0, 0));
    QPainter(&atlas).fillRect(10, 0, 10, 10, QColor(0, 200, 0));
    QPainter(&atlas).fillRect(20, 0, 10, 10, QColor(0, 0, 200));
    ASSERT_TRUE(atlas.save(folder + "/BarTest.png"));
    // The offsets 0, 10 and 20 follow the fills above: "n" is red, "h" green and "d" blue. The
    // sheet's name is what the item later gives as its image name.
    ASSERT_TRUE(TestEnvironment::writeFile(folder + "/BarTest.xml",
                                           "<sliceImage name=\"BarTest\" file=\"BarTest.png\">"
                                           "<slice name=\"n\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
                                           "<slice name=\"h\" x=\"10\" y=\"0\" width=\"10\" height=\"10\"/>"
                                           "<slice name=\"d\" x=\"20\" y=\"0\" width=\"10\" height=\"10\"/>"
                                           "</sliceImage>"));
    ASSERT_TRUE(SlicesManager::defaultManager().addConfigFile(folder + "/BarTest.xml"));

    HXToolBar bar;
    bar.resize(300, 40);
    bar.setDirectionMode(1);
    bar.setItemSize(QSizeF(50, 40));
    bar.setItemSpace(0);
    bar.setBackgroundColor(QColor(30, 30, 30));
    auto sliced = makeItem("sliced", 4);
    sliced->setLabel(QString());
    sliced->setImageName("BarTest");
    sliced->setNormalSliceName("n");
    sliced->setHoverSliceName("h");
    sliced->setDownSliceName("d");
    auto imaged = makeItem("imaged", 1);
    imaged->setImage(picture(20, 20, Qt::yellow));
    imaged->setSelectedImage(picture(20, 20, Qt::cyan));
    imaged->setNewOrHot(true);
    // The last item moves to the far end, so a third one is added to keep the picture item in the
    // row at x = 50.
    auto last = makeItem("last", 0);
    last->setLabel(QString());
    for (const auto& item : {sliced, imaged, last})
        bar.addItem(item);

    // grab() renders the bar anew on each call, even though it was never shown, so each check sees
    // the state set just before it. Widget positions serve as image positions, which holds at a
    // device pixel ratio of 1.
    const auto pixel = [&](int x, int y) { return QColor(bar.grab().toImage().pixel(x, y)); };
    EXPECT_EQ(pixel(25, 20), QColor(200, 0, 0));
    sliced->setMouseOver(true);
    EXPECT_EQ(pixel(25, 20), QColor(0, 200, 0));
    // The item is still marked as hovered, so blue also shows that the down slice outranks the
    // hover slice.
    bar.selectItemWithItemIdentifier("sliced");
    EXPECT_EQ(pixel(25, 20), QColor(0, 0, 200));

    // The image item: plain picture at (50, 10) in y-up terms, the dot near its
    // right edge (r = 5: 10 across, bottom at y + h - 20).
    EXPECT_EQ(pixel(55, 20), QColor(Qt::yellow));
    // This is the dot's centre: x = 50 + 13 + 5 = 68, and y = 20 + 5 = 25 in y-up terms, which is
    // row 15 from the top.
    EXPECT_EQ(pixel(50 + 20 - 5 - 2 + 5, 40 - 20 - 5), QColor(Qt::red));
    // Selected: the selected picture over the theme's band, the bar's width wide.
    bar.selectItemWithTag(0);
    bar.selectItemWithItemIdentifier("imaged");
    EXPECT_EQ(pixel(55, 20), QColor(Qt::cyan));
    // x = 90 is inside the item, which spans 50 to 100, but right of the 20-wide picture, so the
    // band shows there.
    EXPECT_EQ(pixel(90, 35), QColor(51, 213, 87));
    EXPECT_EQ(pixel(20, 35), QColor(0, 200, 0)); // deselected, still under the mouse
    EXPECT_EQ(bar.selectedColor(), QColor(51, 213, 87));
}

// --- the balloon ------------------------------------------------------------------

TEST(ShowTipMessage, CloseBeforeAnyShowMakesNoWindow)
{
    // topLevelWidgets() lists hidden windows too, so the loop would find a balloon that had been
    // created and never shown.
    ShowTipMessage::share().closeTipWindow();
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_NE(widget->objectName(), "ShowTipMessageWindow");
}

TEST(ShowTipMessage, GeometryOfFieldAndWindow)
{
    // The field adds 6 on the left and right and 3 above and below: 40 + 12 = 52 and 15 + 6 = 21.
    EXPECT_EQ(ShowTipMessageGeometry::fieldSizeForTextSize(QSizeF(40, 15)), QSizeF(52, 21));
    const QRect screen(0, 0, 800, 600);
    struct Case
    {
        QPoint point;
        QRect expected;
    };
    // Centring gives x = 400 - 50 = 350. At 20 it would give -30, which is moved to 0; at 790 the
    // balloon would reach from 740 to 840, so it is moved back to 800 - 100 = 700.
    const Case cases[] = {
        {{400, 100}, {350, 110, 100, 40}}, // centred, 10 below
        {{20, 100}, {0, 110, 100, 40}},    // kept on the screen
        {{790, 100}, {700, 110, 100, 40}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShowTipMessageGeometry::frameBelowPoint(QSize(100, 40), c.point, 10, screen), c.expected)
            << c.point.x();
}

TEST(ShowTipMessage, OneBalloonMovesAndNeverTakesTheKeyboard)
{
    QWidget window;
    window.resize(400, 300);
    auto* field = new QLineEdit(&window);
    field->setGeometry(10, 10, 100, 24);
    auto* control = new QLabel("control", &window);
    control->setGeometry(100, 100, 80, 20);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    field->setFocus();
    ASSERT_TRUE(processEventsUntil([&] { return field->hasFocus(); }));

    ShowTipMessage& tip = ShowTipMessage::share();
    auto* balloon = static_cast<ShowTipMessageWindow*>(tip.getTipWindow());
    // This holds only while no tip in the process has been shown at a point, since that form
    // leaves the shared balloon with a border of 8.
    EXPECT_EQ(balloon->borderWidth(), 10);
    tip.showTipWithString("first", control);
    EXPECT_TRUE(balloon->isVisible());
    EXPECT_EQ(balloon->borderWidth(), 10); // the control form keeps the border
    const QPoint controlTop = control->mapToGlobal(QPoint(40, 0));
    EXPECT_EQ(balloon->geometry().top(), controlTop.y() + 10);
    EXPECT_NEAR(balloon->geometry().center().x(), controlTop.x(), 1);
    // The view sits inside the border, below the arrow.
    EXPECT_EQ(balloon->size(), tip.tipTextField()->size() + QSize(20, 26));

    // At a point (window coordinates, y up): the border becomes 8 for good.
    tip.showTipWithString("second, longer", QPointF(200, 50), &window);
    EXPECT_EQ(balloon->borderWidth(), 8);
    // In a window 300 high, y = 50 counted upwards is 250 from the top.
    EXPECT_EQ(balloon->geometry().top(), window.mapToGlobal(QPoint(200, 250)).y() + 10);
    EXPECT_EQ(tip.tipTextField()->text(), "second, longer");
    const QSizeF text = QFontMetricsF(tip.tipTextField()->font()).boundingRect("second, longer").size();
    // The 12 is the field's side padding, the same as in the geometry test above; 1 is allowed for
    // rounding to whole pixels.
    EXPECT_NEAR(tip.tipTextField()->width(), text.width() + 12, 1);
    EXPECT_EQ(tip.tipTextField()->palette().color(QPalette::WindowText), QColor(177, 177, 177));
    tip.showTipWithString("third", control);
    EXPECT_EQ(balloon->borderWidth(), 8);

    int balloons = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        balloons += widget->objectName() == "ShowTipMessageWindow";
    // The balloon is reused for each tip, whichever form of the call showed it.
    EXPECT_EQ(balloons, 1);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(QApplication::activeWindow(), &window);

    // Any widget in place of the text, then the text again.
    QLabel custom("custom");
    // Showing this widget makes it a child of the balloon although it lives on the stack. Its
    // destructor removes it from its parent, so the balloon must not be deleted before this scope
    // ends.
    custom.resize(70, 30);
    tip.showTipWithView(&custom, control);
    EXPECT_EQ(custom.parentWidget(), balloon);
    // The border is 8 by now, so the size is 70 + 16 = 86 by 30 + 16 + 6 = 52.
    EXPECT_EQ(balloon->size(), QSize(70 + 16, 30 + 16 + 6));
    tip.showTipWithString("text", control);
    EXPECT_EQ(tip.tipTextField()->parentWidget(), balloon);
    // Going back to text must hide the custom widget, or both would be visible in the same
    // balloon.
    EXPECT_FALSE(custom.isVisible());

    tip.closeTipWindow();
    EXPECT_FALSE(balloon->isVisible());
    EXPECT_TRUE(field->hasFocus());
}
