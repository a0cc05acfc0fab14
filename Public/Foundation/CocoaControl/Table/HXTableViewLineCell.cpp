/*
 * Draws two plain table cells: a line cell that is a single filled rectangle, and a token cell
 * that sets text on a dark rounded pill. The token cell measures its text once and derives both
 * the pill and the text position from that size, so the two helpers must keep working from the
 * same title rectangle.
 */
#include "Foundation/HXTableViewLineCell.h"

#include "Foundation/CellDrawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

void HXTableViewLineCell::drawWithFrame(const QRectF& frame, QPainter& painter) const
{
    // The fill reaches one point above and below the frame, so it also covers the edge of whatever
    // adjoins the cell there.
    painter.fillRect(frame.adjusted(0, -1, 0, 1), m_backgroundColor);
}

HXTableViewTokenCell::HXTableViewTokenCell() : m_textColor(CellDrawing::controlTextColor())
{
    m_font = QFont(QStringLiteral("DejaVu Sans"));
    m_font.setPixelSize(11);
}

QRectF HXTableViewTokenCell::titleRectForBounds(const QRectF& frame)
{
    return frame.adjusted(2, 0, -2, 0);
}

QRectF HXTableViewTokenCell::tokenRect(const QRectF& titleRect, const QSizeF& textSize)
{
    // The width follows the text but is at least 50: text 30 wide gets a 50-point pill, text 80
    // wide gets 80. The height is fixed at 18.
    return QRectF(titleRect.x(), titleRect.y() + (titleRect.height() - textSize.height()) / 2,
                  std::max<qreal>(textSize.width(), 50), 18);
}

QRectF HXTableViewTokenCell::textRect(const QRectF& titleRect, const QSizeF& textSize, bool centred)
{
    const bool fits = textSize.width() <= titleRect.width() && textSize.height() <= titleRect.height();
    // Text that is not centred across the cell, or does not fit it, is centred in the pill
    // instead: 30 points of text in a 50-point pill start 10 points in.
    const qreal across = fits && centred ? titleRect.width() : tokenRect(titleRect, textSize).width();
    const QRectF text(titleRect.x() + (across - textSize.width()) / 2,
                      titleRect.y() + (titleRect.height() - textSize.height()) / 2, textSize.width(),
                      textSize.height());
    // Rounds outwards to whole coordinates, so the rectangle is not smaller than the measured
    // text.
    return text.toAlignedRect();
}

void HXTableViewTokenCell::drawWithFrame(const QRectF& frame, QPainter& painter, const QString& text) const
{
    if (text.isEmpty())
        return;
    const QRectF title = titleRectForBounds(frame);
    const QFontMetricsF metrics(m_font);
    const QSizeF textSize(metrics.horizontalAdvance(text), metrics.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath token;
    token.addRoundedRect(tokenRect(title, textSize), 3, 3);
    painter.fillPath(token, QColor(47, 43, 44));
    painter.setFont(m_font);
    painter.setPen(m_textColor);
    painter.drawText(textRect(title, textSize, m_alignment & Qt::AlignHCenter), Qt::AlignLeft | Qt::AlignTop,
                     text);
    painter.restore();
}
