/*
 * Runs the menu composition of MediaDVDCreater on small page models and checks the files it leaves
 * in a temporary folder with an outside probe. A Job holds the folder, the converter factory, the
 * recording delegate and the engine; a test fills job.menu first and then calls plan, which builds
 * the engine and starts the work. Composition runs on threads and conversions finish through the
 * event loop, so tests wait with waitForMenuThreads or by processing events. Frame videos are
 * copied from a fixture, while the menu movies themselves are really rendered and encoded.
 */
#include "Trennic/DVDMenuInfo.h"
#include "Trennic/MediaDVDCreater.h"
#include "Trennic/MenuPage.h"
#include "Trennic/MenuPageKeys.h"

#include "Host/Value.h"
#include "Lumivane/TextAttributes.h"
#include "Pelliform/HXMediaFileInfo.h"
#include "Pelliform/OY_MediaItem.h"
#include "Quillon/QuillonUtilities.h"
#include "fixtures/MediaFixtures.h"
#include "support/OutsideReaders.h"
#include "support/TestEnvironment.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <memory>

using namespace Trennic;
using Host::Array;
using Host::Dictionary;
using Pelliform::OY_MediaItem;
using Pelliform::OY_MediaItemRef;

namespace {

// The paths given by the tests, such as /titles/a.mp4, serve as labels: the faked frame conversion
// copies frameVideo and does not open the item's own path.
OY_MediaItemRef makeTitleItem(const QString& path, double seconds)
{
    return EngineTestSupport::makeVideoItem(path, seconds, 320, 240);
}

// Frame videos ("*.mov") are made by copying a small fixture movie into
// place; every other conversion (the menu movies to MPEG-2) is real.
class FrameCopyFactory : public ConvertTaskFactory
{
public:
    // Must be set before Job::plan for a menu with title frames, because each task takes its copy
    // of the path when it is created.
    QString frameVideo;

    Tessarine::OY_ConvertTaskRef createConvertTask(const OY_MediaItemRef& item, const QString& out) override
    {
        // The output name picks the route: menu0_1.mov is copied, menu0.mpg goes to the real
        // converter.
        if (!out.endsWith(QStringLiteral(".mov")))
            return ConvertTaskFactory::createConvertTask(item, out);
        // Captured by value, so a running task depends neither on this factory staying alive nor
        // on later changes to frameVideo.
        const QString source = frameVideo;
        return Tessarine::OY_ConvertTask::create(
            item, out, [source, out](Tessarine::ConvertControl&, const Tessarine::ProgressCallback&) {
                // QFile::copy refuses to overwrite, so a file left at the target would turn the
                // copy into a failure.
                QFile::remove(out);
                if (!QFile::copy(source, out))
                    return Host::Result<void>(Host::makeError(QStringLiteral("test"), 1, out));
                return Host::Result<void>();
            });
    }
};

class RecordingDelegate : public MediaDVDCreaterDelegate
{
public:
    // Atomic, so a report made on another thread can be read by the test without a lock.
    std::atomic<int> failures{0};
    // Starts at a value that is no page index, which tells a report for page 0 from no report.
    std::atomic<int> failedPage{-2};
    void mediaDVDCreateMenuFailed(int pageIndex, const Host::Error&) override
    {
        // Stored before the counter goes up: a reader that sees the new count also sees the page
        // it belongs to.
        failedPage = pageIndex;
        ++failures;
    }
};

QVariant v(const Dictionary& d)
{
    return QVariant::fromValue(d);
}

// The attributes are stored in their dictionary form, not as a TextAttributes object.
Dictionary textWith(const QString& text, const QRectF& rect)
{
    Dictionary d = Dictionary::make();
    d.setValue(menu_text, text);
    d.setValue(menu_textRect, rect);
    d.setValue(menu_textAttribute,
               QVariant::fromValue(Lumivane::TextAttributes(QString(), 24, Qt::yellow).toDictionary()));
    return d;
}

// A main page on a 320 x 180 picture background with two frames and texts.
MenuPageRef mainPage(const QList<Dictionary>& frames)
{
    MenuPageRef page = MenuPage::make();
    page->setBgMediaPath(MediaFixtures::picture({320, 180, QStringLiteral("png")}));
    page->setBgMediaType(1);
    page->setBgMediaSize(QSizeF(320, 180));
    page->setUiSize(QSizeF(320, 180));
    Array array = Array::make();
    for (const Dictionary& frame : frames)
        array.append(v(frame));
    page->setFrames(array);
    Array texts = Array::make();
    // Lies within the 320 x 180 page: the text spans 20 to 220 across and 140 to 170 down.
    texts.append(v(textWith(QStringLiteral("My Disc"), QRectF(20, 140, 200, 30))));
    page->setCusTexts(texts);
    page->setTxtPlay(textWith(QStringLiteral("Play"), QRectF(20, 10, 80, 24)));
    return page;
}

// The hot rectangle is relative to the frame and inset by 5 on each side: a 120 x 80 frame gets
// (5, 5, 110, 70). Frames must be larger than 10 x 10 for it to have an area.
Dictionary frameAt(const QRectF& rect)
{
    Dictionary frame = Dictionary::make();
    frame.setValue(memn_frameRect, rect);
    frame.setValue(menu_frameHotRect, QRectF(5, 5, rect.width() - 10, rect.height() - 10));
    return frame;
}

// Holds a title video, so its page has to wait for a frame conversion before it can be composed.
Dictionary titleFrameAt(const QRectF& rect, const QString& name)
{
    Dictionary frame = frameAt(rect);
    frame.setValue(menu_itemVideo, Host::fromObject(makeTitleItem(name, 10)));
    return frame;
}

// A frame showing a picture: needs no conversion, so its page is ready at once.
Dictionary pictureFrameAt(const QRectF& rect)
{
    Dictionary frame = frameAt(rect);
    frame.setValue(menu_cusMediaType, 1);
    frame.setValue(menu_cusMediaFile, MediaFixtures::picture({64, 48, QStringLiteral("png")}));
    return frame;
}

// Members are destroyed in reverse order, so the engine goes before the delegate, factory and
// folder it uses. Moving it above them would leave it with a dangling delegate pointer.
struct Job
{
    QTemporaryDir dir;
    std::shared_ptr<FrameCopyFactory> factory = std::make_shared<FrameCopyFactory>();
    RecordingDelegate delegate;
    std::unique_ptr<MediaDVDCreater> engine;
    DVDMenuInfoRef menu = DVDMenuInfo::make();

