/*
 * Judges encode settings before a conversion. OY_ReadLossParams compares the wanted output with
 * the source and tells which streams could be copied instead of encoded, while OY_CheckEncodeParam
 * tells which streams have values within the accepted ranges. Both answer with a mask holding one
 * bit for video and one for sound, and 0 also covers missing input. The remaining public functions
 * read and change the automatic flags of a settings record. No state is kept between calls.
 */
#include "Tessarine/EncodeParamCheck.h"

#include "Pelliform/MediaRecords.h"

#include "Quillon/QuillonUtilities.h"

#include <cmath>
#include <initializer_list>

namespace Tessarine {

namespace {

using Quillon::fourCC;

// Codes one codec goes by in the containers the media library reads; the
// first is the engine's own; 0 fills a row.
constexpr uint32_t kCodecFamilies[][6] = {
    {fourCC("H264"), fourCC("avc1"), fourCC("avc3"), fourCC("h264"), fourCC("x264"), fourCC("AVC1")},
    {fourCC("mp2v"), fourCC("MPG2"), fourCC("mpg2")},
    {fourCC("AAC "), fourCC("mp4a"), fourCC("aac ")},
    {fourCC("MP3 "), fourCC(".mp3"), fourCC("mp3 ")},
    {fourCC("AC3 "), fourCC("ac-3"), fourCC("AC-3")},
    {fourCC("MP2A"), fourCC(".mp2")},
};

// Two codes match when they are equal or stand in the same row. H264 and avc1 share the first row
// and match; MP2A and mp4a stand in different rows and do not.
bool sameCodec(uint32_t a, uint32_t b)
{
    if (a == b)
        return true;
    for (const auto& family : kCodecFamilies) {
        bool hasA = false;
        bool hasB = false;
        for (uint32_t code : family) {
            // The zeros at the end of a short row are padding and must not be compared as codes.
            if (code == 0)
                break;
            hasA = hasA || code == a;
            hasB = hasB || code == b;
        }
        if (hasA && hasB)
            return true;
    }
    return false;
}

// The output code the source codec is written under, or 0 when the output
// writes no such codec.
uint32_t matchingCode(uint32_t source, const QStringList& encList, bool autoMatch)
{
    if (source == 0)
        return 0;
    // List order decides, since the first match wins. The list's own code is returned, not the
    // source's: with autoMatch, a source of avc1 against a list holding H264 gives H264; without
    // it the same pair gives 0.
    for (const QString& text : encList) {
        const uint32_t code = Quillon::StringToFourCC(text);
        if (code == source || (autoMatch && sameCodec(code, source)))
            return code;
    }
    return 0;
}

bool isOneOf(uint32_t code, std::initializer_list<uint32_t> codes)
{
    for (uint32_t c : codes) {
        if (c == code)
            return true;
    }
    return false;
}

bool videoValid(const Pelliform::VideoParam& v)
{
    if (!isOneOf(v.dwFourCC, {fourCC("mp2v"), fourCC("H264"), fourCC("avc1")}))
        return false;
    // Both ends count, so 16 and 8192 pass. A bit rate of 0 passes too, while a NaN or infinite
    // frame rate is turned down.
    const auto inSize = [](int32_t n) { return n >= 16 && n <= 8192; };
    return inSize(v.nWidth) && inSize(v.nHeight) && std::isfinite(v.dFrameRate) && v.dFrameRate > 0 &&
           v.dFrameRate <= 240 && v.nBitrate >= 0;
}

bool audioValid(const Pelliform::AudioParam& a)
{
    if (!isOneOf(a.dwFourCC, {fourCC("AAC "), fourCC("MP2A"), fourCC("AC3 "), fourCC("MP3 ")}))
        return false;
    static constexpr int32_t kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    bool rateOk = false;
    for (int32_t rate : kRates)
        rateOk = rateOk || rate == a.nSampleRate;
    return rateOk && (a.nChannels == 1 || a.nChannels == 2 || a.nChannels == 6) && a.nBitrate >= 0 &&
           a.nBitrate <= 640'000;
}

} // namespace

// Every bit of param must be set in mask: with mask 6, param 2 is true and param 3 is false. A
// param of 0 asks for nothing and gives false.
bool IsAutomaticOfMask(uint32_t mask, uint32_t param)
{
    return param != 0 && (mask & param) == param;
}

bool IsAutomaticOfEncParam(const Pelliform::tagEncodeParamEx* param, uint32_t flag)
{
    return param && IsAutomaticOfMask(param->encAutoFlag, flag);
}

void SetAutomaticOfEncParam(Pelliform::tagEncodeParamEx* param, uint32_t flag, bool automatic)
{
    if (!param)
        return;
    if (automatic)
        param->encAutoFlag |= flag;
    else
        param->encAutoFlag &= ~flag;
}

uint32_t OY_ReadLossParams(Pelliform::tagEncodeParamEx* wanted, const QStringList& audioEncList,
                           const QStringList& videoEncList, const QString& outputName,
                           const Pelliform::tagMediaInfo* source, bool useAutoMatchFourCC)
{
    if (!wanted || !source || outputName.isEmpty())
        return 0;
    uint32_t verdict = 0;

    // A copied stream keeps its picture and sound as they are, so the record
    // must ask for exactly those.
    const Pelliform::tagVideoInfo& coded = source->losslessVideo;
    // The tolerance of 0.01 lets 29.97 match 30000/1001 but keeps 29.97 apart from 30, and 23.976
    // apart from 24.
    const uint32_t videoCode = matchingCode(coded.dwFourCC, videoEncList, useAutoMatchFourCC);
    if (videoCode != 0 && source->bHasVideo && !source->bIsPicture && !wanted->bVideoDisable &&
        wanted->video.nWidth == coded.width && wanted->video.nHeight == coded.height &&
        coded.dFrameRate > 0 && std::abs(wanted->video.dFrameRate - coded.dFrameRate) < 0.01) {
        verdict |= kVideoLossless;
        // The record is changed only when the stream qualifies and matching is automatic; it then
        // carries the output's code for the codec.
        if (useAutoMatchFourCC)
            wanted->video.dwFourCC = videoCode;
    }

    // Replaced sound is not the source's stream.
    const Pelliform::tagAudioInfo& sound = source->audio;
    const uint32_t audioCode = matchingCode(sound.dwFourCC, audioEncList, useAutoMatchFourCC);
    if (audioCode != 0 && source->bHasAudio && source->bKeepOriginalAudio && !wanted->bAudioDisable &&
        wanted->audio.nSampleRate == sound.nSampleRate && wanted->audio.nChannels == sound.nChannels) {
        verdict |= kAudioLossless;
        if (useAutoMatchFourCC)
            wanted->audio.dwFourCC = audioCode;
    }
    return verdict;
}

uint32_t OY_CheckEncodeParam(const Pelliform::tagEncodeParamEx* param)
{
    if (!param)
        return 0;
    uint32_t valid = 0;
    // A disabled stream counts as valid whatever its values are, so a record with both streams
    // disabled gets both bits.
    if (param->bVideoDisable || videoValid(param->video))
        valid |= kVideoParamValid;
    if (param->bAudioDisable || audioValid(param->audio))
        valid |= kAudioParamValid;
    return valid;
}

} // namespace Tessarine
