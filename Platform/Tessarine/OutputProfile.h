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
// Program stream mux rate DVD-Video allows, bits per second.
constexpr int64_t kMaxMuxRate = 10'080'000;
constexpr int kPackBytes = 2048;
// The mux rate the packs are written at. FFmpeg's muxer advances the SCR by
// packet_size * 90000 / rate ticks per pack, truncated: at 10.08 Mbit/s 146
// ticks instead of 146.29, so the packs would really run at 10.10 Mbit/s.
// 9.8304 Mbit/s gives exactly 150 ticks; no faster rate up to 10.08 Mbit/s
// divides evenly.
constexpr int64_t kMuxRate = 9'830'400;
static_assert(int64_t(kPackBytes) * 8 * 90'000 % kMuxRate == 0 && kMuxRate <= kMaxMuxRate);
// Video buffering verifier size of MPEG-2 main profile at main level.
constexpr int kVbvBufferBits = 1'835'008;
// DVD-Video's peak video rate.
constexpr int kMaxVideoBitrate = 9'800'000;
constexpr int kMaxGopNtsc = 18;
constexpr int kMaxGopPal = 15;
constexpr int kMp2Bitrate = 320'000;
constexpr int kAudioSampleRate = 48'000;
// Each pack spends a pack header (14 bytes) and a PES header (at most 19
// bytes with both time stamps) on the payload; every VOBU (0.4 s at least)
// costs a navigation pack and at most one pack of padding before it.
constexpr int64_t kPackOverheadBytes = 14 + 19;
constexpr int64_t kVobuPacksBitsPerSecond = 4 * kPackBytes * 8;

// AC-3 rate for a title of the given video rate: more sound for the better
// qualities, from 192 to 448 kbit/s.
int ac3Bitrate(int64_t videoBitrate);
// Peak video rate that leaves room for the packing and a sound track of
// audioBitrate within the mux rate, rounded down to 100 kbit/s.
int64_t maxVideoBitrate(int64_t audioBitrate);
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
    QString audioEncoder; // "ac3", "mp2", "aac", "libmp3lame"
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
