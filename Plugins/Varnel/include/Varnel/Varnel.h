#pragma once

// Varnel: MPEG-2, MPEG-4 Part 2 and H.264 video encoders and an MPEG-2
// transport-stream writer behind a plain binary interface, for hosts that
// load the library at run time.
//
// A host finds what the library offers in the exported tables (GetEncoders,
// GetFileFormats, CodecArray) and calls the functions through the pointers
// in them or through the exported symbols below. The table functions and
// tables carry plain (C) names; the encoder and file functions carry C++
// names that encode their argument types, so a host binds them exactly.
//
// Threads: the library starts no threads of its own (the engines may run
// worker threads inside one call) and takes no locks. One handle is used by
// one thread at a time; different handles are independent. Nothing is
// logged; every failure comes back as the documented return value.
//
// Ownership: records passed in (EncodeParam, MEDIA_FRAME, data buffers)
// stay the caller's and are only read during the call. An encoder's output
// frame and its data belong to the encoder and stay valid until the next
// Encode call on it or its destruction. Handles are freed only by
// DestroyEncoder / CloseMediaFile.

#include <cstddef>
#include <cstdint>

#if defined(VARNEL_BUILDING)
#define VARNEL_EXPORT __attribute__((visibility("default")))
#else
#define VARNEL_EXPORT
#endif

// ---- records -------------------------------------------------------------------

// A four-character code: its four ASCII bytes in memory order, read as a
// little-endian 32-bit integer ("TS1 " ends with a blank).
constexpr uint32_t VarnelFourCC(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}

// Video part of the encoding parameters. The library reads only the named
// fields; the reserved bytes belong to the host.
struct VideoParam
{
    uint32_t dwFourCC; // video codec: selects the encoder and its preset
    int32_t nWidth;    // pixels
    int32_t nHeight;   // pixels
    uint8_t reserved0[4];
    double dFrameRate; // frames per second
    int32_t nBitrate;  // bits per second
    int32_t bIsVBR;    // non-zero: variable bit rate wanted
    uint8_t reserved1[6216];
};

// Audio part of the encoding parameters (read by the file writer only).
struct AudioParam
{
    uint32_t dwFourCC; // audio codec of the file's audio track
    int32_t nSampleRate;
    int32_t nChannels;
    int32_t nBitrate; // bits per second
    uint8_t reserved0[8];
    int32_t nBitsPerSample;
    uint8_t reserved1[6220];
};

// Filled by the host; the library only reads it during a call and never
// keeps it.
struct EncodeParam
{
    VideoParam video;
    AudioParam audio;
    uint8_t reserved[2116]; // the host's
    uint32_t dwFourCC;      // container: the output file format ("TRP1", "TS1 ", ...)
};

// A second parameter record the encoders' initialisation accepts; the
// library always passes none and never reads one.
struct EncodeParamEx;

// One record carries a raw picture into an encoder, a compressed picture out
// of it, and compressed packets into the file writer. Which fields count
// depends on the use, as noted per field.
struct MEDIA_FRAME
{
    int32_t nType; // 2 in an encoder's output frame
    uint8_t reserved0[4];
    int32_t nSubType; // 2 in an encoder's output frame
    uint8_t reserved1[4];
    uint8_t* pData; // compressed video: start of the data
    union {
        int32_t nDataLength; // compressed video: length in bytes
        uint8_t* pY;         // raw picture: Y plane, width bytes per row
        uint8_t* pAudioData; // audio packet: start of the data
    };
    union {
        uint8_t* pU;          // raw picture: Cb plane, (width + 1) / 2 bytes per row
        int32_t nAudioLength; // audio packet: length in bytes
    };
    uint8_t* pV; // raw picture: Cr plane, (width + 1) / 2 bytes per row
    uint8_t reserved2[8];
    int32_t nWidth;  // raw picture: pixels
    int32_t nHeight; // raw picture: pixels
    uint8_t reserved3[16];
    int32_t bKeyFrame; // encoder output: 1 for an intra-coded picture, else 0
    uint8_t reserved4[28];
    int64_t llTimeStamp;  // 100-nanosecond units
    uint8_t userData[8];  // copied unchanged from an encoder's input to its output
    uint32_t dwUserFlags; // copied unchanged from an encoder's input to its output
    uint8_t reserved5[4];
};

