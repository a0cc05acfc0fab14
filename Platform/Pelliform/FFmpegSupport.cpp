#include "Pelliform/FFmpegSupport.h"

#include <QFileInfo>
#include <QSet>

#include <cmath>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace Pelliform {

namespace {
const QString kDomain = QStringLiteral("Pelliform");
}

void FormatContextClose::operator()(AVFormatContext* ctx) const
{
    avformat_close_input(&ctx);
}

void OutputContextClose::operator()(AVFormatContext* ctx) const
{
    if (!ctx)
        return;
    if (ctx->pb && !(ctx->oformat->flags & AVFMT_NOFILE))
        avio_closep(&ctx->pb);
    avformat_free_context(ctx);
}

void CodecContextFree::operator()(AVCodecContext* ctx) const
{
    avcodec_free_context(&ctx);
}

void FrameFree::operator()(AVFrame* frame) const
{
    av_frame_free(&frame);
}

void PacketFree::operator()(AVPacket* packet) const
{
    av_packet_free(&packet);
}

void SwsFree::operator()(SwsContext* ctx) const
{
    sws_freeContext(ctx);
}

void SwrFree::operator()(SwrContext* ctx) const
{
    swr_free(&ctx);
}

FramePtr makeFrame()
{
    return FramePtr(av_frame_alloc());
}

PacketPtr makePacket()
{
    return PacketPtr(av_packet_alloc());
}

QString errorText(int averror)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    return QString::fromUtf8(text);
}

Host::Result<FormatContextPtr> openLocalInput(const QString& path)
{
    // Damaged files are expected input: their problems come back as errors,
    // not as FFmpeg's own lines on stderr.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });

    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return Host::makeError(kDomain, 1, QStringLiteral("%1 is not a file").arg(path));
    if (info.size() == 0)
        return Host::makeError(kDomain, 1, QStringLiteral("%1 is empty").arg(path));

    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    // "file:" keeps names with a colon from being read as a protocol.
    const QByteArray url = "file:" + QFileInfo(path).absoluteFilePath().toUtf8();
    int rc = avformat_open_input(&raw, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0)
        return Host::makeError(kDomain, 2, QStringLiteral("cannot open %1: %2").arg(path, errorText(rc)));
    FormatContextPtr input(raw);
    // Probing decodes a first frame at whatever size the file claims: bound it.
    std::vector<AVDictionary*> streamOptions(input->nb_streams, nullptr);
    for (AVDictionary*& o : streamOptions)
        av_dict_set_int(&o, "max_pixels", kMaxPixels, 0);
    rc = avformat_find_stream_info(input.get(), streamOptions.empty() ? nullptr : streamOptions.data());
    for (AVDictionary*& o : streamOptions)
        av_dict_free(&o);
    if (rc < 0)
        return Host::makeError(kDomain, 3,
                               QStringLiteral("cannot read the streams of %1: %2").arg(path, errorText(rc)));
    return input;
}

Host::Result<CodecContextPtr> openDecoder(AVFormatContext* input, int stream, int threads)
{
    if (!input || stream < 0 || stream >= static_cast<int>(input->nb_streams))
        return Host::makeError(kDomain, 4, QStringLiteral("no such stream"));
    const AVCodecParameters* par = input->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec)
        return Host::makeError(
            kDomain, 5,
            QStringLiteral("no decoder for %1").arg(QString::fromUtf8(avcodec_get_name(par->codec_id))));
    CodecContextPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx)
        return Host::makeError(kDomain, 6, QStringLiteral("out of memory"));
    int rc = avcodec_parameters_to_context(ctx.get(), par);
    if (rc >= 0) {
        ctx->pkt_timebase = input->streams[stream]->time_base;
        ctx->thread_count = threads;
        ctx->max_pixels = kMaxPixels;
        rc = avcodec_open2(ctx.get(), codec, nullptr);
    }
    if (rc < 0)
        return Host::makeError(kDomain, 7, QStringLiteral("cannot open the decoder: %1").arg(errorText(rc)));
    return ctx;
}

bool hasDistinctStreamIds(const AVFormatContext* input)
{
    QSet<int> seen;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const int id = input->streams[i]->id;
        if (id == 0 || seen.contains(id))
            return false;
        seen.insert(id);
    }
    return true;
}

std::optional<int> displayMatrixRotation(const AVStream* stream)
{
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return std::nullopt;
    // FFmpeg gives the angle counter-clockwise; NaN for a degenerate matrix.
    const double counterClockwise = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (!std::isfinite(counterClockwise))
        return 0;
    return snapToQuarterTurns(-counterClockwise);
}

int snapToQuarterTurns(double clockwise)
{
    const long quarterTurns = std::lround(clockwise / 90.0) % 4;
    return int((quarterTurns + 4) % 4) * 90;
}

} // namespace Pelliform
