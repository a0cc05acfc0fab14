#include "Pelliform/MediaRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace Pelliform;

// The layout is pinned by static_asserts in MediaRecords.h and the
// four-character codes are Quillon's; these are the records' own behaviours.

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
