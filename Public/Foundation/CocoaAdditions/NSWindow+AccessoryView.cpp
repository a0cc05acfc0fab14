/*
 * Puts a view across the top of a window as a header and makes room for it with the window's top
 * contents margin. That margin is the record of the strip's height: heightOfTitleBar reads it and
 * setStripHeight writes it. addViewToTitleBar first ensures a minimum strip, then hands over to
 * addViewToTitleBarEX, which adopts the view and gives it a HeaderTracker to refit it on each
 * window resize.
 */
#include "Foundation/NSWindow+AccessoryView.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <cmath>

namespace {

constexpr int kMinimumTitleBarHeight = 22;

// Keeps a header spanning its window's width. A child of the header, so it
// goes with it.
class HeaderTracker : public QObject
{
public:
    HeaderTracker(QWidget* window, QWidget* header, int height)
        : QObject(header), m_window(window), m_header(header), m_height(height)
    {
        window->installEventFilter(this);
        place();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Resize)
            place();
        // The resize is only observed; returning true would keep it from the window itself.
        return false;
    }

private:
    void place()
    {
        if (m_window && m_header)
            m_header->setGeometry(0, 0, m_window->width(), m_height);
    }

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_header;
    int m_height;
};

void setStripHeight(QWidget* window, int height)
{
    QMargins margins = window->contentsMargins();
    margins.setTop(height);
    window->setContentsMargins(margins);
}

} // namespace

namespace NSWindowAccessoryView {

int heightOfTitleBar(const QWidget* window)
{
    return window ? window->contentsMargins().top() : 0;
}

void addViewToTitleBar(QWidget* window, QWidget* view, double x)
{
    if (!window || !view)
        return;
    const int titleBar = heightOfTitleBar(window);
    if (titleBar < kMinimumTitleBarHeight) {
        // The window grows by what the margin gains, so the content keeps its height: a margin of
        // 10 adds 12 to the window and becomes 22.
        const int grow = kMinimumTitleBarHeight - titleBar;
        window->resize(window->width(), window->height() + grow);
        setStripHeight(window, kMinimumTitleBarHeight);
    }
    addViewToTitleBarEX(window, view, x, heightOfTitleBar(window));
}

void addViewToTitleBarEX(QWidget* window, QWidget* view, double /*x*/, double height)
{
    if (!window || !view || view == window)
        return;
    const int stripHeight = std::max(0, static_cast<int>(std::lround(height)));
    if (view->parentWidget() != window) {
        // A subview that was hidden on purpose stays hidden; any other shows.
        const bool keepHidden = !view->isWindow() && view->isHidden();
        // setParent hides a widget, so keepHidden has to be read before this call.
        view->setParent(window);
        if (!keepHidden)
            view->show();
    }
    view->lower(); // behind the window's other children
    setStripHeight(window, stripHeight);
    // The list is copied because deleting a tracker alters the view's own child list during the
    // loop.
    const QObjectList children = view->children(); // the view may have headed another window
    for (QObject* child : children)
        if (dynamic_cast<HeaderTracker*>(child))
            delete child;
    new HeaderTracker(window, view, stripHeight);
}

} // namespace NSWindowAccessoryView
