#pragma once

// What one conversion writes, decided from an item's parameter record before
// anything is opened: codecs, muxer, picture size and shape, rates, and the
// DVD-Video limits. Internal to Tessarine. A plain value; any thread.

#include "Host/Result.h"

#include <QString>

#include <cstdint>

namespace Pelliform {
struct tagEncodeParamEx;
}

namespace Tessarine {

// DVD-Video limits the parameter record leaves to the converter.
namespace DvdRules {
// Program stream mux rate of DVD-Video, bits per second.
constexpr int64_t kMuxRate = 10'080'000;
// Video buffering verifier size of MPEG-2 main profile at main level.
constexpr int kVbvBufferBits = 1'835'008;
constexpr int kMaxGopNtsc = 18;
constexpr int kMaxGopPal = 15;
constexpr int kAudioBitrate = 320'000;
constexpr int kAudioSampleRate = 48'000;
constexpr int kPackBytes = 2048;
// Each 2,048-byte pack spends a pack header (14 bytes) and a PES header
// (at most 19 bytes with both time stamps) on the payload, and every VOBU
// (at most about 0.5 s) starts with one navigation pack.
constexpr int64_t kPackOverheadBytes = 14 + 19;
constexpr int64_t kNavPackBitsPerSecond = 2 * kPackBytes * 8;
// Peak video rate: what the mux rate leaves after the packing overhead, the
// navigation packs and the MP2 track, rounded down to 100 kbit/s. The
// parameter record caps the peak at 9.8 Mbit/s, which together with
// 320 kbit/s audio would overrun the 10.08 Mbit/s mux rate; this limit
// replaces that cap.
constexpr int kMaxVideoBitrate =
    int(((kMuxRate * (kPackBytes - kPackOverheadBytes) / kPackBytes - kNavPackBitsPerSecond - kAudioBitrate) /
         100'000) *
        100'000);
static_assert(kMaxVideoBitrate + kAudioBitrate < kMuxRate);
} // namespace DvdRules

struct OutputProfile
{
    enum class Kind { Dvd, H264Mov, H264Mp4, Mp3 };
    // How the picture fills the output frame.
    enum class Fit {
        Stretch, // fill the frame, shape not kept
        Inside,  // keep the shape, pad with black (letterbox / pillarbox)
        Cover,   // keep the shape, fill the frame and cut the overhang (pan & scan)
    };

    Kind kind = Kind::Dvd;
    QString muxer; // libavformat name: "dvd", "mov", "mp4", "mp3"

    bool hasVideo = true;
    QString videoEncoder; // "mpeg2video", "libx264"
    int width = 0;        // 0: from the source (as shown, after crop and rotation), made even
    int height = 0;
    int frameRateNum = 0; // 0: the first source's rate
    int frameRateDen = 1;
    int64_t videoBitrate = 0; // bits per second; 0: the encoder's choice
    int64_t maxVideoBitrate = 0;
    int vbvBufferBits = 0; // 0: the encoder's choice
    int gopSize = 0;       // 0: the encoder's choice
    // Display aspect of the frame; 0/0: square pixels. DVD only.
    int displayAspectNum = 0;
    int displayAspectDen = 0;
    // The DVD block's resize style 0 and 1 name no aspect: the output takes
    // the one of 4:3 and 16:9 nearest the (first) source.
    bool aspectFromSource = false;
    bool forceStretch = false; // resize style 0: fill the frame whatever the item's model
    bool interlacedSequence = false;

    bool hasAudio = true;
    QString audioEncoder; // "mp2", "aac", "libmp3lame"
    int sampleRate = 48'000;
    int channels = 2;
    int64_t audioBitrate = 0;
    // A source without sound gets a silent track (DVD titles always carry one).
    bool silentAudioWhenMissing = false;

    // Error domain "Tessarine". `forMp3` is the MP3 entry, which writes MP3
    // whatever the container code says.
    static Host::Result<OutputProfile> fromEncodeParam(const Pelliform::tagEncodeParamEx& param, bool forMp3);

    // The fit for an item's resize model (0 full screen, 1 original, 2 16:9,
    // 3 4:3, 4 letterbox, 5 pan & scan).
    Fit fitForModel(int imageResizeModel) const;
};

} // namespace Tessarine