// Multiplexer parameters: accepted and ignored.
struct MuxParam
{
    uint8_t reserved[32];
};

static_assert(sizeof(VideoParam) == 6248 && sizeof(AudioParam) == 6248);
static_assert(offsetof(EncodeParam, video.dwFourCC) == 0 && offsetof(EncodeParam, video.nWidth) == 4 &&
              offsetof(EncodeParam, video.nHeight) == 8 && offsetof(EncodeParam, video.dFrameRate) == 16 &&
              offsetof(EncodeParam, video.nBitrate) == 24 && offsetof(EncodeParam, video.bIsVBR) == 28);
static_assert(offsetof(EncodeParam, audio.dwFourCC) == 6248 &&
              offsetof(EncodeParam, audio.nSampleRate) == 6252 &&
              offsetof(EncodeParam, audio.nChannels) == 6256 &&
              offsetof(EncodeParam, audio.nBitrate) == 6260 &&
              offsetof(EncodeParam, audio.nBitsPerSample) == 6272);
static_assert(offsetof(EncodeParam, dwFourCC) == 14612 && sizeof(EncodeParam) == 14616);
static_assert(sizeof(MEDIA_FRAME) == 136);
static_assert(offsetof(MEDIA_FRAME, nType) == 0 && offsetof(MEDIA_FRAME, nSubType) == 8 &&
              offsetof(MEDIA_FRAME, pData) == 16 && offsetof(MEDIA_FRAME, nDataLength) == 24 &&
              offsetof(MEDIA_FRAME, pY) == 24 && offsetof(MEDIA_FRAME, pAudioData) == 24 &&
              offsetof(MEDIA_FRAME, pU) == 32 && offsetof(MEDIA_FRAME, nAudioLength) == 32 &&
              offsetof(MEDIA_FRAME, pV) == 40 && offsetof(MEDIA_FRAME, nWidth) == 56 &&
              offsetof(MEDIA_FRAME, nHeight) == 60 && offsetof(MEDIA_FRAME, bKeyFrame) == 80 &&
              offsetof(MEDIA_FRAME, llTimeStamp) == 112 && offsetof(MEDIA_FRAME, userData) == 120 &&
              offsetof(MEDIA_FRAME, dwUserFlags) == 128);
static_assert(sizeof(MuxParam) == 32);

// ---- functions -----------------------------------------------------------------

// Close-callback of CloseMediaFile: accepted, never called.
typedef signed char (*VarnelCloseCallback)(void* context, unsigned int value, long long first,
                                           long long second);

// Encoder handle (opaque) and file-writer handle (opaque).
typedef void* VarnelEncoder;
typedef void* VarnelMediaFile;

// Encoder, for `fourCC` (any FourCC of CodecArray) and `param`: none when
// the FourCC is unknown, or the engine refuses the parameters (size not even
// or not positive, frame rate not positive, bit rate below 0, or 0 where a
// rate must be kept).
VARNEL_EXPORT VarnelEncoder CreateEncoder(unsigned int fourCC, const EncodeParam* param);

// Encodes one raw picture (planes at pY, pU, pV; nWidth and nHeight must be
// the encoder's size). Sets *output to the encoder's output frame and gives
// its length when a compressed picture came out; otherwise leaves *output
// alone and gives -1 (bad input, engine failure). The encoders run without
// delay: every accepted picture gives one compressed picture. The caller
// clears *output before each call. `unused` is not read.
VARNEL_EXPORT int Encode(VarnelEncoder encoder, const MEDIA_FRAME* input, MEDIA_FRAME** output, void* unused);

