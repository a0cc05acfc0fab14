// Where the background and frame editor opens on a real X server: over a
// parent of (100, 100, 1000, 700) in the screen's y-up coordinates, a window
// of 601 x 401 stands at (299, 249) there.

#include "BrennowCode/MenuVideoEditWinCtrl.h"

#include "Trennic/MenuPage.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

TEST(MenuVideoEditPlacement, CentredOverTheParentAsTheRuleSays)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const int screenHeight = screen->geometry().height();
    ASSERT_GE(screenHeight, 800);

    MenuVideoEditWinCtrl editor;
    Trennic::MenuPageRef page = Trennic::MenuPage::make();
    page->setBgMediaSize(QSizeF(720, 405));
    editor.setModifyMenuPage(page);
    editor.setModifyFrameIndex(-2);
    editor.window()->setFixedSize(601, 401);

    // The parent's y-up rectangle as the window system (y down) has it.
    const QRect parentFrame(100, screenHeight - (100 + 700), 1000, 700);
    editor.prepareWindow(parentFrame);
    editor.window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.window()));
    QTest::qWait(100);

    const QRect frame = editor.window()->frameGeometry();
    EXPECT_EQ(frame.size(), QSize(601, 401));
    EXPECT_EQ(frame.x(), 299);
    EXPECT_EQ(screenHeight - (frame.y() + frame.height()), 249);
    editor.clickCancel();
    EXPECT_EQ(editor.window()->result(), 0);
}
