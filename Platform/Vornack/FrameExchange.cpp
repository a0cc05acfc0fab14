/*
 * Passes decoded pictures and sound to their consumers through two bounded queues that share one
 * mutex and one condition variable. Pushes block while full() holds, and takes remove entries and
 * wake them. finish() leaves queued entries to be taken, while cancel() makes waiting and later
 * pushes return false. full() reads the stream flags, which is why setStreams has to come before
 * the first push.
 */
#include "FrameExchange.h"

#include <chrono>

namespace Vornack {

namespace {
constexpr size_t kMaxPictures = 8;
constexpr double kMaxSoundSeconds = 0.5;
} // namespace

void FrameExchange::setStreams(bool hasVideo, bool hasAudio)
{
    m_hasVideo = hasVideo;
    m_hasAudio = hasAudio;
    // Set last, so that a thread seeing m_opened true also sees both flags.
    m_opened = true;
}

bool FrameExchange::full(bool video) const
{
    const bool ownFull = video ? m_pictures.size() >= kMaxPictures : m_soundSeconds >= kMaxSoundSeconds;
    if (!ownFull)
        return false;
    // The limits are soft: with 8 pictures waiting and an audio stream whose queue is empty, a
    // ninth picture still goes in.
    const bool otherPresent = video ? m_hasAudio : m_hasVideo;
    const bool otherEmpty = video ? m_sounds.empty() : m_pictures.empty();
    return !(otherPresent && otherEmpty);
}

bool FrameExchange::pushPicture(Picture picture)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_cancelled || !full(true); });
    if (m_cancelled)
        return false;
    m_pictures.push_back(std::move(picture));
    m_changed.notify_all();
    return true;
}

bool FrameExchange::pushSound(Sound sound)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_cancelled || !full(false); });
    if (m_cancelled)
        return false;
    // Measured before the move below, which takes the samples away.
    m_soundSeconds += sound.length();
    m_sounds.push_back(std::move(sound));
    m_changed.notify_all();
    return true;
}

void FrameExchange::finish(const QString& error)
{
    std::lock_guard lock(m_mutex);
    m_finished = true;
    m_error = error;
    m_changed.notify_all();
}

void FrameExchange::cancel()
{
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    m_changed.notify_all();
}

bool FrameExchange::isCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

std::optional<Picture> FrameExchange::takePicture(double seconds, int* dropped)
{
    std::lock_guard lock(m_mutex);
    std::optional<Picture> taken;
    // With pictures at 0.00, 0.04 and 0.08 and seconds at 0.05, the first is dropped and counted,
    // the second is returned and the third stays.
    while (!m_pictures.empty() && m_pictures.front().seconds <= seconds) {
        if (taken && dropped)
            ++*dropped;
        taken = std::move(m_pictures.front());
        m_pictures.pop_front();
    }
    if (taken)
        m_changed.notify_all();
    return taken;
}

std::optional<double> FrameExchange::nextPictureSeconds() const
{
    std::lock_guard lock(m_mutex);
    if (m_pictures.empty())
        return std::nullopt;
    return m_pictures.front().seconds;
}

std::optional<Sound> FrameExchange::takeSound(int waitMs)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(waitMs),
                       [this] { return m_cancelled || m_finished || !m_sounds.empty(); });
    // Empty here means a timeout, a finish or a cancel, which the caller has to tell apart. Sound
    // still queued is handed out even after a finish or cancel.
    if (m_sounds.empty())
        return std::nullopt;
    Sound sound = std::move(m_sounds.front());
    m_sounds.pop_front();
    m_soundSeconds -= sound.length();
    // Wakes picture pushes too, since taking the last sound lifts the picture limit.
    m_changed.notify_all();
    return sound;
}

bool FrameExchange::isDrained() const
{
    std::lock_guard lock(m_mutex);
    return m_finished && m_pictures.empty() && m_sounds.empty();
}

bool FrameExchange::isFinished() const
{
    std::lock_guard lock(m_mutex);
    return m_finished;
}

QString FrameExchange::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

} // namespace Vornack
