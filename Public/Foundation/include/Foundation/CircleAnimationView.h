#pragma once

// A busy indicator: a fixed background picture with a circle picture turning
// over it, one turn in 3 seconds (slow at both ends), without end. The view
// swallows the pointer's presses, releases, moves and wheel turns, so that
// nothing behind it takes them. Start and stop are logged. GUI thread only.

#include "Foundation/FrameSequencePlayer.h"

#include <QPixmap>
#include <QWidget>

class QLabel;

class CircleAnimationView : public QWidget
{
    Q_OBJECT
public:
    explicit CircleAnimationView(QWidget* parent = nullptr);
    // The background view takes bgImage, the circle view circleImage, as they
    // are when the view is made.
    CircleAnimationView(const QPixmap& bgImage, const QPixmap& circleImage, QWidget* parent = nullptr);

    QPixmap bgImage() const { return m_bgImage; }
    void setBgImage(const QPixmap& image) { m_bgImage = image; }
    QPixmap circleImage() const { return m_circleImage; }
    void setCircleImage(const QPixmap& image) { m_circleImage = image; }
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides) { m_hidesWhenStopped = hides; }

    // Nothing while turning. Shows the view and the circle.
    void startAnimating();
    // Hides the view when hidesWhenStopped, then ends the turning.
    void stopAnimating();
    bool isAnimating() const { return m_player.hasAnimation(); }
    // The circle's turn in radians (counter-clockwise, 0 to 2 pi).
    double rotation() const;

    FrameSequencePlayer& player() { return m_player; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    class CircleView;

    QPixmap m_bgImage;
    QPixmap m_circleImage;
    bool m_hidesWhenStopped = false;
    QLabel* m_background = nullptr;
    CircleView* m_animateCircle = nullptr;
    FrameSequencePlayer m_player;
};
