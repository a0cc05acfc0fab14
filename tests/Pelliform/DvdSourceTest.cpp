// DVD-Video sources through the loader and through a bare ISO block, checked
// against lsdvd's reading of the same discs. Discs are authored with
// dvdauthor and genisoimage; encrypted ones by setting the scrambling bits of
// a copy's packs; damaged ones by cutting a copy's IFOs.

#include "Pelliform/HXMediaLoader.h"
#include "Pelliform/OY_MediaItem.h"
#include "Pelliform/VideoFrameReader.h"

#include "../Palleck/TestDiscs.h"
#include "fixtures/MediaFixtures.h"
#include "support/FfmpegPictures.h"
#include "support/OutsideReaders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <mutex>

using namespace Pelliform;
using namespace Pelliform::MediaLoaderKeys;

namespace {

// Lets the loader take the items it proposes and keeps what the end of the load reports. ends
// counts the end calls, so a test can tell one end from none or several, while end holds just the
// last report.
class DvdDelegate : public HXMediaLoaderDelegate
{
public:
    Host::Array mediaLoaderItemsShouldLoadFromItems(HXMediaLoader*, const Host::Array& items,
                                                    const QVariantMap& info) override
    {
        std::lock_guard lock(mutex);
        keepAskedWithDvd = info.value(IsDVD).toBool();
        return items;
    }
    void mediaLoaderDidEndLoad(const QVariantMap& info) override
    {
        std::lock_guard lock(mutex);
        end = info;
        ++ends;
    }
    std::mutex mutex;
    QVariantMap end;
    int ends = 0;
    bool keepAskedWithDvd = false;
};

struct Outcome
{
    QList<OY_MediaItemRef> items;
    Host::Array failed;
    int ends = 0;
};

// Runs one load to its end and unpacks the delegate's report, either as a DVD source or as a plain
// file list. A load that fails still gives an Outcome, with the reasons in failed.
Outcome load(const QString& path, bool asDvd = true)
{
    DvdDelegate delegate;
    HXMediaLoader& loader = HXMediaLoader::defaultMediaLoader();
    if (asDvd)
        loader.loadDVD(path, &delegate);
    else
        loader.loadFiles({path}, 0, &delegate);
    // The delegate lives on this stack frame and is read below without its lock, so the load has
    // to be over before going on.
    loader.waitUntilIdle();
    Outcome outcome;
    outcome.ends = delegate.ends;
    const Host::Array loaded = Host::toArray(delegate.end.value(LoadedItemsKey));
    for (int i = 0; i < loaded.count(); ++i)
        outcome.items.append(loaded.objectAt<OY_MediaItem>(i));
    outcome.failed = Host::toArray(delegate.end.value(FailLoadFilesKey));
    if (asDvd) {
        // The end report repeats the DVD flag and the path exactly as passed in, for failed loads
        // too.
        EXPECT_TRUE(delegate.end.value(IsDVD).toBool());
        EXPECT_EQ(delegate.end.value(DVDPathKey).toString(), path);
    }
    return outcome;
}

// Shared by the tests in this process, so folder names have to differ between them: copyOfFolder
// fails on files that are already there.
QTemporaryDir& work()
{
    static QTemporaryDir folder;
    return folder;
}

// An existing image is reused by name alone, without a look at the folder. A different or changed
// folder therefore needs a new name, or the test would read the old disc.
QString imageOf(const QString& folder, const QString& name)
{
    const QString iso = work().filePath(name);
    if (!QFile::exists(iso) && !TestDiscs::makeImage(folder, iso))
        return {};
    return iso;
}

// Audio and subtitle streams per title, as `lsdvd -a -s` lists them.
QList<QPair<int, int>> lsdvdStreamCounts(const QString& disc)
{
    const QString listing = OutsideReaders::runTool("/usr/bin/lsdvd", {"-a", "-s", disc}).text();
    QList<QPair<int, int>> counts;
    for (const QString& line : listing.split('\n')) {
        // A title line opens a new pair, and the stream lines after it count towards that pair:
        // one title line, two audio lines and one subtitle line give {2, 1}. Stream lines are
        // trimmed first because lsdvd indents them.
        if (line.startsWith("Title: "))
            counts.append({0, 0});
        else if (!counts.isEmpty() && line.trimmed().startsWith("Audio: "))
            ++counts.last().first;
        else if (!counts.isEmpty() && line.trimmed().startsWith("Subtitle: "))
            ++counts.last().second;
    }
    return counts;
}

// Makes an item from a block that has nothing but its path filled in. The block is freed on
// return, so the item outlives it.
OY_MediaItemRef itemFromPath(const QString& path)
{
    auto block = std::make_unique<tagMediaInfo>();
    block->clear();
    writeText(block->szMediaPath, path);
    return OY_MediaItem::initWithMediaInfo(block.get());
}

} // namespace

