#pragma once

// Plays a sequence of pictures, or plain steps, at equal intervals over a
// cycle, a given number of times or without end. What the toolkit's waiting
// and busy animations run on: a view shows currentFrame() (or turns its
// currentStep() into a rotation) and redraws on frameChanged.
//
// A finished sequence stays in place holding its last step, as an animation
// that is kept on completion: hasAnimation() stays true until stop() or the
// next start(). GUI thread only.

#include <QImage>
#include <QList>
#include <QObject>
#include <QTimer>

#include <cstdint>

class FrameSequencePlayer : public QObject
{
    Q_OBJECT
public:
    // The repeat count that never ends (a count of -1 converts to it).
    static constexpr std::uint32_t endless = UINT32_MAX;

    explicit FrameSequencePlayer(QObject* parent = nullptr);
    ~FrameSequencePlayer() override;

    // The pictures, copied; the step count becomes their number. Takes effect
    // at the next start().
    void setFrames(const QList<QImage>& frames);
    QList<QImage> frames() const { return m_frames; }
    // Steps per cycle for a sequence without pictures (at least 1).
    void setStepCount(int steps);
    int stepCount() const;

    // Starts from the first step, replacing a sequence already set (which is
    // reported stopped, not finished). repeatCount passes over the steps; 0
    // plays one pass, endless never stops.
    void start(double cycleSeconds, std::uint32_t repeatCount);
    // Removes the sequence; reported stopped, not finished. Nothing when none.
    void stop();

    bool hasAnimation() const { return m_hasAnimation; }
    bool isRunning() const { return m_timer.isActive(); }
    int currentStep() const { return m_step; }
    // The picture of the current step; none without pictures or sequence.
    QImage currentFrame() const;
    // Interval between steps in milliseconds (at least 1).
    int intervalMs() const { return m_timer.interval(); }
    std::uint32_t repeatCount() const { return m_repeatCount; }
    std::uint32_t passesDone() const { return m_passes; }

    // One step, as the timer takes it; public so that tests drive the player
    // without waiting. Nothing unless running.
    void advance();

signals:
    void frameChanged();
    void didStart();
    // finished: the last pass ended by itself (false: stopped or replaced).
    void didStop(bool finished);

private:
    QList<QImage> m_frames;
    int m_stepCount = 1;
    QTimer m_timer;
    bool m_hasAnimation = false;
    int m_step = 0;
    std::uint32_t m_repeatCount = 0;
    std::uint32_t m_passes = 0;
};
