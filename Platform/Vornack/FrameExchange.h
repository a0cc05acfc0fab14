#pragma once

// What one decode run hands to the presentation: pictures and sound in time
// order, bounded. Thread-safe; shared by the decoding thread, the sound
// output and the main thread.
//
// A push waits while its own queue is full, but never while the other queue
// is empty: the consumer of that queue is starving and the decoder must get
// to its next frame, or the two would wait on each other.

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace Vornack {

struct Picture
{
    QImage image;
    double seconds = 0;
};

struct Sound
{
    std::vector<float> samples; // interleaved
    int channels = 2;
    int sampleRate = 48'000;
    double seconds = 0;

    double length() const { return channels > 0 ? double(samples.size()) / channels / sampleRate : 0; }
};

class FrameExchange
{
public:
    // What the run gives, once its media opened (before the first push).
    void setStreams(bool hasVideo, bool hasAudio);
    bool isOpened() const { return m_opened; }
    bool hasVideo() const { return m_hasVideo; }
    bool hasAudio() const { return m_hasAudio; }
    // Seconds one picture lasts; 0 until known.
    void setFrameDuration(double seconds) { m_frameDuration = seconds; }
    double frameDuration() const { return m_frameDuration; }
    // The picture as the edits show it (the overlay's place rule), set
    // before setStreams(); empty without video.
    void setShownPicture(QSize size)
    {
        m_shownWidth = size.width();
        m_shownHeight = size.height();
    }
    QSize shownPicture() const { return QSize(m_shownWidth, m_shownHeight); }

    // False once cancelled (the decoder stops).
    bool pushPicture(Picture picture);
    bool pushSound(Sound sound);
    // The decoder is done; a non-empty error says why it stopped early.
    void finish(const QString& error = {});
    void cancel();
    bool isCancelled() const;

    // The last picture at or before `seconds` (earlier ones are dropped and
    // counted); none when the first waiting one is later.
    std::optional<Picture> takePicture(double seconds, int* dropped = nullptr);
    // The first waiting picture's time, if any.
    std::optional<double> nextPictureSeconds() const;
    // Waits up to `waitMs` for sound.
    std::optional<Sound> takeSound(int waitMs);

    // Finished with nothing left to take.
    bool isDrained() const;
    bool isFinished() const;
    QString error() const;

private:
    bool full(bool video) const; // under m_mutex

    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_hasVideo{false};
    std::atomic<bool> m_hasAudio{false};
    std::atomic<double> m_frameDuration{0};
    std::atomic<int> m_shownWidth{0};
    std::atomic<int> m_shownHeight{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Picture> m_pictures;
    std::deque<Sound> m_sounds;
    double m_soundSeconds = 0; // waiting sound, seconds
    bool m_cancelled = false;
    bool m_finished = false;
    QString m_error;
};

} // namespace Vornack