TEST(DvdSource, TitlesLengthsAndStreamsAreLsdvds)
{
    const QString authored = TestDiscs::authoredFolder();
    const QString uneven = TestDiscs::unevenFolder();
    ASSERT_FALSE(authored.isEmpty());
    ASSERT_FALSE(uneven.isEmpty());
    const QString unevenIso = imageOf(uneven, "uneven.iso");
    ASSERT_FALSE(unevenIso.isEmpty());
    // The same checks run on the folder above VIDEO_TS, on VIDEO_TS itself and on an image, for a
    // disc with menus and for one without.
    for (const QString& source : {authored, QDir(authored).filePath("VIDEO_TS"), TestDiscs::authoredImage(),
                                  uneven, unevenIso}) {
        SCOPED_TRACE(source.toStdString());
        const QList<double> lengths = OutsideReaders::lsdvdLengths(source);
        const QList<QPair<int, int>> streams = lsdvdStreamCounts(source);
        ASSERT_FALSE(lengths.isEmpty());
        // Both lists are indexed together below, so the two lsdvd readings have to agree on the
        // number of titles first.
        ASSERT_EQ(streams.size(), lengths.size());
        const Outcome outcome = load(source);
        EXPECT_EQ(outcome.ends, 1);
        EXPECT_EQ(outcome.failed.count(), 0);
        ASSERT_EQ(outcome.items.size(), lengths.size());
        for (int i = 0; i < lengths.size(); ++i) {
            const OY_MediaItemRef& item = outcome.items.at(i);
            ASSERT_TRUE(item);
            EXPECT_EQ(item->mediaType(), 1);
            // Program ids are title numbers and count from 1, in disc order: the item at index 0
            // is title 1.
            EXPECT_EQ(item->programID(), i + 1);
            // lsdvd prints lengths to the millisecond, so 1.5 ms leaves room for its rounding.
            EXPECT_NEAR(item->length(), lengths.at(i), 0.0015);
            // The path stays the one the source was given by: a load from VIDEO_TS keeps VIDEO_TS
            // and does not move up to the disc's folder.
            EXPECT_EQ(item->mediaPath(), QFileInfo(source).absoluteFilePath());
            EXPECT_TRUE(item->hasVideo());
            EXPECT_EQ(item->width(), 720);
            EXPECT_EQ(item->height(), 480);
            ASSERT_TRUE(item->ProgramInfo());
            EXPECT_EQ(item->ProgramInfo()->audioStreamInfos.size(), streams.at(i).first);
            EXPECT_EQ(item->ProgramInfo()->subPicStreamInfos.size(), streams.at(i).second);
            EXPECT_EQ(item->ProgramInfo()->videoStreamInfos.first()->codecName, "mpeg2video");
            if (!item->ProgramInfo()->audioStreamInfos.isEmpty()) {
                EXPECT_EQ(item->ProgramInfo()->audioStreamInfos.first()->codecName, "mp2");
            }
        }
    }
}

TEST(DvdSource, AnIsoPathAloneBecomesTheImagesLongestTitle)
{
    const QString uneven = TestDiscs::unevenFolder();
    ASSERT_FALSE(uneven.isEmpty());
    const QList<double> lengths = OutsideReaders::lsdvdLengths(uneven);
    ASSERT_EQ(lengths.size(), 3);
    // Title 2 has to be longer than title 1, or picking the first title would pass for picking the
    // longest. The lengths are about 2, 4 and 2 s.
    ASSERT_GT(lengths.at(1), lengths.at(0));
    // The second name checks that the extension is recognised in upper case too.
    for (const char* name : {"uneven.iso", "UNEVEN.ISO"}) {
        SCOPED_TRACE(name);
        const QString iso = imageOf(uneven, name);
        ASSERT_FALSE(iso.isEmpty());
        const OY_MediaItemRef item = itemFromPath(iso);
        ASSERT_TRUE(item);
        // A title reached through a bare image path has media type 2, where the loader's DVD items
        // have 1 and an unrecognised path leaves 0.
        EXPECT_EQ(item->mediaType(), 2);
        EXPECT_EQ(item->programID(), 2);
        EXPECT_NEAR(item->length(), lengths.at(1), 0.0015);
        EXPECT_TRUE(item->hasVideo());
        EXPECT_TRUE(item->hasAudio());
        EXPECT_EQ(item->mediaPath(), iso);
        // The block now describes the title: an item made from it again stays that title.
        const OY_MediaItemRef again = OY_MediaItem::initWithMediaInfo(item->mediaInfo(), 1);
        EXPECT_EQ(again->programID(), 2);
        EXPECT_NEAR(again->length(), item->length(), 1e-9);
    }
    // Not an image: the bare block stays bare.
    const OY_MediaItemRef folder = itemFromPath(uneven);
    EXPECT_EQ(folder->mediaType(), 0);
    EXPECT_FALSE(folder->hasVideo());
}

