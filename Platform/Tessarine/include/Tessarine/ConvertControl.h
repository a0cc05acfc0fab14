#pragma once

// Pause, resume and cancel of one running conversion: the task sets them from
// any thread; the conversion asks at every frame. Thread-safe.

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace Tessarine {

class ConvertControl
{
public:
    void pause();
    void resume();
    // Also releases a paused conversion so that it can stop.
    void cancel();

    bool isPaused() const;
    bool isCancelled() const;

    // Called by the conversion between units of work: blocks while paused
    // (waking at least every 100 ms), and answers false once cancelled.
    bool checkpoint();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_paused = false;    // guarded by m_mutex
    // Written under m_mutex (for checkpoint's wait); read without it by
    // isCancelled, which FFmpeg's read callbacks call.
    std::atomic<bool> m_cancelled{false};
};

} // namespace Tessarine
