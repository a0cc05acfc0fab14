#include "BrennowCode/SliderConverterTask.h"

#include "BrennowCode/PJSlideshowEngine.h"
#include "BrennowCode/SlideRecord.h"

#include "Tessarine/Mp4Writer.h"
#include "Tessarine/SongReader.h"

#include "Host/DispatchQueue.h"

#include <QDebug>

#include <algorithm>
#include <chrono>
#include <cmath>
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

} // namespace

SliderConverterTask::SliderConverterTask() = default;

SliderConverterTask::~SliderConverterTask()
{
    stop();
    std::unique_lock lock(m_mutex);
    m_ended.wait(lock, [this] { return !m_isRunQueued; });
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
    m_runSlides = m_slides.deepCopy();
    m_runMusic = m_slideMusic.isNull() ? Host::Dictionary() : m_slideMusic.deepCopy();
    m_runOutputPath = m_strOutputPath;
    {
        std::lock_guard lock(m_mutex);
        m_isRunQueued = true;
    }
    Host::dispatchAsyncGlobal([this] { run(); });
}

void SliderConverterTask::stop()
{
    m_bCanceled = true;
}

void SliderConverterTask::syncCancel()
{
    stop();
    std::unique_lock lock(m_mutex);
    m_ended.wait(lock, [this] { return !m_isRunActive; });
}

QString SliderConverterTask::errorMessage() const
{
    std::lock_guard lock(m_mutex);
    return m_errorMessage;
}

void SliderConverterTask::progress(float fraction)
{
    m_progressPercent = qint32(fraction * 100);
    m_delegate.call([&](SliderShow_ConvertTaskDelegate& d) { d.sliderConverterProgressTask(fraction); });
}

void SliderConverterTask::endRun(int state)
{
    m_state = state;
    m_isStop = true;
    std::lock_guard lock(m_mutex);
    m_isRunActive = false;
    m_isRunQueued = false;
    m_ended.notify_all();
}

void SliderConverterTask::run()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_bCanceled) { // cancelled before it began: nothing written
            m_state = kStateCancelled;
            m_isRunQueued = false;
            m_ended.notify_all();
            return;
        }
        m_isRunActive = true;
    }
    m_state = kStateRunning;
    QString error;
    const bool written = renderAndWrite(error);
    if (!written && m_bCanceled) { // a cancel after the file was complete comes too late
        endRun(kStateCancelled);
        return;
    }
    if (!written) {
        qWarning().noquote() << "The slideshow export failed:" << error;
        {
            std::lock_guard lock(m_mutex);
            m_errorMessage = error;
        }
        m_state = kStateFailed;
        m_delegate.call([this](SliderShow_ConvertTaskDelegate& d) { d.sliderConvertFailedTask(this); });
        endRun(kStateFailed);
        return;
    }
    m_state = kStateFinished;
    progress(1.0f);
    m_delegate.call([this](SliderShow_ConvertTaskDelegate& d) { d.sliderConvertFinishTask(this); });
    endRun(kStateFinished);
}

// False with `error` set on a failure; on a cancel the file is removed and
// the answer does not matter.
bool SliderConverterTask::renderAndWrite(QString& error)
{
    const QSize size(m_exportWitdh, m_exportHeight);
    PJSlideshowEngine engine;
    engine.setArrSlides(m_runSlides);
    engine.setFrameSize(QSizeF(size));
    const double length = engine.length();
    const qint64 frameCount = engine.frameCount();
    const qint32 firstFrame = engine.validOffset(m_startTime);
    if (frameCount < 1) {
        error = QStringLiteral("the slideshow lasts no time");
        return false;
    }

    // Frames the movie gets: to the end, or through the first one past the
    // asked length. The song is laid out over exactly these.
    const bool isLimited = m_conLenght > 0.1f;
    const double limitSeconds = double(m_startTime) + double(m_conLenght);
    qint64 frames = frameCount - firstFrame;
    if (isLimited)
        frames = std::min(frames, qint64(std::floor(limitSeconds * kFramesPerSecond)) - firstFrame + 2);
    frames = std::max<qint64>(frames, 1);
    const double videoSeconds = double(frames) / kFramesPerSecond;

    const QString songPath = m_runMusic.isNull() ? QString() : m_runMusic.string(kMusicPath);
    std::unique_ptr<SongMix> song;
    if (!songPath.isEmpty()) {
        auto reader = Tessarine::SongReader::open(songPath);
        if (!reader) {
            error = reader.error().message;
            return false;
        }
        const double trimBegin = std::max(0.0, m_runMusic.doubleValue(kTrimBegin));
        const double fadeIn = double(m_runMusic.integer(kFadeIn));
        const double fadeOut = double(m_runMusic.integer(kFadeOut));
        // As the player sets it: 0 to 200 percent.
        const double gain = double(std::clamp<qint64>(m_runMusic.integer(kMusicVolume), 0, 200)) / 100.0;
        auto pieces = songPieces(videoSeconds, trimBegin, m_runMusic.doubleValue(kTrimEnd),
                                 reader.value()->lengthSeconds(), fadeIn, fadeOut);
        song = std::make_unique<SongMix>(std::move(reader).value(), std::move(pieces), trimBegin, fadeIn,
                                         fadeOut, gain);
    }

    if (m_bCanceled)
        return false;
    Tessarine::Mp4Writer::Settings settings;
    settings.nearLossless = m_nearLossless;
    settings.hasSound = bool(song);
    auto opened =
        Tessarine::Mp4Writer::open(m_runOutputPath, size.width(), size.height(), kFramesPerSecond, settings);
    if (!opened) {
        error = opened.error().message;
        return false;
    }
    std::unique_ptr<Tessarine::Mp4Writer> writer =
        std::move(opened).value(); // removes its file unless finished
    if (!engine.start(m_startTime)) {
        error = QStringLiteral("the slideshow cannot be rendered");
        return false;
    }
    m_isStop = false;

    std::vector<float> sound(2 * kSoundPerFrame);
    for (qint64 i = 0; i < frames;) {
        if (m_bCanceled)
            return false;
        PJSlideshowFrameRef frame;
        const auto waitStart = std::chrono::steady_clock::now();
        while (!frame) {
            frame = engine.frame(kFrameWaitStep);
            if (frame)
                break;
            if (m_bCanceled)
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
    if (m_bCanceled)
        return false;
    auto finished = writer->finish();
    if (!finished) {
        error = finished.error().message;
        return false;
    }
    return true;
}
