// The edit record: a title's edits as plain values and back onto a reloaded
// media item.

#include "BrennowCode/OY_MediaItem+PJDocument.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using Pelliform::OY_MediaItem;
using Pelliform::OY_MediaItemRef;
namespace Edit = OY_MediaItemPJDocument;

namespace {

// The path and length are the only facts given. The length matters to the trim tests, because a
// trim over the whole media runs from 0 to it.
OY_MediaItemRef makeItem(double seconds = 100)
{
    auto info = std::make_unique<Pelliform::tagMediaInfo>();
    Pelliform::writeText(info->szMediaPath, QStringLiteral("/media/clip.mp4"));
    info->dDuration = seconds;
    return OY_MediaItem::initWithMediaInfo(info.get());
}

// Takes the block's in-memory bytes, so the result is exactly sizeof(Block) long and suits only
// plain structs without pointers or owning members. QByteArray makes its own copy, so the block
// may change or go afterwards.
template <class Block> QByteArray bytesOf(const Block& block)
{
    return QByteArray(reinterpret_cast<const char*>(&block), sizeof(Block));
}

} // namespace

// Writes a source item's edits to a dictionary and applies that to a second, unedited item. Each
// value set here differs from the others, so a value landing in the wrong field shows up.
TEST(EditRecord, RoundTripsEveryWrittenEdit)
{
    const OY_MediaItemRef source = makeItem();
    source->setThumbnailPath(QStringLiteral("/thumbs/clip.png"));
    source->rotation()->dwFlipFlag = 2;
    source->rotation()->nFlipAngle = 270;
    *source->cropRect() = {10, 20, 700, 460};
    source->setImageResizeModel(4);
    // 50.25 is exact in a float and 1234.5678 is not, so the pair shows both a lossless and a
    // rounded trip.
    source->addTrimSectionStart(50.25, 10);
    source->addTrimSectionStart(1234.5678, 3);
    source->externalSubtitlePathArray().append(QStringLiteral("/subs/a.srt"));

    const Host::Dictionary dict = Edit::videoEditDict(*source);
    EXPECT_EQ(dict.string("path"), QStringLiteral("/media/clip.mp4"));
    // This entry carries the path, despite its key; readers of the record must not expect a number
    // here.
    EXPECT_EQ(dict.string("mediaLength"), QStringLiteral("/media/clip.mp4"));
    EXPECT_EQ(dict.string("thumbnail"), QStringLiteral("/thumbs/clip.png"));
    EXPECT_EQ(dict.integer("videoCropRectbottom"), 460);
    const Host::Array trims = dict.array("trimArry");
    ASSERT_EQ(trims.count(), 2);
    // Trim bounds are stored as single-precision values, which is why the second section comes
    // back rounded below.
    EXPECT_TRUE(Host::isFloat(trims.dictionaryAt(1).value("trimLeft")));

    const OY_MediaItemRef target = makeItem();
    Edit::setVideoEditDict(*target, dict);
    EXPECT_EQ(target->rotation()->dwFlipFlag, 2u);
    EXPECT_EQ(target->rotation()->nFlipAngle, 270);
    EXPECT_EQ(target->cropRect()->left, 10);
    EXPECT_EQ(target->cropRect()->top, 20);
    EXPECT_EQ(target->cropRect()->right, 700);
    EXPECT_EQ(target->cropRect()->bottom, 460);
    EXPECT_EQ(target->imageResizeModel(), 4);
    EXPECT_EQ(target->externalSubtitlePathArray().values(), (QVariantList{QStringLiteral("/subs/a.srt")}));

    // Both sections, in order; bounds kept at float precision only.
    ASSERT_EQ(target->trimSections().size(), 2);
    EXPECT_EQ(target->trimSections()[0]->start(), double(50.25f));
    // The record keeps start and end, not start and length. Each is rounded to float by itself, so
    // the length read back is the difference of two rounded numbers and need not be exactly 3.
    const float start = 1234.5678f;
    const float end = float(1234.5678 + 3);
    EXPECT_EQ(target->trimSections()[1]->start(), double(start));
    EXPECT_EQ(target->trimSections()[1]->length(), double(end) - double(start));
    // Guards against the bounds being stored as doubles: floats near 1234 are about 0.00012 apart,
    // so the exact value cannot survive.
    EXPECT_NE(target->trimSections()[1]->start(), 1234.5678);
}

