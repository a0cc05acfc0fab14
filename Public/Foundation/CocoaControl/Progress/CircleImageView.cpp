/*
 * A label that spins its own picture. The first start moves the pixmap out of the label into
 * m_imageLayer, and from then on paintEvent draws it turned and stretched over the whole view.
 */
#include "Foundation/CircleImageView.h"

#include "RotationDrawing.h"

#include <QPainter>

#include <numbers>

CircleImageView::CircleImageView(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    RotationDrawing::prepare(m_player);
    connect(&m_player, &FrameSequencePlayer::frameChanged, this, qOverload<>(&QWidget::update));
    setAccessibleName(tr("Busy"));
}

double CircleImageView::rotation() const
{
    // Counting down turns it clockwise: a quarter of the way gives three quarters of a turn
    // counter-clockwise.
    return 2 * std::numbers::pi * (1 - RotationDrawing::turnShare(m_player, false));
}

void CircleImageView::startAnimating()
{
    if (!m_hasLayer) {
        m_imageLayer = pixmap();
        m_hasLayer = true;
        // Otherwise QLabel::paintEvent would draw a still copy beneath the turning one.
        setPixmap(QPixmap());
    }
    if (isAnimating())
        return;
    show();
    m_player.start(1.0, FrameSequencePlayer::endless);
}

void CircleImageView::stopAnimating()
{
    hide();
    m_player.stop();
}

void CircleImageView::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!m_hasLayer)
        return;
    QPainter painter(this);
    RotationDrawing::drawTurned(painter, m_imageLayer, QRectF(rect()), rotation());
}
