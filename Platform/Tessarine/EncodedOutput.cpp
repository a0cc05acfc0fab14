/*
 * Sets up audio encoders and moves frames through any encoder into the muxer. addAudioEncoder fits
 * the request to what the encoder supports, so callers must read the real rate and sample format
 * back from the returned encoder. encodeAndWrite is then called once per frame, and once with null
 * at the end.
 */
#include "EncodedOutput.h"
#include "TessarineErrors.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdlib>

namespace Tessarine {

Host::Result<Pelliform::EncodedStream> addAudioEncoder(AVFormatContext* output, const QString& encoderName,
                                                       int sampleRate, int channels, int64_t bitrate)
{
    const auto setup = [&](AVCodecContext& enc, const AVCodec& codec) {
        // A rate the encoder takes: the asked one, else the nearest it has.
        int rate = sampleRate > 0 ? sampleRate : 48'000;
        if (codec.supported_samplerates) {
            int best = codec.supported_samplerates[0];
            // The encoder's list ends with 0. On a tie the earlier entry stays; asking for 96000
            // from a list of 48000, 44100 and 32000 gives 48000.
            for (const int* r = codec.supported_samplerates; *r; ++r)
                if (std::abs(*r - rate) < std::abs(best - rate))
                    best = *r;
            rate = best;
        }
        enc.sample_rate = rate;
        enc.sample_fmt = codec.sample_fmts ? codec.sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&enc.ch_layout, channels);
        // One tick per sample, so an audio pts is a sample count.
        enc.time_base = {1, rate};
        if (bitrate > 0)
            enc.bit_rate = bitrate;
    };
    auto audio = Pelliform::addEncodedStream(output, encoderName, setup);
    if (!audio)
        return Host::makeError(kDomain, WriteErrors::kEncoderError, audio.error().message);
    return std::move(audio).value();
}

Host::Result<void> encodeAndWrite(AVFormatContext* output, const Pelliform::EncodedStream& stream,
                                  AVPacket* packet, AVFrame* frame, const QString& outputFile)
{
    AVCodecContext* enc = stream.encoder.get();
    int rc = avcodec_send_frame(enc, frame);
    if (rc < 0)
        return ffError(WriteErrors::kEncoderError, QStringLiteral("the encoder refused a frame"), rc);
    // One frame may yield no packet or several. Reading until the encoder asks for more input
    // leaves it ready for the next frame; end of file comes after a flush.
    for (;;) {
        rc = avcodec_receive_packet(enc, packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return {};
        if (rc < 0)
            return ffError(WriteErrors::kEncoderError, QStringLiteral("cannot encode"), rc);
        // The muxer may choose its own stream time base when the header is written, so timestamps
        // are converted for each packet.
        av_packet_rescale_ts(packet, enc->time_base, stream.stream->time_base);
        packet->stream_index = stream.stream->index;
        rc = av_interleaved_write_frame(output, packet);
        if (rc < 0)
            return ffError(WriteErrors::kOutputError, QStringLiteral("cannot write %1").arg(outputFile), rc);
    }
}

} // namespace Tessarine
