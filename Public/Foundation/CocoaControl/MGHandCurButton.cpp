/*
 * Draws a button as bare right-aligned text that reacts only where the text is. A press stores in
 * m_tracking whether it hit activeRect, and the release reaches QPushButton only if it did.
 */
#include "Foundation/MGHandCurButton.h"

#include "TitleText.h"

#include "Foundation/CellDrawing.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

MGHandCurButton::MGHandCurButton(QWidget* parent)
    : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFont(TitleText::defaultFont());
}

QRectF MGHandCurButton::activeRect() const
{
    const double titleWidth = QFontMetricsF(font()).horizontalAdvance(text());
    // A title 40 wide in a button 100 wide gives an active strip from x 52 to 100. The paint code
    // aligns the text right to match, and the focus ring uses the same strip.
    const double activeWidth = titleWidth + 8;
    return QRectF(width() - activeWidth, 0, activeWidth, height());
}

void MGHandCurButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    painter.setFont(font());
    painter.setPen(CellDrawing::controlTextColor());
    painter.drawText(QRectF(rect()), Qt::AlignRight | Qt::AlignVCenter, text());
    if (CellDrawing::showsFocusRing(*this))
        CellDrawing::drawFocusRing(painter, activeRect());
}

void MGHandCurButton::mousePressEvent(QMouseEvent* event)
{
    m_tracking = activeRect().contains(event->position());
    if (m_tracking)
        QPushButton::mousePressEvent(event);
}

void MGHandCurButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_tracking)
        QPushButton::mouseReleaseEvent(event);
    // Cleared after each release, so the next press decides afresh.
    m_tracking = false;
}
