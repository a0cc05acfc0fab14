#include "BrennowCode/SliderConverterTask.h"

#include "BrennowCode/PJSlideshowEngine.h"
#include "BrennowCode/SlideRecord.h"

#include "Tessarine/Mp4Writer.h"
#include "Tessarine/SongReader.h"

#include "Host/DelegateSlot.h"
#include "Host/DispatchQueue.h"
#include "Quillon/OY_Logger.h"

#include <QDebug>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace SlideMusicKey;

namespace {

constexpr int kFramesPerSecond = 25;
constexpr int kSoundRate = Tessarine::Mp4Writer::kSoundRate;
constexpr int kSoundPerFrame = kSoundRate / kFramesPerSecond;
static_assert(kSoundRate % kFramesPerSecond == 0);
constexpr int kProgressEveryFrames = 15;
// How long the render loop waits for the engine's next frame before it
// gives up: far above the slowest transition frame.
constexpr auto kFrameWaitLimit = std::chrono::seconds(60);
constexpr auto kFrameWaitStep = std::chrono::milliseconds(100);

// One stretch of the song on the movie's time line, whole milliseconds, with
// its fades. Each piece's ramps stay inside it.
struct SongPiece
{
    qint64 startMs = 0;
    qint64 lengthMs = 0;
    double fadeInSeconds = 0; // ramp length (no ramp at 0.1 s or less)
    double fadeOutSeconds = 0;
};

qint64 wholeMs(double seconds)
{
    return qint64(seconds * 1000);
}

// The song's pieces, back to back from the movie's start, until `videoSeconds`
// are covered. A piece runs from "TrimBegin" to "TrimEnd", or to the song's end
// when "TrimEnd" is not after it.
std::vector<SongPiece> songPieces(double videoSeconds, double trimBegin, double trimEnd, double songSeconds,
                                  double fadeIn, double fadeOut)
{
    std::vector<SongPiece> pieces;
    double length = trimEnd > 0 && trimEnd - trimBegin > 0 ? trimEnd - trimBegin : songSeconds - trimBegin;
    length = std::min(length, videoSeconds);
    if (!(videoSeconds > 0.1) || !(length > 0.001))
        return pieces;
    double at = 0;
    do {
        const double piece = std::min(length, videoSeconds - at);
        SongPiece p;
        p.startMs = wholeMs(at);
        p.lengthMs = wholeMs(piece);
        if (fadeIn > 0 && fadeOut > 0 && piece < fadeIn + fadeOut) {
            p.fadeInSeconds = piece * fadeIn / (fadeIn + fadeOut);
            p.fadeOutSeconds = piece * fadeOut / (fadeIn + fadeOut);
        } else {
            p.fadeInSeconds = fadeIn;
            p.fadeOutSeconds = std::min(fadeOut, piece);
        }
        pieces.push_back(p);
        at += piece;
    } while (videoSeconds > at + 0.1);
    return pieces;
}

// The song as the movie holds it: its pieces in turn, each faded, at the
// player's volume, then silence.
class SongMix
{
public:
    SongMix(std::unique_ptr<Tessarine::SongReader> reader, std::vector<SongPiece> pieces, double trimBegin,
            double fadeIn, double fadeOut, double gain)
        : m_reader(std::move(reader)), m_pieces(std::move(pieces)), m_trimBegin(trimBegin), m_fadeIn(fadeIn),
          m_fadeOut(fadeOut), m_gain(gain)
    {}

