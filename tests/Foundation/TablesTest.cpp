// The header painter and the table cells drawn into pictures in the tables'
// own numbers, and the custom table driven by real mouse and key events:
// selection, playing marker, empty picture, right clicks, check boxes, row
// buttons, hover, drag pictures, reports to the external delegate.

#include "Foundation/HXCustomTableView.h"
#include "Foundation/HXTableViewHeaderCell.h"
#include "Foundation/HXTableViewLineCell.h"
#include "Foundation/ImageAndTextCell.h"
#include "Foundation/TGOperationCell.h"
#include "Foundation/TableCellDelegates.h"
#include "Foundation/TableViewCheckCell.h"
#include "Foundation/UIManager.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <memory>

namespace {

// A new QImage has undefined pixels, so it is filled before use. Comparisons of whole pictures
// depend on this known ground.
QImage blank(int width, int height, const QColor& ground = Qt::transparent)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(ground);
    return image;
}

// Grabs the viewport and not the whole view, so that points in the picture match visualRect(),
// which leaves the header out.
QImage viewportPicture(QAbstractItemView& view)
{
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Whether the picture holds the slice's own pixels with its top left at the point.
bool showsAt(const QImage& picture, const QPixmap& slice, const QPoint& at)
{
    // Both sides are brought to one format, because QImage compares unequal across formats. A null
    // slice is refused first, so that a name without artwork cannot pass for a match.
    const QImage art = slice.toImage().convertToFormat(QImage::Format_ARGB32);
    return !art.isNull() && picture.copy(QRect(at, art.size())).convertToFormat(QImage::Format_ARGB32) == art;
}

} // namespace

// --- header cell -----------------------------------------------------------

TEST(HXTableViewHeaderCell, DividerAndLineStylesPaintTheirParts)
{
    const QRectF frame(0, 0, 80, 32);
    struct Case
    {
        bool divider;
        bool highlighted;
        bool top;
        bool bottom;
        QColor middle;     // at (40, 16)
        QColor divideAt;   // at (79, 16)
        QColor topEdge;    // at (40, 0)
        QColor bottomEdge; // at (40, 31)
    };
    const QColor grey(245, 245, 245), dark(53, 50, 50), pressed(221, 221, 221);
    const QColor none(Qt::transparent);
    // With a divider the right column is white, the lowest row stays unpainted, and the top line
    // flag brings no dark line. Without one the fill covers the whole frame and the dark edges
    // follow the two flags. Pressing changes the fill in the divider style alone.
    const Case cases[] = {
        {true, false, true, false, grey, Qt::white, grey, none},
        {true, true, true, false, pressed, Qt::white, pressed, none},
        {false, false, true, true, grey, grey, dark, dark},
        {false, true, false, false, grey, grey, grey, grey}, // pressing changes nothing
    };
    for (const Case& c : cases) {
        HXTableViewHeaderCell cell;
        cell.setDrawDivider(c.divider);
        cell.setDrawTopLine(c.top);
        cell.setDrawBottomLine(c.bottom);
        QImage image = blank(80, 32);
        QPainter painter(&image);
        cell.drawWithFrame(frame, painter, c.highlighted);
        painter.end();
        // Allows one step per colour channel for rounding while painting. Alpha has to match
        // exactly, since it tells an unpainted pixel from a painted one.
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
                   std::abs(a.blue() - b.blue()) <= 1 && a.alpha() == b.alpha();
        };
        // Names the case in each failure below, which would otherwise show the same source line
        // for all of them.
        SCOPED_TRACE(testing::Message() << "divider " << c.divider << " highlighted " << c.highlighted);
        EXPECT_TRUE(near(image.pixelColor(40, 16), c.middle))
            << image.pixelColor(40, 16).name().toStdString();
        EXPECT_TRUE(near(image.pixelColor(79, 16), c.divideAt));
        EXPECT_TRUE(near(image.pixelColor(40, 0), c.topEdge));
        EXPECT_TRUE(near(image.pixelColor(40, 31), c.bottomEdge));
    }
}

TEST(HXTableViewHeaderCell, TitleRectangleMovesByTheMarginWithoutNarrowing)
{
    HXTableViewHeaderCell cell(QStringLiteral("Name"));
    const QRectF frame(100, 0, 80, 32);
    const QRectF plain = cell.titleRectForFrame(frame, 14);
    // The 14-point line is centred in 29 points, 3 less than the frame's height, which puts it at
    // y 7.5. With the margin of 12 the rectangle keeps its width of 80 and so ends at 192, beyond
    // the frame's right edge at 180.
    EXPECT_EQ(plain, QRectF(100, (29 - 14) * 0.5, 80, 29));
    cell.setHeadTextMarginLeft(12);
    EXPECT_EQ(cell.titleRectForFrame(frame, 14), plain.translated(12, 0));
}