// Frees the encoder, its output frame and its data. A null handle does nothing.
VARNEL_EXPORT void DestroyEncoder(VarnelEncoder encoder);

// H.264: the picture parameter set into *pps / *ppsLength and the sequence
// parameter set into *sps / *spsLength, without start codes, once a key
// picture has come out; before that, and for MPEG-2 and MPEG-4, none and 0.
// The bytes belong to the encoder. A null handle leaves all four alone.
VARNEL_EXPORT void GetXPSData(VarnelEncoder encoder, unsigned char** pps, int* ppsLength, unsigned char** sps,
                              int* spsLength);

// Opens an MPEG-2 transport-stream file at `path` (UTF-32, at most 1023
// bytes once in UTF-8) with a video track (EncodeParam video part: "HAVC"
// H.264, "HMP2" MPEG-2, else an undefined stream) and an audio track (audio
// part: "MAAC" AAC in ADTS, "MP2A" MPEG audio, "AC3 " AC-3, else undefined).
// None on failure.
VARNEL_EXPORT VarnelMediaFile CreateMediaFile(const wchar_t* path, const EncodeParam* param);

// Writes one compressed picture (pData, nDataLength, llTimeStamp); packets
// come in time-stamp order. Gives the length written, or 0 (no frame, no
// data, longer than width x height x 4 bytes, refused by the multiplexer).
VARNEL_EXPORT int WriteVideoPacket(VarnelMediaFile file, const MEDIA_FRAME* frame);

// As WriteVideoPacket for one audio packet (pAudioData, nAudioLength,
// llTimeStamp; at most 102,400 bytes). `unused` is not read.
VARNEL_EXPORT int WriteAudioPacket(VarnelMediaFile file, const MEDIA_FRAME* frame, int* unused);

// Finishes the file and frees the handle, whatever went wrong before. A null
// handle does nothing. `callback` and `context` are neither called nor read.
VARNEL_EXPORT void CloseMediaFile(VarnelMediaFile file, VarnelCloseCallback callback, void* context);

// Accepted and ignored.
VARNEL_EXPORT void WriteVosData(VarnelMediaFile file, unsigned char* data, int length);
VARNEL_EXPORT void WritezXPSData(VarnelMediaFile file, unsigned char* first, int firstLength,
                                 unsigned char* second, int secondLength);
VARNEL_EXPORT void SetMuxParam(MuxParam* param);

// ---- tables --------------------------------------------------------------------

