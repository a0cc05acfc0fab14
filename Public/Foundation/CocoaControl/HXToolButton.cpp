/*
 * Paints one of two pixmaps over the normal push button, picked by a flag set through
 * setButtonStatus and not by Qt's own pressed state.
 */
#include "Foundation/HXToolButton.h"

#include <QPainter>

HXToolButton::HXToolButton(QWidget* parent)
    : QPushButton(parent)
{
}

void HXToolButton::setUpIcon(const QPixmap& icon)
{
    m_iconUp = icon;
    update();
}

void HXToolButton::setDownIcon(const QPixmap& icon)
{
    m_iconDown = icon;
    update();
}

void HXToolButton::setIconPoint(const QPointF& point)
{
    m_ptIcon = point;
    update();
}

void HXToolButton::setButtonStatus(bool down)
{
    m_isDown = down;
    update();
}

void HXToolButton::paintEvent(QPaintEvent* event)
{
    // The base paints first and closes its painter, so the icon lies on top.
    QPushButton::paintEvent(event);
    const QPixmap& icon = m_isDown ? m_iconDown : m_iconUp;
    if (icon.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(QRectF(m_ptIcon, icon.deviceIndependentSize()), icon, QRectF(icon.rect()));
}
