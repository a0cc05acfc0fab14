/*
 * Runs one burn job behind an application-modal window and turns the job's reports into what the
 * user sees. runModal builds the job from m_settings, which must be set by then, and stays in the
 * window's event loop until the window closes. Progress, ends and questions pass through deliver,
 * which holds them while the cancel question is open and drops them after the end. m_bBurning
 * decides whether closing asks first; m_failed and m_ended keep an end from being handled twice.
 * LocatedImages holds the disc images shown to the user until the application quits.
 */
#include "BrennowCode/BurnProgressWndCtrl.h"

#include "BrennowCode/BurnErrorWndCtrl.h"

#include "Foundation/CommonFunUI.h"
#include "Foundation/DMGFileManager.h"
#include "Foundation/MGAnimationView.h"
#include "Foundation/MGHoverButton.h"
#include "Foundation/MGMessageBox.h"
#include "Foundation/MGProgressIndicator.h"
#include "Foundation/NSWindow+Common.h"
#include "Foundation/ShellLook.h"
#include "Foundation/SystemEvents.h"
#include "Foundation/UIManager.h"

#include "Host/Bundle.h"
#include "Host/LocalizedString.h"
#include "Host/UserDefaults.h"
#include "Quillon/OY_Logger.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

#include <cstdint>

using Trennic::MediaDVDController;

namespace {

constexpr int kProgressWidth = 480;
constexpr int kProgressHeight = 210;
constexpr int kAnimationSide = 96; // the frames' size
// Closing the window, Escape and the close button ask the cancel question;
// while the close button is disabled they do nothing.
class JobWindow : public QDialog
{
public:
    // Has to be set before the window can be closed: both overrides call it without a test, and an
    // empty std::function throws.
    std::function<bool()> shouldClose;
    bool closeEnabled = true;

    void reject() override
    {
        if (closeEnabled && shouldClose())
            QDialog::reject();
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // On a visible dialog QDialog::closeEvent calls reject(), which asks shouldClose a second
        // time. The user sees one question all the same, because a YES clears m_bBurning and
        // windowShouldClose then returns true at once.
        if (!closeEnabled || !shouldClose()) {
            event->ignore();
            return;
        }
        QDialog::closeEvent(event);
    }
};

QString tr_(const char* key)
{
    return Host::localizedString(QString::fromUtf8(key));
}

QString soundPath()
{
    return Host::Bundle::mainBundle().pathForResource(QStringLiteral("Finished"), QStringLiteral("wav"));
}

} // namespace

// ---- set-up -----------------------------------------------------------------------------

LocatedImages::LocatedImages()
{
    // Cleans up while the application object still exists, even if someone holds on to this object
    // longer. The destructor covers the other case, and as detachAll empties the list, running
    // both does no work twice.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &LocatedImages::detachAll);
}

LocatedImages::~LocatedImages()
{
    detachAll();
}

// Takes over the image file: it will be deleted by detachAll. A path added twice is kept once.
void LocatedImages::add(const QString& image)
{
    if (!m_images.contains(image))
        m_images.append(image);
}

void LocatedImages::detachAll()
{
    for (const QString& image : std::as_const(m_images)) {
        // The image is detached before its file is removed, since a mounted volume still reads
        // from it.
        DMGFileManager::share().detachDMGFile(image);
        QFile::remove(image);
    }
    m_images.clear();
}

// Fills the gaps in the services. Without a shared LocatedImages the controller makes its own,
// whose images then go when the controller does; without a project to close, the step answers true
// at once and the shutdown goes on.
BurnProgressWndCtrl::BurnProgressWndCtrl(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    if (!m_services.locatedImages)
        m_services.locatedImages = std::make_shared<LocatedImages>();
    m_closeProject = m_services.closeProject;
    if (!m_closeProject)
        m_closeProject = [](std::function<void(bool)> done) { done(true); };
    m_powerOff = [] { return SendAppleEventToSystemProcess(kAEShutDown); };
    buildWindow();
}

