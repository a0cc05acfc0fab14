#pragma once

// A header strip atop a window's content, standing in for views placed in a
// title bar: the window reserves the strip with its top contents margin (so
// its layout starts below it) and the view spans the window's width there,
// behind the window's other children, following the window's width. The
// window manager's own title bar is not touched. Main thread.

class QWidget;

namespace NSWindowAccessoryView {

// The height of the window's header strip (0 when it has none).
int heightOfTitleBar(const QWidget* window);

// Makes the strip at least 22 high, growing the window by the difference so
// that the content keeps its size, then places the view as with
// addViewToTitleBarEX at the strip's height.
void addViewToTitleBar(QWidget* window, QWidget* view, double x);

// Makes the view the window's header of the given height: taken from its old
// parent, placed at (0, 0, window width, height); the strip becomes that
// high. The x position is not used: the header starts at the left edge.
void addViewToTitleBarEX(QWidget* window, QWidget* view, double x, double height);

} // namespace NSWindowAccessoryView
