#include "Pelliform/VideoFrameReader.h"
#include "PelliformInternal.h"

#include "Pelliform/FFmpegSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <QThread>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Pelliform {

// Decoders are opened with the layer's bound; the reader promises the same.
static_assert(VideoFrameReader::kMaxFramePixels == kMaxPixels);

namespace {


enum ErrorCode {
    NotOpen = 20,
    NoVideoStream,
    PictureTooLarge,
    BadTime,
    DecodeFailed,
    SeekFailed,
    ConvertFailed,
};

// Row alignment and padding of converted pictures (FFmpeg's widest SIMD).
constexpr int kRowAlign = 64;
// A run of undecodable packets longer than this is a broken stream, not a glitch.
constexpr int kMaxBadPackets = 200;
// Demuxers that keep answering "try again" without data.
constexpr int kMaxReadRetries = 1000;
// Forward distances below this are decoded through rather than sought.
constexpr double kNearSeconds = 1.0;
// Without an index, forward jumps longer than this seek.
constexpr double kFarSecondsWithoutIndex = 5.0;
// Seeks that land late are retried this often, further back each time,
// before reading from the start.
constexpr int kSeekAttempts = 4;

bool isCoverLike(const AVStream* stream)
{
    return (stream->disposition & (AV_DISPOSITION_ATTACHED_PIC | AV_DISPOSITION_TIMED_THUMBNAILS)) != 0;
}

bool isVideo(const AVStream* stream)
{
    return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           stream->codecpar->codec_id != AV_CODEC_ID_NONE;
}

// The same identifiers as HXStreamInfo::ID.
int streamIdentifier(const AVFormatContext* input, bool useIds, int index)
{
    return useIds ? input->streams[index]->id : index;
}

Host::Result<int> chooseStream(AVFormatContext* input, int streamID)
{
    const int count = static_cast<int>(input->nb_streams);
    if (streamID != VideoFrameReader::kBestStream) {
        const bool useIds = hasDistinctStreamIds(input);
        for (int i = 0; i < count; ++i) {
            if (streamIdentifier(input, useIds, i) != streamID)
                continue;
            if (!isVideo(input->streams[i]))
                return Host::makeError(kDomain, NoVideoStream,
                                       QStringLiteral("stream %1 is not a video stream").arg(streamID));
            return i;
        }
        return Host::makeError(kDomain, NoVideoStream, QStringLiteral("no stream %1").arg(streamID));
    }
    const int best = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (best >= 0 && !isCoverLike(input->streams[best]) && isVideo(input->streams[best]))
        return best;
    // A moving picture wins over cover art; cover art over nothing.
    for (int i = 0; i < count; ++i)
        if (isVideo(input->streams[i]) && !isCoverLike(input->streams[i]))
            return i;
    if (best >= 0 && isVideo(input->streams[best]))
        return best;
    for (int i = 0; i < count; ++i)
        if (isVideo(input->streams[i]))
            return i;
    return Host::makeError(kDomain, NoVideoStream, QStringLiteral("no video stream"));
}

bool sizeAllowed(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= VideoFrameReader::kMaxFrameSide &&
           height <= VideoFrameReader::kMaxFrameSide && width * height <= VideoFrameReader::kMaxFramePixels;
}

bool isStillFormat(const AVFormatContext* input)
{
    const QString name = QString::fromUtf8(input->iformat->name);
    return name == QLatin1String("image2") || name.endsWith(QLatin1String("_pipe"));
}

double toSeconds(int64_t ts, AVRational base)
{
    return double(ts) * av_q2d(base);
}

} // namespace

struct VideoFrameReader::Impl
{
    QString path;
    int requestedStreamID = kBestStream;
    int title = 0; // DVD title read, 0 for a file
    FormatContextPtr input;
    CodecContextPtr decoder;
    PacketPtr packet;
    FramePtr scratch;
    SwsPtr sws;
    AVStream* stream = nullptr; // owned by input
    int streamIndex = -1;
    int streamID = -1;
    AVRational timeBase{0, 1};
    int64_t originTs = 0; // the file's start in stream units
    int64_t startTs = 0;  // the stream's first timestamp (stream units)
    int64_t endTs = 0;    // the stream's end, when known (else startTs)
    bool still = false;
    bool attachedPicture = false;
    int rotation = 0;
    double frameRate = 0;
    int64_t nominalFrameTs = 1; // one frame's duration in stream units, for missing timestamps

