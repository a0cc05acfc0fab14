/*
 * Checks helpers that fill and translate menus, set system fonts on text widgets and frame
 * pictures. The menu tests run from single items, through translation with a table parsed in the
 * test, to the application's own table reached by two entry points. The frame tests paint striped
 * pictures of known colours and read single pixels of the result, so a wrong crop or offset shows
 * up as a wrong colour. Null widgets, menus and pictures are passed along the way and must be
 * accepted quietly.
 */
#include "Foundation/CommonFunUI.h"
#include "Foundation/NSImage+FrameDrawer.h"
#include "Foundation/NSMenu+AddItem.h"
#include "Foundation/NSMenu+Localized.h"
#include "Foundation/NSTextField+Font.h"

#include "CocoaAdditions/MenuTranslation.h"
#include "Host/LocalizedString.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>

#include <memory>

TEST(MenuAddItem, AppendsItemsWithTagsAndActions)
{
    QMenu menu;
    QAction* plain = NSMenuAddItem::addItemWithTitle(&menu, "Plain", 7);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->text(), "Plain");
    EXPECT_EQ(plain->data().toInt(), 7);
    EXPECT_TRUE(plain->shortcut().isEmpty());
    // The returned item must be the one the menu holds, so a caller may go on changing it.
    EXPECT_EQ(menu.actions(), QList<QAction*>({plain}));

    // Held by a smart pointer so that the test can destroy the target while the item lives on.
    auto target = std::make_unique<QObject>();
    QList<int> triggered;
    // The action receives the item itself and reads its tag from there, so one function can serve
    // many items.
    QAction* acting = NSMenuAddItem::addItemWithTitle(
        &menu, "Acting", 9, [&](QAction* item) { triggered.append(item->data().toInt()); }, target.get());
    acting->trigger();
    EXPECT_EQ(triggered, QList<int>({9}));
    target.reset(); // a dead target gets no more calls
    acting->trigger();
    EXPECT_EQ(triggered, QList<int>({9}));
    // Without a target the item itself keeps the action.
    NSMenuAddItem::addItemWithTitle(
        &menu, "Untargeted", 3, [&](QAction* item) { triggered.append(item->data().toInt()); }, nullptr)
        ->trigger();
    EXPECT_EQ(triggered, QList<int>({9, 3}));

    // Without a menu no item is made, so callers must be ready for null.
    EXPECT_EQ(NSMenuAddItem::addItemWithTitle(nullptr, "None", 1), nullptr);
}

TEST(MenuLocalized, TranslatesTitlesItemsAndSubmenusOnce)
{
    // "Edit" translates to "Bearbeiten", which itself is a key: a submenu's
    // title (its item's text in Qt) must be translated once only.
    const auto table =
        Host::StringTable::parse("\"File\" = \"Datei\"; \"Open\" = \"Öffnen\"; \"Edit\" = \"Bearbeiten\";"
                                 "\"Bearbeiten\" = \"wrong\"; \"Copy\" = \"Kopieren\"; \"Deep\" = \"Tief\";");
    // A table that failed to parse would make every later comparison meaningless, so the test
    // stops here.
    ASSERT_TRUE(table.ok());
    const auto translate = [&](const QString& text) { return table.value().value(text); };

    // Builds the same menu for both runs, since translating changes it in place. Returns the
    // "Edit" submenu, whose entries show whether the translation went deeper.
    const auto build = [](QMenu& menu) {
        menu.setTitle("File");
        menu.addAction("Open");
        menu.addSeparator();
        menu.addAction("Unknown");
        QMenu* edit = menu.addMenu("Edit");
        edit->addAction("Copy");
        edit->addMenu("Sub")->addAction("Deep");
        return edit;
    };

    QMenu menu;
    QMenu* edit = build(menu);
    MenuTranslation::translateMenu(&menu, true, translate);
    EXPECT_EQ(menu.title(), "Datei");
    QStringList texts;
    for (QAction* action : menu.actions())
        texts.append(action->text());
    // The empty text is the separator, which counts as an action. "Unknown" has no entry and keeps
    // its title.
    EXPECT_EQ(texts, QStringList({QString::fromUtf8("Öffnen"), "", "Unknown", "Bearbeiten"}));
    EXPECT_EQ(edit->title(), "Bearbeiten");
    EXPECT_EQ(edit->actions().at(0)->text(), "Kopieren");
    // Two levels down: position 1 in "Edit" is "Sub", and its first entry is "Deep".
    EXPECT_EQ(edit->actions().at(1)->menu()->actions().at(0)->text(), "Tief");

    QMenu shallow;
    QMenu* shallowEdit = build(shallow);
    MenuTranslation::translateMenu(&shallow, false, translate);
    EXPECT_EQ(shallowEdit->title(), "Bearbeiten"); // an item of the menu itself
    // Without recursion the submenu's own entries keep their original text.
    EXPECT_EQ(shallowEdit->actions().at(0)->text(), "Copy");

    MenuTranslation::translateMenu(nullptr, true, translate);
}

TEST(MenuLocalized, UsesTheBundleTable)
{
    const QString key = "Save As...";
    // Makes sure the key exists, otherwise an untranslated menu would match the untranslated text
    // and prove nothing.
    ASSERT_TRUE(Host::StringTable::named("Localizable").contains(key));
    const QString translated = Host::localizedString(key);
    // Both entry points must give the same result, each on a fresh menu.
    for (bool viaCommon : {false, true}) {
        QMenu menu("Brennow");
        menu.addMenu("Sub")->addAction(key);
        if (viaCommon)
            CommonFunUI::localizeMenu(&menu, true);
        else
            NSMenuLocalized::localized(&menu);
        EXPECT_EQ(menu.title(), "Brennow"); // no entry: stays
        EXPECT_EQ(menu.actions().at(0)->menu()->actions().at(0)->text(), translated);
    }
    NSMenuLocalized::localized(nullptr);
    CommonFunUI::localizeMenu(nullptr, false);
}