    // The next `frames` stereo samples into `out`.
    Host::Result<void> fill(float* out, int frames)
    {
        std::fill(out, out + 2 * std::size_t(frames), 0.0f);
        int done = 0;
        while (done < frames && m_piece < m_pieces.size()) {
            const SongPiece& p = m_pieces[m_piece];
            const qint64 pieceStart = p.startMs * kSoundRate / 1000;
            const qint64 pieceEnd = pieceStart + p.lengthMs * kSoundRate / 1000;
            if (m_at >= pieceEnd) {
                ++m_piece;
                m_isPieceStarted = false;
                continue;
            }
            if (m_at < pieceStart) { // the silence before a piece
                const int skip = int(std::min<qint64>(frames - done, pieceStart - m_at));
                done += skip;
                m_at += skip;
                continue;
            }
            if (!m_isPieceStarted) {
                auto sought = m_reader->seek(m_trimBegin);
                if (!sought)
                    return sought;
                m_isPieceStarted = true;
            }
            const int want = int(std::min<qint64>(frames - done, pieceEnd - m_at));
            float* into = out + 2 * std::size_t(done);
            auto read = m_reader->read(into, want); // past the song's end: silence
            if (!read)
                return read.error();
            const double pieceSeconds = double(pieceEnd - pieceStart) / kSoundRate;
            for (int i = 0; i < read.value(); ++i) {
                const double u = double(m_at + i - pieceStart) / kSoundRate;
                const float g = float(m_gain * envelope(p, u, pieceSeconds));
                into[2 * i] *= g;
                into[2 * i + 1] *= g;
            }
            done += want;
            m_at += want;
        }
        m_at += frames - done;
        return {};
    }

private:
    // Fade-in rises 1/FadeIn per second from 0, fade-out falls 1/FadeOut per
    // second to 0 at the piece's end; a shortened fade keeps its slope.
    double envelope(const SongPiece& p, double u, double pieceSeconds) const
    {
        double g = 1;
        if (p.fadeInSeconds > 0.1 && u < p.fadeInSeconds)
            g = std::min(g, u / m_fadeIn);
        if (p.fadeOutSeconds > 0.1 && u > pieceSeconds - p.fadeOutSeconds)
            g = std::min(g, std::max(0.0, pieceSeconds - u) / m_fadeOut);
        return g;
    }

    std::unique_ptr<Tessarine::SongReader> m_reader;
    std::vector<SongPiece> m_pieces;
    double m_trimBegin = 0;
    double m_fadeIn = 0;
    double m_fadeOut = 0;
    double m_gain = 1;
    std::size_t m_piece = 0;
    bool m_isPieceStarted = false;
    qint64 m_at = 0; // samples given so far
};

std::mutex g_sliderRunHookMutex;
std::function<void()> g_sliderRunHook; // guarded by g_sliderRunHookMutex

} // namespace

// What a run works from and reports through; the task and its run hold it.
struct SliderConverterTask::RunState
{
    // Set by start() before the run is queued; read-only afterwards.
    Host::Array slides;
    Host::Dictionary music;
    QString outputPath;
    QSize size;
    float startTime = 0;
    float limitLength = -1; // above 0.1: how much to render
    bool nearLossless = false;
    SliderConverterTask* task = nullptr; // only handed to the delegate, which the task clears as it goes

    Host::DelegateSlot<SliderShow_ConvertTaskDelegate> delegate;
    std::atomic<bool> isCanceled{false};
    std::atomic<bool> isStop{true};
    std::atomic<qint32> progressPercent{0};
    std::atomic<int> state{kStateReady};
    std::atomic<bool> isLeftToEnd{false}; // a cancel's wait gave up on the run already

    mutable std::mutex mutex;
    std::condition_variable ended;
    bool isRunQueued = false; // guarded by mutex: a run was queued and has not ended
    bool isRunActive = false; // guarded by mutex: the run has begun and not ended
    QString errorMessage;     // guarded by mutex

    void run();
    bool renderAndWrite(QString& error);
    void progress(float fraction);
    void endRun(int endState);
};

SliderConverterTask::SliderConverterTask() : m_run(std::make_shared<RunState>())
{
    m_run->task = this;
}

SliderConverterTask::~SliderConverterTask()
{
    stop();
    bool isEnded = false;
    {
        // A run syncCancel() gave up on is not waited for twice.
        const int limitMs = m_run->isLeftToEnd ? 0 : kCancelWaitLimitMs;
        std::unique_lock lock(m_run->mutex);
        isEnded = m_run->ended.wait_for(lock, std::chrono::milliseconds(limitMs),
                                        [this] { return !m_run->isRunQueued; });
    }
    if (!isEnded && !m_run->isLeftToEnd)
        OY_Logger::share().logError(
            QStringLiteral(
                "slideshow export %@ did not end within %d ms of its cancel; left to end on its own"),
            m_strOutputPath, kCancelWaitLimitMs);
    m_run->delegate.set(nullptr);
}

void SliderConverterTask::setDelegate(SliderShow_ConvertTaskDelegate* delegate)
{
    m_run->delegate.set(delegate);
}

SliderShow_ConvertTaskDelegate* SliderConverterTask::delegate() const
{
    return m_run->delegate.get();
}

