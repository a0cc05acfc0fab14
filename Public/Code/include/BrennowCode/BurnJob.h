#pragma once

// One DVD authoring run, without a window: renders the model's slideshow
// titles one after the other, links merged titles, starts the authoring
// controller on the job's own copy of the menu model and follows it to its
// end. The windows that run a job (the burn window, the tool box, one-click
// burn, author-job) show it and answer its disc questions; the run is here.
//
// The project is never changed: the run works on a copy of the model, the
// slideshows render into a private folder (0700, unique) inside the run's
// temporary folder, and a folder or image target is written under a hidden
// name beside it and put in place only when complete, so a stop or failure
// leaves an earlier output as it was (unless the settings name a direct target).
//
// Main thread only. Every report reaches the delegate on the main thread,
// never from inside a call to the job; the renderers' reports and the probe
// of each rendered file come from workers and hop there. While paused, the
// job holds its reports (and does nothing they would make it do: start the
// next render, the authoring, the promotion) until resumed; a stop drops them,
// a held disc question with them, which the controller takes for a stop.

#include "BrennowCode/BurnJobSettings.h"
#include "BrennowCode/SliderConverterTask.h"

#include "Pelliform/OY_MediaItem.h"
#include "Trennic/DVDMenuInfo.h"
#include "Trennic/MediaDVDController.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class BurnJob;

// Why a job failed: the controller's error (code: the stage, 13 for the
// job's own checks) and its cause in plain words (BurnJob::failureCause).
struct BurnJobFailure
{
    Trennic::MediaDVDControlError error;
    QString cause;
};

// Receiver of a job's reports, on the main thread. Not owned.
class BurnJobDelegate
{
public:
    using Question = Trennic::MediaDVDControlDelegate::Question;
    using Reply = Trennic::MediaDVDControlDelegate::Reply;

    virtual ~BurnJobDelegate() = default;
    // Whether a stop would take now: not while the controller takes the job.
    virtual void burnJobStopAllowed(BurnJob* job, bool allowed)
    {
        (void)job;
        (void)allowed;
    }
    // The whole job's percentage, rendering included; it never goes back
    // once the controller works.
    virtual void burnJobProgress(BurnJob* job, double percent)
    {
        (void)job;
        (void)percent;
    }
    // A disc job's readiness question (MediaDVDControlDelegate::dvdControlAsk):
    // answered through reply, now or later; a reply dropped unanswered stops
    // the job. The default answers "not implemented".
    virtual void burnJobAsk(BurnJob* job, Question question, Reply reply)
    {
        (void)job;
        (void)question;
        reply(std::nullopt);
    }
    // The job has ended with an error; its partial output is gone already.
    virtual void burnJobDidFail(BurnJob* job, const BurnJobFailure& failure)
    {
        (void)job;
        (void)failure;
    }
    // The output is in place (or the disc written).
    virtual void burnJobDidFinish(BurnJob* job) { (void)job; }
    // The controller stopped the job (a question answered with stop).
    virtual void burnJobDidStop(BurnJob* job) { (void)job; }
};

// What a job takes from whoever runs it instead of from globals.
struct BurnJobContext
{
    // The usage events of the run ("BurnState", "Burn_Start", ...); null
    // sends them to the usage counter, as the application does.
    std::function<void(const QString& action, const QString& label)> usageEvent;
};

