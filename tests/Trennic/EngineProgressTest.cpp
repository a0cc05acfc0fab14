/*
 * Drives whole jobs through the engine and watches them from outside, through a recording
 * delegate, the task manager and the files on disk. The progress tests plan a small disc without
 * menus over a gated converter factory, then check the weighted percentage, the clean-up after a
 * failure, and pausing. The structure tests skip conversion: they put finished movies where the
 * engine expects them and have it author a DVD folder. Much of the work completes asynchronously,
 * so results are awaited by running the event loop up to a time limit.
 */
#include "Trennic/DVDMenuInfo.h"
#include "Trennic/MediaDVDCreater.h"
#include "Trennic/MenuPage.h"
#include "Trennic/MenuPageKeys.h"

#include "Host/Value.h"
#include "Pelliform/OY_MediaItem.h"
#include "Quillon/QuillonUtilities.h"
#include "fixtures/MediaFixtures.h"
#include "support/TestEnvironment.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

using namespace Trennic;
using Host::Array;
using Host::Dictionary;
using Pelliform::OY_MediaItemRef;

using EngineTestSupport::GateFactory;
using EngineTestSupport::titleFrame;
using EngineTestSupport::v;

namespace {

class RecordingDelegate : public MediaDVDCreaterDelegate
{
public:
    std::atomic<int> failed{0};
    // Starts at -1 because 0 is a real report; a test can then wait for the first one.
    std::atomic<int> lastPercent{-1};
    std::atomic<int> buildResult{0};
    QString buildMessage;
    void mediaDVDPrepareVideosProgress(int percent) override { lastPercent = percent; }
    void mediaDVDEncodeVideoDidFailed(const QString&) override { ++failed; }
    void mediaDVDCreateTSFolderDidFinish(int result, const QString& message) override
    {
        // The message is stored before the result, since tests wait for a non-zero result and read
        // the message afterwards.
        buildMessage = message;
        buildResult = result;
    }
};

// A disc without menus whose one title page holds titles of 10 and 20 s.
struct NoMenuJob
{
    // Shared with the engine, so that a test can still steer the conversions after the engine has
    // been built.
    std::shared_ptr<GateFactory> factory = std::make_shared<GateFactory>();
    std::unique_ptr<MediaDVDCreater> engine;
    RecordingDelegate delegate;
    QTemporaryDir temp;
    OY_MediaItemRef first = EngineTestSupport::makeVideoItem(QStringLiteral("/m/a.mov"), 10);
    OY_MediaItemRef second = EngineTestSupport::makeVideoItem(QStringLiteral("/m/b.mov"), 20);

    // Kept apart from construction so that a test can prepare the factory first, for example with
    // a file name that is to fail. The delegate, temp path and menu must be in place before
    // prepareDVDVideos, which queues the title conversions.
    void plan()
    {
        MenuPageRef page = MenuPage::make();
        page->setBgMediaSize(QSizeF(720, 576));
        Array frames = Array::make();
        frames.append(v(titleFrame(first, QRectF(0, 0, 120, 90))));
        frames.append(v(titleFrame(second, QRectF(120, 0, 120, 90))));
        page->setFrames(frames);
        Array pages = Array::make();
        pages.append(Host::fromObject(page));
        DVDMenuInfoRef menu = DVDMenuInfo::make();
        menu->setTitlePages(pages);
        menu->setBNoMenu(true);
        engine = std::make_unique<MediaDVDCreater>(factory);
        engine->setDeleate(&delegate);
        engine->setDvdTempPath(temp.path());
        engine->setupDVDMenuinfo(menu, Dictionary::make());
        engine->prepareDVDVideos();
    }
    // Members are destroyed in reverse order, so the delegate and the temp folder would go before
    // the engine. Stopping in the body ends the job while both still exist. The gate is opened
    // first so that no conversion is left held when the stop arrives. The engine is null if plan()
    // was not called.
    ~NoMenuJob()
    {
        *factory->released = true;
        if (engine)
            engine->stopEncoding();
    }
};

} // namespace

