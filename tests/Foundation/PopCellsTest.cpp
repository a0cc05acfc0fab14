/*
 * Checks pop-up lists, combo boxes, a token field and a three-part button by sampling painted
 * pixels and by sending mouse and key events. Expected geometry often comes from the pictures' own
 * sizes or from the same drawing helpers, so it follows the artwork. The list tests share a
 * fixture that shows a view and records what its delegate is told. Focus and input need an active
 * window, so the helpers wait for one and the tests assert the result before going on.
 */
#include "ButtonsSupport.h"

#include "Brindle/Brindle.h"
#include "Foundation/CellDrawing.h"
#include "Foundation/CustomPopUpButton.h"
#include "Foundation/ImageFunctions.h"
#include "Foundation/KnobOnlyScroller.h"
#include "Foundation/MGComboBoxCell.h"
#include "Foundation/MGTokenTextFieldCell.h"
#include "Foundation/MTArrowPopView.h"
#include "Foundation/MTPopUpButtonCell.h"
#include "Foundation/MTThreePartButton.h"
#include "Foundation/UIManager.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <optional>
#include <vector>

using namespace ButtonsSupport;

namespace {

// The picture has a device pixel ratio of 1, so its pixel size is also its size in points.
QPixmap filled(int width, int height, const QColor& color)
{
    QPixmap picture(width, height);
    picture.fill(color);
    return picture;
}

// Shown with keyboard focus, as after a Tab.
bool focusFromKeyboard(QWidget& widget)
{
    // The order matters: a widget has focus only while its window is active, so the wait comes
    // before setFocus.
    widget.show();
    widget.activateWindow();
    if (!QTest::qWaitForWindowActive(&widget))
        return false;
    // Qt sets this attribute on a window while it handles a real Tab key, and styles read it when
    // they decide on a focus ring. A call to setFocus alone does not set it. It belongs to the
    // window, so the widget passed in must be a top-level one.
    widget.setAttribute(Qt::WA_KeyboardFocusChange);
    widget.setFocus(Qt::TabFocusReason);
    return widget.hasFocus();
}

// One delegate call, kept so that it can be checked after the event has been handled.
struct Report
{
    qint64 row;
    qint64 type;
};

// Collects calls in the order they arrive; a test that sends several clicks clears the list
// between them to count one click alone.
class RecordingDelegate : public MTArrowPopViewDelegate
{
public:
    void popView(MTArrowPopView*, qint64 row, qint64 type) override { reports.push_back({row, type}); }
    std::vector<Report> reports;
};

// A shown, active view 200 x 100 with the rows "first", "second", "third"
// added in that order (drawn bottom to top: third, second, first).
struct ArrowPopFixture
{
    ArrowPopFixture() : view(QString(), QString(), QString(), false)
    {
        view.resize(200, 100);
        // The empty text must add no row: the tests expect three rows from these four calls.
        for (const char* text : {"first", "", "second", "third"})
            view.addOneRowString(QString::fromLatin1(text));
        // This value should come back as the type of a report.
        view.setType(7);
        view.setDelegate(&delegate);
        view.show();
        view.activateWindow();
        // A fatal gtest assertion cannot be used in a constructor, so the result is stored and the
        // tests assert it first.
        ok = QTest::qWaitForWindowActive(&view);
    }
    // A y-up point of the view at the right edge, clear of the row texts.
    QPoint at(double upY) const { return QPoint(190, static_cast<int>(view.height() - upY)); }

    // Declared before the view, which holds its address: members are destroyed in reverse order,
    // so the delegate outlives the view.
    RecordingDelegate delegate;
    MTArrowPopView view;
    bool ok = false;
};

} // namespace

