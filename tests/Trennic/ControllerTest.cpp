#include "Trennic/DVDMenuInfo.h"
#include "Trennic/MediaDVDController.h"
#include "MediaDVDControllerTesting.h"
#include "Trennic/MenuPage.h"
#include "Trennic/MenuPageKeys.h"

#include "Host/DispatchQueue.h"
#include "Host/Value.h"
#include "fixtures/MediaFixtures.h"
#include "support/OutsideReaders.h"
#include "support/TestEnvironment.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <cstring>
#include <functional>
#include <mutex>
#include <unistd.h>
#include <vector>

using namespace Trennic;
using EngineTestSupport::drainQueue;
using EngineTestSupport::GateFactory;
using EngineTestSupport::titleFrame;
using EngineTestSupport::v;
using Host::Array;
using Host::Dictionary;
using Pelliform::OY_MediaItemRef;

namespace {

struct Event
{
    explicit Event(QString k, double p = 0) : kind(std::move(k)), percent(p) {}
    QString kind; // start, progress, finish, stop, allFinish
    double percent = 0;
    qint64 status = 0;
    qint64 code = -1; // of a finish with an error
    QString text;
    bool onMainThread = false;
};

class Recorder : public MediaDVDControlDelegate
{
public:
    // Called on every progress report, after it was recorded.
    std::function<void(MediaDVDController*)> onProgress;

    void dvdControlDidStart(MediaDVDController* c) override { add(Event(QStringLiteral("start")), c); }
    void dvdControlDidRecieveProgress(MediaDVDController* c, double percent) override
    {
        add(Event(QStringLiteral("progress"), percent), c);
        if (onProgress)
            onProgress(c);
    }
    void dvdControlDidFinish(MediaDVDController* c, const std::optional<MediaDVDControlError>& error) override
    {
        Event e(QStringLiteral("finish"));
        if (error) {
            e.code = error->code;
            e.text = error->description();
        }
        add(e, c);
    }
    void dvdControlDidStop(MediaDVDController* c) override { add(Event(QStringLiteral("stop")), c); }
    void dvdControlAllFinish(MediaDVDController* c) override { add(Event(QStringLiteral("allFinish")), c); }

