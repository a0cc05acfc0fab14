/*
 * Checks a hover button at two levels: the cell, which picks slice, icon and title colour from its
 * enabled, over and down marks and paints them, and the widget, which turns mouse, keyboard and
 * enter or leave events into those marks. The cell tests set the marks by hand and read back
 * names, colours or pixels of an offscreen image. The widget tests send events and look at the
 * marks through cell(), counting clicked signals alongside. Choosing a slice also stores the title
 * colour in the cell, so the order of those two reads matters.
 */
#include "ButtonsSupport.h"
#include "support/TestEnvironment.h"

#include "Foundation/MGHoverButton.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace ButtonsSupport;

namespace {

// Four different colours, so that the colour found on a title tells which setting it came from.
const QColor kOver(10, 20, 30);
const QColor kDown(40, 50, 60);
const QColor kNormal(70, 80, 90);
const QColor kDisable(100, 110, 120);

// Leaves the text colours and the disabled slice unset, so each test adds just the ones it is
// about.
MGHoverButtonCell styledCell()
{
    MGHoverButtonCell cell;
    cell.setImageName(testImageName());
    cell.setNormalSliceName("normal");
    cell.setHoverSliceName("hover");
    cell.setDownSliceName("down");
    cell.setTitle("OK");
    return cell;
}

std::optional<QColor> titleColor(const MGHoverButtonCell& cell)
{
    // Reads the first character, so the title must not be empty. The result is nullopt when the
    // title carries no colour of its own.
    return cell.attributedTitle().attributesAt(0).foregroundColor;
}

QImage paint(MGHoverButtonCell& cell, const QSizeF& size, bool flipped = true, const QColor& ground = Qt::transparent)
{
    // The image takes whole pixels, so a fractional size is cut down here, while the cell still
    // gets the exact size.
    QImage image = canvas(int(size.width()), int(size.height()), ground);
    QPainter painter(&image);
    cell.drawWithFrame(painter, QRectF(QPointF(), size), CellView{flipped, size.height()});
    return image;
}

} // namespace

// Slice and title colour for each mix of marks and set colours.
TEST(HoverButtonCell, ChoosesSliceAndTitleColourByState)
{
    struct Case
    {
        const char* name;
        bool enabled, over, down;
        // With this set, all four colours differ; with only the normal one set, the fallback from
        // a missing state colour shows.
        bool setColours; // over, down, normal, disable
        bool setNormalOnly;
        QString disableSlice;
        QString slice;
        std::optional<QColor> colour;
    };
    const QColor control = CellDrawing::controlTextColor();
    // The marks are weighed in the order disabled, over, down, normal: a disabled cell that is
    // also over and down gives "normal" and kDisable. A missing state colour falls back to the
    // normal colour, then to the control colour. Only the plain normal state without colours
    // leaves the title uncoloured.
    const Case cases[] = {
        {"normal, no colours: title keeps none", true, false, false, false, false, {}, "normal", std::nullopt},
        {"normal with colours", true, false, false, true, false, {}, "normal", kNormal},
        {"hovered", true, true, false, true, false, {}, "hover", kOver},
        {"hovered without hover colour", true, true, false, false, true, {}, "hover", kNormal},
        {"hovered with no colour", true, true, false, false, false, {}, "hover", control},
        {"pressed", true, false, true, true, false, {}, "down", kDown},
        {"hovered wins over pressed", true, true, true, true, false, {}, "hover", kOver},
        {"pressed without down colour", true, false, true, false, true, {}, "down", kNormal},
        {"disabled without disabled slice", false, true, true, true, false, {}, "normal", kDisable},
        {"disabled with disabled slice", false, false, false, true, false, "disabled", "disabled", kDisable},
        {"disabled, normal colour only", false, false, false, false, true, "", "normal", kNormal},
        {"disabled, no colour", false, false, false, false, false, {}, "normal", control},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new cell for each row, since a colour set for one row would otherwise remain for the
        // next.
        MGHoverButtonCell cell = styledCell();
        cell.setEnabled(c.enabled);
        cell.setMouseOver(c.over);
        cell.setMouseDown(c.down);
        cell.setDisableSliceName(c.disableSlice);
        if (c.setColours) {
            cell.setOverTextColor(kOver);
            cell.setDownTextColor(kDown);
            cell.setNormalColor(kNormal);
            cell.setDisableColor(kDisable);
        }
        if (c.setNormalOnly)
            cell.setNormalColor(kNormal);
        // Must come before the colour check: this call puts the chosen colour into the title,
        // which titleColor then reads.
        EXPECT_EQ(cell.currentSliceNameWithSetTextColor(), c.slice);
        EXPECT_EQ(titleColor(cell), c.colour);
    }
}

