/*
 * Tests the media item, an editable object around a tagMediaInfo block: setters and getters are
 * checked against the fields of that block, and blocks are compared byte for byte. makeProgram,
 * makeFile and makeItem build a 60-second film in memory, so no real media is needed. The tests
 * start with items made from a program or a copied block, then edit trims, children, stream and
 * subtitle choices, paths and the watermark. The archive tests use makeRichItem, which fills the
 * block with a pattern, and end with archives that must be refused.
 */
#include "Pelliform/OY_MediaItem.h"

#include "Host/KeyedArchiver.h"
#include "Host/PropertyList.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cstring>
#include <functional>
#include <type_traits>
#include <limits>

using namespace Pelliform;

namespace {

// The index is the low four bits of the ID: 0x80 and 0x81 give 0 and 1, and 0x1E0 gives 0. The
// video stream and the first audio stream therefore share index 0, so the tests tell streams apart
// by ID.
template <class T> std::shared_ptr<T> stream(int id)
{
    auto s = std::make_shared<T>();
    s->ID = id;
    s->index = id & 0xf;
    return s;
}

// A film with one video stream, two audio streams and two subtitle streams,
// as a probe describes it.
HXProgramInfoRef makeProgram(int rotation = 0)
{
    auto program = std::make_shared<HXProgramInfo>();
    program->ID = 1;
    program->bitRate = 4400000;
    program->mediaLength = 60;

    auto video = stream<HXVideoStreamInfo>(0x1E0);
    video->fourCC = Quillon::fourCC("avc1");
    video->codecName = QStringLiteral("h264");
    // DiskSpaceEstimate counts on these rates: 4,000,000 here plus 192,000 for one audio stream.
    video->bitRate = 4000000;
    video->width = 1280;
    video->height = 720;
    video->frameRate = 30000.0 / 1001;
    // Width and height stay as stored, 1280 by 720, whatever the rotation. Swapping them for a
    // quarter turn is left to the item.
    video->rotation = rotation;
    video->pixelFormat = QStringLiteral("yuv420p");
    program->videoStreamInfos = {video};

    for (int i = 0; i < 2; ++i) {
        auto audio = stream<HXAudioStreamInfo>(0x80 + i);
        audio->fourCC = Quillon::fourCC("mp4a");
        audio->codecName = QStringLiteral("aac");
        audio->bitRate = 192000;
        audio->sampleRate = 48000;
        audio->channels = 2;
        // Different languages let a test see that the second stream is still the second after a
        // block was copied.
        audio->language = i == 0 ? QStringLiteral("eng") : QStringLiteral("fra");
        program->audioStreamInfos.append(audio);
    }
    for (int i = 0; i < 2; ++i) {
        auto subtitle = stream<HXSubPicStreamInfo>(0x20 + i);
        subtitle->codecName = QStringLiteral("dvd_subtitle");
        program->subPicStreamInfos.append(subtitle);
    }
    return program;
}

HXFileInfoRef makeFile(const HXProgramInfoRef& program, const QString& path, bool picture = false)
{
    auto file = std::make_shared<HXFileInfo>();
    file->mediaFilePath = path;
    // Takes the part after the last slash: "/media/Holiday.mp4" gives "Holiday.mp4".
    file->mediaFileName = path.section(QLatin1Char('/'), -1);
    file->containerFourCC = Quillon::fourCC("mp4 ");
    file->fileSize = 33000000;
    file->bitrate = 4400000;
    // A picture has no length of its own, so the item has to supply one.
    file->mediaLength = picture ? 0 : 60;
    file->isPicture = picture;
    file->programInfos = {program};
    return file;
}

// Each call builds a new program, so two items share no streams and a change to one can't show up
// in the other.
OY_MediaItemRef makeItem()
{
    const HXProgramInfoRef program = makeProgram();
    return OY_MediaItem::initMediaItemWithProgramInfo(
        program, makeFile(program, QStringLiteral("/media/Holiday.mp4")));
}

// Fills a byte range with a pattern that differs from neighbouring ranges.
void fillPattern(void* data, size_t size, uint8_t seed)
{
    // The value is cut to 8 bits, and since 31 is odd it runs through 256 different bytes before
    // it repeats. Seed 3 gives 3, 34, 65 and so on, so a byte that is lost or moved by a few
    // places shows in a comparison.
    auto* bytes = static_cast<uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 31);
}

} // namespace

