// Media item extensions: subtitle menus and their positions, file facts,
// resolutions and the picture of items without video.

#include "BrennowCode/NSMenu+Subtitle.h"
#include "BrennowCode/OY_MediaItem+EncodeRules.h"
#include "BrennowCode/OY_MediaItem+Extended.h"

#include "fixtures/MediaFixtures.h"
#include "support/TestEnvironment.h"

#include "Pelliform/HXMediaFileInfo.h"
#include "Tessarine/EncFormatMgr.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QMenu>

#include <memory>

using Pelliform::OY_MediaItem;
using Pelliform::OY_MediaItemRef;
namespace Ext = OY_MediaItemExtended;

namespace {

// The item gets only a path, a length of 100 s and a media type: no program and no streams. The
// path need not exist, and several tests pass one that is never created, so whatever they check
// must come from the path's text or from values set by hand.
OY_MediaItemRef fileItem(const QString& path, int mediaType = 0)
{
    auto info = std::make_unique<Pelliform::tagMediaInfo>();
    Pelliform::writeText(info->szMediaPath, path);
    info->dDuration = 100;
    return OY_MediaItem::initWithMediaInfo(info.get(), mediaType);
}

// An item whose program has the given number of subtitle streams and one
// video stream of the rate.
OY_MediaItemRef itemWithStreams(const QString& path, int subtitles, qint64 videoBitRate = 0)
{
    auto program = std::make_shared<Pelliform::HXProgramInfo>();
    auto video = std::make_shared<Pelliform::HXVideoStreamInfo>();
    video->ID = 1;
    video->width = 720;
    video->height = 480;
    video->frameRate = 25;
    video->bitRate = videoBitRate;
    video->mediaLength = 100;
    program->videoStreamInfos.append(video);
    for (int i = 0; i < subtitles; ++i) {
        auto sub = std::make_shared<Pelliform::HXSubPicStreamInfo>();
        sub->ID = 10 + i;
        sub->index = 1 + i;
        // Only the first subtitle stream has a language, so one item covers both an entry with the
        // language in brackets and a stream that has none to show.
        sub->language = i == 0 ? QStringLiteral("eng") : QString();
        program->subPicStreamInfos.append(sub);
    }
    // The same 100 s is set on stream, program and file, so an expected value does not depend on
    // which of the three a calculation reads.
    program->mediaLength = 100;
    auto file = std::make_shared<Pelliform::HXFileInfo>();
    file->mediaFilePath = path;
    file->mediaFileName = QFileInfo(path).fileName();
    file->mediaLength = 100;
    file->programInfos.append(program);
    return OY_MediaItem::initMediaItemWithProgramInfo(program, file);
}

struct MenuEntry
{
    QString title; // "-" for a separator
    QVariant data;
};

// Separators are kept as entries of their own, so an index into this list is also the position in
// the menu. The index checks below rely on that.
QList<MenuEntry> entriesOf(QMenu& menu)
{
    QList<MenuEntry> entries;
    for (QAction* action : menu.actions())
        entries.append(action->isSeparator() ? MenuEntry{"-", {}}
                                             : MenuEntry{action->text(), action->data()});
    return entries;
}

QStringList titlesOf(QMenu& menu)
{
    QStringList titles;
    for (const MenuEntry& e : entriesOf(menu))
        titles.append(e.title);
    return titles;
}

} // namespace