TEST(MTArrowPopView, ClickReportsTheRowDrawnUnderThePointer)
{
    ArrowPopFixture f;
    ASSERT_TRUE(f.ok);
    ASSERT_EQ(f.view.rowStrings(), QStringList({"third", "second", "first"}));
    // Bands (y-up): list row 0 at 15..35, 1 at 35..55, 2 at 55..75. The
    // report counts in the order of adding: the first row added is 0.
    struct Case
    {
        double upY;
        std::optional<qint64> drawnRow;
    };
    // The points lie in pairs close to each band edge, such as 14 and 16 or 33 and 37, so a band
    // shifted by a few points or drawn upside down fails. 5 and 95 lie well out in the margins.
    const Case cases[] = {
        {5, std::nullopt},  {14, std::nullopt}, {16, 0}, {33, 0}, {37, 1}, {53, 1}, {57, 2}, {62, 2}, {73, 2},
        {77, std::nullopt}, {95, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upY);
        // Without this the size check below would also count the clicks of earlier cases.
        f.delegate.reports.clear();
        QTest::mouseClick(&f.view, Qt::LeftButton, Qt::NoModifier, f.at(c.upY));
        // The click leaves its row highlighted, which lets the next lines check that the painted
        // row and the reported row agree. After a hit at 73, the click at 77 must end with no
        // highlight.
        EXPECT_EQ(f.view.highlightedRow(), c.drawnRow);
        const QImage picture = f.view.grab().toImage();
        const QColor under = picture.pixelColor(f.at(c.upY));
        if (c.drawnRow) {
            ASSERT_EQ(f.delegate.reports.size(), 1u);
            // List order is the reverse of adding order. A click at 16 hits list row 0, "third",
            // which was added last and so is reported as 2.
            EXPECT_EQ(f.delegate.reports[0].row, 2 - *c.drawnRow);
            EXPECT_EQ(f.delegate.reports[0].type, 7);
            EXPECT_TRUE(near(under, CellDrawing::accentColor())) << under.name().toStdString();
        } else {
            EXPECT_TRUE(f.delegate.reports.empty());
            EXPECT_TRUE(near(under, Qt::white)) << under.name().toStdString();
        }
    }
}

TEST(MTArrowPopView, PointerMovesHighlightAndLeavingClearsIt)
{
    ArrowPopFixture f;
    ASSERT_TRUE(f.ok);
    // A height of 60 is 40 pixels from the top of the 100 high view and falls in the band from 55
    // to 75, list row 2.
    QTest::mouseMove(&f.view, f.at(60));
    EXPECT_EQ(f.view.highlightedRow(), 2);
    QTest::mouseMove(&f.view, f.at(20));
    EXPECT_EQ(f.view.highlightedRow(), 0);
    QTest::mouseMove(&f.view, f.at(90)); // above the rows
    EXPECT_EQ(f.view.highlightedRow(), std::nullopt);
    // Highlights row 1 again, so that leaving has something to clear.
    QTest::mouseMove(&f.view, f.at(40));
    sendLeave(f.view);
    EXPECT_EQ(f.view.highlightedRow(), std::nullopt);
    // Moving and leaving only change the highlight; none of it counts as a choice.
    EXPECT_TRUE(f.delegate.reports.empty());
}

TEST(MTArrowPopView, KeyboardMovesAndReportsAndTheListIsAccessible)
{
    ArrowPopFixture f;
    ASSERT_TRUE(f.ok);
    f.view.setToolTip(QStringLiteral("Recent items"));
    QTest::keyClick(&f.view, Qt::Key_Return); // nothing highlighted yet
    EXPECT_TRUE(f.delegate.reports.empty());
    // Row 0 is drawn at the bottom, so Down lowers the row number and Up raises it; the top row is
    // 2.
    QTest::keyClick(&f.view, Qt::Key_Down); // from none: the top row
    EXPECT_EQ(f.view.highlightedRow(), 2);
    QTest::keyClick(&f.view, Qt::Key_Up); // stays at the top
    EXPECT_EQ(f.view.highlightedRow(), 2);
    // From row 2 three steps down give 1, 0 and 0 again: the highlight stops at the end and does
    // not wrap round.
    QTest::keyClick(&f.view, Qt::Key_Down);
    QTest::keyClick(&f.view, Qt::Key_Down);
    QTest::keyClick(&f.view, Qt::Key_Down); // stays at the bottom
    EXPECT_EQ(f.view.highlightedRow(), 0);
    QTest::keyClick(&f.view, Qt::Key_Space);
    ASSERT_EQ(f.delegate.reports.size(), 1u);
    EXPECT_EQ(f.delegate.reports[0].row, 2); // "third", added last

    // Qt's accessibility cache owns the interface, so it is not deleted here.
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&f.view);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::List);
    // The tool tip serves as the name, and the value is the text of the highlighted row, still
    // "third" after the Space key.
    EXPECT_EQ(access->text(QAccessible::Name), QStringLiteral("Recent items"));
    EXPECT_EQ(access->text(QAccessible::Value), QStringLiteral("third"));
}

