// The page editor's model: page and view space both ways, the items in the
// disc's drawing order and the hits that follow from it, the text write-backs
// and the handle and drag geometry of a text.

#include "BrennowCode/MenuEditorLayout.h"

#include "Trennic/MenuPage.h"
#include "Trennic/MenuPageKeys.h"

#include "Lumivane/TextAttributes.h"

#include "Host/Geometry.h"
#include "Quillon/OY_Logger.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

using Kind = MenuEditorLayout::ItemKind;
using namespace Trennic;

// GoogleTest finds this by the argument's namespace. QRectF is a global type, so the function must
// stay outside the unnamed namespace below; otherwise failed comparisons would print raw bytes.
void PrintTo(const QRectF& r, std::ostream* os)
{
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

namespace {

// A negative type leaves the type key out altogether, which is not the same as storing 0, the type
// of a user's text. The rectangle is in page space.
Host::Dictionary textDict(const QString& text, const QRectF& rect, int type = -1)
{
    Host::Dictionary d = Host::Dictionary::make();
    d.setValue(menu_text, text);
    d.setValue(menu_textRect, rect);
    if (type >= 0)
        d.setValue(menu_textType, qint64(type));
    return d;
}

// Dictionary handles share their contents. Tests rely on this when they keep a handle to a text,
// let the layout change it, and read the change through their own handle.
Host::Array arrayOf(std::initializer_list<Host::Dictionary> dictionaries)
{
    Host::Array a = Host::Array::make();
    for (const auto& d : dictionaries)
        a.append(QVariant::fromValue(d));
    return a;
}

// The background size is what page coordinates are scaled by; the UI size is what text is measured
// against. They are equal here, and a test that needs them to differ sets one afterwards.
MenuPageRef pageOfSize(const QSizeF& size)
{
    MenuPageRef page = MenuPage::make();
    page->setBgMediaSize(size);
    page->setUiSize(size);
    return page;
}

// Every kind of item, all over the point (100, 100) of a 640 x 360 page.
MenuPageRef stackedPage()
{
    MenuPageRef page = pageOfSize({640, 360});
    // The four texts share this rectangle, x 80 to 140 and y 80 to 120, so only the stacking order
    // decides which of them is hit.
    const QRectF over(80, 80, 60, 40);
    Host::Dictionary frame = Host::Dictionary::make();
    frame.setValue(memn_frameRect, QRectF(60, 60, 200, 150));
    frame.setValue(menu_frameHotRect, QRectF(10, 8, 180, 130));
    Host::Dictionary second = Host::Dictionary::make();
    second.setValue(memn_frameRect, QRectF(400, 60, 100, 80));
    page->setFrames(arrayOf({frame, second}));
    // The buttons form a column at x 300: Next at y 10, Play at 70, Previous at 130. This is not
    // the order in which the layout lists them, so a test can tell the two apart.
    for (auto [setter, y] : {std::pair{&MenuPage::setBtnNext, 0}, std::pair{&MenuPage::setBtnPlay, 1},
                             std::pair{&MenuPage::setBtnPre, 2}}) {
        Host::Dictionary button = Host::Dictionary::make();
        button.setValue(menu_buttonRect, QRectF(300, 10 + 60 * y, 50, 50));
        ((*page).*setter)(button);
    }
    page->setTxtScenes(textDict(QStringLiteral("Scenes"), over));
    page->setTxtPlay(textDict(QStringLiteral("Play"), over));
    page->setTexts(arrayOf({textDict(QStringLiteral("Template"), over)}));
    page->setCusTexts(arrayOf({textDict(QStringLiteral("Mine"), over, 0)}));
    return page;
}

// Takes the fonts out of the expected numbers: whatever the text, its look or the sizes, the
// answer is the same.
MenuEditorLayout::TextMeasure fixedMeasure(const QSizeF& size)
{
    return [size](const QString&, const Host::Dictionary&, const QSizeF&, const QSizeF&) { return size; };
}

// Indexes shift when texts are added or deleted, so tests look them up again by content. The first
// match counts; -1 means there is none.
int indexOfText(const MenuEditorLayout& layout, const QString& text)
{
    for (int i = 0; i < layout.items().size(); ++i) {
        if (layout.items()[i].dictionary.string(menu_text) == text)
            return i;
    }
    return -1;
}

} // namespace

// The view is 640 / 720 = 8/9 of the page, so x 72 becomes 64 and y 81 becomes 72; writing back
// multiplies by 9/8. The sizes keep the aspect ratio, so both axes scale alike.
TEST(MenuEditorLayout, MapsPageSpaceToViewSpaceAndBack)
{
    MenuPageRef page = pageOfSize({720, 405});
    Host::Dictionary text = textDict(QStringLiteral("Hello"), QRectF(72, 81, 144, 40.5));
    // Empty but present: having the key is what makes textMoved() write this rectangle too.
    text.setValue(menu_textHotRect, QRectF());
    page->setTexts(arrayOf({text}));
    Host::Dictionary frame = Host::Dictionary::make();
    frame.setValue(memn_frameRect, QRectF(90, 81, 180, 135));
    frame.setValue(menu_frameHotRect, QRectF(9, 8.1, 162, 121.5));
    page->setFrames(arrayOf({frame}));

    MenuEditorLayout layout;
    layout.setMenuPage(page, {640, 360});
    ASSERT_TRUE(layout.isMapped());
    // The frame comes first and the text second, hence the indexes 0 and 1 below.
    ASSERT_EQ(layout.items().size(), 2);
    EXPECT_EQ(layout.items()[0].rect, QRectF(80, 72, 160, 120));
    // The hot rectangle stays relative to the frame: scaled, not moved.
    EXPECT_EQ(layout.items()[0].coreRect, QRectF(8, 7.2f, 144, 108));
    EXPECT_EQ(layout.items()[1].rect, QRectF(64, 72, 128, 36));

    // A resize written back unrounded, to both rectangles the text has.
    layout.textMoved(1, QRectF(64, 72, 128, 36));
    EXPECT_EQ(text.rect(menu_textRect), QRectF(72, 81, 144, 40.5));
    EXPECT_EQ(text.rect(menu_textHotRect), QRectF(72, 81, 144, 40.5));
    layout.textMoved(1, QRectF(10.5, 20.25, 100.125, 30));
    // 10.5 * 9/8 = 11.8125 and 100.125 * 9/8 = 112.640625; rounding to whole pixels on the way
    // would show here.
    EXPECT_EQ(text.rect(menu_textRect), QRectF(11.8125, 22.78125, 112.640625, 33.75));
    EXPECT_EQ(layout.items()[1].rect, QRectF(10.5, 20.25, 100.125, 30));

    // Widgets flip once, at their boundary: the model stays y-up.
    const QRectF flipped = Host::flipRect(QRectF(64, 72, 128, 36), 360);
    // 360 - 72 - 36 = 252. The same flip applied again returns the original rectangle.
    EXPECT_EQ(flipped, QRectF(64, 252, 128, 36));
    EXPECT_EQ(Host::flipRect(flipped, 360), QRectF(64, 72, 128, 36));
}

// An unusable size must leave the layout empty and the page untouched, since scaling would divide
// by zero or spread NaN into the stored rectangles.
TEST(MenuEditorLayout, PageWithoutBackgroundSizeLaysOutNothingAndSaysSo)
{
    // One zero side is enough to refuse a page. NaN has its own case because it compares false
    // with every number, so a plain "<= 0" test would let it pass.
    const struct
    {
        QSizeF page;
        QSizeF view;
    } cases[] = {
        {{0, 0}, {640, 360}},     {{720, 0}, {640, 360}}, {{0, 405}, {640, 360}},
        {{NAN, 405}, {640, 360}}, {{720, 405}, {0, 0}},
    };
    for (const auto& c : cases) {
        // A page full of items, so an empty layout can only come from the sizes.
        MenuPageRef page = stackedPage();
        page->setBgMediaSize(c.page);
        const qsizetype textsBefore = page->cusTexts().count();
        MenuEditorLayout layout;
        layout.setMenuPage(page, c.view);
        EXPECT_FALSE(layout.isMapped());
        EXPECT_TRUE(layout.items().isEmpty());
        EXPECT_EQ(layout.itemAt({100, 100}), -1);
        // Refused before anything is written: the count of the page's own texts is compared as
        // well.
        EXPECT_EQ(layout.addCustomText(QStringLiteral("x"), {}, {}, {}), -1);
        EXPECT_EQ(page->cusTexts().count(), textsBefore);
    }
    // The first case leaves the page message with 0 x 0 in the log, the last one the view message.
    const QByteArray log = TestEnvironment::readFile(Quillon::logPath());
    EXPECT_TRUE(log.contains("Menu editor: page without a background size (0 x 0), nothing laid out"));
    EXPECT_TRUE(log.contains("Menu editor: empty view (0 x 0), nothing laid out"));

    MenuEditorLayout layout;
    layout.setMenuPage(stackedPage(), {640, 360});
    // The layout was filled just before, so this shows that a null page clears the old items.
    layout.setMenuPage(nullptr, {640, 360});
    EXPECT_TRUE(layout.items().isEmpty());
}

// The items run from the bottom of the stack to the top, and a hit test returns the topmost one at
// the point, so the drawing order also settles what a click selects.
TEST(MenuEditorLayout, ItemsStackAndHitInTheDiscsOrder)
{
    MenuEditorLayout layout;
    layout.setMenuPage(stackedPage(), {640, 360});
    QList<Kind> kinds;
    QList<MenuEditorLayout::ButtonRole> buttons;
    for (const auto& item : layout.items()) {
        kinds.append(item.kind);
        if (item.kind == Kind::Button)
            buttons.append(item.button);
    }
    using Role = MenuEditorLayout::ButtonRole;
    // The resulting indexes are 0 and 1 for frames, 2 to 4 for buttons, then 5 custom, 6 template,
    // 7 Play and 8 Scenes text.
    EXPECT_EQ(kinds, (QList<Kind>{Kind::Frame, Kind::Frame, Kind::Button, Kind::Button, Kind::Button,
                                  Kind::CustomText, Kind::TemplateText, Kind::PlayText, Kind::ScenesText}));
    EXPECT_EQ(buttons, (QList<Role>{Role::Play, Role::Previous, Role::Next}));
    EXPECT_EQ(layout.items()[1].frameIndex, 1);

    // Topmost first: the Scenes text over everything; inside the frame but
    // off the texts, the frame; where nothing lies, nothing.
    const struct
    {
        QPointF point;
        int item;
        int frame;
    } hits[] = {
        {{100, 100}, 8, -1},  // every text over the frame: the last drawn
        {{80, 80}, 8, -1},    // lower-left corner belongs to the text
        {{140, 100}, 0, 0},   // right edge does not: the frame under it
        {{70, 70}, 0, 0},     //
        {{450, 100}, 1, 1},   // the second frame
        {{310, 80}, 2, -1},   // play button
        {{600, 300}, -1, -1}, // background
    };
    for (const auto& h : hits) {
        // Left and lower edges belong to an item, right and upper ones do not: x 80 hits the text,
        // x 140 falls through to the frame.
        EXPECT_EQ(layout.itemAt(h.point), h.item) << h.point.x() << "," << h.point.y();
        // A frame is reported only when it is itself the topmost item. At (100, 100) frame 0 lies
        // under the texts, so the answer is -1.
        EXPECT_EQ(layout.frameIndexAt(h.point), h.frame) << h.point.x() << "," << h.point.y();
    }

    // Without the two page texts the template text is on top, then the user's.
    MenuPageRef page = stackedPage();
    page->setTxtPlay({});
    page->setTxtScenes({});
    // Laid out again after the page's texts were taken away, so that the item list follows the
    // page.
    layout.setMenuPage(page, {640, 360});
    EXPECT_EQ(layout.items()[layout.itemAt({100, 100})].kind, Kind::TemplateText);
    page->setTexts({});
    layout.setMenuPage(page, {640, 360});
    EXPECT_EQ(layout.items()[layout.itemAt({100, 100})].kind, Kind::CustomText);
}

// The page is twice the view's size. The expected places follow x = 16n and y = 360 - 18n, where n
// is the number of custom texts including the new one: the third goes to (48, 306). If its top
// would pass 360, it is lowered to fit, as 342 + 30 becomes 330 + 30.
TEST(MenuEditorLayout, PlacesCustomTextsStepByStepAndKeepsThemInside)
{
    const struct
    {
        // A given rectangle with x 0 loses its place but keeps its size, and is not lowered: 342 +
        // 40 stays beyond 360. One with a place but no size keeps the place and takes the measured
        // size.
        int existing;
        QSizeF measured;
        QRectF given;
        QRectF placed;
    } cases[] = {
        {0, {100, 30}, {}, {16, 330, 100, 30}},                 // y 342 + 30 passes 360
        {0, {100, 10}, {}, {16, 342, 100, 10}},                 //
        {2, {100, 30}, {}, {48, 306, 100, 30}},                 // n = 3
        {2, {100, 60}, {}, {48, 300, 100, 60}},                 //
        {0, {100, 30}, {200, 100, 80, 40}, {200, 100, 80, 40}}, // given whole
        {0, {100, 30}, {0, 100, 80, 40}, {16, 342, 80, 40}},    // placed, not fitted
        {1, {100, 30}, {200, 100, 0, 0}, {200, 100, 100, 30}},  // measured only
    };
    for (const auto& c : cases) {
        MenuPageRef page = pageOfSize({1280, 720});
        // With no existing texts the page has no array at all, so those cases also cover creating
        // it.
        if (c.existing > 0) {
            Host::Array texts = Host::Array::make();
            for (int i = 0; i < c.existing; ++i)
                texts.append(QVariant::fromValue(textDict(QStringLiteral("old"), {10, 10, 60, 20}, 0)));
            page->setCusTexts(texts);
        }
        MenuEditorLayout layout;
        layout.setTextMeasure(fixedMeasure(c.measured));
        layout.setMenuPage(page, {640, 360});
        Host::Dictionary look = Host::Dictionary::make();
        look.setValue(QStringLiteral("fontsize"), 24.0);
        const int index =
            layout.addCustomText(QStringLiteral("New"), look, QStringLiteral("DejaVu Sans"), c.given);
        ASSERT_GE(index, 0);
        EXPECT_EQ(layout.items()[index].rect, c.placed);
        ASSERT_EQ(page->cusTexts().count(), c.existing + 1);
        // The new text is the last in the page's array, wherever the layout puts it among its
        // items.
        const Host::Dictionary added = page->cusTexts().dictionaryAt(c.existing);
        EXPECT_EQ(layout.items()[index].dictionary, added);
        EXPECT_EQ(added.string(menu_text), QStringLiteral("New"));
        EXPECT_EQ(added.string(menu_textfontname), QStringLiteral("DejaVu Sans"));
        EXPECT_EQ(added.dictionary(menu_textAttribute), look);
        EXPECT_EQ(added.value(menu_textType), QVariant(qint64(0)));
        // Stored in page space, double the view: (16, 330, 100, 30) becomes (32, 660, 200, 60).
        EXPECT_EQ(added.rect(menu_textRect),
                  QRectF(c.placed.x() * 2, c.placed.y() * 2, c.placed.width() * 2, c.placed.height() * 2));
    }

    MenuEditorLayout layout;
    layout.setMenuPage(pageOfSize({640, 360}), {640, 360});
    // An empty string is refused, and no empty array is left behind on the page.
    EXPECT_EQ(layout.addCustomText(QString(), {}, {}, {}), -1);
    EXPECT_FALSE(layout.menuPage()->cusTexts());
}

// The third argument is the view's size and the fourth the layout's; the font size counts in
// layout pixels and is scaled by their ratio, here 320 / 640.
TEST(MenuEditorLayout, MeasuresTextsAtOnePointPerPixelOfTheLayoutSize)
{
    Lumivane::TextAttributes look(QStringLiteral("DejaVu Sans"), 30, Qt::white);
    const Host::Dictionary attributes = look.toDictionary();
    const QSizeF atLayout =
        MenuEditorLayout::measureText(QStringLiteral("Menu"), attributes, {640, 360}, {640, 360});
    EXPECT_NEAR(atLayout.height(), look.fontMetrics().lineSpacing(), 0.01);
    EXPECT_GT(atLayout.width(), 30);
    // Not a screen's 96 dpi: a view half the layout's size draws it half as large.
    EXPECT_EQ(MenuEditorLayout::measureText(QStringLiteral("Menu"), attributes, {320, 180}, {640, 360}),
              atLayout / 2);
    // Without a layout size there is no ratio to apply, so the result is unscaled.
    EXPECT_EQ(MenuEditorLayout::measureText(QStringLiteral("Menu"), attributes, {320, 180}, {}), atLayout);
    const QSizeF twoLines =
        MenuEditorLayout::measureText(QStringLiteral("Menu\nMenu"), attributes, {640, 360}, {640, 360});
    // The width is that of the widest line, while the heights of the lines add up.
    EXPECT_EQ(twoLines, QSizeF(atLayout.width(), atLayout.height() * 2));

    // Unless told otherwise, a placed text takes that size.
    MenuEditorLayout layout;
    // The view is a quarter of the background but half of the UI size set next. The expected half
    // shows that text is measured against the UI size, read when the text is added.
    layout.setMenuPage(pageOfSize({1280, 720}), {320, 180});
    layout.menuPage()->setUiSize({640, 360});
    const int index = layout.addCustomText(QStringLiteral("Menu"), attributes, {}, {});
    EXPECT_EQ(layout.items()[index].rect.size(), atLayout / 2);
}

TEST(MenuEditorLayout, NewCustomTextsGoUnderTheTemplateTexts)
{
    MenuPageRef page = stackedPage();
    MenuEditorLayout layout;
    layout.setTextMeasure(fixedMeasure({60, 40}));
    layout.setMenuPage(page, {640, 360});
    // The rectangle has a place but no size, so the fixed 60 x 40 is used. "Mine" holds index 5,
    // which puts the new text at 6 and moves the template text to 7.
    const int index = layout.addCustomText(QStringLiteral("Added"), {}, {}, {80, 80, 0, 0});
    EXPECT_EQ(index, 6);
    EXPECT_EQ(layout.items()[index].kind, Kind::CustomText);
    EXPECT_EQ(layout.items()[index + 1].kind, Kind::TemplateText);
    // The same order comes back when the page is laid out again.
    layout.setMenuPage(page, {640, 360});
    EXPECT_EQ(indexOfText(layout, QStringLiteral("Added")), 6);
}

// Deleting works on an item index and must change both the layout and the page. "Typed" carries a
// type of 1 among the template's texts and has to survive as well.
TEST(MenuEditorLayout, DeletesOnlyCustomTexts)
{
    MenuPageRef page = stackedPage();
    Host::Array texts = page->texts();
    texts.append(QVariant::fromValue(textDict(QStringLiteral("Typed"), {0, 0, 10, 10}, 1)));
    page->setTexts(texts);
    MenuEditorLayout layout;
    layout.setMenuPage(page, {640, 360});

    for (const QString& kept : {QStringLiteral("Template"), QStringLiteral("Typed"), QStringLiteral("Play"),
                                QStringLiteral("Scenes")}) {
        EXPECT_FALSE(layout.deleteText(indexOfText(layout, kept))) << kept.toStdString();
        EXPECT_GE(indexOfText(layout, kept), 0);
    }
    EXPECT_FALSE(layout.deleteText(0)); // a frame
    // An index past the end is refused in the same way as an item of the wrong kind.
    EXPECT_FALSE(layout.deleteText(99));

    const qsizetype before = layout.items().size();
    EXPECT_TRUE(layout.deleteText(indexOfText(layout, QStringLiteral("Mine"))));
    EXPECT_EQ(layout.items().size(), before - 1);
    EXPECT_EQ(indexOfText(layout, QStringLiteral("Mine")), -1);
    EXPECT_EQ(page->cusTexts().count(), 0);
}

// The edited rectangle arrives in view space and is stored in page space: width 256 * 9/8 = 288.
// The play text is the only item, hence index 0.
TEST(MenuEditorLayout, WritesAnEditBackIntoTheTextsDictionary)
{
    MenuPageRef page = pageOfSize({720, 405});
    Host::Dictionary text = textDict(QStringLiteral("Old"), {72, 81, 144, 40.5});
    page->setTxtPlay(text);
    MenuEditorLayout layout;
    layout.setMenuPage(page, {640, 360});
    Host::Dictionary look = Host::Dictionary::make();
    look.setValue(QStringLiteral("fontsize"), 50.0);
    layout.writeTextEdit(0, QStringLiteral("New"), QStringLiteral("DejaVu Serif"), look, {64, 72, 256, 36});
    EXPECT_EQ(text.string(menu_text), QStringLiteral("New"));
    EXPECT_EQ(text.string(menu_textfontname), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(text.dictionary(menu_textAttribute), look);
    EXPECT_EQ(text.rect(menu_textRect), QRectF(72, 81, 288, 40.5));
    // Only a text that had a hot rectangle gets one.
    EXPECT_FALSE(text.contains(menu_textHotRect));
}

// Handles are numbered in rows from the top left: 1 to 3 along the top, 4 and 5 at the sides, 6 to
// 8 along the bottom; 9 moves the whole text. Points are y-up, so (3, 3) is the lower left handle.
TEST(MenuEditorLayout, HandleUnderAPress)
{
    const QSizeF item(100, 40);
    // The squares are 10 wide and lie inside the item: the top middle one spans x 45 to 55, y 30
    // to 40. Lower and left edges count, so y 30 gives 1 and 29.9 gives 9. Points outside the item
    // give 9 too.
    const struct
    {
        QPointF point;
        int handle;
    } cases[] = {
        {{3, 3}, 6},  {{50, 20}, 9},  {{0, 30}, 1},  {{47, 35}, 2}, {{99.9, 39.9}, 3},
        {{2, 16}, 4}, {{95, 20}, 5},  {{45, 0}, 7},  {{92, 2}, 8},  {{10, 3}, 9}, // right edge out
        {{3, 10}, 9}, {{0, 29.9}, 9}, {{50, 40}, 9}, {{-1, 3}, 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuEditorLayout::handleAt(c.point, item), c.handle) << c.point.x() << "," << c.point.y();
    // In a text too small for separate squares the first in order wins.
    EXPECT_EQ(MenuEditorLayout::handleAt({5, 5}, {10, 10}), 1);
}

// Resizing moves only the edges that the handle touches, and the opposite edges stay fixed even
// when a limit stops the drag. Moving keeps the size and stops at the background's borders.
TEST(MenuEditorLayout, DragsResizeAndMoveWithinLimits)
{
    const QSizeF background(640, 360);
    const QRectF text(50, 50, 100, 40);
    // The text's right edge is at 150 and its top at 90. Shrinking stops at 50 x 20 here, so
    // handle 8 dragged far up leaves y at 90 - 20 = 70. Growing stops at the background: 640 - 50
    // = 590 wide. A move stops at 640 - 100 = 540. Handle 0 changes nothing.
    const struct
    {
        int handle;
        QPointF delta;
        QRectF frame;
        QRectF result;
    } cases[] = {
        {1, {-10, 5}, text, {40, 50, 110, 45}},
        {8, {-1000, 1000}, text, {50, 70, 50, 20}}, // top edge stays at 90
        {6, {1000, 1000}, text, {100, 70, 50, 20}}, // right edge stays at 150
        {3, {1000, 1000}, text, {50, 50, 590, 310}},
        {2, {0, -1000}, text, {50, 50, 100, 20}},
        {7, {0, -1000}, text, {50, 0, 100, 90}},
        {5, {1000, 0}, text, {50, 50, 590, 40}},
        {4, {-1000, 0}, text, {0, 50, 150, 40}},
        {4, {-20, 0}, {5, 50, 100, 40}, {0, 50, 105, 40}}, // right edge stays
        {9, {1000, 0}, text, {540, 50, 100, 40}},
        {9, {0, -1000}, text, {50, 0, 100, 40}},
        {9, {-1000, 1000}, text, {0, 320, 100, 40}},
        {9, {7.5, -2.25}, text, {57.5, 47.75, 100, 40}},
        {0, {10, 10}, text, text},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuEditorLayout::dragFrame(c.handle, c.frame, c.delta, background), c.result)
            << "handle " << c.handle;
}
