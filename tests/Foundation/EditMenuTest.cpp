// The drop-down edit menu offscreen: its colour texts, where rows and the
// window go, what a release on a row does, and Escape.

#include "ButtonsSupport.h"

#include "Foundation/CellDrawing.h"
#include "Foundation/EditMenu.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using ButtonsSupport::near;

namespace {

// Counts the actions it receives and the notices of its menu.
class Recorder : public QObject, public EditMenuDelegate
{
    Q_OBJECT
public:
    QList<QObject*> senders;
    int opened = 0;
    int closed = 0;

    // The rows name this action by a text, and Q_INVOKABLE is what makes the method known by name
    // to the meta-object system.
    Q_INVOKABLE void chosen(QObject* sender) { senders.append(sender); }
    void editMenuWillOpen(EditMenu*) override { ++opened; }
    void editMenuWillClose(EditMenu*) override { ++closed; }
};

// A shown picture-based menu of 180 x 200 with knob width 20 and three rows:
// "Copy", a separator and a disabled "Paste".
struct ShownMenu
{
    // Declared before the menu and so destroyed after it: the rows' target and the delegate
    // outlive the menu that points to them.
    Recorder recorder;
    EditMenu menu{QPixmap(), QSizeF(180, 200)};
    // The rows are only pointed to here; this struct never deletes them.
    EditMenuItem* copy = nullptr;
    EditMenuItem* separator = nullptr;
    EditMenuItem* paste = nullptr;

    ShownMenu()
    {
        menu.setKnobWidth(20);
        menu.setDelegate(&recorder);
        copy = menu.addItemWithTitle(QStringLiteral("Copy"), &recorder, "chosen");
        separator = menu.addSeparator();
        paste = menu.addItemWithTitle(QStringLiteral("Paste"), &recorder, "chosen");
        paste->setIsEnable(false);
        menu.popUpAtPoint(QPointF(100, 400));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&menu));
    }
    // Takes the delegate away first, so that destroying a menu still open sends no notice to the
    // recorder.
    ~ShownMenu() { menu.setDelegate(nullptr); }

    // In Qt's y-down widget coordinates, which the mouse events sent to the menu use, unlike the
    // y-up frame().
    QPoint centreOf(const EditMenuItem* item) const { return item->geometry().center(); }
};

} // namespace

TEST(EditMenuColor, ReadsSixHexDigitsInEveryFormAndNothingElse)
{
    // Transparent black stands for text that cannot be read. Short forms are not expanded and long
    // ones not cut: three, five and seven digits all end here.
    const QColor clear(0, 0, 0, 0);
    const QColor expected(0x1a, 0x2b, 0x3c);
    const QList<std::pair<QString, QColor>> cases = {
        {QStringLiteral("1a2b3c"), expected},
        {QStringLiteral("#1A2B3C"), expected},
        {QStringLiteral("0X1a2b3c"), expected},
        {QStringLiteral("0x1a2b3c"), expected},
        {QStringLiteral("  #1a2b3c \n"), expected},
        {QStringLiteral("0x#1a2b3c"), expected},
        {QStringLiteral("#abc"), clear},
        {QStringLiteral("12345"), clear},
        {QStringLiteral("#12345"), clear},
        {QStringLiteral("1234567"), clear},
        {QString(), clear},
    };
    for (const auto& [text, colour] : cases) {
        const QColor got = EditMenuColor::colorWithHexString(text);
        // rgba() includes the alpha, so an opaque black would not pass for the transparent one.
        EXPECT_EQ(got.rgba(), colour.rgba()) << text.toStdString();
    }
}