TEST(DvdSource, ScrambledPacksAreRefusedAsEncrypted)
{
    const QString folder = TestDiscs::copyOfFolder(work().path(), "scrambled");
    ASSERT_FALSE(folder.isEmpty());
    const QString vob = QDir(folder).filePath("VIDEO_TS/VTS_02_1.VOB");
    // Without a changed pack the disc would be an ordinary one and the refusals below would prove
    // nothing. The image is made after this step so that it holds the changed packs.
    ASSERT_GT(TestDiscs::scrambleVob(vob), 0);
    const QString iso = imageOf(folder, "scrambled.iso");
    ASSERT_FALSE(iso.isEmpty());

    struct Case
    {
        QString path;
        bool asDvd;
    };
    // Only title set 2 was altered, yet the whole disc is refused: no items, not even title 1, and
    // a single failure entry. The last case loads the VOB as a plain file.
    for (const Case& c : {Case{folder, true}, Case{QDir(folder).filePath("VIDEO_TS"), true}, Case{iso, true},
                          Case{vob, false}}) {
        SCOPED_TRACE(c.path.toStdString());
        const Outcome outcome = load(c.path, c.asDvd);
        EXPECT_EQ(outcome.ends, 1);
        EXPECT_TRUE(outcome.items.isEmpty());
        ASSERT_EQ(outcome.failed.count(), 1);
        EXPECT_EQ(outcome.failed.dictionaryAt(0).value(ErrorType).toInt(), ErrorTypeEncrypted);
    }
    // An encrypted image given by its path alone is refused too, and said to be encrypted.
    EXPECT_FALSE(itemFromPath(iso));
    EXPECT_TRUE(isEncryptedDVDSource(iso));
    // The counterpart: an image without scrambled packs is not reported as encrypted.
    EXPECT_FALSE(isEncryptedDVDSource(TestDiscs::authoredImage()));

    // The same VOB unscrambled is an ordinary file.
    const Outcome plain = load(QDir(TestDiscs::authoredFolder()).filePath("VIDEO_TS/VTS_02_1.VOB"), false);
    EXPECT_EQ(plain.items.size(), 1);
    EXPECT_EQ(plain.failed.count(), 0);
}

// Damaged or missing tables end the load with a failure entry (not an
// encrypted one), and no crash.
TEST(DvdSource, DamagedSourcesFailCleanly)
{
    // damage gets the path of the copy's VIDEO_TS. items follows from the authored layout: losing
    // title set 1 leaves the two titles of set 2, and losing set 2 leaves the one title of set 1.
    struct Case
    {
        const char* name;
        std::function<void(const QString& videoTs)> damage;
        int items; // titles still read
    };
    // The cases damage the BUP along with the IFO, since a reader may fall back on that backup
    // copy. A failed ASSERT in these lambdas leaves the lambda and not the test.
    const auto cut = [](const QString& path, qint64 size) { ASSERT_TRUE(QFile::resize(path, size)); };
    // At 2048 this overwrites bytes 2048 to 3547, so the manager's first sector stays whole and
    // the damage shows only in what follows it.
    const auto scribble = [](const QString& path, qint64 at) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(at);
        file.write(QByteArray(1500, '\xff'));
    };
    const Case cases[] = {
        {"manager IFO and BUP cut",
         [&](const QString& v) {
             cut(v + "/VIDEO_TS.IFO", 300);
             cut(v + "/VIDEO_TS.BUP", 300);
         },
         0},
        {"manager tables scribbled over",
         [&](const QString& v) {
             scribble(v + "/VIDEO_TS.IFO", 2048);
             scribble(v + "/VIDEO_TS.BUP", 2048);
         },
         0},
        {"title set 1 IFO and BUP cut",
         [&](const QString& v) {
             cut(v + "/VTS_01_0.IFO", 1000);
             cut(v + "/VTS_01_0.BUP", 1000);
         },
         2},
        {"title set 2 IFO and BUP emptied",
         [&](const QString& v) {
             cut(v + "/VTS_02_0.IFO", 0);
             cut(v + "/VTS_02_0.BUP", 0);
         },
         1},
        {"no VIDEO_TS at all", [](const QString& v) { ASSERT_TRUE(QDir(v).removeRecursively()); }, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives each case its own fresh copy, damaged0 to damaged4, so no damage
        // carries over.
        const QString folder = TestDiscs::copyOfFolder(work().path(), QStringLiteral("damaged%1").arg(n++));
        ASSERT_FALSE(folder.isEmpty());
        c.damage(QDir(folder).filePath("VIDEO_TS"));
        const Outcome outcome = load(folder);
        EXPECT_EQ(outcome.ends, 1);
        EXPECT_EQ(outcome.items.size(), c.items);
        // A disc that yields nothing is reported once, without an error type, which sets it apart
        // from an encrypted one. Where some titles survive, only their number is checked.
        if (c.items == 0) {
            ASSERT_EQ(outcome.failed.count(), 1);
            EXPECT_FALSE(outcome.failed.dictionaryAt(0).value(ErrorType).isValid());
        }
    }
}