// The job is cut off from its delegate first, so that no report reaches a controller that is being
// destroyed.
BurnProgressWndCtrl::~BurnProgressWndCtrl()
{
    stopJob();
}

QDialog* BurnProgressWndCtrl::window() const
{
    return m_window.get();
}

// An empty closeProject keeps the current step. powerOff is stored as it is, so it has to be
// callable when a shutdown is confirmed.
void BurnProgressWndCtrl::setShutdownHooksForTesting(CloseProjectStep closeProject,
                                                     std::function<int()> powerOff)
{
    if (closeProject)
        m_closeProject = std::move(closeProject);
    m_powerOff = std::move(powerOff);
}

void BurnProgressWndCtrl::buildWindow()
{
    auto window = std::make_unique<JobWindow>();
    window->shouldClose = [this] { return windowShouldClose(); };
    m_window = std::move(window);
    m_window->setObjectName(QStringLiteral("BurnProgressWnd"));
    m_window->setWindowTitle(tr_("Burning"));
    m_window->setWindowModality(Qt::ApplicationModal);
    m_window->setFixedSize(kProgressWidth, kProgressHeight);
    ShellLook::paintDialog(m_window.get(), ShellLook::groundGrey);
    NSWindowCommon::zoomButtonHidden(m_window.get(), true);
    NSWindowCommon::miniButtonHidden(m_window.get(), true);

    m_animationView = new MGAnimationView(m_window.get());
    m_animationView->setObjectName(QStringLiteral("animation"));
    m_animationView->setGeometry(16, 16, kAnimationSide, kAnimationSide);
    m_imgBurnStatus = new QLabel(m_window.get());
    // The 64-pixel result picture sits in the middle of the 96-pixel animation: 16 + (96 - 64) / 2
    // = 32. The two share the place, so one is hidden when the other shows.
    m_imgBurnStatus->setGeometry(32, 32, 64, 64);
    m_imgBurnStatus->hide();

    m_progressIndicator = new MGProgressIndicator(m_window.get());
    m_progressIndicator->setObjectName(QStringLiteral("progress"));
    m_progressIndicator->setMinValue(0);
    m_progressIndicator->setMaxValue(100);
    m_progressIndicator->setGeometry(128, 48, kProgressWidth - 152, 14);
    m_progressIndicator->setAccessibleName(tr_("Progress"));

    m_lblBurnStatus = new QLabel(QStringLiteral("0%"), m_window.get());
    m_lblBurnStatus->setObjectName(QStringLiteral("status"));
    m_lblBurnStatus->setGeometry(128, 70, kProgressWidth - 152, 22);

    m_lblAction = new QLabel(tr_("Finish action:"), m_window.get());
    m_lblAction->setGeometry(24, 120, 110, 24);
    m_pdbtnAction = new QComboBox(m_window.get());
    m_pdbtnAction->setObjectName(QStringLiteral("finishAction"));
    m_pdbtnAction->addItem(tr_("Sound Remind"), int(kActionSound));
    m_pdbtnAction->addItem(tr_("Shutdown computer"), int(kActionShutdown));
    m_pdbtnAction->addItem(tr_("Do nothing"), int(kActionNothing));
    m_pdbtnAction->setGeometry(136, 120, 180, 24);
    // Named by its label ("Finish action"); its value is the chosen action.
    m_lblAction->setBuddy(m_pdbtnAction);
    const bool autoShutdown =
        Host::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("AutoShutdown"));
    // The action values serve as list indexes here, so the items above have to stay in the order
    // of those values. runFinishAction reads the item's data instead.
    m_pdbtnAction->setCurrentIndex(autoShutdown ? kActionShutdown : kActionSound);

    const auto button = [this](const char* name, const QString& title, int x, int width) {
        auto* b = new MGHoverButton(m_window.get());
        b->setObjectName(QString::fromLatin1(name));
        b->setPJButtonStyle(0);
        b->setTitle(title);
        b->setGeometry(x, kProgressHeight - 48, width, 28);
        return b;
    };
    // Stop and Finish share one place, x = 480 - 24 - 96 = 360, and are shown in turn. The third
    // button starts at 360 - 12 - 170 = 178, which leaves a gap of 12.
    m_btnCancel = button("stop", tr_("Stop"), kProgressWidth - 24 - 96, 96);
    m_btnFinish = button("finish", tr_("Finish"), kProgressWidth - 24 - 96, 96);
    m_btnBurnOther = button("burnOther", QString(), kProgressWidth - 24 - 96 - 12 - 170, 170);
    m_btnFinish->hide();
    m_btnBurnOther->hide();
    connect(m_btnCancel, &QAbstractButton::clicked, this, &BurnProgressWndCtrl::clickCancel);
    connect(m_btnFinish, &QAbstractButton::clicked, this, &BurnProgressWndCtrl::clickFinish);
    connect(m_btnBurnOther, &QAbstractButton::clicked, this, &BurnProgressWndCtrl::clickBurnMore);
}