    // Decoding position. `current` is the frame last found for a time; it
    // answers every time from currentValidFrom up to pendingPts. `pending` is
    // the frame decoded after it, not yet reached.
    FramePtr current;
    int64_t currentPts = 0;
    int64_t currentValidFrom = 0;
    quint64 currentSerial = 0;
    FramePtr pending;
    int64_t pendingPts = 0;
    int64_t lastPts = AV_NOPTS_VALUE;
    int64_t lastDuration = 0;
    bool freshlyOpened = true;              // decoding starts where the demuxer opened: the true start
    bool atStreamStart = true;              // the first frame decoded now stands for all times before it
    bool skipToKeyFrame = false;            // after a seek: frames before the first key frame lack references
    int64_t firstFramePts = AV_NOPTS_VALUE; // the stream's first frame, once decoded from the open
    int64_t firstPtsSinceSeek = AV_NOPTS_VALUE;
    bool inputEnded = false;
    bool drainSent = false;
    bool decoderEnded = false;
    quint64 serialCounter = 0;
    int seeks = 0;

    // Output.
    bool applySampleAspect = false;
    QSize targetSize;
    QImage cachedImage;
    quint64 cachedSerial = 0;
    bool cachedApplySampleAspect = false;
    QSize cachedTargetSize;
    QString error;

    Host::Result<void> open(const QString& path, int streamID, int titleNumber);
    void resetPosition();
    Host::Result<void> decodeStill();
    int decodeNext();
    int advance(int64_t target);
    bool seekTo(int64_t ts);
    Host::Result<void> rewind(int64_t target);
    Host::Result<void> seekAndAdvance(int64_t target);
    bool shouldSeekForward(int64_t position, int64_t target) const;
    QSize outputSize(int width, int height, AVRational sar) const;
    Host::Result<QImage> convert(const AVFrame* frame);

    int64_t secondsToTs(double seconds) const
    {
        return static_cast<int64_t>(std::llround(seconds / av_q2d(timeBase)));
    }
};