TEST(MediaItemTest, ItemFromProgramDescribesTheSource)
{
    const OY_MediaItemRef item = makeItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->mediaPath(), QStringLiteral("/media/Holiday.mp4"));
    EXPECT_EQ(item->displayName(), QStringLiteral("Holiday"));
    EXPECT_EQ(item->dstTitle(), QStringLiteral("Holiday"));
    // Until an output name is set, dstTitle falls back to the display name, which is the file name
    // without its extension.
    item->setDstName(QStringLiteral("Summer"));
    EXPECT_EQ(item->dstTitle(), QStringLiteral("Summer"));
    EXPECT_EQ(item->mediaType(), 0);
    EXPECT_DOUBLE_EQ(item->length(), 60);
    EXPECT_TRUE(item->hasVideo());
    EXPECT_TRUE(item->hasAudio());
    EXPECT_EQ(item->width(), 1280);
    EXPECT_EQ(item->videoInfo()->height, 720);
    EXPECT_EQ(item->mediaFileInfo()->bitrate, 4400000);

    const tagMediaInfo* info = item->mediaInfo();
    EXPECT_DOUBLE_EQ(info->dDuration, 60);
    EXPECT_DOUBLE_EQ(info->video.dFrameRate, 30000.0 / 1001);
    // The block describes decoded pictures and not the source's "avc1". YV12 has 8 bits of
    // brightness per pixel and two colour planes at a quarter of the size: 8 + 2 + 2 = 12 bits.
    EXPECT_EQ(info->video.dwCompression, Quillon::fourCC("YV12"));
    EXPECT_EQ(info->video.nBitsDepth, 12);
    EXPECT_EQ(info->audio.nSampleRate, 48000);
    // makeProgram sets no sample depth, so the 16 does not come from there.
    EXPECT_EQ(info->audio.nBitsPerSample, 16);
    // The block stores the chosen streams by ID, not by position. The first video and audio
    // streams are chosen from the start, while no subtitle is, which reads as -1.
    EXPECT_EQ(info->nSelectedVideoStreamID, 0x1E0);
    EXPECT_EQ(info->nSelectedAudioStreamID, 0x80);
    EXPECT_EQ(item->indexOfSelectedSubtitle(), -1);

    // Encode parameters start as the source; edits start neutral.
    const tagEncodeParamEx* param = item->encodeParam();
    EXPECT_EQ(param->video.nWidth, 1280);
    EXPECT_EQ(param->video.nHeight, 720);
    EXPECT_EQ(param->video.nResizeStyle, 1);
    EXPECT_EQ(param->audio.nChannels, 2);
    EXPECT_EQ(param->bVideoDisable, 0);
    EXPECT_EQ(param->bAudioDisable, 0);
    // The crop starts as the whole picture, so its right and bottom edges equal the width and
    // height.
    EXPECT_EQ(item->cropRect()->right, 1280);
    EXPECT_EQ(item->cropRect()->bottom, 720);
    EXPECT_EQ(item->effect()->nVolume, 100);
    EXPECT_EQ(item->imageResizeModel(), 1);
    EXPECT_FALSE(item->enableWatermark());
    EXPECT_EQ(item->externalSubtitlePathIndexInArray(), -1);
}

// What a source looks like decides what the item is.
TEST(MediaItemTest, SourceKindsTable)
{
    // Turned phone video: the item shows the upright picture.
    {
        const HXProgramInfoRef program = makeProgram(90);
        // A null file is accepted. The path is then empty, and the item keeps the very program
        // object it was given, as the last check in this block shows. The lossless part of the
        // block keeps the stored width of 1280 while the item reports 720.
        const OY_MediaItemRef item = OY_MediaItem::initMediaItemWithProgramInfo(program, nullptr);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->width(), 720);
        EXPECT_EQ(item->height(), 1280);
        EXPECT_EQ(item->mediaInfo()->losslessVideo.width, 1280);
        EXPECT_EQ(item->mediaPath(), QString());
        EXPECT_EQ(item->ProgramInfo(), program);
    }
    // Music with cover art: no video, so the output has none either.
    {
        // Copying the program copies its pointers, so both programs still share the stream
        // objects. The video stream is copied as well before its flag is set, which leaves the
        // first program as it was.
        auto program = std::make_shared<HXProgramInfo>(*makeProgram());
        auto cover = std::make_shared<HXVideoStreamInfo>(*program->videoStreamInfos.first());
        cover->isAttachedPicture = true;
        program->videoStreamInfos = {cover};
        const OY_MediaItemRef item = OY_MediaItem::initMediaItemWithProgramInfo(
            program, makeFile(program, QStringLiteral("/m/song.mp3")));
        EXPECT_FALSE(item->hasVideo());
        EXPECT_TRUE(item->hasAudio());
        // With the cover as its sole video stream, the item turns video off for the output and has
        // no selected video ID.
        EXPECT_EQ(item->encodeParam()->bVideoDisable, 1);
        EXPECT_EQ(item->iDOfSelectedVideoStream(), -1);
    }
    // A picture file lasts the still length.
    {
        // This program has no audio and no length set, and the file's length is 0. The item's
        // length must come from kStillPictureSeconds, and the trim length follows it because there
        // are no sections.
        auto program = std::make_shared<HXProgramInfo>();
        auto frame = std::make_shared<HXVideoStreamInfo>(*makeProgram()->videoStreamInfos.first());
        program->videoStreamInfos = {frame};
        const OY_MediaItemRef item = OY_MediaItem::initMediaItemWithProgramInfo(
            program, makeFile(program, QStringLiteral("/p/photo.jpg"), true));
        EXPECT_TRUE(item->hasVideo());
        EXPECT_TRUE(item->isPicture());
        EXPECT_FALSE(item->hasAudio());
        EXPECT_DOUBLE_EQ(item->length(), OY_MediaItem::kStillPictureSeconds);
        EXPECT_DOUBLE_EQ(item->trimLength(), OY_MediaItem::kStillPictureSeconds);
        EXPECT_EQ(item->encodeParam()->bAudioDisable, 1);
    }
    // A null program or block gives a null item, so callers have to test the result.
    EXPECT_FALSE(OY_MediaItem::initMediaItemWithProgramInfo(nullptr, nullptr));
    EXPECT_FALSE(OY_MediaItem::initWithMediaInfo(nullptr));
}