TEST(EditMenu, FirstTitledRowSitsBelowAFourPointMarginInsideTheKnob)
{
    EditMenu menu(QPixmap(), QSizeF(180, 200));
    menu.setKnobWidth(20);
    EditMenuItem* row = menu.addItemWithTitle(QStringLiteral("Copy"), nullptr, {});
    ASSERT_NE(row, nullptr);
    // The left edge is the knob's 20 plus 1, and the width leaves 1 free on the right: 21 + 158 =
    // 179 of 180. In y-up terms the bottom is 200 - 4 - 30 = 166. The background checked below is
    // 4 + 30 + 4 = 38 high.
    EXPECT_EQ(row->frame(), QRectF(21, 166, 180 - 22, 30));
    EXPECT_EQ(row->geometry(), QRect(21, 4, 158, 30)) << "y-up 166 is 4 below the top";
    // The background grows over the rows and both margins.
    EXPECT_EQ(menu.bgView()->geometry(), QRect(0, 0, 180, 38));

    EditMenuItem* separator = menu.addSeparator();
    // The margin and the first row take 34, and the separator adds 1, so the next row's top is 35
    // from the top.
    EXPECT_EQ(separator->frame(), QRectF(21, 200 - 34 - 1, 158, 1));
    EditMenuItem* next = menu.addItemWithTitle(QStringLiteral("Paste"), nullptr, {});
    EXPECT_EQ(next->geometry().top(), 4 + 30 + 1);

    // A row without a title is refused with null and not counted, so the count below stays at
    // three.
    EXPECT_EQ(menu.addItemWithTitle(QString(), nullptr, {}), nullptr);
    EXPECT_EQ(menu.numberOfItems(), 3);
    EXPECT_EQ(menu.itemAtIndex(2), next);
    EXPECT_EQ(menu.menuItemAtIndex(3), nullptr);
    EXPECT_EQ(menu.menuItemAtIndex(-1), nullptr);
    EXPECT_EQ(menu.indexOfItemWithObjectValue(separator), 1);
    EXPECT_EQ(menu.indexOfItemWithObjectValue(nullptr), EditMenu::NSNotFound);
}

TEST(EditMenu, CallersRowsStackFromTheTopAndResetFitsTheWindow)
{
    EditMenu menu(QPixmap(), QSizeF(100, 300));
    menu.addItem(nullptr);
    EXPECT_EQ(menu.numberOfItems(), 0);
    auto* first = new EditMenuItem(QStringLiteral("One"), nullptr, {});
    menu.addItem(first);
    // A row made by the caller gets no top margin: 300 - 30 = 270. The background still adds 4 to
    // the row's 30.
    EXPECT_EQ(first->frame(), QRectF(1, 270, 98, 30));
    EXPECT_EQ(menu.bgView()->geometry(), QRect(0, 0, 100, 34));

    // Replaces the rows instead of adding to them. The window then takes their exact height, 30 +
    // 1 + 30 = 61, and the last row starts at 31.
    menu.resetItems({new EditMenuItem(QStringLiteral("A"), nullptr, {}), EditMenuItem::initSeparator(),
                     new EditMenuItem(QStringLiteral("B"), nullptr, {})});
    EXPECT_EQ(menu.height(), 61);
    EXPECT_EQ(menu.numberOfItems(), 3);
    EXPECT_EQ(menu.itemAtIndex(2)->geometry(), QRect(1, 31, 98, 30));
    EXPECT_EQ(menu.bgView()->geometry().topLeft(), QPoint(0, 0))
        << "inside the window, not at its screen place";
}

TEST(EditMenu, SizeBasedMenuArrangesListedRowsInItsBox)
{
    EditMenu menu(QSizeF(120, 60), true);
    menu.setKnobWidth(4);
    menu.arrangeFrame();
    // The height of a box without rows.
    EXPECT_EQ(menu.boxView()->height(), 30);
    for (const char* title : {"a", "b", "c"})
        menu.addItem(QString::fromLatin1(title), nullptr, {});
    EXPECT_TRUE(menu.itemAtIndex(0)->isHidden()) << "listed only";
    // Adding a title only lists it; this call gives the rows their places. The box becomes 3 x 30
    // + 4 = 94 high, more than the 60 the menu was made with, and the rows start 2 below its top.
    menu.arrangeFrame();
    EXPECT_EQ(menu.boxView()->height(), 94);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(menu.itemAtIndex(i)->geometry(), QRect(5, 2 + 30 * i, 120 - 6, 30)) << i;

    menu.removeAllItems();
    EXPECT_EQ(menu.numberOfItems(), 0);
}

TEST(EditMenu, PopsUpByItsAnchorInYUpScreenPoints)
{
    Recorder recorder;
    EditMenu menu(QPixmap(), QSizeF(80, 60));
    menu.setDelegate(&recorder);
    menu.setAnchorPoint(QPointF(10, 5));
    menu.popUpAtPoint(QPointF(100, 200));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_EQ(recorder.opened, 1);
    const QRectF frame = menu.screenFrame();
    // The anchor's x is taken off, 100 - 10 = 90, while its y is added to the top edge, 200 + 5 =
    // 205.
    EXPECT_EQ(frame.left(), 90);
    EXPECT_EQ(frame.y() + frame.height(), 205) << "the top edge, y-up";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Qt measures down from the screen's top: on a screen 800 high that starts at 0, the window's
    // y is 595.
    EXPECT_EQ(menu.y(), screen.y() + screen.height() - 205);
    menu.setDelegate(nullptr);
}

