/*
 * Shows one content widget in a frameless popup, centred under an anchor widget or above it when
 * the screen has no room below. Content goes in first, because setContentView takes the popup's
 * size from the view and popUpUnder places the window by that size. The window is translucent, so
 * paintEvent draws the rounded panel behind the content.
 */
#include "BrennowCode/VolumeAdjustWnd.h"

#include "Foundation/ShellLook.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

VolumeAdjustWnd::VolumeAdjustWnd(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    setObjectName(QStringLiteral("VolumeAdjustWnd"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(tr("Volume"));
}

void VolumeAdjustWnd::setContentSize(const QSize& size)
{
    resize(size);
}

void VolumeAdjustWnd::setContentView(QWidget* view)
{
    // The old view is only hidden; it stays a child of this window.
    if (m_contentView && m_contentView != view)
        m_contentView->hide();
    m_contentView = view;
    if (!view)
        return;
    view->setParent(this);
    view->move(0, 0);
    resize(view->size());
    view->show();
}

void VolumeAdjustWnd::popUpUnder(QWidget* anchor)
{
    if (anchor) {
        const QPoint below = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
        QPoint topLeft(below.x() - width() / 2, below.y() + 2);
        if (const QScreen* screen = anchor->screen()) {
            const QRect area = screen->availableGeometry();
            if (topLeft.y() + height() > area.bottom())
                topLeft.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height() - 2);
            // std::max keeps the upper bound from falling below the lower one, which std::clamp
            // forbids, when the popup is wider than the screen.
            topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - width())));
        }
        move(topLeft);
    }
    show();
    raise();
    if (m_contentView)
        m_contentView->setFocus(Qt::PopupFocusReason);
}

void VolumeAdjustWnd::hideWindow()
{
    hide();
}

void VolumeAdjustWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ShellLook::raisedGrey.lighter(125), 1));
    painter.setBrush(ShellLook::panelGrey);
    // Half a pixel of inset keeps the 1-pixel border inside the window.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}