// Disc import: a zeroed block with only a path (an ISO image), and a copy of
// a loaded title's block with its path replaced.
TEST(MediaItemTest, ItemsFromBlocks)
{
    // make_unique value-initialises the block, so the fields not written here start at zero. It
    // also keeps a struct of well over a hundred kilobytes off the stack.
    auto iso = std::make_unique<tagMediaInfo>();
    writeText(iso->szMediaPath, QStringLiteral("/home/u/Disc.ISO"));
    const OY_MediaItemRef fromIso = OY_MediaItem::initWithMediaInfo(iso.get());
    ASSERT_TRUE(fromIso);
    EXPECT_EQ(fromIso->mediaPath(), QStringLiteral("/home/u/Disc.ISO"));
    EXPECT_EQ(fromIso->displayName(), QStringLiteral("Disc"));
    EXPECT_EQ(fromIso->mediaFileInfo()->mediaFileName, QStringLiteral("Disc.ISO"));
    EXPECT_TRUE(fromIso->ProgramInfo());
    EXPECT_DOUBLE_EQ(fromIso->length(), 0);
    EXPECT_EQ(fromIso->effect()->nVolume, 100); // defaults, not a silent zero volume
    EXPECT_EQ(fromIso->externalSubtitlePathIndexInArray(), -1);

    const OY_MediaItemRef loaded = makeItem();
    loaded->effect()->nBrightness = 12; // edits of the block travel with it
    // The number is changed in the block and not in the program. The new item reporting ID 3,
    // where makeProgram set 1, shows that its program is rebuilt from the block.
    loaded->mediaInfo()->nProgramID = 3;
    auto copy = std::make_unique<tagMediaInfo>(*loaded->mediaInfo());
    writeText(copy->szMediaPath, QStringLiteral("/media/DVD"));
    const OY_MediaItemRef title = OY_MediaItem::initWithMediaInfo(copy.get(), 1);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->mediaType(), 1);
    EXPECT_EQ(title->mediaPath(), QStringLiteral("/media/DVD"));
    EXPECT_EQ(title->effect()->nBrightness, 12);
    EXPECT_DOUBLE_EQ(title->length(), 60);
    EXPECT_EQ(title->ProgramInfo()->ID, 3);
    ASSERT_EQ(title->ProgramInfo()->audioStreamInfos.size(), 2);
    EXPECT_EQ(title->ProgramInfo()->audioStreamInfos.at(1)->ID, 0x81);
    EXPECT_EQ(title->ProgramInfo()->audioStreamInfos.at(1)->language, QStringLiteral("fra"));
    EXPECT_EQ(title->ProgramInfo()->videoStreamInfos.at(0)->codecName, QStringLiteral("h264"));
    ASSERT_EQ(title->ProgramInfo()->subPicStreamInfos.size(), 2);
    // The rebuilt program has its subtitle streams in the old order, so index 1 leads to ID 0x21
    // as in the item the block came from.
    title->setIndexOfSelectedSubtitle(1);
    EXPECT_EQ(title->iDOfSelectedSubtitleStream(), 0x21);
}

