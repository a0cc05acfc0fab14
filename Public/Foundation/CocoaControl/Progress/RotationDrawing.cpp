/*
 * Gives the turning views their common timing and drawing. prepare sets a player up, turnShare
 * turns its step into a share of the turn, and the view makes an angle of that for drawTurned.
 */
#include "RotationDrawing.h"

#include "Foundation/FrameSequencePlayer.h"

#include "Quillon/OY_Logger.h"

#include <QEasingCurve>
#include <QObject>
#include <QPainter>

#include <numbers>

namespace RotationDrawing {

// Call it once for each player, as every call connects two more log messages.
void prepare(FrameSequencePlayer& player)
{
    player.setStepCount(stepsPerTurn);
    QObject::connect(&player, &FrameSequencePlayer::didStart, &player,
                     [] { OY_Logger::share().logInfo(QStringLiteral("animationDidStart")); });
    QObject::connect(&player, &FrameSequencePlayer::didStop, &player,
                     [] { OY_Logger::share().logInfo(QStringLiteral("animationDidStop")); });
}

double turnShare(const FrameSequencePlayer& player, bool easeInOut)
{
    if (!player.hasAnimation())
        return 0;
    // Step 45 of 90 gives 0.5. The last step gives 89/90, since a full turn would look the same as
    // step 0.
    const double share = double(player.currentStep()) / player.stepCount();
    return easeInOut ? QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(share) : share;
}

void drawTurned(QPainter& painter, const QPixmap& picture, const QRectF& rect, double radians)
{
    if (picture.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // With the origin at the centre, the picture turns about its own middle.
    painter.translate(rect.center());
    // Counter-clockwise on screen is a negative angle on Qt's y-down painter.
    painter.rotate(-radians * 180.0 / std::numbers::pi);
    painter.drawPixmap(QRectF(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height()), picture,
                       QRectF(picture.rect()));
    painter.restore();
}

} // namespace RotationDrawing
