/*
 * Centres an image in its frame and runs a click action when the left button is released after the
 * pointer has pressed on or been dragged over the image. The widget passes its whole rectangle as
 * the frame and hands the cell a callback for repainting.
 */
#include "Foundation/TGImageCell.h"

#include <QMouseEvent>
#include <QPainter>

QRectF TGImageCell::imageRectForBounds(const QRectF& frame) const
{
    // An image 20 wide in a frame 100 wide starts at 40; one larger than the frame overhangs
    // equally on both sides.
    return QRectF(frame.x() + (frame.width() - m_imageSize.width()) / 2,
                  frame.y() + (frame.height() - m_imageSize.height()) / 2, m_imageSize.width(),
                  m_imageSize.height());
}

void TGImageCell::drawWithFrame(QPainter& painter, const QRectF& frame, const CellView& view) const
{
    if (m_image.isNull() || m_imageSize.isEmpty())
        return;
    painter.drawPixmap(view.toPainter(imageRectForBounds(frame)), m_image, QRectF(m_image.rect()));
}

void TGImageCell::trackPress(const QPointF& point, const QRectF& frame, const std::function<void()>& redraw)
{
    trackDrag(point, frame, redraw);
}

void TGImageCell::trackDrag(const QPointF& point, const QRectF& frame, const std::function<void()>& redraw)
{
    // Leaving the image does not clear the flag, so a later release outside still counts as a
    // click.
    if (imageRectForBounds(frame).contains(point)) {
        m_mouseDown = true;
        if (redraw)
            redraw();
    }
}

void TGImageCell::trackRelease(const std::function<void()>& redraw)
{
    // The action runs while the flag is still set, and members are used afterwards, so it must not
    // destroy the cell.
    if (m_mouseDown && m_target && m_clickAction)
        m_clickAction(this);
    m_mouseDown = false;
    if (redraw)
        redraw();
}

TGImageCellView::TGImageCellView(QWidget* parent)
    : QWidget(parent)
{
}

void TGImageCellView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_cell.drawWithFrame(painter, QRectF(rect()), CellView{true, double(height())});
}

void TGImageCellView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_cell.trackPress(event->position(), QRectF(rect()), [this] { update(); });
}

void TGImageCellView::mouseMoveEvent(QMouseEvent* event)
{
    // Move events report held buttons through buttons(); button() is empty for them.
    if (event->buttons() & Qt::LeftButton)
        m_cell.trackDrag(event->position(), QRectF(rect()), [this] { update(); });
}

void TGImageCellView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_cell.trackRelease([this] { update(); });
}
