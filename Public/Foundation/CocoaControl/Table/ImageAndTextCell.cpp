/*
 * Lays out and draws a row with text, a picture and an optional live widget. A category row has
 * its picture at the left with the text after it; other rows have the text first and the picture
 * near the right edge. The drawing method also moves the widget into place, so painting a row
 * changes the widget's parent and geometry.
 */
#include "Foundation/ImageAndTextCell.h"

#include <QFontMetricsF>
#include <QPainter>

ImageAndTextCell::ImageAndTextCell()
{
    m_font = QFont(QStringLiteral("DejaVu Sans"));
    m_font.setPixelSize(12);
}

QRectF ImageAndTextCell::ImageCellFrame(const QRectF& frame) const
{
    // In a row from x 0 to 200 the picture starts at 2 for a category and at 176 otherwise.
    const qreal x = m_isCategory ? frame.x() + 2 : frame.x() + frame.width() - 24;
    return QRectF(x, frame.y(), m_image.deviceIndependentSize().width(), frame.height());
}

QRectF ImageAndTextCell::AnimateCellFrame(const QRectF& frame) const
{
    // In the same 200-point row the widget starts at 128 for a category and at 176 otherwise,
    // where it shares the picture's place. Its width comes from the picture, not from the widget.
    const qreal x = frame.x() + frame.width() - (m_isCategory ? 72 : 24);
    return QRectF(x, frame.y(), m_image.deviceIndependentSize().width(), frame.height());
}

QRectF ImageAndTextCell::textFieldCellFrame(const QRectF& frame) const
{
    // The category text runs from 36 points in to the frame's right edge,
    // wherever the frame starts.
    if (m_isCategory)
        return QRectF(frame.x() + 36, frame.y(), frame.width() - 36, frame.height());
    return QRectF(frame.x(), frame.y(), frame.width() - 34, frame.height());
}

void ImageAndTextCell::drawText(const QRectF& frame, QPainter& painter, const QString& text) const
{
    // A category row narrower than 36 points yields a negative text width, which ends here.
    if (text.isEmpty() || frame.width() <= 0)
        return;
    const QFontMetricsF metrics(m_font);
    painter.save();
    painter.setFont(m_font);
    painter.setPen(m_textColor);
    const QRectF line(frame.x(), frame.y() + (frame.height() - metrics.height()) / 2, frame.width(),
                      metrics.height());
    painter.drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     metrics.elidedText(text, Qt::ElideRight, frame.width()));
    painter.restore();
}

void ImageAndTextCell::drawInteriorWithFrame(const QRectF& frame, QPainter& painter, const QString& text,
                                             QWidget* controlView) const
{
    // Without a picture the text takes the whole frame, with no category indent, and the widget is
    // left as it was.
    if (m_image.isNull()) {
        drawText(frame, painter, text);
        return;
    }
    const QRectF imageFrame = ImageCellFrame(frame);
    const QSizeF size = m_image.deviceIndependentSize();
    // An image cell centres its picture in its frame.
    painter.drawPixmap(QPointF(imageFrame.x() + (imageFrame.width() - size.width()) / 2,
                               imageFrame.y() + (imageFrame.height() - size.height()) / 2),
                       m_image);
    if (m_animateView) {
        // The geometry set below is relative to the parent, so the widget must belong to the view
        // the frame is measured in. setParent hides a widget, hence the show; testing the parent
        // first avoids doing this on every paint.
        if (controlView && m_animateView->parentWidget() != controlView) {
            m_animateView->setParent(controlView);
            m_animateView->show();
        }
        m_animateView->setGeometry(AnimateCellFrame(frame).toAlignedRect());
    }
    drawText(textFieldCellFrame(frame), painter, text);
}