bool BurnProgressWndCtrl::isDiscJob() const
{
    return m_settings.isDisc();
}

QString BurnProgressWndCtrl::finalOutputPath() const
{
    return BurnJob::finalOutputPath(m_settings);
}

// Reads m_settings for the wording of the second button, and sets the picture and bar back to
// their starting state.
void BurnProgressWndCtrl::setUpView(QWidget* parent)
{
    if (isDiscJob()) {
        m_btnBurnOther->setTitle(tr_("Burn to another DVD"));
        m_btnBurnOther->setToolTip(tr_("Insert another DVD to continue"));
    } else {
        m_btnBurnOther->setTitle(tr_("Open Folder"));
    }
    if (parent)
        NSWindowCommon::moveToWindowCenter(m_window.get(), parent);
    QList<QImage> frames;
    for (int i = 1; i <= 30; ++i) {
        // The number is padded to two digits, giving names from "id1-01001_" to "id1-01030_".
        // Pictures that cannot be loaded are left out of the animation.
        const QPixmap slice = UIManager::sliceNamed(
            QStringLiteral("id1-010%1_").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("burning"));
        if (!slice.isNull())
            frames.append(slice.toImage());
    }
    m_animationView->setAnimationImages(frames);
    m_animationView->startAnimationWithDuration(3, std::uint32_t(-1));
    m_imgBurnStatus->hide();
    setBar(0);
}

// ---- the run --------------------------------------------------------------------------------

int BurnProgressWndCtrl::runModal(QWidget* parent)
{
    setUpView(parent);
    m_userCancel = false;
    m_bBurning = true;
    m_ended = false;
    m_failed = false;
    // A job from an earlier run is detached and stopped before it is replaced, and the new one
    // gets its delegate before start so that its first report is not lost.
    stopJob();
    m_job = std::make_unique<BurnJob>(m_settings, m_services.jobContext);
    m_job->setDelegate(this);
    m_job->start();
    m_window->exec();
    // Left while the job still ran (the application quits): a confirmed cancel.
    if (m_bBurning)
        m_userCancel = true;
    stopJob();
    m_bBurning = false;
    emit jobEnded();
    return 0;
}

// Can be called repeatedly. The job object stays after the stop, and clearing the delegate first
// keeps the stop itself from being reported back.
void BurnProgressWndCtrl::stopJob()
{
    if (!m_job)
        return;
    m_job->setDelegate(nullptr);
    m_job->stop();
}

// ---- reports --------------------------------------------------------------------------------

void BurnProgressWndCtrl::deliver(std::function<void()> report)
{
    if (m_askingCancel) {
        m_held.push_back(std::move(report));
        return;
    }
    if (!m_ended)
        report();
}

