/*
 * Plays a slideshow against a timer, with optional background music. Each play builds an engine
 * that renders ahead; every tick takes one frame from it, shows it if its picture is new, and
 * moves the time on. Pausing, seeking and stopping act on timer, engine and song together.
 * m_isPlay stays true during a pause, and a seek leaves the show paused until resume() is called.
 */
#include "BrennowCode/PJSlideshowPlayer.h"

#include "BrennowCode/PJSlideShowView.h"
#include "BrennowCode/SlideRecord.h"

#include "Vornack/OY_EffectPlayer.h"

#include <QTimer>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// One tick per engine frame of 0.04 s.
constexpr int kFrameIntervalMs = 40;
// seek() waits this long for the engine's first frame; a still picture at
// 1080p renders well within it.
constexpr auto kSeekFrameWait = 5s;

} // namespace

// Passes the song's start and stop on to the player. It holds a plain pointer, which works because
// the player owns it.
class PJSlideshowPlayer::SongDelegate : public OY_PlayerDelegate
{
public:
    explicit SongDelegate(PJSlideshowPlayer* player) : m_player(player) {}
    void playerDidStartPlay(OY_EffectPlayer*) override { m_player->songDidStart(); }
    void playerDidStop(OY_EffectPlayer*) override { m_player->songDidStop(); }

private:
    PJSlideshowPlayer* m_player;
};

PJSlideshowPlayer::PJSlideshowPlayer(QObject* parent) : QObject(parent)
{}

PJSlideshowPlayer::~PJSlideshowPlayer()
{
    // Both delegates are detached first, so that stop() calls back into nothing while the object
    // is being destroyed.
    m_delegate = nullptr;
    if (m_bgMusicPlayer)
        m_bgMusicPlayer->setDelegate(nullptr);
    stop();
}

double PJSlideshowPlayer::length() const
{
    return m_engine ? m_engine->length() : 0;
}

double PJSlideshowPlayer::progress() const
{
    const double total = length();
    return total > 0 ? std::clamp(m_time / total, 0.0, 1.0) : 0;
}

void PJSlideshowPlayer::setIndex(qint32 index)
{
    if (m_arrIndex == index)
        return;
    m_arrIndex = index;
    if (m_delegate)
        m_delegate->slideshowDidChangeCurrentIndex(this);
}

void PJSlideshowPlayer::play()
{
    if (!m_slides.isNull())
        play(m_slides);
}

// Does nothing while a show is playing or paused. The engine is kept after stop(), so length() and
// snapToFile() still work then.
void PJSlideshowPlayer::play(const Host::Array& slides)
{
    if (m_isPlay || slides.isEmpty())
        return;
    m_engine = std::make_unique<PJSlideshowEngine>();
    m_engine->setArrSlides(slides);
    if (m_imgv)
        m_engine->setFrameSize(m_imgv->size());
    if (!m_engine->start(m_playStart)) { // a show without frames does not play
        m_engine.reset();
        return;
    }
    // Makes the first frame's index count as a change, even if the last show ended on the same
    // slide.
    setIndex(-1);
    m_isPlay = true;
    m_isPause = false;
    if (m_delegate)
        m_delegate->slideshowWillStart(this);

    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] { frameStep(); });
    m_timer->start(kFrameIntervalMs);
    playBgMusic();
}

void PJSlideshowPlayer::showFrame(const PJSlideshowFrameRef& frame)
{
    if (auto* view = dynamic_cast<PJSlideShowView*>(m_imgv.data()))
        view->setImage(frame->image());
    setIndex(frame->index());
}

void PJSlideshowPlayer::frameStep()
{
    if (m_isPause || !m_engine)
        return;
    // resume() starts the timer with the rest of the interrupted interval, say 15 ms; from here on
    // it runs at 40 ms again.
    if (m_timer->interval() != kFrameIntervalMs) // the first tick after a resume
        m_timer->setInterval(kFrameIntervalMs);
    // Does not wait. If the worker is late, this tick passes and the time stands still, so the
    // show slows down rather than skipping frames.
    const PJSlideshowFrameRef frame = m_engine->frame();
    if (!frame)
        return;
    // Other frames repeat the picture already shown, so only the time moves.
    if (frame->isKeyFrame())
        showFrame(frame);
    m_time = frame->timestamp();
    if (m_delegate && m_isPlay)
        m_delegate->slideshowProgress(this);
    // With a start of 10 and a length of 5, the first frame later than 15 s jumps back. The jump
    // is queued because seek() restarts the engine, which must not happen in the middle of this
    // step.
    if (m_isRepeatPlay && m_time > double(m_playStart) + double(m_playLenght)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                seek(m_playStart);
                resume();
            },
            Qt::QueuedConnection);
    }
    if (frame->isEndFrame())
        stop();
}

void PJSlideshowPlayer::pause()
{
    if (!m_isPlay || m_isPause)
        return;
    m_dtPauseStart = QDateTime::currentDateTimeUtc();
    // Read before the timer stops, since a stopped timer has no remaining time.
    m_pausedRemainingMs = m_timer ? m_timer->remainingTime() : -1;
    if (m_timer)
        m_timer->stop();
    m_isPause = true;
    if (m_bgMusicPlayer)
        m_bgMusicPlayer->pause();
    if (m_delegate)
        m_delegate->slideshowDidPaused(this);
}

