/*
 * Builds small disc menus in memory, lets MediaDVDCreater plan the conversions for them, and
 * checks the plan without converting any media. A Job holds the three parts: a factory that knows
 * files only by path and length, the menu, and the engine. A test fills the factory and the menu
 * first and then calls plan(), which creates the engine, pauses its task manager and asks for the
 * tasks. The checks then read the tasks back by output name, along with the engine's lists of
 * weights, page lengths and readiness. The static helpers that cut, merge and measure media items
 * are also called directly, without a Job.
 */
#include "Trennic/DVDMenuInfo.h"
#include "Trennic/MediaDVDCreater.h"
#include "Trennic/MenuPage.h"
#include "Trennic/MenuPageKeys.h"

#include "Host/Value.h"
#include "Pelliform/HXMediaFileInfo.h"
#include "Pelliform/OY_MediaItem.h"
#include "Pelliform/TrimSection.h"
#include "Quillon/QuillonUtilities.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRectF>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

using namespace Trennic;
using Host::Array;
using Host::Dictionary;
using Pelliform::OY_MediaItem;
using Pelliform::OY_MediaItemRef;

namespace {

// Custom menu media that exist on disk: the engine composes a gone one as
// the designer's fallback, which is another test's business.
QString customFile(const char* name)
{
    // The folder is static, so one name gives the same path for the whole run. That lets a test
    // use the path both as a key of the factory's lengths and as a value in a menu dictionary.
    static QTemporaryDir folder;
    const QString path = folder.filePath(QString::fromLatin1(name));
    // The file is created empty on first request. Its length comes from FakeFactory::lengths, so
    // only its existence on disk matters here.
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
    }
    return path;
}

OY_MediaItemRef makeItem(const QString& path, double seconds)
{
    return EngineTestSupport::makeVideoItem(path, seconds);
}

// Files by name with their lengths; tasks that convert nothing.
class FakeFactory : public ConvertTaskFactory
{
public:
    // Keyed by full path. Fill it before Job::plan(), as a path that is not listed gets no media
    // item.
    QHash<QString, double> lengths;

    OY_MediaItemRef mediaItemWithFile(const QString& path) override
    {
        return lengths.contains(path) ? makeItem(path, lengths.value(path)) : nullptr;
    }
    Tessarine::OY_ConvertTaskRef createConvertTask(const OY_MediaItemRef& item, const QString& out) override
    {
        return Tessarine::OY_ConvertTask::create(item, out, fakeWork());
    }
    Tessarine::OY_ConvertTaskRef createConvertTaskToMP3(const OY_MediaItemRef& item,
                                                        const QString& out) override
    {
        return Tessarine::OY_ConvertTask::create(item, out, fakeWork());
    }

private:
    // The work reports success at once and writes no output, so a test may look only at a task's
    // settings and name, not at a produced file.
    static Tessarine::OY_ConvertTask::Work fakeWork()
    {
        return [](Tessarine::ConvertControl&, const Tessarine::ProgressCallback&) {
            return Host::Result<void>();
        };
    }
};

using EngineTestSupport::v;
QVariant v(const Array& a)
{
    return QVariant::fromValue(a);
}
QVariant v(const OY_MediaItemRef& item)
{
    return Host::fromObject(item);
}

// A frame always gets a hot rect, since the size of its menu movie is worked out from it. An empty
// key gives a frame with the rect alone, which stands for a button without a title.
Dictionary frameWith(const QString& key, const QVariant& value, QRectF hot = QRectF(10, 7, 100, 76))
{
    Dictionary frame = Dictionary::make();
    frame.setValue(menu_frameHotRect, hot);
    if (!key.isEmpty())
        frame.setValue(key, value);
    return frame;
}

// The 720 x 576 page size matters to the expected movie sizes: with a 1024 x 576 canvas, widths
// grow by 1024 / 720 and heights stay, so a hot rect of 100 x 76 becomes 142.2 x 76.
MenuPageRef pageWith(const QList<Dictionary>& frames)
{
    MenuPageRef page = MenuPage::make();
    page->setBgMediaSize(QSizeF(720, 576));
    Array array = Array::make();
    for (const Dictionary& frame : frames)
        array.append(v(frame));
    page->setFrames(array);
    return page;
}

