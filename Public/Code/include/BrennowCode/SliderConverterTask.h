#pragma once

// Renders a slide list into an H.264 MP4 file at 25 frames per second and,
// when the slideshow has a song, writes the trimmed song into it in the same
// pass: looped over the video's length, each piece with its fades, at the
// song's "MusicVolume" as the player plays it (48 kHz stereo AAC).
//
// The run goes on the shared background pool; start() returns at once. The
// delegate's calls come from the run's thread: callers that show them move
// them to the main thread themselves. A cancel removes what was written and
// reports nothing; the task then says it was cancelled (state()).
//
// Set up and started on one thread (the main thread for the callers); stop(),
// syncCancel(), isStop(), progressPercent() and state() from any thread.
// Neither syncCancel() nor the destructor waits longer than a limit for a
// cancelled run: one still going then is logged and left to end on its own
// (its state is shared with it, and it reports to nobody once the task is gone).

#include "Host/Value.h"

#include "Tessarine/OY_ConvertTask.h"

#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class SliderConverterTask;

// Reports of an export, each optional, on the run's thread. Not owned: clear
// it (setDelegate(nullptr), which waits for a report under way) before the
// delegate dies.
class SliderShow_ConvertTaskDelegate
{
public:
    virtual ~SliderShow_ConvertTaskDelegate() = default;
    // Fraction done, 0 to 1: every 15 frames, and 1.0 just before the finish.
    virtual void sliderConverterProgressTask(float fraction) {}
    // The file is complete.
    virtual void sliderConvertFinishTask(SliderConverterTask* task) {}
    // Nothing was written (errorMessage() says why); no finish follows.
    virtual void sliderConvertFailedTask(SliderConverterTask* task) {}
};

class SliderConverterTask
{
public:
    // The conversion tasks' states this task goes through.
    enum State : int {
        kStateReady = Tessarine::OY_ConvertTask::kStateReady,
        kStateRunning = Tessarine::OY_ConvertTask::kStateRunning,
        kStateCancelled = Tessarine::OY_ConvertTask::kStateCancelled,
        kStateFailed = Tessarine::OY_ConvertTask::kStateFailed,
        kStateFinished = Tessarine::OY_ConvertTask::kStateFinished,
    };

    // How long syncCancel() and the destructor wait for a cancelled run by default.
    static constexpr int kCancelWaitLimitMs = 5000;

    SliderConverterTask();
    // Cancels a run under way and waits for its end (syncCancel()'s limit);
    // the delegate gets no report afterwards.
    ~SliderConverterTask();

    SliderConverterTask(const SliderConverterTask&) = delete;
    SliderConverterTask& operator=(const SliderConverterTask&) = delete;

    // Copied by start(): the run renders from its own copies, so the caller
    // may go on editing its slides.
    void setSlides(const Host::Array& slides) { m_slides = slides; }
    Host::Array slides() const { return m_slides; }
    // Music dictionary, or null for none.
    void setSlideMusic(const Host::Dictionary& music) { m_slideMusic = music; }
    Host::Dictionary slideMusic() const { return m_slideMusic; }
    void setStrOutputPath(const QString& path) { m_strOutputPath = path; }
    QString strOutputPath() const { return m_strOutputPath; }
    void setIsAsc43(bool isAsc43) { m_isAsc43 = isAsc43; }
    bool isAsc43() const { return m_isAsc43; }
    void setDelegate(SliderShow_ConvertTaskDelegate* delegate);
    SliderShow_ConvertTaskDelegate* delegate() const;
    // Output lines: 480, 540, 720 or 1080 (720 at creation).
    void setExportQuality(qint32 quality) { m_exportQuality = quality; }
    qint32 exportQuality() const { return m_exportQuality; }
    // Where rendering starts and how much; a length above 0.1 s limits it.
    void setConverterStartTime(float start, float length);
    // For a movie converted again later (the burn job's): pictures kept
    // near-lossless instead of the encoder's defaults.
    void setNearLossless(bool nearLossless) { m_nearLossless = nearLossless; }
    bool isNearLossless() const { return m_nearLossless; }

    // Output size for a quality: 640 x 480, 960 x 540 (720 x 540 in 4:3),
    // 1280 x 720 (960 x 720), 1920 x 1080; any other quality 1280 x 720.
    static QSize exportSize(qint32 quality, bool isAsc43);
    // The size of the last run (0 x 0 before one).
    qint32 exportWitdh() const { return m_exportWitdh; }
    qint32 exportHeight() const { return m_exportHeight; }

    // Queues the run. Nothing without slides or an output path, or a second
    // time.
    void start();
    // Asks the run to end before its next frame.
    void stop();
    // stop(), then waits for a run that has begun to end; at once when none
    // has (a queued run then ends at its start, writing nothing). Gives up
    // after limitMs (logged): false when the run had not ended by then.
    bool syncCancel(int limitMs = kCancelWaitLimitMs);
    void pause() {}
    void resume() {}
    // No run is under way.
    bool isStop() const;
    qint32 progressPercent() const;
    int state() const;
    // Why the run failed; empty otherwise. Read after the failure report.
    QString errorMessage() const;

    // Tests: runs at the start of every run on its thread (a stalled run).
    static void setRunHookForTesting(std::function<void()> hook);

private:
    struct RunState;

    Host::Array m_slides;
    Host::Dictionary m_slideMusic;
    QString m_strOutputPath;
    bool m_isAsc43 = false;
    bool m_nearLossless = false;
    qint32 m_exportQuality = 720;
    float m_startTime = 0;
    float m_conLenght = -1;
    qint32 m_exportWitdh = 0;  // the run's
    qint32 m_exportHeight = 0; // the run's
    bool m_isStarted = false;  // the starting thread's
    // Shared with the run, which may outlive the task after a cancel.
    std::shared_ptr<RunState> m_run;
};
