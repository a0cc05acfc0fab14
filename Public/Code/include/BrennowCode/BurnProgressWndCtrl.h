#pragma once

// The modal job window of a DVD authoring run: shows a BurnJob, asks its
// disc questions, the cancel question and the finish action.
//
// Main thread only. The job's reports and disc questions that arrive while
// the cancel question is open are held (the job paused), dropped after YES (a
// dropped question answers stop), handled in order after NO.

#include "BrennowCode/BurnJob.h"
#include "BrennowCode/BurnJobSettings.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

class MGAnimationView;
class MGHoverButton;
class MGMessageBox;
class MGProgressIndicator;
class QComboBox;
class QDialog;
class QLabel;
class QTimer;
class QWidget;

// Images mounted by Locate: they stay for the user after the job window has
// gone, and are detached and removed when the application quits or the
// holder goes.
class LocatedImages : public QObject
{
    Q_OBJECT

public:
    LocatedImages();
    ~LocatedImages() override;
    void add(const QString& image);
    QStringList images() const { return m_images; }
    void detachAll();

private:
    QStringList m_images;
};

class BurnProgressWndCtrl : public QObject, public BurnJobDelegate
{
    Q_OBJECT

public:
    enum FinishAction : int { kActionSound = 0, kActionShutdown = 1, kActionNothing = 2 };

    // The shell's close of the project, as Quit closes it, run before the
    // shutdown finish action powers off: done(true) once closed (saved or
    // not), done(false) when the user cancelled. May answer later (the save
    // question is a sheet).
    using CloseProjectStep = std::function<void(std::function<void(bool closed)> done)>;

    // What whoever opens the window lends it.
    struct Services
    {
        // Without one the project counts as closed.
        CloseProjectStep closeProject;
        // Shared by the windows of a session; without one the window keeps its own.
        std::shared_ptr<LocatedImages> locatedImages;
        BurnJobContext jobContext;
    };

    explicit BurnProgressWndCtrl(Services services = {}, QObject* parent = nullptr);
    ~BurnProgressWndCtrl() override;

    QDialog* window() const;

    using enum BurnTarget;
    // ---- the job (set before runModal) ------------------------------------
    void setSettings(const BurnJobSettings& settings) { m_settings = settings; }
    const BurnJobSettings& settings() const { return m_settings; }

    // Starts the authoring run and runs the window modally over parent;
    // returns 0 once the window has ended. A quit of the application during
    // the run ends it as a confirmed cancel.
    int runModal(QWidget* parent);
    // The job of the run; null before runModal.
    BurnJob* job() const { return m_job.get(); }
    // Sets the view up for the settings' target, as a run starts it (the
    // gallery then feeds it a job's reports).
    void setUpView(QWidget* parent);

    // ---- buttons and the close question -------------------------------------
    void clickCancel();
    void clickFinish();
    void clickBurnMore();
    // The cancel question while a job runs; true when the window may close.
    bool windowShouldClose();
    // Mounts the kept image of a failed burn and shows it (the failure window's Locate).
    void locateFileWithCtrl(QObject* failureWindow);

    // ---- the job's reports ------------------------------------------------------
    void burnJobStopAllowed(BurnJob* job, bool allowed) override;
    void burnJobProgress(BurnJob* job, double percent) override;
    void burnJobAsk(BurnJob* job, Question question, Reply reply) override;
    void burnJobDidFail(BurnJob* job, const BurnJobFailure& failure) override;
    void burnJobDidFinish(BurnJob* job) override;
    void burnJobDidStop(BurnJob* job) override;

    // ---- for the page, the gallery and tests --------------------------------------
    bool isBurning() const { return m_bBurning; }
    bool userCancelled() const { return m_userCancel; }
    double progressValue() const;
    QString statusText() const;
    QString slideshowFolder() const { return m_job ? m_job->slideshowFolder() : QString(); }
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
    int heldReportCount() const { return int(m_held.size()) + (m_job ? m_job->heldReportCount() : 0); }
    // Seconds of the shutdown countdown (30 normally).
    void setCountdownSecondsForTesting(qint64 seconds) { m_countdownSeconds = seconds; }
    // Replaces the project's close (when given) and the power-off request (returns its status).
    void setShutdownHooksForTesting(CloseProjectStep closeProject, std::function<int()> powerOff);

signals:
    // The modal run ended.
    void jobEnded();

private:
    void buildWindow();
    bool isDiscJob() const;
    QString finalOutputPath() const;
    // Reports, held while the cancel question is open.
    void deliver(std::function<void()> report);
    void setBar(double value);
    void answer(Question question, const Reply& reply);
    void failJob(const BurnJobFailure& failure);
    void completeJob();
    void stopSequence();
    void stopJob();
    void endModal();
    void setCloseEnabled(bool enabled);
    qint64 runBox(MGMessageBox& box);
    qint64 askQuestion(const QString& question, const QString& defaultButton, const QString& otherButton);
    // Finish actions.
    void runFinishAction();
    void soundAlert();
    void shutdonw();
    void startCountingDown();
    void revealInFileManager(const QString& path);

    BurnJobSettings m_settings;
    Services m_services;
    std::unique_ptr<BurnJob> m_job;
    bool m_userCancel = false;
    bool m_bBurning = false;
    bool m_ended = false;
    bool m_failed = false;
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
