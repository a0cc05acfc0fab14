/*
 * Fits the window to a view placed below its header strip; setViewController() stores the
 * controller and passes the view on.
 */
#include "BrennowCode/NSWindowEx.h"

NSWindowEx::NSWindowEx(const QRect& contentRect, unsigned styleMask, QWidget* parent)
    : QMSimpleWindow(contentRect, styleMask, parent)
{
}

void NSWindowEx::setViewController(QObject* controller, QWidget* view)
{
    m_viewController = controller;
    adjustFrameToFitContentView(view);
}

void NSWindowEx::adjustFrameToFitContentView(QWidget* view)
{
    if (!view)
        return;
    // A replaced view is only hidden, not deleted here.
    if (m_contentView && m_contentView != view)
        m_contentView->hide();
    const QMargins margins = contentsMargins(); // the header strip
    view->setParent(this);
    view->move(margins.left(), margins.top());
    // A 400 by 300 view under a top margin of 22 gives 400 by 322.
    resize(view->width() + margins.left() + margins.right(), view->height() + margins.top() + margins.bottom());
    view->show();
    m_contentView = view;
}
