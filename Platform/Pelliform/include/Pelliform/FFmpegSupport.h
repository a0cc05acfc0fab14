#pragma once

// RAII owners for FFmpeg's C handles and the one way the media layers open
// media: openLocalInput. Internal to the media layers (Pelliform and the
// layers built on it); no raw FFmpeg handle leaves them.

#include "Pelliform/OpenLimits.h"

#include "Host/Result.h"

#include <QString>

#include <memory>
#include <optional>

extern "C" {
struct AVFormatContext;
struct AVStream;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;
}

namespace Pelliform {

// Closes an input opened by openLocalInput, with the file under it.
struct FormatContextClose
{
    void operator()(AVFormatContext* ctx) const;
};
struct CodecContextFree
{
    void operator()(AVCodecContext* ctx) const;
};
// An output (muxing) context: its file is closed when it was opened.
struct OutputContextClose
{
    void operator()(AVFormatContext* ctx) const;
};
struct FrameFree
{
    void operator()(AVFrame* frame) const;
};
struct PacketFree
{
    void operator()(AVPacket* packet) const;
};
struct SwsFree
{
    void operator()(SwsContext* ctx) const;
};
struct SwrFree
{
    void operator()(SwrContext* ctx) const;
};

using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextClose>;
using OutputContextPtr = std::unique_ptr<AVFormatContext, OutputContextClose>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFree>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;

FramePtr makeFrame();
PacketPtr makePacket();

// The largest picture (width x height) any decoder of the layer accepts.
constexpr long long kMaxPixels = 100'000'000;

// Opens a local media file and reads its stream information; the only place
// the media layers open media. Whatever the file holds, it cannot make FFmpeg
// open anything else:
//  - only a regular file is opened (a pipe or device is refused without
//    blocking on it);
//  - only formats that read nothing but the file itself are accepted, so a
//    playlist, a list of files or a movie pointing at other files is refused
//    with the name of its format;
//  - any other file or protocol a demuxer asks for is refused.
// `limits` bounds the opening in time and lets the caller cancel it.
Host::Result<FormatContextPtr> openLocalInput(const QString& path, const OpenLimits& limits = {});

// Opens a decoder for stream index `stream` of an opened input (threads
// limited to `threads`, 0 = FFmpeg's choice).
Host::Result<CodecContextPtr> openDecoder(AVFormatContext* input, int stream, int threads = 0);

// FFmpeg's text for an error code.
QString errorText(int averror);

// True when every stream carries its own non-zero container identifier (MPEG
// stream ids, MP4 track ids, transport stream PIDs); AVI and Matroska get
// none from FFmpeg, so their streams go by position instead.
bool hasDistinctStreamIds(const AVFormatContext* input);

// Degrees clockwise (0, 90, 180 or 270) of the stream's display matrix, as
// ffmpeg's own autorotation reads it; 0 for a degenerate matrix, empty when
// the stream has none.
std::optional<int> displayMatrixRotation(const AVStream* stream);

// Degrees clockwise snapped to the nearest quarter turn (0, 90, 180, 270).
int snapToQuarterTurns(double clockwise);

} // namespace Pelliform
