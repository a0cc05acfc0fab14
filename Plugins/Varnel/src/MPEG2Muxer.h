#pragma once

// The transport-stream writer behind a media-file handle: one video and one
// audio track multiplexed by libavformat into an MPEG-2 transport stream.
// Used by one thread at a time.

#include "Varnel/Varnel.h"

#include <string>

struct AVFormatContext;
struct AVStream;

namespace Varnel {

constexpr uint32_t kMuxerTag = VarnelFourCC("VMux");

// UTF-32 to UTF-8: code points above U+10FFFF become U+FFFD; surrogates are
// written as three bytes like any other code point below U+10000.
std::string utf8FromUtf32(const wchar_t* text);

class CMPEG2Muxer
{
public:
    static constexpr size_t kMaxPathBytes = 1023;
    static constexpr size_t kAudioCapacity = 102400;

    CMPEG2Muxer() = default;
    CMPEG2Muxer(const CMPEG2Muxer&) = delete;
    CMPEG2Muxer& operator=(const CMPEG2Muxer&) = delete;
    ~CMPEG2Muxer();

    // True when the file is open and its header written.
    bool CreateMediaFile(const wchar_t* path, const EncodeParam* param, const MuxParam* muxParam);
    // The length written, or 0.
    int WriteVideoPacket(const MEDIA_FRAME* frame);
    int WriteAudioPacket(const MEDIA_FRAME* frame);
    // Finishes and closes the file; safe to call more than once.
    void CloseMediaFile();
    void WriteVosData(unsigned char*, int) {}
    void WritezXPSData(unsigned char*, int, unsigned char*, int) {}

    uint32_t tag() const { return m_tag; }

private:
    int writePacket(AVStream* stream, const uint8_t* data, int length, int64_t timeStamp100ns,
                    size_t capacity);

    uint32_t m_tag = kMuxerTag;
    int m_status = 0; // last answer of the multiplexer or the file, 0 = fine
    AVFormatContext* m_format = nullptr;
    AVStream* m_video = nullptr;
    AVStream* m_audio = nullptr;
    bool m_headerWritten = false;
    size_t m_videoCapacity = 0; // width x height x 4 bytes
};

} // namespace Varnel