TEST(SubtitleMenu, FileWithLocalAndOtherSubtitleFiles)
{
    const OY_MediaItemRef item = fileItem("/videos/film.mp4");
    // A handle on the item's own array: what is appended through it is what the item reports
    // afterwards, with no setter call.
    Host::Array paths = item->externalSubtitlePathArray();
    for (const char* path : {"/videos/film.en.srt", "/videos/film.fr.srt", "/subs/film.de.srt"})
        paths.append(QString(path));
    EXPECT_EQ(Ext::externalSubtitleCountInTheSameDirOfMedia(item.get()), 2);

    QMenu menu;
    QObject target;
    QList<QVariant> picked;
    // The menu is laid out as two fixed entries, a separator, the files beside the media, a second
    // separator and the files from other folders. Two local files and one other therefore land at
    // positions 3, 4 and 6.
    NSMenuSubtitle::appendSubtitleList(
        &menu, &target, [&picked](QAction* a) { picked.append(a->data()); }, *item);
    EXPECT_EQ(titlesOf(menu), (QStringList{"No Subtitle", "Load Subtitle", "-", "film.en.srt", "film.fr.srt",
                                           "-", "film.de.srt"}));
    const QList<MenuEntry> entries = entriesOf(menu);
    EXPECT_EQ(entries[0].data, QVariant("No Subtitle"));
    EXPECT_EQ(entries[6].data, QVariant("/subs/film.de.srt"));
    // The title shows only the file name, while the action's data carries the full path. The
    // callback needs the data, since names alone can repeat.
    menu.actions()[6]->trigger();
    EXPECT_EQ(picked, (QList<QVariant>{"/subs/film.de.srt"}));
    for (QAction* action : menu.actions())
        EXPECT_TRUE(action->shortcut().isEmpty());

    // Menu positions and list positions, both ways.
    struct Case
    {
        int menu;
        int data;
    };
    // A file beside the media is shifted by 3, for two fixed entries and a separator. One from
    // another folder is shifted by 4 because of the second separator: 6 - 4 = 2.
    for (const Case& c : {Case{3, 0}, Case{4, 1}, Case{6, 2}}) {
        EXPECT_EQ(NSMenuSubtitleIndex::esMenuIndexToDataIndex(c.menu, *item), c.data) << c.menu;
        EXPECT_EQ(NSMenuSubtitleIndex::esDataIndexToMenuIndex(c.data, *item), c.menu) << c.data;
    }
    EXPECT_EQ(NSMenuSubtitleIndex::esDataIndexToMenuIndex(-1, *item), -1);
    // Position 0 gives 0, just as position 3 does, so a caller has to check for "No Subtitle"
    // before it converts.
    EXPECT_EQ(NSMenuSubtitleIndex::esMenuIndexToDataIndex(0, *item), 0);

    // The general index is a menu position, not a list index: 6 is stored as 2 and read back as 6.
    // Position 0 is stored as -1, meaning no file.
    Ext::setIndexOfSelectedGeneralSubtitle(item.get(), 6);
    EXPECT_EQ(item->externalSubtitlePathIndexInArray(), 2);
    EXPECT_EQ(Ext::indexOfSelectedGeneralSubtitle(item.get()), 6);
    EXPECT_EQ(Ext::subtitlePathAtIndex(item.get(), 4), QStringLiteral("/videos/film.fr.srt"));
    EXPECT_TRUE(Ext::subtitlePathAtIndex(item.get(), 9).isNull());
    Ext::setIndexOfSelectedGeneralSubtitle(item.get(), 0);
    EXPECT_EQ(item->externalSubtitlePathIndexInArray(), -1);
    EXPECT_EQ(Ext::indexOfSelectedGeneralSubtitle(item.get()), 0);
}

// The folder is added only where two files share a name. other.srt is alone with its name and
// stays short, although it lies in the same folder as one of the pair.
TEST(SubtitleMenu, FilesNamedAlikeShowTheirFolder)
{
    const OY_MediaItemRef item = fileItem("/videos/film.mp4");
    Host::Array paths = item->externalSubtitlePathArray();
    paths.append(QStringLiteral("/a/English/film.srt"));
    paths.append(QStringLiteral("/b/French/film.srt"));
    paths.append(QStringLiteral("/b/French/other.srt"));
    QMenu menu;
    NSMenuSubtitle::appendSubtitleList(&menu, nullptr, {}, *item);
    EXPECT_EQ(titlesOf(menu), (QStringList{"No Subtitle", "Load Subtitle", "-", "film.srt -- English",
                                           "film.srt -- French", "other.srt"}));
    // No file in the media's folder: positions past the separator map by 3.
    EXPECT_EQ(NSMenuSubtitleIndex::esMenuIndexToDataIndex(5, *item), 2);
    EXPECT_EQ(NSMenuSubtitleIndex::esDataIndexToMenuIndex(2, *item), 5);

    QMenu bare;
    // With no subtitle files there is no separator either, so the menu never ends in an empty
    // group.
    NSMenuSubtitle::appendSubtitleList(&bare, nullptr, {}, *fileItem("/videos/plain.mp4"));
    EXPECT_EQ(titlesOf(bare), (QStringList{"No Subtitle", "Load Subtitle"}));
}