double BurnProgressWndCtrl::progressValue() const
{
    return m_progressIndicator->doubleValue();
}

QString BurnProgressWndCtrl::statusText() const
{
    return m_lblBurnStatus->text();
}

void BurnProgressWndCtrl::setBar(double value)
{
    m_progressIndicator->setDoubleValue(value);
    // The value is cut off, not rounded: 99.9 shows as "99%".
    m_lblBurnStatus->setText(QStringLiteral("%1%").arg(int(value)));
}

// The button and the window's other ways to close must change together. The cast holds because
// buildWindow creates a JobWindow.
void BurnProgressWndCtrl::setCloseEnabled(bool enabled)
{
    m_btnCancel->setEnabled(enabled);
    static_cast<JobWindow*>(m_window.get())->closeEnabled = enabled;
}

// Applied at once, without deliver, so it takes effect even while the cancel question is open.
void BurnProgressWndCtrl::burnJobStopAllowed(BurnJob*, bool allowed)
{
    setCloseEnabled(allowed);
}

void BurnProgressWndCtrl::burnJobProgress(BurnJob*, double percent)
{
    deliver([this, percent] { setBar(percent); });
}

void BurnProgressWndCtrl::burnJobDidFail(BurnJob*, const BurnJobFailure& failure)
{
    // The failure is captured by value, because a held report runs after this call and its
    // reference are gone.
    deliver([this, failure] { failJob(failure); });
}

void BurnProgressWndCtrl::burnJobDidFinish(BurnJob*)
{
    deliver([this] { completeJob(); });
}

// Leaves the window open; from here on, closing it asks no question.
void BurnProgressWndCtrl::burnJobDidStop(BurnJob*)
{
    deliver([this] { m_bBurning = false; });
}

// Keeps m_openBox set just as long as the box runs. A set m_boxRunner answers in place of the
// modal loop.
qint64 BurnProgressWndCtrl::runBox(MGMessageBox& box)
{
    m_openBox = &box;
    const qint64 code = m_boxRunner ? m_boxRunner(box) : box.runModal();
    m_openBox = nullptr;
    return code;
}

QWidget* BurnProgressWndCtrl::openBox() const
{
    return m_openBox.data();
}

// As the callers read it, 1 is the default button and 2 the other one; a different code means that
// neither was chosen.
qint64 BurnProgressWndCtrl::askQuestion(const QString& question, const QString& defaultButton,
                                        const QString& otherButton)
{
    MGMessageBox box(m_window.get());
    box.setMessage(question);
    box.setDefaultButton(defaultButton);
    box.setOtherButton(otherButton);
    box.setFrameOriginWithParentRect(m_window->frameGeometry());
    return runBox(box);
}

// A question that comes while the cancel question is open waits for its
// answer without a loop of its own: held with the other reports, it is asked
// after NO; after YES its reply goes unanswered, which the controller takes
// for a stop.
void BurnProgressWndCtrl::burnJobAsk(BurnJob*, Question question, Reply reply)
{
    deliver([this, question, reply = std::move(reply)] { answer(question, reply); });
}

