/*
 * Encodes pictures one at a time through a chain of FFmpeg objects held in Impl. create() opens
 * the container, the encoder and the BGRA-to-YUV converter; append() converts a picture into the
 * one reusable frame, sends it to the encoder and lets drain() move finished packets to the muxer.
 * The encoder may hold frames back, so a packet can come out several calls after its picture went
 * in. finish() has to follow the last append(), because it pushes out those held frames and writes
 * the trailer.
 */
#include "MovieWriter.h"
#include "LumivaneInternal.h"

#include "Pelliform/FFmpegSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cmath>

namespace Lumivane {

namespace {

enum { kWriterError = 1 };

Host::Error writerFfError(const QString& what, int rc)
{
    return Host::makeError(kDomain, kWriterError,
                           QStringLiteral("%1: %2").arg(what, Pelliform::errorText(rc)));
}

// A failure of the shared FFmpeg set-up, reported as the writer's.
Host::Error writerError(const Host::Error& error)
{
    return Host::makeError(kDomain, kWriterError, error.message);
}

} // namespace

struct MovieWriter::Impl
{
    Pelliform::OutputContextPtr output;
    Pelliform::CodecContextPtr encoder;
    Pelliform::SwsPtr sws;
    Pelliform::FramePtr frame = Pelliform::makeFrame();
    Pelliform::PacketPtr packet = Pelliform::makePacket();
    AVStream* stream = nullptr;
    qint64 timeScale = 0;
    qint64 written = 0;
    bool finished = false;

    Host::Result<void> drain(bool flushing);
};

MovieWriter::MovieWriter() : d(std::make_unique<Impl>())
{}
// Defaulted here and not in the header, because unique_ptr needs the complete Impl to delete it.
MovieWriter::~MovieWriter() = default;

qint64 MovieWriter::timeScaleForFrameRate(float framesPerSecond)
{
    // 29.97f lies slightly below 29.97, but the float product rounds to 29970 before trunc sees
    // it; in double it would be about 29969.999 and lose one.
    return qint64(std::trunc(framesPerSecond * 1000.0f));
}

Host::Result<std::unique_ptr<MovieWriter>> MovieWriter::create(const QString& path, int width, int height,
                                                               float framesPerSecond)
{
    const qint64 scale = timeScaleForFrameRate(framesPerSecond);
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return Host::makeError(kDomain, kWriterError,
                               QStringLiteral("bad movie size %1x%2").arg(width).arg(height));
    // The scale becomes the int denominator of the encoder's time base below, hence the upper
    // bound.
    if (scale <= 0 || scale > INT32_MAX)
        return Host::makeError(kDomain, kWriterError,
                               QStringLiteral("bad frame rate %1").arg(framesPerSecond));

    std::unique_ptr<MovieWriter> writer(new MovieWriter);
    Impl& w = *writer->d;
    w.timeScale = scale;
    if (!w.frame || !w.packet)
        return Host::makeError(kDomain, kWriterError, QStringLiteral("out of memory"));

    auto output = Pelliform::makeOutput(QStringLiteral("mov"), path);
    if (!output)
        return writerError(output.error());
    w.output = std::move(output).value();
    const auto setup = [&](AVCodecContext& enc, const AVCodec&) {
        enc.width = width;
        enc.height = height;
        enc.pix_fmt = (width % 2 || height % 2) ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
        // One tick is 1/scale seconds and a frame lasts 1000 ticks: at 24 fps the scale is 24000,
        // so frame 48 is stamped 48000, exactly 2 s.
        enc.time_base = {1, int(scale)};
        enc.framerate = {int(scale), 1000};
        enc.sample_aspect_ratio = {1, 1};
    };
    AVDictionary* options = nullptr;
    av_dict_set(&options, "preset", "veryfast", 0);
    av_dict_set(&options, "crf", "18", 0);
    auto video = Pelliform::addEncodedStream(w.output.get(), QStringLiteral("libx264"), setup, &options);
    av_dict_free(&options);
    if (!video)
        return writerError(video.error());
    w.encoder = std::move(video.value().encoder);
    w.stream = video->stream;
    if (auto started = Pelliform::startOutput(w.output.get()); !started)
        return writerError(started.error());
    AVCodecContext* enc = w.encoder.get();

    w.sws.reset(sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, enc->pix_fmt, SWS_BICUBIC,
                               nullptr, nullptr, nullptr));
    w.frame->format = enc->pix_fmt;
    w.frame->width = width;
    w.frame->height = height;
    if (!w.sws || av_frame_get_buffer(w.frame.get(), 0) < 0)
        return Host::makeError(kDomain, kWriterError, QStringLiteral("out of memory"));
    return writer;
}

