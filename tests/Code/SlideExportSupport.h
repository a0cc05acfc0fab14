#pragma once

// What the exporter tests share: a delegate that records the reports, which
// come from the exporter's own thread, and a wait for the run's end.

#include "BrennowCode/SliderConverterTask.h"

#include "support/TestEnvironment.h"

#include <mutex>
#include <vector>

namespace SlideExportSupport {

struct Recorder : SliderShow_ConvertTaskDelegate
{
    void sliderConverterProgressTask(float fraction) override
    {
        std::lock_guard lock(mutex);
        fractions.push_back(fraction);
    }
    void sliderConvertFinishTask(SliderConverterTask*) override
    {
        std::lock_guard lock(mutex);
        ++finishes;
    }
    void sliderConvertFailedTask(SliderConverterTask*) override
    {
        std::lock_guard lock(mutex);
        ++failures;
    }
    std::vector<float> progress() const
    {
        std::lock_guard lock(mutex);
        return fractions;
    }
    int finishCount() const
    {
        std::lock_guard lock(mutex);
        return finishes;
    }
    int failureCount() const
    {
        std::lock_guard lock(mutex);
        return failures;
    }

    mutable std::mutex mutex;
    std::vector<float> fractions; // mutex
    int finishes = 0;             // mutex
    int failures = 0;             // mutex
};

// Waits for the run to end in one of the final states.
inline bool waitForEnd(const SliderConverterTask& task, int timeoutMs = 120'000)
{
    return TestEnvironment::waitUntil(
        [&] {
            const int state = task.state();
            return task.isStop() && (state == SliderConverterTask::kStateCancelled ||
                                     state == SliderConverterTask::kStateFailed ||
                                     state == SliderConverterTask::kStateFinished);
        },
        timeoutMs);
}

} // namespace SlideExportSupport
