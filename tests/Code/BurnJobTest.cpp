// The burn job, alone and in its window, authoring a small project (two short videos and a
// three-picture slideshow) into real folders and images, read back by lsdvd:
// the titles and their lengths, the project untouched, nothing temporary
// left; stops during rendering and conversion, a NO that resumes, an older
// image kept byte for byte when a replacing job stops, and the failures; a
// pseudo-drive holding data with its erase question, a second disc, and the
// failure window's Locate against stand-in desktop services; the usage
// events the job sends on the way.

#include "SlideFixtures.h"
#include "../Foundation/StandInBus.h"

#include "BrennowCode/BurnJob.h"
#include "BrennowCode/BurnProgressWndCtrl.h"
#include "BrennowCode/GaCollectManager.h"
#include "BrennowCode/MediaNode.h"
#include "BrennowCode/MenuSlides.h"
#include "BrennowCode/SlideRecord.h"

#include "Foundation/MGAnimationView.h"
#include "Foundation/MGHoverButton.h"
#include "Foundation/MGMessageBox.h"
#include "Foundation/MGProgressIndicator.h"
#include "DiscRecording/DiscRecording.h"
#include "Host/TemporaryFolders.h"
#include "Host/UserDefaults.h"
#include "Trennic/MenuPage.h"
#include "Trennic/MenuPageKeys.h"

#include "fixtures/MediaFixtures.h"
#include "fixtures/MediaItems.h"
#include "support/DriveScans.h"
#include "support/OutsideReaders.h"
#include "support/TestEnvironment.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using OutsideReaders::lsdvdLengths;

namespace {

// The tests tell message boxes apart by their exact text. JobRunOf hands a box's message to
// `answers`, which compares it with these strings, and the recorded `boxes` are compared with them
// again after the run. If the wording shown by the job changes, these must change with it: an
// `answers` function that misses its question falls through to 1 and the job takes another course
// than the test set up.
const QString kCancelQuestion = QStringLiteral("Are you sure you want to cancel burning?");
const QString kFailure = QStringLiteral("Burn DVD failed for some unknown reasons.");
const QString kEraseQuestion = QStringLiteral(
    "The disc is not empty. Click 'Erase then Burn' to continue, or you can change another disc to retry.");

// The usage events sent while it lives, as "action/label".
class BurnEvents
{
public:
    // The consent is written to the defaults before the recorder is built on them, and the
    // recorder becomes the receiver last, once it is complete. An event the job sends after this
    // constructor therefore finds a working recorder.
    BurnEvents()
    {
        m_folder = TestEnvironment::makeScratchDir(QStringLiteral("burn-events"));
        m_defaults = std::make_unique<Host::UserDefaults>(m_folder + QStringLiteral("/d.ini"));
        m_defaults->setBool(true, GaCollectManager::kConsentKey);
        m_recorder = std::make_unique<Recorder>(GaCollectManager::Config{
            QStringLiteral("recorder.invalid"), QStringLiteral("UA-TEST-1"), QString(), QStringLiteral("0.1.0"),
            m_folder + QStringLiteral("/support"), m_defaults.get()});
        GaCollectManager::useForTesting(m_recorder.get());
    }
    // The body of a destructor runs before the members go, so the global pointer is cleared while
    // the recorder still exists. It is set to null and not to an earlier receiver, so two of these
    // must not live at once; FailuresShowTheMessage keeps its two in separate blocks for that.
    ~BurnEvents() { GaCollectManager::useForTesting(nullptr); }

    // Flattens the recorded requests in the order they were sent and keeps the events whose "ec"
    // is BurnInfo. An event with "ea" BurnState and "el" Burn_Start comes out as
    // "BurnState/Burn_Start". Other categories are dropped, so the exact lists in the tests are
    // not upset by them.
    QStringList sent() const
    {
        QStringList out;
        for (const QList<GaEvent>& request : m_recorder->sent)
            for (const GaEvent& event : request)
                if (event.value(QStringLiteral("ec")) == QLatin1String("BurnInfo"))
                    out.append(event.value(QStringLiteral("ea")) + u'/' + event.value(QStringLiteral("el")));
        return out;
    }

private:
    // Replaces the sending step alone. The rest of the manager runs as usual, so what is recorded
    // is what would have been handed over for sending.
    struct Recorder : GaCollectManager
    {
        using GaCollectManager::GaCollectManager;
        // One entry per request; a request may carry several events, hence the nested list that
        // sent() unrolls.
        QList<QList<GaEvent>> sent;
        void sendDataToGoogleAnalytics(const QList<GaEvent>& events) override { sent.append(events); }
    };
    QString m_folder;
    // Must stay declared before m_recorder: the recorder's config holds a raw pointer to these
    // defaults, and members are destroyed in reverse order, so the recorder goes first.
    std::unique_ptr<Host::UserDefaults> m_defaults;
    std::unique_ptr<Recorder> m_recorder;
};

// The menu model handed to the job, together with the handles a test needs afterwards. `show` and
// `slideFrame` belong to that same model, so a change the job made to the project instead of to
// its own copy would be seen through them by expectProjectUnchanged.
struct Project
{
    Trennic::DVDMenuInfoRef info;
    MediaNodeRef show;
    Host::Dictionary slideFrame;
    // Seconds per title, in title order: 2.0, 3.0 and then the slideshow's length. The tests use
    // indexes 0 to 2 directly, so the order must match that of the page's frames.
    QList<double> lengths;
};

// Builds a page of three frames: two videos of 2 and 3 seconds, then the slideshow. With the
// default `{}` the check on `music` is false and the node gets no music; FailuresShowTheMessage
// passes a dictionary whose file cannot be decoded to make the rendering fail.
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
    // Read once the slides and any music are in place, and taken from the node itself, so the
    // expected length of the third title follows the node's own calculation and not a number
    // repeated here.
    project.lengths.append(project.show->fileLenght());
    project.slideFrame = Host::Dictionary::make();
    // As the menu model holds them: the slides' plain form (the pictures stay
    // with the node, which the job renders).
    project.slideFrame.setValue(Trennic::menu_itemSlideshow,
                                QVariant::fromValue(MenuSlides::menuSlides(project.show->arrSlide())));
    project.slideFrame.setValue(Trennic::menu_itemSlideMusic, QVariant::fromValue(project.show->dicSlideMusic()));
    // Ties the frame to its node. The frame holds the slides without their pictures, so this link
    // is the way from the frame to what has to be rendered.
    project.slideFrame.setValue(Trennic::menu_itemUserObject, mediaNodeValue(project.show));
    // The slideshow has no media item yet, so its frame is put together by hand instead of through
    // addFrameWithItem. It goes in last, to match `lengths`, and autosetFrame runs after all three
    // frames are in the page.
    page->frames().append(QVariant::fromValue(project.slideFrame));
    page->autosetFrame();
    project.info = Trennic::DVDMenuInfo::make();
    project.info->setTitlePages(Host::Array::fromVariantList({Host::fromObject(page)}));
    project.info->setBNoMenu(true);
    return project;
}