void BurnProgressWndCtrl::answer(Question question, const Reply& reply)
{
    // The stop is merely queued by stopSequence, so reply(0) still reaches the job that asked
    // before stopJob runs.
    const auto yesOrStop = [&](const QString& text) {
        if (askQuestion(text, tr_("Continue"), tr_("Cancel")) == 1) {
            reply(1);
            return;
        }
        stopSequence();
        reply(0);
    };
    switch (question) {
    case Question::NoMediaReady:
        yesOrStop(tr_("The driver or the disc is not ready, please check and try again."));
        return;
    case Question::NoBlankDisc:
        yesOrStop(tr_("Your disc is not a blank one. Please insert a blank or writable disc to continue."));
        return;
    case Question::NoSpace:
        yesOrStop(
            tr_("There is not enough space in your disc. Please adjust the quality setting or use another "
                "blank disc to continue."));
        return;
    case Question::EraseDisc: {
        const qint64 code =
            askQuestion(tr_("The disc is not empty. Click 'Erase then Burn' to continue, or you "
                            "can change another disc to retry."),
                        tr_("Erase then Burn"), tr_("Retry"));
        // Three outcomes: 1 erases and goes on, 2 lets the job look at the disc again, and closing
        // the box stops the run. After the first, closing is disabled on the next pass of the
        // event loop, while the reply goes out at once.
        if (code == 1) {
            QTimer::singleShot(0, this, [this] { setCloseEnabled(false); });
            reply(1);
        } else if (code == 2) {
            reply(2);
        } else {
            stopSequence();
            reply(0);
        }
        return;
    }
    case Question::AllReadyToBurn:
        OY_Logger::share().logInfo(QStringLiteral("DVD All Ready to burn"));
        // A disc being written cannot be stopped.
        QTimer::singleShot(0, this, [this] { setCloseEnabled(false); });
        reply(1);
        return;
    }
    // Reached by a question that has no case above, so that the job still gets an answer.
    reply(std::nullopt);
}

// Queued, because it is called in the middle of answering a question: stopping the job and closing
// the window wait until the event loop is back. The call is dropped if the controller is destroyed
// first.
void BurnProgressWndCtrl::stopSequence()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            stopJob();
            m_bBurning = false;
            endModal();
        },
        Qt::QueuedConnection);
}

// ---- ends -----------------------------------------------------------------------------------

void BurnProgressWndCtrl::failJob(const BurnJobFailure& failure)
{
    if (m_failed || m_ended)
        return;
    // Set before a box opens, since its loop lets further reports in; a second failure or a finish
    // is then ignored. m_bBurning is cleared for the same stretch, so that closing the window asks
    // nothing.
    m_failed = true;
    m_bBurning = false;
    m_animationView->stopAnimation();
    m_animationView->hide();
    m_imgBurnStatus->setPixmap(UIManager::sliceNamedInUISlice1(QStringLiteral("id1-1x-62_")));
    m_imgBurnStatus->show();
    // A failure while writing a disc with a menu opens the window that can call
    // locateFileWithCtrl. That needs the job, so stopJob waits for clickFinish below. Other
    // failures show a plain box with the cause.
    if (failure.error.code == MediaDVDController::StatusBurning && m_settings.dvdMenuInfo) {
        BurnErrorWndCtrl window;
        window.setDelegate(this);
        m_openBox = window.window();
        if (m_boxRunner) {
            MGMessageBox stand(m_window.get());
            m_boxRunner(stand);
        } else {
            window.runModal(m_window.get());
        }
        m_openBox = nullptr;
    } else {
        MGMessageBox box(m_window.get());
        box.setMessage(tr_("Burn DVD failed for some unknown reasons."));
        box.setNote(failure.cause);
        box.setDefaultButton(tr_("OK"));
        box.setHiddenOtherButton();
        box.setFrameOriginWithParentRect(m_window->frameGeometry());
        runBox(box);
    }
    clickFinish();
}

void BurnProgressWndCtrl::completeJob()
{
    if (m_failed || m_ended)
        return;
    setBar(100);
    m_lblBurnStatus->setText(tr_("Successfully"));
    m_lblBurnStatus->setStyleSheet(QStringLiteral("color: %1;").arg(ShellLook::coral.name()));
    // Runs before the buttons change, because a shutdown may end the window from inside this call;
    // m_ended then tells that there is nothing left to show.
    runFinishAction();
    if (m_ended) { // shut down
        m_bBurning = false;
        return;
    }
    m_btnCancel->hide();
    m_btnFinish->show();
    m_btnBurnOther->show();
    setCloseEnabled(true);
    m_animationView->stopAnimation();
    m_animationView->hide();
    m_imgBurnStatus->setPixmap(UIManager::sliceNamedInUISlice1(QStringLiteral("id1-1x-59_")));
    m_imgBurnStatus->show();
    m_bBurning = false;
}