TEST(SubtitleMenu, DiscTitlesAndStreamsChooseStreams)
{
    const OY_MediaItemRef disc = itemWithStreams("/dvd/VIDEO_TS/VTS_01_1.VOB", 2);
    // This type turns the menu over to the item's own streams. An entry's data is then a stream
    // index, with -1 for none, instead of a path.
    disc->mediaInfo()->nMediaType = 1;
    QMenu menu;
    NSMenuSubtitle::appendSubtitleList(&menu, nullptr, {}, *disc);
    const QList<MenuEntry> entries = entriesOf(menu);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].title, QStringLiteral("No Subtitle"));
    EXPECT_EQ(entries[0].data, QVariant(-1));
    EXPECT_EQ(entries[1].title, QStringLiteral("Subtitle 1 (eng)"));
    EXPECT_EQ(entries[2].data, QVariant(1));

    // For streams the menu position is the stream index plus one: 2 selects stream 1, and 0
    // selects -1. No separator comes in between, so the shift stays the same for each stream.
    Ext::setIndexOfSelectedGeneralSubtitle(disc.get(), 2);
    EXPECT_EQ(disc->indexOfSelectedSubtitle(), 1);
    EXPECT_EQ(Ext::indexOfSelectedGeneralSubtitle(disc.get()), 2);
    Ext::setIndexOfSelectedGeneralSubtitle(disc.get(), 0);
    EXPECT_EQ(disc->indexOfSelectedSubtitle(), -1);
    EXPECT_EQ(Ext::indexOfSelectedGeneralSubtitle(disc.get()), 0);
    EXPECT_FALSE(Ext::needLoadExternalSubtitleAction(disc.get()));
    EXPECT_TRUE(Ext::subtitlePathAtIndex(disc.get(), 1).isNull());

    // A file with a subtitle stream has no "Load Subtitle".
    const OY_MediaItemRef withStream = itemWithStreams("/videos/subbed.mkv", 1);
    EXPECT_EQ(Ext::generalSubtitleDescriptions(withStream.get()),
              (QStringList{"No Subtitle", "Subtitle 1 (eng)"}));
    EXPECT_EQ(Ext::externalSubtitleCountInTheSameDirOfMedia(withStream.get()), 0);
    // Compared letter for letter, so the spelling has to stay the same here and in the code that
    // returns it.
    EXPECT_EQ(Ext::subtitleGroupSperatorName(), QStringLiteral("Group Sperator"));
    // Media types the menu does not know give nothing.
    EXPECT_TRUE(Ext::generalSubtitleDescriptions(fileItem("/x.mp4", 5).get()).isEmpty());
}

TEST(MediaItemExtended, ResolutionsFollowTheSource)
{
    struct Case
    {
        int srcW, srcH, outW, outH;
        int expectW, expectH;
    };
    // The output takes the source's proportions, keeping one side: 1280 * 1080 / 1920 = 720 for
    // the first row, and 1000 * 1000 / 3000 = 333.3, cut to 333, for the third. A source height of
    // 0 is enough to leave the output alone, as the last row shows.
    const Case cases[] = {
        {1920, 1080, 1280, 1280, 1280, 720}, // wide or square output: height from width
        {1080, 1920, 720, 1280, 720, 1280},  // tall output: width from height
        {1000, 3000, 500, 1000, 333, 1000},  // truncated
        {0, 0, 1280, 720, 1280, 720},        // no source size: unchanged, no division by zero
        {1920, 0, 720, 1280, 720, 1280},
    };
    for (const Case& c : cases) {
        // A fresh item for each row, because the adjustment overwrites the output size it starts
        // from.
        const OY_MediaItemRef item = fileItem("/videos/vr.mp4");
        item->mediaInfo()->video.width = c.srcW;
        item->mediaInfo()->video.height = c.srcH;
        item->encodeParam()->video.nWidth = c.outW;
        item->encodeParam()->video.nHeight = c.outH;
        Ext::specialAdjustVRResolution(item.get());
        EXPECT_EQ(Ext::dstResolutionSize(item.get()), QSizeF(c.expectW, c.expectH)) << c.srcW << "x" << c.srcH;
    }
    const OY_MediaItemRef item = fileItem("/videos/a.mp4");
    item->mediaInfo()->video.width = 720;
    item->mediaInfo()->video.height = 576;
    EXPECT_EQ(Ext::srcResolution(item.get()), QStringLiteral("720*576"));
    // The 100.0 is the length set by fileItem, so a change there moves this value too. It comes to
    // about 75.35.
    EXPECT_DOUBLE_EQ(Ext::estimatedSizeForCreateDVDWithQuality(item.get(), 0), 100.0 * 6320 / 8388);
}

