#include "Pelliform/MediaRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace Pelliform;

namespace {

// The byte at an offset of a record, as another program reading the record
// by offsets sees it.
template <class T> uint8_t byteAt(const T& record, size_t offset)
{
    uint8_t byte = 0;
    std::memcpy(&byte, reinterpret_cast<const uint8_t*>(&record) + offset, 1);
    return byte;
}

template <class T> int32_t int32At(const T& record, size_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&record) + offset, sizeof(value));
    return value;
}

} // namespace

// The layout itself is pinned by static_asserts in MediaRecords.h; this reads
// fields back at raw offsets the way the engine and the panels do.
TEST(MediaRecordsTest, FieldsSitAtTheirByteOffsets)
{
    auto info = std::make_unique<tagMediaInfo>();
    EXPECT_EQ(sizeof(*info), 158272u);
    info->video.width = 1920;
    info->video.height = 1080;
    info->encodeParam.video.nWidth = 720;
    info->encodeParam.audio.nSampleRate = 48000;
    info->encodeParam.bVideoDisable = 1;
    info->cropRect.bottom = 576;
    info->effect.nVolume = 150;
    info->effect.nDeinterlace = 3;
    info->rotation.nFlipAngle = 90;
    info->bKeepOriginalAudio = 7;

    EXPECT_EQ(int32At(*info, 8216), 1920);
    EXPECT_EQ(int32At(*info, 8220), 1080);
    EXPECT_EQ(int32At(*info, 8516), 720);
    EXPECT_EQ(int32At(*info, 8512 + 6252), 48000);
    EXPECT_EQ(int32At(*info, 8512 + 12496), 1);
    EXPECT_EQ(int32At(*info, 83208), 576);
    EXPECT_EQ(int32At(*info, 83212), 150);
    EXPECT_EQ(int32At(*info, 83492), 3);
    EXPECT_EQ(int32At(*info, 83500), 90);
    EXPECT_EQ(byteAt(*info, 104476), 7);
}

TEST(MediaRecordsTest, FourCCBytesAreInMemoryOrder)
{
    tagEncodeParamEx param{};
    param.video.dwFourCC = Quillon::fourCC("mp2v");
    param.audio.dwFourCC = Quillon::StringToFourCC(QStringLiteral("AAC"));
    param.dwFourCC = Quillon::fourCC("MOV ");

    const char expectVideo[] = {'m', 'p', '2', 'v'};
    const char expectAudio[] = {'A', 'A', 'C', ' '};
    const char expectContainer[] = {'M', 'O', 'V', ' '};
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&param) + 0, expectVideo, 4), 0);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&param) + 6248, expectAudio, 4), 0);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&param) + 12504, expectContainer, 4), 0);
    EXPECT_EQ(byteAt(param, 6251), 0x20);
    EXPECT_EQ(byteAt(param, 12507), 0x20);
}

TEST(MediaRecordsTest, TextFieldsAreBoundedAndReplacedWhole)
{
    tagEffectData effect{};
    // Longer than the 64-character field: cut, terminated, neighbours intact.
    effect.nDeinterlace = 4;
    writeText(effect.szEffectGuid, QString(100, QLatin1Char('g')));
    EXPECT_EQ(readText(effect.szEffectGuid), QString(63, QLatin1Char('g')));
    EXPECT_EQ(effect.nDeinterlace, 4);

    // A shorter text leaves no stale characters behind.
    writeText(effect.szEffectGuid, QStringLiteral("ab"));
    EXPECT_EQ(readText(effect.szEffectGuid), QStringLiteral("ab"));
    for (size_t i = 2; i < 64; ++i)
        ASSERT_EQ(effect.szEffectGuid[i], 0u) << i;

    // A field without terminator (from a file) reads up to its end only.
    std::fill(std::begin(effect.szEffectGuid), std::end(effect.szEffectGuid), U'x');
    EXPECT_EQ(readText(effect.szEffectGuid).size(), 64);

    // Characters beyond the Basic Multilingual Plane take one UTF-32 unit.
    tagWatermarkEffect watermark{};
    writeText(watermark.textItem.szText, QStringLiteral("Ü 😀"));
    EXPECT_EQ(watermark.textItem.szText[2], char32_t(0x1F600));
    EXPECT_EQ(readText(watermark.textItem.szText), QStringLiteral("Ü 😀"));

    tagExternalSubtitle subtitle{};
    writeLatin1(subtitle.szCharacterEncoding, QStringLiteral("windows-1252"));
    EXPECT_EQ(readLatin1(subtitle.szCharacterEncoding), QStringLiteral("windows-1252"));
}

TEST(MediaRecordsTest, SanitizeDropsPointersAndBoundsCounts)
{
    auto info = std::make_unique<tagMediaInfo>();
    std::memset(static_cast<void*>(info.get()), 0xA5, sizeof(*info));
    info->nVideoStreamCount = 1000;
    info->nAudioStreamCount = -3;
    info->nSubPicStreamCount = 1000;
    info->nImageResizeModel = 9;
    info->sanitize();

    EXPECT_EQ(info->encodeParam.metaDataInfo.imagedata, 0u);
    EXPECT_EQ(info->encodeParam.metaDataInfo.fnRelease, 0u);
    EXPECT_EQ(info->nVideoStreamCount, tagMediaInfo::kMaxVideoStreams);
    EXPECT_EQ(info->nAudioStreamCount, 0);
    EXPECT_EQ(info->nVideoStreamCount + info->nAudioStreamCount + info->nSubPicStreamCount,
              tagMediaInfo::kMaxStreams);
    EXPECT_EQ(info->nImageResizeModel, 1);
    // Everything else is left as read.
    EXPECT_EQ(info->encodeParam.metaDataInfo.contentRating, int32_t(0xA5A5A5A5));

    info->clear();
    const auto zeros = std::make_unique<tagMediaInfo>();
    EXPECT_EQ(std::memcmp(info.get(), zeros.get(), sizeof(tagMediaInfo)), 0);
}

TEST(MediaRecordsTest, EditDefaultsAreNeutral)
{
    auto info = std::make_unique<tagMediaInfo>();
    info->video.width = 640;
    info->video.height = 360;
    info->effect.nBrightness = 20;
    info->resetEditDefaults();

    EXPECT_EQ(info->dwEditDefaults, tagMediaInfo::kEditDefaultsMark);
    EXPECT_EQ(info->cropRect.right, 640);
    EXPECT_EQ(info->cropRect.bottom, 360);
    EXPECT_EQ(info->effect.nVolume, 100);
    EXPECT_EQ(info->effect.nBrightness, 0);
    EXPECT_EQ(info->watermark.bEnable, 0);
    EXPECT_EQ(info->watermark.nOpacity, 100);
    EXPECT_EQ(info->subtitle.nPathIndexInArray, -1);
    EXPECT_FLOAT_EQ(info->subtitle.fVerticalPosPercent, 1.0f);
    EXPECT_EQ(info->nImageResizeModel, 1);
    EXPECT_NE(info->bKeepOriginalAudio, 0);
}
