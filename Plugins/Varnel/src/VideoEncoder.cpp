/*
 * Turns raw 4:2:0 pictures into MPEG-2, MPEG-4 Part 2 or H.264 packets through libavcodec. Each
 * Init checks the parameters, creates the codec context, puts the codec's own settings on it and
 * opens it; a failure on the way ends in Destroy. Encoding sends one picture, takes at most one
 * packet, lets the MPEG-2 and H.264 classes patch it, and copies the result into a single output
 * frame that later calls reuse. There is no flush call, so the settings avoid reordering and
 * lookahead to get each packet out in the call that sent its picture.
 */
#include "VideoEncoder.h"

#include "H264Bitstream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/rational.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>
#include <string>

namespace Varnel {

namespace {

// Added to the level of every engine message, so none passes a host's log
// level: the library logs nothing. The default logger keeps only the low
// byte of a level, so TRACE (56) + 199 is the most that stays in range.
constexpr int kSilentLogOffset = 199;

// Bounds the output buffer too: 16384 x 16384 x 4 is 1,073,741,824 bytes, which still fits a
// signed 32-bit length.
constexpr int kMaxDimension = 16384;

bool isOneOf(uint32_t fourCC, std::initializer_list<uint32_t> codes)
{
    for (const uint32_t code : codes) {
        if (code == fourCC)
            return true;
    }
    return false;
}

// Owns the options given to avcodec_open2, which swaps the dictionary for one holding the entries
// it did not use. The destructor frees whichever is left, on success and on failure.
struct DictionaryGuard
{
    AVDictionary* dictionary = nullptr;
    ~DictionaryGuard() { av_dict_free(&dictionary); }
    void set(const char* key, const std::string& value) { av_dict_set(&dictionary, key, value.c_str(), 0); }
};

} // namespace

Rational frameRateFraction(double framesPerSecond)
{
    static constexpr Rational kStandard[] = {{24000, 1001}, {24, 1}, {25, 1},       {30000, 1001},
                                             {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};
    for (const Rational& rate : kStandard) {
        // The closest standard rates, 24000/1001 and 24, lie about 0.024 apart, so no input
        // matches two of them. 23.98 is 0.004 off and becomes 24000/1001.
        if (std::fabs(framesPerSecond - double(rate.num) / rate.den) < 0.01)
            return rate;
    }
    // Other rates become the nearest fraction with terms up to 65535, such as 25/2 for 12.5.
    const AVRational q = av_d2q(framesPerSecond, 65535);
    return {q.num, q.den};
}

int mpeg2VbvUnits(double bitRate, double frameRate)
{
    // 4096 is a quarter of a 16,384-bit unit, so the buffer holds about four average pictures.
    // 8,000,000 bit/s at 25 pictures/s gives 78.125, hence 79 units after the + 1 below.
    const double quotient = bitRate / frameRate / 4096.0;
    // Written as a negation so that NaN, which fails every comparison, is caught along with
    // negative values.
    if (!(quotient >= 0))
        return 0;
    // Checked before the conversion to int, which must not overflow. The cap of 262142 still fits
    // the 18 bits the MPEG-2 headers have for it.
    if (quotient >= 262141.0)
        return 262142;
    return int(quotient) + 1;
}

// ---- base ----------------------------------------------------------------------

CIPPVideoEncoder::~CIPPVideoEncoder()
{
    // Virtual calls in a destructor don't reach derived classes, so the base version is named
    // outright. The derived members free themselves.
    CIPPVideoEncoder::Destroy();
    m_tag = 0;
}

// Overwrites the owning pointers without freeing them, so an encoder must be new or have gone
// through Destroy before Init. On false, the caller runs Destroy to free what was allocated.
bool CIPPVideoEncoder::initShared(const EncodeParam& param)
{
    const VideoParam& video = param.video;
    if (video.nWidth <= 0 || video.nHeight <= 0 || video.nWidth > kMaxDimension ||
        video.nHeight > kMaxDimension)
        return false;
    if (!std::isfinite(video.dFrameRate) || video.dFrameRate <= 0 || video.dFrameRate > 1000)
        return false;
    // Zero passes here because constant-quantiser coding needs no bit rate; each Init decides
    // whether it accepts zero.
    if (video.nBitrate < 0)
        return false;
    m_width = video.nWidth;
    m_height = video.nHeight;
    m_frameRate = video.dFrameRate;
    m_outputCapacity = size_t(m_width) * size_t(m_height) * 4;

    m_outputFrame = new (std::nothrow) MEDIA_FRAME{};
    if (!m_outputFrame)
        return false;
    m_outputFrame->nType = 2;
    m_outputFrame->nSubType = 2;
    // Can throw when memory is short; CreateEncoder catches that, and the encoder's destructor
    // frees the rest.
    m_outputBuffer.resize(m_outputCapacity);
    m_inputPicture = av_frame_alloc();
    m_packet = av_packet_alloc();
    return m_inputPicture && m_packet;
}

bool CIPPVideoEncoder::makeEngine(const char* codecName, const EncodeParam& param)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(codecName);
    if (!codec)
        return false;
    m_context = avcodec_alloc_context3(codec);
    if (!m_context)
        return false;
    AVCodecContext* c = m_context;
    c->log_level_offset = kSilentLogOffset;
    c->width = m_width;
    c->height = m_height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    const Rational rate = frameRateFraction(m_frameRate);
    c->framerate = AVRational{rate.num, rate.den};
    // The inverse of the frame rate, so one timestamp tick is one picture and runEngine can simply
    // count pictures up.
    c->time_base = AVRational{rate.den, rate.num};
    c->sample_aspect_ratio = AVRational{1, 1};
    c->field_order = AV_FIELD_PROGRESSIVE;
    c->bit_rate = param.video.nBitrate;
    c->max_b_frames = 0;
    // Slice threads split one picture among them. Frame threads would hold pictures back, so an
    // Init may raise thread_count but should keep this type.
    c->thread_type = FF_THREAD_SLICE;
    c->thread_count = 1;
    return true;
}

bool CIPPVideoEncoder::openEngine(AVDictionary** options)
{
    if (avcodec_open2(m_context, m_context->codec, options) >= 0)
        return true;
    // Virtual, so the H.264 class also drops its parameter sets. m_context is null afterwards.
    Destroy();
    return false;
}

int CIPPVideoEncoder::runEngine(const MEDIA_FRAME& input)
{
    if (!m_context || !m_inputPicture || !m_packet)
        return kEngineFailed;
    // The output buffer is sized for the configured picture; a picture of
    // another size is refused rather than trusted.
    if (input.nWidth != m_width || input.nHeight != m_height || !input.pY || !input.pU || !input.pV)
        return kEngineFailed;

    AVFrame* picture = m_inputPicture;
    // All fields are set again for each picture because av_frame_unref below resets the frame.
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = m_width;
    picture->height = m_height;
    picture->data[0] = input.pY;
    picture->data[1] = input.pU;
    picture->data[2] = input.pV;
    // Planes must be tightly packed, without row padding. Chroma width rounds up: a 853-pixel row
    // has 427 chroma samples.
    picture->linesize[0] = m_width;
    picture->linesize[1] = (m_width + 1) / 2;
    picture->linesize[2] = (m_width + 1) / 2;
    // Counts up even if sending fails, so timestamps never repeat. The caller's own time stamp
    // bypasses the engine and is copied in deliver.
    picture->pts = m_nextPts++;
    picture->pict_type = AV_PICTURE_TYPE_NONE;
    const int sent = avcodec_send_frame(m_context, picture);
    // The engine copied the planes; nothing of the caller's is kept.
    av_frame_unref(picture);
    if (sent < 0)
        return kEngineFailed;

    // Drops the previous call's packet; m_packet->data from before is invalid from here on.
    av_packet_unref(m_packet);
    const int received = avcodec_receive_packet(m_context, m_packet);
    // The picture was accepted but no packet is ready, which is not an error.
    if (received == AVERROR(EAGAIN))
        return kNoFrame;
    if (received < 0)
        return kEngineFailed;
    return kFrameOut;
}

int CIPPVideoEncoder::deliver(const MEDIA_FRAME& input, const uint8_t* data, size_t size,
                              MEDIA_FRAME** output)
{
    // Must come before the copy. A packet above four bytes per pixel is refused, not cut short; at
    // 1920 x 1080 the limit is 8,294,400 bytes.
    if (size > m_outputCapacity || size > size_t(std::numeric_limits<int32_t>::max()))
        return kEngineFailed;
    std::memcpy(m_outputBuffer.data(), data, size);
    MEDIA_FRAME* frame = m_outputFrame;
    frame->pData = m_outputBuffer.data();
    frame->pY = nullptr; // clears the whole field before the length goes in
    frame->nDataLength = int32_t(size);
    // Read from the packet even when `data` is a rewritten copy, so m_packet must still hold this
    // picture.
    frame->bKeyFrame = (m_packet->flags & AV_PKT_FLAG_KEY) ? 1 : 0;
    // Taken from the picture of this call, which fits the packet only while the engine works
    // without delay.
    frame->llTimeStamp = input.llTimeStamp;
    std::memcpy(frame->userData, input.userData, sizeof(frame->userData));
    frame->dwUserFlags = input.dwUserFlags;
    *output = frame;
    return kFrameOut;
}

int CIPPVideoEncoder::Encode_Frame(const MEDIA_FRAME* input, MEDIA_FRAME** output)
{
    if (!input || !output)
        return kEngineFailed;
    const int result = runEngine(*input);
    if (result != kFrameOut)
        return result;
    return deliver(*input, m_packet->data, size_t(m_packet->size), output);
}

int CIPPVideoEncoder::Destroy()
{
    // These free functions accept null and set the pointer to null, so Destroy can run again, as
    // it does in the destructor after a failed Init.
    avcodec_free_context(&m_context);
    av_packet_free(&m_packet);
    av_frame_free(&m_inputPicture);
    delete m_outputFrame;
    m_outputFrame = nullptr;
    m_outputBuffer.clear();
    // clear() alone keeps the memory allocated.
    m_outputBuffer.shrink_to_fit();
    m_outputCapacity = 0;
    return 1;
}

// Leaves both outputs untouched, so the caller must preset them, as GetXPSData does.
void CIPPVideoEncoder::GetSPSData(void**, int*)
{}

void CIPPVideoEncoder::GetPPSData(void**, int*)
{}

// ---- MPEG-2 --------------------------------------------------------------------

int CIPPMpeg2VideoEncoder::Init(const EncodeParam* param, const EncodeParamEx*)
{
    // The order counts: the null test protects the dereference, and initShared stores the size and
    // rate that makeEngine reads.
    if (!param || !initShared(*param) || !makeEngine("mpeg2video", *param)) {
        Destroy();
        return 0;
    }
    const VideoParam& video = param->video;
    // HMP2 counts as high definition only inside a TRP1 or TS1 file; elsewhere it gets Main
    // profile, Main level and one thread.
    const bool isHighDefinition = video.dwFourCC == VarnelFourCC("HMP2") &&
                                  isOneOf(param->dwFourCC, {VarnelFourCC("TRP1"), VarnelFourCC("TS1 ")});
    // MP2V in capitals always codes at constant quantiser, whereas mp2v does so only with bIsVBR
    // set.
    const bool isConstantQuantiser = video.dwFourCC == VarnelFourCC("MP2V") || video.bIsVBR != 0;
    if (!isConstantQuantiser && video.nBitrate <= 0) {
        Destroy();
        return 0;
    }

    AVCodecContext* c = m_context;
    c->profile = isHighDefinition ? FF_PROFILE_MPEG2_HIGH : FF_PROFILE_MPEG2_MAIN;
    c->level = isHighDefinition ? 4 : 8; // High level : Main level
    c->thread_count = isHighDefinition ? 4 : 1;
    // About half a second at the usual rates: 15 pictures at 29.97 and 12 at 25. Heights other
    // than 480 and 576 get 24.
    c->gop_size = m_height == 480 ? 15 : m_height == 576 ? 12 : 24;
    c->max_b_frames = 0;
    // Without it the engine holds one picture back, and the interface has no
    // flush call to get the last one out.
    c->flags |= AV_CODEC_FLAG_LOW_DELAY;
    m_vbvUnits = mpeg2VbvUnits(video.nBitrate, m_frameRate);
    if (isConstantQuantiser) {
        // The finest quantiser scale: full quantisation precision.
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * 2;
    } else {
        // Equal minimum and maximum hold the stream to a constant bit rate.
        c->rc_min_rate = video.nBitrate;
        c->rc_max_rate = video.nBitrate;
        // rc_buffer_size counts bits in an int: it stops at 131,071 units; the
        // headers still get the full size.
        const int64_t vbvBits = int64_t(m_vbvUnits) * 16384;
        // With 79 units the buffer is 79 x 16384 = 1,294,336 bits.
        c->rc_buffer_size =
            int(std::min<int64_t>(vbvBits, int64_t(std::numeric_limits<int>::max() / 16384) * 16384));
    }

    DictionaryGuard options;
    // GOPs keep their length: no extra intra pictures at scene changes.
    options.set("sc_threshold", "1000000000");
    return openEngine(&options.dictionary) ? 1 : 0;
}

int CIPPMpeg2VideoEncoder::Encode_Frame(const MEDIA_FRAME* input, MEDIA_FRAME** output)
{
    if (!input || !output)
        return kEngineFailed;
    const int result = runEngine(*input);
    if (result != kFrameOut)
        return result;
    // The engine derives the VBV size of its headers from its own rate
    // control (none in constant-quantiser coding); the headers carry ours.
    if (av_packet_make_writable(m_packet) < 0)
        return kEngineFailed;
    // Patches the packet in place without changing its size, and has to happen before deliver
    // copies it.
    stampMpeg2VbvSize(m_packet->data, size_t(m_packet->size), m_vbvUnits);
    return deliver(*input, m_packet->data, size_t(m_packet->size), output);
}

namespace {

// Sets `count` bits at bit `position` (counted from the first bit of `data`).
void setBits(uint8_t* data, size_t position, int count, uint32_t value)
{
    for (int i = 0; i < count; ++i) {
        const size_t bit = position + size_t(i);
        // Bit 0 is the top bit of a byte. Position 51 is in byte 6 under mask 0x10.
        const uint8_t mask = uint8_t(0x80 >> (bit % 8));
        if ((value >> (count - 1 - i)) & 1)
            data[bit / 8] |= mask;
        else
            data[bit / 8] &= uint8_t(~mask);
    }
}

} // namespace

void stampMpeg2VbvSize(uint8_t* data, size_t size, int vbvUnits)
{
    // The 18 bits are split: the low 10 go into the sequence header, the high 8 into the
    // extension. 1500 units become 476 and 1, as 1 x 1024 + 476 = 1500.
    const uint32_t units = uint32_t(vbvUnits) & 0x3FFFF;
    for (size_t i = 0; i + 4 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        uint8_t* body = data + i + 4;
        // Bytes after the start code. The header field ends in byte 7 and the extension field is
        // byte 4, hence the minimum of 8 and 5; a shorter unit is left alone.
        const size_t left = size - i - 4;
        // sequence_header: size 12+12, aspect 4, rate 4, bit_rate 18, marker, vbv_buffer_size_value 10
        if (data[i + 3] == 0xB3 && left >= 8)
            setBits(body, 51, 10, units & 0x3FF);
        // sequence_extension (id 1): ..., bit_rate_extension 12, marker, vbv_buffer_size_extension 8
        else if (data[i + 3] == 0xB5 && left >= 5 && (body[0] >> 4) == 1)
            setBits(body, 32, 8, units >> 10);
    }
}

// ---- MPEG-4 Part 2 ---------------------------------------------------------------

int CIPPMpeg4VideoEncoder::Init(const EncodeParam* param, const EncodeParamEx*)
{
    // A positive bit rate is required even for variable-rate coding, which uses it as its target.
    if (!param || !initShared(*param) || !makeEngine("mpeg4", *param) || param->video.nBitrate <= 0) {
        Destroy();
        return 0;
    }
    const VideoParam& video = param->video;
    m_threadCount = 1;
    AVCodecContext* c = m_context;
    c->thread_count = m_threadCount;
    c->profile = FF_PROFILE_MPEG4_SIMPLE;
    c->level = 3;
    c->gop_size = 25;
    c->max_b_frames = 0;
    // Wider than the match in frameRateFraction: 29.995 was read there as 30/1 and becomes
    // 30000/1001 here. Exactly 30 stays 30/1.
    if (m_frameRate >= 29.97 && m_frameRate < 30) {
        c->time_base = AVRational{1001, 30000};
        c->framerate = AVRational{30000, 1001};
    } else if (m_frameRate >= 59.94 && m_frameRate < 60) {
        c->time_base = AVRational{1001, 60000};
        c->framerate = AVRational{60000, 1001};
    }
    const bool isVariable = video.bIsVBR != 0 || param->dwFourCC == VarnelFourCC("PM4V");
    if (!isVariable) {
        // Rate control held to the bit rate over a one-second buffer.
        c->rc_min_rate = video.nBitrate;
        c->rc_max_rate = video.nBitrate;
        c->rc_buffer_size = video.nBitrate;
    }

    DictionaryGuard options;
    options.set("sc_threshold", "1000000000");
    return openEngine(&options.dictionary) ? 1 : 0;
}

// ---- H.264 -----------------------------------------------------------------------

namespace {

struct H264Preset
{
    const char* profile = "baseline";
    // Ten times the level, so 41 is level 4.1.
    int levelIdc = 41;
    bool cabac = true;
    int keyInterval = 30;
    bool constantQuantiser = false;
    bool oneReference = false;
    bool ps3Tools = false; // weighted prediction, spatial direct, wider motion search
};

H264Preset h264Preset(uint32_t fourCC)
{
    // Starts from the defaults and changes only what a code needs. IAVC, for example, keeps the
    // baseline profile but gets level 3.0 and a key picture every 60.
    H264Preset p;
    if (isOneOf(fourCC, {VarnelFourCC("R264"), VarnelFourCC("HAVC")})) {
        p.profile = "main";
        p.levelIdc = 40;
        p.constantQuantiser = true;
    } else if (isOneOf(fourCC, {VarnelFourCC("IAVC")})) {
        p.levelIdc = 30;
        p.cabac = false;
        p.keyInterval = 60;
        p.constantQuantiser = true;
    } else if (isOneOf(fourCC, {VarnelFourCC("PAVC"), VarnelFourCC("IPAN"), VarnelFourCC("IPON")})) {
        p.levelIdc = 30;
        p.cabac = false;
    } else if (isOneOf(fourCC, {VarnelFourCC("VAVC")})) {
        p.levelIdc = 31;
        p.cabac = false;
        p.oneReference = true;
    } else if (isOneOf(fourCC, {VarnelFourCC("PS3H")})) {
        p.profile = "high";
        p.levelIdc = 42;
        p.cabac = false;
        p.oneReference = true;
        p.ps3Tools = true;
    }
    return p;
}

} // namespace

int CIPPH264VideoEncoder::Init(const EncodeParam* param, const EncodeParamEx*)
{
    if (!param || !initShared(*param) || !makeEngine("libx264", *param)) {
        Destroy();
        return 0;
    }
    const H264Preset preset = h264Preset(param->video.dwFourCC);
    if (!preset.constantQuantiser && param->video.nBitrate <= 0) {
        Destroy();
        return 0;
    }
    // This preset also turns off 8x8 transforms, so the engine would signal a lower profile;
    // Encode_Frame uses the flag to correct key packets.
    m_signalHighProfile = std::strcmp(preset.profile, "high") == 0;

    AVCodecContext* c = m_context;
    c->thread_count = 2;
    c->level = preset.levelIdc;
    c->gop_size = preset.keyInterval;
    c->keyint_min = preset.keyInterval;
    c->max_b_frames = 0;
    if (preset.oneReference)
        c->refs = 1;

    DictionaryGuard options;
    options.set("profile", preset.profile);
    // No lookahead, no frame threads, no B pictures: a picture in, a picture out.
    options.set("tune", "zerolatency");
    char keyInterval[64];
    // Begins with a colon because it is appended to x264's colon-separated list, giving for
    // instance ":keyint=30:min-keyint=30".
    std::snprintf(keyInterval, sizeof(keyInterval), ":keyint=%d:min-keyint=%d", preset.keyInterval,
                  preset.keyInterval);
    std::string x264 = "scenecut=0:bframes=0:8x8dct=0:cabac=" + std::string(preset.cabac ? "1" : "0");
    x264 += keyInterval;
    if (preset.oneReference)
        x264 += ":ref=1";
    if (preset.ps3Tools)
        x264 += ":weightp=2:direct=spatial:me=umh";
    // Set once with the complete string, since a second set of the same key would replace the
    // first.
    options.set("x264-params", x264);
    if (preset.constantQuantiser) {
        // Clears the rate makeEngine copied, leaving the fixed quantiser of 20 in charge.
        c->bit_rate = 0;
        options.set("qp", "20");
    }
    return openEngine(&options.dictionary) ? 1 : 0;
}

int CIPPH264VideoEncoder::Encode_Frame(const MEDIA_FRAME* input, MEDIA_FRAME** output)
{
    if (!input || !output)
        return kEngineFailed;
    const int result = runEngine(*input);
    if (result != kFrameOut)
        return result;
    const uint8_t* data = m_packet->data;
    size_t size = size_t(m_packet->size);
    if (m_signalHighProfile && (m_packet->flags & AV_PKT_FLAG_KEY)) {
        if (!rewriteSequenceParameterSets(data, size, m_rewritten))
            return kEngineFailed;
        // The rewritten packet can differ in length, so pointer and size are replaced together.
        data = m_rewritten.data();
        size = m_rewritten.size();
    }
    // Runs after the rewrite so that the SPS given to the host matches the one in the stream. Once
    // both sets are found, later packets are not scanned.
    if (!(m_hasSps && m_hasPps))
        captureParameterSets(data, size);
    return deliver(*input, data, size, output);
}

void CIPPH264VideoEncoder::captureParameterSets(const uint8_t* data, size_t size)
{
    // The units are copied because the packet they lie in is released by the next call.
    for (const NalUnit& unit : scanNalUnits(data, size)) {
        if (unit.type == 7 || unit.type == 13) {
            m_sps.assign(data + unit.offset, data + unit.offset + unit.size);
            m_hasSps = true;
        } else if (unit.type == 8) {
            m_pps.assign(data + unit.offset, data + unit.offset + unit.size);
            m_hasPps = true;
        }
    }
}

int CIPPH264VideoEncoder::Destroy()
{
    // Pointers handed out by GetSPSData and GetPPSData must not be used after this.
    m_sps.clear();
    m_pps.clear();
    m_hasSps = false;
    m_hasPps = false;
    m_rewritten.clear();
    return CIPPVideoEncoder::Destroy();
}

// Answers null and 0 until a parameter set has been captured. Both pointers must be valid, unlike
// in GetXPSData.
void CIPPH264VideoEncoder::GetSPSData(void** data, int* length)
{
    *data = m_hasSps ? m_sps.data() : nullptr;
    *length = m_hasSps ? int(m_sps.size()) : 0;
}

void CIPPH264VideoEncoder::GetPPSData(void** data, int* length)
{
    *data = m_hasPps ? m_pps.data() : nullptr;
    *length = m_hasPps ? int(m_pps.size()) : 0;
}

} // namespace Varnel
