#pragma once

// Base of the view a player shows over its picture for media without video
// (an audio cover). The player sets the two fields and shows or hides it.

#include "Pelliform/OY_MediaItem.h"

#include <QWidget>

class OY_PlayerCoverView : public QWidget
{
    Q_OBJECT

public:
    explicit OY_PlayerCoverView(QWidget* parent = nullptr);

    bool bShouldDisplay_ = false;
    Pelliform::OY_MediaItemRef mediaItem_;
};
