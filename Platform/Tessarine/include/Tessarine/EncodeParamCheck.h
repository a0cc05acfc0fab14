#pragma once

// The conversion engine's checks of an encode-parameter record: which of its
// values are "automatic" (taken from the source), whether the source's
// streams can be copied unconverted into an output, and whether a record
// holds values the engine can encode. Plain functions on caller-owned
// records; reentrant.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace Pelliform {
struct tagEncodeParamEx;
struct tagMediaInfo;
} // namespace Pelliform

namespace Tessarine {

// Flags of the record's encAutoFlag: the value is taken from the source.
enum EncParamAutoFlag : uint32_t {
    kAutoResolution = 2,
    kAutoFrameRate = 4,
    kAutoVideoBitrate = 8,
    kAutoSampleRate = 16,
    kAutoChannels = 32,
    kAutoAudioBitrate = 64,
};

// Whether every bit of `param` (one of the flags above) is set in `mask`;
// false for param 0.
bool IsAutomaticOfMask(uint32_t mask, uint32_t param);
// The same for a record's encAutoFlag; false for a null record.
bool IsAutomaticOfEncParam(const Pelliform::tagEncodeParamEx* param, uint32_t flag);
// Sets or clears the flag in the record's encAutoFlag; a null record is
// ignored.
void SetAutomaticOfEncParam(Pelliform::tagEncodeParamEx* param, uint32_t flag, bool automatic);

// Bits of OY_ReadLossParams' answer.
constexpr uint32_t kVideoLossless = 0x01;  // low byte: the video stream can be copied
constexpr uint32_t kAudioLossless = 0x100; // next byte: the audio stream can be copied

// Whether the source's selected streams can be copied unconverted into the
// output named `outputName` (a format's name without blanks, lower case;
// empty: an output that never copies) that writes the codecs of the two
// lists, given the record `wanted` whose values the copy must keep (picture
// size and rate, sample rate and channels, as in the source). With
// `useAutoMatchFourCC`, a source codec matches its output code under another
// name ("avc1" is "H264") and the record's codec code is set to the output's
// code when a stream can be copied. A null record or source gives 0.
uint32_t OY_ReadLossParams(Pelliform::tagEncodeParamEx* wanted, const QStringList& audioEncList,
                           const QStringList& videoEncList, const QString& outputName,
                           const Pelliform::tagMediaInfo* source, bool useAutoMatchFourCC);

// Bits of OY_CheckEncodeParam's answer.
constexpr uint32_t kVideoParamValid = 0x01;  // low byte
constexpr uint32_t kAudioParamValid = 0x100; // high byte

// Whether the engine can encode the record's video and audio values: a known
// codec and picture size, rate and bit rate within the encoders' limits;
// sample rate, channels (1, 2 or 6) and bit rate likewise. A switched-off
// part is valid. A null record gives 0.
uint32_t OY_CheckEncodeParam(const Pelliform::tagEncodeParamEx* param);

} // namespace Tessarine
