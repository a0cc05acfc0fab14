/*
 * Sets up an effect player with one view and no source view.
 */
#include "Vornack/OY_Player.h"

OY_Player::OY_Player(const QRectF& rect, QWidget* view, QObject* parent)
    : OY_EffectPlayer(rect, view, QRectF(), nullptr, parent)
{
}