TEST(HXTableViewHeaderCell, EmptyTitleDrawsNoTextButTheImage)
{
    const auto draw = [](const QString& title, const QPixmap& image) {
        HXTableViewHeaderCell cell(title);
        cell.setHeadImage(image);
        QImage picture = blank(80, 32);
        QPainter painter(&picture);
        cell.drawWithFrame(QRectF(0, 0, 80, 32), painter);
        return picture;
    };
    // Comparing with a header that has no title shows whether text was drawn, without relying on
    // how the font looks.
    const QImage empty = draw(QString(), QPixmap());
    EXPECT_EQ(empty, draw(QStringLiteral(" "), QPixmap())); // a blank title adds nothing either
    EXPECT_NE(empty, draw(QStringLiteral("Name"), QPixmap()));
    QPixmap dot(10, 10);
    dot.fill(Qt::red);
    const QImage withImage = draw(QString(), dot);
    // Centred in the 31-point remainder: x 35, y 10.5 (rounded by the painter).
    EXPECT_EQ(withImage.pixelColor(40, 15), QColor(Qt::red));
    // (80 - 10) / 2 = 35 is the first column of the dot, so x 34 still shows the ground of the
    // header.
    EXPECT_EQ(withImage.pixelColor(34, 15), QColor(245, 245, 245));
}

TEST(HXTableViewHeaderCell, SortArrowsComeFromMainSlice)
{
    HXTableViewHeaderCell cell;
    const QRectF frame(0, 0, 80, 32);
    for (bool ascending : {true, false}) {
        const QString name = ascending ? "RedArrow_Btn_Normal_" : "IncArrow_Btn_Normal_";
        EXPECT_EQ(HXTableViewHeaderCell::sortIndicatorSliceName(ascending), name);
        QImage picture = blank(80, 32);
        QPainter painter(&picture);
        cell.drawSortIndicatorWithFrame(frame, painter, ascending);
        painter.end();
        // The header is drawn on a transparent ground, so the slice's see-through pixels match as
        // well. Taking the place from sortIndicatorRectForBounds() checks that drawing and
        // geometry agree.
        EXPECT_TRUE(showsAt(picture, UIManager::sliceNamedInMain(name),
                            HXTableViewHeaderCell::sortIndicatorRectForBounds(frame).topLeft().toPoint()));
    }
}

// --- cells -----------------------------------------------------------------

TEST(TableViewCheckCell, DrawsTheStateSliceCentredUnlessHidden)
{
    struct Case
    {
        bool mg;
        int state;
        bool enabled;
        bool hidden;
        const char* slice; // nullptr: nothing drawn
    };
    // The mixed state shares the slice of the on state. A disabled cell keeps its slice too and
    // differs in opacity alone.
    const Case cases[] = {
        {false, TableViewCheckCell::NSOnState, true, false, "Slice-picture-113_"},
        {false, TableViewCheckCell::NSMixedState, true, false, "Slice-picture-113_"},
        {false, TableViewCheckCell::NSOffState, true, false, "Slice-picture-109_"},
        {false, TableViewCheckCell::NSOnState, false, false, "Slice-picture-113_"},
        {true, TableViewCheckCell::NSOnState, true, false, "Slice-picture-121_"},
        {true, TableViewCheckCell::NSOffState, true, false, "Slice-picture-119_"},
        {false, TableViewCheckCell::NSOnState, true, true, nullptr},
    };
    for (const Case& c : cases) {
        // Both kinds are drawn through the base class pointer, the type that CheckCellDelegate is
        // given in the table fixture below.
        std::unique_ptr<TableViewCheckCell> cell =
            c.mg ? std::make_unique<MGTableViewCheckCell>() : std::make_unique<TableViewCheckCell>();
        cell->setState(c.state);
        cell->setEnabled(c.enabled);
        cell->setHidden(c.hidden);
        QImage picture = blank(41, 25);
        QPainter painter(&picture);
        cell->drawWithFrame(QRectF(0, 0, 41, 25), painter);
        painter.end();
        SCOPED_TRACE(c.slice ? c.slice : "hidden");
        if (!c.slice) {
            EXPECT_EQ(picture, blank(41, 25));
            continue;
        }
        const QPixmap slice = UIManager::sliceNamedInMain(c.slice);
        // The offsets 12 and 4 hold for a slice of 16 by 16 points. The size is asked for in
        // device-independent units, so artwork of a higher resolution passes as well.
        ASSERT_EQ(slice.deviceIndependentSize(), QSizeF(16, 16));
        // (41 - 16) / 2 = 12.5 and (25 - 16) / 2 = 4.5 are cut to 12 and 4.
        QImage expected = blank(41, 25);
        QPainter reference(&expected);
        // The expected picture goes through the same kind of painter, so blending and rounding
        // come out alike and the two can be compared exactly. Disabled cells are drawn at half
        // opacity.
        reference.setOpacity(c.enabled ? 1.0 : 0.5);
        reference.drawPixmap(QPointF(12, 4), slice);
        reference.end();
        EXPECT_EQ(picture, expected);
    }
}