TEST(MediaItemExtended, SizeEstimatesFollowTheOutputFormat)
{
    // 100 s at MP4's base rate of 1280x720 at 25 frames: 5e8 bits of video.
    constexpr double kMB = 1 << 23;
    // Asked of the library instead of written out, so the two fallback rows only demand that the
    // same figure is passed on.
    const double library = [] {
        const OY_MediaItemRef plain = fileItem("/videos/size.mp4");
        return OY_MediaItem::estimateDiskSpaceWithMediaInfo(plain->mediaInfo(), plain->trimLength());
    }();
    struct Case
    {
        int formatId;
        double frameRate;
        int32_t sampleRate;
        int32_t channels;
        bool videoOff, audioOff;
        double megabytes;
        const char* text;
    };
    // Video bits grow with the frame rate, so 0 frames leaves only sound, and the 1500 row picks
    // the rate that gives exactly 1500 * kMB. Sound bits here are rate * channels * 16: 131,072 *
    // 2 * 16 = 4,194,304, half of kMB, hence 0.5.
    const Case cases[] = {
        {Tessarine::EncFormatMgr::kMP4, 25, 48'000, 2, false, false, (5e8 + 1'536'000) / kMB, "59.8 MB"},
        {Tessarine::EncFormatMgr::kMP4, 25, 48'000, 2, true, false, 1'536'000 / kMB, "183.1 KB"},
        {Tessarine::EncFormatMgr::kMP4, 25, 48'000, 2, true, true, 0, "0.0 KB"},
        {Tessarine::EncFormatMgr::kMP4, 0, 131'072, 2, false, false, 0.5, "500.0 KB"},
        {Tessarine::EncFormatMgr::kMP4, 0, 262'144, 2, false, false, 1, "1.0 MB"},
        {Tessarine::EncFormatMgr::kMP4, 1500 * kMB / 5e8 * 25, 0, 0, false, false, 1500, "1.5 GB"},
        // No base rate (sound-only MP3) or no format: the library's estimate.
        {Tessarine::EncFormatMgr::kMP3, 25, 48'000, 2, false, false, library, nullptr},
        {0, 25, 48'000, 2, false, false, library, nullptr},
    };
    for (const Case& c : cases) {
        const OY_MediaItemRef item = fileItem("/videos/size.mp4");
        OY_MediaItemExtended::setFormatId(item.get(), c.formatId);
        Pelliform::tagEncodeParamEx& p = *item->encodeParam();
        p.video.nWidth = 1280;
        p.video.nHeight = 720;
        p.video.dFrameRate = c.frameRate;
        p.audio.nSampleRate = c.sampleRate;
        p.audio.nChannels = c.channels;
        p.bVideoDisable = c.videoOff;
        p.bAudioDisable = c.audioOff;
        EXPECT_NEAR(Ext::estimatedSize(item.get()), c.megabytes, 1e-9) << c.formatId << " " << c.frameRate;
        // The text moves between units by 1000, not 1024: 0.5 reads as 500.0 KB and 1500 as 1.5
        // GB. The library rows have no text because their figure is not fixed here.
        if (c.text) {
            EXPECT_EQ(Ext::dstSize(item.get()), QString::fromLatin1(c.text)) << c.megabytes;
        }
    }
    EXPECT_EQ(Ext::estimatedSize(nullptr), 0);
}

TEST(MediaItemExtended, VRModeOnlyForTheHeadsetFormat)
{
    // None of the engine's outputs is the headset format: the mode is cleared.
    const OY_MediaItemRef item = fileItem("/videos/vr.mp4");
    OY_MediaItemExtended::setFormatId(item.get(), Tessarine::EncFormatMgr::kMP4);
    // Points into the item's own parameters, so the call's effect can be read through it. The
    // slots start as 7 and 8 so that the zeros afterwards must come from the call, and the 3 and 4
    // passed in must not be stored.
    int32_t* values = item->encodeParam()->video.VideoParamEx.video.m_h264ParamEx;
    values[4] = 7;
    values[5] = 8;
    Ext::setVRModeForConvert(item.get(), 3, 4);
    EXPECT_EQ(values[4], 0);
    EXPECT_EQ(values[5], 0);
    EXPECT_FALSE(Ext::shouldHandleVRSuffix(item.get()));
    EXPECT_FALSE(Ext::shouldHandleVRSuffix(nullptr));
    Ext::setVRModeForConvert(nullptr, 3, 4);
}

TEST(MediaItemExtended, FileFactsAndKeptValues)
{
    // The path is cut back to the VIDEO_TS folder only if it runs through one; otherwise it is
    // returned whole.
    EXPECT_EQ(Ext::getVideoTSFolder("/dvd/VIDEO_TS/VTS_01_1.VOB"), QStringLiteral("/dvd/VIDEO_TS"));
    EXPECT_EQ(Ext::getVideoTSFolder("/dvd/film.vob"), QStringLiteral("/dvd/film.vob"));

    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("facts"));
    ASSERT_TRUE(TestEnvironment::writeFile(dir + "/clip.mp4", QByteArray(1234, 'x')));
    EXPECT_EQ(Ext::getMediaSize(fileItem(dir + "/clip.mp4").get()), 1234);
    EXPECT_EQ(Ext::getFileSize(dir + "/missing.mp4"), 0);
    EXPECT_EQ(Ext::getMediaSize(fileItem(dir + "/missing.mp4", 7).get()), 0);
    // An image of a disc: the first video stream's rate over the length.
    const OY_MediaItemRef iso = itemWithStreams(dir + "/disc.iso", 0, 8'000'000);
    // Bits over the length, divided by 8 and scaled by 0.7: with 8,000,000 and 100 s this is
    // 70,000,000. disc.iso is never written, so the figure cannot come from the disk.
    EXPECT_EQ(Ext::getMediaSize(iso.get()), qint64(8'000'000 * iso->length() * 0.125 * 0.7));
    EXPECT_EQ(Ext::getMediaSize(fileItem(dir + "/noprogram.ISO").get()), 0);

    const Host::Dictionary streams = Ext::sourceMediaStreamInfo(iso.get());
    EXPECT_EQ(streams.integer("VideoStreamBitrate"), 8'000'000);
    // A stream that does not exist leaves its key out, so readers can tell it from a rate of 0.
    EXPECT_FALSE(streams.contains("AudioStreamBitrate"));

    const OY_MediaItemRef item = fileItem("/videos/a.mp4");
    EXPECT_FALSE(Ext::useSourceResolution(item.get()));
    Ext::setUseSourceResolution(item.get(), true);
    Ext::setQuickTimeProfileData(item.get(), QByteArray("profile"));
    EXPECT_TRUE(Ext::useSourceResolution(item.get()));
    EXPECT_FALSE(Ext::useCompressorNativeResolution(item.get()));
    EXPECT_EQ(Ext::quickTimeProfileData(item.get()), QByteArray("profile"));

    // No item reads as an empty one.
    EXPECT_EQ(Ext::getMediaSize(nullptr), 0);
    EXPECT_TRUE(Ext::srcResolution(nullptr).isEmpty());
    EXPECT_TRUE(Ext::generalSubtitleDescriptions(nullptr).isEmpty());
    Ext::setIndexOfSelectedGeneralSubtitle(nullptr, 1);
    Ext::specialAdjustVRResolution(nullptr);
    // Case is ignored: by character code "Banana" would sort ahead of "apple". Names that differ
    // only in case compare as equal, so the result cannot serve to tell two names apart.
    EXPECT_LT(stringSort("apple", "Banana"), 0);
    EXPECT_EQ(stringSort("ABC", "abc"), 0);
}

TEST(MediaItemExtended, ItemsWithoutVideoShowTheirCoverArt)
{
    MediaFixtures::ToneSpec spec;
    spec.extension = QStringLiteral("mp3");
    spec.coverWidth = 320;
    spec.coverHeight = 240;
    const QString song = MediaFixtures::tone(spec);
    ASSERT_FALSE(song.isEmpty());
    QString error;
    const Pelliform::HXFileInfoRef file = Pelliform::HXMediaFileInfo::probeFile(song, &error);
    ASSERT_TRUE(file) << error.toStdString();
    const OY_MediaItemRef item = OY_MediaItem::initMediaItemWithProgramInfo(file->programInfos.first(), file);
    // The cover must not make the song count as an item with video, or this test would no longer
    // reach the cover art case.
    ASSERT_FALSE(item->hasVideo());
    const QImage cover = Ext::getImageWithMediaItemAndSize(item.get(), QSizeF(160, 160));
    // The 320 x 240 cover is fitted into the 160 square with its proportions kept: 160 wide, 160 *
    // 240 / 320 = 120 high.
    EXPECT_EQ(cover.size(), QSize(160, 120));

    // A song without cover, and a video item (no snapshot here): no picture.
    spec.coverWidth = spec.coverHeight = 0;
    // The same spec with both cover sizes at 0, so the cover is the only difference between the
    // two songs.
    const Pelliform::HXFileInfoRef bare = Pelliform::HXMediaFileInfo::probeFile(MediaFixtures::tone(spec));
    ASSERT_TRUE(bare);
    EXPECT_TRUE(
        Ext::getImageWithMediaItemAndSize(
            OY_MediaItem::initMediaItemWithProgramInfo(bare->programInfos.first(), bare).get(), QSizeF(64, 64))
            .isNull());
    EXPECT_TRUE(Ext::getImageWithMediaItemAndSize(itemWithStreams("/v.mp4", 0).get(), QSizeF(64, 64)).isNull());
}