TEST(HoverButtonCell, ChoosesIconByState)
{
    struct Case
    {
        bool ex, enabled, over, down;
        QString hoverIcon, downIcon, disabledIcon;
        QString expected;
    };
    // Unlike the slice, the icon lets down win over over: both marks give "d" here but "hover" in
    // the slice table. A state without an icon of its own falls back to "i", and only the Ex cell
    // knows a disabled icon.
    const Case cases[] = {
        {false, true, false, false, "h", "d", {}, "i"},
        {false, true, true, false, "h", "d", {}, "h"},
        {false, true, true, false, {}, "d", {}, "i"},
        {false, true, true, true, "h", "d", {}, "d"}, // the down icon wins
        {false, true, false, true, "h", {}, {}, "i"},
        {false, false, true, true, "h", "d", {}, "i"},
        {true, false, false, false, "h", "d", "x", "x"},
        {true, false, true, false, "h", "d", {}, "i"},
        {true, true, true, false, "h", "d", "x", "h"},
    };
    for (const Case& c : cases) {
        // Held through the base type, so the last three rows also show that the Ex cell's choice
        // is reached by a call on a plain MGHoverButtonCell.
        std::unique_ptr<MGHoverButtonCell> cell =
            c.ex ? std::make_unique<MGHoverButtonCellEx>() : std::make_unique<MGHoverButtonCell>();
        cell->setIconSliceName("i");
        cell->setHoverIconSliceName(c.hoverIcon);
        cell->setDownIconSliceName(c.downIcon);
        // Only the Ex type has this setter; the cast is valid because the same flag chose the type
        // above.
        if (c.ex)
            static_cast<MGHoverButtonCellEx&>(*cell).setDisabledIconSliceName(c.disabledIcon);
        cell->setEnabled(c.enabled);
        cell->setMouseOver(c.over);
        cell->setMouseDown(c.down);
        EXPECT_EQ(cell->curIconImageName(), c.expected) << c.ex << c.enabled << c.over << c.down;
    }
}

TEST(HoverButtonCell, PaintsSliceFillAndRedDot)
{
    for (bool flipped : {true, false}) {
        SCOPED_TRACE(flipped ? "flipped" : "unflipped");
        MGHoverButtonCell cell = styledCell();
        cell.setTitle("");
        cell.setDrawRedOval(true);
        const QImage image = paint(cell, QSizeF(100, 30), flipped);
        // With the title empty, the middle of the cell shows nothing but the slice.
        EXPECT_TRUE(near(image.pixelColor(50, 15), normalColor()));
        // 7 x 7 dot at (88..94, 5..11) on screen in both kinds of view.
        EXPECT_TRUE(near(image.pixelColor(91, 8), Qt::red));
        // Near the corner of the dot's square the round edge is blended with the slice, hence the
        // wide tolerance of 40.
        EXPECT_TRUE(near(image.pixelColor(89, 6), Qt::red, 40));
        // The next three points lie left of, below and above the dot. Drawn without regard to the
        // view's direction, the dot would land in rows 18 to 24 of one kind of view (30 - 5 - 7 =
        // 18).
        EXPECT_TRUE(near(image.pixelColor(86, 8), normalColor()));
        EXPECT_TRUE(near(image.pixelColor(91, 13), normalColor()));
        EXPECT_TRUE(near(image.pixelColor(91, 3), normalColor()));
    }
}

TEST(HoverButtonCell, DrawModesAndBackgroundFill)
{
    // Two opposite corners and the centre must have the slice's colour in each mode, so none of
    // them leaves a margin uncovered. Only the over mark is set here: painting picks the hover
    // slice by itself.
    for (qint64 mode : {0, 1, 2, 7}) {
        SCOPED_TRACE(mode);
        MGHoverButtonCell cell = styledCell();
        cell.setTitle("");
        cell.setDrawMode(mode);
        cell.setMouseOver(true);
        const QImage image = paint(cell, QSizeF(80, 24));
        for (QPoint p : {QPoint(0, 0), QPoint(40, 12), QPoint(79, 23)})
            EXPECT_TRUE(near(image.pixelColor(p), hoverColor())) << p.x() << "," << p.y();
    }
    MGHoverButtonCell unknown = styledCell();
    unknown.setTitle("");
    // A slice name that is not found draws nothing, so the background colour is what remains
    // visible.
    unknown.setNormalSliceName("no such slice");
    unknown.setBgColor(QColor(Qt::darkRed));
    EXPECT_TRUE(near(paint(unknown, QSizeF(40, 20)).pixelColor(20, 10), QColor(Qt::darkRed)));
}

