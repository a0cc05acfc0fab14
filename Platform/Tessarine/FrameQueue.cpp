/*
 * Passes items from one thread to another in order, holding back the producer at the capacity.
 * finish() lets the consumer drain what is left, while stop() discards it and makes both push()
 * and pop() return false.
 */
#include "FrameQueue.h"

#include <algorithm>
#include <chrono>

namespace Tessarine {

namespace {

// Waits wake at least this often; the predicates decide.
constexpr std::chrono::milliseconds kWaitSlice{100};

} // namespace

// A capacity of 0 would leave push() waiting for room that never comes.
FrameQueue::FrameQueue(std::size_t capacity) : m_capacity(std::max<std::size_t>(1, capacity))
{}

bool FrameQueue::push(Item& item)
{
    {
        std::unique_lock lock(m_mutex);
        // A wait may end by timeout or without cause, so the loop tests the state again each time.
        while (!m_stopped && m_items.size() >= m_capacity)
            m_notFull.wait_for(lock, kWaitSlice);
        if (m_stopped)
            return false;
        m_items.push_back(std::move(item));
    }
    m_notEmpty.notify_one();
    return true;
}

void FrameQueue::finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_notEmpty.notify_all();
}

bool FrameQueue::pop(Item& item)
{
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopped && !m_finished && m_items.empty())
            m_notEmpty.wait_for(lock, kWaitSlice);
        // Items left after finish() are still handed out; only an empty queue ends the stream.
        if (m_stopped || m_items.empty())
            return false;
        item = std::move(m_items.front());
        m_items.pop_front();
    }
    m_notFull.notify_one();
    return true;
}

void FrameQueue::stop()
{
    std::deque<Item> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        dropped.swap(m_items); // freed outside the lock
    }
    m_notFull.notify_all();
    m_notEmpty.notify_all();
}

} // namespace Tessarine
