/*
 * Turns one parameter record into a finished output description, or an error that names the code
 * it cannot serve. fromEncodeParam picks a branch from the MP3 flag, then the container code, and
 * a setter for that branch fills a default profile. For a disc the order inside the setter
 * matters: the norm settles size and rate, then the sound rate is chosen, and the video limit is
 * worked out from what the sound leaves. Nothing is shared between calls, and fitForModel reads
 * only the finished value.
 */
#include "OutputProfile.h"
#include "TessarineErrors.h"

#include "Pelliform/MediaRecords.h"

#include "Quillon/QuillonUtilities.h"

#include <algorithm>
#include <cmath>

namespace Tessarine {

namespace {

constexpr int kBadParameters = 1;

// The rates the block holds as doubles, as exact fractions where they are
// the NTSC family.
void setFrameRate(OutputProfile& p, double fps)
{
    // Written as !(fps > 0) so that NaN is caught along with zero and negatives. 0/1 stands for
    // the first source's rate.
    if (!(fps > 0) || fps > 240) {
        p.frameRateNum = 0;
        p.frameRateDen = 1;
        return;
    }
    // 23.976 lies within 0.005 of 24000/1001 and becomes that fraction. A plain 24 is 0.024 away,
    // so it falls through to the whole-number test below.
    for (int base : {24, 30, 60}) {
        const double ntsc = base * 1000.0 / 1001.0;
        if (std::abs(fps - ntsc) < 0.005) {
            p.frameRateNum = base * 1000;
            p.frameRateDen = 1001;
            return;
        }
    }
    if (std::abs(fps - std::round(fps)) < 0.0005) {
        p.frameRateNum = int(std::lround(fps));
        p.frameRateDen = 1;
        return;
    }
    // Three decimals are kept and the fraction is not reduced: 12.5 becomes 12500/1000.
    p.frameRateNum = int(std::lround(fps * 1000));
    p.frameRateDen = 1000;
}

int clampedChannels(int channels)
{
    // Zero, negative and surround counts all become stereo.
    return channels == 1 ? 1 : 2;
}

void setDvd(OutputProfile& p, const Pelliform::tagEncodeParamEx& param)
{
    using namespace DvdRules;
    const auto& v = param.video;
    p.kind = OutputProfile::Kind::Dvd;
    p.muxer = QStringLiteral("dvd");
    p.videoEncoder = QStringLiteral("mpeg2video");
    // The norm decides size and rate; a block with PAL's height or rate but
    // no norm still means PAL.
    const bool pal =
        v.dwNorm == 1 || (v.dwNorm != 2 && (v.nHeight == 576 || std::abs(v.dFrameRate - 25) < 0.01));
    p.width = 720;
    p.height = pal ? 576 : 480;
    p.frameRateNum = pal ? 25 : 30000;
    p.frameRateDen = pal ? 1 : 1001;
    p.gopSize = pal ? kMaxGopPal : kMaxGopNtsc;
    p.vbvBufferBits = kVbvBufferBits;

    // NTSC players must play AC-3 (or LPCM), MPEG audio is optional there;
    // PAL players play MP2. MP2 DVD-Video allows up to 384 kbit/s; 320
    // kbit/s or the block's lower rate.
    p.hasAudio = true;
    p.silentAudioWhenMissing = true;
    p.sampleRate = kAudioSampleRate;
    p.channels = 2;
    const int64_t asked = v.nBitrate > 0 ? v.nBitrate : 5'000'000;
    if (pal) {
        p.audioEncoder = QStringLiteral("mp2");
        p.audioBitrate = kMp2Bitrate;
        // Rates under 64 kbit/s, 0 included, keep the 320 kbit/s default. The NTSC branch does not
        // read the block's audio rate.
        if (param.audio.nBitrate >= 64'000 && param.audio.nBitrate < kMp2Bitrate)
            p.audioBitrate = param.audio.nBitrate;
    } else {
        p.audioEncoder = QStringLiteral("ac3");
        p.audioBitrate = ac3Bitrate(asked);
    }

    // Needs the final audioBitrate, so it must stay below the choice of sound encoder.
    const int64_t cap = maxVideoBitrate(p.audioBitrate);
    p.maxVideoBitrate = v.nMaxBitrate > 0 ? std::min<int64_t>(v.nMaxBitrate, cap) : cap;
    p.videoBitrate = std::clamp<int64_t>(asked, 1'000'000, cap);
    // A block whose peak is below its average would contradict itself: 6 Mbit/s average with a 4
    // Mbit/s peak gets its peak raised to 6.
    p.maxVideoBitrate = std::max(p.maxVideoBitrate, p.videoBitrate);
    p.interlacedSequence = true;
    // 2 and 3 are the titles' 16:9 and 4:3. 0 (pre-movies, menu movies) are
    // pictures made for the frame: stretched to fill it, aspect of the
    // source. 1 ("as the source") keeps the source's shape in the nearest
    // aspect.
    switch (v.nResizeStyle) {
    case 2:
        p.displayAspectNum = 16;
        p.displayAspectDen = 9;
        break;
    case 3:
        p.displayAspectNum = 4;
        p.displayAspectDen = 3;
        break;
    case 0:
        p.forceStretch = true;
        p.aspectFromSource = true;
        break;
    // Unknown styles land here with 1. The display aspect stays 0/0 until the source is known.
    default:
        p.aspectFromSource = true;
        break;
    }
}

void setH264(OutputProfile& p, const Pelliform::tagEncodeParamEx& param, bool mp4)
{
    const auto& v = param.video;
    p.kind = mp4 ? OutputProfile::Kind::H264Mp4 : OutputProfile::Kind::H264Mov;
    p.muxer = mp4 ? QStringLiteral("mp4") : QStringLiteral("mov");
    p.hasVideo = !param.bVideoDisable;
    p.videoEncoder = QStringLiteral("libx264");
    // Clearing the lowest bit makes the size even, so 1081 becomes 1080. A size of 1 becomes 0,
    // which means the source's size.
    p.width = v.nWidth > 0 ? std::min(v.nWidth, 8192) & ~1 : 0;
    p.height = v.nHeight > 0 ? std::min(v.nHeight, 8192) & ~1 : 0;
    setFrameRate(p, v.dFrameRate);
    p.videoBitrate = v.nBitrate > 0 ? v.nBitrate : 0;
    // Style 0 as for a disc: a movie sized to its picture's shape (a menu
    // frame's title movie) is filled, not padded by a rounding's pixel.
    p.forceStretch = v.nResizeStyle == 0;
    // Without a real peak above a set average, both limits stay 0 and the encoder decides.
    if (v.nMaxBitrate > v.nBitrate && p.videoBitrate > 0) {
        p.maxVideoBitrate = v.nMaxBitrate;
        // Two seconds at the peak rate, so 8 Mbit/s gives 16,000,000 bits. The doubling is done in
        // 64 bits, and the cap takes hold from 50 Mbit/s.
        p.vbvBufferBits = int(std::min<int64_t>(2LL * v.nMaxBitrate, 100'000'000));
    }
    p.hasAudio = !param.bAudioDisable;
    p.audioEncoder = QStringLiteral("aac");
    p.sampleRate = param.audio.nSampleRate;
    p.channels = clampedChannels(param.audio.nChannels);
    p.audioBitrate = param.audio.nBitrate > 0 ? std::min(param.audio.nBitrate, 512'000) : 0;
}

void setMp3(OutputProfile& p, const Pelliform::tagEncodeParamEx& param)
{
    // The record's audio switch is not read: an MP3 without sound would have nothing in it.
    p.kind = OutputProfile::Kind::Mp3;
    p.muxer = QStringLiteral("mp3");
    p.hasVideo = false;
    p.hasAudio = true;
    p.audioEncoder = QStringLiteral("libmp3lame");
    p.sampleRate = param.audio.nSampleRate > 0 ? param.audio.nSampleRate : 48'000;
    p.channels = clampedChannels(param.audio.nChannels);
    // 320 kbit/s is the top rate of MPEG-1 Layer III, used as both the limit and the default.
    p.audioBitrate = param.audio.nBitrate > 0 ? std::min(param.audio.nBitrate, 320'000) : 320'000;
}

} // namespace

namespace DvdRules {

int ac3Bitrate(int64_t videoBitrate)
{
    // The bounds are inclusive: exactly 4 Mbit/s still gets 192 kbit/s, while setDvd's default of
    // 5 Mbit/s gets 256.
    if (videoBitrate <= 4'000'000)
        return 192'000;
    if (videoBitrate <= 6'000'000)
        return 256'000;
    if (videoBitrate <= 8'000'000)
        return 384'000;
    return 448'000;
}

int64_t maxVideoBitrate(int64_t audioBitrate)
{
    // Multiplying before dividing keeps the share exact: 9,830,400 * 2015 / 2048 = 9,672,000. Less
    // 65,536 for the VOBU packs and 256,000 of sound, 9,350,464 is left, which rounds down to
    // 9,300,000.
    const int64_t room =
        kMuxRate * (kPackBytes - kPackOverheadBytes) / kPackBytes - kVobuPacksBitsPerSecond - audioBitrate;
    return std::min<int64_t>(kMaxVideoBitrate, room / 100'000 * 100'000);
}

} // namespace DvdRules

Host::Result<OutputProfile> OutputProfile::fromEncodeParam(const Pelliform::tagEncodeParamEx& param,
                                                           bool forMp3)
{
    using Quillon::fourCC;
    OutputProfile p;
    if (forMp3) {
        setMp3(p, param);
        return p;
    }
    const uint32_t container = param.dwFourCC;
    const uint32_t video = param.video.dwFourCC;
    const uint32_t audio = param.audio.dwFourCC;
    // A record without a container code still means a disc if its video is mp2v; with other video
    // it ends in the error below. The codec codes of an mpg2 record are not checked.
    if (container == fourCC("mpg2") || (container == 0 && video == fourCC("mp2v"))) {
        setDvd(p, param);
    } else if (container == fourCC("MOV ") || container == fourCC("MP4 ") || container == fourCC("M4V ")) {
        // A codec is checked only when its track is switched on. Video must name its codec, while
        // an audio code of 0 passes as AAC.
        if (!param.bVideoDisable && video != fourCC("H264") && video != fourCC("avc1"))
            return Host::makeError(
                kDomain, kBadParameters,
                QStringLiteral("video codec %1 is not written into %2")
                    .arg(Quillon::FourCCToString(video), Quillon::FourCCToString(container)));
        if (!param.bAudioDisable && audio != fourCC("AAC ") && audio != 0)
            return Host::makeError(
                kDomain, kBadParameters,
                QStringLiteral("audio codec %1 is not written into %2")
                    .arg(Quillon::FourCCToString(audio), Quillon::FourCCToString(container)));
        setH264(p, param, container != fourCC("MOV "));
        // Has to follow setH264, which derives both flags from the record's switches.
        if (!p.hasVideo && !p.hasAudio)
            return Host::makeError(kDomain, kBadParameters,
                                   QStringLiteral("both video and audio are switched off"));
    } else if (container == fourCC("MP3 ")) {
        setMp3(p, param);
    } else {
        return Host::makeError(
            kDomain, kBadParameters,
            QStringLiteral("unsupported output container \"%1\"").arg(Quillon::FourCCToString(container)));
    }
    return p;
}

OutputProfile::Fit OutputProfile::fitForModel(int imageResizeModel) const
{
    // The profile's own stretch wins over the item's model. Models 1 to 4 and unknown numbers all
    // end as Inside.
    if (forceStretch || imageResizeModel == 0)
        return Fit::Stretch;
    if (imageResizeModel == 5)
        return Fit::Cover;
    return Fit::Inside;
}

} // namespace Tessarine