// m_ended is set first, so reports that arrive during the closing are dropped, and held ones are
// thrown away. done(0) is what makes exec return in runModal.
void BurnProgressWndCtrl::endModal()
{
    m_ended = true;
    m_held.clear();
    if (m_window->isVisible())
        m_window->done(0);
    m_window->hide();
}

// The common way out for the Finish button, a failure, a shutdown and a further burn that cannot
// start. It also stops the shutdown countdown if one is running.
void BurnProgressWndCtrl::clickFinish()
{
    if (m_timer)
        m_timer->stop();
    stopJob();
    endModal();
}

void BurnProgressWndCtrl::clickCancel()
{
    if (windowShouldClose())
        endModal();
}

// Returns true if the window may close. Without a running job it does so unasked; otherwise the
// job is paused for the question, and its reports collect in m_held.
bool BurnProgressWndCtrl::windowShouldClose()
{
    if (!m_bBurning)
        return true;
    m_askingCancel = true;
    if (m_job)
        m_job->pause();
    const qint64 code = askQuestion(tr_("Are you sure you want to cancel burning?"), tr_("YES"), tr_("NO"));
    m_askingCancel = false;
    // Anything but YES counts as NO, including closing the question.
    if (code != 1) {
        std::deque<std::function<void()>> held;
        // The list is taken out before it is replayed. A held report can open a question, and with
        // it a new cancel question, during which deliver puts the remaining reports into m_held
        // again; that must not change the list being walked.
        held.swap(m_held);
        for (auto& report : held)
            deliver(std::move(report));
        // Resumed after the replay, so that held reports come before new ones.
        if (m_job)
            m_job->resume();
        return false;
    }
    m_userCancel = true;
    m_held.clear();
    if (m_job) {
        // The delegate goes first, so the cancelled job reports nothing into a window that is
        // closing.
        m_job->setDelegate(nullptr);
        m_job->cancel();
    }
    m_bBurning = false;
    return true;
}

// ---- burn more, locate, finish actions -----------------------------------------------------

void BurnProgressWndCtrl::clickBurnMore()
{
    // For output to a file or folder the button shows the result and closes the window. Below, it
    // starts the next disc with the same job.
    if (!isDiscJob()) {
        const QString path = finalOutputPath();
        if (QFileInfo::exists(path))
            revealInFileManager(path);
        clickFinish();
        return;
    }
    setBar(0);
    m_lblBurnStatus->setStyleSheet({});
    m_btnFinish->hide();
    m_btnBurnOther->hide();
    m_btnCancel->show();
    m_animationView->show();
    m_animationView->startAnimationWithDuration(3, std::uint32_t(-1));
    m_imgBurnStatus->hide();
    // Set before the job is asked to go on, so that closing the window asks again and an earlier
    // m_failed does not swallow the new reports. If there is no job or it declines, the window
    // ends.
    m_bBurning = true;
    m_failed = false;
    if (!m_job || !m_job->burnAnotherDisc())
        clickFinish();
}

void BurnProgressWndCtrl::revealInFileManager(const QString& path)
{
    CommonFunUI::showFileInFinder(path);
}

// Called from the burn error window. keepImage gives the image's path, or an empty one if there is
// nothing to show.
void BurnProgressWndCtrl::locateFileWithCtrl(QObject*)
{
    const QString image = m_job ? m_job->keepImage() : QString();
    if (image.isEmpty())
        return;
    // Registered before the mount is tried, so the file is deleted at the end even if attaching
    // fails. The callback below captures nothing and can run after this controller is gone.
    m_services.locatedImages->add(image);
    // The disk service may take many seconds: the mount is shown when it answers, window or not.
    DMGFileManager::share().attachDMGFileAsync(image, nullptr, [](bool attached, const QString& mount) {
        if (attached && !mount.isEmpty() && QFileInfo::exists(mount))
            CommonFunUI::showFileInFinder(mount);
    });
}

