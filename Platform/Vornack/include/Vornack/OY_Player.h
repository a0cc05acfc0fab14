#pragma once

// The plain player: the effect player's engine drawing into one view.

#include "Vornack/OY_EffectPlayer.h"

class OY_Player : public OY_EffectPlayer
{
    Q_OBJECT

public:
    // initWithPlayerRect:inView: — the rectangle in the view's coordinates (y up).
    OY_Player(const QRectF& rect, QWidget* view, QObject* parent = nullptr);

    QWidget* playerView() const { return effectPlayerView(); }
};
