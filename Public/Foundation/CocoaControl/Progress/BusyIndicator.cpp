/*
 * Shows a spinner of twelve spokes whose bright spoke moves on with each step of m_player.
 * Starting shows the widget and stopping hides it, while every frameChanged from the player asks
 * for a repaint. paintEvent reads the current step and draws all spokes anew.
 */
#include "Foundation/BusyIndicator.h"

#include "Foundation/NSProgressIndicator+Color.h"

#include <QPainter>

#include <algorithm>

namespace {
constexpr int spokes = 12;
}

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent)
{
    m_player.setStepCount(spokes);
    connect(&m_player, &FrameSequencePlayer::frameChanged, this, qOverload<>(&QWidget::update));
    setAccessibleName(tr("Busy"));
    hide();
}

void BusyIndicator::startAnimation(QObject*)
{
    // Starting the player again would throw it back to step 0, so a running spinner keeps its
    // place.
    if (isAnimating())
        return;
    m_player.start(1.0, FrameSequencePlayer::endless);
    show();
}

void BusyIndicator::stopAnimation(QObject*)
{
    m_player.stop();
    hide();
}

void BusyIndicator::setLight(bool light)
{
    m_isLight = light;
    update();
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const QColor colour = m_isLight ? QColor(255, 255, 255) : QColor(90, 90, 90);
    painter.translate(width() / 2.0, height() / 2.0);
    const int lit = m_player.currentStep();
    for (int i = 0; i < spokes; ++i) {
        QColor spoke = colour;
        // The lit spoke is opaque, those behind it fade out.
        const int behind = (lit - i + spokes) % spokes;
        // With spoke 2 lit, spoke 5 is (2 - 5 + 12) % 12 = 9 behind and gets alpha 0.37; the
        // faintest, 11 behind, gets 0.23.
        spoke.setAlphaF(float(1.0 - 0.07 * behind));
        painter.setPen(QPen(spoke, std::max(1.0, side / 12), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -side * 0.25), QPointF(0, -side * 0.45));
        painter.rotate(360.0 / spokes);
    }
}

namespace NSProgressIndicatorColor {

void changeToLightColor(BusyIndicator* indicator)
{
    if (indicator)
        indicator->setLight(true);
}

} // namespace NSProgressIndicatorColor
