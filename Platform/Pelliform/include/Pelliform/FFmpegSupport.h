#pragma once

// RAII owners for FFmpeg's C handles and the one way the media layers open
// media: openLocalInput. Internal to the media layers (Pelliform and the
// layers built on it); no raw FFmpeg handle leaves them.

#include "Pelliform/OpenLimits.h"

#include "Host/Result.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

extern "C" {
struct AVCodec;
struct AVDictionary;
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
// Opens title titleNumber (1-based) of a DVD-Video source (a VIDEO_TS folder
// or its parent, an ISO image, a mounted disc): its cells one after another
// as an MPEG program stream read through libdvdread, under the same limits.
// An encrypted source is refused, never decrypted.
Host::Result<FormatContextPtr> openDvdTitleInput(const QString& path, int titleNumber,
                                                 const OpenLimits& limits = {});

// Opens subtitle text held in memory (UTF-8, a whole file's worth) as an
// input of the srt, ass, webvtt or sami demuxer, and nothing else: any other
// format the text may look like is refused with its name, and the input
// reads no file and no protocol. `name` (the file the text came from) is used
// in messages and its extension guides the probe.
Host::Result<FormatContextPtr> openMemoryInput(const QByteArray& text, const QString& name,
                                               const OpenLimits& limits = {});

// Opens a decoder for stream index `stream` of an opened input (threads
// limited to `threads`, 0 = FFmpeg's choice).
Host::Result<CodecContextPtr> openDecoder(AVFormatContext* input, int stream, int threads = 0);

// ---- writing ----------------------------------------------------------------
// The one way the media layers set up an output: makeOutput(), then one
// addEncodedStream() / addCopiedStream() per stream, then startOutput().
// Errors have domain "Pelliform"; callers report them under their own.

// An opened encoder and the output stream it feeds (the stream belongs to
// the output context).
struct EncodedStream
{
    CodecContextPtr encoder;
    AVStream* stream = nullptr;
};

// A muxing context for the libavformat muxer `muxer` ("mov", "dvd", ...)
// that will write `path`; no file is opened yet.
Host::Result<OutputContextPtr> makeOutput(const QString& muxer, const QString& path);

// Sets up an encoder context before it is opened (sizes, rates, formats);
// `codec` is the encoder found, for its supported rates and formats.
using EncoderSetup = std::function<void(AVCodecContext& encoder, const AVCodec& codec)>;

// Finds the encoder named `encoderName`, makes its context, lets `setup`
// fill it, asks for global headers when the muxer wants them, opens it with
// `options` (may be null; entries the encoder did not take stay in it) and
// adds a stream to `output` carrying the encoder's parameters, time base
// and, for pictures, frame rate and pixel shape.
Host::Result<EncodedStream> addEncodedStream(AVFormatContext* output, const QString& encoderName,
                                             const EncoderSetup& setup, AVDictionary** options = nullptr);

// Adds a stream that takes `source`'s packets as they are: its codec
// parameters, time base and frame rate.
Host::Result<AVStream*> addCopiedStream(AVFormatContext* output, const AVStream* source);

// Opens the output's file for writing, through the file protocol only (a
// name with a colon is never read as a URL), and writes the header with
// `muxOptions` (may be null). After a failure output->pb tells whether the
// file was created.
Host::Result<void> startOutput(AVFormatContext* output, AVDictionary** muxOptions = nullptr);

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
