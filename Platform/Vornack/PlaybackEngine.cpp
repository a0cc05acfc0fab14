/*
 * Plays one item by running a decoder thread per run and showing its output by a clock on the
 * engine's own thread. The thread pushes pictures and sound into a shared exchange; a timer tick
 * takes out the picture that is due, starts the sound and notices the end. A seek, a refresh or an
 * edit does not steer a running decoder but ends its run and starts another at the wanted second,
 * on a fresh copy of the item. Time comes from a leading engine if there is one, else from the
 * sound output, else from an elapsed timer.
 */
#include "PlaybackEngine.h"

#include "Tessarine/ConvertControl.h"
#include "Tessarine/PreviewPipeline.h"

#include "Pelliform/OpenLimits.h"

#include "Quillon/OY_Logger.h"

#include "Vornack/PlayerTesting.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

namespace Vornack {

namespace {

Q_LOGGING_CATEGORY(lcPlayer, "brennow.player")

constexpr int kTickMs = 10;
// The least time between two progress signals during play; a seek sends one at once.
constexpr int kProgressMs = 100;
// Stands in for the frame length until a run has told its own: 0.04 s.
constexpr double kDefaultFrame = 1.0 / 25;

Testing::PictureRecorder& pictureRecorder()
{
    static Testing::PictureRecorder recorder;
    return recorder;
}

// Every file the item plays can be read now.
bool readable(const Pelliform::OY_MediaItem& item)
{
    if (item.isGroup()) {
        const auto children = item.children();
        // A group needs all its members, at any depth. The test for emptiness is needed because
        // all_of is true for an empty list.
        return !children.isEmpty() && std::all_of(children.begin(), children.end(), [](const auto& child) {
            return child && readable(*child);
        });
    }
    const QFileInfo file(item.mediaPath());
    return !item.mediaPath().isEmpty() && file.isFile() && file.isReadable();
}

} // namespace

// One decoding run: its thread and what it hands over.
struct PlaybackEngine::Run
{
    std::shared_ptr<FrameExchange> exchange = std::make_shared<FrameExchange>();
    std::shared_ptr<Tessarine::ConvertControl> control = std::make_shared<Tessarine::ConvertControl>();
    std::thread thread;
    double start = 0;

    // Both cancels come before the join, which waits until the thread function returns. Destroying
    // a std::thread that is still joinable would end the program.
    ~Run()
    {
        exchange->cancel();
        control->cancel();
        if (thread.joinable())
            thread.join();
    }
};

// What a run plays without and why, logged once per new reason.
struct PlaybackEngine::Notice
{
    explicit Notice(QString logged) : logged(std::move(logged)) {}

    // A repeated text is dropped, while an empty one clears the notice without a log line, so the
    // same reason is logged again if it returns later. The lock is released before logging.
    void set(const QString& text)
    {
        {
            std::lock_guard lock(mutex);
            if (text == current)
                return;
            current = text;
        }
        if (!text.isEmpty())
            OY_Logger::share().logInfo(logged, text);
    }
    QString get() const
    {
        std::lock_guard lock(mutex);
        return current;
    }