void PJSlideshowPlayer::resume()
{
    if (!m_isPause)
        return;
    // The tick that was due when the pause began comes as much later as the
    // pause lasted: the rest of its interval from now.
    if (m_timer)
        m_timer->start(std::max(0, m_pausedRemainingMs));
    m_dtPauseStart = {};
    m_pausedRemainingMs = -1;
    m_isPause = false;
    if (m_bgMusicPlayer)
        m_bgMusicPlayer->resume();
    if (m_delegate)
        m_delegate->slideshowDidResumed(this);
}

// The engine has to be stopped first because start() refuses an open run. Callers who want the
// show to go on call resume() afterwards, as the repeat does.
void PJSlideshowPlayer::seek(double seconds)
{
    if (!m_isPlay)
        return;
    pause();
    m_engine->stop();
    // A slideshow without frames has nothing to show: no wait.
    if (!m_engine->start(seconds))
        return;
    // The new queue starts out empty, so this call waits for the worker. The first frame of a run
    // is a key frame and can be shown unchecked.
    if (const PJSlideshowFrameRef frame = m_engine->frame(kSeekFrameWait))
        showFrame(frame);
    if (m_bgMusicPlayer && !m_bgMusicPlayer->isStop())
        m_bgMusicPlayer->seekVirtualPlayTime(seconds);
}

void PJSlideshowPlayer::stop()
{
    if (!m_isPlay)
        return;
    // Cleared before the song is stopped: songDidStop() would otherwise take this for the song's
    // end and play it again.
    m_isPlay = false;
    m_isPause = false;
    delete m_timer;
    m_timer = nullptr;
    if (m_engine)
        m_engine->stop();
    if (m_bgMusicPlayer && !m_bgMusicPlayer->isStop()) {
        m_bgMusicPlayer->stop();
        m_bgMusicPlayer->prepareForSetPlayFile();
    }
    if (m_delegate)
        m_delegate->slideshowDidStop(this);
}

void PJSlideshowPlayer::setVolume(qint32 volume)
{
    if (m_bgMusicPlayer)
        m_bgMusicPlayer->setVolume(volume);
}

// The start applies from the next play(), the end of the window from the next tick.
void PJSlideshowPlayer::setRepeatPlayInStartTime(float start, float length)
{
    m_isRepeatPlay = true;
    m_playStart = start;
    m_playLenght = length;
}

void PJSlideshowPlayer::snapToFile(const QString& path, double seconds)
{
    if (!m_engine)
        return;
    const QImage image = m_engine->getFrameBytime(seconds);
    if (!image.isNull())
        image.save(path, "PNG");
}

void PJSlideshowPlayer::playBgMusic()
{
    using namespace SlideMusicKey;
    if (m_slideMusic.isNull())
        return;
    if (!m_bgMusicPlayer) {
        // Created once and used again for later shows.
        m_bgMusicPlayer = std::make_unique<OY_EffectPlayer>(QRectF(), nullptr, false);
        m_bgMusicPlayer->setDecodeVideo(false, true);
        m_songDelegate = std::make_unique<SongDelegate>(this);
        m_bgMusicPlayer->setDelegate(m_songDelegate.get());
    }
    const QString path = m_slideMusic.string(kMusicPath);
    if (path.isEmpty())
        return;
    m_bgMusicPlayer->setPlayFilePath(path);
    const double trimBegin = std::max(0.0, m_slideMusic.doubleValue(kTrimBegin));
    double trimEnd = m_slideMusic.doubleValue(kTrimEnd);
    if (!(trimEnd > trimBegin)) // unset or not after the beginning: to the song's end
        trimEnd = m_bgMusicPlayer->length();
    const double fadeIn = m_slideMusic.integer(kFadeIn);
    const double fadeOut = m_slideMusic.integer(kFadeOut);
    // A song trimmed to 10-70 s with a fade-out of 5 s starts fading at 65. A fade longer than the
    // trimmed piece starts at its beginning.
    m_bgMusicPlayer->setFadeInStartTime(trimBegin, fadeIn, std::max(trimBegin, trimEnd - fadeOut), fadeOut);
    m_bgMusicPlayer->setVolume(qint32(m_slideMusic.integer(kMusicVolume)));
    // Takes a length, not an end: 60 in that example.
    m_bgMusicPlayer->setRepeatPlayInStartTime(trimBegin, std::max(0.0, trimEnd - trimBegin));
    // Cleared before play(), so that a start reported during the call is not lost.
    m_songDidPlay = false;
    m_bgMusicPlayer->play();
}

void PJSlideshowPlayer::songDidStart()
{
    m_songDidPlay = true;
}

void PJSlideshowPlayer::songDidStop()
{
    // A song that never started (unreadable, broken) is not started again:
    // that would loop for as long as the slideshow plays.
    if (m_isPlay && m_songDidPlay && m_bgMusicPlayer) {
        // Each repeat has to report its own start before another one is allowed.
        m_songDidPlay = false;
        m_bgMusicPlayer->play();
    }
}