TEST(EngineProgress, WeightedPercentOfTheStage)
{
    NoMenuJob job;
    job.plan();
    const auto manager = job.engine->convertTaskManager();
    ASSERT_EQ(manager->count(), 2);
    // The blank menu page lasts 15 s and weighs nine times that: eight parts for composing its
    // movie and one for converting it. The whole stage is therefore 165.
    EXPECT_DOUBLE_EQ(job.engine->totalLength(), 10 + 20 + 9 * 15);
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return job.delegate.lastPercent >= 0; }, 5000));
    // The second task at 50 percent: (10 + 10) / 165; at 0 only the first counts.
    job.engine->mediaConvertMgrStartTask(manager.get(), manager->taskAtIndex(1).get());
    // The start callback was called by hand to make the second task current without converting
    // anything. The results are 20 / 165 = 12.1 and, below, 10 / 165 = 6.06.
    EXPECT_EQ(job.engine->caculatePercentWithConvertPercent(50, 0), 12);
    EXPECT_EQ(job.engine->caculatePercentWithConvertPercent(0, 0), 6);
    // Three are expected while the manager holds two: the menu's conversion is queued only after
    // its movie has been rendered.
    EXPECT_EQ(job.engine->expectedConvertTaskCount(), 3);

    // Once the blank menu is rendered its movie counts as composed (8 x 15)
    // and its conversion, the third task, by the page's length: at 40
    // percent (6 + 30 + 120) / 165.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return manager->count() == 3; }, 60'000));
    EXPECT_EQ(job.engine->pageMovIsReadyList(), QList<bool>{true});
    EXPECT_EQ(job.engine->createMenuPercent(), 0) << "a rendered page does not count twice";
    job.engine->mediaConvertMgrStartTask(manager.get(), manager->taskAtIndex(2).get());
    // 156 / 165 is 94.5 percent, so the expected 94 also pins that the fraction is dropped and not
    // rounded up.
    EXPECT_EQ(job.engine->caculatePercentWithConvertPercent(40, 0), 94);
}

TEST(EngineProgress, FailedTaskEndsTheJobAndRestoresBlocks)
{
    NoMenuJob job;
    // The output of page 0, frame 0, which is the first task. It must be set before plan() starts
    // the queue.
    job.factory->failing = QStringLiteral("frameslide0_0.mpg");
    // Read before planning, as the reference for the restored blocks. It serves for both items
    // because the same helper made them.
    const auto original = job.first->encodeParam()->video.dwFourCC;
    job.plan();
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return job.delegate.failed > 0; }, 5000));
    EXPECT_TRUE(job.engine->isCancelCreateMenu());
    // An empty cache means that no saved block is still waiting to be put back into its item.
    EXPECT_EQ(job.engine->encodeParamCacheCount(), 0);
    EXPECT_EQ(job.first->encodeParam()->video.dwFourCC, original);
    EXPECT_EQ(job.second->encodeParam()->video.dwFourCC, original);
    // The second task never runs.
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return !job.engine->convertTaskManager()->isRunning(); }, 5000));
    // Checked only once the manager has stopped; while it was still running, an unfinished state
    // would prove nothing.
    EXPECT_NE(job.engine->convertTaskManager()->taskAtIndex(1)->state(),
              Tessarine::OY_ConvertTask::kStateFinished);
    EXPECT_FALSE(job.engine->isPrepareVideoFinished());
}

TEST(EngineProgress, PauseAndResumeReachTheRunningTask)
{
    NoMenuJob job;
    job.plan();
    const auto task = job.engine->convertTaskManager()->taskAtIndex(0);
    // The pause has to hit a task that is already running, and states change asynchronously, so
    // each request is followed by a wait for its effect.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return task->state() == Tessarine::OY_ConvertTask::kStateRunning; }, 5000));
    job.engine->pauseEncoding();
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return task->state() == Tessarine::OY_ConvertTask::kStatePaused; }, 5000));
    job.engine->resumeEncoding();
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return task->state() == Tessarine::OY_ConvertTask::kStateRunning; }, 5000));
    job.engine->stopEncoding();
    // Stopping must release the saved blocks just as a failure does.
    EXPECT_EQ(job.engine->encodeParamCacheCount(), 0);
}