Host::Result<void> VideoFrameReader::Impl::open(const QString& filePath, int wantedID, int titleNumber)
{
    auto opened = titleNumber > 0 ? openDvdTitleInput(filePath, titleNumber) : openLocalInput(filePath);
    if (!opened)
        return opened.error();
    FormatContextPtr in = std::move(opened).value();
    auto chosen = chooseStream(in.get(), wantedID);
    if (!chosen)
        return Host::Error{chosen.error().domain, chosen.error().code,
                           QStringLiteral("%1: %2").arg(filePath, chosen.error().message)};
    const int index = chosen.value();
    AVStream* st = in->streams[index];
    const AVCodecParameters* par = st->codecpar;
    // The probe leaves the size unknown when it refused to decode a first
    // frame (one larger than the decoders allow): treat it as too large.
    if (!sizeAllowed(par->width, par->height))
        return Host::makeError(
            kDomain, PictureTooLarge,
            QStringLiteral("%1: picture size %2x%3 refused").arg(filePath).arg(par->width).arg(par->height));

    const bool isAttached = (st->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
    const bool isStill = isAttached || isStillFormat(in.get());
    // Frame threads cost memory per reader, and readers run several at a
    // time; a few are plenty for one picture at a time.
    const int threads = isStill ? 1 : std::clamp(QThread::idealThreadCount(), 1, 4);
    auto dec = openDecoder(in.get(), index, threads);
    if (!dec)
        return Host::Error{dec.error().domain, dec.error().code,
                           QStringLiteral("%1: %2").arg(filePath, dec.error().message)};
    CodecContextPtr codec = std::move(dec).value();
    PacketPtr newPacket = makePacket();
    FramePtr newScratch = makeFrame();
    if (!newPacket || !newScratch)
        return Host::makeError(kDomain, DecodeFailed, QStringLiteral("out of memory"));

    for (unsigned i = 0; i < in->nb_streams; ++i)
        in->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    path = filePath;
    title = titleNumber;
    requestedStreamID = wantedID;
    decoder = std::move(codec);
    packet = std::move(newPacket);
    scratch = std::move(newScratch);
    streamIndex = index;
    streamID = streamIdentifier(in.get(), hasDistinctStreamIds(in.get()), index);
    stream = st;
    timeBase = st->time_base.num > 0 && st->time_base.den > 0 ? st->time_base : AVRational{1, 90000};
    still = isStill;
    attachedPicture = isAttached;
    rotation = displayMatrixRotation(st).value_or(0);

    startTs = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    originTs = in->start_time != AV_NOPTS_VALUE
                   ? av_rescale_q(in->start_time, AVRational{1, AV_TIME_BASE}, timeBase)
                   : startTs;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        endTs = startTs + st->duration;
    else if (in->duration != AV_NOPTS_VALUE && in->duration > 0)
        endTs = originTs + av_rescale_q(in->duration, AVRational{1, AV_TIME_BASE}, timeBase);
    else
        endTs = startTs;

    frameRate = 0;
    nominalFrameTs = 1;
    if (!still) {
        const AVRational rate = av_guess_frame_rate(in.get(), st, nullptr);
        frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
        if (frameRate > 0)
            nominalFrameTs = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), timeBase));
    }
    input = std::move(in);
    resetPosition();
    freshlyOpened = true;
    atStreamStart = true;
    firstFramePts = AV_NOPTS_VALUE;
    return {};
}

void VideoFrameReader::Impl::resetPosition()
{
    current.reset();
    pending.reset();
    lastPts = AV_NOPTS_VALUE;
    lastDuration = 0;
    inputEnded = false;
    drainSent = false;
    decoderEnded = false;
    freshlyOpened = false;
    atStreamStart = false;
    skipToKeyFrame = false;
    firstPtsSinceSeek = AV_NOPTS_VALUE;
}

// The one picture of a still: decoded once and kept.
Host::Result<void> VideoFrameReader::Impl::decodeStill()
{
    if (current)
        return {};
    if (attachedPicture) {
        // The demuxer hands the cover over as the stream's attached packet.
        if (stream->attached_pic.size <= 0)
            return Host::makeError(kDomain, DecodeFailed, QStringLiteral("the cover picture is empty"));
        if (avcodec_send_packet(decoder.get(), &stream->attached_pic) < 0)
            return Host::makeError(kDomain, DecodeFailed,
                                   QStringLiteral("the cover picture cannot be decoded"));
        inputEnded = true;
    }
    const int rc = decodeNext();
    if (rc <= 0 || !pending)
        return Host::makeError(kDomain, DecodeFailed,
                               rc < 0 ? QStringLiteral("the picture cannot be decoded: %1").arg(errorText(rc))
                                      : QStringLiteral("the file holds no picture"));
    current = std::move(pending);
    currentPts = pendingPts;
    currentValidFrom = std::numeric_limits<int64_t>::min();
    currentSerial = ++serialCounter;
    return {};
}

