#pragma once

// Fixed-layout records of media items: the encode parameters the conversion
// engine reads, the edit blocks (effect, watermark, subtitle, crop,
// rotation), the source picture description and the media-information block
// that holds them all.
//
// Project packages store these records byte for byte and the conversion
// engine and the editor panels read fields at fixed byte offsets, so every
// layout below is pinned with static_asserts: little-endian, natural
// alignment, padding spelled out as reserved bytes so that a whole record
// can be compared and archived byte for byte. Bytes without a named meaning
// are reserved and stay zero.
//
// Text fields hold zero-terminated UTF-32 (char32_t) and are read and written
// only through readText() / writeText() (Quillon's bounded conversions).
// Four-character codes hold their four characters in memory order (the
// first at the lowest address): Quillon::fourCC("AAC ") /
// Quillon::StringToFourCC.
//
// The records are plain trivially copyable values: `T value{}` or clear()
// gives all zeros, copies are memcpy copies. No field is ever dereferenced;
// the two pointer-sized fields of MetaDataInfo are kept as 64-bit integers
// and dropped (zeroed) whenever a record is read from outside input.
// Not thread-safe: a record is used by one thread at a time (its owner's).

#include "Host/Geometry.h"
#include "Quillon/QuillonUtilities.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace Pelliform {

// ---- text fields -------------------------------------------------------------

// The UTF-32 text of a fixed-size field (bounded by the field, so a field
// without terminator is read up to its end).
template <size_t N> QString readText(const char32_t (&field)[N])
{
    return Quillon::WCharToString(field, N);
}

// Replaces a field's text: the whole field is zeroed first (so no stale
// characters stay behind), a longer text is cut to fit with its terminator.
template <size_t N> void writeText(char32_t (&field)[N], const QString& text)
{
    std::fill(std::begin(field), std::end(field), char32_t(0));
    Quillon::StringToWChar(text, field, N);
}

// Whether the text fits the field whole, its terminator included. A path
// cut to fit would name another file: path setters refuse what does not fit.
template <size_t N> bool fitsText(const char32_t (&)[N], const QString& text)
{
    return size_t(text.toUcs4().size()) < N;
}

// The same for 8-bit fields holding ASCII names (character-set names).
template <size_t N> QString readLatin1(const char (&field)[N])
{
    size_t length = 0;
    while (length < N && field[length] != 0)
        ++length;
    return QString::fromLatin1(field, qsizetype(length));
}

template <size_t N> void writeLatin1(char (&field)[N], const QString& text)
{
    std::fill(std::begin(field), std::end(field), char(0));
    const QByteArray bytes = text.toLatin1();
    std::memcpy(field, bytes.constData(), std::min(size_t(bytes.size()), N - 1));
}

// ---- shared small records ----------------------------------------------------

using Host::tagRECT;

// Float rectangle: left, top, right, bottom.
struct tagFRECT
{
    float left;
    float top;
    float right;
    float bottom;

    void clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

// A colour with 0..255 components.
struct RGBCOLOR
{
    int32_t red;
    int32_t green;
    int32_t blue;
    int32_t alpha;

    void clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

struct SHADOWPARAM
{
    RGBCOLOR color;
    int32_t nOffsetX;
    int32_t nOffsetY;
    int32_t nBlur;