// One job window run to its end. `onTick` runs every 50 ms of the modal run
// (it may press buttons); `answers` gives each box's code by its message;
// `onSuccess` may take over a finished job (true), else Finish is pressed.
template <class Job> struct JobRunOf
{
    // Shared with the job so that a test can call detachAll itself, as the Locate test does in
    // place of quitting. It has to be declared before `job`, whose initializer reads it.
    std::shared_ptr<LocatedImages> located = std::make_shared<LocatedImages>();
    Job job{BurnProgressWndCtrl::Services{.locatedImages = located}};
    QStringList boxes;
    QStringList notes; // each box's note, in step with boxes
    // The codes as the tests use them: 1 is YES or "Erase then Burn", 2 is NO or "Retry", 0 is a
    // box closed without a choice. The default of 1 lets a run with an unexpected box go on to its
    // end, where the recorded `boxes` show it.
    std::function<qint64(const QString& message)> answers = [](const QString&) { return 1; };
    std::function<void(JobRunOf&)> onTick;
    std::function<bool(JobRunOf&)> onSuccess;
    // Set by run() when the status reads "Successfully" and no onSuccess took the job over. A
    // stopped or failed job leaves it false, which is how the tests tell the outcomes apart.
    bool finished = false;

    // Copies what it needs from the project into the settings, so a temporary smallProject() may
    // be passed. The box runner captures `this`: a JobRunOf must stay where it was built and not
    // be copied or moved.
    JobRunOf(const Project& project, BurnTarget target, const QString& folder, const QString& name)
    {
        BurnJobSettings settings;
        settings.dvdMenuInfo = project.info;
        settings.target = target;
        settings.outputPath = folder;
        settings.outputName = name;
        // The total covers all three titles and the slideshow's length is given again on its own.
        // StopsLeaveNothingAndNoResumes passes the same two figures to slideshowShare to find
        // where rendering ends on the progress scale.
        settings.dTotalLength = project.lengths[0] + project.lengths[1] + project.lengths[2];
        settings.dTotalSlideshowLength = project.lengths[2];
        job.setSettings(settings);
        // No finish action by default, so a successful run ends without one. The shutdown test
        // picks its own action after construction.
        job.pdbtnAction()->setCurrentIndex(BurnProgressWndCtrl::kActionNothing);
        // Stands in for showing a box: it records the message and returns the code at once, so no
        // run waits for a user. A box without a note adds an empty string, which keeps `notes` in
        // step with `boxes`.
        job.setBoxRunnerForTesting([this](MGMessageBox& box) {
            const QString message = box.messageTextField()->text();
            boxes.append(message);
            notes.append(box.noteTextField() ? box.noteTextField()->text() : QString());
            return answers(message);
        });
    }

    // Reads the whole settings back, changes the address and sets them again, so what the
    // constructor filled in is kept. To be called before run().
    void setDriveAddress(const QString& address)
    {
        BurnJobSettings settings = job.settings();
        settings.driverAddress = address;
        job.setSettings(settings);
    }

    // Blocks until the job window ends. The timer fires inside the modal event loop, which is the
    // one place from which a test can look at the running job or press its buttons.
    void run()
    {
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [this] {
            // Ticks also arrive while a box is open, because some `answers` functions and the
            // countdown box run an event loop of their own. Without this check onTick could press
            // a button under the open question.
            if (job.openBox())
                return; // a finish action's box is still up
            // Success is found by polling the status text. When onSuccess returns true `finished`
            // stays false, so a later success is handled again: in the two-disc test onSuccess
            // returns true for the first disc and false for the second, and Finish is pressed
            // then.
            if (job.statusText() == QStringLiteral("Successfully") && !finished) {
                if (onSuccess && onSuccess(*this))
                    return;
                // Set before the click, because Finish can open a box whose event loop delivers
                // more ticks; with the flag still false they could take the same status for a new
                // success and press Finish again.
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
using JobRun = JobRunOf<BurnProgressWndCtrl>;

// Hidden entries and folders count too, so a temporary file with a dotted name is seen. A folder
// that does not exist also gives an empty list, so an empty result says nothing about the folder
// itself.
QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The slideshow folders of this test program's run. If no run folder has been made there can be
// none in it, and the list is empty.
QStringList slideshowFolders()
{
    const auto run = Host::TemporaryFolders::runFolder();
    return run ? QDir(*run).entryList({QStringLiteral("SlideShow-*")}, QDir::Dirs) : QStringList();
}

// Checks what a render changes in the job's copy. If the copy shared the node, the slides would be
// gone, the kind would be video and a media item would be set; if it shared the frame, the
// slideshow key would have given way to a video key.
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
    // Used for the scratch folder and as the suffix of the test's name, so it must be unique among
    // the targets and hold letters, digits or underscores, as GoogleTest demands.
    const char* name;
    BurnTarget type;
    // For the same output name "MyDisc" a folder job leaves "MyDisc" and an image job leaves
    // "MyDisc.iso". It is both the path lsdvd reads and the one entry allowed to remain.
    QString output; // relative to the folder
};

class BurnJobTargets : public testing::TestWithParam<Target>
{
};

// A stdio: pseudo-drive listed after the real drives for the test's length.
struct PseudoDrive
{
    // The file that plays the disc. The constructor does not create it; holdData() fills it, and
    // the two-disc test cuts it to zero bytes to get a blank disc.
    QString file;
    // Stays empty when the scan lists no drive. Several tests assert on it or on what they later
    // read from the drive.
    QString address;

    // While a drive is in use, a scan on the main thread ends the test program.
    explicit PseudoDrive(const QString& folder) : file(QDir(folder).filePath(QStringLiteral("drive")))
    {
        DiscRecording::setGuiThreadScanFatal(true);
        // The scan reads this variable, so it must be set before the rescan. As the pseudo-drive
        // is listed after the real ones, the last drive in the list is this one.
        qputenv("BRENNOW_TEST_DRIVES", QStringLiteral("stdio:%1").arg(file).toUtf8());
        DriveScans::rescanOffMainThread();
        if (!DiscRecording::drives().isEmpty())
            address = DiscRecording::drives().last()->address();
    }
    // Undoes the constructor: the variable goes first, so that the rescan no longer finds the
    // pseudo-drive, and the ban on main-thread scans is lifted last. Later tests then start from
    // the machine's own drives.
    ~PseudoDrive()
    {
        qunsetenv("BRENNOW_TEST_DRIVES");
        DriveScans::rescanOffMainThread();
        DiscRecording::setGuiThreadScanFatal(false);
    }

    // A disc written earlier: a small data image.
    QByteArray holdData() const
    {
        const QString source = TestEnvironment::makeScratchDir(QStringLiteral("burn-drive-data"));
        TestEnvironment::writeFile(QDir(source).filePath(QStringLiteral("notes.txt")), "written earlier\n");
        QProcess::execute(QStringLiteral("/usr/bin/genisoimage"),
                          {QStringLiteral("-quiet"), QStringLiteral("-o"), file, source});
        return TestEnvironment::readFile(file);
    }
};

// Fails the burn stage: the job's image is moved away just before the burn
// (`restore` puts it back).
class ImageGoneJob : public BurnProgressWndCtrl
{
public:
    using BurnProgressWndCtrl::BurnProgressWndCtrl;
    // The path as the job gave it, kept because restore() and the checks at the end of the test
    // need it after the job has moved on.
    QString image;
    // The image is moved before the question is passed on, since the reply is what lets the burn
    // begin. The base class still gets every question, so the window behaves as it would for a
    // user whose burn fails.
    void burnJobAsk(BurnJob* job, Question question, Reply reply) override
    {
        if (question == Question::AllReadyToBurn) {
            image = job->discImagePath();
            QFile::rename(image, image + QStringLiteral(".away"));
        }
        BurnProgressWndCtrl::burnJobAsk(job, question, std::move(reply));
    }
    void restore() { QFile::rename(image + QStringLiteral(".away"), image); }
};

// Adds nothing of its own; it gives the Locate test the private system and session buses under a
// suite name that fits this file.
class BurnJobLocate : public StandInBusTest
{
};

} // namespace

TEST_P(BurnJobTargets, AuthorsThreeTitlesAndLeavesNothingBehind)
{
    const Target target = GetParam();
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("burn-%1").arg(target.name));
    const Project project = smallProject();
    BurnEvents events;
    JobRun run(project, target.type, folder, QStringLiteral("MyDisc"));
    // While it runs the window plays the 30 frames of the burning animation.
    QList<QImage> frames;
    bool animating = false;
    double progressHeard = 0; // what a screen reader reads of the progress bar
    // Both values are gathered during the run. The progress keeps its highest reading, so it does
    // not matter which tick comes last, and a tick that finds no bar yet is passed over.
    run.onTick = [&](JobRun& r) {
        auto* bar = r.job.window()->findChild<MGProgressIndicator*>(QStringLiteral("progress"));
        if (QAccessibleInterface* access = bar ? QAccessible::queryAccessibleInterface(bar) : nullptr)
            progressHeard = std::max(progressHeard, access->valueInterface()->currentValue().toDouble());
        const auto* animation = r.job.window()->findChild<MGAnimationView*>(QStringLiteral("animation"));
        // Taken once, on the first tick that finds the view. Whether it is animating is judged at
        // that same moment, while the job is surely at work.
        if (frames.isEmpty() && animation) {
            frames = animation->animationImages();
            animating = animation->isAnimating() && animation->isVisible();
        }
    };
    run.run();
    EXPECT_TRUE(animating);
    EXPECT_GT(progressHeard, 0);
    ASSERT_EQ(frames.size(), 30);
    EXPECT_EQ(frames[0].deviceIndependentSize().toSize(), QSize(96, 96));
    // Two frames half a cycle apart must differ, otherwise 30 copies of a single picture would
    // pass the count.
    EXPECT_NE(frames[0], frames[15]);

    EXPECT_TRUE(run.finished) << run.boxes.join(QLatin1Char('|')).toStdString();
    // An exact list: the slideshow events come before those of the burn, and an additional or
    // repeated event fails the test.
    EXPECT_EQ(events.sent(), QStringList({"BurnState/Burn_SlideStart", "BurnState/Burn_SlideCompleted",
                                          "BurnState/Burn_Start", "BurnState/Burn_Completed"}));
    const QList<double> lengths = lsdvdLengths(QDir(folder).filePath(target.output));
    ASSERT_EQ(lengths.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(lengths[i], project.lengths[i], 1.0) << "title " << i + 1;
    expectProjectUnchanged(project);
    // The output must be the one entry left, which also rules out working files that the job put
    // beside it.
    EXPECT_EQ(leftovers(folder), QStringList{target.output});
    EXPECT_TRUE(slideshowFolders().isEmpty());
}

// The last argument turns each target's name into the test's suffix, so the two runs read as
// ".../folder" and ".../image" instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Targets, BurnJobTargets,
                         testing::Values(Target{"folder", BurnTarget::ToFolder, QStringLiteral("MyDisc")},
                                         Target{"image", BurnTarget::ToISO, QStringLiteral("MyDisc.iso")}),
                         [](const auto& info) { return std::string(info.param.name); });

// The job alone, as the tool windows and author-job run it: no widget made,
// every report on the main thread, the percentage never going back, the
// usage events to the context's receiver. Paused during rendering it holds
// its reports and writes no output; resumed, it ends well.
TEST(BurnJob, RunsWithoutAWindowAndHoldsItsReportsWhilePaused)
{
    struct Recorder : BurnJobDelegate
    {
        QList<double> progress;
        int finished = 0;
        QStringList failures;
        bool offMainThread = false;
        // The `|=` makes the flag stick: one report on another thread is enough to fail the check
        // at the end, however many come on the main thread after it. Each callback calls this
        // before it records anything.
        void note() { offMainThread |= QThread::currentThread() != QCoreApplication::instance()->thread(); }
        void burnJobProgress(BurnJob*, double percent) override { note(), progress.append(percent); }
        void burnJobDidFail(BurnJob*, const BurnJobFailure& failure) override { note(), failures.append(failure.cause); }
        void burnJobDidFinish(BurnJob*) override { note(), ++finished; }
    } recorder;
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("burn-windowless"));
    const Project project = smallProject();
    // No target is set, so the default of the settings applies; the checks below expect it to give
    // a folder named "Alone".
    BurnJobSettings settings;
    settings.dvdMenuInfo = project.info;
    settings.outputPath = folder;
    settings.outputName = QStringLiteral("Alone");
    settings.dTotalLength = project.lengths[0] + project.lengths[1] + project.lengths[2];
    settings.dTotalSlideshowLength = project.lengths[2];
    QStringList events;
    BurnJobContext context;
    context.usageEvent = [&](const QString& action, const QString& label) { events.append(action + u'/' + label); };
    // Counted before the job exists and compared after its end, so a widget the job made and kept
    // would show.
    const qsizetype widgets = QApplication::allWidgets().size();

    BurnJob job(settings, context);
    // Set before start(), so that no report is missed. The recorder is declared before the job and
    // therefore outlives it.
    job.setDelegate(&recorder);
    job.start();
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !recorder.progress.isEmpty(); }, 60'000));
    job.pause();
    // Taken straight after pause() with no event handled in between, so it is the exact count that
    // must stand still.
    const qsizetype heard = recorder.progress.size();
    // Proves that the job did have something to report during the pause. Without it the unchanged
    // count below could just mean that nothing happened.
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return job.heldReportCount() > 0; }, 60'000));
    // The condition is never true, so this simply runs the event loop for one second and gives a
    // held report the chance to slip through.
    TestEnvironment::processEventsUntil([] { return false; }, 1000);
    EXPECT_EQ(recorder.progress.size(), heard);
    EXPECT_EQ(leftovers(folder), QStringList());
    job.resume();
    // Waits for either ending. A failure thus ends the wait at once and its cause is printed
    // below, instead of the test running into the five-minute limit.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.finished + recorder.failures.size() > 0; },
                                                    300'000));

    EXPECT_EQ(recorder.finished, 1) << recorder.failures.join(u'|').toStdString();
    EXPECT_FALSE(recorder.offMainThread);
    // Equal neighbours are allowed: 10, 10, 12 passes and 10, 9 does not.
    EXPECT_TRUE(std::is_sorted(recorder.progress.begin(), recorder.progress.end()));
    EXPECT_EQ(recorder.progress.constLast(), 100);
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
    EXPECT_EQ(events, QStringList({"BurnState/Burn_SlideStart", "BurnState/Burn_SlideCompleted",
                                   "BurnState/Burn_Start", "BurnState/Burn_Completed"}));
    EXPECT_EQ(lsdvdLengths(QDir(folder).filePath(QStringLiteral("Alone"))).size(), 3);
    EXPECT_EQ(leftovers(folder), QStringList{QStringLiteral("Alone")});
    expectProjectUnchanged(project);
    EXPECT_TRUE(slideshowFolders().isEmpty());
}

