// The text cells' geometry in the field's own numbers, their drawing into
// real line edits, the length formatter on typed and pasted text, and the
// field that hands its mouse-downs to a delegate.

#include "ButtonsSupport.h"

#include "Foundation/CellDrawing.h"
#include "Foundation/CustomTextFieldCell.h"
#include "Foundation/MGSearchFieldCell.h"
#include "Foundation/MGTextFieldCell.h"
#include "Foundation/MaxLengthFormatter.h"
#include "Foundation/MiddleTextFieldCell.h"
#include "Foundation/MouseActionTextField.h"
#include "Foundation/VerticalCenteredTextFieldCell.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QStyleHints>
#include <QTest>

#include <functional>
#include <memory>

using ButtonsSupport::near;

namespace {

// The size is given in pixels, so the text metrics do not follow the screen's resolution. The
// geometry tests measure their expected line height with this same font, so a change here moves
// both sides of the comparison together.
QFont testFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    return font;
}

// Bounds start at the origin, so expected tops and lefts can be written as plain offsets. Passing
// {} as the text describes an empty field.
TextFieldCellFrame frameOf(double width, double height, const QString& text = QStringLiteral("Text"))
{
    TextFieldCellFrame frame;
    frame.bounds = QRectF(0, 0, width, height);
    frame.font = testFont();
    frame.text = text;
    return frame;
}

// A shown field of a cell, 160 x 40, with a steady caret.
template <class Cell> std::unique_ptr<CellTextField> fieldWith(std::unique_ptr<Cell> cell)
{
    // A flash time of 0 stops the blinking, so a caret cannot be in its hidden phase when the
    // picture is taken. The hint is application-wide.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    // The field takes the cell over. A test that wants to change the cell later has to fetch the
    // raw pointer before the move, and may use it only while the field lives.
    auto field = std::make_unique<CellTextField>(std::move(cell));
    field->setFont(testFont());
    field->resize(160, 40);
    field->show();
    // This has to be EXPECT and not ASSERT: the ASSERT macros return without a value, which does
    // not compile in a function that returns the field.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(field.get()));
    return field;
}

// The widget's own drawing on a transparent picture (no window background).
QImage grabbed(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so without this fill the tests for alpha 0 would read
    // garbage.
    image.fill(Qt::transparent);
    // Leaving out DrawWindowBackground is what makes alpha 0 mean "the widget painted nothing
    // here". render() paints immediately, so the picture shows the present state without waiting
    // for the event loop.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The area has to lie inside the image. QRect's bottom() and right() are inclusive, hence the <=
// in both loops: QRect(0, 32, 160, 8) covers rows 32 to 39.
int countNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 40)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += near(image.pixelColor(x, y), colour, tolerance) ? 1 : 0;
    return count;
}

} // namespace

// ---- the length formatter ----------------------------------------------------