TEST(MTArrowPopView, BackgroundIsThreePartOrWhite)
{
    struct Case
    {
        bool vertical;
        bool complete;
        QPoint head, body, tail;
    };
    // The 6 pixel ends cover the first and last six columns, or rows when vertical, so 2 and 97 or
    // 197 fall inside them and 50 or 100 in the stretched body. In the last case the tail is
    // missing, and then head and body must not be drawn either.
    const Case cases[] = {
        {false, true, {2, 50}, {100, 50}, {197, 50}},
        {true, true, {100, 2}, {100, 50}, {100, 97}},
        {true, false, {100, 2}, {100, 50}, {100, 97}},
    };
    for (const Case& c : cases) {
        MTArrowPopView view(QString(), QString(), QString(), c.vertical);
        view.resize(200, 100);
        view.setHeadImg(filled(6, 6, Qt::red));
        view.setBodyImg(filled(2, 2, Qt::green));
        if (c.complete)
            view.setTailImg(filled(6, 6, Qt::blue));
        const QImage picture = view.grab().toImage();
        EXPECT_TRUE(near(picture.pixelColor(c.head), c.complete ? QColor(Qt::red) : QColor(Qt::white)));
        EXPECT_TRUE(near(picture.pixelColor(c.body), c.complete ? QColor(Qt::green) : QColor(Qt::white)));
        EXPECT_TRUE(near(picture.pixelColor(c.tail), c.complete ? QColor(Qt::blue) : QColor(Qt::white)));
    }
}

TEST(PopUpPictureCells, BezelUsesOwnPicturesOnlyWhenAllThreeAreSet)
{
    // Compared with the default pictures' own pixels at 1x.
    auto pixelOf = [](const QString& name, int x, int y) {
        return imageNamed(name).toImage().pixelColor(x, y);
    };
    const QColor defaultLeft = pixelOf(QStringLiteral("Big_PopUpLeft"), 3, 10);
    // A null image yields an invalid colour, so this stops the test if the default picture cannot
    // be loaded, before it is used as the reference.
    ASSERT_TRUE(defaultLeft.isValid());

    CustomPopUpButtonCell cell;
    cell.setLeftImage(filled(6, 20, Qt::red));
    cell.setMiddleImage(filled(2, 20, Qt::green));
    QImage two = canvas(100, 40);
    QPainter painter(&two);
    // The right picture is still missing, so the two that are set must be ignored and the default
    // ones drawn.
    cell.drawBezelWithFrame(painter, QRectF(0, 0, 100, 40));
    painter.end();
    EXPECT_TRUE(near(two.pixelColor(3, 10), defaultLeft));
    EXPECT_EQ(cell.interiorFrame(QRectF(0, 0, 100, 40)).height(), imageNamed("Big_PopUpLeft").height());

    cell.setRightImage(filled(6, 20, Qt::blue));
    QImage three = canvas(100, 40);
    // The painter can begin on the second image only because it was ended on the first; ending
    // also completes the drawing before pixels are read.
    painter.begin(&three);
    cell.drawBezelWithFrame(painter, QRectF(0, 0, 100, 40));
    painter.end();
    // As high as the left picture, at the frame's origin; nothing below.
    EXPECT_TRUE(near(three.pixelColor(3, 19), Qt::red));
    EXPECT_TRUE(near(three.pixelColor(50, 10), Qt::green));
    EXPECT_TRUE(near(three.pixelColor(97, 10), Qt::blue));
    // The pictures are 20 high, so row 21 keeps the canvas's transparent pixels although the frame
    // goes down to 40.
    EXPECT_EQ(three.pixelColor(50, 21).alpha(), 0);
    EXPECT_EQ(cell.interiorFrame(QRectF(0, 0, 100, 40)), QRectF(0, 0, 100, 20));

    QComboBox combo;
    MTPopUpButtonCell mt(combo);
    // Equal cache keys mean that both pixmaps share the same data, which is stricter than
    // comparing colours.
    EXPECT_EQ(mt.bezelPictures()[2].cacheKey(), imageNamed("select_r").cacheKey());
}

