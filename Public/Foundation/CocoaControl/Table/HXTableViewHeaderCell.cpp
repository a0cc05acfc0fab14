/*
 * Paints a table header in layers: a background, then the title, then a centred image. The
 * background has two styles: with the divider on, a gradient covers all but the bottom point of
 * the frame and a white strip marks the right edge; otherwise a flat colour fills the whole frame
 * and optional top and bottom lines go over it. The sort arrow is not part of that pass, so a
 * caller draws it with its own call, after the header if it is to lie on top.
 */
#include "Foundation/HXTableViewHeaderCell.h"

#include "Foundation/CellDrawing.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QTextOption>

#include <cmath>

namespace {

const QColor lineColor(53, 50, 50);
const QColor headerGrey(245, 245, 245);

QFont systemFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    return font;
}

} // namespace

void NSGradient::drawInRect(QPainter& painter, const QRectF& rect, qreal angle) const
{
    // The gradient runs through the centre along the angle, across the whole rectangle.
    const qreal radians = angle * M_PI / 180.0;
    const QPointF direction(std::cos(radians), std::sin(radians));
    // Half the rectangle's extent projected onto the direction, so both end colours fall on the
    // edges or corners at any angle. At 90 degrees on a 100 by 24 rectangle this is 12, which runs
    // the gradient from the top edge to the bottom one, as y grows downwards here.
    const qreal half = (std::abs(direction.x()) * rect.width() + std::abs(direction.y()) * rect.height()) / 2;
    QLinearGradient fill(rect.center() - direction * half, rect.center() + direction * half);
    fill.setColorAt(0, startingColor);
    fill.setColorAt(1, endingColor);
    painter.fillRect(rect, fill);
}

HXTableViewHeaderCell::HXTableViewHeaderCell(const QString& title)
    : m_title(title), m_headTextColor(59, 59, 59),
      m_headTextFont(systemFont()), m_backgroundGradient{headerGrey, headerGrey},
      m_backgroundColor(headerGrey)
{}

HXTableViewHeaderCell HXTableViewHeaderCell::initImageCell(const QPixmap& image)
{
    HXTableViewHeaderCell cell;
    cell.setHeadImage(image);
    return cell;
}

QRectF HXTableViewHeaderCell::titleRectForFrame(const QRectF& frame, qreal textHeight) const
{
    // The remainder above the 1-point bottom strip, 1 point in at top and
    // bottom, centred on the header's own height; the margin moves the text
    // right without narrowing it.
    const QRectF remainder = frame.adjusted(0, 0, 0, -1);
    QRectF text = remainder.adjusted(0, 1, 0, -1);
    // With a 28-point frame the remainder is 27 and the text area 25, so a 15-point line gets its
    // top at 5.
    text.moveTop((text.height() - textHeight) * 0.5);
    text.translate(qreal(m_headTextMarginLeft), 0);
    return text;
}

void HXTableViewHeaderCell::drawWithFrame(const QRectF& frame, QPainter& painter, bool highlighted) const
{
    painter.save();
    const QRectF remainder = frame.adjusted(0, 0, 0, -1);
    if (m_drawDivider) {
        m_backgroundGradient.drawInRect(painter, remainder, 90);
        // The highlight is a black veil at about a tenth opacity over the gradient. The flat style
        // below takes no notice of it.
        if (highlighted)
            painter.fillRect(remainder, QColor(0, 0, 0, qRound(0.1 * 255)));
        // Two points wide from one point inside the right edge, so half of the strip lies beyond
        // the frame.
        painter.fillRect(QRectF(frame.right() - 1, frame.top(), 2, frame.height()), Qt::white);
    } else {
        painter.fillRect(frame, m_backgroundColor.value_or(QColor(Qt::white)));
        if (m_drawBottomLine)
            painter.fillRect(QRectF(frame.left(), frame.bottom() - 1, frame.width(), 1), lineColor);
        if (m_drawTopLine)
            painter.fillRect(QRectF(frame.left(), frame.top(), frame.width(), 1), lineColor);
    }

    if (!m_title.isEmpty()) {
        const QFontMetricsF metrics(m_headTextFont);
        const QRectF text = titleRectForFrame(frame, metrics.height());
        painter.setFont(m_headTextFont);
        painter.setPen(m_headTextColor);
        QTextOption option(m_headTextAlignment | Qt::AlignTop);
        option.setWrapMode(QTextOption::NoWrap);
        // The title is cut with an ellipsis to the text width first; together with NoWrap this
        // keeps it on one line.
        painter.drawText(text, metrics.elidedText(m_title, Qt::ElideRight, text.width()), option);
    }

    if (!m_headImage.isNull()) {
        // Sizes are in points: a 32-pixel image with a pixel ratio of 2 takes 16 points, while the
        // source rectangle below still spans all its pixels.
        const QSizeF size = m_headImage.deviceIndependentSize();
        painter.drawPixmap(QRectF(QPointF((remainder.width() - size.width()) * 0.5 + remainder.x(),
                                          (remainder.height() - size.height()) * 0.5),
                                  size),
                           m_headImage, QRectF(m_headImage.rect()));
    }
    painter.restore();
}

QString HXTableViewHeaderCell::sortIndicatorSliceName(bool ascending)
{
    return ascending ? QStringLiteral("RedArrow_Btn_Normal_") : QStringLiteral("IncArrow_Btn_Normal_");
}

QRectF HXTableViewHeaderCell::sortIndicatorRectForBounds(const QRectF& frame)
{
    const QSizeF arrow(9, 6);
    // In a frame 100 wide and 24 high the arrow starts at x 86 (100 - 5 - 9) and 9 points below
    // the top.
    return QRectF(
        QPointF(frame.right() - 5 - arrow.width(), frame.top() + (frame.height() - arrow.height()) / 2),
        arrow);
}

void HXTableViewHeaderCell::drawSortIndicatorWithFrame(const QRectF& frame, QPainter& painter,
                                                       bool ascending) const
{
    const QPixmap arrow =
        CellDrawing::sliceNamed(painter, sortIndicatorSliceName(ascending), QStringLiteral("MainSlice"));
    if (!arrow.isNull())
        painter.drawPixmap(sortIndicatorRectForBounds(frame).topLeft(), arrow);
}