    void clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

// ---- encode parameters -------------------------------------------------------

// Per-codec extension of the video part: a FourCC and a 4,096-byte union of
// codec settings; the engine interprets the union by the FourCC.
struct VideoParamExt
{
    uint32_t dwFourCC;
    uint8_t reserved0[4];
    union alignas(8) {
        int32_t m_wmvParamEx[1024];
        int32_t m_vc1ParamEx[1024];
        int32_t m_xvidParamEx[1024];
        int32_t m_h264ParamEx[1024]; // [4], [5]: VR mode values of the H.264 encoder
        int32_t m_msParamEx[1024];
        int32_t m_proresParamEx[1024];
        uint8_t reserved[4096];
    };
    void clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

struct AudioParamExt
{
    uint32_t dwFourCC;
    union {
        int32_t m_msParamEx[512];
        uint8_t reserved[2048];
    };
    void clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

// Encoder extension carried by both the video and the audio part.
struct EncodeParamEx
{
    uint32_t dwFourCC;
    int32_t useflg;
    int32_t m_TwoPass;
    uint8_t reserved0[4];
    VideoParamExt video;
    AudioParamExt audio;
    uint8_t reserved1[4];
    void clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

struct VideoParam
{
    uint32_t dwFourCC; // video codec ("mp2v", "H264")
    int32_t nWidth;    // pixels
    int32_t nHeight;
    uint8_t reserved0[4];
    double dFrameRate;      // frames per second
    int32_t nBitrate;       // bits per second
    int32_t bIsVBR;         // non-zero: variable bit rate
    int32_t nMaxBitrate;    // bits per second
    int32_t nResizeStyle;   // how the picture is fitted; 1 = as the source
    int32_t nInterpolation; // scaler choice; 0 = as the source
    uint32_t dwCompression; // pixel format FourCC ("YV12")
    int32_t nBitsDepth;     // bits per pixel
    uint32_t dwFormat;
    uint32_t dwNorm; // 2 NTSC, 1 PAL
    uint32_t dwAspect;
    int32_t bFieldEnc;
    uint8_t reserved1[4];
    EncodeParamEx VideoParamEx;
    void clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

struct AudioParam
{
    uint32_t dwFourCC;   // audio codec ("MP2A", "AAC ", "MP3 ")
    int32_t nSampleRate; // Hz
    int32_t nChannels;
    int32_t nBitrate; // bits per second
    int32_t bIsVBR;
    int32_t nMaxBitrate;
    int32_t nBitsPerSample;
    int32_t language[10];
    uint8_t reserved0[4];
    EncodeParamEx AudioParamEx;
    void clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

// Tag texts of the output file. imagedata and fnRelease were pointers in
// the engine's memory; here they are opaque 64-bit values, never followed,
// zeroed whenever a record comes from outside input (forgetPointers()).
struct MetaDataInfo
{
    char32_t szArtist[260];
    char32_t szTitle[260];
    char32_t szTrackNumber[260];
    char32_t szAlbum[260];
    char32_t szDate[260];
    char32_t szGenre[260];
    char32_t szPublisher[260];
    char32_t szShow[260];
    int32_t videoKind;
    char32_t szReleaseDate[260];
    int32_t season;
    int32_t episode;
    char32_t szActor[2600];
    char32_t szDirector[2600];
    char32_t szProducer[2600];
    char32_t szScreenwriter[2600];
    char32_t szTagline[260];
    char32_t szDescription[500];
    char32_t szComment[500];
    char32_t szTvnetwork[500];
    uint8_t reserved0[4];
    uint64_t imagedata;
    int32_t contentRating;
    int32_t def;
    uint64_t fnRelease;

    void clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
    void forgetPointers()
    {
        imagedata = 0;
        fnRelease = 0;
    }
};

// The conversion parameters of one item (the engine reads them when it
// converts the item).
struct tagEncodeParamEx
{
    VideoParam video;
    AudioParam audio;
    int32_t bVideoDisable; // non-zero: output without video (audio only)
    int32_t bAudioDisable; // non-zero: output without audio
    uint32_t dwFourCC;     // output container ("mpg2", "MOV ", "MP4 ", "MP3 ")
    uint8_t reserved0[4];
    MetaDataInfo metaDataInfo;
    uint8_t bUse2Dto3D;
    uint8_t reserved1[3];
    int32_t type2Dto3D;
    int32_t offset2Dto3D;
    uint32_t encAutoFlag; // automatic mask: 2 size, 4 rate, 8 video bit rate, 16 sample rate, 32 channels, 64
                          // audio bit rate
    uint8_t bEncodeDVDVideo;
    uint8_t reserved2[7];