TEST(TableViewCheckCell, HitTestingAndCopies)
{
    TableViewCheckCell cell;
    const QRectF frame(10, 10, 20, 20);
    EXPECT_EQ(cell.hitTest(QPointF(15, 15), frame), 0x10004);
    EXPECT_EQ(cell.hitTest(QPointF(5, 5), frame), 0);
    cell.setHidden(true);
    // Hiding stops the drawing but not the hit testing: a point inside still counts as content and
    // as trackable. Whoever handles clicks has to look at hidden() as well.
    EXPECT_EQ(cell.hitTest(QPointF(15, 15), frame), TableCellHit::ContentArea | TableCellHit::TrackableArea);
    // The copy constructor does not take the hidden flag over, so a copy of a hidden cell has to
    // be hidden again.
    const TableViewCheckCell copy = cell;
    EXPECT_FALSE(copy.hidden());
    EXPECT_FALSE(MGTableViewCheckCell().clone()->hidden());
}

TEST(TGOperationCell, SliceChoiceAndTracking)
{
    struct Case
    {
        bool enabled, over, down;
        QString disable;
        QString expected;
    };
    // While enabled, the pointer being over the picture takes precedence over the button being
    // down. A disabled cell disregards both and uses its own slice name if it has one, else the
    // normal slice.
    const Case cases[] = {
        {true, false, false, {}, "slice-775_"},  {true, true, true, {}, "slice-776_"},
        {true, false, true, {}, "slice-777_"},   {false, true, true, {}, "slice-775_"},
        {false, false, false, "x-off", "x-off"},
    };
    for (const Case& c : cases) {
        TGOperationCell cell;
        cell.setEnabled(c.enabled);
        cell.setMouseOver(c.over);
        cell.setMouseDown(c.down);
        cell.setDisableSliceName(c.disable);
        EXPECT_EQ(cell.currentSliceName(), c.expected);
    }

    TGOperationCell cell;
    // A new cell starts hidden, so it has to be shown explicitly.
    EXPECT_TRUE(cell.isHidden());
    const QRectF frame(0, 40, 60, 26);
    // The picture sits 5 points in from the left and is centred in height: 40 + (26 - 16) / 2 =
    // 45.
    EXPECT_EQ(cell.imageRectForFrame(frame), QRectF(5, 45, 16, 16));
    // x 10 lies on the picture, which spans 5 to 21. x 40 is inside the frame but beside it, which
    // gives a different code.
    EXPECT_EQ(cell.hitTest(QPointF(10, 50), frame), 5);
    EXPECT_EQ(cell.hitTest(QPointF(40, 50), frame), 1);
    // Entered during the drag and left again before the release: still acts.
    cell.continueTracking(QPointF(40, 50), frame);
    EXPECT_FALSE(cell.mouseDown());
    cell.continueTracking(QPointF(10, 50), frame);
    cell.continueTracking(QPointF(50, 50), frame);
    // Asking also resets: the second endTracking() answers false, because no drag has touched the
    // picture since.
    EXPECT_TRUE(cell.endTracking());
    EXPECT_FALSE(cell.mouseDown());
    EXPECT_FALSE(cell.endTracking());
}

