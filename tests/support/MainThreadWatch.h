#pragma once

// Watches the main thread's event loop while it runs: a timer fires every
// 50 ms, and a tick that comes more than 100 ms after the one before counts
// as late (the loop was blocked). For "nothing slow on the GUI thread".

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

class MainThreadWatch
{
public:
    MainThreadWatch()
    {
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            if (now - m_lastTickMs > 100)
                ++m_lateTicks;
            m_longestGapMs = std::max(m_longestGapMs, now - m_lastTickMs);
            m_lastTickMs = now;
            ++m_ticks;
        });
        m_timer.start(50);
    }

    int ticks() const { return m_ticks; }
    int lateTicks() const { return m_lateTicks; }
    // The longest time between two ticks: on a loaded machine a tick can be
    // late without anything blocking the loop, while a blocking call shows as
    // one gap as long as the call.
    qint64 longestGapMs() const { return m_longestGapMs; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastTickMs = 0;
    int m_ticks = 0;
    int m_lateTicks = 0;
    qint64 m_longestGapMs = 0;
};
