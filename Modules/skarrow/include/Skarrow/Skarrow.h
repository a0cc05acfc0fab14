#pragma once

// Skarrow: copies the H.264 video of a DAV recording (an H.264 Annex B byte
// stream behind a recorder's own framing) into an MP4 file without
// re-encoding. A C ABI over libavformat/libavcodec for hosts outside this
// system; it links nothing of ours and logs nothing itself (FFmpeg's own
// av_log output follows whatever the host set process-wide).
//
// Threads: every function runs synchronously on the caller's thread and
// keeps no state between calls; separate calls may run on separate threads.
// Ownership: the library never keeps or frees what the caller passes.

#include <stdint.h>
#include <stdio.h>
#include <wchar.h>

#define SKARROW_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// Events (first callback argument).
#define SKARROW_EVENT_START 0xfff00001u    // parameter 0: header written, copying starts
#define SKARROW_EVENT_FINISHED 0xfff00002u // parameter 0: success, last event
#define SKARROW_EVENT_ERROR 0xfff00003u    // parameter: an error code below; last event
#define SKARROW_EVENT_PROGRESS 0xfff00004u // parameter: percent 0..100, sent on change

// Error codes (parameter of SKARROW_EVENT_ERROR).
#define SKARROW_ERROR_SOURCE_OPEN 0xfff10001u // source missing, unreadable, not a file, path too long
#define SKARROW_ERROR_DESTINATION_OPEN                                                                       \
    0xfff10002u // destination not writable, no regular file, path too long, same file as source,
                // or the finished MP4 could not be written whole or put in its place
#define SKARROW_ERROR_NO_STREAM 0xfff10003u      // no usable H.264 stream, or no packet
#define SKARROW_ERROR_CODEC_CONTEXT 0xfff10004u  // reserved: never sent (no codec context is opened)
#define SKARROW_ERROR_OUTPUT_CONTEXT 0xfff10005u // the MP4 muxer context cannot be made
#define SKARROW_ERROR_HEADER 0xfff10006u         // the MP4 header cannot be written

// Paths longer than this many UTF-8 bytes are refused (never shortened).
#define SKARROW_MAX_PATH_BYTES 2046

// Called on the caller's thread, before ConvertDavToMP4 returns. `reserved`
// is always 0; `context` is the pointer given to ConvertDavToMP4.
typedef void (*SkarrowCallback)(uint32_t event, uint32_t parameter, uint32_t reserved, void* context);

// Converts sourcePath to an MP4 file at destinationPath. Paths are
// zero-terminated UTF-32 (wchar_t is 4 bytes here); null reads as "".
// Frame rate: frameRateNum/frameRateDen when both are >= 1, otherwise the
// source's own rate (25/1 when the source gives none). Packet n gets the time
// stamp n x den/num seconds. callback may be null.
//
// Events, in order: START, PROGRESS (percent of the source's bytes, on each
// change; once more with 100 after the trailer), then FINISHED; or a single
// ERROR (two when neither file opens: SOURCE_OPEN, then DESTINATION_OPEN).
// Gives 1 on success, 0 on failure.
//
// The MP4 is written to a new file in the destination's folder and renamed
// over the destination only on success: a failure leaves an existing
// destination with its bytes and no new file behind. A destination that is
// a symbolic link keeps the link; its target is replaced. Neither file is
// opened in a way that can block: a FIFO, a folder or a device as source or
// destination is refused.
//
// Sources accepted: what FFmpeg reads as a raw H.264 stream. When that fails,
// the first SPS-PPS-slice sequence within the first 2 MiB (FindSPSPPSStart) is
// taken as the start of the stream and opening is tried once more from there;
// the bytes before it are skipped. FFmpeg's "dhav" demuxer (DHAV-framed
// recordings; it also claims any *.dav file no other demuxer recognises) is
// accepted when it finds exactly one video stream and that stream is H.264:
// its video packets are copied and other streams ignored; other DHAV
// recordings are no usable stream. When it finds no stream at all (a *.dav
// file without DHAV chunks), that counts as a failed open and the search
// above runs.
SKARROW_EXPORT int ConvertDavToMP4(const wchar_t* sourcePath, const wchar_t* destinationPath,
                                   int32_t frameRateNum, int32_t frameRateDen, SkarrowCallback callback,
                                   void* context);

#ifdef __cplusplus
} // extern "C"

// The two helpers keep C++ symbol names, which carry their argument types.

// Reads up to 2 MiB from the stream's current position and looks for the
// first start code (00 00 01 or 00 00 00 01) of an SPS that is directly
// followed by a PPS and then, after any other units, by a slice (type 1 or 5).
// Gives its offset relative to the position at the call, or -1 (also for
// fewer than 7 bytes or a null stream). The stream position afterwards is
// the one at the call when the stream can seek.
SKARROW_EXPORT int64_t FindSPSPPSStart(FILE* stream);

// Builds H.264 extra data from a packet: every SPS and PPS unit found after a
// 00 00 01 start code is written to `output` as 00 00 00 01 + the unit (its
// trailing zero bytes dropped); the first other unit after both an SPS and a
// PPS were written ends the scan; start codes within the last 4 bytes are not
// looked at. `output` must hold length + 1 bytes; writes never go past that,
// and a unit that would not fit ends the scan. `written` receives the byte
// count. Gives the position where the scan stopped.
SKARROW_EXPORT int32_t ParseExtraData(const uint8_t* packet, int32_t length, uint8_t* output,
                                      int32_t& written);
#endif
