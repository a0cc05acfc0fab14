/*
 * Lets controlling threads pause, resume or cancel a worker that calls checkpoint() between its
 * steps; both flags are changed under one mutex.
 */
#include "Tessarine/ConvertControl.h"

#include <chrono>

namespace Tessarine {

void ConvertControl::pause()
{
    std::lock_guard lock(m_mutex);
    m_paused = true;
}

void ConvertControl::resume()
{
    {
        std::lock_guard lock(m_mutex);
        m_paused = false;
    }
    m_changed.notify_all();
}

void ConvertControl::cancel()
{
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_changed.notify_all();
}

bool ConvertControl::isPaused() const
{
    std::lock_guard lock(m_mutex);
    return m_paused;
}

bool ConvertControl::isCancelled() const
{
    return m_cancelled;
}

bool ConvertControl::checkpoint()
{
    std::unique_lock lock(m_mutex);
    // Cancelling ends the wait even while still paused; otherwise a paused worker would never get
    // to stop.
    while (m_paused && !m_cancelled)
        m_changed.wait_for(lock, std::chrono::milliseconds(100));
    return !m_cancelled;
}

} // namespace Tessarine
