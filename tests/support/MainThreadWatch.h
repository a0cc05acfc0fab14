#pragma once

// Watches the main thread's event loop while it runs: a timer fires every
// 50 ms, and a tick that comes more than 100 ms after the one before counts
// as late (the loop was blocked). For "nothing slow on the GUI thread".

#include <QElapsedTimer>
#include <QTimer>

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
            m_lastTickMs = now;
            ++m_ticks;
        });
        m_timer.start(50);
    }

    int ticks() const { return m_ticks; }
    int lateTicks() const { return m_lateTicks; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastTickMs = 0;
    int m_ticks = 0;
    int m_lateTicks = 0;
};
