/*
 * Plays sound without a device: a thread takes blocks from a FrameExchange, shapes and records
 * them, and holds each for its own duration, so that clock() advances as if it were heard. The
 * position is the block's start plus the time played in it, kept under m_mutex together with the
 * pause, stop and drained flags. start() and stop() bracket the life of the thread. The factory
 * functions at the end choose between this output and a real device.
 */
#include "SoundOutput.h"
#include "SoundDevice.h"

#include "Vornack/PlayerTesting.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Vornack {

namespace {

using Clock = std::chrono::steady_clock;

std::mutex g_recorderMutex;
Testing::SoundRecorder g_recorder;
std::atomic<bool> g_forceNull{false};

void record(const Sound& sound)
{
    // Held during the callback, so a replaced recorder is no longer running once setSoundRecorder
    // returns. A recorder must not call setSoundRecorder itself, or it would deadlock.
    std::lock_guard lock(g_recorderMutex);
    if (!g_recorder)
        return;
    float peak = 0;
    for (float s : sound.samples)
        peak = std::max(peak, std::fabs(s));
    g_recorder(sound.seconds, sound.length(), peak);
}

// Takes each block over its own length of wall-clock time.
class NullSoundOutput final : public SoundOutput
{
public:
    // The thread uses the members and must be joined before they are destroyed.
    ~NullSoundOutput() override { stop(); }

    void start(std::shared_ptr<FrameExchange> exchange, double seconds, Shaper shaper) override
    {
        // Called before locking, because stop() takes the same mutex and joins the old thread.
        stop();
        std::lock_guard lock(m_mutex);
        m_exchange = std::move(exchange);
        m_shaper = std::move(shaper);
        m_blockSeconds = seconds;
        // A zero length keeps clock() at `seconds` until the first block arrives. m_paused is not
        // reset, so a pause set earlier holds for the new run.
        m_blockLength = 0;
        m_blockPlayed = 0;
        m_since = Clock::now();
        m_stopping = false;
        m_drained = false;
        m_thread = std::thread([this] { run(); });
    }

    void setPaused(bool paused) override
    {
        std::lock_guard lock(m_mutex);
        // A repeated call must not add the same stretch twice or move m_since forward during play.
        if (paused == m_paused)
            return;
        const auto now = Clock::now();
        // Pausing banks the stretch played since m_since; resuming starts a new one, so the paused
        // time is not counted.
        if (paused)
            m_blockPlayed += std::chrono::duration<double>(now - m_since).count();
        else
            m_since = now;
        m_paused = paused;
        m_changed.notify_all();
    }

    void stop() override
    {
        {
            // The lock is released before the join, since run() needs it to see m_stopping.
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_changed.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
        std::lock_guard lock(m_mutex);
        m_exchange.reset();
    }

    double clock() const override
    {
        std::lock_guard lock(m_mutex);
        // Capped at the block's end, so the clock stands still when the next block is late: a
        // block at 2.0 lasting 0.1 reads 2.1 even after 0.25 seconds.
        return m_blockSeconds + std::min(m_blockLength, playedLocked());
    }

    bool isDrained() const override
    {
        std::lock_guard lock(m_mutex);
        return m_drained;
    }

private:
    double playedLocked() const
    {
        if (m_paused)
            return m_blockPlayed;
        return m_blockPlayed + std::chrono::duration<double>(Clock::now() - m_since).count();
    }

    void run()
    {
        std::shared_ptr<FrameExchange> exchange;
        Shaper shaper;
        {
            // Own copies let the loop use both without holding m_mutex, which keeps clock() and
            // setPaused() from waiting on them.
            std::lock_guard lock(m_mutex);
            exchange = m_exchange;
            shaper = m_shaper;
        }
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_stopping || !m_paused; });
                if (m_stopping)
                    return;
            }
            // The short wait bounds how long a stop goes unnoticed while no sound comes.
            std::optional<Sound> sound = exchange->takeSound(20);
            if (!sound) {
                if (exchange->isFinished() || exchange->isCancelled()) {
                    std::unique_lock lock(m_mutex);
                    // A cancelled run that did not finish is not reported as drained.
                    m_drained = exchange->isFinished();
                    // Nothing more will come: wait for the stop.
                    m_changed.wait(lock, [this] { return m_stopping; });
                    return;
                }
                continue;
            }
            if (shaper)
                shaper(*sound);
            record(*sound);
            std::unique_lock lock(m_mutex);
            m_blockSeconds = sound->seconds;
            m_blockLength = sound->length();
            m_blockPlayed = 0;
            m_since = Clock::now();
            while (!m_stopping) {
                // Worked out anew after each wake, because a pause, a resume or an early wake
                // changes what is left. While paused nothing is used up, so that wait has no time
                // limit.
                const double left = m_blockLength - playedLocked();
                if (left <= 0)
                    break;
                if (m_paused)
                    m_changed.wait(lock);
                else
                    m_changed.wait_for(lock, std::chrono::duration<double>(left));
            }
            if (m_stopping)
                return;
        }
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
    std::shared_ptr<FrameExchange> m_exchange;
    Shaper m_shaper;
    double m_blockSeconds = 0;
    double m_blockLength = 0;
    double m_blockPlayed = 0; // seconds of the block heard before m_since
    // Start of the stretch now playing; not read while paused.
    Clock::time_point m_since;
    bool m_paused = false;
    bool m_stopping = false;
    bool m_drained = false;
};

} // namespace

std::unique_ptr<SoundOutput> SoundOutput::createNull()
{
    return std::make_unique<NullSoundOutput>();
}

std::unique_ptr<SoundOutput> SoundOutput::create()
{
    // An unset or empty variable leaves the device allowed. When no device output can be made, the
    // null one takes its place.
    if (!g_forceNull && qEnvironmentVariableIsEmpty("BRENNOW_NULL_AUDIO")) {
        if (auto device = createDeviceOutput())
            return device;
    }
    return createNull();
}

namespace Testing {

void setSoundRecorder(SoundRecorder recorder)
{
    std::lock_guard lock(g_recorderMutex);
    g_recorder = std::move(recorder);
}

void useNullSound(bool null)
{
    // Read in create(), so outputs that already exist are not changed.
    g_forceNull = null;
}

} // namespace Testing

} // namespace Vornack