TEST(EditMenu, ReleaseOnAnEnabledRowSendsItsActionAndCloses)
{
    ShownMenu shown;
    // Moving onto a row highlights it; the release alone then triggers it, with no press before.
    QTest::mouseMove(&shown.menu, shown.centreOf(shown.copy));
    EXPECT_TRUE(shown.copy->isHighlighted());
    EXPECT_FALSE(shown.paste->isHighlighted());
    QTest::mouseRelease(&shown.menu, Qt::LeftButton, {}, shown.centreOf(shown.copy));
    // The action's sender is the row, not the menu.
    EXPECT_EQ(shown.recorder.senders, QList<QObject*>{shown.copy});
    EXPECT_FALSE(shown.menu.isVisible());
    EXPECT_EQ(shown.recorder.closed, 1);
}

TEST(EditMenu, ReleaseOutsideRowsOrOnADisabledOneClosesWithoutAction)
{
    for (const char* where : {"disabled row", "separator", "margin"}) {
        SCOPED_TRACE(where);
        // Made anew in each round, because the release closes the menu.
        ShownMenu shown;
        const QString place = QString::fromLatin1(where);
        // The margin point is outside the rows both ways: 5 is left of their edge at 21, and 2 is
        // above the first row's top at 4.
        const QPoint point = place == "disabled row" ? shown.centreOf(shown.paste)
                             : place == "separator"  ? shown.centreOf(shown.separator)
                                                     : QPoint(5, 2);
        QTest::mouseRelease(&shown.menu, Qt::LeftButton, {}, point);
        EXPECT_TRUE(shown.recorder.senders.isEmpty());
        EXPECT_FALSE(shown.menu.isVisible());
        EXPECT_EQ(shown.recorder.closed, 1);
    }
}

TEST(EditMenu, EscapeClosesAndTellsTheDelegate)
{
    ShownMenu shown;
    QTest::keyClick(&shown.menu, Qt::Key_Escape);
    EXPECT_FALSE(shown.menu.isVisible());
    EXPECT_EQ(shown.recorder.closed, 1);
    shown.menu.dropDown(); // hidden already: nothing more
    EXPECT_EQ(shown.recorder.closed, 1);
}

TEST(EditMenu, RowsDrawTheirStates)
{
    ShownMenu shown;
    const QColor separatorColour = EditMenuColor::colorWithHexString(QStringLiteral("#e6ecf2"));
    shown.separator->mouseEntered(); // a separator never highlights
    QImage image = shown.separator->grab().toImage();
    EXPECT_EQ(image.height(), 1);
    EXPECT_TRUE(near(image.pixelColor(image.width() / 2, 0), separatorColour));

    image = shown.copy->grab().toImage();
    // A point near the corner shows the row's background, clear of the title.
    EXPECT_TRUE(near(image.pixelColor(2, 2), Qt::white));
    shown.copy->mouseEntered();
    image = shown.copy->grab().toImage();
    EXPECT_TRUE(near(image.pixelColor(2, 2), CellDrawing::accentColor()));

    // The selection mark (the fallback slice) pushes the title right.
    shown.paste->setIsSelected(true);
    // Paints the selected row before its title's place is read.
    shown.paste->grab();
    EXPECT_GT(shown.paste->titleRect().left(), 13.5);
    shown.menu.cancelAllSelected();
    EXPECT_FALSE(shown.paste->isSelected());
    // Finds the row by its title and highlights it, even though this one is disabled.
    shown.menu.selectItemWithValue(QStringLiteral("Paste"));
    EXPECT_TRUE(shown.paste->isHighlighted());
}

TEST(EditMenu, ViewMenuCarriesTheViewAndIsItsOwnDelegate)
{
    auto* view = new QWidget;
    view->resize(140, 90);
    EditMenu menu(view);
    EXPECT_EQ(menu.size(), QSize(140, 90));
    EXPECT_EQ(menu.view(), view);
    // As the menu's child the view is deleted with it, so the test does not delete it.
    EXPECT_EQ(view->parentWidget(), &menu);
    EXPECT_EQ(menu.knobWidth(), 20.0f);
    // The cast gives both sides the same type; the delegate part of the menu may lie at another
    // address than the menu itself.
    EXPECT_EQ(menu.delegate(), static_cast<EditMenuDelegate*>(&menu));
    EditMenuItem* row = menu.addItemWithTitle(QStringLiteral("Cut"), nullptr, {});
    // Uses the knob width of 20 that such a menu starts with: 20 + 1 = 21 from the left, and 140 -
    // 22 = 118 wide.
    EXPECT_EQ(row->geometry(), QRect(21, 4, 140 - 22, 30));
}

#include "EditMenuTest.moc"
