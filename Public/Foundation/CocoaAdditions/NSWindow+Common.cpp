/*
 * Window helpers that hide title-bar buttons through window flags, report frame sizes, and centre,
 * shake or open a window. Sizes and centring use frameGeometry, so the window's decorations count.
 * Helpers given a null window do nothing or return 0. The three button helpers all go through
 * standardWinBtnHidden, and both centring functions through centredOrigin.
 */
#include "Foundation/NSWindow+Common.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWidget>

namespace {

// The object name by which a new shake finds one still running among the window's children.
const char* const kShakeName = "NSWindowCommon.shake";

Qt::WindowType buttonHint(NSWindowCommon::NSWindowButton button)
{
    switch (button) {
    case NSWindowCommon::NSWindowCloseButton:
        return Qt::WindowCloseButtonHint;
    case NSWindowCommon::NSWindowMiniaturizeButton:
        return Qt::WindowMinimizeButtonHint;
    case NSWindowCommon::NSWindowZoomButton:
        return Qt::WindowMaximizeButtonHint;
    }
    // Reached only by a value outside the three cases, which is treated as the close button.
    return Qt::WindowCloseButtonHint;
}

// The result may lie outside the area when the window is larger: 105 wide over a 100-wide area at
// x 0 gives x -2.
QPoint centredOrigin(const QRect& over, const QSize& size)
{
    // Whole differences halved with integer division: towards zero.
    return {over.x() + (over.width() - size.width()) / 2, over.y() + (over.height() - size.height()) / 2};
}

} // namespace

namespace NSWindowCommon {

void standardWinBtnHidden(QWidget* window, NSWindowButton button, bool hidden)
{
    if (!window)
        return;
    Qt::WindowFlags flags = window->windowFlags();
    if (!flags.testFlag(Qt::CustomizeWindowHint)) {
        // Customised flags show only the hints given: start from the full set.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
    }
    flags.setFlag(buttonHint(button), !hidden);
    // An unchanged set leaves early, as setting the flags again would hide the window for nothing.
    if (flags == window->windowFlags())
        return;
    // Must be read before the flags are set; a window that was hidden then stays hidden.
    const bool wasVisible = window->isVisible();
    window->setWindowFlags(flags); // hides the window
    if (wasVisible)
        window->show();
}

void closeButtonHidden(QWidget* window, bool hidden)
{
    standardWinBtnHidden(window, NSWindowCloseButton, hidden);
}

void miniButtonHidden(QWidget* window, bool hidden)
{
    standardWinBtnHidden(window, NSWindowMiniaturizeButton, hidden);
}

void zoomButtonHidden(QWidget* window, bool hidden)
{
    standardWinBtnHidden(window, NSWindowZoomButton, hidden);
}

int width(const QWidget* window)
{
    return window ? window->frameGeometry().width() : 0;
}

int height(const QWidget* window)
{
    return window ? window->frameGeometry().height() : 0;
}

void moveToWindowCenter(QWidget* window, const QWidget* other)
{
    if (!window || !other)
        return;
    window->move(centredOrigin(other->frameGeometry(), window->frameGeometry().size()));
}

void moveWindowToCenter(QWidget* window, const QRect& rect)
{
    if (!window)
        return;
    // The all-zero rectangle stands for the available area of the window's own screen. Another
    // empty one, such as (10, 10, 0, 0), is taken as given and centres the window on that point.
    if (rect == QRect(0, 0, 0, 0)) {
        if (const QScreen* screen = window->screen())
            window->move(centredOrigin(screen->availableGeometry(), window->frameGeometry().size()));
        return;
    }
    window->move(centredOrigin(rect, window->frameGeometry().size()));
}

void shakeWindow(QWidget* window)
{
    if (!window)
        return;
    QPoint origin = window->pos();
    if (auto* running =
            window->findChild<QPropertyAnimation*>(QLatin1String(kShakeName), Qt::FindDirectChildrenOnly)) {
        // During a shake pos() is off to one side, and starting from it would let the window drift
        // with each repeated call.
        origin = running->startValue().toPoint(); // a shake in progress restarts from its origin
        running->stop();
        delete running;
    }
    // Two per cent of the frame width, cut to whole pixels: a 640-wide frame swings 12 to each
    // side.
    const int offset = static_cast<int>(0.02f * static_cast<float>(window->frameGeometry().width()));
    auto* shake = new QPropertyAnimation(window, "pos", window);
    shake->setObjectName(QLatin1String(kShakeName));
    shake->setDuration(50);
    // Each 50 ms loop goes left, right and back, so six of them take 300 ms.
    shake->setLoopCount(6);
    shake->setStartValue(origin);
    shake->setKeyValueAt(1.0 / 3, origin - QPoint(offset, 0));
    shake->setKeyValueAt(2.0 / 3, origin + QPoint(offset, 0));
    shake->setEndValue(origin);
    // With the window as context, the connection ends if the window is destroyed first.
    QObject::connect(shake, &QPropertyAnimation::finished, window,
                     [window, origin] { window->move(origin); });
    shake->start(QAbstractAnimation::DeleteWhenStopped);
}

void openWnd(QWidget* window)
{
    if (!window)
        return;
    // Without any screen the window keeps its position but is still shown and activated.
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace NSWindowCommon
