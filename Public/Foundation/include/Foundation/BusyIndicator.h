#pragma once

// The spinning busy indicator that stands in for the system's spinning
// progress indicator: twelve spokes, one lit after the other once a second,
// dark grey or (light) white. Hidden while stopped. GUI thread only.

#include "Foundation/FrameSequencePlayer.h"

#include <QWidget>

class BusyIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget* parent = nullptr);

    void startAnimation(QObject* sender = nullptr);
    void stopAnimation(QObject* sender = nullptr);
    bool isAnimating() const { return m_player.hasAnimation(); }
    bool isLight() const { return m_isLight; }
    void setLight(bool light);

    FrameSequencePlayer& player() { return m_player; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FrameSequencePlayer m_player;
    bool m_isLight = false;
};