Host::Result<void> MovieWriter::Impl::drain(bool flushing)
{
    for (;;) {
        int rc = avcodec_receive_packet(encoder.get(), packet.get());
        // EAGAIN means the encoder wants more input, the normal end of a round. EOF counts as
        // success only while flushing.
        if (rc == AVERROR(EAGAIN) || (flushing && rc == AVERROR_EOF))
            return {};
        if (rc < 0)
            return writerFfError(QStringLiteral("cannot encode"), rc);
        // The muxer may use a stream time base other than the encoder's, so timestamps are
        // converted before writing.
        av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // Takes over the packet's data and leaves the packet blank, so the next round reuses it
        // without an unref.
        rc = av_interleaved_write_frame(output.get(), packet.get());
        if (rc < 0)
            return writerFfError(QStringLiteral("cannot write a frame"), rc);
    }
}

Host::Result<void> MovieWriter::append(const QImage& image, qint64 index)
{
    Impl& w = *d;
    if (w.finished)
        return Host::makeError(kDomain, kWriterError, QStringLiteral("the movie is finished"));
    AVCodecContext* enc = w.encoder.get();
    QImage source = image.convertToFormat(QImage::Format_RGB32);
    if (source.size() != QSize(enc->width, enc->height))
        source = source.scaled(enc->width, enc->height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Catches a null input as well as a failed conversion or scaling before the bits are read.
    if (source.isNull())
        return Host::makeError(kDomain, kWriterError, QStringLiteral("no frame picture"));

    // The encoder may still hold a reference to the previous picture's buffer; the frame then gets
    // a new one, so that picture is not overwritten.
    int rc = av_frame_make_writable(w.frame.get());
    if (rc < 0)
        return writerFfError(QStringLiteral("cannot prepare a frame"), rc);
    // Format_RGB32 is 0xffRRGGBB per pixel: BGRA bytes on little-endian hosts.
    const uint8_t* planes[4] = {source.constBits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(source.bytesPerLine()), 0, 0, 0};
    sws_scale(w.sws.get(), planes, strides, 0, enc->height, w.frame->data, w.frame->linesize);
    w.frame->pts = index * 1000;
    rc = avcodec_send_frame(enc, w.frame.get());
    if (rc < 0)
        return writerFfError(QStringLiteral("the encoder refused a frame"), rc);
    auto drained = w.drain(false);
    // Counts pictures the encoder accepted; their packets may still be inside it.
    if (drained)
        ++w.written;
    return drained;
}

Host::Result<void> MovieWriter::finish()
{
    Impl& w = *d;
    if (w.finished)
        return {};
    // Set before flushing, so append() refuses from here on even if a step below fails, and a
    // repeated call does not write a second trailer.
    w.finished = true;
    int rc = avcodec_send_frame(w.encoder.get(), nullptr);
    if (rc < 0)
        return writerFfError(QStringLiteral("cannot flush the encoder"), rc);
    if (auto drained = w.drain(true); !drained)
        return drained;
    rc = av_write_trailer(w.output.get());
    if (rc < 0)
        return writerFfError(QStringLiteral("cannot finish the movie"), rc);
    // Closing writes out buffered bytes, so a late write error surfaces here.
    rc = avio_closep(&w.output->pb);
    if (rc < 0)
        return writerFfError(QStringLiteral("cannot close the movie"), rc);
    return {};
}

qint64 MovieWriter::timeScale() const
{
    return d->timeScale;
}

qint64 MovieWriter::framesWritten() const
{
    return d->written;
}

} // namespace Lumivane