// A title reads as its cells' program stream: title 1 of the authored disc is
// all of VTS_01_1.VOB, title 3 the second half of VTS_02_1.VOB, all three cut
// from one clip; so every title shows the frames ffmpeg decodes from the VOB.
TEST(DvdSource, ATitleReadsLikeTheVobItCameFrom)
{
    const QString authored = TestDiscs::authoredFolder();
    ASSERT_FALSE(authored.isEmpty());
    const QString vob = QDir(authored).filePath("VIDEO_TS/VTS_01_1.VOB");
    // The frame the reader showed, by its number in the VOB as ffmpeg decodes
    // it (ffmpeg's -ss counts from another origin in a program stream).
    QMap<int, QImage> references;
    const auto reference = [&](double shownAt) {
        // Turns a time into a frame number at 30000/1001 frames per second: 1.001 s is frame 30,
        // and 0.3003 s is frame 9.
        const int n = int(std::llround(shownAt * 30000.0 / 1001.0));
        // Kept by number, so a frame that both sources or both titles show is decoded by ffmpeg
        // once.
        if (!references.contains(n))
            references.insert(n, FfmpegPictures::frame(vob, -1, QStringLiteral("select=eq(n\\,%1)").arg(n)));
        return references.value(n);
    };
    const QList<double> lengths = OutsideReaders::lsdvdLengths(authored);
    ASSERT_EQ(lengths.size(), 3);
    for (const QString& source : {authored, TestDiscs::authoredImage()}) {
        for (int title : {1, 3}) {
            SCOPED_TRACE(QStringLiteral("%1 title %2").arg(source).arg(title).toStdString());
            VideoFrameReader reader;
            ASSERT_TRUE(reader.openDvdTitle(source, title)) << reader.errorString().toStdString();
            EXPECT_EQ(reader.frameSize(), QSize(720, 480));
            EXPECT_NEAR(reader.durationSeconds(), lengths.at(title - 1), 0.2);
            for (double at : {1.0, 0.3}) { // the second a seek back
                const QImage frame = reader.frameAt(at);
                // One frame lasts 1001/30000 s, about 0.033 s, so the reader may be one frame off
                // the time asked for, but not two.
                EXPECT_NEAR(reader.lastFrameTime(), at, 0.04);
                // The reference is picked by the time the reader reports, not the time asked for,
                // so this also checks that the reported time belongs to the picture. Compared by
                // PSNR because two decoders need not agree on each pixel.
                EXPECT_GT(FfmpegPictures::psnr(frame, reference(reader.lastFrameTime())), 35) << at;
            }
        }
    }

    // No such title, and an encrypted source: an error, no reading.
    const QString scrambled = TestDiscs::copyOfFolder(work().path(), "scrambledReader");
    // Title 1 lives in this VOB, so the altered packs are in the title opened below.
    ASSERT_GT(TestDiscs::scrambleVob(QDir(scrambled).filePath("VIDEO_TS/VTS_01_1.VOB")), 0);
    // 0 and 4 lie just outside the disc's titles 1 to 3.
    for (const auto& [source, title] : {std::pair{authored, 0}, std::pair{authored, 4}, std::pair{scrambled, 1}}) {
        VideoFrameReader reader;
        EXPECT_FALSE(reader.openDvdTitle(source, title));
        EXPECT_FALSE(reader.isOpen());
        EXPECT_FALSE(reader.errorString().isEmpty());
    }
}
