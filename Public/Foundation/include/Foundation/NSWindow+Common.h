#pragma once

// Window operations: the title bar's standard buttons, size, centring and a
// shake. A window is a top-level QWidget; positions are its frame's (move()),
// sizes its frame's. Main thread.

#include <QRect>

class QWidget;

namespace NSWindowCommon {

enum NSWindowButton {
    NSWindowCloseButton = 0,
    NSWindowMiniaturizeButton = 1,
    NSWindowZoomButton = 2,
};

// Hides or shows the window's close, minimise or zoom button through its
// window flags (the window manager draws them). A visible window stays
// visible.
void standardWinBtnHidden(QWidget* window, NSWindowButton button, bool hidden);
void closeButtonHidden(QWidget* window, bool hidden);
void miniButtonHidden(QWidget* window, bool hidden);
void zoomButtonHidden(QWidget* window, bool hidden);

int width(const QWidget* window);  // 0 for none
int height(const QWidget* window); // 0 for none

// Centres the window over other: origin = other's origin + (whole size
// difference) / 2, the halves rounded towards zero.
void moveToWindowCenter(QWidget* window, const QWidget* other);
// The same over a rectangle; the zero rectangle centres it on its screen.
void moveWindowToCenter(QWidget* window, const QRect& rect);

// Shakes the window sideways by 2 % of its width (six 0.05 s cycles) without
// blocking; it ends where it started.
void shakeWindow(QWidget* window);

// Centres the window on its screen (the primary one before it has one),
// shows it, raises it and makes it active. Null is ignored.
void openWnd(QWidget* window);

} // namespace NSWindowCommon
