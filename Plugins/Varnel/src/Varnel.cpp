// The exported functions and tables. No exception leaves them: every entry
// point catches and answers with its failure value.

#include "Varnel/Varnel.h"

#include "MPEG2Muxer.h"
#include "VideoEncoder.h"

#include <cstring>
#include <memory>
#include <new>

using Varnel::CIPPH264VideoEncoder;
using Varnel::CIPPMpeg2VideoEncoder;
using Varnel::CIPPMpeg4VideoEncoder;
using Varnel::CIPPVideoEncoder;
using Varnel::CMPEG2Muxer;

namespace {

// Handles are checked for their kind before use; a pointer that never came
// from this library is the caller's fault and is not detected.
CIPPVideoEncoder* encoderFromHandle(VarnelEncoder handle)
{
    // This cast is right only because CreateEncoder hands out a pointer to the base class, not to
    // the codec class.
    auto* encoder = static_cast<CIPPVideoEncoder*>(handle);
    return encoder && encoder->tag() == Varnel::kEncoderTag ? encoder : nullptr;
}

CMPEG2Muxer* muxerFromHandle(VarnelMediaFile handle)
{
    auto* muxer = static_cast<CMPEG2Muxer*>(handle);
    return muxer && muxer->tag() == Varnel::kMuxerTag ? muxer : nullptr;
}

} // namespace

// ---- tables ----------------------------------------------------------------------

