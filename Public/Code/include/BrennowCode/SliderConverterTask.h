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

#include "Host/DelegateSlot.h"
#include "Host/Value.h"

#include "Tessarine/OY_ConvertTask.h"

#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>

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

    SliderConverterTask();
    // Cancels a run under way and waits for its end.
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
    void setDelegate(SliderShow_ConvertTaskDelegate* delegate) { m_delegate.set(delegate); }
    SliderShow_ConvertTaskDelegate* delegate() const { return m_delegate.get(); }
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
    // has (a queued run then ends at its start, writing nothing).
    void syncCancel();
    void pause() {}
    void resume() {}
    // No run is under way.
    bool isStop() const { return m_isStop.load(); }
    qint32 progressPercent() const { return m_progressPercent.load(); }
    int state() const { return m_state.load(); }
    // Why the run failed; empty otherwise. Read after the failure report.
    QString errorMessage() const;

private:
    void run();
    bool renderAndWrite(QString& error);
    void progress(float fraction);
    void endRun(int state);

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
    // What the run works from, set by start() before the run is queued.
    Host::Array m_runSlides;
    Host::Dictionary m_runMusic;
    QString m_runOutputPath;
    Host::DelegateSlot<SliderShow_ConvertTaskDelegate> m_delegate;

    std::atomic<bool> m_bCanceled{false};
    std::atomic<bool> m_isStop{true};
    std::atomic<qint32> m_progressPercent{0};
    std::atomic<int> m_state{kStateReady};
    bool m_isStarted = false; // the starting thread's

    mutable std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_isRunQueued = false; // m_mutex: a run was queued and has not ended
    bool m_isRunActive = false; // m_mutex: the run has begun and not ended
    QString m_errorMessage;     // m_mutex
};