    std::vector<Event> events() const
    {
        std::lock_guard lock(mutex);
        return list;
    }
    // Every report came on the main thread.
    bool allOnMainThread() const
    {
        std::lock_guard lock(mutex);
        return std::all_of(list.begin(), list.end(), [](const Event& e) { return e.onMainThread; });
    }
    int count(const QString& kind) const
    {
        std::lock_guard lock(mutex);
        return int(std::count_if(list.begin(), list.end(), [&](const Event& e) { return e.kind == kind; }));
    }
    // Finish reports that carry an error.
    int failures() const
    {
        std::lock_guard lock(mutex);
        return int(std::count_if(list.begin(), list.end(), [](const Event& e) {
            return e.kind == QLatin1String("finish") && e.code >= 0;
        }));
    }

private:
    void add(Event e, MediaDVDController* c)
    {
        e.status = c->curDVDStatus();
        if (e.kind != QLatin1String("progress"))
            e.percent = c->curProPercent();
        e.onMainThread = QThread::currentThread() == qApp->thread();
        std::lock_guard lock(mutex);
        list.push_back(e);
    }
    mutable std::mutex mutex;
    std::vector<Event> list;
};

Dictionary options(int tv)
{
    Dictionary options = Dictionary::make();
    options.setValue(QStringLiteral("ratioType"), 0);
    options.setValue(QStringLiteral("tvType"), tv);
    options.setValue(QStringLiteral("qualityType"), 1);
    return options;
}

// A disc without menus whose titles are the items.
DVDMenuInfoRef discOf(const QList<OY_MediaItemRef>& items)
{
    MenuPageRef page = MenuPage::make();
    page->setBgMediaSize(QSizeF(720, 576));
    Array frames = Array::make();
    for (int i = 0; i < items.size(); ++i)
        frames.append(v(titleFrame(items[i], QRectF(20 + 150 * i, 20, 120, 90))));
    page->setFrames(frames);
    Array pages = Array::make();
    pages.append(Host::fromObject(page));
    DVDMenuInfoRef menu = DVDMenuInfo::make();
    menu->setTitlePages(pages);
    menu->setBNoMenu(true);
    return menu;
}

// A disc whose only menu is a main page with a picture frame: composed at
// once, nothing to convert before it.
DVDMenuInfoRef discWithMainMenu()
{
    MenuPageRef page = MenuPage::make();
    page->setBgMediaPath(MediaFixtures::picture({320, 180, QStringLiteral("png")}));
    page->setBgMediaType(1);
    page->setBgMediaSize(QSizeF(320, 180));
    page->setUiSize(QSizeF(320, 180));
    Dictionary frame = Dictionary::make();
    frame.setValue(memn_frameRect, QRectF(20, 50, 120, 80));
    frame.setValue(menu_frameHotRect, QRectF(5, 5, 110, 70));
    frame.setValue(menu_cusMediaFile, MediaFixtures::picture({64, 48, QStringLiteral("png")}));
    Array frames = Array::make();
    frames.append(v(frame));
    page->setFrames(frames);
    DVDMenuInfoRef menu = DVDMenuInfo::make();
    menu->setMainPage(page);
    menu->setBMainPageValid(true);
    menu->setTitlePages(Array::make());
    return menu;
}

QList<OY_MediaItemRef> realTitles()
{
    MediaFixtures::VideoSpec second;
    second.width = 320;
    second.height = 240;
    second.channels = 1;
    second.durationSeconds = 1.5;
    QList<OY_MediaItemRef> items;
    for (const MediaFixtures::VideoSpec& spec : {MediaFixtures::dvdVideoSpec(false, 2.0), second}) {
        QString error;
        const QString path = MediaFixtures::video(spec, &error);
        EXPECT_FALSE(path.isEmpty()) << error.toStdString();
        items.append(ConvertTaskFactory().mediaItemWithFile(path));
    }
    return items;
}

QList<OY_MediaItemRef> gatedTitles()
{
    return {EngineTestSupport::makeVideoItem(QStringLiteral("/m/a.mov"), 10),
            EngineTestSupport::makeVideoItem(QStringLiteral("/m/b.mov"), 20)};
}

struct Job
{
    std::shared_ptr<MediaDVDController> control = MediaDVDController::create();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<GateFactory> gate;

    explicit Job(bool gated = false)
    {
        control->setDeleate(recorder.get());
        if (gated) {
            gate = std::make_shared<GateFactory>();
            MediaDVDControllerTesting::setConvertTaskFactory(*control, gate);
        }
    }
    ~Job()
    {
        EXPECT_TRUE(recorder->allOnMainThread());
        if (gate)
            *gate->released = true;
        if (control && control->dvdCreater())
            control->stopEncoding();
        drainQueue();
        if (control)
            control->setDeleate(nullptr); // before the recorder goes
    }
    void prepare(const DVDMenuInfoRef& menu, int tv = 0)
    {
        ASSERT_TRUE(control->prepareDVDCreateParam(menu, options(tv), 0, 0));
    }
    // The user's stop: both stop operations, as the application sends them.
    void stop()
    {
        control->stopEncoding();
        control->stopDVDAuthoring();
    }
    bool waitFor(const QString& kind, int count, int timeoutMs)
    {
        return TestEnvironment::processEventsUntil([&] { return recorder->count(kind) >= count; }, timeoutMs);
    }
};

void expectInWindows(const std::vector<Event>& events,
                     const std::map<qint64, std::pair<double, double>>& windows)
{
    double last = -1;
    for (const Event& e : events) {
        if (e.kind != QLatin1String("progress"))
            continue;
        EXPECT_GE(e.percent, last) << "progress went back";
        last = e.percent;
        const auto window = windows.find(e.status);
        ASSERT_NE(window, windows.end()) << "progress in status " << e.status;
        EXPECT_GE(e.percent, window->second.first) << "status " << e.status;
        EXPECT_LE(e.percent, window->second.second) << "status " << e.status;
    }
}

} // namespace