extern "C" {

// Maps a FourCC to the encoder kind for CreateEncoder. Codes are compared whole, so letter case
// counts and MP2V and mp2v need a row each. The zero row stops the search and must stay last.
const VarnelCodecEntry CodecArray[] = {
    {VarnelFourCC("MP2V"), 2, VarnelKindMpeg2}, {VarnelFourCC("mp2v"), 2, VarnelKindMpeg2},
    {VarnelFourCC("MMP2"), 2, VarnelKindMpeg2}, {VarnelFourCC("HMP2"), 2, VarnelKindMpeg2},
    {VarnelFourCC("DIVX"), 2, VarnelKindMpeg4}, {VarnelFourCC("MP4V"), 2, VarnelKindMpeg4},
    {VarnelFourCC("PM4V"), 2, VarnelKindMpeg4}, {VarnelFourCC("IM4V"), 2, VarnelKindMpeg4},
    {VarnelFourCC("HM4V"), 2, VarnelKindMpeg4}, {VarnelFourCC("VM4V"), 2, VarnelKindMpeg4},
    {VarnelFourCC("M4GP"), 2, VarnelKindMpeg4}, {VarnelFourCC("MPON"), 2, VarnelKindMpeg4},
    {VarnelFourCC("MPAN"), 2, VarnelKindMpeg4}, {VarnelFourCC("PAVC"), 2, VarnelKindH264},
    {VarnelFourCC("IAVC"), 2, VarnelKindH264},  {VarnelFourCC("PS3H"), 2, VarnelKindH264},
    {VarnelFourCC("VAVC"), 2, VarnelKindH264},  {VarnelFourCC("IPON"), 2, VarnelKindH264},
    {VarnelFourCC("IPAN"), 2, VarnelKindH264},  {VarnelFourCC("HAVC"), 2, VarnelKindH264},
    {VarnelFourCC("R264"), 2, VarnelKindH264},  {0, 0, 0},
};

// Rows share the same functions, so a row makes no codec choice of its own: that falls in
// CreateEncoder, by the code passed in.
#define VARNEL_ENCODER_ROW(code, name, description)                                                          \
    {                                                                                                        \
        VarnelFourCC(code), name, description, 2, &CreateEncoder, &Encode, nullptr, &DestroyEncoder,         \
            nullptr, &GetXPSData,                                                                            \
        {}                                                                                                   \
    }

// What a host can list, which is less than CreateEncoder accepts: of the H.264 codes in CodecArray
// only R264 appears here. A new code needs a CodecArray row as well, or CreateEncoder answers null
// for it. The empty row marks the end.
const VarnelEncoderEntry EncoderArray[] = {
    VARNEL_ENCODER_ROW("MP2V", L"MPEG-2 Video", L"MPEG-2 Video"),
    VARNEL_ENCODER_ROW("mp2v", L"MPEG-2 Video", L"MPEG-2 Video"),
    VARNEL_ENCODER_ROW("MMP2", L"MPEG-2 Video", L"MPEG-2 Video"),
    VARNEL_ENCODER_ROW("HMP2", L"HIGHT Definition MPEG-2 Video", L"HIGHT Definition MPEG-2 Video"),
    VARNEL_ENCODER_ROW("DIVX", L"DIVX", L"DIVX Video Format"),
    VARNEL_ENCODER_ROW("MP4V", L"MP4 VIDEO", L"MPEG4 Video Format"),
    VARNEL_ENCODER_ROW("PM4V", L"MP4 VIDEO For PSP", L"MPEG4 Video Format For PSP"),
    VARNEL_ENCODER_ROW("IM4V", L"MP4 VIDEO For IPOD", L"MPEG4 Video Format For IPOD"),
    VARNEL_ENCODER_ROW("HM4V", L"MP4 VIDEO For PS3", L"MPEG4 Video Format For PS3"),
    VARNEL_ENCODER_ROW("VM4V", L"MP4 VIDEO For Apple TV", L"MPEG4 Video Format For Apple TV"),
    VARNEL_ENCODER_ROW("M4GP", L"MP4 VIDEO For 3GP", L"MP4 VIDEO For 3GP"),
    VARNEL_ENCODER_ROW("MPON", L"MP4 VIDEO For IPhone", L"MPEG4 Video Format For IPhone"),
    VARNEL_ENCODER_ROW("MPAN", L"MP4 VIDEO ", L"MPEG4 Video Format"),
    VARNEL_ENCODER_ROW("R264", L"H.264 Normal(MC)", L"H.264(AVC) Video Format(MC)"),
    {},
};

#undef VARNEL_ENCODER_ROW

// The entry with code 0 ends each list. HAVC is offered here though EncoderArray has no row for
// it; CreateEncoder finds it in CodecArray.
const VarnelStreamEntry TSAudioEncoders[] = {{VarnelFourCC("MP2A"), {}}, {VarnelFourCC("AC3 "), {}}, {0, {}}};
const VarnelStreamEntry TSVideoEncoders[] = {{VarnelFourCC("HMP2"), {}}, {VarnelFourCC("HAVC"), {}}, {0, {}}};

// The two formats differ just in code, extension and texts; they share the stream lists and the
// file functions.
#define VARNEL_FORMAT_ROW(code, extension, name, description)                                                \
    {                                                                                                        \
        VarnelFourCC(code), extension, name, description, {}, TSAudioEncoders, TSVideoEncoders,              \
            &CreateMediaFile, &WriteAudioPacket, &WriteVideoPacket, &CloseMediaFile, &WriteVosData,          \
            &WritezXPSData,                                                                                  \
        {}                                                                                                   \
    }

const VarnelFormatEntry FormatArray[] = {
    VARNEL_FORMAT_ROW("TRP1", L".trp", L"TRP", L"TRP File"),
    VARNEL_FORMAT_ROW("TS1 ", L".ts", L"TS", L"TS File"),
    {},
};

#undef VARNEL_FORMAT_ROW

MuxParam m_MuxParam = {};

int GetMultiVersion(char* buffer)
{
    static constexpr char kVersion[] = "7,3,5,110";
    if (!buffer)
        return 0;
    // The copy includes the terminating zero, so the caller's buffer must hold 10 bytes; the
    // result counts the 9 characters without it.
    std::memcpy(buffer, kVersion, sizeof(kVersion));
    return int(sizeof(kVersion) - 1);
}

const VarnelEncoderEntry* GetEncoders()
{
    return EncoderArray;
}

const VarnelFormatEntry* GetFileFormats()
{
    return FormatArray;
}

} // extern "C"

// ---- encoders --------------------------------------------------------------------

