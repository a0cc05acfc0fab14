/*
 * Plays decoded sound on the default device and derives the playing position from it. The sink
 * pulls bytes from a SoundSource, which takes blocks from the exchange, shapes them and notes the
 * time up to which samples were handed over. The clock is that time less what still waits in the
 * sink's buffer. Creation fails with null unless the device takes 48 kHz stereo float.
 */
#include "SoundDevice.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace Vornack {

namespace {

constexpr int kRate = 48'000;
constexpr int kChannels = 2;
// 48,000 frames of two 4-byte samples make 384,000 bytes a second; clock() turns buffered bytes
// into seconds with it.
constexpr int kBytesPerSecond = kRate * kChannels * int(sizeof(float));

// Hands the exchange's sound to the sink as it asks; silence while the
// decoder is behind, so that the device never stops on its own.
class SoundSource final : public QIODevice
{
public:
    SoundSource(std::shared_ptr<FrameExchange> exchange, double seconds, SoundOutput::Shaper shaper)
        : m_exchange(std::move(exchange))
        , m_shaper(std::move(shaper))
        , m_handedEnd(seconds)
    {
    }

    // The lock is shared with readData, so a caller on another thread never sees a half-updated
    // time.
    double handedEnd() const
    {
        std::lock_guard lock(m_mutex);
        return m_handedEnd;
    }
    bool exhausted() const { return m_exhausted; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        std::lock_guard lock(m_mutex);
        qint64 written = 0;
        // Only whole floats are copied; a remainder under four bytes stays unwritten.
        while (written + qint64(sizeof(float)) <= maxSize) {
            if (m_offset >= m_block.samples.size()) {
                std::optional<Sound> next = m_exchange->takeSound(0);
                if (!next) {
                    // Set only once a take comes back empty, so blocks still queued in a finished
                    // exchange are played first.
                    m_exhausted = m_exchange->isFinished();
                    break;
                }
                m_block = std::move(*next);
                m_offset = 0;
                // Runs once per block, before any of it is copied. The mutex is held here, so a
                // shaper must not call clock().
                if (m_shaper)
                    m_shaper(m_block);
            }
            const size_t count =
                std::min(m_block.samples.size() - m_offset, size_t((maxSize - written) / sizeof(float)));
            std::memcpy(data + written, m_block.samples.data() + m_offset, count * sizeof(float));
            m_offset += count;
            written += qint64(count * sizeof(float));
            // Samples are interleaved: 9,600 of them into a block at 2 s is 4,800 frames, giving
            // 2.1 s.
            m_handedEnd = m_block.seconds + double(m_offset) / kChannels / kRate;
        }
        return written;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
    bool isSequential() const override { return true; }

private:
    std::shared_ptr<FrameExchange> m_exchange;
    SoundOutput::Shaper m_shaper;
    mutable std::mutex m_mutex;
    Sound m_block;
    size_t m_offset = 0;
    double m_handedEnd = 0;
    std::atomic<bool> m_exhausted{false};
};

class DeviceSoundOutput final : public SoundOutput
{
public:
    explicit DeviceSoundOutput(const QAudioDevice& device)
        : m_device(device)
    {
    }
    ~DeviceSoundOutput() override { stop(); }

    void start(std::shared_ptr<FrameExchange> exchange, double seconds, Shaper shaper) override
    {
        stop();
        QAudioFormat format;
        format.setSampleRate(kRate);
        format.setChannelCount(kChannels);
        format.setSampleFormat(QAudioFormat::Float);
        m_source = std::make_unique<SoundSource>(std::move(exchange), seconds, std::move(shaper));
        m_source->open(QIODevice::ReadOnly);
        m_sink = std::make_unique<QAudioSink>(m_device, format);
        m_sink->start(m_source.get());
    }

    void setPaused(bool paused) override
    {
        if (!m_sink)
            return;
        if (paused)
            m_sink->suspend();
        else
            m_sink->resume();
    }

    void stop() override
    {
        // The sink holds a bare pointer to the source, so it must stop and go first.
        if (m_sink)
            m_sink->stop();
        m_sink.reset();
        m_source.reset();
    }

    double clock() const override
    {
        if (!m_source || !m_sink)
            return 0;
        // With 38,400 bytes waiting and 10 s handed over, the clock reads 9.9 s.
        const double buffered = double(m_sink->bufferSize() - m_sink->bytesFree()) / kBytesPerSecond;
        return m_source->handedEnd() - std::max(0.0, buffered);
    }

    bool isDrained() const override
    {
        // An exhausted source is not enough: the sink's buffer must also have emptied, or the last
        // sounds would be cut off.
        return m_source && m_sink && m_source->exhausted() && m_sink->bytesFree() >= m_sink->bufferSize();
    }

private:
    QAudioDevice m_device;
    std::unique_ptr<SoundSource> m_source;
    std::unique_ptr<QAudioSink> m_sink;
};

} // namespace

std::unique_ptr<SoundOutput> createDeviceOutput()
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return nullptr;
    QAudioFormat format;
    format.setSampleRate(kRate);
    format.setChannelCount(kChannels);
    format.setSampleFormat(QAudioFormat::Float);
    if (!device.isFormatSupported(format))
        return nullptr;
    return std::make_unique<DeviceSoundOutput>(device);
}

} // namespace Vornack