// Media type 0 marks a video and type 1 a picture in these tests. Callers that want a picture or a
// snipped frame start from this dictionary and overwrite the one value.
Dictionary customVideo(const QString& file)
{
    Dictionary d = Dictionary::make();
    d.setValue(menu_cusMediaFile, file);
    d.setValue(menu_cusMediaType, 0);
    d.setValue(menu_cusMediaSnipFrame, false);
    return d;
}

// One planning run. The engine is null until plan() has been called, and outputs() and task() read
// through it, so they may be used only afterwards.
struct Job
{
    std::shared_ptr<FakeFactory> factory = std::make_shared<FakeFactory>();
    std::unique_ptr<MediaDVDCreater> engine;
    DVDMenuInfoRef menu = DVDMenuInfo::make();

    // Each call builds a fresh engine from the current factory and menu, so changes made to the
    // menu after it are not part of the checked plan. The ratio is passed on as the ratioType
    // option; the tests use 0 and 1.
    void plan(qint64 ratio = 0)
    {
        engine = std::make_unique<MediaDVDCreater>(factory);
        engine->setDvdTempPath(QStringLiteral("/T"));
        Dictionary options = Dictionary::make();
        options.setValue(QStringLiteral("ratioType"), ratio);
        engine->setupDVDMenuinfo(menu, options);
        // The engine answers its manager's reports: held tasks keep the plan
        // as it was made (the fake tasks would otherwise end at once).
        engine->convertTaskManager()->pause();
        // This comes last: it plans from the menu and options given to setupDVDMenuinfo, and the
        // manager has to be paused before the first task is added.
        engine->prepareDVDVideos();
    }
    // Gives file names without their folder, in the manager's order, so that comparing the list
    // checks both the set of tasks and their sequence.
    QStringList outputs() const
    {
        QStringList names;
        const auto manager = engine->convertTaskManager();
        for (int i = 0; i < manager->count(); ++i)
            names << manager->taskAtIndex(i)->outputFile().section(QLatin1Char('/'), -1);
        return names;
    }
    // Compares the full output path, so the prefix here must match the temp path set in plan().
    // The result is nullptr when no task writes that file.
    Tessarine::OY_ConvertTaskRef task(const QString& name) const
    {
        const auto manager = engine->convertTaskManager();
        for (int i = 0; i < manager->count(); ++i) {
            if (manager->taskAtIndex(i)->outputFile() == QStringLiteral("/T/") + name)
                return manager->taskAtIndex(i);
        }
        return nullptr;
    }
};

// Pairs are start and length, not start and end: {12, 8} covers 12 s to 20 s of the source.
QList<std::pair<double, double>> sections(const OY_MediaItem& item)
{
    QList<std::pair<double, double>> list;
    for (const auto& s : item.trimSections())
        list.append({s->start(), s->length()});
    return list;
}

} // namespace