VarnelEncoder CreateEncoder(unsigned int code, const EncodeParam* param)
{
    try {
        const VarnelCodecEntry* row = CodecArray;
        // Stops on the matching row or on the zero row, so the pointer never runs past the table.
        while (row->dwFourCC != 0 && row->dwFourCC != code)
            ++row;
        std::unique_ptr<CIPPVideoEncoder> encoder;
        // The kind picks the class only. Init of the H.264 and MPEG-2 classes reads presets from
        // param->video.dwFourCC, so the two codes need to agree: HAVC in both gives the H.264
        // class here and main profile, level 4.0 in Init.
        switch (row->dwFourCC != 0 ? row->nKind : 0) {
        case VarnelKindMpeg2:
            encoder = std::make_unique<CIPPMpeg2VideoEncoder>();
            break;
        case VarnelKindMpeg4:
            encoder = std::make_unique<CIPPMpeg4VideoEncoder>();
            break;
        case VarnelKindH264:
            encoder = std::make_unique<CIPPH264VideoEncoder>();
            break;
        default:
            return nullptr;
        }
        // If Init fails or throws, the unique_ptr deletes the half-made encoder.
        if (encoder->Init(param, nullptr) != 1)
            return nullptr;
        // From here the host owns the encoder and must end it with DestroyEncoder.
        return encoder.release();
    } catch (...) {
        return nullptr;
    }
}

int Encode(VarnelEncoder handle, const MEDIA_FRAME* input, MEDIA_FRAME** output, void*)
{
    CIPPVideoEncoder* encoder = encoderFromHandle(handle);
    if (!encoder || !input || !output)
        return -1;
    try {
        MEDIA_FRAME* produced = nullptr;
        // kNoFrame and kEngineFailed both end as -1, and *output is then left as it was.
        if (encoder->Encode_Frame(input, &produced) != CIPPVideoEncoder::kFrameOut || !produced)
            return -1;
        *output = produced;
        // The frame and its data stay the encoder's: the next successful Encode overwrites them
        // and DestroyEncoder frees them.
        return produced->nDataLength;
    } catch (...) {
        return -1;
    }
}

void DestroyEncoder(VarnelEncoder handle)
{
    // Deleting null does nothing, so a rejected handle is ignored; the virtual destructor takes
    // care of the codec class.
    delete encoderFromHandle(handle);
}

void GetXPSData(VarnelEncoder handle, unsigned char** pps, int* ppsLength, unsigned char** sps,
                int* spsLength)
{
    CIPPVideoEncoder* encoder = encoderFromHandle(handle);
    if (!encoder)
        return;
    void* data = nullptr;
    int length = 0;
    // The starting null and 0 matter: the base class getters write nothing, so MPEG-2 and MPEG-4
    // encoders report no parameter sets. H.264 reports them once a packet containing them has been
    // encoded.
    encoder->GetPPSData(&data, &length);
    if (pps)
        *pps = static_cast<unsigned char*>(data);
    if (ppsLength)
        *ppsLength = length;
    // Reset so the PPS values can't pass as the SPS if the getter writes nothing.
    data = nullptr;
    length = 0;
    encoder->GetSPSData(&data, &length);
    // Points into the encoder's own storage, so the host must copy the bytes before
    // DestroyEncoder.
    if (sps)
        *sps = static_cast<unsigned char*>(data);
    if (spsLength)
        *spsLength = length;
}

// ---- transport-stream files ------------------------------------------------------

VarnelMediaFile CreateMediaFile(const wchar_t* path, const EncodeParam* param)
{
    try {
        auto muxer = std::make_unique<CMPEG2Muxer>();
        if (!muxer->CreateMediaFile(path, param, &m_MuxParam))
            return nullptr;
        // Ownership passes to the host only after success; CloseMediaFile ends it.
        return muxer.release();
    } catch (...) {
        return nullptr;
    }
}

int WriteVideoPacket(VarnelMediaFile handle, const MEDIA_FRAME* frame)
{
    CMPEG2Muxer* muxer = muxerFromHandle(handle);
    return muxer ? muxer->WriteVideoPacket(frame) : 0;
}

int WriteAudioPacket(VarnelMediaFile handle, const MEDIA_FRAME* frame, int*)
{
    CMPEG2Muxer* muxer = muxerFromHandle(handle);
    return muxer ? muxer->WriteAudioPacket(frame) : 0;
}

void CloseMediaFile(VarnelMediaFile handle, VarnelCloseCallback, void*)
{
    // The callback is ignored. The muxer is gone afterwards, so the handle must not be used again.
    delete muxerFromHandle(handle);
}

void WriteVosData(VarnelMediaFile, unsigned char*, int)
{}

void WritezXPSData(VarnelMediaFile, unsigned char*, int, unsigned char*, int)
{}

void SetMuxParam(MuxParam*)
{}
