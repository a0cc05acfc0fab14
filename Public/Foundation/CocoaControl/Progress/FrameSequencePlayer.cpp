/*
 * Steps through a sequence by timer and tells its listeners when to repaint, start and stop. It
 * plays either a list of images or, without one, a bare number of steps that the listener draws
 * itself.
 */
#include "Foundation/FrameSequencePlayer.h"

#include <algorithm>
#include <cmath>

FrameSequencePlayer::FrameSequencePlayer(QObject* parent) : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FrameSequencePlayer::advance);
}

FrameSequencePlayer::~FrameSequencePlayer() = default;

void FrameSequencePlayer::setFrames(const QList<QImage>& frames)
{
    m_frames = frames;
}

void FrameSequencePlayer::setStepCount(int steps)
{
    m_stepCount = std::max(1, steps);
}

int FrameSequencePlayer::stepCount() const
{
    return m_frames.isEmpty() ? m_stepCount : int(m_frames.size());
}

void FrameSequencePlayer::start(double cycleSeconds, std::uint32_t repeatCount)
{
    // Ends a running sequence first, so its didStop(false) comes before the new didStart.
    stop();
    m_hasAnimation = true;
    m_step = 0;
    m_passes = 0;
    m_repeatCount = repeatCount;
    // The interval is fixed here: 0.5 seconds over 6 frames gives 83 ms. Frames set later do not
    // change it until the next start.
    const double interval = std::isfinite(cycleSeconds) ? cycleSeconds * 1000.0 / stepCount() : 1.0;
    m_timer.setInterval(int(std::clamp(std::round(interval), 1.0, double(INT32_MAX))));
    m_timer.start();
    emit didStart();
    emit frameChanged();
}

void FrameSequencePlayer::stop()
{
    if (!m_hasAnimation)
        return;
    m_timer.stop();
    m_hasAnimation = false;
    m_step = 0;
    emit didStop(false);
    emit frameChanged();
}

QImage FrameSequencePlayer::currentFrame() const
{
    if (!m_hasAnimation || m_step >= m_frames.size())
        return {};
    return m_frames.at(m_step);
}

void FrameSequencePlayer::advance()
{
    if (!m_timer.isActive())
        return;
    if (m_step + 1 < stepCount()) {
        ++m_step;
        emit frameChanged();
        return;
    }
    ++m_passes;
    // A repeat count of 0 plays once, like 1. m_hasAnimation stays set, so currentFrame() keeps
    // giving the last image until stop().
    if (m_repeatCount != endless && m_passes >= std::max<std::uint32_t>(m_repeatCount, 1)) {
        m_timer.stop(); // holds the last step
        emit didStop(true);
        return;
    }
    m_step = 0;
    emit frameChanged();
}