TEST(HoverButtonCell, DisabledDrawsNormalSliceAtHalfOpacity)
{
    MGHoverButtonCell cell = styledCell();
    cell.setTitle("");
    cell.setEnabled(false);
    cell.setIconImageName(testImageName());
    cell.setIconSliceName("icon");
    // The black ground is opaque, so half opacity shows as halved colour values: full blue 255
    // becomes 128. The icon is blended at half strength over that, which gives blue 128 / 2 + 255
    // / 2, about 191, and green 128.
    const QImage image = paint(cell, QSizeF(100, 30), true, Qt::black);
    EXPECT_TRUE(near(image.pixelColor(50, 15), QColor(0, 0, 128), 2));
    EXPECT_TRUE(near(image.pixelColor(4, 4), QColor(0, 128, 191), 2)); // the icon over it
}

TEST(HoverButtonCell, CentresTitleOrDrawsItIntoTheFrame)
{
    QImage image = canvas(200, 40);
    QPainter painter(&image);
    MGHoverButtonCell cell = styledCell();
    cell.setTitle("Burn");
    // Measured with the cell's own font, so the expected position holds whatever font the machine
    // supplies.
    const QSizeF size = QFontMetricsF(cell.font()).size(0, "Burn");
    const QRectF wide = cell.drawTitle(painter, cell.attributedTitle(), QRectF(10, 0, 100, 40), CellView{});
    // Half the free width goes to the left of the title. Only the origin moves; the returned
    // rectangle keeps the frame's size and so reaches past its right edge.
    EXPECT_NEAR(wide.x(), 10 + (100 - size.width()) / 2, 0.6);
    EXPECT_EQ(wide.size(), QSizeF(100, 40));

    // With no free width to share out, centring would give a negative offset and cut off the start
    // of the title, so the frame comes back unmoved.
    cell.setTitle("A title much wider than its frame");
    EXPECT_EQ(cell.drawTitle(painter, cell.attributedTitle(), QRectF(0, 0, 50, 40), CellView{}),
              QRectF(0, 0, 50, 40));

    // This rectangle replaces the frame passed in. It is as wide as the first frame but starts at
    // 100 instead of 10, so the centred title lies 90 further right.
    cell.setTextDrawRect(QRectF(100, 0, 100, 20));
    cell.setTitle("Burn");
    EXPECT_EQ(cell.drawTitle(painter, cell.attributedTitle(), QRectF(0, 0, 50, 40), CellView{}).topLeft().x(),
              wide.x() + 90);
}

TEST(HoverButtonCell, TitleIsDrawnInTheStateColour)
{
    MGHoverButtonCell cell = styledCell();
    // Without an image the title is drawn on plain white, so a red pixel can only come from the
    // text.
    cell.setImageName({});
    cell.setTitle("MMMM");
    cell.setOverTextColor(QColor(Qt::red));
    cell.setMouseOver(true);
    const QImage image = paint(cell, QSizeF(100, 30), true, Qt::white);
    bool red = false;
    // One row through the middle is enough, as the upright strokes of the letters cross it. The
    // limits allow for edges blended with the white ground.
    for (int x = 0; x < 100 && !red; ++x) {
        const QColor pixel = image.pixelColor(x, 15);
        red = pixel.red() > 200 && pixel.green() < 120 && pixel.blue() < 120;
    }
    EXPECT_TRUE(red);
}

TEST(HoverButton, ConstructionOriginSetsDefaults)
{
    // The default origin stands for a button made in code and starts with draw mode 1; one from an
    // interface file starts with 0.
    MGHoverButton code;
    EXPECT_EQ(code.drawMode(), 1);
    MGHoverButton file(nullptr, MGHoverButton::Origin::InterfaceFile);
    EXPECT_EQ(file.drawMode(), 0);
    EXPECT_EQ(file.buttonType(), 0);
    EXPECT_FALSE(file.lockButtonState());
}

TEST(HoverButton, TextColourAndDisabledIconForwarding)
{
    MGHoverButton button;
    button.setTitle("Go");
    // With no colour set, the getter reports the control colour instead of an invalid one.
    EXPECT_EQ(button.textColor(), CellDrawing::controlTextColor());
    button.setTextColor(kNormal);
    EXPECT_EQ(button.textColor(), kNormal);
    EXPECT_EQ(button.cell().storedNormalColor(), kNormal);

    // The plain cell has no place for a disabled icon, so the name is dropped without an error and
    // reads back as null. Only a button built around an Ex cell keeps it.
    button.setDisabledIconSliceName("x");
    EXPECT_TRUE(button.disabledIconSliceName().isNull());
    MGHoverButton ex(std::make_unique<MGHoverButtonCellEx>());
    ex.setDisabledIconSliceName("x");
    EXPECT_EQ(ex.disabledIconSliceName(), "x");
}