// A menu with a main page and three title pages: every asset becomes a task,
// in manager order, with its name, weight and page length.
class PlanningJobTest : public ::testing::Test
{
protected:
    // Title A is used three times, in a main page frame, in a frame of title page 0 and in a text,
    // so the tests can see how a shared item is handled. The whole model has to be ready before
    // plan() at the end.
    void SetUp() override
    {
        // The music file is 40 s long although the main page plays it for 42 s. The two numbers
        // differ so that a test can tell the task's weight (from the file) from the page length
        // (from the trim value).
        job.factory->lengths = {{QStringLiteral("/m/music.mp3"), 40},
                                {customFile("bg.mov"), 30},
                                {QStringLiteral("/m/pre.mov"), 8},
                                {QStringLiteral("/m/title.mov"), 12}};
        itemA = makeItem(QStringLiteral("/m/A.mov"), 20);
        itemB = makeItem(QStringLiteral("/m/B.mov"), 20);
        itemC = makeItem(QStringLiteral("/m/C.mov"), 30);
        itemD = makeItem(QStringLiteral("/m/D.mov"), 100);
        // The two sections keep 5 s + 20 s of the 100 s source, so title D counts as 25 s in the
        // weights.
        itemD->addTrimSection(Pelliform::TrimSection::trimSectionStart(10, 5));
        itemD->addTrimSection(Pelliform::TrimSection::trimSectionStart(40, 20));
        itemA->encodeParam()->video.nBitrate = 777; // the user's own block
        itemA->encodeParam()->encAutoFlag = 0x7E;

        // Main page: music at half volume (42 s), custom background video,
        // a custom picture frame and a frame of title A.
        Dictionary music = Dictionary::make();
        music.setValue(menu_musicFile, QStringLiteral("/m/music.mp3"));
        music.setValue(menu_musicTrimLength, 42.0f);
        music.setValue(menu_musicVolume, 0.5f);
        Dictionary picture = frameWith(menu_cusMediaType, 1);
        picture.setValue(menu_cusMediaFile, customFile("p.png"));
        // The picture comes first and needs no conversion, yet it keeps index 0. The movie for
        // title A is therefore menu0_1.mov.
        main = pageWith({picture, frameWith(menu_itemVideo, v(itemA))});
        main->setBgMusicOption(music);
        Dictionary bg = customVideo(customFile("bg.mov"));
        main->setCustomerBGMediaOption(bg);
        main->setPreMediaPath(QStringLiteral("/m/pre.mov"));
        main->setPreMediaLength(8);

        // Title page 0: title A, and B + C merged with a window from 12 s.
        Array merged = Array::make();
        merged.append(v(itemB));
        merged.append(v(itemC));
        Dictionary mergedFrame = frameWith(menu_itemMergeArray, v(merged));
        // Only the start is given. The window's length then comes from the page, 15 s here, giving
        // 12 s to 27 s of the merged title.
        mergedFrame.setValue(menu_cusMediaTrimBegin, 12.0f);
        page0 = pageWith({frameWith(menu_itemVideo, v(itemA)), mergedFrame});
        Dictionary text = Dictionary::make();
        text.setValue(menu_text, QStringLiteral("A again"));
        // The same item as in frame 0 of this page. It still gets a title file of its own,
        // textslide0_0.mpg beside frameslide0_0.mpg.
        text.setValue(menu_itemVideo, v(itemA));
        Array texts = Array::make();
        texts.append(v(text));
        page0->setTexts(texts);

        // Title page 1: custom background, a hot frame without title, title D
        // over its sections, and a music file without a volume.
        Dictionary dFrame = frameWith(menu_itemVideo, v(itemD));
        dFrame.setValue(menu_cusMediaTrimBegin, 3.0f);
        // The frame without a title takes index 0 and plans nothing, so D's files are menu2_1.mov
        // and frameslide1_1.mpg.
        page1 = pageWith({frameWith(QString(), {}), dFrame});
        page1->setCustomerBGMediaOption(customVideo(customFile("bg.mov")));
        // Without a volume the music needs no new file, so no menu2bgmusic.mp3 is expected.
        // Without a trim length the page stays at 15 s.
        Dictionary quietMusic = Dictionary::make();
        quietMusic.setValue(menu_musicFile, QStringLiteral("/m/music.mp3"));
        page1->setBgMusicOption(quietMusic);
        // No pre-movie length is set, unlike on the main page, so the whole 12 s file is planned.
        page1->setPreMediaPath(QStringLiteral("/m/title.mov"));

        // Title page 2: pictures only.
        page2 = pageWith({frameWith(menu_cusMediaType, 1)});

        Array titles = Array::make();
        titles.append(Host::fromObject(page0));
        titles.append(Host::fromObject(page1));
        titles.append(Host::fromObject(page2));
        job.menu->setMainPage(main);
        // With a valid main page the menu numbers shift: the main page is menu0 and title page 0
        // is menu1. The frameslide and textslide names count title pages alone and still start at
        // 0.
        job.menu->setBMainPageValid(true);
        job.menu->setTitlePages(titles);
        job.plan();
    }

    Job job;
    OY_MediaItemRef itemA, itemB, itemC, itemD;
    MenuPageRef main, page0, page1, page2;
};

