/*
 * Keeps the latest picture and paints it centred over black, scaled to the widget with its shape
 * kept. Each new picture schedules a repaint, and resized() tells listeners that pixelBox() may
 * have changed.
 */
#include "PlayerSurface.h"

#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace Vornack {

PlayerSurface::PlayerSurface(QWidget* parent)
    : QWidget(parent)
{
    // Qt no longer clears the background, so paintEvent must fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("effectPlayerView"));
}

void PlayerSurface::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

QRect PlayerSurface::displayRect() const
{
    if (m_picture.isNull() || width() <= 0 || height() <= 0)
        return {};
    // A 1920x1080 picture in an 800x600 widget becomes 800x450, placed at (0, 75).
    const QSize fitted = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QSize PlayerSurface::pixelBox() const
{
    const double ratio = devicePixelRatioF();
    return QSize(int(std::lround(width() * ratio)), int(std::lround(height() * ratio)));
}

void PlayerSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_picture.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(displayRect(), m_picture);
}

void PlayerSurface::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit resized();
}

} // namespace Vornack
