/*
 * Paints a flat two-colour bar filled to the stored fraction of its width; a progress of 1 or more
 * is held at 0.99.
 */
#include "Foundation/ThinProgressView.h"

#include <QPaintEvent>
#include <QPainter>

ThinProgressView::ThinProgressView(QWidget* parent) : QWidget(parent)
{}

void ThinProgressView::setProgress(double progress)
{
    m_progress = progress >= 1 ? 0.99 : progress;
    update();
}

void ThinProgressView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(246, 63, 89));
    if (m_progress > 0)
        painter.fillRect(QRectF(0, 0, m_progress * width(), height()), QColor(123, 77, 188));
}