    void clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
    void forgetPointers() { metaDataInfo.forgetPointers(); }
};

// ---- edit blocks -------------------------------------------------------------

// Picture and sound effects. Neutral: volume 100, everything else 0.
struct tagEffectData
{
    int32_t nVolume;     // percent 0..200, 100 = unchanged
    int32_t nBrightness; // 0 neutral
    int32_t nContrast;   // 0 neutral
    int32_t nSaturation; // 0 neutral
    uint32_t dwOption;   // not edited by the panels; copied with the block
    int32_t bAutoEnhance;
    char32_t szEffectGuid[64]; // plug-in effect identifier; empty = none
    int32_t nDeinterlace;      // 0 none, 1 repeat odd, 2 repeat even, 3 odd interpolate, 4 even interpolate

    void clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

// Rotation and flips, as the edit pipeline applies them: first the flips,
// then the clockwise rotation.
struct tagRotationData
{
    uint32_t dwFlipFlag; // bit 0: mirrored left-right, bit 1: upside down
    int32_t nFlipAngle;  // clockwise degrees: 0, 90, 180 or 270
    uint8_t bReserved;   // kept with the record, no meaning here
    uint8_t reserved0[3];

    void clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

// Text of a text watermark and its look.
struct TEXTITEM
{
    char32_t szText[1024];
    char32_t szFontName[128];
    RGBCOLOR textColor;
    int32_t nFontStyle; // bit 0 bold, bit 1 italic, bit 2 underline
    uint32_t nFontSize; // points
    int32_t bShadow;
    SHADOWPARAM shadow;
    int32_t bOutline;
    int32_t nOutlineWidth;
    RGBCOLOR outlineColor;
    int32_t nAlignment;
    int32_t nLineSpacing;
    int32_t nLetterSpacing;
    uint32_t dwReserved0;
    uint32_t dwReserved1;
    void clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

struct tagWatermarkEffect
{
    uint8_t bEnable;         // a watermark is set
    uint8_t bImageWatermark; // a picture (else a text)
    uint8_t reserved0[2];
    char32_t szImagePath[1024];
    TEXTITEM textItem;
    tagFRECT rcWatermark; // the watermark's place in source pixels
    tagFRECT rcReserved;
    int32_t nOpacity; // 0..100

    void clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

// An external subtitle file and its look.
struct tagExternalSubtitle
{
    uint8_t bUseExternalSubtitle;
    uint8_t reserved0[3];
    char32_t szSubtitlePath[1024];
    tagFRECT rcSubtitle;
    int32_t nPathIndexInArray;      // position of the path in the item's subtitle file list; -1 none
    uint8_t bUseCustomPos;          // the user placed the subtitle
    char szCharacterEncoding[1024]; // IANA character-set name; empty = detect
    uint8_t reserved1[3];
    char32_t szFontName[1024];
    int32_t nFontSize;     // points
    int32_t nTransparency; // 0..100
    RGBCOLOR fontColor;
    float fVerticalPosPercent;   // 0.0 top .. 1.0 bottom
    float fHorizontalPosPercent; // 0.0 left .. 1.0 right; 0.5 centred
    int32_t nFontStyle;          // bit 0 bold, bit 1 italic
    int32_t nOutlineWidth;
    int32_t nShadowOffset;
    RGBCOLOR outlineColor;

    void clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

// ---- source description ------------------------------------------------------

// The source picture: width at byte 0, height at byte 4.
struct tagVideoInfo
{
    int32_t width;
    int32_t height;
    double dFrameRate;
    uint32_t dwFourCC;      // codec
    uint32_t dwCompression; // pixel format FourCC ("YV12" for yuv420p), 0 unknown
    int32_t nBitrate;       // bits per second, 0 unknown
    int32_t nRotation;      // display rotation of the file, clockwise degrees
    int32_t nBitsDepth;     // bits per pixel
    int32_t nSampleAspectNum;
    int32_t nSampleAspectDen;
    int32_t nStreamID;
    int32_t bIsVBR;
    uint8_t reserved0[4];