TEST(MediaItemTest, TrimsKeepWhatTheSectionsCover)
{
    // The kept time is the part of each section inside 0 to 60, added up. {55, 10} would end at
    // 65, is cut at 60 and keeps 5. {-5, 10} ends at 5 and keeps 5, yet trimBegin still reports
    // -5: the start is given back as entered.
    struct Case
    {
        const char* name;
        QList<std::pair<double, double>> sections; // start, length
        double kept;
        double begin;
    };
    // The media is 60 s long.
    const Case cases[] = {
        {"no sections keep the whole media", {}, 60, 0},
        {"one section", {{10, 5}}, 5, 10},
        {"two sections add up", {{10, 5}, {30, 10}}, 15, 10},
        {"a section past the end is cut", {{55, 10}}, 5, 55},
        {"time before the start counts nothing", {{-5, 10}}, 5, -5},
        {"a section after the end keeps nothing", {{70, 5}}, 0, 70},
        {"a negative length keeps nothing", {{20, -5}}, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OY_MediaItemRef item = makeItem();
        // Adds the sections one by one as the editor would; a row without sections leaves the list
        // empty, which means the whole media and not nothing.
        for (const auto& [start, length] : c.sections)
            item->addTrimSectionStart(start, length);
        EXPECT_DOUBLE_EQ(item->trimLength(), c.kept);
        // virtualLength follows the trims, while length() below stays at the 60 s of the source.
        EXPECT_DOUBLE_EQ(item->virtualLength(), c.kept);
        EXPECT_DOUBLE_EQ(item->trimBegin(), c.begin);
        EXPECT_DOUBLE_EQ(item->length(), 60);
    }
}

TEST(MediaItemTest, TrimListEdits)
{
    const OY_MediaItemRef item = makeItem();
    // Added sections keep start order.
    item->addTrimSectionStart(30, 5);
    item->addTrimSection(TrimSection::trimSectionStart(10, 5));
    // A null section is dropped without a word; the count below is still 2.
    item->addTrimSection(nullptr);
    ASSERT_EQ(item->trimSections().size(), 2);
    EXPECT_DOUBLE_EQ(item->trimSectionAtIndex(0)->start(), 10);
    EXPECT_DOUBLE_EQ(item->trimSectionAtIndex(1)->end(), 35);

    // Out-of-range positions change nothing.
    EXPECT_FALSE(item->insertTrimSection(TrimSection::initWithStart(50, 1), 3));
    EXPECT_FALSE(item->insertTrimSection(TrimSection::initWithStart(50, 1), -1));
    EXPECT_FALSE(item->insertTrimSection(nullptr, 0));
    item->removeTrimSectionAtIndex(2);
    item->removeTrimSectionAtIndex(-1);
    EXPECT_FALSE(item->trimSectionAtIndex(2));
    EXPECT_FALSE(item->trimSectionAtIndex(-1));
    ASSERT_EQ(item->trimSections().size(), 2);

    // insertTrimSection puts a section where it is told, even out of order.
    EXPECT_TRUE(item->insertTrimSection(TrimSection::initWithStart(50, 1), 0));
    EXPECT_DOUBLE_EQ(item->trimSectionAtIndex(0)->start(), 50);
    // Takes the section at 50 out again, so the list is back to the sections at 10 and 30 for the
    // sums below.
    item->removeTrimSectionAtIndex(0);

    // Sections are shared: an editor changing one changes the item.
    item->trimSections().first()->setLength(20);
    EXPECT_DOUBLE_EQ(item->trimLength(), 25);

    // The first section's start and length.
    item->setTrimBegin(12);
    item->setTrimLength(3);
    EXPECT_DOUBLE_EQ(item->trimBegin(), 12);
    EXPECT_DOUBLE_EQ(item->trimSectionAtIndex(0)->length(), 3);

    // Without sections the setters make one.
    item->removeAllTrimSections();
    EXPECT_DOUBLE_EQ(item->trimLength(), 60);
    // A section made this way runs from the given start to the end of the media: 60 - 40 = 20. One
    // made by setTrimLength starts at 0.
    item->setTrimBegin(40);
    ASSERT_EQ(item->trimSections().size(), 1);
    EXPECT_DOUBLE_EQ(item->trimLength(), 20);
    item->removeAllTrimSections();
    item->setTrimLength(8);
    EXPECT_DOUBLE_EQ(item->trimBegin(), 0);
    EXPECT_DOUBLE_EQ(item->virtualLength(), 8);

    // Values that are no numbers do not poison the sums.
    item->trimSectionAtIndex(0)->setLength(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(item->trimLength(), 0);
}

TEST(MediaItemTest, ChildrenRefuseCycles)
{
    const OY_MediaItemRef group = makeItem();
    const OY_MediaItemRef a = makeItem();
    const OY_MediaItemRef b = makeItem();
    // Builds group, a, b as a chain. Adding group to b would close it into a ring, where shared
    // pointers keep each other alive and a walk over the children would not end. The check must
    // look through all levels below the new child and not just its direct children.
    EXPECT_TRUE(group->addChild(a));
    EXPECT_TRUE(a->addChild(b));
    EXPECT_FALSE(group->addChild(nullptr));
    EXPECT_FALSE(group->addChild(group));
    EXPECT_FALSE(b->addChild(group)); // group holds b through a
    EXPECT_TRUE(group->isGroup());
    // The refused calls left no trace: a is still the one child.
    ASSERT_EQ(group->children().size(), 1);
    EXPECT_EQ(group->children().first(), a);
}

TEST(MediaItemTest, SelectedStreams)
{
    const OY_MediaItemRef item = makeItem();
    EXPECT_EQ(item->indexOfSelectedAudioStream(), 0);
    // Index and ID are two views of one choice: index 1 is the stream with ID 0x81. An index past
    // the two streams does not keep the old choice but leaves none, read back as -1.
    item->setIndexOfSelectedAudioStream(1);
    EXPECT_EQ(item->iDOfSelectedAudioStream(), 0x81);
    EXPECT_EQ(item->indexOfSelectedAudioStream(), 1);
    item->setIndexOfSelectedAudioStream(7);
    EXPECT_EQ(item->indexOfSelectedAudioStream(), -1);

    item->setIndexOfSelectedSubtitle(1);
    // The block stores the position plus one: index 1 is stored as 2, and 0 stands for none. A
    // zeroed block thus starts without a subtitle.
    EXPECT_EQ(item->mediaInfo()->nSelectedSubtitle, 2); // "above 0" = a stream is selected
    EXPECT_EQ(item->iDOfSelectedSubtitleStream(), 0x21);
    // 2 is the first position past the two streams. The first pass clears a real choice, and the
    // later ones must leave it cleared.
    for (int outside : {-1, 2, 100}) {
        item->setIndexOfSelectedSubtitle(outside);
        EXPECT_EQ(item->indexOfSelectedSubtitle(), -1);
        EXPECT_EQ(item->iDOfSelectedSubtitleStream(), -1);
        EXPECT_EQ(item->mediaInfo()->nSelectedSubtitle, 0);
    }
}

TEST(MediaItemTest, SubtitleFileChoice)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("subtitles"));
    const QString srt = dir + QStringLiteral("/Holiday.srt");
    QFile file(srt);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1\n00:00:01,000 --> 00:00:02,000\nHello\n");
    // QFile buffers what is written, so the file is closed before the item reads it.
    file.close();

    const OY_MediaItemRef item = makeItem();
    EXPECT_TRUE(item->loadExternalSubtitle(srt, QStringLiteral("UTF-8"), QString(), false));
    EXPECT_FALSE(
        item->loadExternalSubtitle(dir + QStringLiteral("/missing.srt"), QString(), QString(), false));
    EXPECT_FALSE(item->loadExternalSubtitle(QString(), QString(), QString(), false));
    // Both are recorded once, in order.
    item->loadExternalSubtitle(srt, QStringLiteral("UTF-8"), QString(), true);
    // The two entries are Holiday.srt and missing.srt. The missing file keeps its place although
    // loading it gave false, the empty path left no entry, and loading the first file again added
    // none.
    ASSERT_EQ(item->externalSubtitlePathArray().count(), 2);
    EXPECT_EQ(item->externalSubtitlePathArray().at(0).toString(), srt);

    item->setExternalSubtitlePath(srt);
    item->setUseExternalSubtitle(true);
    EXPECT_EQ(item->externalSubtitlePathIndexInArray(), 0);
    // The encoding was given when the file was loaded; choosing its path here names none.
    EXPECT_EQ(item->externalSubtitleCharacterEncoding(), QStringLiteral("UTF-8"));

    // Choosing by position also sets the path and turns the external file on. A position of -1
    // turns it off and empties the path, and 5, outside the two entries, reads back as -1.
    item->setExternalSubtitlePathIndexInArray(1);
    EXPECT_TRUE(item->useExternalSubtitle());
    EXPECT_EQ(item->externalSubtitlePath(), dir + QStringLiteral("/missing.srt"));
    item->setExternalSubtitlePathIndexInArray(-1);
    EXPECT_FALSE(item->useExternalSubtitle());
    EXPECT_EQ(item->externalSubtitlePath(), QString());
    item->setExternalSubtitlePathIndexInArray(5);
    EXPECT_EQ(item->externalSubtitlePathIndexInArray(), -1);

    // Values out of range are pulled to the nearest limit and not refused: 150 becomes 100, and
    // -0.5 becomes 0.
    item->setExternalSubtitleTrans(150);
    item->setExternalSubtitleVerticalPosPercent(-0.5f);
    item->setExternalSubtitleColor(QColor(10, 20, 30));
    EXPECT_EQ(item->externalSubtitleTrans(), 100);
    EXPECT_FLOAT_EQ(item->externalSubtitleVerticalPosPercent(), 0.0f);
    EXPECT_EQ(item->externalSubtitleColor(), QColor(10, 20, 30));
    EXPECT_EQ(item->externalSubtitle()->fontColor.green, 20);
}