// Three inputs must stay distinct: no trim entry keeps the present sections, an empty list resets
// them to one section over the whole media, and a null array or dictionary does nothing.
TEST(EditRecord, TrimsAbsentEmptyOrGiven)
{
    const OY_MediaItemRef item = makeItem(80);
    // One section from 5 to 10 of 80 seconds, so keeping it (length 5) and resetting it (length
    // 80) give different answers.
    item->addTrimSectionStart(5, 5);

    Edit::setVideoEditDict(*item, Host::Dictionary::fromVariantMap({{"zoomType", 0}}));
    ASSERT_EQ(item->trimSections().size(), 1); // no "trimArry": trims stay
    EXPECT_DOUBLE_EQ(item->trimLength(), 5);

    Edit::setVideoEditDict(*item, Host::Dictionary::fromVariantMap({{"trimArry", QVariantList{}}}));
    ASSERT_EQ(item->trimSections().size(), 1); // empty: the whole media
    EXPECT_DOUBLE_EQ(item->trimBegin(), 0);
    EXPECT_DOUBLE_EQ(item->trimLength(), 80);

    Edit::setTrimDicts(*item, Host::Array()); // null: nothing
    Edit::setVideoEditDict(*item, Host::Dictionary());
    EXPECT_DOUBLE_EQ(item->trimLength(), 80);
}

// Sets the same effect both ways with conflicting values. The stored block must win whole:
// brightness ends as 33, not -20, and contrast as the block's 0, not 7.
TEST(EditRecord, StoredBlocksWinOverSingleEntries)
{
    Pelliform::tagEffectData effect{};
    effect.nVolume = 150;
    effect.nBrightness = 33;
    effect.nDeinterlace = 3;
    // This item serves only to produce a filled watermark block; its text must turn up on the
    // other item.
    const OY_MediaItemRef marked = makeItem();
    marked->setEnableWatermark(true);
    marked->setWatermarkText(QStringLiteral("mark"));
    const Pelliform::tagWatermarkEffect watermark = *marked->watermarkEffect();

    const OY_MediaItemRef item = makeItem();
    Host::Dictionary dict = Host::Dictionary::make();
    dict.setValue("brightness", -20);
    dict.setValue("contrast", 7);
    dict.setValue("effectData", bytesOf(effect));
    dict.setValue("watermarkEffect", bytesOf(watermark));
    Edit::setVideoEditDict(*item, dict);
    EXPECT_EQ(std::memcmp(item->effect(), &effect, sizeof(effect)), 0);
    EXPECT_EQ(item->watermarkText(), QStringLiteral("mark"));

    // Single entries alone land at their places in the block.
    const OY_MediaItemRef plain = makeItem();
    // With no block in the dictionary, the single entries are used. The keys must be spelled
    // exactly as here, including the one for deinterlacing.
    Edit::setVideoEditDict(*plain, Host::Dictionary::fromVariantMap({{"brightness", -20},
                                                                     {"contrast", 7},
                                                                     {"saturation", 9},
                                                                     {"volume", 180},
                                                                     {"deinteriacing", 2}}));
    EXPECT_EQ(plain->effect()->nBrightness, -20);
    EXPECT_EQ(plain->effect()->nContrast, 7);
    EXPECT_EQ(plain->effect()->nSaturation, 9);
    EXPECT_EQ(plain->effect()->nVolume, 180);
    EXPECT_EQ(plain->effect()->nDeinterlace, 2);

    // A block of any other size is ignored.
    const Pelliform::tagExternalSubtitle before = *plain->externalSubtitle();
    // Both blocks have the wrong length: 100 bytes for the subtitle and 200 for the effect.
    // Neither may be copied in part, so the subtitle bytes stay equal and brightness stays -20
    // instead of becoming 33.
    Edit::setVideoEditDict(*plain,
                           Host::Dictionary::fromVariantMap({{"externalSubtitle", QByteArray(100, '\xff')},
                                                             {"effectData", bytesOf(effect).left(200)}}));
    EXPECT_EQ(std::memcmp(plain->externalSubtitle(), &before, sizeof(before)), 0);
    EXPECT_EQ(plain->effect()->nBrightness, -20);
}