// A screen reader hears a titled window, a progress bar with a value and the
// finish action named by its label, valued by its choice.
TEST(BurnJob, TheWindowIsTitledAndItsControlsNamed)
{
    // The window is built but not run, so the names and roles have to be there before any job
    // starts.
    BurnProgressWndCtrl job;
    EXPECT_EQ(job.window()->windowTitle(), QStringLiteral("Burning"));
    auto* bar = job.window()->findChild<MGProgressIndicator*>(QStringLiteral("progress"));
    ASSERT_NE(bar, nullptr);
    QAccessibleInterface* progress = QAccessible::queryAccessibleInterface(bar);
    EXPECT_EQ(progress->role(), QAccessible::ProgressBar);
    EXPECT_EQ(progress->text(QAccessible::Name), QStringLiteral("Progress"));
    ASSERT_NE(progress->valueInterface(), nullptr);
    EXPECT_EQ(progress->valueInterface()->maximumValue().toDouble(), 100);

    job.pdbtnAction()->setCurrentIndex(BurnProgressWndCtrl::kActionNothing);
    QAccessibleInterface* finish = QAccessible::queryAccessibleInterface(job.pdbtnAction());
    EXPECT_EQ(finish->role(), QAccessible::ComboBox);
    EXPECT_EQ(finish->text(QAccessible::Name), QStringLiteral("Finish action"));
    EXPECT_EQ(finish->text(QAccessible::Value), QStringLiteral("Do nothing"));
    // The same accessible object is asked again after the choice changes. Its value must follow
    // the choice while its name stays that of the label, or a screen reader would lose what the
    // control is for.
    job.pdbtnAction()->setCurrentIndex(BurnProgressWndCtrl::kActionSound);
    EXPECT_EQ(finish->text(QAccessible::Name), QStringLiteral("Finish action"));
    EXPECT_EQ(finish->text(QAccessible::Value), QStringLiteral("Sound Remind"));
}