TEST(ImageAndTextCell, FramesOfBothLayouts)
{
    ImageAndTextCell cell;
    QPixmap image(16, 16);
    cell.setImage(image);
    struct Case
    {
        bool category;
        QRectF frame, image, animate, text;
    };
    // In the plain layout the image ends 8 points before the right edge (176 + 16 = 192 of 200)
    // and the text 34 before it, at 166. In the category layout the image moves to 2 points from
    // the left, and the text runs from 36 to the edge: 36 + 164 = 200.
    const Case cases[] = {
        {false, {0, 0, 200, 20}, {176, 0, 16, 20}, {176, 0, 16, 20}, {0, 0, 166, 20}},
        {true, {0, 0, 200, 20}, {2, 0, 16, 20}, {128, 0, 16, 20}, {36, 0, 164, 20}},
        // Off x 0 the category text still ends at the frame's right edge.
        {true, {40, 10, 200, 20}, {42, 10, 16, 20}, {168, 10, 16, 20}, {76, 10, 164, 20}},
    };
    for (const Case& c : cases) {
        // One cell serves all cases, so the frames must follow from the flag and the frame passed
        // in, with nothing left over from the case before.
        cell.setIsCategory(c.category);
        EXPECT_EQ(cell.ImageCellFrame(c.frame), c.image);
        EXPECT_EQ(cell.AnimateCellFrame(c.frame), c.animate);
        EXPECT_EQ(cell.textFieldCellFrame(c.frame), c.text);
        EXPECT_EQ(cell.textFieldCellFrame(c.frame).right(), c.frame.right() - (c.category ? 0 : 34));
    }
}

TEST(HXTableViewTokenCell, TokenIsAtLeastFiftyWideAndTextCentred)
{
    const QRectF title(2, 0, 120, 24);
    // The width is the larger of 50 and the text's, so 30 becomes 50 while 80 stays. y is (24 -
    // 14) / 2 = 5, and the token is 4 points higher than the text.
    EXPECT_EQ(HXTableViewTokenCell::tokenRect(title, QSizeF(30, 14)), QRectF(2, 5, 50, 18));
    EXPECT_EQ(HXTableViewTokenCell::tokenRect(title, QSizeF(80, 14)), QRectF(2, 5, 80, 18));
    // With false the text is centred in the token: 2 + (50 - 30) / 2 = 12. With true it is centred
    // in the whole title rectangle: 2 + (120 - 30) / 2 = 47.
    EXPECT_EQ(HXTableViewTokenCell::textRect(title, QSizeF(30, 14), false), QRectF(12, 5, 30, 14));
    EXPECT_EQ(HXTableViewTokenCell::textRect(title, QSizeF(30, 14), true), QRectF(47, 5, 30, 14));

    HXTableViewTokenCell cell;
    QImage picture = blank(124, 24);
    QPainter painter(&picture);
    // Without text not even the token of minimum width is drawn.
    cell.drawWithFrame(QRectF(0, 0, 124, 24), painter, QString());
    painter.end();
    EXPECT_EQ(picture, blank(124, 24));
}

// --- the table -------------------------------------------------------------

namespace {

// Notes down what the table reports and supplies the pictures it asks for. rowView and several
// start out empty, so a test that sets neither gives the table nothing to drag. The table gets a
// bare pointer to rowView, which stays owned here.
struct Reports : CustomTableViewDelegate
{
    QList<qint64> clicked, doubleClicked;
    QList<QList<int>> deleted;
    int wheels = 0;
    QPixmap several;
    std::unique_ptr<QWidget> rowView;

    void didClickedRow(HXCustomTableView*, qint64 row) override { clicked.append(row); }
    void doubleClickRow(HXCustomTableView*, qint64 row) override { doubleClicked.append(row); }
    void willDeleteRowsAtIndexes(HXCustomTableView*, const QList<int>& rows) override
    {
        deleted.append(rows);
    }
    void scrollWheel(HXCustomTableView*, QWheelEvent*) override { ++wheels; }
    QWidget* itemViewAtIndex(HXCustomTableView*, int) override { return rowView.get(); }
    QPixmap dragImageForRowsWithIndexes(HXCustomTableView*, const QList<int>&) override { return several; }
};

// A table of rows 20 high: a check-box column, a name and a row button.
struct TableFixture
{
    QStandardItemModel model;
    HXCustomTableView table;
    Reports reports;

    explicit TableFixture(int rows)
    {
        model.setColumnCount(3);
        model.setHorizontalHeaderLabels({QString(), QStringLiteral("Name"), QString()});
        // The identifier that header settings refer to. The header tests below find the column by
        // it, not by its title.
        model.setHeaderData(1, Qt::Horizontal, QStringLiteral("cloud"), TableRoles::ColumnIdentifierRole);
        for (int row = 0; row < rows; ++row) {
            auto* check = new QStandardItem;
            check->setCheckable(true);
            check->setCheckState(Qt::Unchecked);
            auto* button = new QStandardItem;
            button->setData(false, TableRoles::CellHiddenRole);
            model.appendRow({check, new QStandardItem(QStringLiteral("Row %1").arg(row)), button});
        }
        table.setModel(&model);
        table.setItemDelegateForColumn(0,
                                       new CheckCellDelegate(std::make_unique<TableViewCheckCell>(), &table));
        table.setItemDelegateForColumn(2, new OperationCellDelegate({}, &table));
        table.setExtenalDelegate(&reports);
        table.resize(300, 200);
        // Tests that look at single pixels rely on these widths: x 4 and 12 fall in the check-box
        // column, x 100 in the name column, and x 280 beyond both, since 30 + 200 = 230.
        table.header()->resizeSection(0, 30);
        table.header()->resizeSection(1, 200);
        table.show();
        // Geometry, grabbed pictures and mouse events need a window that is laid out and on
        // screen. A constructor cannot use gtest's fatal assertions, hence EXPECT.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&table));
    }
    // Members are destroyed in reverse order, so reports goes before the table. Without this the
    // table would hold a dangling delegate during its own destruction.
    ~TableFixture() { table.setExtenalDelegate(nullptr); }