// A whole job into a folder whose path no one-byte encoding holds (built in
// the temporary tree, then moved), and a whole job into an image.
TEST(AuthoringController, JobsReportStagesInTheirWindows)
{
    const QList<OY_MediaItemRef> titles = realTitles();
    ASSERT_EQ(titles.size(), 2);
    ASSERT_TRUE(titles[0] && titles[1]);
    const QString scratch = TestEnvironment::makeScratchDir(QStringLiteral("controller-jobs"));

    struct Case
    {
        bool image;
        std::map<qint64, std::pair<double, double>> windows;
    };
    const std::vector<Case> cases = {
        // A report is recorded with the status read after it, which may be
        // the end of its stage already.
        {false, {{0, {0, 80}}, {11, {0, 80}}, {1, {80, 100}}, {12, {80, 100}}}},
        {true, {{0, {0, 60}}, {11, {0, 60}}, {1, {60, 80}}, {12, {60, 80}}, {2, {80, 100}}, {13, {80, 100}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image ? "image" : "folder");
        Job job;
        job.prepare(discOf(titles));
        const QString tree = job.control->strTmpPath();
        EXPECT_EQ(QFileInfo(tree).permissions() & 0x0077, 0) << "the tree is private";
        const QString target = c.image ? QDir(scratch).filePath(QStringLiteral("Summer holiday.iso"))
                                       : QDir(scratch).filePath(QStringLiteral("光盘/out"));
        if (c.image)
            job.control->createDVDISO(target);
        else
            job.control->createDVDFolder(target);
        ASSERT_TRUE(job.waitFor(QStringLiteral("allFinish"), 1, 300'000));

        const std::vector<Event> events = job.recorder->events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front().kind, QStringLiteral("start"));
        EXPECT_TRUE(events.front().onMainThread);
        expectInWindows(events, c.windows);
        EXPECT_EQ(job.recorder->count(QStringLiteral("stop")), 0);
        // The folder stage's finish, with no error; nothing more before the end.
        const auto finish = std::find_if(events.begin(), events.end(),
                                         [](const Event& e) { return e.kind == QLatin1String("finish"); });
        ASSERT_NE(finish, events.end());
        EXPECT_EQ(finish->code, -1);
        EXPECT_EQ(job.recorder->count(QStringLiteral("finish")), 1);
        const Event& end = events.back();
        EXPECT_EQ(end.kind, QStringLiteral("allFinish"));
        EXPECT_TRUE(end.onMainThread);
        EXPECT_EQ(end.percent, 0) << "the percentage is reset before the end is told";

        if (c.image) {
            EXPECT_EQ(job.control->curDVDStatus(), MediaDVDController::StatusInitial);
            EXPECT_GT(QFileInfo(target).size(), 100'000);
        } else {
            EXPECT_EQ(job.control->curDVDStatus(), MediaDVDController::StatusFolderDone);
            EXPECT_TRUE(QFile::exists(QDir(target).filePath(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO"))));
            EXPECT_FALSE(
                QFile::exists(QDir(job.control->strDVDTempPath()).filePath(QStringLiteral("VIDEO_TS"))));
        }
        job.control.reset();
        EXPECT_FALSE(QFileInfo::exists(tree)) << "release removes the temporary tree";
    }
}

// A stop at each stage: one stop report from each stop operation, one from
// the wait it ended, never the end of the whole job, and nothing left behind.
TEST(AuthoringController, StopAtEveryStage)
{
    const QString scratch = TestEnvironment::makeScratchDir(QStringLiteral("controller-stop"));
    const QString pidFile = QDir(scratch).filePath(QStringLiteral("tool.pid"));
    const QString slowTool = QDir(scratch).filePath(QStringLiteral("slow-iso-tool"));
    {
        QFile script(slowTool);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec sleep 60\n").arg(pidFile).toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }

    enum Stage { Conversion, Composition, Build, Image };
    for (const Stage stage : {Conversion, Composition, Build, Image}) {
        SCOPED_TRACE(int(stage));
        Job job(stage == Conversion);
        if (stage == Conversion)
            job.prepare(discOf(gatedTitles()));
        else if (stage == Composition)
            job.prepare(discWithMainMenu());
        else
            job.prepare(discOf(realTitles()));
        const QString tree = job.control->strTmpPath();
        if (stage == Image)
            MediaDVDControllerTesting::setISOTool(*job.control, slowTool, 0);
        if (stage == Build)
            job.recorder->onProgress = [&job](MediaDVDController* c) {
                if (c->curDVDStatus() == MediaDVDController::StatusMakingFolder && Host::isMainThread() &&
                    !c->isCancelled())
                    job.stop();
            };

        const QString target = QDir(scratch).filePath(QStringLiteral("out%1.iso").arg(int(stage)));
        job.control->createDVDISO(target);
        std::function<bool()> reached;
        switch (stage) {
        case Conversion:
            reached = [&] { return job.recorder->count(QStringLiteral("progress")) > 0; };
            break;
        case Composition:
            reached = [&] { return job.control->dvdCreater()->createMenuPercent() > 0; };
            break;
        case Build:
            reached = [&] { return job.control->isCancelled(); };
            break;
        case Image:
            reached = [&] { return QFileInfo(pidFile).size() > 0; };
            break;
        }
        ASSERT_TRUE(TestEnvironment::processEventsUntil(reached, 300'000));
        if (stage != Build)
            job.stop();
        ASSERT_TRUE(job.waitFor(QStringLiteral("stop"), 3, 60'000));
        // Late reports would come now.
        TestEnvironment::processEventsUntil([] { return false; }, 300);
        EXPECT_EQ(job.recorder->count(QStringLiteral("stop")), 3);
        EXPECT_EQ(job.recorder->count(QStringLiteral("allFinish")), 0);
        EXPECT_EQ(job.recorder->failures(), 0) << "a stop is no failure";
        EXPECT_TRUE(job.recorder->events().back().onMainThread);
        drainQueue();
        EXPECT_FALSE(QFileInfo::exists(tree)) << "a stopped job leaves no temporary tree";
        EXPECT_FALSE(QFileInfo::exists(target)) << "nor an image";
        if (stage == Image) {
            QFile file(pidFile);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const qint64 pid = QString::fromLatin1(file.readAll()).trimmed().toLongLong();
            ASSERT_GT(pid, 0);
            EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)))
                << "the tool was ended and reaped";
        }
    }
}

// Each failing stage reports its error with the stage as code, then the stop
// of the ended wait; the job never reports its end.
TEST(AuthoringController, FailuresEndTheJobWithTheirStage)
{
    const QString scratch = TestEnvironment::makeScratchDir(QStringLiteral("controller-fail"));
    QFile blocker(QDir(scratch).filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    enum Failure { Conversion, Build, MissingTool };
    for (const Failure failure : {Conversion, Build, MissingTool}) {
        SCOPED_TRACE(int(failure));
        Job job(failure == Conversion);
        if (failure == Conversion) {
            job.gate->failing = QStringLiteral("frameslide0_1.mpg");
            job.prepare(discOf(gatedTitles()));
        } else {
            job.prepare(discOf(realTitles()));
        }
        if (failure == MissingTool)
            MediaDVDControllerTesting::setISOTool(*job.control, QDir(scratch).filePath(QStringLiteral("no-such-tool")), 0);
        if (failure == Build) {
            // The folder can be made when the job starts, and no longer when
            // the build comes (the pipeline waits for this thread first).
            const QString later = QDir(scratch).filePath(QStringLiteral("taken-later"));
            job.control->createDVDFolder(QDir(later).filePath(QStringLiteral("inside")));
            QFile taken(later);
            ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        } else
            job.control->createDVDISO(QDir(scratch).filePath(QStringLiteral("fail.iso")));
        if (failure == Conversion)
            *job.gate->released = true;

        ASSERT_TRUE(job.waitFor(QStringLiteral("stop"), 1, 300'000));
        TestEnvironment::processEventsUntil([] { return false; }, 300);
        const std::vector<Event> events = job.recorder->events();
        const auto finish = std::find_if(events.begin(), events.end(), [](const Event& e) {
            return e.kind == QLatin1String("finish") && e.code >= 0;
        });
        ASSERT_NE(finish, events.end());
        const std::map<Failure, std::pair<qint64, QString>> expected = {
            {Conversion, {0, QStringLiteral("Failed to burn video to DVD!")}},
            {Build, {1, QStringLiteral("Failed to create the DVD folder.")}},
            {MissingTool, {2, QStringLiteral("make iso failed")}},
        };
        EXPECT_EQ(finish->code, expected.at(failure).first);
        EXPECT_EQ(finish->text, expected.at(failure).second);
        EXPECT_EQ(job.recorder->failures(), 1);
        EXPECT_EQ(job.recorder->count(QStringLiteral("stop")), 1);
        EXPECT_EQ(job.recorder->count(QStringLiteral("allFinish")), 0);
        EXPECT_FALSE(QFile::exists(QDir(scratch).filePath(QStringLiteral("fail.iso"))));
    }
}

// A stage that reports nothing for the inactivity limit fails with its name
// in the message and ends the job; one that keeps reporting outlives the
// limit many times over.
TEST(AuthoringController, SilentStagesFailAtTheInactivityLimit)
{
    const QString scratch = TestEnvironment::makeScratchDir(QStringLiteral("controller-stall"));
    const QString silentTool = QDir(scratch).filePath(QStringLiteral("silent-iso-tool"));
    {
        QFile script(silentTool);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexec sleep 60\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }

    enum Stage { SilentConversion, SilentImage, BusyConversion };
    for (const Stage stage : {SilentConversion, SilentImage, BusyConversion}) {
        SCOPED_TRACE(int(stage));
        Job job(stage != SilentImage);
        if (job.gate) {
            job.gate->silent = stage == SilentConversion;
            job.gate->moving = stage == BusyConversion;
            job.prepare(discOf(gatedTitles()));
        } else {
            job.prepare(discOf(realTitles()));
            MediaDVDControllerTesting::setISOTool(*job.control, silentTool, 0);
        }
        // The silent image stage follows a real conversion, whose reports come
        // seconds apart on an instrumented build: its limit leaves room for that
        // and still ends well before the silent tool would (60 s).
        const std::map<Stage, qint64> limits = {
            {SilentConversion, 400}, {SilentImage, 10'000}, {BusyConversion, 1500}};
        MediaDVDControllerTesting::setInactivityLimit(*job.control, limits.at(stage));
        const QString target = QDir(scratch).filePath(QStringLiteral("stall%1.iso").arg(int(stage)));
        job.control->createDVDISO(target);

        if (stage == BusyConversion) {
            TestEnvironment::processEventsUntil([] { return false; }, 3000);
            EXPECT_EQ(job.recorder->failures(), 0) << "a stage that reports is not stalled";
            EXPECT_EQ(job.recorder->count(QStringLiteral("stop")), 0);
            continue;
        }
        ASSERT_TRUE(job.waitFor(QStringLiteral("stop"), 1, 120'000));
        const std::vector<Event> events = job.recorder->events();
        const auto failure = std::find_if(events.begin(), events.end(), [](const Event& e) {
            return e.kind == QLatin1String("finish") && e.code >= 0;
        });
        ASSERT_NE(failure, events.end());
        EXPECT_EQ(failure->code, stage == SilentImage ? MediaDVDController::StatusMakingISO
                                                      : MediaDVDController::StatusConverting);
        EXPECT_TRUE(failure->text.contains(stage == SilentImage ? QStringLiteral("Making the disc image")
                                                                : QStringLiteral("Converting the videos")))
            << failure->text.toStdString();
        EXPECT_TRUE(failure->text.contains(QStringLiteral("made no progress")));
        EXPECT_EQ(job.recorder->count(QStringLiteral("allFinish")), 0);
        drainQueue();
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}

TEST(AuthoringController, RefusedStartsTellOnlyTheCaller)
{
    Job job;
    EXPECT_FALSE(job.control->createDVDFolder(QStringLiteral("/tmp/x"))); // not prepared
    EXPECT_FALSE(job.control->prepareDVDCreateParam(nullptr, options(0), 0, 0));
    EXPECT_FALSE(job.control->createDVDISO(QStringLiteral("/tmp/x.iso")));
    EXPECT_EQ(job.control->dvdCreater(), nullptr);
    job.prepare(discOf(gatedTitles()));
    EXPECT_FALSE(job.control->createDVDFolder(QString()));
    EXPECT_FALSE(job.control->createDVDISO(QString()));
    EXPECT_FALSE(job.control->createDVDDisc(-1, QStringLiteral("Disc")));
    EXPECT_FALSE(job.control->createDVDDisc(0, QString()));
    EXPECT_FALSE(job.control->copyFolderToISO(QString(), QStringLiteral("/tmp/x.iso")));
    EXPECT_FALSE(job.control->copyISOToDisc(QStringLiteral("/tmp/x.iso"), -1, QString()));
    EXPECT_FALSE(job.control->burnFiles({}, 0, QStringLiteral("Disc")));
    TestEnvironment::processEventsUntil([] { return false; }, 100);
    EXPECT_TRUE(job.recorder->events().empty());
    EXPECT_EQ(job.control->curDVDStatus(), MediaDVDController::StatusInitial);
    EXPECT_EQ(job.control->curDVDStateInfo(), QStringLiteral("Creating DVD"));
}

// Starts that could only fail after the encode, or would write over one of
// the job's own files, are refused at once with the reason: no job starts,
// nothing is converted.
TEST(AuthoringController, StartsThatCannotSucceedAreRefused)
{
    const QDir scratch(TestEnvironment::makeScratchDir(QStringLiteral("controller-refused")));
    const auto makeFile = [&](const QString& name) {
        QFile file(scratch.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("title");
        return file.fileName();
    };
    ASSERT_TRUE(scratch.mkpath(QStringLiteral("old disc/VIDEO_TS")));
    ASSERT_TRUE(scratch.mkpath(QStringLiteral("a folder.iso")));
    const QString title = makeFile(QStringLiteral("title.mov"));
    const QString oldVob = makeFile(QStringLiteral("old disc/VIDEO_TS/VTS_01_1.VOB"));
    const QString blocker = makeFile(QStringLiteral("a-file"));
    ASSERT_EQ(::link(QFile::encodeName(title).constData(),
                     QFile::encodeName(scratch.filePath(QStringLiteral("hard.iso"))).constData()),
              0);
    ASSERT_TRUE(QFile::link(title, scratch.filePath(QStringLiteral("soft.iso"))));

    enum Kind { Folder, Image, Disc };
    const struct
    {
        Kind kind;
        QString path;
        QString reason;
    } cases[] = {
        {Image, title, QStringLiteral("a file the disc is made from")},
        {Image, scratch.filePath(QStringLiteral("hard.iso")), QStringLiteral("a file the disc is made from")},
        {Image, scratch.filePath(QStringLiteral("soft.iso")), QStringLiteral("a file the disc is made from")},
        {Folder, title, QStringLiteral("a file the disc is made from")},
        {Folder, scratch.filePath(QStringLiteral("soft.iso/disc")), QStringLiteral("is or is inside")},
        {Folder, scratch.filePath(QStringLiteral("old disc")), QStringLiteral("which the new disc replaces")},
        {Image, scratch.filePath(QStringLiteral("a folder.iso")), QStringLiteral("is a folder, not a file")},
        {Image, blocker + QStringLiteral("/disc.iso"), blocker + QStringLiteral(" is a file")},
        {Folder, blocker + QStringLiteral("/disc"), blocker + QStringLiteral(" is a file")},
        {Disc, QStringLiteral("99"), QStringLiteral("There is no drive 99")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Job job(true);
        job.prepare(discOf(
            {EngineTestSupport::makeVideoItem(title, 10), EngineTestSupport::makeVideoItem(oldVob, 10)}));
        if (c.kind == Folder)
            job.control->createDVDFolder(c.path);
        else if (c.kind == Image)
            job.control->createDVDISO(c.path);
        else
            job.control->createDVDDisc(c.path.toInt(), QStringLiteral("Disc"));
        // The refusal reaches the delegate through the main thread's queue.
        ASSERT_TRUE(job.waitFor(QStringLiteral("finish"), 1, 10'000));
        drainQueue();
        const std::vector<Event> events = job.recorder->events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, QStringLiteral("finish"));
        EXPECT_EQ(events[0].code, MediaDVDController::StatusInitial);
        EXPECT_TRUE(events[0].text.contains(c.reason)) << events[0].text.toStdString();
        EXPECT_EQ(job.control->dvdCreater()->convertTaskManager()->count(), 0);
        QFile source(title);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        EXPECT_EQ(source.readAll(), QByteArray("title"));
    }
}

// A menu model the engine cannot author is refused at the start with what it
// lacks, instead of a job that waits for menus that never come or fails in
// the structure build.
TEST(AuthoringController, MenuModelsTheEngineCannotAuthorAreRefused)
{
    const QString scratch = TestEnvironment::makeScratchDir(QStringLiteral("controller-menu-refused"));
    MenuPageRef unsized = MenuPage::make();
    Array frames = Array::make();
    frames.append(v(titleFrame(gatedTitles().first(), QRectF(20, 20, 120, 90))));
    unsized->setFrames(frames);
    DVDMenuInfoRef withPage = DVDMenuInfo::make();
    withPage->setTitlePages(Array::fromVariantList({Host::fromObject(unsized)}));
    const std::pair<DVDMenuInfoRef, QString> cases[] = {
        {DVDMenuInfo::make(), QStringLiteral("The disc menu cannot be made: The menu has no pages.")},
        {withPage, QStringLiteral("The disc menu cannot be made: Title page 1 has no background size.")},
    };
    for (const auto& [menu, reason] : cases) {
        SCOPED_TRACE(reason.toStdString());
        Job job(true);
        job.prepare(menu);
        EXPECT_FALSE(job.control->createDVDISO(QDir(scratch).filePath(QStringLiteral("menu.iso"))));
        ASSERT_TRUE(job.waitFor(QStringLiteral("finish"), 1, 10'000));
        drainQueue();
        const std::vector<Event> events = job.recorder->events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].code, MediaDVDController::StatusInitial);
        EXPECT_EQ(events[0].text, reason);
        EXPECT_EQ(job.control->dvdCreater()->convertTaskManager()->count(), 0);
    }
}

TEST(AuthoringController, NamesOfImagesAndVolumes)
{
    const QString twelveWide = QString(12, QChar(0x5149)); // three bytes each in UTF-8
    const struct
    {
        QString image;
        QString volume;
    } cases[] = {
        {QStringLiteral("/o/%1.iso").arg(QString(40, QLatin1Char('a'))), QString(32, QLatin1Char('a'))},
        {QStringLiteral("/o/%1.iso").arg(twelveWide), QString(10, QChar(0x5149))},
        {QStringLiteral("/o/two words.iso"), QStringLiteral("two words")},
        {QStringLiteral("/o/.iso"), QStringLiteral(".iso")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MediaDVDController::volumeNameForImage(c.image), c.volume) << c.image.toStdString();

    Job job;
    job.prepare(discOf(gatedTitles()));
    EXPECT_EQ(job.control->isoTempPath(QStringLiteral("My Disc")),
              job.control->strTmpPath() + QStringLiteral("/My Disc.iso"));
    EXPECT_EQ(job.control->getTempISOFilePath(), job.control->strTmpPath() + QStringLiteral("/My Disc.iso"));
    EXPECT_EQ(QFileInfo(job.control->isoTempPath(QStringLiteral("../../a/b"))).path(),
              job.control->strTmpPath());

    EXPECT_FALSE(MediaDVDController::needsBuildDetour(QStringLiteral("/home/u/Vidéos/disc")));
    EXPECT_TRUE(MediaDVDController::needsBuildDetour(QStringLiteral("/home/u/视频/disc")));
}

// Two controllers share the job queue: the second job starts its engine only
// when the first has left the queue.
TEST(AuthoringController, JobsOfTwoControllersRunOneAfterTheOther)
{
    Job first(true);
    Job second(true);
    first.prepare(discOf(gatedTitles()));
    second.prepare(discOf(gatedTitles()));
    first.control->createDVDFolder(TestEnvironment::makeScratchDir(QStringLiteral("q1")));
    second.control->createDVDFolder(TestEnvironment::makeScratchDir(QStringLiteral("q2")));
    ASSERT_TRUE(first.waitFor(QStringLiteral("progress"), 1, 30'000));
    TestEnvironment::processEventsUntil([] { return false; }, 500);
    EXPECT_EQ(second.recorder->count(QStringLiteral("progress")), 0);
    EXPECT_EQ(second.control->dvdCreater()->convertTaskManager()->count(), 0);

    first.stop();
    ASSERT_TRUE(first.waitFor(QStringLiteral("stop"), 3, 30'000));
    EXPECT_TRUE(second.waitFor(QStringLiteral("progress"), 1, 30'000));
    second.stop();
    EXPECT_TRUE(second.waitFor(QStringLiteral("stop"), 3, 30'000));
}

// A job works on the items as they were when it was prepared: trims and names
// the user changes on the main thread while the titles convert neither reach
// the disc nor are lost or overwritten by the job.
TEST(AuthoringController, EditsDuringAJobLeaveTheDiscAsPrepared)
{
    const QList<OY_MediaItemRef> titles = realTitles(); // 2.0 s and 1.5 s
    ASSERT_EQ(titles.size(), 2);
    ASSERT_TRUE(titles[0] && titles[1]);
    const OY_MediaItemRef edited = titles[0];
    edited->addTrimSectionStart(0.5, 1.0); // the disc holds one second of it
    edited->setDisplayName(QStringLiteral("Before"));
    const Pelliform::tagEncodeParamEx usersBlock = *edited->encodeParam();

    Job job;
    job.prepare(discOf(titles));
    int edits = 0;
    job.recorder->onProgress = [&](MediaDVDController* c) {
        if (c->curDVDStatus() != MediaDVDController::StatusConverting)
            return;
        ++edits;
        edited->removeAllTrimSections();
        edited->addTrimSectionStart(0, 2.0 - 0.01 * edits);
        edited->setDisplayName(QStringLiteral("After %1").arg(edits));
        titles[1]->setTrimLength(0.5);
    };
    const QString target = QDir(TestEnvironment::makeScratchDir(QStringLiteral("controller-edits")))
                               .filePath(QStringLiteral("disc"));
    ASSERT_TRUE(job.control->createDVDFolder(target));
    ASSERT_TRUE(job.waitFor(QStringLiteral("allFinish"), 1, 300'000));
    EXPECT_GT(edits, 0) << "the edits came during the conversions";

    const QList<double> lengths = OutsideReaders::lsdvdLengths(QDir(target).filePath(QStringLiteral("VIDEO_TS")));
    ASSERT_EQ(lengths.size(), 2);
    EXPECT_NEAR(lengths[0], 1.0, 0.3) << "the trim of the start, not a later one";
    EXPECT_NEAR(lengths[1], 1.5, 0.3);

    // The user's items as the user left them; the job's parameter block never got into them.
    ASSERT_EQ(edited->trimSections().size(), 1);
    EXPECT_DOUBLE_EQ(edited->trimLength(), 2.0 - 0.01 * edits);
    EXPECT_EQ(edited->displayName(), QStringLiteral("After %1").arg(edits));
    EXPECT_DOUBLE_EQ(titles[1]->trimLength(), 0.5);
    EXPECT_EQ(std::memcmp(edited->encodeParam(), &usersBlock, sizeof usersBlock), 0);
}