    void clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

struct tagAudioInfo
{
    int32_t nSampleRate;
    int32_t nChannels;
    int32_t nBitsPerSample; // 16 for compressed sources without a fixed depth
    int32_t nBitrate;       // bits per second, 0 unknown
    uint32_t dwFourCC;
    int32_t nStreamID;
    uint8_t reserved0[4];

    void clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

// One stream of the item's program, so that an item made from a block alone
// (a disc title) still knows its streams.
struct tagMediaStreamEntry
{
    enum Kind : int32_t { Video = 1, Audio = 2, SubPicture = 3 };
    enum Flag : int32_t { AttachedPicture = 1, TextSubtitle = 2 };

    int32_t nKind;
    int32_t nID;
    int32_t nIndex;
    uint32_t dwFourCC;
    int64_t nBitrate;
    double dMediaLength;
    int32_t nWidthOrSampleRate;
    int32_t nHeightOrChannels;
    double dFrameRate;
    int32_t nRotationOrBitsPerSample;
    int32_t nFlags;
    double dSampleAspect;
    char32_t szLanguage[8];
    char32_t szCodecName[24];
    void clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

// The media-information block: everything the library knows about one
// file or disc title and every edit made to it. The encode parameters and
// the crop, effect, rotation, watermark and subtitle blocks live inside it,
// and the item's pointers point into it.
struct tagMediaInfo
{
    static constexpr int kMaxStreams = 64;
    static constexpr int kMaxVideoStreams = 16;
    static constexpr int kMaxAudioStreams = 16;
    // Written by resetEditDefaults(): a block without it (a zeroed block
    // with only a path) gets the neutral edits when an item adopts it.
    static constexpr uint32_t kEditDefaultsMark = Quillon::fourCC("PLF1");

    char32_t szMediaPath[2048]; // the file, or the disc folder of a title
    int64_t nFileSize;          // bytes
    double dDuration;           // seconds
    uint32_t dwEditDefaults;    // kEditDefaultsMark once the edits hold defaults
    uint32_t dwContainerFourCC;
    tagVideoInfo video;         // the selected video stream as shown (display rotation applied)
    tagVideoInfo losslessVideo; // the same stream as coded (what a stream copy keeps)
    tagAudioInfo audio;         // the selected audio stream
    uint8_t reserved0[28];
    int32_t nProgramID;             // program, or title number of a disc title
    int32_t nSelectedVideoStreamID; // stream ID; -1 none (0 in a zeroed block)
    int32_t nSelectedSubtitle;      // 1-based position in the program's subtitle streams; 0 none
    int32_t nMediaType;             // 0 file, 1 and 2 disc title
    int32_t nTitleID;
    int32_t bHasVideo;
    int32_t bHasAudio;
    int32_t bIsPicture; // a still picture shown for dDuration seconds
    int32_t nVideoStreamCount;
    int32_t nAudioStreamCount;
    int32_t nSubPicStreamCount;
    int32_t nImageResizeModel; // 0 full screen, 1 original, 2 16:9, 3 4:3, 4 letterbox, 5 pan & scan
    int64_t nBitrate;          // bits per second of the whole file
    double dBegin;             // where a disc title starts in its source, seconds
    uint8_t reserved1[4];
    int32_t nSelectedAudioStreamID; // stream ID; -1 none (0 in a zeroed block)
    uint8_t reserved2[56];
    tagEncodeParamEx encodeParam;
    uint8_t reserved3[4108];
    tagRECT cropRect; // empty (right <= left or bottom <= top) = the whole picture
    tagEffectData effect;
    tagRotationData rotation;
    uint8_t reserved4[4];
    tagWatermarkEffect watermark;
    tagExternalSubtitle subtitle;
    uint8_t reserved5[2805];
    uint8_t bAudioLossless; // the audio part may be copied unconverted
    uint8_t bVideoLossless; // the video part may be copied unconverted
    uint8_t reserved6[9];
    uint8_t bKeepOriginalAudio; // 0 while the audio is replaced by szReplaceAudioPath
    uint8_t reserved7[3];
    char32_t szReplaceAudioPath[2048];
    tagMediaStreamEntry streams[kMaxStreams]; // video, then audio, then subtitle streams
    uint8_t reserved8[33312];