TEST(MaxLengthFormatter, RefusesWholeTextsOverTheMaximumAndNeverShortensThem)
{
    struct Case
    {
        const char* name;
        int maximum;
        QString start;
        QString inserted;
        QString expected;
    };
    // Five of these are 5 units but 10 UTF-8 bytes, so the row with a maximum of 5 would fail if
    // bytes were counted.
    const QString e = QStringLiteral("\u00e9");         // one UTF-16 unit, two UTF-8 bytes
    // Three of these look like 3 characters but are 6 units, one more than the maximum of 5, so
    // the whole insertion is refused.
    const QString smile = QStringLiteral("\U0001F600"); // two UTF-16 units
    const QList<Case> cases = {
        {"at the limit", 5, {}, QStringLiteral("abcde"), QStringLiteral("abcde")},
        {"one over, pasted", 5, {}, QStringLiteral("abcdef"), {}},
        {"paste that would cross the limit", 5, QStringLiteral("abc"), QStringLiteral("xyz"),
         QStringLiteral("abc")},
        {"paste up to the limit", 5, QStringLiteral("abc"), QStringLiteral("xy"), QStringLiteral("abcxy")},
        {"accented letters count once", 5, {}, e.repeated(5), e.repeated(5)},
        {"astral characters count twice", 5, {}, smile.repeated(3), {}},
        {"default maximum", 2147483647, {}, QString(5000, QLatin1Char('x')), QString(5000, QLatin1Char('x'))},
        {"negative maximum lets all through",
         -1,
         {},
         QString(300, QLatin1Char('x')),
         QString(300, QLatin1Char('x'))},
        {"zero maximum refuses all", 0, {}, QStringLiteral("a"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MaxLengthFormatter formatter;
        // The value 2147483647 marks the row that leaves the setter uncalled, so that row tests
        // the formatter's built-in maximum.
        if (c.maximum != 2147483647)
            formatter.setMaximumLength(c.maximum);
        // The edit keeps only a pointer to its validator. Declared after the formatter, it is
        // destroyed first and never holds a dangling one.
        QLineEdit edit;
        edit.setValidator(&formatter);
        edit.setText(c.start);
        // The caret goes to the end with nothing selected, so insert() appends. With "abc" and
        // "xyz" the result would be 6 long, over 5, and the text stays "abc".
        edit.end(false);
        edit.insert(c.inserted);
        EXPECT_EQ(edit.text(), c.expected);
    }
}

TEST(MaxLengthFormatter, TypingStopsAtTheMaximumAndAPasteOverItIsRefused)
{
    MaxLengthFormatter formatter;
    formatter.setMaximumLength(5);
    QLineEdit edit;
    edit.setValidator(&formatter);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    // Each key is an edit of its own. The first five pass, then f, g and h would each make the
    // text 6 long and are refused one by one, leaving "abcde".
    QTest::keyClicks(&edit, QStringLiteral("abcdefgh"));
    EXPECT_EQ(edit.text(), QStringLiteral("abcde"));

    // Starting from empty text means the pasted length alone decides: 6 is refused as one edit, 5
    // is accepted.
    edit.clear();
    QApplication::clipboard()->setText(QStringLiteral("123456"));
    edit.paste();
    EXPECT_EQ(edit.text(), QString()) << "refused whole, not cut to 12345";
    QApplication::clipboard()->setText(QStringLiteral("12345"));
    edit.paste();
    EXPECT_EQ(edit.text(), QStringLiteral("12345"));
}

TEST(MaxLengthFormatter, ConvertsNothing)
{
    MaxLengthFormatter formatter;
    QVariant value;
    EXPECT_TRUE(formatter.getObjectValue(&value, QStringLiteral("12")));
    // The value is still a string, although "12" could be read as a number.
    EXPECT_EQ(value, QVariant(QStringLiteral("12")));
    EXPECT_EQ(formatter.stringForObjectValue(value), QStringLiteral("12"));
    EXPECT_FALSE(formatter.attributedStringForObjectValue(value).has_value());
    EXPECT_EQ(formatter.maximumLength(), 2147483647);
}

// ---- geometry -------------------------------------------------------------

TEST(TextFieldCellGeometry, MiddleCellCentresTheTitleAndGrowsItForTallText)
{
    MiddleTextFieldCell cell;
    const double line = TextFieldCell::lineHeight(testFont());
    // A plain TextFieldCell serves as the reference for the system's rectangle, so left and width
    // are compared with it instead of with fixed numbers.
    const QRectF system = TextFieldCell().titleRectForBounds(frameOf(100, 40));

    const QRectF roomy = cell.titleRectForBounds(frameOf(100, 40));
    // The top moves down by half the free height while the bottom stays on the bounds. If a line
    // were 14 high, the top would be 13 and the height 27, which together make 40.
    EXPECT_DOUBLE_EQ(roomy.top(), (40 - line) / 2);
    EXPECT_DOUBLE_EQ(roomy.height(), 40 - (40 - line) / 2);
    EXPECT_EQ(roomy.left(), system.left());
    EXPECT_EQ(roomy.width(), system.width());

    // Bounds of half a line make the free height negative: (line / 2 - line) / 2 is -line / 4, so
    // the title begins above the field.
    const QRectF cramped = cell.titleRectForBounds(frameOf(100, line / 2));
    EXPECT_LT(cramped.top(), 0) << "starts above the bounds";
    EXPECT_GT(cramped.height(), TextFieldCell().titleRectForBounds(frameOf(100, line / 2)).height());
}

TEST(TextFieldCellGeometry, VerticalCentredCellCutsATallDrawingRectToOneLine)
{
    VerticalCenteredTextFieldCell cell;
    const double line = TextFieldCell::lineHeight(testFont());
    const QRectF tall = cell.drawingRectForBounds(frameOf(100, 40));
    EXPECT_DOUBLE_EQ(tall.height(), line);
    // The centre is compared with a small tolerance, as halving the free height and adding it back
    // may leave a rounding error.
    EXPECT_NEAR(tall.center().y(), 20, 1e-4);
    // A field lower than the line keeps the system's rectangle.
    const QRectF low = cell.drawingRectForBounds(frameOf(100, line - 2));
    EXPECT_EQ(low, TextFieldCell().drawingRectForBounds(frameOf(100, line - 2)));
}

TEST(TextFieldCellGeometry, VerticallyCentredEditorInsetsByHalfTheFreeHeight)
{
    VerticallyCenteredTextFieldCell cell;
    // Empty: the whole height is free.
    EXPECT_EQ(cell.adjustedFrameToVerticallyCenterText(frameOf(100, 41, {})), QRectF(0, 20, 100, 1));
    // With a value: the line's free height, floored, then up by half the leading.
    const QFontMetricsF metrics(testFont());
    const double line = TextFieldCell::lineHeight(testFont());
    // For a line of 14 this is floor(13.5) = 13, and the height becomes 41 - 26 = 15. The empty
    // case above follows the same sum with no line: floor(20.5) = 20, leaving a height of 1.
    const double dy = std::floor((41 - line) / 2);
    // This shift applies to the top alone; the expected height below does not contain it, so the
    // rectangle moves up without growing.
    const double up = (line - (metrics.ascent() + metrics.descent())) / 2;
    const QRectF adjusted = cell.adjustedFrameToVerticallyCenterText(frameOf(100, 41));
    EXPECT_DOUBLE_EQ(adjusted.top(), dy - up);
    EXPECT_DOUBLE_EQ(adjusted.height(), 41 - 2 * dy);
    // Only while edited does the field use it.
    TextFieldCellFrame editing = frameOf(100, 41);
    // Text, font and size equal those of the unedited frame, so the flag alone decides between the
    // adjusted rectangle and the title rectangle.
    editing.editing = true;
    EXPECT_EQ(cell.textRect(editing), adjusted);
    EXPECT_EQ(cell.textRect(frameOf(100, 41)), cell.titleRectForBounds(frameOf(100, 41)));
}

TEST(TextFieldCellGeometry, SearchTextSitsBetweenTheButtonsShiftedRight)
{
    MGSearchFieldCell cell;
    const QRectF bounds(0, 0, 200, 24);
    const QRectF search = MGSearchFieldCell::searchButtonRectForBounds(bounds);
    const QRectF cancel = MGSearchFieldCell::cancelButtonRectForBounds(bounds);
    const QRectF text = cell.searchTextRectForBounds(bounds);
    // The text starts 7 to the right of the search button. At the other end -2 + 5 - 8 gives -5,
    // so it stops 5 short of the cancel button.
    EXPECT_EQ(text.left(), search.right() + 2 + 5);
    EXPECT_EQ(text.right(), cancel.left() - 2 + 5 - 8);
    EXPECT_FALSE(text.intersects(search));
}

// ---- drawing ----------------------------------------------------------------

TEST(TextFieldCellDrawing, HighlightedCategoryCellDrawsRedTextOnWhite)
{
    auto cell = std::make_unique<MiddleCateTextFieldCell>();
    // Taken before the move, because afterwards the local unique_ptr is empty and the test still
    // has to switch the highlight.
    MiddleCateTextFieldCell* raw = cell.get();
    auto field = fieldWith(std::move(cell));
    field->setText(QStringLiteral("WWWW"));
    field->clearFocus(); // shown, not edited

    QImage plain = grabbed(*field);
    // Row 3 of 40 lies above the centred line of text, so this pixel samples the background and
    // not a letter.
    EXPECT_TRUE(near(plain.pixelColor(150, 3), QColor(247, 247, 247)));
    EXPECT_GT(countNear(plain, plain.rect(), Qt::black, 60), 10);

    raw->setHighlighted(true);
    // The highlight was set on the cell directly, not through the field, so the field is told to
    // follow the cell before the next picture.
    field->updateFromCell();
    const QImage lit = grabbed(*field);
    EXPECT_TRUE(near(lit.pixelColor(150, 3), Qt::white));
    EXPECT_GT(countNear(lit, lit.rect(), QColor(216, 0, 27), 60), 10);
    // No black at all shows that the text changed colour, rather than red being painted over the
    // earlier black.
    EXPECT_EQ(countNear(lit, lit.rect(), Qt::black, 60), 0);
    // The text is centred: no ink in the top and bottom quarters.
    EXPECT_EQ(countNear(lit, QRect(0, 0, 160, 8), QColor(216, 0, 27), 100), 0);
    EXPECT_EQ(countNear(lit, QRect(0, 32, 160, 8), QColor(216, 0, 27), 100), 0);
}

TEST(TextFieldCellDrawing, SkinnedCellDrawsItsSliceAndOnlyTextWithoutOne)
{
    auto cell = std::make_unique<MGTextFieldCell>();
    MGTextFieldCell* raw = cell.get();
    EXPECT_EQ(raw->drawMode(), 2);
    EXPECT_EQ(raw->style(), 1u);
    auto field = fieldWith(std::move(cell));
    field->setText(QStringLiteral("x"));

    // No slice name has been set yet, so the picture should hold the text and otherwise stay
    // transparent.
    QImage bare = grabbed(*field);
    EXPECT_EQ(bare.pixelColor(150, 2).alpha(), 0) << "no background without a slice name";
    EXPECT_GT(countNear(bare, bare.rect(), raw->textColor()), 0) << "the text is still drawn";

    raw->setImageName(ButtonsSupport::testImageName());
    raw->setNormalBGImageSliceName(QStringLiteral("normal"));
    for (qint64 mode : {0, 1, 2}) {
        // No update() is needed between the modes, since the picture is painted directly from the
        // cell's current settings. One point near the top right and one at the bottom middle check
        // that the slice covers the field in each mode.
        raw->setDrawMode(mode);
        const QImage skinned = grabbed(*field);
        EXPECT_TRUE(near(skinned.pixelColor(150, 2), ButtonsSupport::normalColor())) << "mode " << mode;
        EXPECT_TRUE(near(skinned.pixelColor(80, 38), ButtonsSupport::normalColor())) << "mode " << mode;
    }

    // An unknown slice leaves the background undrawn.
    raw->setNormalBGImageSliceName(QStringLiteral("no such slice"));
    // The image name and the last draw mode are still set, so the slice name alone accounts for
    // the missing background.
    EXPECT_EQ(grabbed(*field).pixelColor(150, 2).alpha(), 0);
}

TEST(TextFieldCellDrawing, OnlySkinnedStylesOtherThanOneShowTheFocusRing)
{
    for (quint64 style : {1u, 0u}) {
        SCOPED_TRACE(style);
        QWidget window;
        window.resize(200, 100);
        // Created before the field, this edit precedes it in the tab order, so one Tab from here
        // lands on the field. Both belong to the window, which deletes them.
        auto* before = new QLineEdit(&window);
        auto cell = std::make_unique<MGTextFieldCell>();
        cell->setStyle(style);
        auto* field = new CellTextField(std::move(cell), &window);
        field->setGeometry(10, 40, 160, 30);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        // A widget reports focus only while its window is active, so the focus steps below depend
        // on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_TRUE(field->hasFocus());
        const QImage image = grabbed(*field);
        // The ring is looked for in the top two rows, 320 pixels in all. The threshold of 20 asks
        // for a clear trace of it and not for full coverage.
        const int ring = countNear(image, QRect(0, 0, 160, 2), CellDrawing::accentColor(), 30);
        if (style == 1)
            EXPECT_EQ(ring, 0);
        else
            EXPECT_GT(ring, 20);
    }
}

TEST(TextFieldCellDrawing, CaretTakesTheEditorsColour)
{
    struct Case
    {
        const char* name;
        // Each row holds a factory rather than a cell, because a QList built from an initializer
        // list copies its rows and a unique_ptr cannot be copied. The cell is made inside the loop
        // and handed straight to its field.
        std::function<std::unique_ptr<TextFieldCell>()> make;
        QColor caret;
    };
    const QList<Case> cases = {
        {"settable colour",
         [] {
             auto cell = std::make_unique<VerticallyCenteredTextFieldCell>();
             cell->setInsertionPointColor(Qt::red);
             return std::unique_ptr<TextFieldCell>(std::move(cell));
         },
         Qt::red},
        {"grey caret",
         [] { return std::unique_ptr<TextFieldCell>(std::make_unique<InsertionTextFieldCell>()); },
         QColor(49, 49, 49)},
        {"text colour by default", [] { return std::make_unique<TextFieldCell>(); }, QColor(218, 218, 218)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto field = fieldWith(c.make());
        field->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(field.get()));
        field->setFocus();
        // Focus may arrive only after events are processed, so the test waits for it; a picture
        // taken earlier could lack the caret.
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
        field->update();
        const QImage image = grabbed(*field);
        // The empty field: the caret is the only ink.
        EXPECT_GT(countNear(image, image.rect(), c.caret, 10), 6);
    }
}

TEST(TextFieldCellDrawing, CustomCellStretchesItsPictureAndFallsBackToTheSystemLook)
{
    auto cell = std::make_unique<CustomTextFieldCell>();
    CustomTextFieldCell* raw = cell.get();
    auto field = fieldWith(std::move(cell));
    // With its default settings the cell paints nothing in the corner. The steps below build on
    // each other: first the white background is switched on, then the picture covers it.
    EXPECT_EQ(grabbed(*field).pixelColor(1, 1).alpha(), 0);
    raw->setDrawsBackground(true);
    field->update();
    EXPECT_TRUE(near(grabbed(*field).pixelColor(1, 1), Qt::white));

    // The picture is 4 x 4 and the field 160 x 40, so blue at both (1, 1) and (158, 38) means it
    // was not just placed at its own size in one corner.
    QPixmap picture(4, 4);
    picture.fill(Qt::blue);
    raw->setBackgroundImg(picture);
    field->update();
    const QImage image = grabbed(*field);
    EXPECT_TRUE(near(image.pixelColor(1, 1), Qt::blue));
    EXPECT_TRUE(near(image.pixelColor(158, 38), Qt::blue));
}

TEST(SearchField, ButtonsAreDrawnAndCancelClearsTheText)
{
    MGSearchField field;
    field.setFont(testFont());
    field.resize(200, 24);
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    const MGSearchFieldCell& cell = field.searchCell();
    EXPECT_EQ(cell.imageName(), QStringLiteral("MainSlice"));
    EXPECT_EQ(cell.drawMode(), 1);
    // The search cell holds an inner text cell with a draw mode of its own: 2 inside, 1 outside.
    EXPECT_EQ(cell.mgTextfieldCell().drawMode(), 2);
    EXPECT_TRUE(cell.mgTextfieldCell().normalBGImageSliceName().isEmpty());
    EXPECT_EQ(cell.textColor(), QColor(49, 49, 49));
    EXPECT_FALSE(cell.showsFocusRing());

    const QRectF bounds(0, 0, 200, 24);
    // The bounds match the field's size and start at 0, so these rectangles serve both as image
    // areas and as click positions in the widget.
    const QRect cancel = MGSearchFieldCell::cancelButtonRectForBounds(bounds).toRect();
    const QRect search = MGSearchFieldCell::searchButtonRectForBounds(bounds).toRect();
    // Anything not fully transparent counts, whatever its colour. This works only because the
    // field paints no background behind its buttons.
    auto inked = [](const QImage& image, const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
        return count;
    };
    EXPECT_GT(inked(grabbed(field), search), 0);
    EXPECT_EQ(inked(grabbed(field), cancel), 0) << "no cancel button without a value";

    field.setText(QStringLiteral("menu"));
    EXPECT_GT(inked(grabbed(field), cancel), 0);
    QTest::mouseClick(&field, Qt::LeftButton, {}, cancel.center());
    EXPECT_TRUE(field.text().isEmpty());

    int searches = 0;
    // Connected after the cancel click, so the count covers the search click alone. That click is
    // expected to emit returnPressed even though the text is empty by now.
    QObject::connect(&field, &QLineEdit::returnPressed, [&] { ++searches; });
    QTest::mouseClick(&field, Qt::LeftButton, {}, search.center());
    EXPECT_EQ(searches, 1);
}

// ---- the mouse-action field -----------------------------------------------------

namespace {

// Recording the senders instead of a bare count lets the test check both how often the delegate
// was called and with which field.
struct CountingDelegate : MouseActionTextFieldDelegate
{
    QList<MouseActionTextField*> fields;
    void mouseDownAction(MouseActionTextField* field) override { fields.append(field); }
};

} // namespace

TEST(MouseActionTextField, HandsEveryMouseDownToItsDelegateAndNothingElse)
{
    QWidget window;
    auto* focusHolder = new QLineEdit(&window);
    auto& field = *new MouseActionTextField(&window);
    field.setText(QStringLiteral("some text"));
    // setText() leaves the caret at the end. From 0, a click at x = 100 would visibly move it if
    // the line edit handled the press itself.
    field.setCursorPosition(0);
    field.setGeometry(0, 30, 160, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Another widget holds the focus in an active window, so a field that took it on a click would
    // be caught.
    focusHolder->setFocus();

    // Without a delegate a click does nothing at all: no focus, no caret move.
    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(100, 12));
    EXPECT_FALSE(field.hasFocus());
    EXPECT_EQ(field.cursorPosition(), 0);

    CountingDelegate delegate;
    field.setDelegate(&delegate);
    // A double click is two presses and a double-click event, which is
    // no mouse-down of its own.
    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(100, 12));
    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(100, 12));
    QTest::mouseDClick(&field, Qt::LeftButton, {}, QPoint(100, 12));
    EXPECT_EQ(delegate.fields.size(), 2);
    // value(0) gives a null pointer for an empty list, so a missing call fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(delegate.fields.value(0), &field);
    EXPECT_FALSE(field.hasFocus());
    EXPECT_EQ(field.cursorPosition(), 0);
    // A plain QLineEdit selects the word under a double click, so this checks that the
    // double-click event is swallowed as well.
    EXPECT_FALSE(field.hasSelectedText());
    // The delegate is declared after the window and is destroyed before it, so the field has to
    // drop its pointer first.
    field.setDelegate(nullptr);
}
