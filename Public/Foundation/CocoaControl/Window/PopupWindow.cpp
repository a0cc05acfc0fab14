#include "Foundation/PopupWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

PopupWindow::PopupWindow(const QRect& contentRect, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    if (contentRect.isValid())
        setGeometry(contentRect);
}

PopupWindow::~PopupWindow()
{
    if (m_localMonitor)
        qApp->removeEventFilter(this);
}

void PopupWindow::beginFakeMenu()
{
    if (!m_localMonitor) {
        qApp->installEventFilter(this);
        m_localMonitor = true;
    }
    show();
    raise();
    activateWindow();
    setFocus(Qt::PopupFocusReason);
}

void PopupWindow::endFakeMenu()
{
    finish();
    close();
}

void PopupWindow::finish()
{
    if (!m_localMonitor)
        return;
    qApp->removeEventFilter(this);
    m_localMonitor = false;
    emit fakeMenuEnded();
}

bool PopupWindow::isInside(const QPointF& globalPoint) const
{
    return frameGeometry().contains(globalPoint.toPoint());
}

// The application-wide monitor. It sees every event before its receiver,
// window objects included, so a press outside is caught before Qt's own
// pop-up handling could pass it on.
bool PopupWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_localMonitor)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel:
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (isInside(static_cast<QMouseEvent*>(event)->globalPosition()))
            return false;
        endFakeMenu();
        return true;
    }
    default:
        return false;
    }
}

bool PopupWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
        // Hidden by anyone, or no longer holding the keyboard: the menu ends.
        if (m_localMonitor)
            endFakeMenu();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void PopupWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        endFakeMenu();
        return;
    }
    QWidget::keyPressEvent(event);
}
