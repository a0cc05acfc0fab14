#pragma once

// An image view whose picture turns clockwise, one turn a second, without
// end. At the first start the picture moves from the view to the turning
// layer; the view's own image stays empty from then on. Start and stop are
// logged. GUI thread only.

#include "Foundation/FrameSequencePlayer.h"

#include <QLabel>

class CircleImageView : public QLabel
{
    Q_OBJECT
public:
    explicit CircleImageView(QWidget* parent = nullptr);

    // Shows the view; nothing more while turning.
    void startAnimating();
    // Hides the view and ends the turning.
    void stopAnimating();
    bool isAnimating() const { return m_player.hasAnimation(); }
    // The picture's turn in radians (counter-clockwise: 2 pi down to 0).
    double rotation() const;
    // What the turning layer shows; none before the first start.
    QPixmap imageLayer() const { return m_imageLayer; }

    FrameSequencePlayer& player() { return m_player; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_imageLayer;
    bool m_hasLayer = false;
    FrameSequencePlayer m_player;
};