// A path longer than its fixed field is refused whole: cut to fit it would
// name another file. One that just fits is kept as given (4-byte characters
// count once).
TEST(MediaItemTest, PathSettersRefuseWhatTheFieldCannotHold)
{
    struct PathField
    {
        const char* name;
        size_t capacity; // characters, terminator included
        // Returns whether the path was taken. When it was not, the test demands that the block is
        // the same as before, byte for byte.
        std::function<bool(OY_MediaItem&, const QString&)> set;
        std::function<QString(const OY_MediaItem&)> get;
    };
    const PathField fields[] = {
        {"watermark picture", std::extent_v<decltype(tagWatermarkEffect::szImagePath)>,
         [](OY_MediaItem& i, const QString& p) { return i.setWatermarkImagePath(p); },
         [](const OY_MediaItem& i) { return i.watermarkImagePath(); }},
        {"subtitle file", std::extent_v<decltype(tagExternalSubtitle::szSubtitlePath)>,
         [](OY_MediaItem& i, const QString& p) { return i.setExternalSubtitlePath(p); },
         [](const OY_MediaItem& i) { return i.externalSubtitlePath(); }},
        {"subtitle file from the list", std::extent_v<decltype(tagExternalSubtitle::szSubtitlePath)>,
         [](OY_MediaItem& i, const QString& p) {
             // Appending to the array goes around the length check in loadExternalSubtitle, so
             // here the choice by position has to refuse the path. The array grows with each call,
             // and count() - 1 picks the entry just added.
             i.externalSubtitlePathArray().append(p);
             return i.setExternalSubtitlePathIndexInArray(int(i.externalSubtitlePathArray().count()) - 1);
         },
         [](const OY_MediaItem& i) { return i.externalSubtitlePath(); }},
        {"replacement sound", std::extent_v<decltype(tagMediaInfo::szReplaceAudioPath)>,
         [](OY_MediaItem& i, const QString& p) { return i.setReplaceAudioPath(p); },
         [](const OY_MediaItem& i) { return i.replaceAudioPath(); }},
        {"media file", std::extent_v<decltype(tagMediaInfo::szMediaPath)>,
         [](OY_MediaItem& i, const QString& p) {
             // The media path is given when an item is made, so this case makes a new item and
             // copies its block over the tested one. If no item is made, the tested block is left
             // alone, which is what the comparison below expects.
             const HXProgramInfoRef program = makeProgram();
             const OY_MediaItemRef made = OY_MediaItem::initMediaItemWithProgramInfo(program, makeFile(program, p));
             if (made)
                 *i.mediaInfo() = *made->mediaInfo();
             return made != nullptr;
         },
         [](const OY_MediaItem& i) { return i.mediaPath(); }},
    };
    const auto pathOf = [](size_t characters) {
        // A supplementary-plane character first: one character, two UTF-16 units.
        QString path = QStringLiteral("/\U0001F3A5");
        // The slash and the camera are two characters, so pathOf(n) has n characters but n + 1
        // UTF-16 units. A setter that measured with QString::size() would refuse the longest path
        // that fits.
        path += QString(qsizetype(characters) - 2, QLatin1Char('a'));
        return path;
    };
    for (const PathField& f : fields) {
        SCOPED_TRACE(f.name);
        const OY_MediaItemRef item = makeItem();
        const QString kept = QStringLiteral("/media/a.srt");
        ASSERT_TRUE(f.set(*item, kept));
        // The capacity counts the terminator, so the longest path that fits has one character
        // less.
        const QString fits = pathOf(f.capacity - 1);
        // Checks the helper itself: toUcs4 counts a supplementary character once, as the field
        // does.
        ASSERT_EQ(size_t(fits.toUcs4().size()), f.capacity - 1);
        EXPECT_TRUE(f.set(*item, fits));
        EXPECT_EQ(f.get(*item), fits);
        // Goes back to the short path, so that the refused one has a known value to leave behind.
        ASSERT_TRUE(f.set(*item, kept));
        const tagMediaInfo before = *item->mediaInfo();
        EXPECT_FALSE(f.set(*item, pathOf(f.capacity)));
        EXPECT_EQ(f.get(*item), kept);
        EXPECT_EQ(std::memcmp(&before, item->mediaInfo(), sizeof before), 0) << "the block changed";
    }
    // The subtitle list takes no path the choice could not hold.
    const OY_MediaItemRef item = makeItem();
    EXPECT_FALSE(item->loadExternalSubtitle(
        pathOf(std::extent_v<decltype(tagExternalSubtitle::szSubtitlePath)>), QString(), QString(), false));
    EXPECT_EQ(item->externalSubtitlePathArray().count(), 0);
}

