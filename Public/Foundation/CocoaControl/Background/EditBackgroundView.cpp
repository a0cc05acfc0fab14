/*
 * Fills itself with one colour, light grey at first, and reports the mouse entering and leaving to
 * an optional delegate. The delegate's own handlers have empty bodies here.
 */
#include "Foundation/EditBackgroundView.h"

#include <QEnterEvent>
#include <QPainter>

void EditBackgroundViewDelegate::viewMouseEntered(EditBackgroundView*, QEvent*) {}

void EditBackgroundViewDelegate::viewMouseExited(EditBackgroundView*, QEvent*) {}

EditBackgroundView::EditBackgroundView(QWidget* parent)
    : QWidget(parent)
    , m_backgroundColor(239, 239, 239)
{
}

void EditBackgroundView::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    update();
}

void EditBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), m_backgroundColor);
}

void EditBackgroundView::enterEvent(QEnterEvent* event)
{
    // The delegate hears first, then the base class; the view is passed along so one delegate can
    // serve several.
    if (m_delegate)
        m_delegate->viewMouseEntered(this, event);
    QWidget::enterEvent(event);
}

void EditBackgroundView::leaveEvent(QEvent* event)
{
    if (m_delegate)
        m_delegate->viewMouseExited(this, event);
    QWidget::leaveEvent(event);
}