// Stop answered YES while slideshows render and while the engine converts:
// no file in the output or temporary folders. NO resumes and the job ends well.
TEST(BurnJob, StopsLeaveNothingAndNoResumes)
{
    struct Case
    {
        const char* name;
        bool duringConversion;
        // The code returned for the cancel question: 1 for YES, 2 for NO.
        qint64 answer;
    };
    for (const Case c : {Case{"render, YES", false, 1}, Case{"conversion, YES", true, 1},
                         Case{"conversion, NO", true, 2}}) {
        SCOPED_TRACE(c.name);
        const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("burn-stop-%1").arg(c.answer));
        // The first two cases both answer 1 and so share the name "burn-stop-1". The folder is
        // emptied here so that the second case is not judged by what the first one left.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const Project project = smallProject();
        JobRun run(project, BurnTarget::ToFolder, folder, QStringLiteral("Stopped"));
        bool asked = false;
        run.answers = [&](const QString& message) { return message == kCancelQuestion ? c.answer : 1; };
        // The progress value at which rendering gives way to conversion for these lengths. If it
        // were 30, the render case would press Stop between 0 and 30 and the conversion cases
        // above 31; the extra 1 keeps clear of the boundary itself.
        const double share = BurnJob::slideshowShare(BurnTarget::ToFolder, project.lengths[2],
                                                                 project.lengths[0] + project.lengths[1] +
                                                                     project.lengths[2],
                                                                 false, 1);
        run.onTick = [&](JobRun& r) {
            // Stop is pressed once per run and not before the button is enabled. After NO the
            // ticks go on, and without `asked` the question would come up again and again.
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
        // If no tick fell into the wanted stretch, Stop was not pressed and the checks below would
        // say nothing about stopping.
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
    // 22 bytes repeated 1000 times, 22,000 in all. It is not a real image, which does not matter:
    // it is compared byte for byte and not read as a disc.
    const QByteArray oldBytes = QByteArray("an image made earlier\n").repeated(1000);
    ASSERT_TRUE(TestEnvironment::writeFile(image, oldBytes));
    JobRun run(smallProject(), BurnTarget::ToISO, folder, QStringLiteral("Old"));
    run.answers = [](const QString&) { return 1; };
    bool asked = false;
    run.onTick = [&](JobRun& r) {
        // Stop comes late, above 60 percent, when much of the work for the new image has been done
        // and a job that wrote straight over the old file would have had time to damage it.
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
    // An ordinary file given as the output folder, so no output can be made under it.
    const QString notAFolder = QDir(scratch).filePath(QStringLiteral("file"));
    ASSERT_TRUE(TestEnvironment::writeFile(notAFolder, "x"));
    {
        BurnEvents events;
        JobRun run(smallProject(), BurnTarget::ToFolder, notAFolder, QStringLiteral("Disc"));
        run.run();
        EXPECT_EQ(run.boxes, QStringList{kFailure});
        EXPECT_EQ(run.notes, QStringList{notAFolder + QStringLiteral(" is not a folder.")});
        EXPECT_FALSE(run.job.isBurning());
        const QStringList sent = events.sent();
        // Two events come before those checked here, then Burn_Start and Burn_Failed at indexes 2
        // and 3 and the reason at 4. The burn stage is thus reached before the bad folder ends the
        // job.
        ASSERT_EQ(sent.size(), 5) << sent.join(u' ').toStdString();
        EXPECT_EQ(sent.mid(2, 2), QStringList({"BurnState/Burn_Start", "BurnState/Burn_Failed"}));
        EXPECT_TRUE(sent[4].startsWith(QStringLiteral("FailedReason/"))) << sent[4].toStdString();
    }
    {
        Host::Dictionary music = Host::Dictionary::make();
        // A file that is no music makes the slideshow's rendering fail. The output folder of this
        // second job is a good one, so the rendering is the one cause left.
        music.setValue(QString::fromLatin1(SlideMusicKey::kMusicPath),
                       MediaFixtures::badMedia(MediaFixtures::BadMedia::Garbage));
        music.setValue(QString::fromLatin1(SlideMusicKey::kMusicVolume), 100);
        const QString folder = QDir(scratch).filePath(QStringLiteral("out"));
        QDir().mkpath(folder);
        BurnEvents events;
        JobRun run(smallProject(music), BurnTarget::ToFolder, folder, QStringLiteral("Disc"));
        run.run();
        EXPECT_EQ(run.boxes, QStringList{kFailure});
        ASSERT_EQ(run.notes.size(), 1);
        EXPECT_TRUE(run.notes[0].startsWith(QStringLiteral("Slideshow render failed")))
            << run.notes[0].toStdString();
        EXPECT_TRUE(leftovers(folder).isEmpty());
        const QStringList sent = events.sent();
        // The render fails before the burn stage, so there is no Burn_SlideCompleted and no
        // Burn_Start; both a burn and a conversion failure are sent, followed by the reason.
        ASSERT_EQ(sent.size(), 4) << sent.join(u' ').toStdString();
        EXPECT_EQ(sent.mid(0, 3), QStringList({"BurnState/Burn_SlideStart", "BurnState/Burn_Failed",
                                               "BurnState/Convert_Failed"}));
        EXPECT_TRUE(sent[3].startsWith(QStringLiteral("FailedReason/slideshow render failed")));
    }
    EXPECT_TRUE(slideshowFolders().isEmpty());
}

// The job window checks what its finished output replaces: a folder named
// like the one that holds a title's video is refused, the video untouched.
TEST(BurnJob, AnOutputThatWouldReplaceATitlesVideoIsRefused)
{
    const QString scratch = TestEnvironment::makeScratchDir(QStringLiteral("burn-own-input"));
    const QString holiday = QDir(scratch).filePath(QStringLiteral("Holiday"));
    ASSERT_TRUE(QDir().mkpath(holiday));
    const QString video = QDir(holiday).filePath(QStringLiteral("beach.mp4"));
    // A copy, so that the shared fixture file is not the one put at risk if the job did replace
    // the folder.
    ASSERT_TRUE(QFile::copy(MediaFixtures::video(MediaFixtures::VideoSpec{}), video));
    const QByteArray before = TestEnvironment::readFile(video);
    Project project = smallProject();
    Trennic::MenuPageRef page = project.info->titlePages().objectAt<Trennic::MenuPage>(0);
    // Changes the dictionary held by the page, so the first title now plays the video inside
    // "Holiday". The output name below is the same folder, which makes finished output and input
    // collide.
    page->frames().dictionaryAt(0).setValue(Trennic::menu_itemVideo,
                                            Host::fromObject(MediaItems::itemFor(video)));

    JobRun run(project, BurnTarget::ToFolder, scratch, QStringLiteral("Holiday"));
    run.run();
    EXPECT_EQ(run.boxes, QStringList{kFailure});
    ASSERT_EQ(run.notes.size(), 1);
    EXPECT_TRUE(run.notes[0].contains(QStringLiteral("cannot be replaced: it holds %1").arg(video)))
        << run.notes[0].toStdString();
    EXPECT_EQ(TestEnvironment::readFile(video), before);
    EXPECT_EQ(leftovers(holiday), QStringList{QStringLiteral("beach.mp4")});
}

// A volume that fills up during the job and one that cannot be written: the
// failure's note names the cause and the folder. The volumes are tmpfs
// mounts in a private mount namespace, where the test runs again.
TEST(BurnJob, FullAndReadOnlyVolumesNameTheCause)
{
    // Tells the two runs of this test apart. Without the variable the test starts itself again in
    // a private mount namespace and judges that run; with it, the test goes on to the mounts. It
    // is set for the child process alone, and it is what keeps the child from starting yet
    // another.
    const char* inside = "BRENNOW_TEST_PRIVATE_MOUNTS";
    if (qEnvironmentVariableIsEmpty(inside)) {
        QProcess again;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(inside), QStringLiteral("1"));
        again.setProcessEnvironment(env);
        again.setProcessChannelMode(QProcess::MergedChannels);
        // With -r the user appears as root inside the new namespace and may mount there without
        // real root rights; with -m the mounts are private and vanish when the process ends, so
        // nothing has to be unmounted. The filter holds the test's name as text and must be
        // changed along with it.
        again.start(QStringLiteral("unshare"),
                    {QStringLiteral("-rm"), QCoreApplication::applicationFilePath(),
                     QStringLiteral("--gtest_filter=BurnJob.FullAndReadOnlyVolumesNameTheCause")});
        ASSERT_TRUE(again.waitForFinished(600'000));
        const QString output = QString::fromLocal8Bit(again.readAll());
        // A message from unshare itself means that this machine does not allow such a namespace,
        // so the test is skipped and not failed. The channels are merged above so that this
        // message, written to standard error, is in the output.
        if (again.exitCode() != 0 && output.contains(QStringLiteral("unshare:")))
            GTEST_SKIP() << "no private mount namespace here: " << output.toStdString();
        EXPECT_EQ(again.exitCode(), 0) << output.toStdString();
        // The exit code is also 0 when the filter matches no test, so the line that one test
        // passed is asked for as well.
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        return;
    }

    const QString scratch = TestEnvironment::makeScratchDir(QStringLiteral("burn-volumes"));
    const QString full = QDir(scratch).filePath(QStringLiteral("small"));
    const QString readOnly = QDir(scratch).filePath(QStringLiteral("read-only"));
    // One megabyte is too little for the three titles, so that volume can be written at first and
    // fills up on the way; the other refuses writing from the start. The two reach different
    // failures in the job. The folders must exist before they can be mounted on.
    for (const auto& [folder, options] :
         {std::pair{full, QStringLiteral("size=1m")}, std::pair{readOnly, QStringLiteral("ro")}}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(QProcess::execute(QStringLiteral("mount"),
                                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                     options, QStringLiteral("tmpfs"), folder}),
                  0);
    }
    const struct
    {
        QString folder;
        QString note;
    } cases[] = {
        {full, QStringLiteral("There is no space left on the disk of %1.").arg(full)},
        {readOnly, QStringLiteral("The folder %1 is not writable.").arg(readOnly)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        JobRun run(smallProject(), BurnTarget::ToFolder, c.folder, QStringLiteral("Disc"));
        run.run();
        EXPECT_EQ(run.boxes, QStringList{kFailure});
        EXPECT_EQ(run.notes, QStringList{c.note});
        // On the full volume this shows that the partial output was taken away again.
        EXPECT_TRUE(leftovers(c.folder).isEmpty()) << leftovers(c.folder).join(u' ').toStdString();
    }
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
        JobRun run(smallProject(), BurnTarget::ToFolder, folder, QStringLiteral("Held"));
        bool asked = false;
        bool held = false;
        run.answers = [&](const QString& message) {
            if (message != kCancelQuestion)
                return qint64(1);
            const double before = run.job.progressValue();
            // The test stays inside the open question and runs the event loop until the job has
            // sent something. A held count above 0 shows that the report arrived and was put
            // aside, and the unchanged progress value that it was not acted on.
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
        // One box and no more: a held report must not open a failure or completion box, neither
        // behind the question nor after its answer.
        EXPECT_EQ(run.boxes, QStringList{kCancelQuestion});
        EXPECT_EQ(run.finished, answer == 2);
        EXPECT_TRUE(slideshowFolders().isEmpty());
    }
}

// The shutdown action counts down to 0 and then closes the project and asks
// for the power-off once the close has answered; a project close that is
// cancelled cancels the shutdown, and a refused power-off is told.
TEST(BurnJob, ShutdownCountsDownThenAsks)
{
    struct Case
    {
        const char* name;
        // What the project's close answers: false stands for a save sheet that was cancelled.
        bool projectCloses;
        // What the power-off hook returns. 0 counts as done; another value appears in the finish
        // action and brings the extra box.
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
        JobRun run(smallProject(), BurnTarget::ToFolder, folder, QStringLiteral("Off"));
        run.job.pdbtnAction()->setCurrentIndex(BurnProgressWndCtrl::kActionShutdown);
        // Two seconds, so that the real countdown can run to its end in each case.
        run.job.setCountdownSecondsForTesting(2);
        int powerOffs = 0;
        // The project's close answers later, as the shell's save sheet does.
        run.job.setShutdownHooksForTesting(
            [&](std::function<void(bool)> done) { QTimer::singleShot(0, [&c, done] { done(c.projectCloses); }); },
                                           [&] {
                                               ++powerOffs;
                                               return c.powerOffStatus;
                                           });
        QString lastCountdown;
        // Replaces the runner set by JobRunOf, because the countdown box has to run for real: its
        // own timer must reach 0 and press the button. Other boxes are recorded and answered with
        // 1 as before, without their notes.
        run.job.setBoxRunnerForTesting([&](MGMessageBox& box) -> qint64 {
            const QString message = box.messageTextField()->text();
            if (!message.startsWith(QStringLiteral("Shutdown in"))) {
                run.boxes.append(message);
                return 1;
            }
            const qint64 code = box.runModal(); // the countdown presses Shutdown Now
            // Read after the box has ended, so it is the last text the countdown showed.
            lastCountdown = box.messageTextField()->text();
            return code;
        });
        run.run();
        // run() can return before the project's close has answered, so the outcome is waited for
        // before it is checked.
        TestEnvironment::processEventsUntil([&] { return !run.job.lastFinishAction().isEmpty(); });
        EXPECT_EQ(lastCountdown, QStringLiteral("Shutdown in 0 seconds."));
        EXPECT_EQ(run.job.lastFinishAction(), c.expected);
        // Zero calls when the close is cancelled shows that the power-off is asked for after the
        // close and depends on its answer.
        EXPECT_EQ(powerOffs, c.projectCloses ? 1 : 0);
        EXPECT_EQ(run.boxes, c.extraBoxes);
    }
}

// A drive holding data asks to erase it: "Retry" asks again, "Erase then Burn"
// burns the titles onto it; "Burn to another DVD" burns them again onto the
// next (blank) disc.
TEST(BurnJob, DriveHoldingDataIsErasedThenBurnedAndBurnsAnotherDisc)
{
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("burn-drive"));
    // Declared before the run, so the pseudo-drive outlives the job that uses it.
    const PseudoDrive drive(folder);
    ASSERT_FALSE(drive.address.isEmpty());
    ASSERT_FALSE(drive.holdData().isEmpty());
    const Project project = smallProject();
    BurnEvents events;
    JobRun run(project, BurnTarget::ToDisc, folder, QStringLiteral("Holiday"));
    run.setDriveAddress(drive.address);
    int eraseQuestions = 0;
    run.answers = [&](const QString& message) {
        // The counter moves for the erase question alone, thanks to the order of the `&&`. The
        // first time it becomes 1 and the answer is 2, Retry; the second time it is 2 and the
        // answer is 1, Erase then Burn.
        return message == kEraseQuestion && ++eraseQuestions == 1 ? qint64(2) : qint64(1);
    };
    QList<QList<double>> discs;
    // Called once per finished disc. The first call reads the disc, blanks the file and starts the
    // next burn, returning true to keep the window open; the second returns false, so that Finish
    // is pressed. The disc has to be read before it is blanked.
    run.onSuccess = [&](JobRun& r) {
        discs.append(lsdvdLengths(drive.file));
        if (discs.size() == 2)
            return false;
        EXPECT_TRUE(r.job.btnBurnOther()->isVisible());
        EXPECT_EQ(r.job.btnBurnOther()->title(), QStringLiteral("Burn to another DVD"));
        QFile::resize(drive.file, 0); // the next disc is blank
        r.job.clickBurnMore();
        return true;
    };
    run.run();

    EXPECT_TRUE(run.finished);
    // Both questions belong to the first disc; the blank second one is burned without asking.
    EXPECT_EQ(run.boxes, QStringList({kEraseQuestion, kEraseQuestion}));
    ASSERT_EQ(discs.size(), 2);
    for (const QList<double>& lengths : discs) {
        ASSERT_EQ(lengths.size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(lengths[i], project.lengths[i], 1.0) << "title " << i + 1;
    }
    const QStringList sent = events.sent();
    EXPECT_EQ(sent.count(QStringLiteral("BurnState/Burn_Completed")), 2) << sent.join(u' ').toStdString();
    // One capacity event per disc burned, the second disc included.
    EXPECT_EQ(sent.filter(QStringLiteral("DiscCapacity/DVD")).size(), 2);
    expectProjectUnchanged(project);
    EXPECT_TRUE(slideshowFolders().isEmpty());
}

// Closing the erase question stops the job: the window ends, the disc is
// left as it was, nothing temporary remains.
TEST(BurnJob, ClosingTheEraseQuestionStopsTheJob)
{
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("burn-drive-close"));
    const PseudoDrive drive(folder);
    const QByteArray written = drive.holdData();
    ASSERT_FALSE(written.isEmpty());
    BurnEvents events;
    JobRun run(smallProject(), BurnTarget::ToDisc, folder, QStringLiteral("Closed"));
    run.setDriveAddress(drive.address);
    // 0 is the code of a box closed without choosing a button.
    run.answers = [](const QString& message) { return message == kEraseQuestion ? qint64(0) : qint64(1); };
    run.run();

    EXPECT_EQ(run.boxes, QStringList{kEraseQuestion});
    EXPECT_FALSE(run.finished);
    EXPECT_FALSE(run.job.isBurning());
    EXPECT_FALSE(run.job.window()->isVisible());
    EXPECT_EQ(TestEnvironment::readFile(drive.file), written);
    // "drive" is the pseudo-drive's own file, which lies in the output folder; a disc job must add
    // nothing beside it.
    EXPECT_EQ(leftovers(folder), QStringList{QStringLiteral("drive")});
    EXPECT_TRUE(slideshowFolders().isEmpty());
    const QStringList sent = events.sent();
    // A stop counts as neither outcome, so neither a completion nor a failure is sent.
    EXPECT_FALSE(sent.contains(QStringLiteral("BurnState/Burn_Completed")));
    EXPECT_FALSE(sent.contains(QStringLiteral("BurnState/Burn_Failed")));
}

// Stop pressed just before the drive's erase question arrives: the question
// waits for the cancel question. YES stops the job with the disc as it was;
// NO brings the erase question, whose answer burns the disc. Neither needs a
// second Stop.
class StopBeforeEraseJob : public BurnProgressWndCtrl
{
public:
    using BurnProgressWndCtrl::BurnProgressWndCtrl;
    // Turns true once the erase question has been handed to the window, whatever the window then
    // does with it.
    bool eraseArrived = false;
    // Holds back the first erase question and queues two timers: the first presses Stop, which
    // opens the cancel question, and the second delivers the erase question from the event loop
    // that the test runs inside that box. Other questions, and an erase question that comes later,
    // pass straight through.
    void burnJobAsk(BurnJob* job, Question question, Reply reply) override
    {
        if (question != Question::EraseDisc || stopped) {
            BurnProgressWndCtrl::burnJobAsk(job, question, std::move(reply));
            return;
        }
        stopped = true;
        QTimer::singleShot(0, this, [this] { clickCancel(); });
        QTimer::singleShot(0, this, [this, job, question, reply = std::move(reply)] {
            BurnProgressWndCtrl::burnJobAsk(job, question, reply);
            eraseArrived = true;
        });
    }

private:
    // Makes the detour happen once. It is set when the Stop is queued, before the button is
    // pressed.
    bool stopped = false;
};

TEST(BurnJob, AnEraseQuestionDuringTheCancelQuestionWaitsForIt)
{
    for (const qint64 answer : {qint64(1), qint64(2)}) {
        SCOPED_TRACE(answer == 1 ? "YES" : "NO");
        const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("burn-stop-erase-%1").arg(answer));
        const PseudoDrive drive(folder);
        const QByteArray written = drive.holdData();
        ASSERT_FALSE(written.isEmpty());
        const Project project = smallProject();
        JobRunOf<StopBeforeEraseJob> run(project, BurnTarget::ToDisc, folder, QStringLiteral("Stopped"));
        run.setDriveAddress(drive.address);
        bool heldWhileOpen = false;
        run.answers = [&](const QString& message) {
            if (message != kCancelQuestion)
                return qint64(1); // Erase then Burn
            // Waits until the erase question has reached the window, then checks that it is among
            // the held reports. The order matters: a count read earlier could be 0 just because
            // the question had not come yet.
            heldWhileOpen = TestEnvironment::processEventsUntil([&] { return run.job.eraseArrived; }, 60'000) &&
                            run.job.heldReportCount() > 0;
            return answer;
        };
        QList<double> lengths;
        run.onSuccess = [&](JobRunOf<StopBeforeEraseJob>&) {
            lengths = lsdvdLengths(drive.file);
            return false;
        };
        run.run();

        EXPECT_TRUE(heldWhileOpen);
        EXPECT_FALSE(run.job.isBurning());
        EXPECT_FALSE(run.job.window()->isVisible());
        if (answer == 1) {
            // After YES the held erase question is dropped and not shown, which is also why the
            // disc's bytes are unchanged.
            EXPECT_EQ(run.boxes, QStringList{kCancelQuestion});
            EXPECT_FALSE(run.finished);
            EXPECT_EQ(TestEnvironment::readFile(drive.file), written);
        } else {
            // After NO the held question is shown next, and its answer of 1 erases the disc and
            // burns it.
            EXPECT_EQ(run.boxes, QStringList({kCancelQuestion, kEraseQuestion}));
            EXPECT_TRUE(run.finished);
            ASSERT_EQ(lengths.size(), 3);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(lengths[i], project.lengths[i], 1.0) << "title " << i + 1;
        }
        EXPECT_TRUE(slideshowFolders().isEmpty());
    }
}

// A burn that fails on the drive shows the failure window; its Locate keeps
// the job's image, mounts it through the disk service and shows the mount in
// the file manager; at quit the image is detached and removed.
TEST_F(BurnJobLocate, LocateMountsTheKeptImageAndQuitDetachesIt)
{
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("burn-locate"));
    const QString mountPoint = TestEnvironment::makeScratchDir(QStringLiteral("burn-locate-mount"));
    const PseudoDrive drive(folder);
    // Answers as the disk service would: LoopSetup gives a device path, Mount gives the scratch
    // folder as the mount point, and other calls, such as Unmount and Delete, get an empty reply.
    // No real device is touched.
    StandIn* udisks = serve(
        systemBus(), QStringLiteral("org.freedesktop.UDisks2"), QStringLiteral("/org/freedesktop/UDisks2"),
        [mountPoint](const QDBusMessage& call) {
            if (call.member() == QLatin1String("LoopSetup"))
                return call.createReply(QVariant::fromValue(
                    QDBusObjectPath(QStringLiteral("/org/freedesktop/UDisks2/block_devices/loop7"))));
            if (call.member() == QLatin1String("Mount"))
                return call.createReply(mountPoint);
            return call.createReply();
        },
        true);
    // Stands in for the file manager and records the calls made to it, which are read below to see
    // what was shown.
    StandIn* files = serve(sessionBus(), QStringLiteral("org.freedesktop.FileManager1"),
                           QStringLiteral("/org/freedesktop/FileManager1"),
                           [](const QDBusMessage& call) { return call.createReply(); });
    BurnEvents events;
    JobRunOf<ImageGoneJob> run(smallProject(), BurnTarget::ToDisc, folder, QStringLiteral("Lost"));
    run.setDriveAddress(drive.address);
    bool located = false;
    run.job.setBoxRunnerForTesting([&](MGMessageBox& box) -> qint64 {
        // Questions and messages are registered as the job's open box while they run; the failure
        // window is not, and that is how the two are told apart here.
        if (run.job.openBox() == &box) { // a question or message
            run.boxes.append(box.messageTextField()->text());
            return 1;
        }
        // The image must be back at its path before Locate is pressed, since Locate mounts that
        // very file. Returning 0 then closes the failure window.
        run.job.restore(); // the failure window: Locate
        run.job.locateFileWithCtrl(nullptr);
        located = true;
        return 0;
    });
    run.run();

    ASSERT_TRUE(located);
    // The drive holds no data, so no erase question comes, and a burn that fails on the drive is
    // told in the failure window and not in a message box.
    EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join(u'|').toStdString();
    // The disk service is asked without blocking: the mount is shown once it answers.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !files->calls().isEmpty(); }));
    EXPECT_EQ(udisks->members(), QStringList({QStringLiteral("LoopSetup"), QStringLiteral("Mount")}));
    const Call shown = files->calls().constFirst();
    EXPECT_EQ(shown.member, QStringLiteral("ShowItems"));
    // The file manager is given an encoded file URL and not a plain path, so the expected value is
    // built the same way.
    EXPECT_EQ(shown.arguments.value(0).toStringList(),
              QStringList{QString::fromLatin1(QUrl::fromLocalFile(mountPoint).toEncoded())});
    const QStringList sent = events.sent();
    EXPECT_TRUE(sent.contains(QStringLiteral("BurnState/BurnToDisc_Failed"))) << sent.join(u' ').toStdString();
    ASSERT_TRUE(QFile::exists(run.job.image)) << "the image is kept for the mount";

    // Does by hand what happens at quit. mid(2) skips the LoopSetup and Mount calls already
    // checked: the file system must be unmounted before its loop device can be deleted, and the
    // image file is removed as well.
    run.located->detachAll();
    EXPECT_EQ(udisks->members().mid(2), QStringList({QStringLiteral("Unmount"), QStringLiteral("Delete")}));
    EXPECT_FALSE(QFile::exists(run.job.image));
}