// The structure of a planned job with menus: one title page of two titled
// frames and a next button, over real MPEG-2 files.
TEST(EngineStructureBuild, VideoTSFolderWithTheTitles)
{
    const MediaFixtures::VideoSpec spec = MediaFixtures::dvdVideoSpec(false, 2.0);
    QString error;
    const QString movie = MediaFixtures::video(spec, &error);
    ASSERT_FALSE(movie.isEmpty()) << error.toStdString();

    // Both passes build the same page and expect the same two titles; only the flag and the name
    // of the menu movie differ.
    for (const bool noMenu : {false, true}) {
        SCOPED_TRACE(noMenu ? "without menus" : "with menus");
        QTemporaryDir temp;
        MenuPageRef page = MenuPage::make();
        page->setBgMediaSize(QSizeF(720, 576));
        Array frames = Array::make();
        // No media item is needed, because the frames are given finished files below and nothing
        // is converted.
        frames.append(v(titleFrame(nullptr, QRectF(100, 80, 180, 130))));
        frames.append(v(titleFrame(nullptr, QRectF(400, 80, 180, 130))));
        page->setFrames(frames);
        Dictionary next = Dictionary::make();
        next.setValue(menu_buttonRect, QRectF(600, 20, 50, 50));
        page->setBtnNext(next);
        Array pages = Array::make();
        pages.append(Host::fromObject(page));
        DVDMenuInfoRef menu = DVDMenuInfo::make();
        menu->setTitlePages(pages);
        menu->setBNoMenu(noMenu);

        MediaDVDCreater engine(std::make_shared<GateFactory>());
        RecordingDelegate delegate;
        engine.setDeleate(&delegate);
        engine.setDvdTempPath(temp.path());
        engine.setupDVDMenuinfo(menu, Dictionary::make());
        // What planning and conversion leave behind.
        const Array linked = engine.dvdMenuInfo()->titlePages().objectAt<MenuPage>(0)->frames();
        for (int f = 0; f < 2; ++f) {
            const QString name = temp.filePath(QString::asprintf("frameslide0_%d.mpg", f));
            ASSERT_TRUE(QFile::copy(movie, name));
            // Works only because dictionaryAt gives access to the dictionary the page holds. With
            // a detached copy the link set on the next line would be lost.
            Dictionary frame = linked.dictionaryAt(f);
            frame.setValue(menu_itemLink, name);
        }
        // A disc without menus still needs a movie for its blank menu page, under a different
        // name.
        ASSERT_TRUE(QFile::copy(movie, temp.filePath(noMenu ? "blank.mpg" : "menu0.mpg")));

        const QString out = temp.filePath(QStringLiteral("out"));
        ASSERT_TRUE(engine.createDVDTSFold(out).ok());
        // The wait returns the same result code that the delegate receives later, 6 in both
        // places.
        EXPECT_EQ(engine.waitForDVDAuthoring(120000), 6);
        // The blocking wait does not guarantee that the delegate has been told, so events are
        // processed until its result leaves the initial 0.
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return delegate.buildResult != 0; }, 10000));
        EXPECT_EQ(delegate.buildResult.load(), 6) << delegate.buildMessage.toStdString();

        // An independent reader checks the folder, so the test does not depend on the engine's own
        // view of what it wrote.
        QProcess lsdvd;
        lsdvd.start(QStringLiteral("/usr/bin/lsdvd"), {out});
        ASSERT_TRUE(lsdvd.waitForFinished(30000));
        const QString listing = QString::fromUtf8(lsdvd.readAllStandardOutput());
        // The leading newline limits the count to lines that begin with "Title: " and leaves out
        // the "Disc Title: " line. A count of 2 also shows that the menu movie did not become a
        // title.
        EXPECT_EQ(listing.count(QStringLiteral("\nTitle: ")), 2) << listing.toStdString();
    }
}

TEST(EngineStructureBuild, EmptyFolderIsRefused)
{
    MediaDVDCreater engine(std::make_shared<GateFactory>());
    engine.setupDVDMenuinfo(DVDMenuInfo::make(), Dictionary::make());
    EXPECT_FALSE(engine.createDVDTSFold(QString()).ok());
    // The refusal comes before any authoring starts, so even a zero timeout returns at once with 0
    // and not a result code.
    EXPECT_EQ(engine.waitForDVDAuthoring(0), 0);
}