    void clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
    // Neutral edits: whole-picture crop, volume 100, no rotation, no
    // watermark (opacity 100, white DejaVu Sans text), no subtitle file (white
    // DejaVu Sans 24 pt at the bottom), resize model 1, the original audio
    // kept, and the mark. Leaves the source description alone.
    void resetEditDefaults();
    // Makes a block read from outside input safe to hold: drops the
    // pointer-sized fields, bounds the stream counts and the resize model.
    void sanitize();
};

// ---- layout ------------------------------------------------------------------

template <class T>
constexpr bool isPlainRecord = std::is_standard_layout_v<T>&& std::is_trivially_copyable_v<T>;

static_assert(isPlainRecord<tagRECT> && sizeof(tagRECT) == 16);
static_assert(offsetof(tagRECT, left) == 0 && offsetof(tagRECT, top) == 4 && offsetof(tagRECT, right) == 8 &&
              offsetof(tagRECT, bottom) == 12);
static_assert(isPlainRecord<tagFRECT> && sizeof(tagFRECT) == 16);
static_assert(isPlainRecord<RGBCOLOR> && sizeof(RGBCOLOR) == 16);
static_assert(isPlainRecord<SHADOWPARAM> && sizeof(SHADOWPARAM) == 28);

static_assert(isPlainRecord<VideoParamExt> && sizeof(VideoParamExt) == 4104);
static_assert(isPlainRecord<AudioParamExt> && sizeof(AudioParamExt) == 2052);
static_assert(isPlainRecord<EncodeParamEx> && sizeof(EncodeParamEx) == 6176);
static_assert(offsetof(EncodeParamEx, dwFourCC) == 0 && offsetof(EncodeParamEx, useflg) == 4 &&
              offsetof(EncodeParamEx, m_TwoPass) == 8 && offsetof(EncodeParamEx, video) == 16 &&
              offsetof(EncodeParamEx, audio) == 4120);
static_assert(isPlainRecord<MetaDataInfo> && sizeof(MetaDataInfo) == 58040);
static_assert(offsetof(MetaDataInfo, videoKind) == 8320 && offsetof(MetaDataInfo, szReleaseDate) == 8324 &&
              offsetof(MetaDataInfo, season) == 9364 && offsetof(MetaDataInfo, episode) == 9368 &&
              offsetof(MetaDataInfo, szActor) == 9372 && offsetof(MetaDataInfo, szTagline) == 50972 &&
              offsetof(MetaDataInfo, szDescription) == 52012 &&
              offsetof(MetaDataInfo, szTvnetwork) == 56012 && offsetof(MetaDataInfo, imagedata) == 58016 &&
              offsetof(MetaDataInfo, contentRating) == 58024 && offsetof(MetaDataInfo, def) == 58028 &&
              offsetof(MetaDataInfo, fnRelease) == 58032);

static_assert(isPlainRecord<tagEncodeParamEx> && sizeof(tagEncodeParamEx) == 70576);
// Video part.
static_assert(
    offsetof(tagEncodeParamEx, video.dwFourCC) == 0 && offsetof(tagEncodeParamEx, video.nWidth) == 4 &&
    offsetof(tagEncodeParamEx, video.nHeight) == 8 && offsetof(tagEncodeParamEx, video.dFrameRate) == 16 &&
    offsetof(tagEncodeParamEx, video.nBitrate) == 24 && offsetof(tagEncodeParamEx, video.bIsVBR) == 28 &&
    offsetof(tagEncodeParamEx, video.nMaxBitrate) == 32 &&
    offsetof(tagEncodeParamEx, video.nResizeStyle) == 36 &&
    offsetof(tagEncodeParamEx, video.nInterpolation) == 40 &&
    offsetof(tagEncodeParamEx, video.dwCompression) == 44 &&
    offsetof(tagEncodeParamEx, video.nBitsDepth) == 48 && offsetof(tagEncodeParamEx, video.dwFormat) == 52 &&
    offsetof(tagEncodeParamEx, video.dwNorm) == 56 && offsetof(tagEncodeParamEx, video.dwAspect) == 60 &&
    offsetof(tagEncodeParamEx, video.bFieldEnc) == 64 &&
    offsetof(tagEncodeParamEx, video.VideoParamEx) == 72);
// Fifth and sixth integers of the H.264 extension.
static_assert(offsetof(tagEncodeParamEx, video.VideoParamEx.video.m_h264ParamEx[4]) == 112 &&
              offsetof(tagEncodeParamEx, video.VideoParamEx.video.m_h264ParamEx[5]) == 116);
// Audio part.
static_assert(offsetof(tagEncodeParamEx, audio) == 6248 &&
              offsetof(tagEncodeParamEx, audio.dwFourCC) == 6248 &&
              offsetof(tagEncodeParamEx, audio.nSampleRate) == 6252 &&
              offsetof(tagEncodeParamEx, audio.nChannels) == 6256 &&
              offsetof(tagEncodeParamEx, audio.nBitrate) == 6260 &&
              offsetof(tagEncodeParamEx, audio.bIsVBR) == 6264 &&
              offsetof(tagEncodeParamEx, audio.nMaxBitrate) == 6268 &&
              offsetof(tagEncodeParamEx, audio.nBitsPerSample) == 6272 &&
              offsetof(tagEncodeParamEx, audio.language) == 6276 &&
              offsetof(tagEncodeParamEx, audio.AudioParamEx) == 6320);
static_assert(
    offsetof(tagEncodeParamEx, bVideoDisable) == 12496 &&
    offsetof(tagEncodeParamEx, bAudioDisable) == 12500 && offsetof(tagEncodeParamEx, dwFourCC) == 12504 &&
    offsetof(tagEncodeParamEx, metaDataInfo) == 12512 && offsetof(tagEncodeParamEx, bUse2Dto3D) == 70552 &&
    offsetof(tagEncodeParamEx, type2Dto3D) == 70556 && offsetof(tagEncodeParamEx, offset2Dto3D) == 70560 &&
    offsetof(tagEncodeParamEx, encAutoFlag) == 70564 && offsetof(tagEncodeParamEx, bEncodeDVDVideo) == 70568);

static_assert(isPlainRecord<tagEffectData> && sizeof(tagEffectData) == 284);
static_assert(offsetof(tagEffectData, nVolume) == 0 && offsetof(tagEffectData, nBrightness) == 4 &&
              offsetof(tagEffectData, nContrast) == 8 && offsetof(tagEffectData, nSaturation) == 12 &&
              offsetof(tagEffectData, dwOption) == 16 && offsetof(tagEffectData, bAutoEnhance) == 20 &&
              offsetof(tagEffectData, szEffectGuid) == 24 && offsetof(tagEffectData, nDeinterlace) == 280);

static_assert(isPlainRecord<tagRotationData> && sizeof(tagRotationData) == 12);
static_assert(offsetof(tagRotationData, dwFlipFlag) == 0 && offsetof(tagRotationData, nFlipAngle) == 4 &&
              offsetof(tagRotationData, bReserved) == 8);

static_assert(isPlainRecord<TEXTITEM> && sizeof(TEXTITEM) == 4708);
static_assert(isPlainRecord<tagWatermarkEffect> && sizeof(tagWatermarkEffect) == 8844);
static_assert(offsetof(tagWatermarkEffect, bEnable) == 0 &&
              offsetof(tagWatermarkEffect, bImageWatermark) == 1 &&
              offsetof(tagWatermarkEffect, szImagePath) == 4 &&
              offsetof(tagWatermarkEffect, textItem) == 4100 &&
              offsetof(tagWatermarkEffect, textItem.szText) == 4100 &&
              offsetof(tagWatermarkEffect, textItem.szFontName) == 8196 &&
              offsetof(tagWatermarkEffect, textItem.textColor) == 8708 &&
              offsetof(tagWatermarkEffect, textItem.nFontStyle) == 8724 &&
              offsetof(tagWatermarkEffect, textItem.nFontSize) == 8728 &&
              offsetof(tagWatermarkEffect, textItem.bShadow) == 8732 &&
              offsetof(tagWatermarkEffect, textItem.shadow) == 8736 &&
              offsetof(tagWatermarkEffect, textItem.bOutline) == 8764 &&
              offsetof(tagWatermarkEffect, textItem.nOutlineWidth) == 8768 &&
              offsetof(tagWatermarkEffect, textItem.outlineColor) == 8772 &&
              offsetof(tagWatermarkEffect, textItem.nAlignment) == 8788 &&
              offsetof(tagWatermarkEffect, textItem.nLineSpacing) == 8792 &&
              offsetof(tagWatermarkEffect, textItem.nLetterSpacing) == 8796 &&
              offsetof(tagWatermarkEffect, textItem.dwReserved0) == 8800 &&
              offsetof(tagWatermarkEffect, textItem.dwReserved1) == 8804 &&
              offsetof(tagWatermarkEffect, rcWatermark) == 8808 &&
              offsetof(tagWatermarkEffect, rcReserved) == 8824 &&
              offsetof(tagWatermarkEffect, nOpacity) == 8840);

static_assert(isPlainRecord<tagExternalSubtitle> && sizeof(tagExternalSubtitle) == 9304);
static_assert(offsetof(tagExternalSubtitle, bUseExternalSubtitle) == 0 &&
              offsetof(tagExternalSubtitle, szSubtitlePath) == 4 &&
              offsetof(tagExternalSubtitle, rcSubtitle) == 4100 &&
              offsetof(tagExternalSubtitle, nPathIndexInArray) == 4116 &&
              offsetof(tagExternalSubtitle, bUseCustomPos) == 4120 &&
              offsetof(tagExternalSubtitle, szCharacterEncoding) == 4121 &&
              offsetof(tagExternalSubtitle, szFontName) == 5148 &&
              offsetof(tagExternalSubtitle, nFontSize) == 9244 &&
              offsetof(tagExternalSubtitle, nTransparency) == 9248 &&
              offsetof(tagExternalSubtitle, fontColor) == 9252 &&
              offsetof(tagExternalSubtitle, fVerticalPosPercent) == 9268 &&
              offsetof(tagExternalSubtitle, fHorizontalPosPercent) == 9272 &&
              offsetof(tagExternalSubtitle, nFontStyle) == 9276 &&
              offsetof(tagExternalSubtitle, nOutlineWidth) == 9280 &&
              offsetof(tagExternalSubtitle, nShadowOffset) == 9284 &&
              offsetof(tagExternalSubtitle, outlineColor) == 9288);

static_assert(isPlainRecord<tagVideoInfo> && sizeof(tagVideoInfo) == 56);
static_assert(offsetof(tagVideoInfo, width) == 0 && offsetof(tagVideoInfo, height) == 4 &&
              offsetof(tagVideoInfo, dFrameRate) == 8);
static_assert(isPlainRecord<tagAudioInfo> && sizeof(tagAudioInfo) == 28);
static_assert(isPlainRecord<tagMediaStreamEntry> && sizeof(tagMediaStreamEntry) == 192);

static_assert(isPlainRecord<tagMediaInfo> && sizeof(tagMediaInfo) == 158272);
static_assert(offsetof(tagMediaInfo, szMediaPath) == 0 && offsetof(tagMediaInfo, dDuration) == 8200);
// Source values.
static_assert(
    offsetof(tagMediaInfo, video.width) == 8216 && offsetof(tagMediaInfo, video.height) == 8220 &&
    offsetof(tagMediaInfo, video.dFrameRate) == 8224 && offsetof(tagMediaInfo, video.nBitsDepth) == 8248 &&
    offsetof(tagMediaInfo, video.bIsVBR) == 8264 && offsetof(tagMediaInfo, losslessVideo.width) == 8272 &&
    offsetof(tagMediaInfo, losslessVideo.height) == 8276 &&
    offsetof(tagMediaInfo, losslessVideo.dFrameRate) == 8280 &&
    offsetof(tagMediaInfo, audio.nSampleRate) == 8328 && offsetof(tagMediaInfo, audio.nChannels) == 8332 &&
    offsetof(tagMediaInfo, audio.nBitsPerSample) == 8336 && offsetof(tagMediaInfo, audio.nBitrate) == 8340);
// Selected streams and the encode parameters with their output size.
static_assert(offsetof(tagMediaInfo, nSelectedVideoStreamID) == 8388 &&
              offsetof(tagMediaInfo, nSelectedSubtitle) == 8392 &&
              offsetof(tagMediaInfo, nSelectedAudioStreamID) == 8452 &&
              offsetof(tagMediaInfo, encodeParam) == 8512 &&
              offsetof(tagMediaInfo, encodeParam.video.nWidth) == 8516 &&
              offsetof(tagMediaInfo, encodeParam.video.nHeight) == 8520);
// Edits.
static_assert(offsetof(tagMediaInfo, cropRect.left) == 83196 &&
              offsetof(tagMediaInfo, cropRect.top) == 83200 &&
              offsetof(tagMediaInfo, cropRect.right) == 83204 &&
              offsetof(tagMediaInfo, cropRect.bottom) == 83208 && offsetof(tagMediaInfo, effect) == 83212 &&
              offsetof(tagMediaInfo, effect.nVolume) == 83212 &&
              offsetof(tagMediaInfo, effect.nBrightness) == 83216 &&
              offsetof(tagMediaInfo, effect.nContrast) == 83220 &&
              offsetof(tagMediaInfo, effect.nSaturation) == 83224 &&
              offsetof(tagMediaInfo, effect.dwOption) == 83228 &&
              offsetof(tagMediaInfo, effect.bAutoEnhance) == 83232 &&
              offsetof(tagMediaInfo, effect.szEffectGuid) == 83236 &&
              offsetof(tagMediaInfo, effect.nDeinterlace) == 83492 &&
              offsetof(tagMediaInfo, rotation.dwFlipFlag) == 83496 &&
              offsetof(tagMediaInfo, rotation.nFlipAngle) == 83500 &&
              offsetof(tagMediaInfo, rotation.bReserved) == 83504);
static_assert(offsetof(tagMediaInfo, bAudioLossless) == 104465 &&
              offsetof(tagMediaInfo, bVideoLossless) == 104466 &&
              offsetof(tagMediaInfo, bKeepOriginalAudio) == 104476 &&
              offsetof(tagMediaInfo, szReplaceAudioPath) == 104480);
// Ours: the watermark and subtitle blocks and the stream table sit in room
// the fixed offsets leave free.
static_assert(offsetof(tagMediaInfo, watermark) == 83512 && offsetof(tagMediaInfo, subtitle) == 92356 &&
              offsetof(tagMediaInfo, subtitle) + sizeof(tagExternalSubtitle) <= 104465 &&
              offsetof(tagMediaInfo, streams) == 112672);

} // namespace Pelliform