TEST(PopUpPictureCells, TitleRectangles)
{
    const QRectF bounds(0, 0, 160, 28);
    const QRectF system = PopUpPictureCell::systemTitleRect(bounds);
    QComboBox combo;
    struct Case
    {
        const char* what;
        bool titleImage;
        bool systemDraw;
        QRectF custom;
        QRectF mt;
    };
    // Without a title picture the custom cell's title sits 1 lower than the system's and the other
    // cell's does not. A picture 12 wide moves both to x = 12 + 7 = 19 and takes 10 off the width.
    // System drawing puts the custom cell back on the system rectangle.
    const Case cases[] = {
        {"plain", false, false, system.translated(0, 1), system},
        {"title picture", true, false, QRectF(12 + 7, system.y(), system.width() - 10, system.height()),
         QRectF(12 + 7, system.y(), system.width() - 10, system.height())},
        {"system drawing", true, true, system, QRectF(19, system.y(), system.width() - 10, system.height())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CustomPopUpButtonCell custom;
        MTPopUpButtonCell mt(combo);
        if (c.titleImage) {
            custom.setTitleImage(filled(12, 12, Qt::red));
            mt.setTitleImage(filled(12, 12, Qt::red));
        }
        // Only the custom cell gets the flag, so the expected rectangle of the other cell is the
        // same in the last two cases.
        custom.setUseSystemDraw(c.systemDraw);
        EXPECT_EQ(custom.titleRectForBounds(bounds), c.custom);
        EXPECT_EQ(mt.titleRectForBounds(bounds), c.mt);
    }
}

TEST(CustomPopUpButtonCell, PictureBeforeTheTitle)
{
    struct Case
    {
        bool titleImage;
        double frameHeight;
        QPoint topLeft;
    };
    // Offsets from the frame's origin. With a title picture the image goes 5 to the right at the
    // very top; without one it goes 10 to the right, and 3 down at height 28 but 2 down at height
    // 24.
    const Case cases[] = {{true, 28, {5, 0}}, {false, 28, {10, 3}}, {false, 24, {10, 2}}};
    for (const Case& c : cases) {
        CustomPopUpButtonCell cell;
        if (c.titleImage)
            cell.setTitleImage(filled(4, 4, Qt::red));
        QImage image = canvas(80, 50);
        QPainter painter(&image);
        // Starting at (10, 10) leaves room for the probes one pixel left of and above the picture;
        // from (0, 0) the upper one would fall off the canvas.
        const QPoint origin(10, 10);
        cell.drawImageWithFrame(painter, QRectF(origin, QSizeF(60, c.frameHeight)), filled(4, 4, Qt::red));
        painter.end();
        const QPoint topLeft = origin + c.topLeft;
        // A painted pixel with clear neighbours to the left and above fixes the picture's top left
        // corner exactly.
        EXPECT_TRUE(near(image.pixelColor(topLeft), Qt::red));
        EXPECT_EQ(image.pixelColor(topLeft - QPoint(1, 0)).alpha(), 0);
        EXPECT_EQ(image.pixelColor(topLeft - QPoint(0, 1)).alpha(), 0);
    }
}

TEST(CustomPopUpButton, TitleTakesTheTitleAttributesAndSystemDrawingDrawsNoPictures)
{
    CustomPopUpButton button;
    button.addItem(QStringLiteral("MMMMMMMM"));
    button.resize(160, 28);
    TextAttributes red;
    red.foregroundColor = QColor(Qt::red);
    button.cell().setTitleAttribute(red);
    // Counts clearly red pixels and not an exact shape, since glyph edges are blended and differ
    // between fonts. Clipping to the image keeps pixelColor within its bounds.
    auto count = [](const QImage& image, const QRectF& rectF) {
        const QRect rect = rectF.toRect() & image.rect();
        int n = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                n += image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).green() < 60;
        return n;
    };
    // Computed once, before system drawing is switched on, so both counts cover the same area.
    const QRectF titleRect = button.cell().titleRectForBounds(QRectF(button.rect()));
    EXPECT_GT(count(button.grab().toImage(), titleRect), 10);
    button.setUseSystemDraw(true);
    // The red title must be gone too, not just the pictures.
    EXPECT_EQ(count(button.grab().toImage(), titleRect), 0);
}

