/*
 * Exercises the encode rules on one generated clip, first through a real conversion and then
 * through the stream-copy decision. Both tests get their item from mp4Item(). The first adjusts
 * the item's parameter record, converts the item and has ffprobe read the result back. The second
 * asks isMediaItemLossless() before and after an edit, and each time reads the flags and width
 * then found in the item.
 */
#include "BrennowCode/OY_MediaItem+EncodeRules.h"

#include "Pelliform/OY_MediaItem.h"

#include "Tessarine/EncFormatMgr.h"
#include "Tessarine/MediaConverter.h"

#include "Quillon/QuillonUtilities.h"

#include "fixtures/MediaFixtures.h"
#include "fixtures/MediaItems.h"
#include "support/OutsideReaders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace OY_MediaItemExtended;
using Pelliform::OY_MediaItem;
using Pelliform::OY_MediaItemRef;
using Quillon::fourCC;

namespace {

// An 854x480 NTSC-rate H.264 / AAC file as the media library loads it, to be
// written as MP4 with every value automatic.
OY_MediaItemRef mp4Item()
{
    MediaFixtures::VideoSpec spec;
    spec.width = 854;
    spec.height = 480;
    spec.frameRate = QStringLiteral("30000/1001");
    spec.sampleRate = 44100;
    const QString path = MediaFixtures::video(spec);
    OY_MediaItemRef item = MediaItems::itemFor(path);
    // A function that returns a value cannot use ASSERT_*, so a failed load goes back as null and
    // the ASSERT_TRUE in each test stops there.
    if (!item)
        return nullptr;
    // p refers to the record the item hands out, so the assignments below need no storing back.
    Pelliform::tagEncodeParamEx& p = *item->encodeParam();
    p.video.dwFourCC = fourCC("H264");
    p.video.nResizeStyle = 1;
    p.video.nInterpolation = 0;
    p.audio.dwFourCC = fourCC("AAC ");
    p.dwFourCC = fourCC("MP4 ");
    p.encAutoFlag = 0x7e;
    setFormatId(item.get(), Tessarine::EncFormatMgr::kMP4);
    setCanTryLossless(item.get(), true);
    return item;
}

} // namespace

TEST(EncodeRulesConversion, AdjustedRecordConverts)
{
    OY_MediaItemRef item = mp4Item();
    ASSERT_TRUE(item);
    autoAdjustEncodeParam(item.get(), 0x7e);
    const Pelliform::tagEncodeParamEx& p = *item->encodeParam();
    // 852 is the largest multiple of four not above 854 (4 x 213); 480 is already one and stays.
    EXPECT_EQ(p.video.nWidth, 852);
    EXPECT_EQ(p.video.nHeight, 480);
    // 30000/1001 is about 29.97003, so a stored 29.97 passes and a rounded 30 fails.
    EXPECT_NEAR(p.video.dFrameRate, 30000.0 / 1001.0, 0.001);
    EXPECT_GT(p.video.nBitrate, 1'900'000);
    EXPECT_LT(p.video.nBitrate, 2'000'000);

    const QString output =
        TestEnvironment::makeScratchDir(QStringLiteral("rules")) + QStringLiteral("/out.mp4");
    Tessarine::ConvertControl control;
    const auto converted = Tessarine::MediaConverter::convert(*item, output, control, {});
    ASSERT_TRUE(converted.ok()) << converted.error().message.toStdString();

    const QJsonObject probe = OutsideReaders::ffprobe(output);
    const QJsonObject video = OutsideReaders::firstStream(probe, QStringLiteral("video"));
    EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    EXPECT_EQ(OutsideReaders::number(video, QStringLiteral("width")), 852);
    EXPECT_EQ(OutsideReaders::number(video, QStringLiteral("height")), 480);
    // Compared as text, so the exact fraction must survive; a close value such as 2997/100 would
    // fail.
    EXPECT_EQ(video.value(QStringLiteral("r_frame_rate")).toString(), QStringLiteral("30000/1001"));
    const QJsonObject audio = OutsideReaders::firstStream(probe, QStringLiteral("audio"));
    EXPECT_EQ(audio.value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
    EXPECT_EQ(OutsideReaders::number(audio, QStringLiteral("sample_rate")), 44100);
    EXPECT_EQ(OutsideReaders::number(audio, QStringLiteral("channels")), 2);
}

// The probed codes ("avc1", "mp4a") are the MP4 output's own codecs: an
// untouched file is copied, an edited one is not.
TEST(EncodeRulesConversion, StreamCopyOfAProbedFile)
{
    OY_MediaItemRef item = mp4Item();
    ASSERT_TRUE(item);
    EXPECT_TRUE(isMediaItemLossless(item.get()));
    EXPECT_EQ(item->mediaInfo()->bVideoLossless, 1);
    EXPECT_EQ(item->mediaInfo()->bAudioLossless, 1);
    EXPECT_EQ(item->encodeParam()->video.nWidth, 854);

    item->setEnableWatermark(true);
    // Ask again after the edit before reading the flags: with this second call both are expected
    // to be cleared and the width to be 852 instead of 854.
    EXPECT_FALSE(isMediaItemLossless(item.get()));
    EXPECT_EQ(item->mediaInfo()->bVideoLossless, 0);
    EXPECT_EQ(item->mediaInfo()->bAudioLossless, 0);
    EXPECT_EQ(item->encodeParam()->video.nWidth, 852);
}