    QPoint centreOf(int row, int column) const { return table.visualRect(model.index(row, column)).center(); }
    void click(int row, int column, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(table.viewport(), button, {}, centreOf(row, column));
    }
    // Builds the events by hand, so that a drag can carry its held button. The second button
    // argument is the state after the event: the button is down for a press or a drag, and nothing
    // is held after a release or in a plain move. sendEvent() delivers before it returns, so the
    // effect can be checked on the next line.
    void send(QEvent::Type type, const QPoint& at, Qt::MouseButton button = Qt::NoButton)
    {
        QMouseEvent event(type, at, table.viewport()->mapToGlobal(at), button,
                          type == QEvent::MouseButtonRelease || button == Qt::NoButton ? Qt::NoButton
                                                                                       : button,
                          Qt::NoModifier);
        QApplication::sendEvent(table.viewport(), &event);
    }
};

} // namespace

TEST(HXCustomTableView, EmptyTableShowsItsPictureCentredAndNothingElse)
{
    TableFixture fixture(0);
    QPixmap picture(40, 30);
    picture.fill(Qt::red);
    fixture.table.setEmptyRowImage(picture);
    const QImage image = viewportPicture(fixture.table);
    const QRect centred(QPoint((image.width() - 40) / 2, (image.height() - 30) / 2), QSize(40, 30));
    // Goes over each pixel, so that a stray grid line, focus frame or row background would be
    // noticed. ASSERT stops at the first wrong pixel instead of reporting thousands.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor expected = centred.contains(x, y) ? QColor(Qt::red) : QColor(Qt::white);
            ASSERT_EQ(image.pixelColor(x, y), expected) << x << "," << y;
        }
    }
}

TEST(HXCustomTableView, PlayingMarkerOnlyForRowsThatExist)
{
    TableFixture fixture(3);
    const QColor marker(137, 209, 1);
    fixture.table.setFocus(); // the current row shows nothing of its own
    // -1 and 3 lie outside the three rows. The comparison with playIndex is then false for each
    // row, so one check covers both marked and unmarked rows.
    for (qint64 playIndex : {-1LL, 0LL, 2LL, 3LL}) {
        fixture.table.setPlayIndex(playIndex);
        const QImage image = viewportPicture(fixture.table);
        for (int row = 0; row < 3; ++row) {
            // One pixel below the row's top and 4 in from the left is within the marker. The point
            // at x 12 must be free of it, which limits the marker to a narrow strip at the left.
            const QPoint at(4, fixture.table.visualRect(fixture.model.index(row, 0)).top() + 1);
            EXPECT_EQ(image.pixelColor(at) == marker, row == playIndex)
                << "play " << playIndex << " row " << row;
            EXPECT_NE(image.pixelColor(QPoint(12, at.y())), marker);
        }
    }
    // Selected rows are filled with the highlight colour.
    fixture.table.setPlayIndex(-1);
    fixture.table.selectRows({1});
    const QImage image = viewportPicture(fixture.table);
    // x 280 is in the button column, clear of the text and of the button's picture, so the plain
    // row fill shows there.
    EXPECT_EQ(image.pixelColor(280, fixture.centreOf(1, 0).y()), QColor(217, 219, 223));
    EXPECT_EQ(image.pixelColor(280, fixture.centreOf(0, 0).y()), QColor(Qt::white));
}