// Sets values through the item and reads them from the block. Booleans arrive as 1 and 0, an
// opacity of -4 becomes 0, and the font name, which is not set here, shows the default.
TEST(MediaItemTest, WatermarkAccessorsUseTheBlock)
{
    const OY_MediaItemRef item = makeItem();
    item->setEnableWatermark(true);
    item->setUseImageWatermark(false);
    item->setWatermarkText(QStringLiteral("© Family"));
    item->setWatermarkTextFontSize(36);
    item->setWatermarkOpacity(-4);
    // watermarkRect points into the block, so a direct write to it shows in watermarkEffect
    // without any setter.
    item->watermarkRect()->right = 200;

    const tagWatermarkEffect* w = item->watermarkEffect();
    EXPECT_EQ(w->bEnable, 1);
    EXPECT_EQ(w->bImageWatermark, 0);
    EXPECT_EQ(readText(w->textItem.szText), QStringLiteral("© Family"));
    EXPECT_EQ(w->textItem.nFontSize, 36u);
    EXPECT_EQ(w->nOpacity, 0);
    EXPECT_FLOAT_EQ(w->rcWatermark.right, 200);
    EXPECT_EQ(item->watermarkTextFontName(), QStringLiteral("DejaVu Sans"));
}

TEST(MediaItemTest, DiskSpaceEstimate)
{
    const OY_MediaItemRef item = makeItem();
    const tagMediaInfo* info = item->mediaInfo();
    const double mb = 1024.0 * 1024.0;
    // Source rates: 4,000,000 video + 192,000 audio.
    EXPECT_DOUBLE_EQ(OY_MediaItem::estimateDiskSpaceWithMediaInfo(info, 60), 4192000.0 * 60 / 8 / mb);

    // The encode parameters' rates win; a disabled part counts nothing.
    item->encodeParam()->video.nBitrate = 8000000;
    item->encodeParam()->bAudioDisable = 1;
    EXPECT_DOUBLE_EQ(OY_MediaItem::estimateDiskSpaceWithMediaInfo(info, 10), 8000000.0 * 10 / 8 / mb);

    // Without any stream rate: the whole file's.
    auto bare = std::make_unique<tagMediaInfo>();
    // The other fields are zero, so the estimate can draw on this rate alone: 1,000,000 bits for 8
    // s are 1,000,000 bytes.
    bare->nBitrate = 1000000;
    EXPECT_DOUBLE_EQ(OY_MediaItem::estimateDiskSpaceWithMediaInfo(bare.get(), 8), 1.0e6 / mb);

    // No block, no time and a time that is no number each give exactly 0, so a caller can add up
    // estimates without testing them first.
    EXPECT_EQ(OY_MediaItem::estimateDiskSpaceWithMediaInfo(nullptr, 60), 0);
    EXPECT_EQ(OY_MediaItem::estimateDiskSpaceWithMediaInfo(info, 0), 0);
    EXPECT_EQ(OY_MediaItem::estimateDiskSpaceWithMediaInfo(info, std::numeric_limits<double>::quiet_NaN()),
              0);
}

