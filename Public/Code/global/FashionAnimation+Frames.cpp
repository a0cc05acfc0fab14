/*
 * A QTimeLine that repaints a delegate widget as it advances. Frames come from the running timer
 * through valueChanged, or from setCurrentProgress, which moves the time by hand.
 * m_isSettingProgress keeps the two paths from both painting the same step.
 */
#include "BrennowCode/FashionAnimation.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kDefaultFrameRate = 25;

// Maps 0, negative and non-finite lengths to 1 ms and caps long ones at the int range.
int durationMilliseconds(double seconds)
{
    // QTimeLine refuses a duration of 0.
    const double ms = std::isfinite(seconds) ? seconds * 1000 : 1;
    return int(std::clamp(ms, 1.0, double(std::numeric_limits<int>::max())));
}

} // namespace

FashionAnimation::FashionAnimation(double seconds, QObject* parent)
    : QTimeLine(durationMilliseconds(seconds), parent)
{
    setEasingCurve(QEasingCurve::Linear);
    setFrameRate(kDefaultFrameRate);
    // The timer's frames; setCurrentProgress repaints by itself.
    connect(this, &QTimeLine::valueChanged, this, [this] {
        if (!m_isSettingProgress)
            display();
    });
}

QWidget* FashionAnimation::delegate() const
{
    return m_delegate;
}

void FashionAnimation::setDelegate(QWidget* view)
{
    m_delegate = view;
}

double FashionAnimation::frameRate() const
{
    return 1000.0 / updateInterval();
}

void FashionAnimation::setFrameRate(double framesPerSecond)
{
    if (!std::isfinite(framesPerSecond) || framesPerSecond <= 0)
        return;
    // Intervals are whole milliseconds, so the rate is approximate: 30 becomes 33 ms and reads
    // back as about 30.3. Rates above 1000 end at 1 ms.
    setUpdateInterval(std::max(1, int(std::lround(1000.0 / std::min(framesPerSecond, 1000.0)))));
}

double FashionAnimation::currentProgress() const
{
    return std::clamp(double(currentTime()) / duration(), 0.0, 1.0);
}

void FashionAnimation::setCurrentProgress(double progress)
{
    const double clamped = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    // setCurrentTime emits valueChanged only when the value changes. Muting it and calling
    // display() afterwards gives one repaint in either case.
    m_isSettingProgress = true;
    setCurrentTime(int(std::lround(clamped * duration())));
    m_isSettingProgress = false;
    display();
}

void FashionAnimation::display()
{
    if (m_delegate)
        m_delegate->repaint();
}
