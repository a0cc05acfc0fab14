// The burn job window authoring a small project (two short videos and a
// three-picture slideshow) into real folders and images, read back by lsdvd:
// the titles and their lengths, the project untouched, nothing temporary
// left; stops during rendering and conversion, a NO that resumes, an older
// image kept byte for byte when a replacing job stops, and the failures.

#include "SlideFixtures.h"

#include "BrennowCode/BurnProgressWndCtrl.h"
#include "BrennowCode/MediaNode.h"
#include "BrennowCode/SlideRecord.h"

#include "Foundation/MGHoverButton.h"
#include "Foundation/MGMessageBox.h"
#include "Host/TemporaryFolders.h"
#include "Trennic/MenuPage.h"
#include "Trennic/MenuPageKeys.h"

#include "fixtures/MediaFixtures.h"
#include "fixtures/MediaItems.h"
#include "support/OutsideReaders.h"
#include "support/TestEnvironment.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

using OutsideReaders::lsdvdLengths;

namespace {

const QString kCancelQuestion = QStringLiteral("Are you sure you want to cancel burning?");
const QString kFailure = QStringLiteral("Burn DVD failed for some unknown reasons.");

struct Project
{
    Trennic::DVDMenuInfoRef info;
    MediaNodeRef show;
    Host::Dictionary slideFrame;
    QList<double> lengths;
};

Project smallProject(const Host::Dictionary& music = {})
{
    Project project;
    Trennic::MenuPageRef page = Trennic::MenuPage::make();
    for (double seconds : {2.0, 3.0}) {
        MediaFixtures::VideoSpec spec;
        spec.durationSeconds = seconds;
        page->addFrameWithItem(MediaItems::itemFor(MediaFixtures::video(spec)));
        project.lengths.append(seconds);
    }
    project.show = MediaNode::initSliderShowNode();
    project.show->setIFlag_(MediaNode::KindSlideshow);
    project.show->setArrSlide(SlideFixtures::slides({SlideFixtures::flatSlide(Qt::red, QSize(64, 48), 2, 0, 0),
                                                     SlideFixtures::flatSlide(Qt::green, QSize(64, 48), 2, 0, 0),
                                                     SlideFixtures::flatSlide(Qt::blue, QSize(64, 48), 2, 0, 0)}));
    if (music)
        project.show->setDicSlideMusic(music);
    project.lengths.append(project.show->fileLenght());
    project.slideFrame = Host::Dictionary::make();
    project.slideFrame.setValue(Trennic::menu_itemSlideshow, QVariant::fromValue(project.show->arrSlide()));
    project.slideFrame.setValue(Trennic::menu_itemSlideMusic, QVariant::fromValue(project.show->dicSlideMusic()));
    project.slideFrame.setValue(Trennic::menu_itemUserObject, mediaNodeValue(project.show));
    page->frames().append(QVariant::fromValue(project.slideFrame));
    page->autosetFrame();
    project.info = Trennic::DVDMenuInfo::make();
    project.info->setTitlePages(Host::Array::fromVariantList({Host::fromObject(page)}));
    project.info->setBNoMenu(true);
    return project;
}

// One job window run to its end. `onTick` runs every 50 ms of the modal run
// (it may press buttons); `answers` gives each box's code by its message.
struct JobRun
{
    BurnProgressWndCtrl job;
    QStringList boxes;
    std::function<qint64(const QString& message)> answers = [](const QString&) { return 1; };
    std::function<void(JobRun&)> onTick;
    bool finished = false;

    JobRun(const Project& project, quint64 type, const QString& folder, const QString& name)
    {
        job.setDvdMenuInfo(project.info);
        job.setBurnMediaType(type);
        job.setOutputPath(folder);
        job.setOutputName(name);
        job.setDTotalLength(project.lengths[0] + project.lengths[1] + project.lengths[2]);
        job.setDTotalSlideshowLength(project.lengths[2]);
        job.pdbtnAction()->setCurrentIndex(BurnProgressWndCtrl::kActionNothing);
        job.setBoxRunnerForTesting([this](MGMessageBox& box) {
            const QString message = box.messageTextField()->text();
            boxes.append(message);
            return answers(message);
        });
    }

    void run()
    {
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [this] {
            if (job.openBox())
                return; // a finish action's box is still up
            if (job.statusText() == QStringLiteral("Successfully") && !finished) {
                finished = true;
                job.clickFinish();
                return;
            }
            if (onTick)
                onTick(*this);
        });
        tick.start(50);
        job.runModal(nullptr);
    }
};

QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

QStringList slideshowFolders()
{
    const auto run = Host::TemporaryFolders::runFolder();
    return run ? QDir(*run).entryList({QStringLiteral("SlideShow-*")}, QDir::Dirs) : QStringList();
}