// The order runs in passes: first each page's music, background and frame movies, then the
// pre-movies, then the titles behind frames, and last the titles behind texts. The weight list is
// matched to the tasks by position, so a change of order must be made in both lists.
TEST_F(PlanningJobTest, TasksNamesAndWeightsInManagerOrder)
{
    const QStringList expected = {
        "menu0bgmusic.mp3",  "menu0cusbg.mov",    "menu0_1.mov",      "menu1_0.mov",   "menu1_1.mov",
        "menu2cusbg.mov",    "menu2_1.mov",       "menu0_pre.mpg",    "menu2_pre.mpg", "frameslide0_0.mpg",
        "frameslide0_1.mpg", "frameslide1_1.mpg", "textslide0_0.mpg",
    };
    EXPECT_EQ(job.outputs(), expected);
    // music 0.1 x 40; background 30; A's 20 s window at 0.4 (76 pixels high);
    // 15 s windows at 0.4; pre-movies 8 and the whole 12; titles 20, 50, 25, 20.
    const QList<double> weights = {4, 30, 8, 6, 6, 30, 6, 8, 12, 20, 50, 25, 20};
    const QList<double> actual = job.engine->convertVideoLengthList();
    ASSERT_EQ(actual.size(), weights.size());
    for (int i = 0; i < weights.size(); ++i)
        EXPECT_NEAR(actual[i], weights[i], 1e-4) << expected[i].toStdString();
    // The main page takes its 42 s from the music's trim length. The title pages have no such
    // value and get 15 s.
    EXPECT_EQ(job.engine->composePageLengthList(), (QList<double>{42, 15, 15, 15}));
    // Counts only what a page needs for its own picture and sound: music, background and one frame
    // movie make 3 for the main page. Pre-movies and titles are left out, which is why page0 has 2
    // and the picture page 0.
    EXPECT_EQ(job.engine->pagePrepareVideoCounts(), (QList<int>{3, 2, 2, 0}));
    EXPECT_EQ(job.engine->pageVideoIsReadyList(), (QList<bool>{false, false, false, true}));
    // The last page has no conversions to wait for, so its videos are ready at once, but its mov
    // is not. The two lists follow separate steps.
    EXPECT_EQ(job.engine->pageMovIsReadyList(), (QList<bool>{false, false, false, false}));
}