TEST(TextFieldFont, SetsTheSystemFontOfTheSize)
{
    QLineEdit edit;
    QLabel label;
    NSTextFieldFont::systemFontOfSize(&edit, 11);
    // The half point shows that the size is not rounded to a whole number.
    NSTextFieldFont::systemFontOfSize(&label, 13.5);
    EXPECT_DOUBLE_EQ(edit.font().pointSizeF(), 11);
    EXPECT_DOUBLE_EQ(label.font().pointSizeF(), 13.5);
    EXPECT_EQ(label.font().family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    NSTextFieldFont::systemFontOfSize(nullptr, 11);
}

namespace {

// A picture of stripes (colour, extent in pixels), side by side when
// vertical, else stacked.
QImage stripes(const QSize& size, const QList<QPair<QColor, int>>& bands, bool vertical)
{
    // An opaque format with undefined initial content, so the bands must add up to the full width
    // or height.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    int at = 0;
    for (const auto& [colour, extent] : bands) {
        painter.fillRect(vertical ? QRect(at, 0, extent, size.height()) : QRect(0, at, size.width(), extent),
                         colour);
        at += extent;
    }
    return image;
}

// Counts exact matches; pixels blended at a soft edge are left out, which is why callers compare
// against generous bounds.
int countColour(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour;
    return count;
}

} // namespace

TEST(FrameDrawer, EllipseTakesTheCentredPartOfThePicture)
{
    // 200 x 100 into 50 x 50: the centred 100 x 100 square (green) fills the ellipse.
    const QImage picture = stripes({200, 100}, {{Qt::red, 50}, {Qt::green, 100}, {Qt::blue, 50}}, true);
    const QImage framed = NSImageFrameDrawer::imageWithRoundSize(picture, {50, 50}, 0);
    ASSERT_EQ(framed.size(), QSize(50, 50));
    EXPECT_EQ(framed.pixel(25, 25), qRgb(0, 255, 0));
    // Red or blue may exceed green by less than 40, which allows for smoothing where the stripes
    // meet. Transparent and white pixels have equal channels and pass.
    for (int x = 0; x < 50; ++x)
        for (int y = 0; y < 50; ++y) {
            const QColor c = framed.pixelColor(x, y);
            EXPECT_LT(qMax(c.red() - c.green(), c.blue() - c.green()), 40) << x << "," << y;
        }
    EXPECT_EQ(framed.pixelColor(0, 0).alpha(), 0); // outside the ellipse

    // With a border the picture stays inside it, on white.
    const QImage bordered = NSImageFrameDrawer::imageWithRoundSize(picture, {50, 50}, 10);
    EXPECT_EQ(bordered.pixel(25, 25), qRgb(0, 255, 0));
    // Row 5 lies within the 10 pixel border, above the picture.
    EXPECT_EQ(bordered.pixel(25, 5), qRgb(255, 255, 255));
}

TEST(FrameDrawer, RoundRectDrawsABandOfTallPicturesInsideTheBorder)
{
    // 100 x 200 into 100 x 50: the inner box is twice as wide as high, so the
    // band is 100 x 50 from the picture's vertical middle (green).
    const QImage tall = stripes({100, 200}, {{Qt::red, 75}, {Qt::green, 50}, {Qt::blue, 75}}, false);
    const QImage framed = NSImageFrameDrawer::imageWithRoundRectSize(tall, {100, 50}, 0);
    ASSERT_EQ(framed.size(), QSize(100, 50));
    EXPECT_EQ(countColour(framed, qRgb(255, 0, 0)), 0);
    EXPECT_EQ(countColour(framed, qRgb(0, 0, 255)), 0);
    // 3600 of the 5000 pixels must be pure green; the rest is left to the rounded corners and soft
    // edges.
    EXPECT_GT(countColour(framed, qRgb(0, 255, 0)), 90 * 40);

    // A wide picture is drawn whole, scaled into the box inside the border.
    const QImage wide = stripes({200, 100}, {{Qt::red, 100}, {Qt::blue, 100}}, true);
    // The box is 100 x 40, from x 10 to 110, so the two halves meet at x 60 and the samples at 30
    // and 90 lie well inside them.
    const QImage inside = NSImageFrameDrawer::imageWithRoundRectSize(wide, {120, 60}, 10);
    EXPECT_EQ(inside.pixel(30, 30), qRgb(255, 0, 0));
    EXPECT_EQ(inside.pixel(90, 30), qRgb(0, 0, 255));
    EXPECT_EQ(inside.pixel(60, 5), qRgb(255, 255, 255));
    EXPECT_EQ(inside.pixel(5, 30), qRgb(255, 255, 255));

    // Nothing to draw into, or nothing to draw: the frame alone, never a crash.
    for (unsigned border : {30u, 100u}) {
        // 60 - 2 x 30 leaves an empty box and 60 - 2 x 100 a negative one. The border is unsigned,
        // so that difference must not wrap round to a huge size.
        const QImage frameOnly = NSImageFrameDrawer::imageWithRoundRectSize(wide, {60, 60}, border);
        EXPECT_EQ(frameOnly.pixel(30, 30), qRgb(255, 255, 255));
    }
    EXPECT_EQ(NSImageFrameDrawer::imageWithRoundSize(QImage(), {20, 20}, 0).pixel(10, 10),
              qRgb(255, 255, 255));
    // A frame of no size gives a null image, so callers have to check before they draw it.
    EXPECT_TRUE(NSImageFrameDrawer::imageWithRoundSize(wide, {0, 0}, 0).isNull());
}