TEST(HoverButton, ClickSendsOneActionAndRestsInNormalLook)
{
    MGHoverButton button;
    button.resize(80, 24);
    QSignalSpy clicks(&button, &QPushButton::clicked);
    sendEnter(button);
    EXPECT_TRUE(button.cell().mouseOver());
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(button.cell().mouseDown());
    // The press has to clear the over mark: the slice choice puts over before down, so with both
    // set the pressed look would never appear.
    EXPECT_FALSE(button.cell().mouseOver());
    sendLeave(button); // dragging out keeps the pressed look
    sendEnter(button);
    EXPECT_TRUE(button.cell().mouseDown());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(button.cell().mouseDown());
    EXPECT_FALSE(button.cell().mouseOver()); // pointer still resting on it
    // The over mark returns only with a new enter event, so the pointer has to leave and come
    // back.
    sendLeave(button);
    sendEnter(button);
    EXPECT_TRUE(button.cell().mouseOver());

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    // x = 200 lies beyond the 80 wide button, so this release cancels the click and the count
    // stays at 1.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(clicks.count(), 1); // released outside
}

TEST(HoverButton, DisabledClickDoesNothing)
{
    MGHoverButton button;
    button.resize(80, 24);
    button.setEnabled(false);
    QSignalSpy clicks(&button, &QPushButton::clicked);
    // A disabled button ignores the enter event too, so no stale over mark is left to show once it
    // is enabled.
    sendEnter(button);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(button.cell().mouseOver());
    EXPECT_FALSE(button.cell().mouseDown());
}

TEST(HoverButton, LatchingButtonStaysPressedUntilUnlocked)
{
    MGHoverButton button;
    button.resize(80, 24);
    button.setButtonType(1);
    QSignalSpy clicks(&button, &QPushButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(button.lockButtonState());
    // Leaving and entering must not disturb a latched button, or the over mark would hide its
    // pressed look.
    sendLeave(button);
    sendEnter(button);
    EXPECT_TRUE(button.cell().mouseDown());
    EXPECT_FALSE(button.cell().mouseOver());
    // Unlocking clears the down mark but does not bring back the over mark, although the pointer
    // entered while the button was locked.
    button.setLockButtonState(false);
    EXPECT_FALSE(button.cell().mouseDown());
    EXPECT_FALSE(button.cell().mouseOver());
    EXPECT_FALSE(button.lockButtonState());
}

TEST(HoverButton, RedOvalShowsAtOnce)
{
    MGHoverButton button;
    button.resize(100, 30);
    button.setImageName(testImageName());
    button.setNormalSliceName("normal");
    button.setDrawRedOval(true);
    // grab() paints the widget without showing it. At 100 x 30 the dot's centre is again at (91,
    // 8), as in the cell test.
    const QImage image = button.grab().toImage();
    EXPECT_TRUE(near(image.pixelColor(91, 8), Qt::red));
}

TEST(HoverButton, KeyboardAndAccessibleName)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* first = new MGHoverButton(&dialog);
    auto* second = new MGHoverButton(&dialog);
    layout->addWidget(first);
    layout->addWidget(second);
    first->setTitle("Cancel");
    // Has no title yet, so a screen reader gets the tooltip as its name until one is set.
    second->setToolTip("Burn the disc");
    second->setDefault(true);
    dialog.show();
    // Focus and key events need a window that is really up, so the rest is pointless if this
    // fails.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(second);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::Button);
    EXPECT_EQ(access->text(QAccessible::Name), "Burn the disc");
    // The interface fetched earlier must follow the change: the name is worked out on each query,
    // and a title goes before the tooltip.
    second->setTitle("Burn");
    EXPECT_EQ(access->text(QAccessible::Name), "Burn");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(first)->text(QAccessible::Name), "Cancel");

    QSignalSpy firstClicks(first, &QPushButton::clicked);
    QSignalSpy secondClicks(second, &QPushButton::clicked);
    first->setFocus();
    // Space presses on key down and clicks on key up, so the pressed look can be seen in between.
    QTest::keyPress(first, Qt::Key_Space);
    EXPECT_TRUE(first->cell().mouseDown());
    QTest::keyRelease(first, Qt::Key_Space);
    EXPECT_EQ(firstClicks.count(), 1);
    EXPECT_FALSE(first->cell().mouseDown());

    QTest::keyClick(first, Qt::Key_Return); // the default button takes Return
    // Return is sent to the focused first button but has to reach the second. Events are processed
    // until the click is counted, so one that arrives a little later passes too.
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return secondClicks.count() == 1; }));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}