// Decodes the next frame of the stream into `pending`. 1: a frame; 0: the
// stream has ended; < 0: an error.
int VideoFrameReader::Impl::decodeNext()
{
    int badPackets = 0;
    int retries = 0;
    for (;;) {
        int rc = avcodec_receive_frame(decoder.get(), scratch.get());
        if (rc >= 0) {
            if (skipToKeyFrame && !scratch->key_frame) {
                av_frame_unref(scratch.get());
                continue;
            }
            skipToKeyFrame = false;
            int64_t pts = scratch->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE)
                pts = lastPts == AV_NOPTS_VALUE ? startTs : lastPts + std::max<int64_t>(1, lastDuration);
            else if (lastPts != AV_NOPTS_VALUE && pts <= lastPts)
                pts = lastPts + 1; // broken timestamps: keep the order of decoding
            lastPts = pts;
            lastDuration = scratch->pkt_duration > 0 ? scratch->pkt_duration : nominalFrameTs;
            pending = std::move(scratch);
            pendingPts = pts;
            scratch = makeFrame();
            return scratch ? 1 : AVERROR(ENOMEM);
        }
        if (rc == AVERROR_EOF) {
            decoderEnded = true;
            return 0;
        }
        if (rc != AVERROR(EAGAIN))
            return rc;

        if (inputEnded) {
            if (drainSent) { // a decoder that asks for more after draining
                decoderEnded = true;
                return 0;
            }
            drainSent = true;
            rc = avcodec_send_packet(decoder.get(), nullptr);
            if (rc < 0 && rc != AVERROR_EOF) {
                decoderEnded = true;
                return 0;
            }
            continue;
        }
        rc = av_read_frame(input.get(), packet.get());
        if (rc == AVERROR(EAGAIN) && ++retries < kMaxReadRetries)
            continue;
        if (rc < 0) {
            // End of file, or a read error that ends the stream here.
            inputEnded = true;
            continue;
        }
        if (packet->stream_index != streamIndex) {
            av_packet_unref(packet.get());
            continue;
        }
        rc = avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        if (rc < 0 && rc != AVERROR(EAGAIN)) {
            if (++badPackets > kMaxBadPackets)
                return rc;
        } else {
            badPackets = 0;
        }
    }
}

// Decodes forward until `current` is the last frame at or before target (or
// the first frame, or the last one at the end). 0 or an error code.
int VideoFrameReader::Impl::advance(int64_t target)
{
    for (;;) {
        if (!pending) {
            if (decoderEnded)
                return 0;
            const int rc = decodeNext();
            if (rc < 0)
                return current ? 0 : rc; // a stream broken past a good frame ends there
            if (rc == 0)
                return 0;
        }
        if (!current) {
            // The first frame after opening or seeking stands for everything
            // before it only when decoding began at the stream's start.
            firstPtsSinceSeek = pendingPts;
            if (freshlyOpened)
                firstFramePts = pendingPts;
            current = std::move(pending);
            currentPts = pendingPts;
            currentValidFrom = atStreamStart ? std::numeric_limits<int64_t>::min() : currentPts;
            currentSerial = ++serialCounter;
            continue;
        }
        if (pendingPts > target)
            return 0;
        current = std::move(pending);
        currentPts = pendingPts;
        currentValidFrom = currentPts;
        currentSerial = ++serialCounter;
    }
}

bool VideoFrameReader::Impl::seekTo(int64_t ts)
{
    int rc = av_seek_frame(input.get(), streamIndex, ts, AVSEEK_FLAG_BACKWARD);
    if (rc < 0)
        rc = avformat_seek_file(input.get(), streamIndex, std::numeric_limits<int64_t>::min(), ts, ts, 0);
    if (rc < 0)
        return false;
    avcodec_flush_buffers(decoder.get());
    resetPosition();
    skipToKeyFrame = true;
    ++seeks;
    return true;
}

// Back to the first frame and on to target. Demuxers without an index
// (MPEG program streams) may land a key frame late when asked for the start,
// so the landing is checked against the first frame seen after opening; when
// that is unknown or missed, the file is opened again, which is exact.
Host::Result<void> VideoFrameReader::Impl::rewind(int64_t target)
{
    if (firstFramePts != AV_NOPTS_VALUE && seekTo(startTs)) {
        atStreamStart = true;
        const int rc = advance(target);
        if (rc >= 0 && current && firstPtsSinceSeek == firstFramePts)
            return {};
    }
    const int seeksBefore = seeks;
    const quint64 serialsBefore = serialCounter;
    if (auto reopened = open(path, requestedStreamID, title); !reopened)
        return reopened;
    seeks = seeksBefore + 1;
    serialCounter = serialsBefore;
    const int rc = advance(target);
    if (rc < 0 || !current)
        return Host::makeError(kDomain, DecodeFailed,
                               rc < 0 ? QStringLiteral("cannot decode %1: %2").arg(path, errorText(rc))
                                      : QStringLiteral("%1 holds no video frame").arg(path));
    return {};
}