void expectProjectUnchanged(const Project& project)
{
    EXPECT_EQ(project.show->arrSlide().count(), 3);
    EXPECT_EQ(project.show->iFlag_(), MediaNode::KindSlideshow);
    EXPECT_FALSE(project.show->mediaItem());
    EXPECT_TRUE(project.slideFrame.contains(Trennic::menu_itemSlideshow));
    EXPECT_FALSE(project.slideFrame.contains(Trennic::menu_itemVideo));
    const auto page = project.info->titlePages().objectAt<Trennic::MenuPage>(0);
    EXPECT_EQ(page->frames().count(), 3);
    EXPECT_FALSE(page->frames().dictionaryAt(0).contains(Trennic::menu_itemMergeArray));
}

struct Target
{
    const char* name;
    quint64 type;
    QString output; // relative to the folder
};

class BurnJobTargets : public testing::TestWithParam<Target>
{
};

} // namespace

TEST_P(BurnJobTargets, AuthorsThreeTitlesAndLeavesNothingBehind)
{
    const Target target = GetParam();
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("burn-%1").arg(target.name));
    const Project project = smallProject();
    JobRun run(project, target.type, folder, QStringLiteral("MyDisc"));
    run.run();

    EXPECT_TRUE(run.finished) << run.boxes.join(QLatin1Char('|')).toStdString();
    const QList<double> lengths = lsdvdLengths(QDir(folder).filePath(target.output));
    ASSERT_EQ(lengths.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(lengths[i], project.lengths[i], 1.0) << "title " << i + 1;
    expectProjectUnchanged(project);
    EXPECT_EQ(leftovers(folder), QStringList{target.output});
    EXPECT_TRUE(slideshowFolders().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Targets, BurnJobTargets,
                         testing::Values(Target{"folder", BurnProgressWndCtrl::kTypeFolder, QStringLiteral("MyDisc")},
                                         Target{"image", BurnProgressWndCtrl::kTypeISO, QStringLiteral("MyDisc.iso")}),
                         [](const auto& info) { return std::string(info.param.name); });

// Stop answered YES while slideshows render and while the engine converts:
// no file in the output or temporary folders. NO resumes and the job ends well.
TEST(BurnJob, StopsLeaveNothingAndNoResumes)
{
    struct Case
    {
        const char* name;
        bool duringConversion;
        qint64 answer;
    };
    for (const Case c : {Case{"render, YES", false, 1}, Case{"conversion, YES", true, 1},
                         Case{"conversion, NO", true, 2}}) {
        SCOPED_TRACE(c.name);
        const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("burn-stop-%1").arg(c.answer));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const Project project = smallProject();
        JobRun run(project, BurnProgressWndCtrl::kTypeFolder, folder, QStringLiteral("Stopped"));
        bool asked = false;
        run.answers = [&](const QString& message) { return message == kCancelQuestion ? c.answer : 1; };
        const double share = BurnProgressWndCtrl::slideshowShare(BurnProgressWndCtrl::kTypeFolder, project.lengths[2],
                                                                 project.lengths[0] + project.lengths[1] +
                                                                     project.lengths[2],
                                                                 false, 1);
        run.onTick = [&](JobRun& r) {
            if (asked || !r.job.btnCancel()->isEnabled())
                return;
            const double value = r.job.progressValue();
            const bool ready = c.duringConversion ? value > share + 1 : value > 0 && value < share;
            if (ready) {
                asked = true;
                r.job.clickCancel();
            }
        };
        run.run();
        ASSERT_TRUE(asked);
        EXPECT_TRUE(slideshowFolders().isEmpty());
        if (c.answer == 1) {
            EXPECT_FALSE(run.finished);
            EXPECT_TRUE(run.job.userCancelled());
            EXPECT_TRUE(leftovers(folder).isEmpty()) << leftovers(folder).join(QLatin1Char(' ')).toStdString();
        } else {
            EXPECT_TRUE(run.finished);
            EXPECT_EQ(lsdvdLengths(QDir(folder).filePath(QStringLiteral("Stopped"))).size(), 3);
        }
        expectProjectUnchanged(project);
    }
}

// A job replacing an image and stopped before its end keeps the old image as it was.
TEST(BurnJob, StoppedReplacementKeepsTheOldImage)
{
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("burn-replace"));
    const QString image = QDir(folder).filePath(QStringLiteral("Old.iso"));
    const QByteArray oldBytes = QByteArray("an image made earlier\n").repeated(1000);
    ASSERT_TRUE(TestEnvironment::writeFile(image, oldBytes));
    JobRun run(smallProject(), BurnProgressWndCtrl::kTypeISO, folder, QStringLiteral("Old"));
    run.answers = [](const QString&) { return 1; };
    bool asked = false;
    run.onTick = [&](JobRun& r) {
        if (!asked && r.job.btnCancel()->isEnabled() && r.job.progressValue() > 60) {
            asked = true;
            r.job.clickCancel();
        }
    };
    run.run();
    EXPECT_TRUE(asked);
    EXPECT_EQ(TestEnvironment::readFile(image), oldBytes);
    EXPECT_EQ(leftovers(folder), QStringList{QStringLiteral("Old.iso")});
}

