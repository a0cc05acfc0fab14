// The pop-up window on a real X server: its pointer grab, the click that
// closes it and the click that reaches its controls.

#include "Foundation/PopupWindow.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

// A window with a button filling it, and a pop-up over its left half with a
// button of its own.
struct Stage
{
    QWidget below;
    QPushButton* belowButton = nullptr;
    PopupWindow popup;
    QPushButton* popupButton = nullptr;

    Stage() : popup(QRect(), &below)
    {
        below.setGeometry(100, 100, 400, 300);
        belowButton = new QPushButton(QStringLiteral("Below"), &below);
        belowButton->setGeometry(below.rect());
        popupButton = new QPushButton(QStringLiteral("Inside"), &popup);
        popupButton->setGeometry(10, 10, 100, 30);
    }

    void open()
    {
        below.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&below));
        popup.setGeometry(QRect(below.mapToGlobal(QPoint(20, 20)), QSize(150, 120)));
        popup.beginFakeMenu();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
        ASSERT_TRUE(popup.isFakeMenuOpen());
    }
};

} // namespace

TEST(PopupWindowX11, OutsideClickClosesWithoutReachingTheWindowBelow)
{
    Stage stage;
    stage.open();
    QSignalSpy belowClicks(stage.belowButton, &QPushButton::clicked);
    QSignalSpy ended(&stage.popup, &PopupWindow::fakeMenuEnded);

    // Through the window system, onto the window below, far right of the pop-up.
    QTest::mouseClick(stage.below.windowHandle(), Qt::LeftButton, {}, QPoint(350, 200));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !stage.popup.isVisible(); }));
    EXPECT_FALSE(stage.popup.isFakeMenuOpen());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(belowClicks.count(), 0);

    // Once closed, the window below takes clicks again.
    QTest::mouseClick(stage.below.windowHandle(), Qt::LeftButton, {}, QPoint(350, 200));
    EXPECT_EQ(belowClicks.count(), 1);
}

TEST(PopupWindowX11, InsideClickReachesItsControlAndEscapeCloses)
{
    Stage stage;
    stage.open();
    QSignalSpy inside(stage.popupButton, &QPushButton::clicked);
    QSignalSpy belowClicks(stage.belowButton, &QPushButton::clicked);

    QTest::mouseClick(stage.popup.windowHandle(), Qt::LeftButton, {}, QPoint(50, 25));
    EXPECT_EQ(inside.count(), 1);
    EXPECT_TRUE(stage.popup.isVisible());
    EXPECT_TRUE(stage.popup.isFakeMenuOpen());
    EXPECT_EQ(belowClicks.count(), 0);

    QTest::keyClick(stage.popup.windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !stage.popup.isVisible(); }));
    EXPECT_FALSE(stage.popup.isFakeMenuOpen());
}