TEST(MTPopUpButton, EntriesTakeTitleAttributesAndTurnBlackWhileTheMenuIsOpen)
{
    MTPopUpButton button;
    button.addItems({QStringLiteral("One"), QStringLiteral("Two")});
    button.resize(160, 22);
    TextAttributes green;
    green.foregroundColor = QColor(Qt::green);
    button.cell().setTitleAttribute(green);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(button.cell().attributedTitle(i).attributesAt(0).foregroundColor, QColor(Qt::green));

    button.show();
    // The menu opens from a window that is really on screen, so wait for that first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    button.showPopup();
    // The colour changes for every entry, not just for the current one.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(button.cell().attributedTitle(i).attributesAt(0).foregroundColor, QColor(Qt::black));
    button.hidePopup();
    for (int i = 0; i < 2; ++i) {
        const TextAttributes attributes = button.cell().attributedTitle(i).attributesAt(0);
        // Closing the menu sets white at 12 pixels; it does not bring back the green given before
        // it was opened.
        EXPECT_EQ(attributes.foregroundColor, QColor(Qt::white));
        // Stops here if no font is set, because the next line dereferences the optional.
        ASSERT_TRUE(attributes.font.has_value());
        EXPECT_EQ(attributes.font->pixelSize(), 12);
    }
}

