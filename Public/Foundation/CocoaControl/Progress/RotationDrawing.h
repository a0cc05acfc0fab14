#pragma once

// What the turning busy views share: the steps of one turn, logging of their
// start and stop, and a picture drawn turned about the view's centre.

#include <QPixmap>
#include <QRectF>

class FrameSequencePlayer;
class QPainter;

namespace RotationDrawing {

// Steps of one turn: enough for a smooth turn at any of the views' speeds.
constexpr int stepsPerTurn = 90;

// Gives the player its steps and logs "animationDidStart"/"animationDidStop".
void prepare(FrameSequencePlayer& player);
// The player's share of its turn, 0 to 1, eased in and out when asked.
double turnShare(const FrameSequencePlayer& player, bool easeInOut);
// The picture stretched over rect and turned counter-clockwise (y-up sense)
// by radians about rect's centre.
void drawTurned(QPainter& painter, const QPixmap& picture, const QRectF& rect, double radians);

} // namespace RotationDrawing
