#pragma once

// A real mouse on a shown window (X11 tests): points of child widgets in
// their window, drags and picks from a pull-down's styled menu.

#include "Foundation/MGPullDownButton.h"
#include "Foundation/StyledMenu.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWindow>

namespace RealMouse {

// Where a point of a child widget is in its window, for the window system.
inline QPoint inWindow(QWidget* widget, const QPointF& point)
{
    return widget->mapTo(widget->window(), point.toPoint());
}

inline void dragInWindow(QWindow* window, const QPoint& from, const QPoint& by)
{
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    QTest::mouseMove(window, from + by / 2);
    QTest::mouseMove(window, from + by);
    QTest::mouseRelease(window, Qt::LeftButton, {}, from + by);
}

// Opens a pull-down's menu with a click and clicks the entry with the title.
inline bool pickFromPullDown(MGPullDownButton* button, const QString& title)
{
    QTest::mouseClick(button->window()->windowHandle(), Qt::LeftButton, {},
                      inWindow(button, QRectF(button->rect()).center()));
    QMenu* menu = button->styledMenu()->menuWidget();
    if (!QTest::qWaitFor([&] { return menu->isVisible() && QApplication::activePopupWidget() == menu; }) ||
        !QTest::qWaitForWindowExposed(menu))
        return false;
    for (QAction* action : menu->actions()) {
        if (action->text() == title) {
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return QTest::qWaitFor([&] { return !menu->isVisible(); });
        }
    }
    return false;
}

} // namespace RealMouse
