// The edit menu as a real pop-up window on an X server: a click outside
// closes it and ends there, a click inside reaches the control under it,
// Escape closes it and its delegate hears of it.

#include "Foundation/EditMenu.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

namespace {

class Recorder : public QObject, public EditMenuDelegate
{
    Q_OBJECT
public:
    int actions = 0;
    int closed = 0;

    Q_INVOKABLE void chosen() { ++actions; }
    void editMenuWillClose(EditMenu*) override { ++closed; }
};

// A window that counts the presses it receives.
class PressCounter : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// The y-up screen point of a Qt global point.
QPointF yUp(const QPoint& global)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return QPointF(global.x(), screen.y() + screen.height() - global.y());
}

struct Scene
{
    PressCounter below;
    Recorder recorder;
    EditMenu menu{QPixmap(), QSizeF(160, 120)};
    EditMenuItem* row = nullptr;

    Scene()
    {
        below.setGeometry(100, 100, 500, 400);
        below.show();
        below.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&below));
        menu.setDelegate(&recorder);
        row = menu.addItemWithTitle(QStringLiteral("Copy"), &recorder, "chosen");
        menu.popUpAtPoint(yUp(below.mapToGlobal(QPoint(20, 20))));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&menu));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == &menu; }));
    }
    ~Scene() { menu.setDelegate(nullptr); }
};

} // namespace

TEST(EditMenuOnX11, OutsideClickClosesTheMenuAndNeverReachesTheWindowBelow)
{
    Scene scene;
    ASSERT_EQ(scene.menu.geometry().topLeft(), scene.below.mapToGlobal(QPoint(20, 20)));
    // Through the window system, as the server's click arrives.
    QTest::mouseClick(scene.below.windowHandle(), Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !scene.menu.isVisible(); }));
    EXPECT_EQ(scene.recorder.closed, 1);
    EXPECT_EQ(scene.recorder.actions, 0);
    EXPECT_EQ(scene.below.presses, 0);
    // The next click is the window's own again.
    QTest::mouseClick(scene.below.windowHandle(), Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_EQ(scene.below.presses, 1);
}

TEST(EditMenuOnX11, InsideClickReachesTheRowOrTheControlUnderIt)
{
    {
        Scene scene;
        QTest::mouseClick(scene.menu.windowHandle(), Qt::LeftButton, {}, scene.row->geometry().center());
        EXPECT_EQ(scene.recorder.actions, 1);
        EXPECT_FALSE(scene.menu.isVisible());
        EXPECT_EQ(scene.below.presses, 0);
    }
    // A control of a view-based menu gets its own click; the menu stays.
    auto* view = new QWidget;
    view->resize(160, 80);
    auto* button = new QPushButton(QStringLiteral("Apply"), view);
    button->setGeometry(20, 40, 100, 30);
    EditMenu menu(view);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    menu.popUpAtPoint(QPointF(300, 500));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QTest::mouseClick(menu.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(menu.isVisible());
}

TEST(EditMenuOnX11, EscapeClosesTheMenuAndTellsItsDelegate)
{
    Scene scene;
    QTest::keyClick(&scene.menu, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !scene.menu.isVisible(); }));
    EXPECT_EQ(scene.recorder.closed, 1);
    EXPECT_EQ(scene.recorder.actions, 0);
}

#include "EditMenuX11Test.moc"