// An output folder that cannot be written and a slideshow that fails to
// render end with the one failure message, nothing left.
TEST(BurnJob, FailuresShowTheMessage)
{
    const QString scratch = TestEnvironment::makeScratchDir(QStringLiteral("burn-fail"));
    const QString notAFolder = QDir(scratch).filePath(QStringLiteral("file"));
    ASSERT_TRUE(TestEnvironment::writeFile(notAFolder, "x"));
    {
        JobRun run(smallProject(), BurnProgressWndCtrl::kTypeFolder, notAFolder, QStringLiteral("Disc"));
        run.run();
        EXPECT_EQ(run.boxes, QStringList{kFailure});
        EXPECT_FALSE(run.job.isBurning());
    }
    {
        Host::Dictionary music = Host::Dictionary::make();
        music.setValue(QString::fromLatin1(SlideMusicKey::kMusicPath),
                       MediaFixtures::badMedia(MediaFixtures::BadMedia::Garbage));
        music.setValue(QString::fromLatin1(SlideMusicKey::kMusicVolume), 100);
        const QString folder = QDir(scratch).filePath(QStringLiteral("out"));
        QDir().mkpath(folder);
        JobRun run(smallProject(music), BurnProgressWndCtrl::kTypeFolder, folder, QStringLiteral("Disc"));
        run.run();
        EXPECT_EQ(run.boxes, QStringList{kFailure});
        EXPECT_TRUE(leftovers(folder).isEmpty());
    }
    EXPECT_TRUE(slideshowFolders().isEmpty());
}

// Reports that come while the cancel question is open wait for its answer:
// dropped after YES (no failure or completion box stacks on it), handled in
// order after NO (the job goes on and ends well).
TEST(BurnJob, ReportsWaitForTheCancelQuestion)
{
    for (const qint64 answer : {qint64(1), qint64(2)}) {
        SCOPED_TRACE(answer == 1 ? "YES" : "NO");
        const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("burn-held-%1").arg(answer));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        JobRun run(smallProject(), BurnProgressWndCtrl::kTypeFolder, folder, QStringLiteral("Held"));
        bool asked = false;
        bool held = false;
        run.answers = [&](const QString& message) {
            if (message != kCancelQuestion)
                return qint64(1);
            const double before = run.job.progressValue();
            held = TestEnvironment::processEventsUntil([&] { return run.job.heldReportCount() > 0; }, 60'000);
            EXPECT_EQ(run.job.progressValue(), before);
            return answer;
        };
        run.onTick = [&](JobRun& r) {
            if (!asked && r.job.progressValue() > 0) {
                asked = true;
                r.job.clickCancel();
            }
        };
        run.run();
        EXPECT_TRUE(held);
        EXPECT_EQ(run.boxes, QStringList{kCancelQuestion});
        EXPECT_EQ(run.finished, answer == 2);
        EXPECT_TRUE(slideshowFolders().isEmpty());
    }
}

// The shutdown action counts down to 0 and then closes the project and asks
// for the power-off; a project close that is cancelled cancels the shutdown,
// and a refused power-off is told.
TEST(BurnJob, ShutdownCountsDownThenAsks)
{
    struct Case
    {
        const char* name;
        bool projectCloses;
        int powerOffStatus;
        QString expected;
        QStringList extraBoxes;
    };
    const QList<Case> cases = {
        {"shut down", true, 0, QStringLiteral("shutdown:0"), {}},
        {"project close cancelled", false, 0, QStringLiteral("shutdown:cancelled"), {}},
        {"power-off refused", true, -1743, QStringLiteral("shutdown:-1743"),
         {QStringLiteral("The computer could not be shut down.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("burn-shutdown"));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        JobRun run(smallProject(), BurnProgressWndCtrl::kTypeFolder, folder, QStringLiteral("Off"));
        run.job.pdbtnAction()->setCurrentIndex(BurnProgressWndCtrl::kActionShutdown);
        run.job.setCountdownSecondsForTesting(2);
        int powerOffs = 0;
        run.job.setShutdownHooksForTesting([&] { return c.projectCloses; },
                                           [&] {
                                               ++powerOffs;
                                               return c.powerOffStatus;
                                           });
        QString lastCountdown;
        run.job.setBoxRunnerForTesting([&](MGMessageBox& box) -> qint64 {
            const QString message = box.messageTextField()->text();
            if (!message.startsWith(QStringLiteral("Shutdown in"))) {
                run.boxes.append(message);
                return 1;
            }
            const qint64 code = box.runModal(); // the countdown presses Shutdown Now
            lastCountdown = box.messageTextField()->text();
            return code;
        });
        run.run();
        EXPECT_EQ(lastCountdown, QStringLiteral("Shutdown in 0 seconds."));
        EXPECT_EQ(run.job.lastFinishAction(), c.expected);
        EXPECT_EQ(powerOffs, c.projectCloses ? 1 : 0);
        EXPECT_EQ(run.boxes, c.extraBoxes);
    }
}
