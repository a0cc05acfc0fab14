#pragma once

// An image view that steps through numbered frames on a 0.1-second timer:
// each tick shows the next frame (modulo the frame count) while the view's
// window is shown, and ends after the last frame unless it repeats. The
// frame number survives a stop, so a restarted view continues where it
// stopped. Qt's timers also fire inside modal dialogs. GUI thread only.

#include <QImage>
#include <QLabel>
#include <QList>
#include <QTimer>

#include <optional>

class TMFixingAnimationView : public QLabel
{
    Q_OBJECT
public:
    explicit TMFixingAnimationView(QWidget* parent = nullptr);

    // Nothing when the view's window is not shown or the timer runs.
    void startAnimate();
    void stopAnimate();
    bool isAnimating() const { return m_animateTimer.isActive(); }
    // One tick of the timer; public so that tests step without waiting.
    void updateAnimate();

    // The frame at the index modulo the count; none without frames.
    QImage animationFrameAtIndex(qint64 index);
    // Built on first use: for type 4 the slices "id2-1_" to "id2-30_" of
    // "brennow" (missing ones skipped), otherwise none. Kept from then on.
    QList<QImage> animationFrames();
    // The view keeps its own copy of the list.
    void setAnimationFrames(const QList<QImage>& frames);

    quint64 type() const { return m_type; }
    void setType(quint64 type) { m_type = type; }
    bool repeat() const { return m_repeat; }
    void setRepeat(bool repeat) { m_repeat = repeat; }
    qint64 imgIndex() const { return m_imgIndex; }

private:
    bool isInWindow() const;

    qint64 m_imgIndex = 0;
    QTimer m_animateTimer;
    std::optional<QList<QImage>> m_animationFrames;
    bool m_repeat = true;
    quint64 m_type = 0;
};