void BurnProgressWndCtrl::runFinishAction()
{
    switch (m_pdbtnAction->currentData().toInt()) {
    case kActionShutdown:
        shutdonw();
        break;
    case kActionSound:
        soundAlert();
        break;
    default:
        break;
    }
}

void BurnProgressWndCtrl::soundAlert()
{
    m_lastFinishAction = QStringLiteral("sound");
    auto* effect = new QSoundEffect(this);
    effect->setSource(QUrl::fromLocalFile(soundPath()));
    // playingChanged comes at the start as well as at the end, hence the test; the effect deletes
    // itself once it has stopped.
    connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying())
            effect->deleteLater();
    });
    effect->play();
}

// Shows the countdown and goes on if the default button was pressed, by the user or by
// startCountingDown. The box lives on the stack, so m_alertBox is valid just while runBox is
// running and is cleared right after.
void BurnProgressWndCtrl::shutdonw()
{
    if (m_timer)
        m_timer->stop();
    m_timeLeft = m_countdownSeconds;
    MGMessageBox box(m_window.get());
    m_alertBox = &box;
    box.setTitle(QStringLiteral("Brennow"));
    // The translated text keeps "%ld" as a place marker, which is replaced as plain text.
    box.setMessage(Host::localizedString(QStringLiteral("Shutdown in %ld seconds."))
                       .replace(QStringLiteral("%ld"), QString::number(m_timeLeft)));
    box.setDefaultButton(tr_("Shutdown Now"));
    box.setOtherButton(tr_("Cancel"));
    box.setFrameOriginWithParentRect(m_window->frameGeometry());
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(1000);
        connect(m_timer, &QTimer::timeout, this, &BurnProgressWndCtrl::startCountingDown);
    }
    // Started before the box opens, as its modal loop is what delivers the ticks.
    m_timer->start();
    const qint64 code = runBox(box);
    m_timer->stop();
    m_alertBox = nullptr;
    if (code != 1)
        return;
    // The project closes as Quit closes it (its save question is a sheet, so
    // the answer comes later); its Cancel cancels the shutdown. Finish may be
    // pressed meanwhile: the power-off does not need this window.
    m_closeProject([self = QPointer<BurnProgressWndCtrl>(this), powerOff = m_powerOff](bool closed) {
        if (!closed) {
            if (self)
                self->m_lastFinishAction = QStringLiteral("shutdown:cancelled");
            return;
        }
        // The window is ended before the power-off, so the job is stopped by then. powerOff was
        // copied into the callback because the controller may no longer exist.
        if (self)
            self->clickFinish();
        const int status = powerOff();
        if (self)
            self->m_lastFinishAction = QStringLiteral("shutdown:%1").arg(status);
        // 0 means the request was accepted; for another status the user is told, with a box that
        // works without this controller.
        if (status == 0)
            return;
        MGMessageBox refused;
        refused.setMessage(tr_("The computer could not be shut down."));
        refused.setDefaultButton(tr_("OK"));
        refused.setHiddenOtherButton();
        if (self)
            self->runBox(refused);
        else
            refused.runModal();
    });
}

void BurnProgressWndCtrl::startCountingDown()
{
    if (!m_alertBox)
        return;
    // Tested before counting down, so "0 seconds" is shown for one tick: from 3 the ticks show 2,
    // 1 and 0, and the fourth presses the default button, which ends runBox in shutdonw as a click
    // would.
    if (m_timeLeft <= 0) {
        m_timer->stop();
        m_alertBox->clickDefaultButton();
        return;
    }
    --m_timeLeft;
    m_alertBox->setMessage(Host::localizedString(QStringLiteral("Shutdown in %ld seconds."))
                               .replace(QStringLiteral("%ld"), QString::number(m_timeLeft)));
}
