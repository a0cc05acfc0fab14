#pragma once

// Plays a slide list with its song into a view: a frame engine renders the
// frames, a precise 40 ms timer takes one per tick and shows the key frames,
// and the song loops over its trimmed section with its fades through an
// audio-only effect player.
//
// Main thread only.

#include "BrennowCode/PJSlideshowEngine.h"

#include "Host/Value.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class OY_EffectPlayer;
class PJSlideshowPlayer;
class QTimer;

// Notifications of a player, all optional, all on the main thread. Not owned
// by the player: clear it before the delegate dies.
class PJSlideshowPlayerDelegate
{
public:
    virtual ~PJSlideshowPlayerDelegate() = default;
    virtual void slideshowWillStart(PJSlideshowPlayer* player) {}
    virtual void slideshowDidPaused(PJSlideshowPlayer* player) {}
    virtual void slideshowDidResumed(PJSlideshowPlayer* player) {}
    // After every frame the timer takes, while playing.
    virtual void slideshowProgress(PJSlideshowPlayer* player) {}
    // At the end frame and on stop(), synchronously.
    virtual void slideshowDidStop(PJSlideshowPlayer* player) {}
    virtual void slideshowDidChangeCurrentIndex(PJSlideshowPlayer* player) {}
};

class PJSlideshowPlayer : public QObject
{
public:
    explicit PJSlideshowPlayer(QObject* parent = nullptr);
    ~PJSlideshowPlayer() override;

    void setSlides(const Host::Array& slides) { m_slides = slides; }
    Host::Array slides() const { return m_slides; }
    void setSlideMusic(const Host::Dictionary& music) { m_slideMusic = music; }
    Host::Dictionary slideMusic() const { return m_slideMusic; }
    // The view whose size is the render size (720 x 480 without a view); it
    // shows the key frames when it is a PJSlideShowView.
    void setImgv(QWidget* view) { m_imgv = view; }
    QWidget* imgv() const { return m_imgv; }
    void setDelegate(PJSlideshowPlayerDelegate* delegate) { m_delegate = delegate; }
    PJSlideshowPlayerDelegate* delegate() const { return m_delegate; }

    // play(slides()).
    void play();
    // Ignored while playing or for an empty list.
    void play(const Host::Array& slides);
    void pause();
    void resume();
    void stop();
    // Only while playing: pauses, restarts rendering at seconds and shows its
    // first frame, and moves the song there. The player stays paused.
    void seek(double seconds);
    // 0 to 200, 100 the normal level; the song's player only.
    void setVolume(qint32 volume);
    // Repeat range on; start is also where the next play begins.
    void setRepeatPlayInStartTime(float start, float length);
    // Writes the picture at seconds as a PNG file; nothing without an engine.
    void snapToFile(const QString& path, double seconds);

    double time() const { return m_time; }
    double length() const;
    double progress() const;
    bool isPlay() const { return m_isPlay; }
    bool isPause() const { return m_isPause; }
    qint32 index() const { return m_arrIndex; }

    // The song's player, once a play with music made it (tests).
    OY_EffectPlayer* songPlayer() const { return m_bgMusicPlayer.get(); }

private:
    class SongDelegate;

    void frameStep();
    void showFrame(const PJSlideshowFrameRef& frame);
    void setIndex(qint32 index);
    void playBgMusic();
    void songDidStart();
    void songDidStop();

    bool m_isRepeatPlay = false;
    float m_playStart = 0;
    float m_playLenght = 10000000;
    Host::Dictionary m_slideMusic;
    std::unique_ptr<SongDelegate> m_songDelegate;
    std::unique_ptr<OY_EffectPlayer> m_bgMusicPlayer;
    bool m_songDidPlay = false;
    std::unique_ptr<PJSlideshowEngine> m_engine;
    QPointer<QWidget> m_imgv;
    QTimer* m_timer = nullptr; // child while playing
    QDateTime m_dtPauseStart;
    int m_pausedRemainingMs = -1; // the timer's time left when the pause began
    double m_time = 0;
    PJSlideshowPlayerDelegate* m_delegate = nullptr;
    qint32 m_arrIndex = -1;
    bool m_isPlay = false;
    bool m_isPause = false;
    Host::Array m_slides;
};