namespace {

// An item with trims, children, extra values and every byte of its block set.
OY_MediaItemRef makeRichItem()
{
    const OY_MediaItemRef item = makeItem();
    tagMediaInfo* info = item->mediaInfo();
    // This overwrites what makeItem stored, stream counts included. It has to come before the
    // lines below, which put back the fields that can't hold a random pattern.
    fillPattern(info, sizeof(tagMediaInfo), 3);
    // Fields an item keeps in range whatever it reads.
    info->encodeParam.metaDataInfo.imagedata = 0;
    info->encodeParam.metaDataInfo.fnRelease = 0;
    // The counts match the streams of makeProgram: one video, two audio and two subtitle streams.
    info->nVideoStreamCount = 1;
    info->nAudioStreamCount = 2;
    info->nSubPicStreamCount = 2;
    info->nImageResizeModel = 4;
    // The edit blocks with patterns of their own.
    fillPattern(item->effect(), sizeof(tagEffectData), 101);
    fillPattern(item->watermarkEffect(), sizeof(tagWatermarkEffect), 102);
    fillPattern(item->externalSubtitle(), sizeof(tagExternalSubtitle), 103);
    fillPattern(item->cropRect(), sizeof(tagRECT), 104);
    fillPattern(item->rotation(), sizeof(tagRotationData), 105);

    item->addTrimSectionStart(1.25, 2.5);
    // 0.1 has no exact binary form, so the exact comparison later shows whether the archive keeps
    // the whole double.
    item->addTrimSectionStart(30, 0.1);
    item->setDisplayName(QStringLiteral("Ferien ✓"));
    item->setDstTitle(QStringLiteral("Title 1"));
    item->setThumbnailPath(QStringLiteral("/tmp/thumb.png"));
    item->setValue(true, QStringLiteral("IsBurn"));
    item->setValue(false, QStringLiteral("isNoSubtitleKey"));
    item->externalSubtitlePathArray().append(QStringLiteral("/media/Holiday.srt"));
    for (int i = 0; i < 2; ++i) {
        const OY_MediaItemRef child = makeItem();
        child->addTrimSectionStart(i, 10 + i);
        // The children differ in seed, trim start and trim length, so a swapped order would be
        // noticed.
        fillPattern(child->effect(), sizeof(tagEffectData), uint8_t(200 + i));
        item->addChild(child);
    }
    return item;
}

// memcmp looks at padding bytes as well as fields, so an archive passes if it keeps the block as
// raw bytes but may fail if it writes field by field. The comparisons by part show where a
// difference lies.
void expectSameBlocks(const OY_MediaItem& a, const OY_MediaItem& b)
{
    EXPECT_EQ(std::memcmp(a.mediaInfo(), b.mediaInfo(), sizeof(tagMediaInfo)), 0);
    EXPECT_EQ(std::memcmp(a.effect(), b.effect(), sizeof(tagEffectData)), 0);
    EXPECT_EQ(std::memcmp(a.watermarkEffect(), b.watermarkEffect(), sizeof(tagWatermarkEffect)), 0);
    EXPECT_EQ(std::memcmp(a.externalSubtitle(), b.externalSubtitle(), sizeof(tagExternalSubtitle)), 0);
    EXPECT_EQ(std::memcmp(a.cropRect(), b.cropRect(), sizeof(tagRECT)), 0);
    EXPECT_EQ(std::memcmp(a.rotation(), b.rotation(), sizeof(tagRotationData)), 0);
    EXPECT_EQ(std::memcmp(a.encodeParam(), b.encodeParam(), sizeof(tagEncodeParamEx)), 0);
}

// Starts and lengths are compared without tolerance, and the sizes first because both lists are
// read by the same index.
void expectSameTrims(const OY_MediaItem& a, const OY_MediaItem& b)
{
    ASSERT_EQ(a.trimSections().size(), b.trimSections().size());
    for (int i = 0; i < a.trimSections().size(); ++i) {
        EXPECT_EQ(a.trimSectionAtIndex(i)->start(), b.trimSectionAtIndex(i)->start());
        EXPECT_EQ(a.trimSectionAtIndex(i)->length(), b.trimSectionAtIndex(i)->length());
    }
}

// A failure is recorded here with the archive's own error text, and the null result lets the
// caller stop with an ASSERT. The message after the check is built only when the check fails, so
// error() is not called on a good result.
OY_MediaItemRef unarchiveItem(const QByteArray& data)
{
    Host::Result<QVariant> root = Host::KeyedUnarchiver::unarchiveObjectWithData(data);
    EXPECT_TRUE(root.ok()) << root.error().toString().toStdString();
    return root.ok() ? Host::toObject<OY_MediaItem>(root.value()) : nullptr;
}

} // namespace

TEST(MediaItemTest, ArchiveKeepsEveryByte)
{
    const OY_MediaItemRef item = makeRichItem();
    const Host::Result<QByteArray> data = Host::KeyedArchiver::archivedData(Host::fromObject(item));
    ASSERT_TRUE(data.ok()) << data.error().toString().toStdString();
    const OY_MediaItemRef back = unarchiveItem(data.value());
    ASSERT_TRUE(back);

    expectSameBlocks(*item, *back);
    expectSameTrims(*item, *back);
    EXPECT_EQ(back->displayName(), item->displayName());
    EXPECT_EQ(back->dstTitle(), QStringLiteral("Title 1"));
    EXPECT_EQ(back->thumbnailPath(), item->thumbnailPath());
    EXPECT_EQ(back->valueForKey(QStringLiteral("IsBurn")).toBool(), true);
    EXPECT_EQ(back->valueForKey(QStringLiteral("isNoSubtitleKey")).toBool(), false);
    EXPECT_TRUE(back->externalSubtitlePathArray().isEqualTo(item->externalSubtitlePathArray()));
    // The pattern has overwritten the stream data and the media path in the block. The IDs and the
    // path checked here must therefore come from the program and file info stored beside it.
    ASSERT_TRUE(back->ProgramInfo());
    ASSERT_EQ(back->ProgramInfo()->audioStreamInfos.size(), 2);
    EXPECT_EQ(back->ProgramInfo()->audioStreamInfos.at(1)->ID, 0x81);
    EXPECT_EQ(back->mediaFileInfo()->mediaFilePath, QStringLiteral("/media/Holiday.mp4"));
    ASSERT_EQ(back->children().size(), 2);
    for (int i = 0; i < 2; ++i) {
        expectSameBlocks(*item->children().at(i), *back->children().at(i));
        expectSameTrims(*item->children().at(i), *back->children().at(i));
    }

    // Pointer-sized fields never come back from a file.
    item->encodeParam()->metaDataInfo.imagedata = 0x1234;
    item->encodeParam()->metaDataInfo.fnRelease = 0x5678;
    const OY_MediaItemRef again =
        unarchiveItem(Host::KeyedArchiver::archivedData(Host::fromObject(item)).valueOr({}));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->encodeParam()->metaDataInfo.imagedata, 0u);
    EXPECT_EQ(again->encodeParam()->metaDataInfo.fnRelease, 0u);
}