// Seeks to the key frame at or before target and decodes to it. A seek that
// lands after target (a sparse or missing index) is tried again further back,
// and at last from the start.
Host::Result<void> VideoFrameReader::Impl::seekAndAdvance(int64_t target)
{
    const int64_t step = std::max<int64_t>(1, secondsToTs(1.0));
    int64_t back = step;
    int64_t seekTs = std::min(target, std::max(endTs, startTs));
    for (int attempt = 0; attempt < kSeekAttempts && seekTs > startTs; ++attempt) {
        if (!seekTo(seekTs))
            break;
        const int rc = advance(target);
        if (rc < 0)
            return Host::makeError(kDomain, DecodeFailed,
                                   QStringLiteral("cannot decode %1: %2").arg(path, errorText(rc)));
        if (current && currentValidFrom <= target)
            return {};
        seekTs = std::min(seekTs, target) - back;
        back *= 4;
    }
    return rewind(target);
}

bool VideoFrameReader::Impl::shouldSeekForward(int64_t position, int64_t target) const
{
    if (target - position <= secondsToTs(kNearSeconds))
        return false;
    if (avformat_index_get_entries_count(stream) > 0) {
        // Worth it only when a key frame lies between here and there.
        const AVIndexEntry* entry =
            avformat_index_get_entry_from_timestamp(stream, target, AVSEEK_FLAG_BACKWARD);
        return entry && entry->timestamp > position;
    }
    return target - position > secondsToTs(kFarSecondsWithoutIndex);
}

// Size of the converted picture before rotation.
QSize VideoFrameReader::Impl::outputSize(int width, int height, AVRational sar) const
{
    double w = width;
    double h = height;
    if (applySampleAspect && sar.num > 0 && sar.den > 0)
        w = std::min<double>(std::round(w * av_q2d(sar)), kMaxFrameSide); // players keep the height
    w = std::max(1.0, w);
    const bool turned = rotation == 90 || rotation == 270;
    if (targetSize.width() > 0 && targetSize.height() > 0) {
        const double shownW = turned ? h : w;
        const double shownH = turned ? w : h;
        const double scale = std::min(targetSize.width() / shownW, targetSize.height() / shownH);
        w = std::max(1.0, std::round(w * scale));
        h = std::max(1.0, std::round(h * scale));
    }
    return QSize(int(w), int(h));
}