TEST_F(PlanningJobTest, TaskItemsCarryTheirBlocks)
{
    const auto mp3 = job.task(QStringLiteral("menu0bgmusic.mp3"))->mediaItem();
    // The menu stores the volume as a factor and the item's effect as a percentage, so 0.5 becomes
    // 50.
    EXPECT_EQ(mp3->effect()->nVolume, 50);
    EXPECT_EQ(mp3->encodeParam()->audio.nSampleRate, 48'000);
    EXPECT_EQ(mp3->encodeParam()->audio.nBitrate, 320'000);
    EXPECT_FALSE(job.task(QStringLiteral("menu0bgmusic.mp3"))->exportChapters());
    EXPECT_TRUE(job.task(QStringLiteral("menu2cusbg.mov")) != nullptr);

    // Title frame video: A's 3:2 picture fitted into the hot rect 100 x 76 on
    // a 720-wide page mapped onto the 1024 x 576 canvas, filled; low rate.
    const auto frame = job.task(QStringLiteral("menu0_1.mov"))->mediaItem();
    // The rect is 142.2 x 76 on the canvas. A 3:2 picture is limited by the height there: 76 x 3 /
    // 2 = 114.
    EXPECT_EQ(frame->encodeParam()->video.nWidth, 114);
    EXPECT_EQ(frame->encodeParam()->video.nHeight, 76);
    EXPECT_EQ(frame->encodeParam()->video.nResizeStyle, 0);
    EXPECT_EQ(frame->encodeParam()->video.nBitrate, 1'500'000);
    EXPECT_EQ(frame->encodeParam()->dwFourCC, Quillon::fourCC("MOV "));
    // The page lasts 42 s but A has only 20 s, so the window ends with the media.
    EXPECT_EQ(sections(*frame), (QList<std::pair<double, double>>{{0, 20}}));

    // Custom background: page size, trimmed by nothing, high rate.
    const auto bg = job.task(QStringLiteral("menu0cusbg.mov"))->mediaItem();
    EXPECT_EQ(bg->encodeParam()->video.nWidth, 720);
    EXPECT_EQ(bg->encodeParam()->video.nHeight, 576);
    EXPECT_EQ(bg->encodeParam()->video.nBitrate, 5'000'000);

    // Pre-movie: DVD block with resize style 0, trimmed to its length.
    const auto pre = job.task(QStringLiteral("menu0_pre.mpg"))->mediaItem();
    EXPECT_EQ(pre->encodeParam()->dwFourCC, Quillon::fourCC("mpg2"));
    EXPECT_EQ(pre->encodeParam()->video.nResizeStyle, 0);
    EXPECT_EQ(sections(*pre), (QList<std::pair<double, double>>{{0, 8}}));
    // The pre-movie's style of 0 must be set on its own copy of the block. The engine's shared
    // block, used for the titles, has to stay at 2.
    EXPECT_EQ(job.engine->encodeParam().video.nResizeStyle, 2);

    // Titles hold the DVD block while the job runs: the job's own copies of
    // the user's items, which keep their blocks.
    const auto title = job.task(QStringLiteral("frameslide0_0.mpg"))->mediaItem();
    EXPECT_NE(title, itemA);
    EXPECT_EQ(title->mediaPath(), itemA->mediaPath());
    EXPECT_EQ(title->encodeParam()->dwFourCC, Quillon::fourCC("mpg2"));
    EXPECT_NE(itemA->encodeParam()->dwFourCC, Quillon::fourCC("mpg2"));
    EXPECT_EQ(job.task(QStringLiteral("frameslide0_1.mpg"))->mediaItem()->children().size(), 2);
}

// Only the merged title B (20 s) + C gets chapters: one where C begins.
TEST_F(PlanningJobTest, MergedTitleHasAChapterPerMember)
{
    const QHash<QString, QList<double>> chapters = job.engine->titleChapters();
    // Titles made of one item have no entry at all, not even D with its two sections.
    ASSERT_EQ(chapters.keys(), QStringList{QStringLiteral("/T/frameslide0_1.mpg")});
    const QList<double> starts = chapters.value(QStringLiteral("/T/frameslide0_1.mpg"));
    // The list starts with 0 for the first member, so two members give two starts, the second
    // after B's 20 s.
    ASSERT_EQ(starts.size(), 2);
    EXPECT_EQ(starts[0], 0.0);
    EXPECT_NEAR(starts[1], 20.0, 0.05);
}

// A window is measured in kept time, as if the sections or children were joined end to end, and
// then translated back into source times. What the first part cannot supply is taken from the
// start of the next.
TEST_F(PlanningJobTest, WindowItemsOverSectionsAndChildren)
{
    // B (20 s) + C (30 s), window 15 s from 12: 12..20 of B, 0..7 of C.
    const auto merged = job.task(QStringLiteral("menu1_1.mov"))->mediaItem();
    ASSERT_EQ(merged->children().size(), 2);
    EXPECT_EQ(merged->children()[0]->mediaPath(), QStringLiteral("/m/B.mov"));
    EXPECT_EQ(sections(*merged->children()[0]), (QList<std::pair<double, double>>{{12, 8}}));
    EXPECT_EQ(merged->children()[1]->mediaPath(), QStringLiteral("/m/C.mov"));
    EXPECT_EQ(sections(*merged->children()[1]), (QList<std::pair<double, double>>{{0, 7}}));
    // D kept (10, 5) and (40, 20); window 15 s from 3: (13, 2) and (40, 13).
    const auto d = job.task(QStringLiteral("menu2_1.mov"))->mediaItem();
    EXPECT_EQ(sections(*d), (QList<std::pair<double, double>>{{13, 2}, {40, 13}}));
    EXPECT_EQ(itemD->trimSections().size(), 2); // the user's item is untouched
}

// Planning writes links to the title files into the menu's dictionaries, and this must happen in
// the engine's copy alone. A link left in the user's model would point to a file of a past job.
TEST_F(PlanningJobTest, UserModelNeverSeesLinksAndItemsGetTheirBlocksBack)
{
    for (const MenuPageRef& page : {page0, page1}) {
        for (int i = 0; i < page->frames().count(); ++i)
            EXPECT_FALSE(page->frames().dictionaryAt(i).contains(menu_itemLink));
    }
    EXPECT_FALSE(page0->texts().dictionaryAt(0).contains(menu_itemLink));
    // The job's copy holds the links.
    const auto jobPage0 = job.engine->dvdMenuInfo()->titlePages().objectAt<MenuPage>(0);
    EXPECT_EQ(jobPage0->frames().dictionaryAt(1).string(menu_itemLink),
              QStringLiteral("/T/frameslide0_1.mpg"));
    EXPECT_EQ(jobPage0->texts().dictionaryAt(0).string(menu_itemLink), QStringLiteral("/T/textslide0_0.mpg"));

    // A (frame and text) and D saved once each; both restored.
    EXPECT_EQ(job.engine->encodeParamCacheCount(), 2);
    job.engine.reset(); // also the path of a failed or cancelled job
    EXPECT_EQ(itemA->encodeParam()->video.nBitrate, 777);
    EXPECT_EQ(itemA->encodeParam()->encAutoFlag, 0x7Eu);
    EXPECT_NE(itemD->encodeParam()->dwFourCC, Quillon::fourCC("mpg2"));
}

// Restoring must empty the saved blocks as it puts them back. If they stayed, a later restore,
// such as the one on the engine's destruction, would overwrite edits made in between.
TEST(PlanningTest, RestoreIsIdempotent)
{
    Job job;
    OY_MediaItemRef users = makeItem(QStringLiteral("/m/A.mov"), 20);
    users->encodeParam()->video.nBitrate = 321;
    MenuPageRef page = pageWith({frameWith(menu_itemVideo, v(users))});
    Array titles = Array::make();
    titles.append(Host::fromObject(page));
    job.menu->setTitlePages(titles);
    job.plan();
    // The job's copy of the item carries the block; the user's never does.
    const OY_MediaItemRef item = job.task(QStringLiteral("frameslide0_0.mpg"))->mediaItem();
    ASSERT_NE(item, users);
    EXPECT_EQ(item->encodeParam()->video.nBitrate, 4'000'000);
    EXPECT_EQ(users->encodeParam()->video.nBitrate, 321);
    job.engine->restoreEncodeParams();
    EXPECT_EQ(item->encodeParam()->video.nBitrate, 321);
    // The new value differs from both the saved 321 and the planned 4'000'000, so the check after
    // the second restore shows that nothing was written.
    item->encodeParam()->video.nBitrate = 654; // the user edits again
    job.engine->restoreEncodeParams();
    EXPECT_EQ(item->encodeParam()->video.nBitrate, 654);
    EXPECT_EQ(job.engine->encodeParamCacheCount(), 0);
}

// A page lasts at least 15 s: a trim length of 10 gives 15, while 20 and 42 are kept. Music is
// converted only when there is a file and its volume really differs from 1; 1.0005 counts as
// unchanged and a missing volume does too.
TEST(PlanningTest, PageLengthsAndMusicTasks)
{
    struct Case
    {
        QString file;
        QVariant trimLength;
        QVariant volume;
        double pageLength;
        bool plansTask;
    } const cases[] = {
        {"/m/music.mp3", 10.0f, 0.5f, 15, true},
        {"/m/music.mp3", 42.0f, 1.0005f, 42, false},
        {"", 42.0f, 0.5f, 15, false},
        {"/m/music.mp3", 20.0f, QVariant(), 20, false},
        {"/m/music.mp3", QVariant(), 1.5f, 15, true},
    };
    for (const Case& c : cases) {
        // The trace shows the trim length, 0 when the case has none. Two cases share 42, so tell
        // them apart by the file and volume in the table.
        SCOPED_TRACE(c.trimLength.toDouble());
        Job job;
        job.factory->lengths = {{QStringLiteral("/m/music.mp3"), 30}};
        Dictionary music = Dictionary::make();
        music.setValue(menu_musicFile, c.file);
        // An invalid QVariant means that the key is left out altogether, which is a different
        // input from a stored 0.
        if (c.trimLength.isValid())
            music.setValue(menu_musicTrimLength, c.trimLength);
        if (c.volume.isValid())
            music.setValue(menu_musicVolume, c.volume);
        MenuPageRef page = pageWith({});
        page->setBgMusicOption(music);
        // Needs the page alone, before any plan exists. The file's 30 s plays no part, as the last
        // case shows: without a trim length it gives 15.
        EXPECT_DOUBLE_EQ(MediaDVDCreater::pageLength(*page), c.pageLength);
        job.menu->setMainPage(page);
        job.menu->setBMainPageValid(true);
        job.plan();
        EXPECT_EQ(job.outputs(), c.plansTask ? QStringList{"menu0bgmusic.mp3"} : QStringList{});
        // A page with no music task has nothing to wait for here, so its videos count as ready
        // straight away.
        EXPECT_EQ(job.engine->pageVideoIsReadyList(), QList<bool>{!c.plansTask});
    }
}

// Snipped frames and pictures are stills and plan no conversion. Of the four custom media here,
// only the frame with a real video gets a task.
TEST(PlanningTest, CustomMediaThatNeedsNoTask)
{
    Job job;
    job.factory->lengths = {{customFile("bg.mov"), 30}};
    Dictionary snipped = customVideo(customFile("bg.mov"));
    snipped.setValue(menu_cusMediaSnipFrame, true);
    Dictionary picture = customVideo(customFile("bg.png"));
    picture.setValue(menu_cusMediaType, 1);
    Dictionary snippedFrame = frameWith(menu_cusMediaType, 0);
    snippedFrame.setValue(menu_cusMediaFile, customFile("bg.mov"));
    snippedFrame.setValue(menu_cusMediaSnipFrame, true);
    // A small custom frame video: weight x 0.4, trimmed by the frame.
    Dictionary videoFrame = frameWith(menu_cusMediaType, 0, QRectF(0, 0, 200, 150));
    videoFrame.setValue(menu_cusMediaFile, customFile("bg.mov"));
    videoFrame.setValue(menu_cusMediaTrimBegin, 2.0f);
    videoFrame.setValue(menu_cusMediaTrimLength, 10.0f);
    MenuPageRef a = pageWith({snippedFrame, videoFrame});
    a->setCustomerBGMediaOption(snipped);
    MenuPageRef b = pageWith({});
    b->setCustomerBGMediaOption(picture);
    Array titles = Array::make();
    titles.append(Host::fromObject(a));
    titles.append(Host::fromObject(b));
    job.menu->setTitlePages(titles);
    job.plan();
    // No main page is set, so the first title page is menu0 here, unlike in the fixture above. The
    // snipped frame keeps index 0 and the video has index 1.
    EXPECT_EQ(job.outputs(), QStringList{"menu0_1.mov"});
    // The weight follows the trimmed part, not the 30 s file: 10 s x 0.4 = 4.
    EXPECT_EQ(job.engine->convertVideoLengthList(), QList<double>{4});
    const auto item = job.task(QStringLiteral("menu0_1.mov"))->mediaItem();
    EXPECT_EQ(sections(*item), (QList<std::pair<double, double>>{{2, 10}}));
    EXPECT_EQ(item->encodeParam()->video.nWidth, 200);
    // The hot rect is 150 high and the movie 152, so the size is adjusted and not copied from the
    // rect.
    EXPECT_EQ(item->encodeParam()->video.nHeight, 152);
    EXPECT_EQ(job.engine->pagePrepareVideoCounts(), (QList<int>{1, 0}));
}

// A title's frame movie has the shape the converter shows the title in:
// sample aspect and the user's quarter turn applied, a merged title's first
// piece; the hot rect maps to 142.2 x 76 on the canvas.
TEST(PlanningTest, TitleFrameMovieTakesTheTitlesShownShape)
{
    Job job;
    const OY_MediaItemRef wide =
        EngineTestSupport::makeVideoItem(QStringLiteral("/m/wide.mpg"), 20, 720, 576, 64.0 / 45.0);
    const OY_MediaItemRef turned = makeItem(QStringLiteral("/m/turned.mov"), 20);
    // A quarter turn swaps the sides, so the 3:2 picture is shown as 2:3.
    turned->rotation()->nFlipAngle = 90;
    Array merged = Array::make();
    // The two pieces differ in shape on purpose: 4:3 first and 16:9 second, so the movie's width
    // tells which one was used.
    merged.append(v(EngineTestSupport::makeVideoItem(QStringLiteral("/m/first.mov"), 20, 640, 480)));
    merged.append(v(EngineTestSupport::makeVideoItem(QStringLiteral("/m/second.mov"), 20, 1280, 720)));
    Array titles = Array::make();
    titles.append(
        Host::fromObject(pageWith({frameWith(menu_itemVideo, v(wide)), frameWith(menu_itemVideo, v(turned)),
                                   frameWith(menu_itemMergeArray, v(merged))})));
    job.menu->setTitlePages(titles);
    job.plan();
    // All three are limited by the height of 76, and the widths land on the nearest even number.
    // The wide one is 720 x 64 / 45 = 1024 by 576, so 76 x 16 / 9 = 135.1 gives 136. The turned
    // one is 76 x 2 / 3 = 50.7, giving 50, and the merged one 76 x 4 / 3 = 101.3, giving 102.
    const struct
    {
        const char* movie;
        int32_t width, height;
    } expected[] = {{"menu0_0.mov", 136, 76}, {"menu0_1.mov", 50, 76}, {"menu0_2.mov", 102, 76}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.movie);
        const auto task = job.task(QLatin1String(e.movie));
        ASSERT_TRUE(task);
        EXPECT_EQ(task->mediaItem()->encodeParam()->video.nWidth, e.width);
        EXPECT_EQ(task->mediaItem()->encodeParam()->video.nHeight, e.height);
    }
}

// Covers the limits of the static helpers. A null item, an empty array or a window that starts
// after the end gives nullptr, so callers must check the result before using it.
TEST(PlanningTest, WindowItemEdges)
{
    const OY_MediaItemRef item = makeItem(QStringLiteral("/m/A.mov"), 20);
    // Without sections the window is cut to the media.
    auto w = MediaDVDCreater::newTirmMediaItemWithOrgItem(item, 12, 15);
    ASSERT_TRUE(w);
    EXPECT_EQ(sections(*w), (QList<std::pair<double, double>>{{12, 8}}));
    // Past the end, or with nothing left: no item.
    EXPECT_EQ(MediaDVDCreater::newTirmMediaItemWithOrgItem(item, 25, 15), nullptr);
    EXPECT_EQ(MediaDVDCreater::newTirmMediaItemWithOrgItem(nullptr, 0, 15), nullptr);
    const OY_MediaItemRef merged = MediaDVDCreater::newMergeMediaItemWithArray(Array::make());
    EXPECT_EQ(merged, nullptr);
    Array two = Array::make();
    two.append(v(item));
    two.append(v(makeItem(QStringLiteral("/m/B.mov"), 5)));
    const auto group = MediaDVDCreater::newMergeMediaItemWithArray(two);
    ASSERT_TRUE(group);
    // The group lasts 20 s + 5 s = 25 s, so a start of 26 lies behind its last child.
    EXPECT_EQ(MediaDVDCreater::newTirmMediaItemWithOrgItem(group, 26, 5), nullptr);
    EXPECT_DOUBLE_EQ(MediaDVDCreater::mediaItemLength(*group, 0.1), 25);
}

// With the no-menu flag, neither the frame movie nor the pre-movie is planned, although the page
// has both a framed title and a pre-movie path. The title itself is still needed on the disc.
TEST(PlanningTest, DiscWithoutMenusPlansOnlyTitles)
{
    Job job;
    job.factory->lengths = {{QStringLiteral("/m/pre.mov"), 8}};
    OY_MediaItemRef item = makeItem(QStringLiteral("/m/A.mov"), 20);
    MenuPageRef page = pageWith({frameWith(menu_itemVideo, v(item))});
    page->setPreMediaPath(QStringLiteral("/m/pre.mov"));
    Array titles = Array::make();
    titles.append(Host::fromObject(page));
    job.menu->setTitlePages(titles);
    job.menu->setBNoMenu(true);
    job.plan(1);
    EXPECT_EQ(job.outputs(), QStringList{"frameslide0_0.mpg"});
    // The page still gets its default length even though no menu is made from it.
    EXPECT_EQ(job.engine->composePageLengthList(), QList<double>{15});
    const auto title = job.task(QStringLiteral("frameslide0_0.mpg"))->mediaItem();
    // A ratioType of 1 gives the titles resize style 3, where the fixture's 0 gave the engine's
    // block style 2.
    EXPECT_EQ(title->encodeParam()->video.nResizeStyle, 3);
    EXPECT_EQ(title->encodeParam()->bAudioDisable, 0);
}