TEST(MTThreePartButton, ScaleToFitTitle)
{
    QWidget parent;
    // The parent deletes the button. As a child its position is taken as given, while a window
    // manager could move a top-level one.
    auto* button = new MTThreePartButton(&parent);
    const double textWidth = [&] {
        QFontMetricsF metrics(button->textFont());
        return metrics.horizontalAdvance(QStringLiteral("Convert all"));
    }();
    // Measured in the button's own font, so the expected widths hold for whatever font the system
    // provides.
    const int fit = static_cast<int>(std::ceil(textWidth));
    struct Case
    {
        int orientation;
        int gap;
        int width;
        int x;
    };
    // From a frame at x 100, 80 wide.
    const Case cases[] = {
        {0, 0, fit + 6, 100},
        {0, 10, fit + 20, 100},
        {1, 4, fit + 8, 100 - (fit + 8 - 80) / 2},
        {2, 3, fit + 6, 180 - (fit + 6)},
        {3, 3, 80, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        // Each case starts from the same frame, as the one before has changed it. The short title
        // is needed as well, because an empty one would stop the scaling.
        button->setGeometry(100, 10, 80, 24);
        button->setTitle(QStringLiteral("Go"));
        button->scaleToFitTitle(QStringLiteral("Convert all"), c.orientation, c.gap);
        EXPECT_NEAR(button->width(), c.width, 1);
        EXPECT_NEAR(button->x(), c.x, 1);
        EXPECT_EQ(button->y(), 10);
        EXPECT_EQ(button->title(), QStringLiteral("Convert all"));
    }
    // With an empty title nothing changes, not even the title.
    button->setGeometry(100, 10, 80, 24);
    button->setTitle(QString());
    button->scaleToFitTitle(QStringLiteral("Convert all"), 0, 0);
    EXPECT_EQ(button->geometry(), QRect(100, 10, 80, 24));
    EXPECT_TRUE(button->title().isEmpty());
}

TEST(MTThreePartButton, RendersPartsAtItsSizeAndShowsTheAlternateWhilePressed)
{
    MTThreePartButton button;
    EXPECT_EQ(button.textAlignment(), Qt::AlignHCenter);
    EXPECT_EQ(button.foreColor(), QColor(Qt::white));
    EXPECT_EQ(button.textFont().pixelSize(), 13);
    button.resize(90, 24);
    button.setHeadImg(filled(6, 24, Qt::red), filled(2, 24, Qt::green), filled(6, 24, Qt::blue));
    button.setAlterHead(filled(6, 24, Qt::yellow), filled(2, 24, Qt::cyan), filled(6, 24, Qt::magenta));
    // The three parts are joined into one picture at the button's size at the time of the call, so
    // the button has to be resized before the pictures are set.
    EXPECT_EQ(button.normalImage().deviceIndependentSize(), QSizeF(90, 24));
    button.resize(200, 24); // the pictures keep the size they were made at
    EXPECT_EQ(button.normalImage().deviceIndependentSize(), QSizeF(90, 24));
    // Back to the size of the joined picture, so that the samples at x 2, 45 and 87 fall in the
    // head, the body and the tail.
    button.resize(90, 24);

    QImage normal = button.grab().toImage();
    EXPECT_TRUE(near(normal.pixelColor(2, 12), Qt::red));
    EXPECT_TRUE(near(normal.pixelColor(45, 2), Qt::green));
    EXPECT_TRUE(near(normal.pixelColor(87, 12), Qt::blue));
    // Puts the button in its pressed look without sending a mouse event.
    button.setDown(true);
    QImage pressed = button.grab().toImage();
    EXPECT_TRUE(near(pressed.pixelColor(2, 12), Qt::yellow));
    EXPECT_TRUE(near(pressed.pixelColor(87, 12), Qt::magenta));
}

TEST(MGComboBoxCell, ArrowAndInteriorRectangles)
{
    UIManager::initialize();
    const QRectF frame(0, 0, 150, 26);
    MGComboBoxCell cell;
    for (auto state :
         {MGComboBoxCell::State::Normal, MGComboBoxCell::State::Pressed, MGComboBoxCell::State::Disabled}) {
        const QSizeF arrow = SlicesManager::defaultManager()
                                 .sliceNamed(MGComboBoxCell::arrowSliceName(state), "MainSlice", 1.0)
                                 .deviceIndependentSize();
        // A missing slice would have an empty size, and the rectangles below would then prove
        // little.
        ASSERT_FALSE(arrow.isEmpty());
        // Set 5 in from the right and centred in height: a 20 x 10 arrow would sit at (125, 8).
        const QRectF expected(150 - 5 - arrow.width(), (26 - arrow.height()) / 2, arrow.width(),
                              arrow.height());
        EXPECT_EQ(cell.arrowRect(frame, state), expected);
        // The interior runs from the left edge to the arrow. It keeps the full height of 26 but
        // starts 2 down, so it reaches 2 below the frame.
        EXPECT_EQ(cell.interiorRect(frame, state), QRectF(0, 2, expected.x(), 26));
    }
}

TEST(MGComboBox, DrawsTheStateSlicesShowsNoFocusRingAndHasADarkList)
{
    MGComboBox combo;
    combo.addItems({QStringLiteral("720 x 480"), QStringLiteral("720 x 576")});
    combo.resize(150, 26);
    // The arrow's region matches the state's slices composed by hand: the
    // background three-part over the frame, the arrow 5 points in from the right.
    struct Case
    {
        bool enabled;
        const char* background;
        const char* arrow;
    };
    for (const Case& c : {Case{true, "Slice-picture-613_", "Slice-picture-296_"},
                          Case{false, "Slice-picture-613_", "Slice-PullDownArrow03"}}) {
        combo.setEnabled(c.enabled);
        const QSizeF arrow =
            SlicesManager::defaultManager().sliceNamed(c.arrow, "MainSlice", 1.0).deviceIndependentSize();
        const QRectF arrowRect(150 - 5 - arrow.width(), (26 - arrow.height()) / 2, arrow.width(),
                               arrow.height());
        // Drawn in the same order as the control is expected to draw, background first and arrow
        // on top, because the arrow's soft edges blend with what lies beneath.
        QImage expected = canvas(150, 26);
        QPainter painter(&expected);
        CellDrawing::drawSlice(painter, QRectF(0, 0, 150, 26), c.background, "MainSlice", 1);
        CellDrawing::drawSlice(painter, arrowRect, c.arrow, "MainSlice", 0);
        painter.end();
        const QImage picture = combo.grab().toImage();
        const QRect region = arrowRect.toRect();
        // Only the arrow's area is compared, since text and editor cover other parts. Counting the
        // mismatches gives one failure for each state and not one for each pixel.
        int differing = 0;
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x)
                differing += !near(picture.pixelColor(x, y), expected.pixelColor(x, y), 4);
        EXPECT_EQ(differing, 0) << c.arrow;
    }
    // The last case left the box disabled, and the state decides the arrow's size and so the
    // interior.
    combo.setEnabled(true);
    EXPECT_EQ(combo.lineEdit()->geometry(),
              combo.cell().interiorRect(QRectF(combo.rect()), combo.state()).toRect());

    {
        // Placed on a panel with its own palette, the editor stays clear
        // over the skin and inside the interior.
        QWidget ground;
        QPalette panel = ground.palette();
        panel.setColor(QPalette::Window, Qt::darkGray);
        ground.setPalette(panel);
        ground.resize(180, 40);
        auto* placed = new MGComboBox;
        // The box gets its item before its parent, so the panel's palette reaches an editor that
        // already exists.
        placed->addItem(QStringLiteral("abc"));
        placed->setParent(&ground);
        placed->setGeometry(8, 8, 150, 26);
        QImage image = canvas(180, 40);
        ground.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_EQ(placed->lineEdit()->geometry(),
                  placed->cell().interiorRect(QRectF(0, 0, 150, 26), placed->state()).toRect());
        // The bare skin without an editor is the reference: an editor that filled its own
        // background would cover it and the colours would differ.
        QImage skin = canvas(150, 26);
        QPainter painter(&skin);
        placed->cell().drawWithFrame(painter, QRectF(0, 0, 150, 26), placed->state());
        painter.end();
        // The point (100, 13) of the box lies at (108, 21) on the panel, to the right of the short
        // text.
        EXPECT_TRUE(near(image.pixelColor(8 + 100, 8 + 13), skin.pixelColor(100, 13)));
    }
    const QImage unfocused = combo.grab().toImage();
    ASSERT_TRUE(focusFromKeyboard(combo));
    const QImage focused = combo.grab().toImage();
    // Points close to the left, top and bottom right edges, where a focus ring would show.
    for (const QPoint& edge : {QPoint(1, 13), QPoint(75, 1), QPoint(148, 24)})
        EXPECT_EQ(focused.pixelColor(edge), unfocused.pixelColor(edge));

    EXPECT_EQ(combo.dropDownMenuBGColor(), QColor(70, 66, 67));
    combo.showPopup();
    QWidget* list = combo.view()->viewport();
    const QPoint clear(list->width() - 3, list->height() - 3); // the last row's end, unselected
    EXPECT_TRUE(near(list->grab().toImage().pixelColor(clear), QColor(70, 66, 67)));
    // The open list must take the new colour at once, without being closed and shown again.
    combo.setDropDownMenuBGColor(Qt::darkBlue);
    EXPECT_TRUE(near(list->grab().toImage().pixelColor(clear), QColor(Qt::darkBlue)));
    combo.hidePopup();
}