// Another reader (Python's plistlib) sees the item's block whole.
TEST(MediaItemTest, ArchiveReadsWithPlistlib)
{
    const OY_MediaItemRef item = makeRichItem();
    const QString path =
        TestEnvironment::makeScratchDir(QStringLiteral("archive")) + QStringLiteral("/item.plist");
    ASSERT_TRUE(Host::KeyedArchiver::archiveRootObject(Host::fromObject(item), path).ok());

    QProcess python;
    // The script runs as a process of its own. The wait comes first because exitCode has no
    // meaning until the process has ended; on failure its error output becomes the test's message.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {TestEnvironment::sourceDir() + QStringLiteral("/tests/Host/plist_reader.py"),
                  QStringLiteral("archive"), path});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonObject root =
        QJsonDocument::fromJson(python.readAllStandardOutput()).object()["root"].toObject();

    EXPECT_EQ(root["$classname"].toString(), QStringLiteral("OY_MediaItem"));
    // The block comes back as hexadecimal text, two digits to a byte. Its size is asserted before
    // memcmp, which would otherwise read past a shorter block.
    const QByteArray block = QByteArray::fromHex(root["mediaInfo"]["data"].toString().toLatin1());
    ASSERT_EQ(block.size(), qsizetype(sizeof(tagMediaInfo)));
    EXPECT_EQ(std::memcmp(block.constData(), item->mediaInfo(), sizeof(tagMediaInfo)), 0);
    EXPECT_EQ(root["trimSections"]["NS.objects"][0]["$classname"].toString(), QStringLiteral("TrimSection"));
    // 1.25 is exact in binary, so its text form holds no rounding.
    EXPECT_EQ(root["trimSections"]["NS.objects"][0]["start"]["real"].toString(), QStringLiteral("1.25"));
    EXPECT_EQ(root["children"]["NS.objects"][1]["$classname"].toString(), QStringLiteral("OY_MediaItem"));
}

namespace {

// An object that decodes without trouble but is of the wrong class, so the refusal comes from the
// check on a list entry's class and not from decoding.
class NotATrim : public Host::Object
{
public:
    QString className() const override { return QStringLiteral("NotATrim"); }
};

} // namespace

TEST(MediaItemTest, HostileArchivesAreRefused)
{
    const OY_MediaItemRef item = makeRichItem();
    const QByteArray data = Host::KeyedArchiver::archivedData(Host::fromObject(item)).valueOr({});
    ASSERT_FALSE(data.isEmpty());

    // A block one byte short.
    {
        // Opens the archive as a plain property list, below the unarchiver, so that one value can
        // be changed while the rest stays valid.
        Host::Result<QVariant> plist = Host::PropertyList::fromData(data);
        ASSERT_TRUE(plist.ok());
        // A keyed archive keeps its objects in one flat list, so this loop also reaches the
        // children without following any references.
        const Host::Array objects = Host::toDictionary(plist.value()).array(QStringLiteral("$objects"));
        int replaced = 0;
        for (int i = 0; i < objects.count(); ++i) {
            Host::Dictionary record = objects.dictionaryAt(i);
            const QByteArray block = record.data(QStringLiteral("mediaInfo"));
            // Records without a block of the full size, such as strings and trim sections, are
            // passed over.
            if (block.size() == qsizetype(sizeof(tagMediaInfo))) {
                // The record shares its contents with the list it came from, so the change is in
                // plist when that is written again below.
                record.setValue(QStringLiteral("mediaInfo"), block.left(block.size() - 1));
                ++replaced;
            }
        }
        ASSERT_EQ(replaced, 3); // the item and its two children
        const Host::Result<QByteArray> shortened =
            Host::PropertyList::toData(plist.value(), Host::PropertyList::Format::Binary);
        ASSERT_TRUE(shortened.ok());
        const Host::Result<QVariant> result =
            Host::KeyedUnarchiver::unarchiveObjectWithData(shortened.value());
        ASSERT_FALSE(result.ok());
        // The byte count in this text depends on the size of tagMediaInfo, so a change to the
        // struct's layout means changing the number here too.
        EXPECT_TRUE(result.error().message.contains(QStringLiteral("158271 bytes")))
            << result.error().message.toStdString();
    }
    // Something else where a trim section belongs.
    {
        // The override swaps the factory for one class name and leaves the archive bytes alone.
        // data is still the intact archive here, since the shortened one was written to a separate
        // result.
        const QHash<QString, Host::KeyedUnarchiver::Factory> overrides{
            {QStringLiteral("TrimSection"),
             [](Host::KeyedUnarchiver&) -> Host::ObjectRef { return std::make_shared<NotATrim>(); }}};
        const Host::Result<QVariant> result = Host::KeyedUnarchiver::unarchiveObjectWithData(data, overrides);
        ASSERT_FALSE(result.ok());
        EXPECT_TRUE(result.error().message.contains(QStringLiteral("not a TrimSection")))
            << result.error().message.toStdString();
    }
}
