/*
 * Reads the sound of a media file as interleaved float samples. open probes the file and seeks to
 * zero; seek ends the running decoder and starts a thread that runs a PreviewPipeline and pushes
 * its chunks into a queue; read pops them and copies the samples out. The thread works directly on
 * Impl, so it must be joined before its queue, control or result is replaced.
 */
#include "Tessarine/SongReader.h"
#include "TessarineErrors.h"

#include "FrameQueue.h"

#include "Tessarine/ConvertControl.h"
#include "Tessarine/PreviewPipeline.h"

#include "Pelliform/HXMediaFileInfo.h"
#include "Pelliform/OY_MediaItem.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstring>
#include <thread>

namespace Tessarine {

namespace {

constexpr int kUnreadable = 2;
// Decoded chunks kept ahead of the reader: a second or so of sound.
constexpr std::size_t kChunksAhead = 32;

} // namespace

struct SongReader::Impl
{
    Pelliform::OY_MediaItemRef item;
    double length = 0;

    // One decoding run from a time on; replaced by every seek.
    std::unique_ptr<FrameQueue> queue;
    std::unique_ptr<ConvertControl> control;
    std::thread decoding;
    Host::Result<void> decoded; // the decoding thread's; read after its end

    Pelliform::FramePtr chunk; // being read from
    int chunkOffset = 0;       // samples of chunk already read
    bool isAtEnd = false;

    // Cancelling and stopping come before the join, since the thread may still have sound to
    // decode or to push and nobody is reading it any more. Does nothing when no thread is left to
    // join.
    void stopDecoding()
    {
        if (!decoding.joinable())
            return;
        control->cancel();
        queue->stop();
        decoding.join();
        chunk.reset();
    }
};

SongReader::SongReader() : m_impl(std::make_unique<Impl>())
{}

SongReader::~SongReader()
{
    // Destroying a std::thread that is still joinable ends the program, and the thread uses Impl
    // until it is joined.
    m_impl->stopDecoding();
}

Host::Result<std::unique_ptr<SongReader>> SongReader::open(const QString& path)
{
    QString error;
    const Pelliform::HXFileInfoRef file = Pelliform::HXMediaFileInfo::probeFile(path, &error);
    Pelliform::OY_MediaItemRef item;
    if (file && !file->programInfos.isEmpty())
        item = Pelliform::OY_MediaItem::initMediaItemWithProgramInfo(file->programInfos.first(), file);
    if (!item)
        return Host::makeError(kDomain, kUnreadable,
                               error.isEmpty() ? QStringLiteral("%1 holds no media").arg(path) : error);
    if (!item->hasAudio())
        return Host::makeError(kDomain, kUnreadable, QStringLiteral("%1 holds no sound").arg(path));
    std::unique_ptr<SongReader> reader(new SongReader);
    reader->m_impl->item = item;
    reader->m_impl->length = item->length();
    auto started = reader->seek(0);
    if (!started)
        return started.error();
    return reader;
}

double SongReader::lengthSeconds() const
{
    return m_impl->length;
}

Host::Result<void> SongReader::seek(double seconds)
{
    Impl& d = *m_impl;
    d.stopDecoding();
    d.isAtEnd = false;
    d.chunkOffset = 0;
    PreviewPipeline::Options options;
    options.trimmed = false;
    options.edited = false;
    options.video = false;
    options.startSeconds = std::max(0.0, seconds);
    // PreviewPipeline holds the rate to 8000 to 192000 and gives one or two channels, while read
    // steps by kChannels, so both constants must stay within those limits.
    options.sampleRate = kSampleRate;
    options.channels = kChannels;
    // PreviewPipeline::open would refuse such a start with an error; here it is an ordinary end,
    // and read gives 0.
    if (options.startSeconds >= d.length) { // nothing left to decode
        d.isAtEnd = true;
        return {};
    }
    auto opened = PreviewPipeline::open(*d.item, options);
    if (!opened)
        return opened.error();
    d.queue = std::make_unique<FrameQueue>(kChunksAhead);
    d.control = std::make_unique<ConvertControl>();
    d.decoded = {};
    // The thread owns the pipeline and refers to Impl itself, not to a local of seek, so it can
    // run on after this call returns.
    d.decoding = std::thread([&d, pipeline = std::shared_ptr<PreviewPipeline>(std::move(opened).value())] {
        d.decoded =
            pipeline->run(*d.control, [&d](AVFrame* frame, bool isVideo, double) -> Host::Result<void> {
                if (isVideo)
                    return {};
                FrameQueue::Item item{Pelliform::makeFrame(), false};
                if (!item.frame)
                    return Host::makeError(kDomain, kUnreadable, QStringLiteral("out of memory"));
                // Takes the samples over without copying them and leaves the pipeline's frame
                // empty.
                av_frame_move_ref(item.frame.get(), frame);
                if (!d.queue->push(item))
                    d.control->cancel(); // the reader went on elsewhere
                return {};
            });
        // Reached after failure as well as success, with the result already stored, so that read
        // does not wait for chunks that will not come.
        d.queue->finish();
    });
    return {};
}

// The buffer needs room for frames times kChannels floats. A count below frames means the end of
// the sound. With 424 samples left in the chunk, a read of 1000 takes those and 576 from the next.
Host::Result<int> SongReader::read(float* interleaved, int frames)
{
    Impl& d = *m_impl;
    int done = 0;
    while (done < frames && !d.isAtEnd) {
        if (!d.chunk || d.chunkOffset >= d.chunk->nb_samples) {
            FrameQueue::Item item;
            if (!d.queue || !d.queue->pop(item)) {
                d.isAtEnd = true;
                // The join makes decoded readable without a lock. A cancelled run is no error; a
                // failed one is returned in place of the count, even when this call has already
                // copied samples.
                if (d.decoding.joinable())
                    d.decoding.join();
                if (!d.decoded && !d.control->isCancelled())
                    return d.decoded.error();
                break;
            }
            d.chunk = std::move(item.frame);
            d.chunkOffset = 0;
            continue;
        }
        const int take = std::min(frames - done, d.chunk->nb_samples - d.chunkOffset);
        const auto* from = reinterpret_cast<const float*>(d.chunk->data[0]) + d.chunkOffset * kChannels;
        std::memcpy(interleaved + done * kChannels, from, sizeof(float) * std::size_t(take) * kChannels);
        d.chunkOffset += take;
        done += take;
    }
    return done;
}

} // namespace Tessarine