TEST(MGComboBox, ListScrollerIsKnobOnlyOnTheDarkColourAndFollowsTheList)
{
    MGComboBox combo;
    // Enough rows that the open list has to scroll; otherwise no scroller would be shown.
    for (int i = 0; i < 40; ++i)
        combo.addItem(QString::number(i));
    combo.resize(150, 26);
    combo.setDropDownMenuBGColor(Qt::darkBlue); // the table's colour only
    auto* scroller = qobject_cast<KnobOnlyScroller*>(combo.view()->verticalScrollBar());
    ASSERT_TRUE(scroller);
    EXPECT_EQ(scroller->backgroundColor(), QColor(70, 66, 67));

    combo.showPopup();
    ASSERT_TRUE(scroller->isVisible());
    const QImage image = scroller->grab().toImage();
    // The middle of the place where the style puts the line-up arrow; finding only the background
    // there shows that no arrow is drawn.
    const QPoint arrow = scroller->rectForPart(QStyle::SC_ScrollBarSubLine).center().toPoint();
    EXPECT_TRUE(near(image.pixelColor(arrow), QColor(70, 66, 67)));
    // The view scrolls through the scroller it shows.
    combo.view()->scrollToBottom();
    // Checked first, because with a maximum of 0 the next comparison would hold without any
    // scrolling.
    EXPECT_GT(scroller->maximum(), 0);
    EXPECT_EQ(scroller->value(), scroller->maximum());
    combo.hidePopup();
}

