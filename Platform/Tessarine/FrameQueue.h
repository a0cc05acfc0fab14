#pragma once

// A bounded, ordered hand-over of frames from one producing thread (the edit
// pipeline's) to one consuming thread (the encoder's), so that filtering and
// encoding overlap. Either side can stop the other: the producer when the
// pipeline fails or is cancelled, the consumer when encoding fails; a stop
// drops what is queued and releases whoever waits. Thread-safe.
//
// Internal to Tessarine.

#include "Pelliform/FFmpegSupport.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace Tessarine {

class FrameQueue
{
public:
    struct Item
    {
        Pelliform::FramePtr frame;
        bool isVideo = false;
    };

    explicit FrameQueue(std::size_t capacity);

    // Producer: waits while the queue is full. False once stopped; the item
    // then stays with the caller.
    bool push(Item& item);
    // Producer: nothing more comes; the consumer still gets what is queued.
    void finish();

    // Consumer: waits while the queue is empty. False at the end (finished
    // and drained) or once stopped.
    bool pop(Item& item);

    // Either side: drops the queued frames and releases both sides.
    void stop();

private:
    const std::size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_notFull;
    std::condition_variable m_notEmpty;
    std::deque<Item> m_items; // guarded by m_mutex
    bool m_finished = false;  // guarded by m_mutex
    bool m_stopped = false;   // guarded by m_mutex
};

} // namespace Tessarine
