/*
 * Shows a still background picture with a second picture turning above it. The outer view owns the
 * player and works out the angle; the nested CircleView asks it for that angle at each repaint,
 * which frameChanged triggers. Mouse and wheel events are accepted here, so they go no further up
 * to the parent.
 */
#include "Foundation/CircleAnimationView.h"

#include "RotationDrawing.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <numbers>

class CircleAnimationView::CircleView : public QWidget
{
public:
    CircleView(CircleAnimationView* owner) : QWidget(owner), m_owner(owner) {}

    QPixmap image;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        RotationDrawing::drawTurned(painter, image, fittedRect(), m_owner->rotation());
    }

private:
    // The picture as an image view shows it: at most its own size, centred.
    QRectF fittedRect() const
    {
        const QSizeF own = image.deviceIndependentSize();
        // Shrinks but never enlarges: a 200 by 100 picture in a 100 by 100 view becomes 100 by 50.
        // An empty picture or view gives an empty size.
        const QSizeF fitted = own.boundedTo(size()).isEmpty()
                                  ? QSizeF()
                                  : own.scaled(own.boundedTo(QSizeF(size())), Qt::KeepAspectRatio);
        return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    }

    CircleAnimationView* m_owner;
};

CircleAnimationView::CircleAnimationView(QWidget* parent) : CircleAnimationView(QPixmap(), QPixmap(), parent)
{}

CircleAnimationView::CircleAnimationView(const QPixmap& bgImage, const QPixmap& circleImage, QWidget* parent)
    : QWidget(parent), m_bgImage(bgImage), m_circleImage(circleImage)
{
    m_background = new QLabel(this);
    m_background->setAlignment(Qt::AlignCenter);
    m_background->setPixmap(m_bgImage);
    // Created after the label, so it is stacked above it; both get the same rectangle in
    // resizeEvent.
    m_animateCircle = new CircleView(this);
    m_animateCircle->image = m_circleImage;
    m_animateCircle->hide();
    RotationDrawing::prepare(m_player);
    connect(&m_player, &FrameSequencePlayer::frameChanged, m_animateCircle, qOverload<>(&QWidget::update));
    setAccessibleName(tr("Busy"));
}

double CircleAnimationView::rotation() const
{
    // The easing makes each turn start and end slowly: a quarter of the time gives an eighth of
    // the turn, 45 degrees.
    return 2 * std::numbers::pi * RotationDrawing::turnShare(m_player, true);
}

void CircleAnimationView::startAnimating()
{
    if (isAnimating())
        return;
    if (m_animateCircle->image.isNull())
        m_animateCircle->image = m_circleImage;
    show();
    m_animateCircle->show();
    // Three seconds over 90 steps is a step about every 33 ms.
    m_player.start(3.0, FrameSequencePlayer::endless);
}

void CircleAnimationView::stopAnimating()
{
    if (m_hidesWhenStopped)
        hide();
    // Stopping puts the angle back to 0 and repaints, so a view that stays visible shows its
    // circle upright.
    m_player.stop();
}

void CircleAnimationView::resizeEvent(QResizeEvent*)
{
    m_background->setGeometry(rect());
    m_animateCircle->setGeometry(rect());
}

void CircleAnimationView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void CircleAnimationView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void CircleAnimationView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void CircleAnimationView::wheelEvent(QWheelEvent* event)
{
    event->accept();
}