    QString temp(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    // An empty tempPath means the job's own folder; a test passes another one to make rendering
    // fail. tvType is 0 for NTSC and 1 for PAL.
    void plan(qint64 tvType, const QString& tempPath = {})
    {
        engine = std::make_unique<MediaDVDCreater>(factory);
        engine->setDeleate(&delegate);
        engine->setDvdTempPath(tempPath.isEmpty() ? dir.path() : tempPath);
        Dictionary options = Dictionary::make();
        options.setValue(QStringLiteral("ratioType"), 0);
        options.setValue(QStringLiteral("tvType"), tvType);
        engine->setupDVDMenuinfo(menu, options);
        // Starts the work, so the delegate, the folder and the menu have to be in place by now.
        engine->prepareDVDVideos();
    }
};

// A failed ASSERT here leaves just this helper; the calling test goes on with its next check.
void expectMovie(const QString& path, const QString& codec, int width, int height, double seconds)
{
    SCOPED_TRACE(path.toStdString());
    ASSERT_TRUE(QFile::exists(path));
    const QJsonObject probe = OutsideReaders::ffprobe(path);
    const QJsonObject video = OutsideReaders::firstStream(probe, QStringLiteral("video"));
    EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString(), codec);
    EXPECT_EQ(OutsideReaders::number(video, QStringLiteral("width")), width);
    EXPECT_EQ(OutsideReaders::number(video, QStringLiteral("height")), height);
    // Allows for rounding to whole frames and container overhead: 15 seconds passes from 14.4 to
    // 15.6.
    EXPECT_NEAR(
        OutsideReaders::number(probe.value(QStringLiteral("format")).toObject(), QStringLiteral("duration")),
        seconds, 0.6);
}

} // namespace