TEST(MGTokenTextField, BackgroundOnlyWithBothNamesAndNoFocusRingInStyleOne)
{
    MGTokenTextField field;
    EXPECT_EQ(field.cell().drawMode(), 2);
    EXPECT_EQ(field.cell().style(), 1u);
    EXPECT_FALSE(field.cell().drawsBackground());
    field.setText(QStringLiteral("MMMM; WWWW"));
    field.resize(160, 24);
    // Counts opaque dark pixels. The canvas starts out transparent, so anything unpainted is left
    // out.
    auto textPixels = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y).alpha() > 200 && image.pixelColor(x, y).red() < 120;
        return n;
    };
    auto render = [&] {
        QImage image = canvas(160, 24);
        field.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    field.cell().setNormalBGImageSliceName(QStringLiteral("normal"));
    // The slice name alone must not bring up a background, yet the text still has to be drawn.
    QImage bare = render(); // no image name
    EXPECT_EQ(bare.pixelColor(150, 2).alpha(), 0);
    EXPECT_GT(textPixels(bare), 20);

    // Now both names are set. The draw mode changes from its default of 2 to 0 as well, so the
    // skin is checked in that mode.
    field.cell().setImageName(testImageName());
    field.cell().setDrawMode(0);
    QImage skinned = render();
    EXPECT_TRUE(near(skinned.pixelColor(150, 2), normalColor()));

    ASSERT_TRUE(focusFromKeyboard(field));
    for (quint64 style : {1u, 0u}) {
        field.cell().setStyleLink(style);
        EXPECT_EQ(field.cell().style(), style);
        // Samples the middle of the top edge with a wide tolerance, as a ring may be blended with
        // what is under it.
        const bool ring = near(field.grab().toImage().pixelColor(80, 0), CellDrawing::accentColor(), 40);
        // The field keeps its focus through both rounds, so only the style can make the
        // difference: 1 hides the ring and 0 shows it.
        EXPECT_EQ(ring, style != 1) << style;
    }
}
