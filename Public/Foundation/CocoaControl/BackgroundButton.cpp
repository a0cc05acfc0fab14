/*
 * A button drawn from pictures: a face stretched over the widget and a second picture centred on
 * it at its own size. m_tempImg is the face being shown; a press swaps in the alternate picture
 * and a release puts m_image back. The click is emitted on the press.
 */
#include "Foundation/BackgroundButton.h"

#include "Foundation/CellDrawing.h"

#include <QMouseEvent>
#include <QPainter>

BackgroundButton::BackgroundButton(QWidget* parent)
    : QPushButton(parent)
{
}

void BackgroundButton::setImage(const QPixmap& image)
{
    m_image = image;
    update();
}

void BackgroundButton::setBackgroundImg(const QPixmap& image)
{
    m_backgroundImg = image;
    update();
}

void BackgroundButton::paintEvent(QPaintEvent*)
{
    // Covers the first paint and a press with no alternate picture, which both show the normal
    // face.
    if (m_tempImg.isNull())
        m_tempImg = m_image;
    QPainter painter(this);
    // Set before both pictures, so a disabled button fades as a whole.
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    if (!m_tempImg.isNull())
        painter.drawPixmap(QRectF(rect()), m_tempImg, QRectF(m_tempImg.rect()));
    if (!m_backgroundImg.isNull()) {
        const QSizeF size = m_backgroundImg.deviceIndependentSize();
        const QPointF origin((width() - size.width()) / 2, (height() - size.height()) / 2);
        painter.drawPixmap(QRectF(origin, size), m_backgroundImg, QRectF(m_backgroundImg.rect()));
    }
    if (CellDrawing::showsFocusRing(*this))
        CellDrawing::drawFocusRing(painter, QRectF(rect()));
}

void BackgroundButton::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton)
        return;
    m_tempImg = m_alternateImage;
    update();
    emit clicked(false); // on the press: no tracking
    m_tempImg = m_image;
}

// Neither handler calls QPushButton's, whose own click on release would add a second signal.
void BackgroundButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_tempImg = m_image;
    update();
}
