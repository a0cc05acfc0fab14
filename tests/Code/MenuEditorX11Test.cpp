// The page editor on a real X server, worked with the mouse through the
// window system: a text's handle dragged and the text moved, a family and a
// size picked from the pop-up lists, the colour changed in the colour dialog,
// and the page's dictionaries changed as the drag table and the write-back
// say.

#include "BrennowCode/DVDMenuEditorViewCtrl.h"
#include "BrennowCode/MenuFontBox.h"

#include "Trennic/MenuPage.h"
#include "Trennic/MenuPageKeys.h"

#include "Foundation/MGPullDownButton.h"
#include "Foundation/StyledMenu.h"

#include "Lumivane/TextAttributes.h"

#include "RealMouse.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <ostream>

using namespace Trennic;

void PrintTo(const QRectF& r, std::ostream* os)
{
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

namespace {

using RealMouse::dragInWindow;
using RealMouse::inWindow;
using RealMouse::pickFromPullDown;

} // namespace

TEST(MenuEditorOnX11, MouseDragsAndFontControlsChangeThePage)
{
    QWidget window;
    window.setGeometry(100, 100, 640, 360);
    DVDMenuEditorViewCtrl editor(&window);
    editor.view()->setGeometry(0, 0, 640, 360);

    MenuPageRef page = MenuPage::make();
    page->setBgMediaSize({640, 360});
    page->setUiSize({640, 360});
    Host::Dictionary text = Host::Dictionary::make();
    text.setValue(menu_text, QStringLiteral("Drag me"));
    text.setValue(menu_textRect, QRectF(100, 100, 160, 40));
    text.setValue(menu_textfontname, QStringLiteral("DejaVu Sans"));
    text.setValue(menu_textAttribute,
                  QVariant::fromValue(
                      Lumivane::TextAttributes(QStringLiteral("DejaVu Sans"), 20, Qt::white).toDictionary()));
    text.setValue(menu_textType, qint64(0));
    Host::Array texts = Host::Array::make();
    texts.append(QVariant::fromValue(text));
    page->setCusTexts(texts);

    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    editor.setMenuPage(page);
    auto* item = qobject_cast<TextItemView*>(editor.itemViews().value(0));
    ASSERT_NE(item, nullptr);
    QWindow* handle = window.windowHandle();

    // Handle 8 (bottom right) by (+20, +10) on screen, (+20, -10) y up: the
    // bottom edge goes down, the top stays.
    dragInWindow(handle, inWindow(item, {item->width() - 4.0, item->height() - 4.0}), {20, 10});
    EXPECT_EQ(item->mousePos(), 8);
    EXPECT_EQ(item->frame(), QRectF(100, 90, 180, 50));
    EXPECT_EQ(text.rect(menu_textRect), QRectF(100, 90, 180, 50));

    // The whole text by (+30, -20) on screen.
    dragInWindow(handle, inWindow(item, {90, 25}), {30, -20});
    EXPECT_EQ(item->mousePos(), MenuEditorLayout::kMoveHandle);
    EXPECT_EQ(text.rect(menu_textRect), QRectF(130, 110, 180, 50));

    // A double click opens the field and the font box.
    QTest::mouseDClick(handle, Qt::LeftButton, {}, inWindow(item, {90, 25}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.editingTextView() == item; }));
    MenuFontBox* box = editor.fontBox();
    ASSERT_TRUE(box->isVisible());

    auto* families = box->findChild<MGPullDownButton*>(QStringLiteral("fontFamilyList"));
    const QString family = families->itemTitles().contains(QStringLiteral("DejaVu Serif"))
                               ? QStringLiteral("DejaVu Serif")
                               : families->itemTitles().value(0);
    ASSERT_TRUE(pickFromPullDown(families, family));
    EXPECT_EQ(box->family(), family);
    ASSERT_TRUE(pickFromPullDown(box->findChild<MGPullDownButton*>(QStringLiteral("fontSizeList")),
                                 QStringLiteral("48")));
    EXPECT_EQ(box->pointSize(), 48);

    auto* colorButton = box->findChild<QToolButton*>(QStringLiteral("fontColor"));
    QTest::mouseClick(handle, Qt::LeftButton, {},
                      inWindow(colorButton, QRectF(colorButton->rect()).center()));
    QColorDialog* dialog = MenuFontBox::sharedColorDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QLineEdit* html = nullptr;
    for (QLineEdit* field : dialog->findChildren<QLineEdit*>()) {
        if (field->text().startsWith(QLatin1Char('#')))
            html = field;
    }
    ASSERT_NE(html, nullptr);
    QTest::mouseDClick(html, Qt::LeftButton);
    html->selectAll();
    QTest::keyClicks(html, QStringLiteral("#ff2010"));
    QTest::keyClick(html, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->color() == QColor(0xff, 0x20, 0x10); }));

    // A click on the empty background writes the edit back and closes the panel.
    window.activateWindow();
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(600, 20));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }));
    EXPECT_FALSE(box->isVisible());
    const Lumivane::TextAttributes look =
        Lumivane::TextAttributes::fromDictionary(text.dictionary(menu_textAttribute));
    EXPECT_EQ(text.string(menu_textfontname), family);
    EXPECT_EQ(look.fontName(), family);
    EXPECT_EQ(look.pointSize(), 48);
    EXPECT_EQ(look.foregroundColor(), QColor(0xff, 0x20, 0x10));
    EXPECT_EQ(text.string(menu_text), QStringLiteral("Drag me"));
    EXPECT_EQ(text.rect(menu_textRect), QRectF(130, 110, 180, 50));
}
