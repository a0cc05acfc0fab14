#pragma once

// A simple window (drawn header) that hosts a view controller's view and
// takes its size from it: the content area under the header is the view's
// frame. GUI thread only.

#include "Foundation/QMSimpleWindow.h"

#include <QPointer>

class NSWindowEx : public QMSimpleWindow
{
    Q_OBJECT

public:
    explicit NSWindowEx(const QRect& contentRect = QRect(), unsigned styleMask = NSTitledWindowMask,
                        QWidget* parent = nullptr);

    // Keeps the controller (not owned: its owner keeps it at least as long
    // as the window) and fits the window to its view, which becomes the
    // window's content.
    void setViewController(QObject* controller, QWidget* view);
    QObject* viewController() const { return m_viewController; }
    QWidget* contentView() const { return m_contentView; }
    // The fitting alone, for any view; a null view does nothing.
    void adjustFrameToFitContentView(QWidget* view);

private:
    QPointer<QObject> m_viewController;
    QPointer<QWidget> m_contentView;
};