TEST(HXCustomTableView, RightClickSelectsTheClickedRowFirst)
{
    struct Case
    {
        QList<int> before;
        int clicked; // -1: below every row
        QList<int> after;
        bool notified;
    };
    const Case cases[] = {
        {{1}, 1, {1}, true},        // the one selected row: unchanged, but told
        {{0, 1, 2}, 3, {3}, true},  // outside a multiple selection: only it
        {{0, 2}, 2, {0, 2}, false}, // inside a multiple selection: nothing changes
        {{}, 0, {0}, true},         {{1, 2}, -1, {1, 2}, false}, // outside every row: left alone
    };
    for (const Case& c : cases) {
        // A new table for each case, so that no selection or current row is carried over.
        TableFixture fixture(5);
        fixture.table.selectRows(c.before);
        // Created after selectRows(), so that signals from setting up the selection are not
        // counted.
        QSignalSpy changes(&fixture.table, &HXCustomTableView::selectionDidChange);
        // Five rows of 20 end at y 100, so y 180 is below the last of them.
        const QPoint at = c.clicked >= 0 ? fixture.centreOf(c.clicked, 1) : QPoint(100, 180);
        QTest::mouseClick(fixture.table.viewport(), Qt::RightButton, {}, at);
        EXPECT_EQ(fixture.table.selectedRows(), c.after) << "clicked " << c.clicked;
        // Asks whether there was a signal, not how many, since a change of selection may be told
        // in several steps.
        EXPECT_EQ(!changes.isEmpty(), c.notified) << "clicked " << c.clicked;
        // Right clicks do not count as clicks for the delegate.
        EXPECT_TRUE(fixture.reports.clicked.isEmpty());
    }
}

TEST(HXCustomTableView, CheckBoxesToggleTheirRowsInAMultipleSelection)
{
    TableFixture fixture(4);
    fixture.table.selectRows({0});
    fixture.click(2, 0);
    EXPECT_EQ(fixture.table.selectedRows(), QList<int>({0, 2}));
    EXPECT_EQ(fixture.model.item(2, 0)->checkState(), Qt::Checked);
    fixture.click(3, 0);
    EXPECT_EQ(fixture.table.selectedRows(), QList<int>({0, 2, 3}));
    // A second click on the same box takes the row out of the selection again and clears its
    // value. Rows 0 and 3 keep their state.
    fixture.click(2, 0);
    EXPECT_EQ(fixture.table.selectedRows(), QList<int>({0, 3}));
    EXPECT_EQ(fixture.model.item(2, 0)->checkState(), Qt::Unchecked);
    // Each toggle is reported as a click too, including the one that deselects.
    EXPECT_EQ(fixture.reports.clicked, QList<qint64>({2, 3, 2}));

    // A plain click elsewhere selects only its row; a hidden box is a plain cell.
    fixture.click(1, 1);
    EXPECT_EQ(fixture.table.selectedRows(), QList<int>({1}));
    fixture.model.item(3, 0)->setData(true, TableRoles::CellHiddenRole);
    fixture.click(3, 0);
    EXPECT_EQ(fixture.table.selectedRows(), QList<int>({3}));
    EXPECT_EQ(fixture.model.item(3, 0)->checkState(), Qt::Checked); // unchanged since the last toggle

    // One row at a time: the box changes its value only.
    fixture.table.setSelectionMode(QAbstractItemView::SingleSelection);
    fixture.click(0, 0);
    EXPECT_EQ(fixture.table.selectedRows(), QList<int>({0}));
    // Row 0 was selected from code at the start, which left its box unchecked, so a single click
    // gives Checked.
    EXPECT_EQ(fixture.model.item(0, 0)->checkState(), Qt::Checked);
}

TEST(HXCustomTableView, KeysArrowsAreInertDeleteIsReported)
{
    TableFixture fixture(4);
    fixture.table.setFocus();
    // Makes row 1 current, so that the loop can see whether a key moves the current row as well as
    // the selection.
    fixture.click(1, 1);
    fixture.table.selectRows({1, 2});
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown, Qt::Key_A}) {
        QTest::keyClick(&fixture.table, key);
        EXPECT_EQ(fixture.table.selectedRows(), QList<int>({1, 2})) << key;
        EXPECT_EQ(fixture.table.currentIndex().row(), 1) << key;
    }
    EXPECT_TRUE(fixture.reports.deleted.isEmpty());
    // The table reports the wish to delete but removes nothing itself. Rows 1 and 2 are still
    // there and selected for the second key, which is why they are reported twice.
    QTest::keyClick(&fixture.table, Qt::Key_Delete);
    QTest::keyClick(&fixture.table, Qt::Key_Backspace);
    EXPECT_EQ(fixture.reports.deleted, QList<QList<int>>({{1, 2}, {1, 2}}));
}

