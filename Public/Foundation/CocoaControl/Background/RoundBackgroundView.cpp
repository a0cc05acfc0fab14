/*
 * Paints a rounded panel with a border along its inside edge. The defaults are white on white, so
 * the border is not seen until one of the colours changes.
 */
#include "Foundation/RoundBackgroundView.h"

#include <QPainter>
#include <QPainterPath>

RoundBackgroundView::RoundBackgroundView(QWidget* parent)
    : QWidget(parent)
{
    setupDefaultValue();
}

// Sets the values without asking for a repaint.
void RoundBackgroundView::setupDefaultValue()
{
    m_bordValue = 1.0;
    m_cornerRadius = 4.0;
    m_bordColor = Qt::white;
    m_bgColor = Qt::white;
}

void RoundBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, width(), height()), m_cornerRadius, m_cornerRadius);
    // The clip keeps the inner half of the stroke.
    painter.setClipPath(rounded);
    painter.fillPath(rounded, m_bgColor);
    // Stroked after the fill, which would otherwise cover the border.
    painter.strokePath(rounded, QPen(m_bordColor, 1));
}
