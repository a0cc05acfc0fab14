#pragma once

// The encoder family behind an encoder handle: a shared base that feeds the
// engine (libavcodec) and hands out the output frame, and one wrapper per
// codec that maps the parameter record and its FourCC presets onto the
// engine. Used by one thread at a time.

#include "Varnel/Varnel.h"

#include <vector>

struct AVCodecContext;
struct AVDictionary;
struct AVFrame;
struct AVPacket;

namespace Varnel {

constexpr uint32_t kEncoderTag = VarnelFourCC("VEnc");

class CIPPVideoEncoder
{
public:
    // Results of Encode_Frame.
    static constexpr int kFrameOut = 1;
    static constexpr int kNoFrame = 0;
    static constexpr int kEngineFailed = -999;

    CIPPVideoEncoder() = default;
    CIPPVideoEncoder(const CIPPVideoEncoder&) = delete;
    CIPPVideoEncoder& operator=(const CIPPVideoEncoder&) = delete;
    virtual ~CIPPVideoEncoder();

    // 1 on success, 0 on failure (everything made so far is freed again).
    virtual int Init(const EncodeParam* param, const EncodeParamEx* paramEx) = 0;
    // kFrameOut with *output set to the output frame, kNoFrame, or kEngineFailed.
    virtual int Encode_Frame(const MEDIA_FRAME* input, MEDIA_FRAME** output);
    virtual int Destroy();
    virtual void GetSPSData(void** data, int* length);
    virtual void GetPPSData(void** data, int* length);

    // Guards against handles of another kind passed as an encoder.
    uint32_t tag() const { return m_tag; }

protected:
    // Shared first step of every Init: checks the common parameters and sets
    // up the output frame and buffer. False when they are unusable.
    bool initShared(const EncodeParam& param);
    // Makes the engine for `codecName` with the common settings (size, rate,
    // square pixels, progressive 4:2:0). False when the codec is missing.
    bool makeEngine(const char* codecName, const EncodeParam& param);
    // Opens the engine with the settings made on it; runs Destroy on failure.
    bool openEngine(AVDictionary** options);
    // Feeds one picture; kFrameOut leaves the compressed picture in m_packet.
    int runEngine(const MEDIA_FRAME& input);
    // Copies `size` bytes into the output buffer and fills the output frame.
    int deliver(const MEDIA_FRAME& input, const uint8_t* data, size_t size, MEDIA_FRAME** output);

    AVCodecContext* m_context = nullptr;
    AVPacket* m_packet = nullptr;
    int m_width = 0;
    int m_height = 0;
    double m_frameRate = 0;

private:
    uint32_t m_tag = kEncoderTag;
    MEDIA_FRAME* m_outputFrame = nullptr;
    std::vector<uint8_t> m_outputBuffer; // width x height x 4 bytes
    AVFrame* m_inputPicture = nullptr;   // points at the caller's planes during a call
    size_t m_outputCapacity = 0;
    int64_t m_nextPts = 0;
};

class CIPPMpeg2VideoEncoder final : public CIPPVideoEncoder
{
public:
    int Init(const EncodeParam* param, const EncodeParamEx* paramEx) override;
    int Encode_Frame(const MEDIA_FRAME* input, MEDIA_FRAME** output) override;

private:
    int m_vbvUnits = 0;
};

// Writes `vbvUnits` (units of 16,384 bits, 18 bits at most) into every
// sequence header and sequence extension of an MPEG-2 video packet.
void stampMpeg2VbvSize(uint8_t* data, size_t size, int vbvUnits);

class CIPPMpeg4VideoEncoder final : public CIPPVideoEncoder
{
public:
    int Init(const EncodeParam* param, const EncodeParamEx* paramEx) override;

private:
    int m_threadCount = 4;
};

class CIPPH264VideoEncoder final : public CIPPVideoEncoder
{
public:
    int Init(const EncodeParam* param, const EncodeParamEx* paramEx) override;
    int Encode_Frame(const MEDIA_FRAME* input, MEDIA_FRAME** output) override;
    int Destroy() override;
    void GetSPSData(void** data, int* length) override;
    void GetPPSData(void** data, int* length) override;

private:
    void captureParameterSets(const uint8_t* data, size_t size);

    std::vector<uint8_t> m_sps;
    std::vector<uint8_t> m_pps;
    bool m_hasSps = false;
    bool m_hasPps = false;
    // The engine signals the lowest profile its tools need; High is
    // stamped onto its sequence parameter sets when the preset asks for it.
    bool m_signalHighProfile = false;
    std::vector<uint8_t> m_rewritten;
};

// Frame rates within 0.01 of a standard rate are read as that rate (hosts
// hand 29.97 for 30000/1001).
struct Rational
{
    int num = 0;
    int den = 1;
};
Rational frameRateFraction(double framesPerSecond);

// VBV buffer size of the MPEG-2 encoder in units of 16,384 bits.
int mpeg2VbvUnits(double bitRate, double frameRate);

} // namespace Varnel