TEST(HXCustomTableView, ClicksDoubleClicksAndWheelAreReported)
{
    TableFixture fixture(3);
    fixture.click(2, 1);
    QTest::mouseDClick(fixture.table.viewport(), Qt::LeftButton, {}, fixture.centreOf(1, 1));
    // Three rows end at y 60, so this hits none. It is reported all the same, with -1, and a
    // delegate has to expect that value.
    QTest::mouseDClick(fixture.table.viewport(), Qt::LeftButton, {}, QPoint(100, 180));
    EXPECT_EQ(fixture.reports.doubleClicked, QList<qint64>({1, -1}));
    // Looks at the first entry alone, because mouseDClick() also sends presses and releases that
    // may add clicks.
    EXPECT_EQ(fixture.reports.clicked.first(), 2);
    // An angle of -120 is one notch of a common mouse wheel, turned towards the user.
    QWheelEvent wheel(QPointF(50, 50), fixture.table.viewport()->mapToGlobal(QPointF(50, 50)), {}, {0, -120},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(fixture.table.viewport(), &wheel);
    EXPECT_EQ(fixture.reports.wheels, 1);
}

TEST(HXCustomTableView, RowButtonActsWhenPressedOnItsPicture)
{
    TableFixture fixture(3);
    auto* buttons = qobject_cast<OperationCellDelegate*>(fixture.table.itemDelegateForColumn(2));
    QSignalSpy actions(buttons, &OperationCellDelegate::actionTriggered);
    const QRect cell = fixture.table.visualRect(fixture.model.index(1, 2));
    // The picture starts 5 points into the cell and is 16 wide, so 10 in is on it, while 2 from
    // the right edge is beside it.
    const QPoint picture(cell.x() + 10, cell.center().y());
    const QPoint away(cell.right() - 2, cell.center().y());

    // In, out again, released outside: still acts.
    fixture.send(QEvent::MouseButtonPress, picture, Qt::LeftButton);
    fixture.send(QEvent::MouseMove, away, Qt::LeftButton);
    fixture.send(QEvent::MouseButtonRelease, away, Qt::LeftButton);
    ASSERT_EQ(actions.size(), 1);
    // One delegate serves the whole column, so the signal carries the index, and that has to name
    // the row pressed.
    EXPECT_EQ(actions.first().first().value<QModelIndex>().row(), 1);

    // A press beside the picture, or on a hidden button, does not.
    fixture.send(QEvent::MouseButtonPress, away, Qt::LeftButton);
    fixture.send(QEvent::MouseButtonRelease, away, Qt::LeftButton);
    fixture.model.item(1, 2)->setData(true, TableRoles::CellHiddenRole);
    fixture.send(QEvent::MouseButtonPress, picture, Qt::LeftButton);
    fixture.send(QEvent::MouseButtonRelease, picture, Qt::LeftButton);
    // Still the one action from the first drag: neither of the two later presses has added any.
    EXPECT_EQ(actions.size(), 1);
}

TEST(HXCustomTableView, HoverIsTrackedOnlyWhileSomeoneListens)
{
    TableFixture fixture(3);
    fixture.send(QEvent::MouseMove, fixture.centreOf(1, 1));
    // Nothing is connected to the hover signals yet, so the move leaves no trace.
    EXPECT_EQ(fixture.table.mouseOverRow(), -1);

    QList<int> entered;
    QObject::connect(&fixture.table, &HXCustomTableView::mouseEnterAtRow,
                     [&](int row) { entered.append(row); });
    QSignalSpy exits(&fixture.table, &HXCustomTableView::mouseExist);
    fixture.send(QEvent::MouseMove, fixture.centreOf(1, 1));
    // Another column of the same row is not a new entry, so the three moves give two entries.
    fixture.send(QEvent::MouseMove, fixture.centreOf(1, 0));
    fixture.send(QEvent::MouseMove, fixture.centreOf(2, 1));
    EXPECT_EQ(fixture.table.mouseOverRow(), 2);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(fixture.table.viewport(), &leave);
    EXPECT_EQ(entered, QList<int>({1, 2}));
    // Going from row 1 to row 2 and then leaving the table comes to one exit in total.
    EXPECT_EQ(exits.size(), 1);
    EXPECT_EQ(fixture.table.mouseOverRow(), -1);
}

TEST(HXCustomTableView, DragPicturesSnapshotOneRowAndBadgeSeveral)
{
    TableFixture fixture(4);
    EXPECT_TRUE(fixture.table.dragImageForRows({0}).isNull()); // no row view

    fixture.reports.rowView = std::make_unique<QWidget>();
    fixture.reports.rowView->resize(300, 20);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::blue);
    fixture.reports.rowView->setPalette(palette);
    // Makes the widget paint its palette's window colour, which gives the snapshot a known blue to
    // look for.
    fixture.reports.rowView->setAutoFillBackground(true);
    const QImage one = fixture.table.dragImageForRows({1}).toImage();
    ASSERT_FALSE(one.isNull());
    // The snapshot takes the height of the table's row.
    EXPECT_EQ(one.height(), fixture.table.visualRect(fixture.model.index(1, 0)).height());
    EXPECT_EQ(one.pixelColor(0, 0), QColor(Qt::gray)); // the 2-point frame
    EXPECT_EQ(one.pixelColor(one.width() / 2, one.height() / 2), QColor(Qt::blue));
    // Rows run from 0 to 3, so 4 is one past the end and yields a null picture.
    EXPECT_TRUE(fixture.table.imageForRow(4).isNull());

    QPixmap several(120, 60);
    several.fill(Qt::blue);
    fixture.reports.several = several;
    const QImage three = fixture.table.dragImageForRows({0, 1, 2}).toImage();
    ASSERT_EQ(three.size(), QSize(120, 60));
    // The delegate's picture is opaque, so the alpha seen here is the opacity it was drawn with.
    // The point is far from the badge, and the tolerance allows for rounding.
    EXPECT_NEAR(three.pixelColor(10, 50).alphaF(), 0.8, 0.01);
    // A point near the badge's left edge, clear of the count in the middle. rgb() leaves alpha out
    // of the comparison.
    EXPECT_EQ(three.pixelColor(103, 9).rgb(), QColor(249, 116, 95).rgb()); // badge at the top right
    // The badge carries the count.
    const QRect badge(100, 0, 20, 18);
    const QImage four = fixture.table.dragImageForRows({0, 1, 2, 3}).toImage();
    EXPECT_NE(three.copy(badge), four.copy(badge));
    // Below y 20 the pictures for three and four rows are the same, so the count affects nothing
    // but the badge.
    EXPECT_EQ(three.copy(0, 20, 120, 40), four.copy(0, 20, 120, 40));
}