bool SliderConverterTask::isStop() const
{
    return m_run->isStop.load();
}

qint32 SliderConverterTask::progressPercent() const
{
    return m_run->progressPercent.load();
}

int SliderConverterTask::state() const
{
    return m_run->state.load();
}

void SliderConverterTask::setRunHookForTesting(std::function<void()> hook)
{
    std::lock_guard lock(g_sliderRunHookMutex);
    g_sliderRunHook = std::move(hook);
}

void SliderConverterTask::setConverterStartTime(float start, float length)
{
    m_startTime = start;
    m_conLenght = length;
}

QSize SliderConverterTask::exportSize(qint32 quality, bool isAsc43)
{
    switch (quality) {
    case 480:
        return {640, 480};
    case 540:
        return isAsc43 ? QSize(720, 540) : QSize(960, 540);
    case 720:
        return isAsc43 ? QSize(960, 720) : QSize(1280, 720);
    case 1080:
        return {1920, 1080};
    default:
        return {1280, 720};
    }
}

void SliderConverterTask::start()
{
    if (m_isStarted || m_slides.isEmpty() || m_strOutputPath.isEmpty())
        return;
    m_isStarted = true;
    const QSize size = exportSize(m_exportQuality, m_isAsc43);
    m_exportWitdh = size.width();
    m_exportHeight = size.height();
    RunState& run = *m_run;
    run.slides = m_slides.deepCopy();
    run.music = m_slideMusic.isNull() ? Host::Dictionary() : m_slideMusic.deepCopy();
    run.outputPath = m_strOutputPath;
    run.size = size;
    run.startTime = m_startTime;
    run.limitLength = m_conLenght;
    run.nearLossless = m_nearLossless;
    {
        std::lock_guard lock(run.mutex);
        run.isRunQueued = true;
    }
    Host::dispatchAsyncGlobal([shared = m_run] { shared->run(); });
}

void SliderConverterTask::stop()
{
    m_run->isCanceled = true;
}

bool SliderConverterTask::syncCancel(int limitMs)
{
    stop();
    bool isEnded = false;
    {
        std::unique_lock lock(m_run->mutex);
        isEnded = m_run->ended.wait_for(lock, std::chrono::milliseconds(std::max(0, limitMs)),
                                        [this] { return !m_run->isRunActive; });
    }
    if (!isEnded) {
        m_run->isLeftToEnd = true;
        OY_Logger::share().logError(
            QStringLiteral(
                "slideshow export %@ did not end within %d ms of its cancel; left to end on its own"),
            m_strOutputPath, limitMs);
    }
    return isEnded;
}

QString SliderConverterTask::errorMessage() const
{
    std::lock_guard lock(m_run->mutex);
    return m_run->errorMessage;
}

void SliderConverterTask::RunState::progress(float fraction)
{
    progressPercent = qint32(fraction * 100);
    delegate.call([&](SliderShow_ConvertTaskDelegate& d) { d.sliderConverterProgressTask(fraction); });
}

void SliderConverterTask::RunState::endRun(int endState)
{
    state = endState;
    isStop = true;
    std::lock_guard lock(mutex);
    isRunActive = false;
    isRunQueued = false;
    ended.notify_all();
}

void SliderConverterTask::RunState::run()
{
    {
        std::lock_guard lock(mutex);
        if (isCanceled) { // cancelled before it began: nothing written
            state = kStateCancelled;
            isRunQueued = false;
            ended.notify_all();
            return;
        }
        isRunActive = true;
    }
    state = kStateRunning;
    std::function<void()> hook;
    {
        std::lock_guard lock(g_sliderRunHookMutex);
        hook = g_sliderRunHook;
    }
    if (hook)
        hook();
    QString error;
    const bool written = renderAndWrite(error);
    if (!written && isCanceled) { // a cancel after the file was complete comes too late
        endRun(kStateCancelled);
        return;
    }
    if (!written) {
        qWarning().noquote() << "The slideshow export failed:" << error;
        {
            std::lock_guard lock(mutex);
            errorMessage = error;
        }
        state = kStateFailed;
        delegate.call([this](SliderShow_ConvertTaskDelegate& d) { d.sliderConvertFailedTask(task); });
        endRun(kStateFailed);
        return;
    }
    state = kStateFinished;
    progress(1.0f);
    delegate.call([this](SliderShow_ConvertTaskDelegate& d) { d.sliderConvertFinishTask(task); });
    endRun(kStateFinished);
}