    const QString logged; // the log's line, %@ the reason
    mutable std::mutex mutex;
    QString current; // guarded by mutex
};

PlaybackEngine::PlaybackEngine(QObject* parent)
    : QObject(parent)
    , m_soundNotice(std::make_shared<Notice>(QStringLiteral("Playing without the replacement sound: %@")))
    , m_subtitleNotice(std::make_shared<Notice>(QStringLiteral("Playing without the subtitles: %@")))
    , m_subtitleCache(std::make_shared<Tessarine::SubtitleTrackCache>())
{
    // tick() sets waits of single milliseconds, which call for an accurate timer.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PlaybackEngine::tick);
}

PlaybackEngine::~PlaybackEngine()
{
    endRun();
}

void PlaybackEngine::setItem(Pelliform::OY_MediaItemRef item)
{
    // The old run is joined before its item is let go. No stopped() is sent, and the range, the
    // repeat mode and the sound file stay as set.
    endRun();
    m_state = State::Stopped;
    m_position = 0;
    m_picture = QImage();
    m_item = std::move(item);
}

void PlaybackEngine::setTrimmed(bool trimmed)
{
    if (trimmed == m_trimmed)
        return;
    // The same moment of the media on the other time line.
    const double at = position();
    // The old position had to be read first, since a running clock still counts on the old line.
    m_trimmed = trimmed;
    if (m_item)
        m_position = trimmed ? Tessarine::PreviewPipeline::virtualSecondsAt(*m_item, at)
                             : Tessarine::PreviewPipeline::mediaSecondsAt(*m_item, at);
    // During play the new run plays on; otherwise refresh() brings up the picture of the position.
    // Without a run converting the position is enough.
    if (m_run)
        m_state == State::Playing ? startRun(m_position) : refresh();
}

// Only stored, like the box: startRun() reads both, so a run in progress keeps the values it began
// with.
void PlaybackEngine::setDecode(bool video, bool audio)
{
    m_video = video;
    m_audio = audio;
}

void PlaybackEngine::setBox(QSize box)
{
    m_box = box;
}

void PlaybackEngine::setRange(double start, double length)
{
    m_rangeStart = start;
    m_rangeLength = length;
}

double PlaybackEngine::rangeStart() const
{
    // A negative start means that no range is set.
    return m_rangeStart >= 0 ? std::min(m_rangeStart, length()) : 0;
}

double PlaybackEngine::rangeEnd() const
{
    // With an item of 60 s, a range from 50 over 20 ends at 60. A length of 0 or less reaches to
    // the end of the item.
    if (m_rangeStart >= 0 && m_rangeLength > 0)
        return std::min(length(), m_rangeStart + m_rangeLength);
    return length();
}

double PlaybackEngine::length() const
{
    if (!m_item)
        return 0;
    return m_trimmed ? m_item->virtualLength() : m_item->length();
}

double PlaybackEngine::frameDuration() const
{
    // 0 means that the run has not told a frame rate, or that the pipeline knows none.
    const double known = m_run ? m_run->exchange->frameDuration() : 0;
    return known > 0 ? known : kDefaultFrame;
}

double PlaybackEngine::position() const
{
    return m_state == State::Playing ? clock() : m_position;
}

double PlaybackEngine::clock() const
{
    // A follower has no time of its own, so its pictures stay in step with the leader's.
    if (m_leader)
        return m_leader->position();
    // Time stands still while the media is being opened, so the opening does not eat into the
    // first seconds.
    if (!m_run || !m_run->exchange->isOpened())
        return m_position;
    if (m_sound && m_soundStarted)
        return m_sound->clock();
    // A base of 12 and 500 ms elapsed give 12.5.
    if (m_clockRunning.isValid())
        return m_clockBase + m_clockRunning.elapsed() / 1000.0;
    return m_position;
}

void PlaybackEngine::startRun(double seconds)
{
    // Joins the former run, so two decoders of one engine never work at once. The state is left
    // alone: callers decide whether the new run plays or only shows a picture.
    endRun();
    if (!m_item)
        return;
    m_run = std::make_unique<Run>();
    m_run->start = seconds;
    m_position = seconds;
    // A follower compares this count in tick() to learn that its leader has started anew.
    ++m_runsStarted;
    if (m_leader)
        m_leaderRuns = m_leader->m_runsStarted;

    Tessarine::PreviewPipeline::Options options;
    options.trimmed = m_trimmed;
    options.startSeconds = seconds;
    options.edited = m_edited;
    std::shared_ptr<QStringList> subtitleFailures = std::make_shared<QStringList>();
    // Tracks given from outside win. Otherwise the item's subtitles are read only for an edited
    // run with pictures, and the run's cancel also stops that reading.
    if (m_subtitles) {
        options.subtitles = m_subtitles;
    } else if (m_edited && m_video) {
        std::shared_ptr<Tessarine::ConvertControl> runControl = m_run->control;
        options.subtitles = m_subtitleCache->lenientTracks(
            [subtitleFailures](const QString& reason) { subtitleFailures->append(reason); },
            [runControl] { return runControl->isCancelled(); });
    }
    options.video = m_video;
    options.audio = m_audio;
    options.boxWidth = m_box.width();
    options.boxHeight = m_box.height();
    // The decoder reads a copy: edits on the main thread go to the next run.
    Pelliform::OY_MediaItemRef copy = m_item->clone();
    if (!m_soundFile.isEmpty() && copy->mediaInfo()) {
        // changedAudioFile() took only a path the field holds.
        copy->mediaInfo()->bKeepOriginalAudio = 0;
        (void)copy->setReplaceAudioPath(m_soundFile);
    }
    std::shared_ptr<const Pelliform::OY_MediaItem> item = copy;
    if (options.subtitles && !m_subtitles)
        m_subtitleCache->prepare(*copy); // read while the run opens its media
    std::shared_ptr<Notice> notice = m_soundNotice;
    std::shared_ptr<Notice> subtitleNotice = m_subtitleNotice;
    // Worked out here because the thread must not read the engine's members.
    const double end = rangeEnd();
    // Taken out and left empty, so only the first run after setLoadReport() reports.
    LoadReport report = std::exchange(m_loadReport, LoadReport());
    std::shared_ptr<FrameExchange> exchange = m_run->exchange;
    std::shared_ptr<Tessarine::ConvertControl> control = m_run->control;
    // Captures copies and shared pointers but not the engine itself, so the thread shares nothing
    // with it except through the exchange, the control and the guarded notices.
    m_run->thread = std::thread([exchange, control, item, options, end, report, notice, subtitleNotice,
                                 subtitleFailures] {
        Pelliform::OpenLimits limits;
        limits.isCancelled = [control] { return control->isCancelled(); };
        auto opened = Tessarine::PreviewPipeline::open(*item, options, limits);
        // Called on the decoder thread as soon as the media has opened or failed to.
        if (report)
            report(bool(opened), opened ? QString() : opened.error().message);
        if (!opened) {
            exchange->finish(opened.error().message);
            return;
        }
        Tessarine::PreviewPipeline& pipeline = *opened.value();
        notice->set(pipeline.soundNotice());
        // The picture plays on without subtitles that cannot be read.
        if (!control->isCancelled())
            subtitleNotice->set(subtitleFailures->join(QLatin1Char('\n')));
        // A rate of 25 gives 0.04; an unknown one gives 0, for which frameDuration() puts the
        // default.
        exchange->setFrameDuration(pipeline.frameRate() > 0 ? 1.0 / pipeline.frameRate() : 0);
        exchange->setShownPicture(pipeline.shownPictureSize());
        exchange->setStreams(pipeline.hasVideo(), pipeline.hasAudio());
        // The picture plays on without what could not be drawn.
        for (const QString& warning : pipeline.overlayWarnings())
            qCWarning(lcPlayer) << "overlay left out:" << warning;
        bool reachedEnd = false;
        auto result = pipeline.run(*control, [&](AVFrame* frame, bool isVideo, double seconds) -> Host::Result<void> {
            // The first frame of either kind at the end closes the run and is not handed over. The
            // small margin absorbs rounding: with an end of 10, 9.9999995 counts as reached.
            if (seconds >= end - 1e-6) {
                reachedEnd = true;
                control->cancel();
                return {};
            }
            bool taken = false;
            if (isVideo) {
                // The image only wraps the frame's memory, so a copy is pushed that stays valid
                // after the callback.
                QImage image(frame->data[0], frame->width, frame->height, frame->linesize[0],
                             QImage::Format_RGB32);
                taken = exchange->pushPicture({image.copy(), seconds});
            } else {
                Sound sound;
                sound.channels = frame->ch_layout.nb_channels;
                sound.sampleRate = frame->sample_rate;
                sound.seconds = seconds;
                // Read as interleaved floats from the first plane: 1024 samples of 2 channels are
                // 2048 values.
                const auto* samples = reinterpret_cast<const float*>(frame->data[0]);
                sound.samples.assign(samples, samples + size_t(frame->nb_samples) * sound.channels);
                taken = exchange->pushSound(std::move(sound));
            }
            // A refused push means that nobody wants more frames, so decoding stops.
            if (!taken)
                control->cancel();
            return {};
        });
        // Reaching the end and being cancelled both count as a clean finish, although the run was
        // broken off; only other failures carry a message.
        if (result || reachedEnd || exchange->isCancelled())
            exchange->finish();
        else
            exchange->finish(result.error().message);
    });
    m_soundStarted = false;
    m_clockRunning.invalidate();
    m_timer.start(kTickMs);
}

QSize PlaybackEngine::shownPictureSize() const
{
    return m_run && m_run->exchange->isOpened() ? m_run->exchange->shownPicture() : QSize();
}

QString PlaybackEngine::soundNotice() const
{
    return m_soundNotice->get();
}

QString PlaybackEngine::subtitleNotice() const
{
    return m_subtitleNotice->get();
}

Tessarine::SubtitleTrackFor PlaybackEngine::subtitleTracks(std::function<bool()> isCancelled) const
{
    if (m_subtitles)
        return m_subtitles;
    // The notice is held by shared_ptr, so the returned function does not depend on the engine
    // being alive to record a failure.
    std::shared_ptr<Notice> notice = m_subtitleNotice;
    return m_subtitleCache->lenientTracks([notice](const QString& reason) { notice->set(reason); },
                                          std::move(isCancelled));
}

void PlaybackEngine::endRun()
{
    // The timer goes first, so no tick meets a half-ended run. The sound output reads from the
    // run's exchange and is stopped before the run is destroyed and joined. Position and state are
    // kept for the caller.
    m_timer.stop();
    if (m_sound) {
        m_sound->stop();
        m_sound.reset();
    }
    m_soundStarted = false;
    m_clockRunning.invalidate();
    m_run.reset();
    m_showPending = false;
}

bool PlaybackEngine::play()
{
    if (!m_item || !readable(*m_item))
        return false;
    if (m_state == State::Playing)
        return true;
    // Going on from a pause keeps the run and sends no second started().
    if (m_state == State::Paused && m_run) {
        resume();
        return true;
    }
    double from = m_position;
    // Within a millisecond of the end there is nothing left to play: at 59.9995 of 60 play begins
    // again at the start of the range.
    if (from < rangeStart() || from >= rangeEnd() - 1e-3)
        from = rangeStart();
    m_state = State::Playing;
    startRun(from);
    m_sinceProgress.start();
    emit started();
    return true;
}

void PlaybackEngine::pause()
{
    if (m_state != State::Playing)
        return;
    // The clock is read before the state changes and the elapsed timer is cleared; from then on
    // position() returns this stored value.
    m_position = clock();
    m_state = State::Paused;
    if (m_sound)
        m_sound->setPaused(true);
    m_clockRunning.invalidate();
}

void PlaybackEngine::resume()
{
    if (m_state != State::Paused)
        return;
    m_state = State::Playing;
    if (!m_run) {
        startRun(m_position);
    } else if (m_sound) {
        m_sound->setPaused(false);
    }
    // The timer may have stopped during the pause. A run without sound gets its clock back in the
    // next tick, based on the stored position.
    m_timer.start(kTickMs);
    m_sinceProgress.start();
}

void PlaybackEngine::stop()
{
    // Remembered so that stopping twice sends one signal. A run that only shows a picture is ended
    // without one.
    const bool wasActive = m_state != State::Stopped;
    endRun();
    m_state = State::Stopped;
    m_position = 0;
    if (wasActive)
        emit stopped(QString());
}

void PlaybackEngine::seek(double seconds)
{
    if (!m_item)
        return;
    // With a length of 60, 75 becomes 60. The inner max keeps the upper bound from falling below
    // the lower, which std::clamp does not allow.
    seconds = std::clamp(seconds, 0.0, std::max(0.0, length()));
    const bool playing = m_state == State::Playing;
    startRun(seconds);
    // Set after startRun(), because endRun() within it clears the flag. While not playing it makes
    // tick() show one picture and then rest.
    m_showPending = !playing;
    if (playing)
        m_sinceProgress.start();
    emit progressed();
}

void PlaybackEngine::refresh()
{
    if (!m_item)
        return;
    seek(position());
}

void PlaybackEngine::tick()
{
    if (!m_run)
        return;
    const bool playing = m_state == State::Playing;
    // The leader has sought or repeated, so the frames of this run belong to another moment;
    // decoding starts again where the leader is now.
    if (playing && m_leader && m_leaderRuns != m_leader->m_runsStarted) {
        startRun(m_leader->position());
        return;
    }
    FrameExchange& exchange = *m_run->exchange;
    // Finished without having opened is a failed load, which has to go on to the end check below.
    if (!exchange.isOpened() && !exchange.isFinished())
        return;

    // The clock starts with the first picture in hand, or the decoder's
    // start-up would make every early picture late.
    const bool firstPictureReady =
        !exchange.hasVideo() || exchange.nextPictureSeconds() || exchange.isFinished();
    if (exchange.isOpened() && !m_soundStarted && !m_clockRunning.isValid() && firstPictureReady) {
        if (exchange.hasAudio()) {
            m_sound = SoundOutput::create();
            m_sound->start(m_run->exchange, m_run->start, m_shaper);
            // Created even when not playing, but paused, so resume() has only to release it.
            m_sound->setPaused(!playing);
            m_soundStarted = true;
        } else if (playing) {
            m_clockBase = m_position;
            m_clockRunning.start();
        }
    }

    if (m_showPending) {
        if (const std::optional<double> first = exchange.nextPictureSeconds()) {
            // Asks with the picture's own time, so the first one is taken however far it lies from
            // the position.
            if (std::optional<Picture> shown = exchange.takePicture(*first)) {
                m_picture = std::move(shown->image);
                emit pictureChanged();
            }
            m_showPending = false;
        } else if (exchange.isFinished()) {
            m_showPending = false;
        }
    }
    if (!playing) {
        // Nothing moves while not playing, so the timer rests once the picture is shown or the run
        // has ended without one.
        if (!m_showPending)
            m_timer.stop();
        return;
    }

    const double now = clock();
    // A picture due within 2 ms is shown now: at 1.000 one of 1.0015 is taken.
    if (std::optional<Picture> shown = exchange.takePicture(now + 0.002, &m_dropped)) {
        if (const Testing::PictureRecorder& record = pictureRecorder())
            record(shown->seconds, now, m_dropped);
        m_picture = std::move(shown->image);
        emit pictureChanged();
    }
    if (m_sinceProgress.elapsed() >= kProgressMs) {
        m_sinceProgress.start();
        emit progressed();
    }
    const std::optional<double> next = exchange.nextPictureSeconds();
    // All sound may be decoded while part of it is still to be heard, so the output must have
    // played it out too.
    const bool soundDone = !m_soundStarted || m_sound->isDrained();
    // A follower's run ends before its leader's: it waits for the leader's next run.
    if (exchange.isFinished() && !next && soundDone && !m_leader) {
        const QString error = exchange.error();
        // Repeats only after a clean end; an error stops play even in repeat mode.
        if (error.isEmpty() && m_repeat) {
            startRun(rangeStart());
            return;
        }
        finishPlaying(error);
        return;
    }
    // Wake when the next picture is due rather than up to a tick after it.
    const double untilNext = next ? (*next - clock()) * 1000 : kTickMs;
    // Due in 4.5 ms gives a wait of 4, an overdue picture gives 1, and 40 ms is cut to 10 so that
    // progress and the leader are still checked.
    m_timer.start(std::clamp(int(untilNext), 1, kTickMs));
}

void PlaybackEngine::finishPlaying(const QString& error)
{
    if (!error.isEmpty())
        qCWarning(lcPlayer) << "playback stopped:" << error;
    endRun();
    // Set before the signal, so a receiver already finds the engine stopped and at 0 and may start
    // it again.
    m_state = State::Stopped;
    m_position = 0;
    emit stopped(error);
}

namespace Testing {

void setPictureRecorder(PictureRecorder recorder)
{
    // Replaces the callback that tick() calls for each picture shown during play; an empty one
    // switches the recording off.
    pictureRecorder() = std::move(recorder);
}

} // namespace Testing

} // namespace Vornack