TEST(HXCustomTableView, HeaderSettingsReachEveryColumn)
{
    TableFixture fixture(1);
    HXTableHeaderView* header = fixture.table.headerView();
    EXPECT_EQ(header->height(), 32);
    EXPECT_EQ(header->cellAt(1).stringValue(), QStringLiteral("Name"));
    EXPECT_FALSE(header->cellAt(1).headImage().isNull()); // the "cloud" column
    EXPECT_TRUE(header->cellAt(0).headImage().isNull());

    fixture.table.setHeaderNeedDrawDivider(false);
    fixture.table.setHeaderNeedDrawTopLine(false);
    fixture.table.setHeaderNeedDrawBottomLine(true);
    // The margin is addressed by column identifier, unlike the three settings above, so section 1
    // alone gets the 12.
    fixture.table.setHeaderTextMarginLeft(12, QStringLiteral("cloud"));
    for (int section = 0; section < 3; ++section) {
        EXPECT_FALSE(header->cellAt(section).drawDivider());
        EXPECT_FALSE(header->cellAt(section).drawTopLine());
        EXPECT_TRUE(header->cellAt(section).drawBottomLine());
        EXPECT_EQ(header->cellAt(section).headTextMarginLeft(), section == 1 ? 12u : 0u);
    }
    const QImage picture = header->viewport()->grab().toImage();
    // x 100 is in the name column. With the divider off the edges follow the line flags: dark at
    // the bottom, plain ground at the top.
    EXPECT_EQ(picture.pixelColor(100, picture.height() - 1), QColor(53, 50, 50));
    EXPECT_EQ(picture.pixelColor(100, 0), QColor(245, 245, 245));

    fixture.table.setHeaderViewHeight(24);
    // The new height may take effect only with a later layout. qWaitFor() keeps handling events
    // until it does or the time is up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return header->height() == 24; }));
}

TEST(HXCustomTableView, AccessibleAsATableWithCheckableCells)
{
    TableFixture fixture(2);
    fixture.table.setAccessibleName(QStringLiteral("Tracks"));
    fixture.model.item(1, 0)->setCheckState(Qt::Checked);
    // The interface belongs to Qt's accessibility cache, so the test must not delete it.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&fixture.table);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->text(QAccessible::Name), QStringLiteral("Tracks"));
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    // The header does not count as a row. cellAt() takes the row first and then the column, so (1,
    // 0) is the box checked above.
    EXPECT_EQ(cells->rowCount(), 2);
    QAccessibleInterface* box = cells->cellAt(1, 0);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->state().checkable);
    EXPECT_TRUE(box->state().checked);
    EXPECT_EQ(cells->cellAt(0, 1)->text(QAccessible::Name), QStringLiteral("Row 0"));
}