// False with `error` set on a failure; on a cancel the file is removed and
// the answer does not matter.
bool SliderConverterTask::RunState::renderAndWrite(QString& error)
{
    PJSlideshowEngine engine;
    engine.setArrSlides(slides);
    engine.setFrameSize(QSizeF(size));
    const double length = engine.length();
    const qint64 frameCount = engine.frameCount();
    const qint32 firstFrame = engine.validOffset(startTime);
    if (frameCount < 1) {
        error = QStringLiteral("the slideshow lasts no time");
        return false;
    }

    // Frames the movie gets: to the end, or through the first one past the
    // asked length. The song is laid out over exactly these.
    const bool isLimited = limitLength > 0.1f;
    const double limitSeconds = double(startTime) + double(limitLength);
    qint64 frames = frameCount - firstFrame;
    if (isLimited)
        frames = std::min(frames, qint64(std::floor(limitSeconds * kFramesPerSecond)) - firstFrame + 2);
    frames = std::max<qint64>(frames, 1);
    const double videoSeconds = double(frames) / kFramesPerSecond;

    const QString songPath = music.isNull() ? QString() : music.string(kMusicPath);
    std::unique_ptr<SongMix> song;
    if (!songPath.isEmpty()) {
        auto reader = Tessarine::SongReader::open(songPath);
        if (!reader) {
            error = reader.error().message;
            return false;
        }
        const double trimBegin = std::max(0.0, music.doubleValue(kTrimBegin));
        const double fadeIn = double(music.integer(kFadeIn));
        const double fadeOut = double(music.integer(kFadeOut));
        // As the player sets it: 0 to 200 percent.
        const double gain = double(std::clamp<qint64>(music.integer(kMusicVolume), 0, 200)) / 100.0;
        auto pieces = songPieces(videoSeconds, trimBegin, music.doubleValue(kTrimEnd),
                                 reader.value()->lengthSeconds(), fadeIn, fadeOut);
        song = std::make_unique<SongMix>(std::move(reader).value(), std::move(pieces), trimBegin, fadeIn,
                                         fadeOut, gain);
    }

    if (isCanceled)
        return false;
    Tessarine::Mp4Writer::Settings settings;
    settings.nearLossless = nearLossless;
    settings.hasSound = bool(song);
    auto opened =
        Tessarine::Mp4Writer::open(outputPath, size.width(), size.height(), kFramesPerSecond, settings);
    if (!opened) {
        error = opened.error().message;
        return false;
    }
    std::unique_ptr<Tessarine::Mp4Writer> writer =
        std::move(opened).value(); // removes its file unless finished
    if (!engine.start(startTime)) {
        error = QStringLiteral("the slideshow cannot be rendered");
        return false;
    }
    isStop = false;

    std::vector<float> sound(2 * kSoundPerFrame);
    for (qint64 i = 0; i < frames;) {
        if (isCanceled)
            return false;
        PJSlideshowFrameRef frame;
        const auto waitStart = std::chrono::steady_clock::now();
        while (!frame) {
            frame = engine.frame(kFrameWaitStep);
            if (frame)
                break;
            if (isCanceled)
                return false;
            if ((engine.isFinished() && engine.queue()->isEmpty()) ||
                std::chrono::steady_clock::now() - waitStart > kFrameWaitLimit) {
                error = QStringLiteral("the slideshow's frame %1 was not rendered").arg(firstFrame + i);
                return false;
            }
        }
        auto pushed = writer->pushPicture(frame->image());
        if (pushed && song) {
            auto mixed = song->fill(sound.data(), kSoundPerFrame);
            pushed = mixed ? writer->pushSound(sound.data(), kSoundPerFrame) : mixed;
        }
        if (!pushed) {
            error = pushed.error().message;
            return false;
        }
        ++i;
        if (i % kProgressEveryFrames == 0 && length > 0)
            progress(float(double(i) / kFramesPerSecond / length));
        if (frame->isEndFrame())
            break;
    }
    engine.stop();
    if (isCanceled)
        return false;
    auto finished = writer->finish();
    if (!finished) {
        error = finished.error().message;
        return false;
    }
    return true;
}
