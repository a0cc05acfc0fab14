#pragma once

// The modal job window of a DVD authoring run: renders the project's
// slideshow titles one after the other, links merged titles, starts the
// authoring controller on the job's own copy of the menu model and follows it
// to its end, asking the disc questions, the cancel question and the finish
// action on the way.
//
// The project is never changed: the run works on a copy of the model, the
// slideshows render into a private folder (0700, unique) inside the run's
// temporary folder, and a folder or image target is written under a hidden
// name beside it and put in place only when complete, so a stop or failure
// leaves an earlier output as it was.
//
// Main thread only. The exporter's reports come on its thread and are handled
// on the main thread; the controller's reports come there already. Reports
// and disc questions that arrive while the cancel question is open are held
// (the run paused), dropped after YES (a dropped question answers stop),
// handled in order after NO.

#include "BrennowCode/BurnJobSettings.h"
#include "BrennowCode/SliderConverterTask.h"

#include "Trennic/DVDMenuInfo.h"
#include "Trennic/MediaDVDController.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class MGAnimationView;
class MGHoverButton;
class MGMessageBox;
class MGProgressIndicator;
class QComboBox;
class QDialog;
class QLabel;
class QTimer;
class QWidget;

class BurnProgressWndCtrl : public QObject,
                            public Trennic::MediaDVDControlDelegate,
                            public SliderShow_ConvertTaskDelegate
{
    Q_OBJECT

public:
    enum FinishAction : int { kActionSound = 0, kActionShutdown = 1, kActionNothing = 2 };

    explicit BurnProgressWndCtrl(QObject* parent = nullptr);
    ~BurnProgressWndCtrl() override;

    QDialog* window() const;

    using enum BurnTarget;
    // ---- the job (set before runModal) ------------------------------------
    // The drive is named by its address (DiscRecording::Drive::address()): a
    // drive unplugged meanwhile fails the job instead of naming another drive.
    void setSettings(const BurnJobSettings& settings) { m_settings = settings; }
    const BurnJobSettings& settings() const { return m_settings; }

    // Starts the authoring run and runs the window modally over parent;
    // returns 0 once the window has ended. A quit of the application during
    // the run ends it as a confirmed cancel.
    int runModal(QWidget* parent);

    // The share of the bar, in percent, that slideshow rendering takes.
    static double slideshowShare(BurnTarget target, double slideshowLength, double totalLength,
                                 bool mainPageValid, int titlePageCount);
    // The option dictionary handed to the controller.
    Host::Dictionary authoringOptions() const;

    // ---- buttons and the close question -------------------------------------
    void clickCancel();
    void clickFinish();
    void clickBurnMore();
    // The cancel question while a job runs; true when the window may close.
    bool windowShouldClose();
    // Mounts the kept image of a failed burn and shows it (the failure window's Locate).
    void locateFileWithCtrl(QObject* failureWindow);
    // Detaches and removes the images Locate mounted; runs when the application quits.
    static void detachLocatedImages();

    // The shell's close of the project, as Quit closes it, run before the
    // shutdown finish action powers off: done(true) once closed (saved or
    // not), done(false) when the user cancelled. May answer later (the save
    // question is a sheet). Without one the project counts as closed.
    using CloseProjectStep = std::function<void(std::function<void(bool closed)> done)>;
    static void setCloseProjectStep(CloseProjectStep step);

    // ---- controller reports ----------------------------------------------------
    void dvdControlDidStart(Trennic::MediaDVDController* control) override;
    void dvdControlDidRecieveProgress(Trennic::MediaDVDController* control, double percent) override;
    void dvdControlDidFinish(Trennic::MediaDVDController* control,
                             const std::optional<Trennic::MediaDVDControlError>& error) override;
    std::optional<bool> dvdControlNoMediaReady(Trennic::MediaDVDController* control) override;
    std::optional<bool> dvdControlNoSpace(Trennic::MediaDVDController* control) override;
    std::optional<int> dvdControlEraseDisc(Trennic::MediaDVDController* control) override;
    std::optional<bool> dvdControlNoBlankDisc(Trennic::MediaDVDController* control) override;
    std::optional<bool> dvdControlAllReadyToBurn(Trennic::MediaDVDController* control) override;
    void dvdControlAsk(Trennic::MediaDVDController* control, Question question, Reply reply) override;
    void dvdControlDidStop(Trennic::MediaDVDController* control) override;
    void dvdControlAllFinish(Trennic::MediaDVDController* control) override;

    // ---- exporter reports (its thread) -----------------------------------------
    void sliderConverterProgressTask(float fraction) override;
    void sliderConvertFinishTask(SliderConverterTask* task) override;
    void sliderConvertFailedTask(SliderConverterTask* task) override;

    // ---- for the page, the gallery and tests --------------------------------------
    bool isBurning() const { return m_bBurning; }
    bool userCancelled() const { return m_userCancel; }
    double progressValue() const;
    QString statusText() const;
    // Where slideshow renders go: the run's temporary folder.
    static QString temporaryRoot();
    // The failure's cause in plain words, the failure box's note: a full
    // volume names the one of folders (the output first, then the temporary
    // one) with least room, a folder that cannot be written names the first;
    // any other cause is the failing layer's text.
    static QString failureCause(const Trennic::MediaDVDControlError& error, const QStringList& folders);
    QString slideshowFolder() const { return m_tmpFolder; }
    MGHoverButton* btnCancel() const { return m_btnCancel; }
    MGHoverButton* btnFinish() const { return m_btnFinish; }
    MGHoverButton* btnBurnOther() const { return m_btnBurnOther; }
    QComboBox* pdbtnAction() const { return m_pdbtnAction; }
    // The box on screen (a question, the failure message, the countdown); null when none.
    QWidget* openBox() const;
    // Test hooks: each question and message box runs through this when set
    // (box shown, returns the code the user would give).
    using BoxRunner = std::function<qint64(MGMessageBox& box)>;
    void setBoxRunnerForTesting(BoxRunner runner) { m_boxRunner = std::move(runner); }
    // What the finish action did last ("sound", "shutdown:<status>"), for tests.
    QString lastFinishAction() const { return m_lastFinishAction; }
    // Reports held while the cancel question is open.
    int heldReportCount() const { return int(m_held.size()); }
    // Seconds of the shutdown countdown (30 normally).
    void setCountdownSecondsForTesting(qint64 seconds) { m_countdownSeconds = seconds; }
    // Replaces the project's close (when given) and the power-off request (returns its status).
    void setShutdownHooksForTesting(CloseProjectStep closeProject, std::function<int()> powerOff);

    // Shows the window in a given state without a job (the gallery).
    enum class Scene { Running, Failed, Finished };
    void showSceneForGallery(Scene scene, double percent, BurnTarget target = ToDisc);

signals:
    // The modal run ended.
    void jobEnded();

private:
    void buildWindow();
    void initWndUI(QWidget* parent);
    bool isDiscJob() const;
    // Slideshows and the authoring start.
    void startConverSlideShow();
    bool makeSlideshowFolder();
    void removeSlideshowFolder();
    void addSlideTask(const Host::Array& slides, const Host::Dictionary& music, const QVariant& source);
    void startTask(int index);
    void handleRenderProgress(SliderConverterTask* task, float fraction);
    void handleRenderFinished(SliderConverterTask* task);
    void startAuthoring();
    void startBrennow();
    int currentDriveIndex() const;
    // Output staging beside the target.
    bool makeStage(QString* jobPath);
    bool promoteStage();
    void removeStage();
    QString finalOutputPath() const;
    // Reports, held while the cancel question is open.
    void deliver(std::function<void()> report);
    void setBar(double value, bool neverBack);
    void failJob(const Trennic::MediaDVDControlError& error);
    void failWithMessage(qint64 stage, const QString& reason);
    void completeJob();
    void stopSequence();
    void stopEverything();
    void endModal();
    void cleanUp();
    void setCloseEnabled(bool enabled);
    qint64 runBox(MGMessageBox& box);
    qint64 askQuestion(const QString& question, const QString& defaultButton, const QString& otherButton);
    // Finish actions.
    void runFinishAction();
    void soundAlert();
    void shutdonw();
    void startCountingDown();
    void revealInFileManager(const QString& path);

    // The job.
    BurnJobSettings m_settings;

    // The run.
    std::shared_ptr<Trennic::MediaDVDController> m_brennowCtrl;
    Trennic::DVDMenuInfoRef m_tmpDVDMenuInfo;
    std::vector<std::unique_ptr<SliderConverterTask>> m_slideTasks;
    QVariantList m_slideSrcs;
    bool m_aSlideTaskFailed = false;
    bool m_hadSlideTasks = false;
    QString m_tmpFolder;
    QString m_stageFolder;
    bool m_userCancel = false;
    bool m_bBurning = false;
    bool m_ended = false;
    bool m_failed = false;
    double m_slideshowPercent = 0;
    bool m_askingCancel = false;
    std::deque<std::function<void()>> m_held;

    // Finish.
    QTimer* m_timer = nullptr;
    qint64 m_timeLeft = 0;
    qint64 m_countdownSeconds = 30;
    QPointer<MGMessageBox> m_alertBox;
    QPointer<QWidget> m_openBox;
    QString m_lastFinishAction;
    CloseProjectStep m_closeProject;
    std::function<int()> m_powerOff;
    BoxRunner m_boxRunner;

    // The window.
    std::unique_ptr<QDialog> m_window;
    MGProgressIndicator* m_progressIndicator = nullptr;
    QLabel* m_lblBurnStatus = nullptr;
    MGAnimationView* m_animationView = nullptr;
    QLabel* m_imgBurnStatus = nullptr;
    MGHoverButton* m_btnCancel = nullptr;
    MGHoverButton* m_btnFinish = nullptr;
    MGHoverButton* m_btnBurnOther = nullptr;
    QLabel* m_lblAction = nullptr;
    QComboBox* m_pdbtnAction = nullptr;
};
