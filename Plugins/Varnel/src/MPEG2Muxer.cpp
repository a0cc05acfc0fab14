/*
 * Writes an MPEG-2 transport stream with one video and one audio track through libavformat.
 * CreateMediaFile opens the file, describes both tracks and writes the header; only then do
 * WriteVideoPacket and WriteAudioPacket pass data on, both through writePacket. CloseMediaFile
 * ends the file and releases everything, and also serves as the clean-up of a failed opening.
 * m_status keeps the latest libavformat result.
 */
#include "MPEG2Muxer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
}

#include <cmath>
#include <cstring>

namespace Varnel {

namespace {

constexpr AVRational kHundredNanoseconds{1, 10'000'000};

// An undefined track is carried as private data (stream type 0x06). The
// asynchronous KLV data codec is the one libavformat maps to that type
// without a warning on the log.
constexpr AVCodecID kUndefinedCodec = AV_CODEC_ID_SMPTE_KLV;

AVCodecID videoCodec(uint32_t fourCC)
{
    if (fourCC == VarnelFourCC("HAVC"))
        return AV_CODEC_ID_H264;
    if (fourCC == VarnelFourCC("HMP2"))
        return AV_CODEC_ID_MPEG2VIDEO;
    return kUndefinedCodec;
}

AVCodecID audioCodec(uint32_t fourCC)
{
    if (fourCC == VarnelFourCC("MAAC"))
        return AV_CODEC_ID_AAC;
    if (fourCC == VarnelFourCC("MP2A"))
        return AV_CODEC_ID_MP2;
    if (fourCC == VarnelFourCC("AC3 "))
        return AV_CODEC_ID_AC3;
    return kUndefinedCodec;
}

// Appends one code point as one to four bytes; 0x20AC, for example, becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t c)
{
    // Values beyond Unicode become the replacement character. A negative wchar_t, large once cast,
    // ends here as well.
    if (c > 0x10FFFF)
        c = 0xFFFD;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c >= 0x10000) {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

// Null gives an empty string, which CreateMediaFile refuses as a name.
std::string utf8FromUtf32(const wchar_t* text)
{
    std::string out;
    if (!text)
        return out;
    for (const wchar_t* c = text; *c; ++c)
        appendUtf8(out, uint32_t(*c));
    return out;
}

CMPEG2Muxer::~CMPEG2Muxer()
{
    CloseMediaFile();
    m_tag = 0;
}

bool CMPEG2Muxer::CreateMediaFile(const wchar_t* path, const EncodeParam* param, const MuxParam*)
{
    if (!param)
        return false;
    const std::string name = utf8FromUtf32(path);
    // An empty name, or one longer than the writer's 1024-byte name field
    // with its terminating zero, opens nothing.
    if (name.empty() || name.size() > kMaxPathBytes)
        return false;
    const VideoParam& video = param->video;
    const AudioParam& audio = param->audio;
    // The upper bound keeps the packet limit set below at 16384 x 16384 x 4 = 1,073,741,824 bytes
    // at most, within the int used for lengths.
    if (video.nWidth <= 0 || video.nHeight <= 0 || video.nWidth > 16384 || video.nHeight > 16384)
        return false;

    const AVOutputFormat* format = av_guess_format("mpegts", nullptr, nullptr);
    if (!format || avformat_alloc_output_context2(&m_format, format, nullptr, nullptr) < 0)
        return false;
    // The "file:" prefix keeps a colon in the name from choosing a protocol.
    m_status = avio_open2(&m_format->pb, ("file:" + name).c_str(), AVIO_FLAG_WRITE, nullptr, nullptr);
    // From here on a failure goes through CloseMediaFile, which writes no trailer because
    // m_headerWritten is set only at the end.
    if (m_status < 0) {
        CloseMediaFile();
        return false;
    }

    m_video = avformat_new_stream(m_format, nullptr);
    m_audio = avformat_new_stream(m_format, nullptr);
    if (!m_video || !m_audio) {
        CloseMediaFile();
        return false;
    }
    AVCodecParameters* v = m_video->codecpar;
    v->codec_id = videoCodec(video.dwFourCC);
    v->codec_type = v->codec_id == kUndefinedCodec ? AVMEDIA_TYPE_DATA : AVMEDIA_TYPE_VIDEO;
    v->width = video.nWidth;
    v->height = video.nHeight;
    v->format = AV_PIX_FMT_YUV420P;
    v->field_order = AV_FIELD_PROGRESSIVE;
    v->bit_rate = video.nBitrate > 0 ? video.nBitrate : 0;
    // A rate that is zero, negative, infinite or not a number leaves the stream's rate unset.
    // 30000.0 / 1001 comes back as the exact fraction 30000/1001.
    if (std::isfinite(video.dFrameRate) && video.dFrameRate > 0) {
        m_video->avg_frame_rate = av_d2q(video.dFrameRate, 1'001'000);
        m_video->r_frame_rate = m_video->avg_frame_rate;
    }
    // Only a wish: avformat_write_header may replace it with the container's own time base.
    m_video->time_base = kHundredNanoseconds;

    AVCodecParameters* a = m_audio->codecpar;
    a->codec_id = audioCodec(audio.dwFourCC);
    a->codec_type = a->codec_id == kUndefinedCodec ? AVMEDIA_TYPE_DATA : AVMEDIA_TYPE_AUDIO;
    if (audio.nChannels > 0 && audio.nChannels <= 64)
        av_channel_layout_default(&a->ch_layout, audio.nChannels);
    a->sample_rate = audio.nSampleRate > 0 ? audio.nSampleRate : 0;
    a->bit_rate = audio.nBitrate > 0 ? audio.nBitrate : 0;
    a->bits_per_coded_sample = audio.nBitsPerSample > 0 ? audio.nBitsPerSample : 0;
    m_audio->time_base = kHundredNanoseconds;

    // No system time delay: the first packets go out with their own time stamps.
    m_format->max_delay = 0;
    m_status = avformat_write_header(m_format, nullptr);
    if (m_status < 0) {
        CloseMediaFile();
        return false;
    }
    // Success can also be a positive value, while the rest of the class takes 0 as success.
    m_status = 0;
    m_headerWritten = true;
    // Widened before multiplying; 1920 x 1080 allows 8,294,400 bytes per packet.
    m_videoCapacity = size_t(video.nWidth) * size_t(video.nHeight) * 4;
    return true;
}

int CMPEG2Muxer::writePacket(AVStream* stream, const uint8_t* data, int length, int64_t timeStamp100ns,
                             size_t capacity)
{
    // The sign is tested before the cast, which would turn a negative length into a huge one.
    if (!m_headerWritten || !data || length <= 0 || size_t(length) > capacity)
        return 0;
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return 0;
    // The data is copied into the packet's own buffer, since the interleaver may hold it after
    // this call while the caller's bytes are only lent.
    m_status = av_new_packet(packet, length);
    if (m_status == 0) {
        std::memcpy(packet->data, data, size_t(length));
        packet->stream_index = stream->index;
        // Uses the stream's time base as it stands after the header. At 1/90000, a stamp of
        // 10,000,000 (one second) becomes 90,000.
        packet->pts = av_rescale_q(timeStamp100ns, kHundredNanoseconds, stream->time_base);
        // Decoding and display time are the same, so pictures must arrive in display order,
        // without reordering.
        packet->dts = packet->pts;
        m_status = av_interleaved_write_frame(m_format, packet);
    }
    // The write call has already taken over the packet's data; this frees the packet itself, and
    // its data if that call was not reached.
    av_packet_free(&packet);
    return m_status == 0 ? length : 0;
}

int CMPEG2Muxer::WriteVideoPacket(const MEDIA_FRAME* frame)
{
    if (!frame)
        return 0;
    return writePacket(m_video, frame->pData, frame->nDataLength, frame->llTimeStamp, m_videoCapacity);
}

int CMPEG2Muxer::WriteAudioPacket(const MEDIA_FRAME* frame)
{
    if (!frame)
        return 0;
    // Audio has its own union members: pAudioData shares its place with nDataLength, and
    // nAudioLength with pU. A record filled for video therefore cannot be passed here.
    return writePacket(m_audio, frame->pAudioData, frame->nAudioLength, frame->llTimeStamp, kAudioCapacity);
}

// Does nothing when no file is open, so the destructor may follow an explicit close.
void CMPEG2Muxer::CloseMediaFile()
{
    if (!m_format)
        return;
    // The trailer also flushes packets still waiting to be interleaved, so it has to come before
    // the output is closed.
    if (m_headerWritten)
        m_status = av_write_trailer(m_format);
    m_headerWritten = false;
    if (m_format->pb)
        avio_closep(&m_format->pb);
    // Frees the streams too, hence the reset of both stream pointers. It does not close the
    // output, which is done above.
    avformat_free_context(m_format);
    m_format = nullptr;
    m_video = nullptr;
    m_audio = nullptr;
}

} // namespace Varnel