extern "C" {

// CodecArray row: every FourCC an encoder can be made for.
enum VarnelEncoderKind : int32_t {
    VarnelKindMpeg2 = 2,
    VarnelKindMpeg4 = 3,
    VarnelKindH264 = 4,
};

struct VarnelCodecEntry
{
    uint32_t dwFourCC; // 0 ends the table
    int32_t nValue;    // 2
    int32_t nKind;     // VarnelEncoderKind
};

typedef VarnelEncoder (*VarnelCreateEncoderFn)(unsigned int, const EncodeParam*);
typedef int (*VarnelEncodeFn)(VarnelEncoder, const MEDIA_FRAME*, MEDIA_FRAME**, void*);
typedef void (*VarnelDestroyEncoderFn)(VarnelEncoder);
typedef void (*VarnelGetXPSDataFn)(VarnelEncoder, unsigned char**, int*, unsigned char**, int*);
typedef VarnelMediaFile (*VarnelCreateMediaFileFn)(const wchar_t*, const EncodeParam*);
typedef int (*VarnelWriteAudioPacketFn)(VarnelMediaFile, const MEDIA_FRAME*, int*);
typedef int (*VarnelWriteVideoPacketFn)(VarnelMediaFile, const MEDIA_FRAME*);
typedef void (*VarnelCloseMediaFileFn)(VarnelMediaFile, VarnelCloseCallback, void*);
typedef void (*VarnelWriteVosDataFn)(VarnelMediaFile, unsigned char*, int);
typedef void (*VarnelWritezXPSDataFn)(VarnelMediaFile, unsigned char*, int, unsigned char*, int);

// EncoderArray row (returned by GetEncoders): an advertised encoder.
struct VarnelEncoderEntry
{
    uint32_t dwFourCC;  // 0 ends the table
    wchar_t szName[64]; // UTF-32, zero-terminated
    wchar_t szDescription[128];
    int32_t nValue; // 2
    VarnelCreateEncoderFn CreateEncoder;
    VarnelEncodeFn Encode;
    void* unused0;
    VarnelDestroyEncoderFn DestroyEncoder;
    void* unused1;
    VarnelGetXPSDataFn GetXPSData;
    void* unused2[5];
};

// Entry of the per-format codec lists.
struct VarnelStreamEntry
{
    uint32_t dwFourCC; // 0 ends the list
    uint8_t reserved[4];
};

// FormatArray row (returned by GetFileFormats): a file format the writer makes.
struct VarnelFormatEntry
{
    uint32_t dwFourCC;       // 0 ends the table
    wchar_t szExtension[10]; // ".ts"
    wchar_t szName[64];
    wchar_t szDescription[128];
    uint8_t reserved[4];
    const VarnelStreamEntry* audioEncoders;
    const VarnelStreamEntry* videoEncoders;
    VarnelCreateMediaFileFn CreateMediaFile;
    VarnelWriteAudioPacketFn WriteAudioPacket;
    VarnelWriteVideoPacketFn WriteVideoPacket;
    VarnelCloseMediaFileFn CloseMediaFile;
    VarnelWriteVosDataFn WriteVosData;
    VarnelWritezXPSDataFn WritezXPSData;
    void* unused[2];
};

static_assert(sizeof(VarnelCodecEntry) == 12 && sizeof(VarnelStreamEntry) == 8);
static_assert(sizeof(VarnelEncoderEntry) == 864 && offsetof(VarnelEncoderEntry, szName) == 4 &&
              offsetof(VarnelEncoderEntry, szDescription) == 260 &&
              offsetof(VarnelEncoderEntry, nValue) == 772 &&
              offsetof(VarnelEncoderEntry, CreateEncoder) == 776 &&
              offsetof(VarnelEncoderEntry, GetXPSData) == 816);
static_assert(sizeof(VarnelFormatEntry) == 896 && offsetof(VarnelFormatEntry, szExtension) == 4 &&
              offsetof(VarnelFormatEntry, szName) == 44 &&
              offsetof(VarnelFormatEntry, szDescription) == 300 &&
              offsetof(VarnelFormatEntry, audioEncoders) == 816 &&
              offsetof(VarnelFormatEntry, CreateMediaFile) == 832 &&
              offsetof(VarnelFormatEntry, WritezXPSData) == 872);

VARNEL_EXPORT extern const VarnelCodecEntry CodecArray[];
VARNEL_EXPORT extern const VarnelEncoderEntry EncoderArray[];
VARNEL_EXPORT extern const VarnelFormatEntry FormatArray[];
VARNEL_EXPORT extern const VarnelStreamEntry TSAudioEncoders[];
VARNEL_EXPORT extern const VarnelStreamEntry TSVideoEncoders[];
VARNEL_EXPORT extern MuxParam m_MuxParam; // zero-filled; nothing reads it

// Writes "7,3,5,110" and its terminating zero into `buffer` (at least 10
// bytes) and gives 9; a null buffer gives 0.
VARNEL_EXPORT int GetMultiVersion(char* buffer);
VARNEL_EXPORT const VarnelEncoderEntry* GetEncoders();
VARNEL_EXPORT const VarnelFormatEntry* GetFileFormats();

} // extern "C"