TEST(MenuComposition, ClipImageTakesBottomLeftPartsAndWholePictures)
{
    // Top half red, bottom half blue.
    QImage picture(4, 4, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    for (int y = 2; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            picture.setPixelColor(x, y, Qt::blue);

    // The rectangle counts from the bottom edge while QImage rows count from the top, so y 0 with
    // height 2 takes rows 2 and 3, the blue ones, scaled up to 8 x 8.
    const QImage bottom = MediaDVDCreater::clipImage(picture, QRectF(0, 0, 4, 2), QSizeF(8, 8));
    ASSERT_EQ(bottom.size(), QSize(8, 8));
    EXPECT_EQ(bottom.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(bottom.pixelColor(7, 7), QColor(Qt::blue));

    const QImage whole = MediaDVDCreater::clipImage(picture, QRectF(), QSizeF(8, 8));
    // An empty rectangle means the whole picture. The probes sit in the first and last rows, away
    // from the colour edge in the middle, where scaling may blend.
    EXPECT_EQ(whole.pixelColor(4, 0), QColor(Qt::red));
    EXPECT_EQ(whole.pixelColor(4, 7), QColor(Qt::blue));

    EXPECT_TRUE(MediaDVDCreater::clipImage(QImage(), QRectF(), QSizeF(8, 8)).isNull());
    EXPECT_TRUE(MediaDVDCreater::clipImage(picture, QRectF(), QSizeF(0, 8)).isNull());
}

TEST(MenuComposition, PageBecomesMenuMovieAndMpegMenuFile)
{
    Job job;
    ASSERT_TRUE(job.dir.isValid());
    MediaFixtures::VideoSpec frameSpec;
    frameSpec.width = 160;
    frameSpec.height = 120;
    frameSpec.durationSeconds = 2.0;
    frameSpec.audioCodec = QString();
    frameSpec.extension = QStringLiteral("mov");
    job.factory->frameVideo = MediaFixtures::video(frameSpec);
    ASSERT_FALSE(job.factory->frameVideo.isEmpty());
    job.menu->setMainPage(
        mainPage({titleFrameAt(QRectF(20, 50, 120, 80), QStringLiteral("/titles/a.mp4")),
                  titleFrameAt(QRectF(180, 50, 120, 80), QStringLiteral("/titles/b.mp4"))}));
    job.menu->setBMainPageValid(true);
    job.plan(1); // PAL

    // The frame videos first; the engine composes the page once they are
    // converted, then converts its menu movie.
    ASSERT_TRUE(
        TestEnvironment::processEventsUntil([&] { return job.engine->isPrepareVideoFinished(); }, 180'000));
    // Named by page and frame, both from 0: this is the second frame of the main page.
    EXPECT_TRUE(QFile::exists(job.temp(QStringLiteral("menu0_1.mov"))));
    EXPECT_EQ(job.engine->pageMovIsReadyList(), QList<bool>{true});
    EXPECT_EQ(job.delegate.failures, 0);

    // The menu is composed at 1024 x 576 and then squeezed to the 720 x 576 of a PAL disc. Its 15
    // seconds do not follow the 2 second frame clips.
    expectMovie(job.temp(QStringLiteral("menu0.mov")), QStringLiteral("h264"), 1024, 576, 15);
    expectMovie(job.temp(QStringLiteral("menu0.mpg")), QStringLiteral("mpeg2video"), 720, 576, 15);
}

TEST(MenuComposition, DiscWithoutMenusGetsBlankMenu)
{
    Job job;
    job.menu->setBNoMenu(true);
    job.plan(0); // NTSC
    // The picture and the movie come from the menu thread; the MPEG file is a conversion and needs
    // the second wait below.
    ASSERT_TRUE(job.engine->waitForMenuThreads(60'000));
    EXPECT_EQ(job.delegate.failures, 0);
    // The picture already has the NTSC disc size, while the movie made with it keeps 1024 x 576.
    EXPECT_EQ(QImage(job.temp(QStringLiteral("blank.bmp"))).size(), QSize(720, 480));
    expectMovie(job.temp(QStringLiteral("blank.mov")), QStringLiteral("h264"), 1024, 576, 1);
    ASSERT_TRUE(
        TestEnvironment::processEventsUntil([&] { return job.engine->isPrepareVideoFinished(); }, 60'000));
    expectMovie(job.temp(QStringLiteral("blank.mpg")), QStringLiteral("mpeg2video"), 720, 480, 1);
}

TEST(MenuComposition, CancelEndsTheThreadWithoutConvertingThePage)
{
    Job job;
    job.menu->setMainPage(mainPage({pictureFrameAt(QRectF(20, 50, 120, 80))}));
    job.menu->setBMainPageValid(true);
    job.plan(1); // nothing to convert: the page is composed at once
    // Cancelled while its frames are being drawn.
    ASSERT_TRUE(
        TestEnvironment::processEventsUntil([&] { return job.engine->createMenuPercent() > 0; }, 60'000));
    job.engine->cancelCreateMenu();

    ASSERT_TRUE(job.engine->waitForMenuThreads(20'000));
    // The page still has its entry, but it is not marked ready, and no conversion was queued for
    // it.
    EXPECT_EQ(job.engine->pageMovIsReadyList(), QList<bool>{false});
    EXPECT_EQ(job.engine->convertTaskManager()->count(), 0);
    EXPECT_EQ(job.delegate.failures, 0);

    // Nothing more is composed in a cancelled job.
    job.engine->setPageVideoReady(0);
    ASSERT_TRUE(job.engine->waitForMenuThreads(20'000));
    EXPECT_EQ(job.engine->pageMovIsReadyList(), QList<bool>{false});
}

TEST(MenuComposition, FailedRenderIsReportedAndEndsTheStage)
{
    Job job;
    job.menu->setMainPage(mainPage({pictureFrameAt(QRectF(20, 50, 120, 80))}));
    job.menu->setBMainPageValid(true);
    // A folder that does not exist, so the menu movie cannot be written.
    job.plan(1, QStringLiteral("/nonexistent-brennow-folder"));

    ASSERT_TRUE(job.engine->waitForMenuThreads(60'000));
    EXPECT_EQ(job.delegate.failures, 1);
    EXPECT_EQ(job.delegate.failedPage, 0);
    // The failure also cancels the stage, so nothing waits for a page that will not come.
    EXPECT_TRUE(job.engine->isCancelCreateMenu());
    EXPECT_EQ(job.engine->pageMovIsReadyList(), QList<bool>{false});
    EXPECT_EQ(job.engine->convertTaskManager()->count(), 0);
}
