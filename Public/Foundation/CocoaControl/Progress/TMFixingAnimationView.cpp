/*
 * A label that shows the next picture of a list every 100 ms. The timer calls updateAnimate, which
 * sets the frame and moves m_imgIndex on, or stops the timer once the window is hidden or a run
 * without repeat has used up its frames.
 */
#include "Foundation/TMFixingAnimationView.h"

#include "Foundation/UIManager.h"

TMFixingAnimationView::TMFixingAnimationView(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    m_animateTimer.setInterval(100);
    connect(&m_animateTimer, &QTimer::timeout, this, &TMFixingAnimationView::updateAnimate);
}

bool TMFixingAnimationView::isInWindow() const
{
    return window()->isVisible();
}

void TMFixingAnimationView::startAnimate()
{
    // A start while the window is not visible is ignored, so call it again once the window is
    // shown.
    if (!isInWindow() || m_animateTimer.isActive())
        return;
    m_animateTimer.start();
}

void TMFixingAnimationView::stopAnimate()
{
    m_animateTimer.stop();
}

void TMFixingAnimationView::updateAnimate()
{
    const qint64 count = animationFrames().size();
    if (isInWindow() && (m_imgIndex < count || m_repeat)) {
        setPixmap(QPixmap::fromImage(animationFrameAtIndex(m_imgIndex)));
        ++m_imgIndex;
        return;
    }
    stopAnimate();
}

QImage TMFixingAnimationView::animationFrameAtIndex(qint64 index)
{
    const QList<QImage>& frames = animationFrames();
    if (frames.isEmpty())
        return {};
    const qint64 count = frames.size();
    // Wraps both ways: of 30 frames, index 31 gives frame 1 and index -1 gives frame 29.
    return frames.at(((index % count) + count) % count);
}

QList<QImage> TMFixingAnimationView::animationFrames()
{
    // An empty list also counts as loaded, so slices are not looked up again on each tick.
    if (!m_animationFrames) {
        QList<QImage> frames;
        if (m_type == 4) {
            for (int n = 1; n <= 30; ++n) {
                const QPixmap slice =
                    UIManager::sliceNamed(QStringLiteral("id2-%1_").arg(n), QStringLiteral("brennow"));
                if (!slice.isNull())
                    frames.append(slice.toImage());
            }
        }
        m_animationFrames = frames;
    }
    return *m_animationFrames;
}

void TMFixingAnimationView::setAnimationFrames(const QList<QImage>& frames)
{
    m_animationFrames = frames;
}
