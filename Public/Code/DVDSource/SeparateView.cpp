/*
 * Two small widgets: one fills just the area due for repaint with black, the other is a label
 * whose mouse events go to what lies beneath.
 */
#include "BrennowCode/SeparateView.h"

#include <QPaintEvent>
#include <QPainter>

SeparateView::SeparateView(QWidget* parent) : QWidget(parent)
{}

void SeparateView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::black);
}

NoHitTextField::NoHitTextField(QWidget* parent) : QLabel(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}