Host::Result<QImage> VideoFrameReader::Impl::convert(const AVFrame* frame)
{
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    if (!desc || !sizeAllowed(frame->width, frame->height))
        return Host::makeError(kDomain, ConvertFailed, QStringLiteral("unusable decoded picture"));
    const AVRational sar = av_guess_sample_aspect_ratio(input.get(), stream, const_cast<AVFrame*>(frame));
    const QSize size = outputSize(frame->width, frame->height, sar);
    if (!sizeAllowed(size.width(), size.height()))
        return Host::makeError(kDomain, PictureTooLarge, QStringLiteral("output size refused"));

    const bool hasAlpha = (desc->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    SwsContext* ctx =
        sws_getCachedContext(sws.release(), frame->width, frame->height, format, size.width(), size.height(),
                             AV_PIX_FMT_RGB32, SWS_BICUBIC, nullptr, nullptr, nullptr);
    sws.reset(ctx);
    if (!ctx)
        return Host::makeError(
            kDomain, ConvertFailed,
            QStringLiteral("cannot convert %1 pictures").arg(QString::fromUtf8(desc->name)));
    if (!(desc->flags & AV_PIX_FMT_FLAG_RGB)) {
        // The frame's own matrix and range, as ffmpeg's scaler reads them.
        int* inverse = nullptr;
        int* table = nullptr;
        int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
        if (sws_getColorspaceDetails(ctx, &inverse, &srcRange, &table, &dstRange, &brightness, &contrast,
                                     &saturation) >= 0) {
            if (frame->colorspace != AVCOL_SPC_UNSPECIFIED && frame->colorspace != AVCOL_SPC_RGB)
                inverse = const_cast<int*>(sws_getCoefficients(frame->colorspace));
            if (frame->color_range == AVCOL_RANGE_JPEG)
                srcRange = 1;
            else if (frame->color_range == AVCOL_RANGE_MPEG)
                srcRange = 0;
            sws_setColorspaceDetails(ctx, inverse, srcRange, table, dstRange, brightness, contrast,
                                     saturation);
        }
    }

    // swscale's vector code writes whole blocks past the end of a row, so
    // the picture gets rows padded like FFmpeg's own buffers, wrapped
    // without a copy.
    const qsizetype stride = FFALIGN(qsizetype(size.width()) * 4, kRowAlign) + kRowAlign;
    auto* buffer = static_cast<uchar*>(av_malloc(size_t(stride) * size.height() + kRowAlign));
    if (!buffer)
        return Host::makeError(kDomain, ConvertFailed, QStringLiteral("out of memory"));
    QImage image(
        buffer, size.width(), size.height(), stride, hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32,
        [](void* data) { av_free(data); }, buffer);
    if (image.isNull()) {
        av_free(buffer);
        return Host::makeError(kDomain, ConvertFailed, QStringLiteral("out of memory"));
    }
    uint8_t* dst[4] = {buffer, nullptr, nullptr, nullptr};
    const int dstStride[4] = {static_cast<int>(stride), 0, 0, 0};
    if (sws_scale(ctx, frame->data, frame->linesize, 0, frame->height, dst, dstStride) <= 0)
        return Host::makeError(kDomain, ConvertFailed, QStringLiteral("picture conversion failed"));
    if (hasAlpha)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    if (rotation != 0)
        image = image.transformed(QTransform().rotate(rotation));
    return image;
}

VideoFrameReader::VideoFrameReader() : d(std::make_unique<Impl>())
{}
VideoFrameReader::~VideoFrameReader() = default;

Host::Result<void> VideoFrameReader::open(const QString& path, int streamID)
{
    return openSource(path, streamID, 0);
}

Host::Result<void> VideoFrameReader::openDvdTitle(const QString& path, int titleNumber, int streamID)
{
    if (titleNumber < 1) {
        close();
        d->error = QStringLiteral("%1: no title %2").arg(path).arg(titleNumber);
        return Host::makeError(kDomain, kCannotOpen, d->error);
    }
    return openSource(path, streamID, titleNumber);
}

Host::Result<void> VideoFrameReader::openSource(const QString& path, int streamID, int titleNumber)
{
    close();
    auto impl = std::make_unique<Impl>();
    impl->applySampleAspect = d->applySampleAspect;
    impl->targetSize = d->targetSize;
    auto result = impl->open(path, streamID, titleNumber);
    if (!result) {
        d->error = result.error().message;
        return result;
    }
    d = std::move(impl);
    return {};
}

void VideoFrameReader::close()
{
    auto fresh = std::make_unique<Impl>();
    fresh->applySampleAspect = d->applySampleAspect;
    fresh->targetSize = d->targetSize;
    d = std::move(fresh);
}

bool VideoFrameReader::isOpen() const
{
    return d->input != nullptr;
}

QString VideoFrameReader::path() const
{
    return isOpen() ? d->path : QString();
}

int VideoFrameReader::streamID() const
{
    return isOpen() ? d->streamID : 0;
}

bool VideoFrameReader::isStill() const
{
    return isOpen() && d->still;
}

double VideoFrameReader::durationSeconds() const
{
    if (!isOpen() || d->still)
        return 0;
    return std::max(0.0, toSeconds(d->endTs - d->originTs, d->timeBase));
}

double VideoFrameReader::frameRate() const
{
    return isOpen() ? d->frameRate : 0;
}

QSize VideoFrameReader::frameSize() const
{
    if (!isOpen())
        return {};
    return QSize(d->stream->codecpar->width, d->stream->codecpar->height);
}

int VideoFrameReader::rotation() const
{
    return isOpen() ? d->rotation : 0;
}

double VideoFrameReader::sampleAspect() const
{
    if (!isOpen())
        return 0;
    const AVRational sar = av_guess_sample_aspect_ratio(d->input.get(), d->stream, nullptr);
    return sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
}

QSize VideoFrameReader::displaySize() const
{
    const QSize stored = frameSize();
    if (stored.isEmpty())
        return {};
    const AVRational sar = av_guess_sample_aspect_ratio(d->input.get(), d->stream, nullptr);
    const QSize size = d->outputSize(stored.width(), stored.height(), sar);
    return d->rotation == 90 || d->rotation == 270 ? size.transposed() : size;
}

void VideoFrameReader::setApplySampleAspect(bool apply)
{
    d->applySampleAspect = apply;
}

bool VideoFrameReader::applySampleAspect() const
{
    return d->applySampleAspect;
}

void VideoFrameReader::setTargetSize(const QSize& size)
{
    d->targetSize = size.width() > 0 && size.height() > 0 ? size : QSize();
}

QSize VideoFrameReader::targetSize() const
{
    return d->targetSize;
}

QImage VideoFrameReader::frameAt(double seconds)
{
    Impl& r = *d;
    if (!r.input) {
        r.error = QStringLiteral("no file is open");
        return {};
    }
    if (!std::isfinite(seconds)) {
        r.error = QStringLiteral("%1 is not a time").arg(seconds);
        return {};
    }
    if (r.still) {
        auto decoded = r.decodeStill();
        if (!decoded) {
            r.error = decoded.error().message;
            return {};
        }
    } else {
        // Far beyond any real stream; keeps the arithmetic in range.
        const double limited = std::clamp(seconds, 0.0, 1e9);
        const int64_t target = r.originTs + r.secondsToTs(limited);
        bool seek = false;
        if (r.current) {
            const int64_t position = r.pending ? r.pendingPts : r.currentPts;
            seek = target < r.currentValidFrom || (!r.decoderEnded && r.shouldSeekForward(position, target));
        } else if (r.atStreamStart) {
            seek = r.shouldSeekForward(r.startTs, target);
        } else {
            seek = true; // an earlier failure left no position
        }
        if (seek) {
            auto sought = r.seekAndAdvance(target);
            if (!sought) {
                r.error = sought.error().message;
                return {};
            }
        } else {
            const int rc = r.advance(target);
            if (rc < 0 || !r.current) {
                r.error = rc < 0 ? QStringLiteral("cannot decode %1: %2").arg(r.path, errorText(rc))
                                 : QStringLiteral("%1 holds no video frame").arg(r.path);
                return {};
            }
        }
    }

    if (r.cachedSerial == r.currentSerial && !r.cachedImage.isNull() &&
        r.cachedApplySampleAspect == r.applySampleAspect && r.cachedTargetSize == r.targetSize) {
        r.error.clear();
        return r.cachedImage;
    }
    auto image = r.convert(r.current.get());
    if (!image) {
        r.error = QStringLiteral("%1: %2").arg(r.path, image.error().message);
        return {};
    }
    r.cachedImage = std::move(image).value();
    r.cachedSerial = r.currentSerial;
    r.cachedApplySampleAspect = r.applySampleAspect;
    r.cachedTargetSize = r.targetSize;
    r.error.clear();
    return r.cachedImage;
}

double VideoFrameReader::lastFrameTime() const
{
    if (!isOpen() || !d->current)
        return -1;
    if (d->still)
        return 0;
    return toSeconds(d->currentPts - d->originTs, d->timeBase);
}

QString VideoFrameReader::errorString() const
{
    return d->error;
}

int VideoFrameReader::seekCount() const
{
    return d->seeks;
}

} // namespace Pelliform
