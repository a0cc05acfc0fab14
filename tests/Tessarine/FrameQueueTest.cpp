#include "FrameQueue.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <chrono>
#include <future>
#include <vector>

using Tessarine::FrameQueue;

namespace {

FrameQueue::Item numbered(int n)
{
    FrameQueue::Item item{Pelliform::makeFrame(), n % 2 == 0};
    item.frame->pts = n;
    return item;
}

constexpr auto kPatience = std::chrono::seconds(10);

} // namespace

// Frames come out in order, across a full queue, and the ones queued before
// finish() still reach the consumer.
TEST(FrameQueue, KeepsOrderAndDrainsAfterFinish)
{
    FrameQueue queue(3);
    auto producer = std::async(std::launch::async, [&] {
        for (int n = 0; n < 50; ++n) {
            auto item = numbered(n);
            if (!queue.push(item))
                return false;
        }
        queue.finish();
        return true;
    });
    std::vector<int64_t> seen;
    FrameQueue::Item item;
    while (queue.pop(item)) {
        EXPECT_EQ(item.isVideo, item.frame->pts % 2 == 0);
        seen.push_back(item.frame->pts);
    }
    ASSERT_EQ(producer.wait_for(kPatience), std::future_status::ready);
    EXPECT_TRUE(producer.get());
    ASSERT_EQ(seen.size(), 50u);
    for (int n = 0; n < 50; ++n)
        EXPECT_EQ(seen[n], n);
}

// A stop from either side releases the other side's wait: a producer blocked
// on a full queue (the encoder failed) and a consumer waiting on an empty one
// (the pipeline failed or was cancelled).
TEST(FrameQueue, StopReleasesTheWaitingSide)
{
    FrameQueue full(2);
    auto producer = std::async(std::launch::async, [&] {
        for (int n = 0;; ++n) {
            auto item = numbered(n);
            if (!full.push(item))
                return item.frame != nullptr; // a refused item stays with the caller
        }
    });
    EXPECT_EQ(producer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    full.stop();
    ASSERT_EQ(producer.wait_for(kPatience), std::future_status::ready);
    EXPECT_TRUE(producer.get());
    FrameQueue::Item item;
    EXPECT_FALSE(full.pop(item)); // what was queued is dropped

    FrameQueue empty(2);
    auto consumer = std::async(std::launch::async, [&] {
        FrameQueue::Item got;
        return empty.pop(got);
    });
    EXPECT_EQ(consumer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    empty.stop();
    ASSERT_EQ(consumer.wait_for(kPatience), std::future_status::ready);
    EXPECT_FALSE(consumer.get());
}