class BurnJob : public QObject,
                private Trennic::MediaDVDControlDelegate,
                private SliderShow_ConvertTaskDelegate
{
    Q_OBJECT

public:
    // The drive is named by its address (DiscRecording::Drive::address()): a
    // drive unplugged meanwhile fails the job instead of naming another drive.
    explicit BurnJob(BurnJobSettings settings, BurnJobContext context = {}, QObject* parent = nullptr);
    // Stops what still runs and removes the partial output.
    ~BurnJob() override;

    const BurnJobSettings& settings() const { return m_settings; }
    void setDelegate(BurnJobDelegate* delegate) { m_delegate = delegate; }

    // Starts the run; the first reports come from the event loop.
    void start();
    // Holds the reports (the controller's encoding paused) until resume(),
    // which hands them on in order.
    void pause();
    void resume();
    int heldReportCount() const { return int(m_held.size()); }
    // Ends the run: renders and the controller stopped, the slideshow folder
    // and the staged output removed, nothing more reported.
    void stop();
    // The user's confirmed stop: counted as a cancel once authoring began.
    void cancel();
    bool isRunning() const { return m_running; }

    // A finished disc job burns its image again onto the disc now in the drive.
    bool burnAnotherDisc();
    // The image of a disc job: getTempISOFilePath(); kept past the job after keepImage().
    QString discImagePath() const;
    QString keepImage();
    // The controller's status (MediaDVDController::Status); converting until it runs.
    qint64 stage() const;

    // Where the output goes: outputPath/outputName, ".iso" added for an image.
    QString finalOutputPath() const { return finalOutputPath(m_settings); }
    static QString finalOutputPath(const BurnJobSettings& settings);
    QString slideshowFolder() const { return m_tmpFolder; }
    // The option dictionary handed to the controller.
    Host::Dictionary authoringOptions() const;

    // The share of the progress, in percent, that slideshow rendering takes.
    static double slideshowShare(BurnTarget target, double slideshowLength, double totalLength,
                                 bool mainPageValid, int titlePageCount);
    // Where slideshow renders and the engine's files go: the run's temporary folder.
    static QString temporaryRoot();
    // The failure's cause in plain words, the failure box's note: a full
    // volume names the one of folders (the output first, then the temporary
    // one) with least room, a folder that cannot be written names the first;
    // any other cause is the failing layer's text.
    static QString failureCause(const Trennic::MediaDVDControlError& error, const QStringList& folders);

private:
    // ---- controller reports (main thread) ---------------------------------------
    void dvdControlDidStart(Trennic::MediaDVDController* control) override;
    void dvdControlDidRecieveProgress(Trennic::MediaDVDController* control, double percent) override;
    void dvdControlDidFinish(Trennic::MediaDVDController* control,
                             const std::optional<Trennic::MediaDVDControlError>& error) override;
    void dvdControlAsk(Trennic::MediaDVDController* control, Question question, Reply reply) override;
    void dvdControlDidStop(Trennic::MediaDVDController* control) override;
    void dvdControlAllFinish(Trennic::MediaDVDController* control) override;
    // ---- renderer reports (its thread) -------------------------------------------
    void sliderConverterProgressTask(float fraction) override;
    void sliderConvertFinishTask(SliderConverterTask* task) override;
    void sliderConvertFailedTask(SliderConverterTask* task) override;

    void arrive(std::function<void()> report);
    void usage(const QString& action, const QString& label = {}) const;
    void startRenders();
    bool makeSlideshowFolder();
    void removeSlideshowFolder();
    void addSlideTask(const Host::Array& slides, const Host::Dictionary& music, const QVariant& source);
    int taskIndex(const SliderConverterTask* task) const;
    void renderFinished(int index);
    void renderProbed(int index, const Pelliform::OY_MediaItemRef& item);
    void startAuthoring();
    int currentDriveIndex() const;
    bool makeStage(QString* jobPath);
    bool promoteStage();
    void removeStage();
    void report(double percent);
    void fail(const Trennic::MediaDVDControlError& error);
    void failWithMessage(qint64 stage, const QString& reason);
    void complete();
    void stopRunningParts();

    BurnJobSettings m_settings;
    BurnJobContext m_context;
    BurnJobDelegate* m_delegate = nullptr;

    std::shared_ptr<Trennic::MediaDVDController> m_ctrl;
    Trennic::DVDMenuInfoRef m_tmpDVDMenuInfo;
    std::vector<std::unique_ptr<SliderConverterTask>> m_slideTasks;
    QVariantList m_slideSrcs;
    int m_currentTask = 0;
    bool m_hadSlideTasks = false;
    QString m_tmpFolder;
    QString m_stageFolder;
    double m_slideshowPercent = 0;
    double m_percent = 0;
    bool m_running = false;
    bool m_stopped = false;
    bool m_failed = false;
    bool m_done = false;
    bool m_paused = false;
    std::deque<std::function<void()>> m_held;
    // Probes answer through it: gone with the job, so a late answer finds no job.
    std::shared_ptr<BurnJob*> m_self;
};
