#pragma once

// A view that plays a sequence of pictures at equal intervals over a cycle,
// a given number of times or without end, in place of its own (empty)
// drawing. It starts with the six-frame download animation of "MainSlice".
// GUI thread only.

#include "Foundation/FrameSequencePlayer.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

class MGAnimationView;

// Both reports are optional; the defaults do nothing. Not owned by the view:
// clear it (setDelegate(nullptr)) before the delegate dies.
class MGAnimationViewDelegate
{
public:
    virtual ~MGAnimationViewDelegate() = default;
    virtual void animationDidStart(MGAnimationView* view);
    // finished: the last pass ended by itself (false: stopped or restarted).
    virtual void animationDidStop(MGAnimationView* view, bool finished);
};

class MGAnimationView : public QWidget
{
    Q_OBJECT
public:
    explicit MGAnimationView(QWidget* parent = nullptr);
    ~MGAnimationView() override;

    // The download frames, when there are no frames yet (missing slices are
    // skipped).
    void initCoverAnimcationImages();
    // Replaces the frames by copies of the pictures, in order, skipping empty
    // ones. Takes effect at the next start.
    void setAnimationImages(const QList<QImage>& images);
    QList<QImage> animationImages() const { return m_player.frames(); }

    // 0.5 s a cycle, without end.
    void startAnimation(QObject* sender = nullptr);
    // Restarts a running animation; repeatCount FrameSequencePlayer::endless
    // (or -1) never ends.
    void startAnimationWithDuration(double seconds, std::uint32_t repeatCount);
    // Nothing without an animation.
    void stopAnimation(QObject* sender = nullptr);
    bool isAnimating() const { return m_player.hasAnimation(); }

    QRectF fillMargins() const { return m_fillMargins; }
    void setFillMargins(const QRectF& margins);
    MGAnimationViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(MGAnimationViewDelegate* delegate) { m_delegate = delegate; }

    FrameSequencePlayer& player() { return m_player; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF m_fillMargins;
    MGAnimationViewDelegate* m_delegate = nullptr;
    FrameSequencePlayer m_player;
};
