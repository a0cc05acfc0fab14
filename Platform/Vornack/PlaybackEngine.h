#pragma once

// The one engine behind both players. A decoding thread runs the item's
// preview pipeline into a bounded exchange; the sound output takes the sound
// in real time and is the clock; a main-thread timer shows each picture when
// the clock reaches it (late ones are dropped). Without sound a steady clock
// runs. A seek, an edit or a new size starts a new decoding run at the
// position; the latest asked for wins.
//
// Main thread only, except the load report, which comes on the decoding
// thread.

#include "SoundOutput.h"

#include "Pelliform/OY_MediaItem.h"
#include "Tessarine/OverlaySubtitles.h"
#include "Tessarine/SubtitleTrackCache.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QTimer>

#include <functional>
#include <memory>

namespace Vornack {

class PlaybackEngine : public QObject
{
    Q_OBJECT

public:
    enum class State { Stopped, Playing, Paused };

    explicit PlaybackEngine(QObject* parent = nullptr);
    ~PlaybackEngine() override;

    // Stops; null lets the item go.
    void setItem(Pelliform::OY_MediaItemRef item);
    Pelliform::OY_MediaItemRef item() const { return m_item; }
    // Only the trim sections (virtual time) or the whole media (file time).
    void setTrimmed(bool trimmed);
    bool trimmed() const { return m_trimmed; }
    void setDecode(bool video, bool audio);
    // The source as it is instead of the edited picture.
    void setEdited(bool edited) { m_edited = edited; }
    // Subtitles burned into the edited picture from the next run on; the
    // function is called on the decoding thread. Unset: the item's own
    // choice, read once per choice off the main thread (subtitleNotice()
    // says why one is left out).
    void setSubtitleTracks(Tessarine::SubtitleTrackFor tracks) { m_subtitles = std::move(tracks); }
    // What a run burns in: the set function, else the item's choice (the
    // caller's thread waits for its read, `isCancelled` asked meanwhile).
    Tessarine::SubtitleTrackFor subtitleTracks(std::function<bool()> isCancelled = {}) const;
    // Why the last run shows no subtitles of the item's choice (the reader's
    // words: file and reason); empty when it shows them or has none.
    QString subtitleNotice() const;
    // Pixels the picture fits in; empty: its own size.
    void setBox(QSize box);
    QSize box() const { return m_box; }
    // Loops over a section of the time line; length <= 0 to the end, a
    // negative start: no section.
    void setRange(double start, double length);
    void setRepeat(bool repeat) { m_repeat = repeat; }
    // Changes each sound block before it is heard (sound thread).
    void setShaper(SoundOutput::Shaper shaper) { m_shaper = std::move(shaper); }
    // While playing, the clock is the leader's position, and a new run of
    // the leader (a seek, a loop) starts one here at its position. Null: own
    // clock. The leader outlives this engine.
    void follow(const PlaybackEngine* leader) { m_leader = leader; }
    // Told on the decoding thread whether the media opened.
    using LoadReport = std::function<void(bool ok, const QString& error)>;
    void setLoadReport(LoadReport report) { m_loadReport = std::move(report); }
    // A file whose sound is heard in place of the item's (the item's own
    // choice stays in the item); empty: the item's choice. The next run
    // takes it.
    void setSoundFile(const QString& path) { m_soundFile = path; }
    // Why the last run plays without its replacement sound; empty when it
    // has it or has none.
    QString soundNotice() const;

    // Plays from the position (from the start once at the end). False, with
    // nothing reported, when there is no item.
    bool play();
    void pause();
    void resume();
    void stop();
    // Any state: playing goes on from there, otherwise the picture there shows.
    void seek(double seconds);
    // Shows the picture at the position again (after an edit).
    void refresh();

    State state() const { return m_state; }
    double position() const;
    double length() const;
    double frameDuration() const;
    QImage picture() const { return m_picture; }
    // The shown picture's size (after crop and turns) of the current run
    // once its media opened; empty before.
    QSize shownPictureSize() const;
    int droppedPictures() const { return m_dropped; }

signals:
    void started();
    void progressed();
    // The end, stop() or a failure (error set).
    void stopped(const QString& error);
    void pictureChanged();

private:
    struct Run;
    void startRun(double seconds);
    void endRun();
    void tick();
    double clock() const;
    void finishPlaying(const QString& error);
    double rangeStart() const;
    double rangeEnd() const;

    Pelliform::OY_MediaItemRef m_item;
    bool m_trimmed = false;
    bool m_video = true;
    bool m_audio = true;
    bool m_edited = true;
    Tessarine::SubtitleTrackFor m_subtitles;
    bool m_repeat = false;
    QSize m_box;
    double m_rangeStart = -1;
    double m_rangeLength = 0;
    SoundOutput::Shaper m_shaper;
    LoadReport m_loadReport;
    QString m_soundFile;
    struct Notice;
    std::shared_ptr<Notice> m_soundNotice;    // written by the decoding thread
    std::shared_ptr<Notice> m_subtitleNotice; // written by the decoding thread
    std::shared_ptr<Tessarine::SubtitleTrackCache> m_subtitleCache;
    const PlaybackEngine* m_leader = nullptr;
    int m_runsStarted = 0;
    int m_leaderRuns = 0; // the leader's runs when this run started

    State m_state = State::Stopped;
    double m_position = 0;  // seconds of the time line, while not playing
    double m_clockBase = 0; // steady clock: position when it last started
    QElapsedTimer m_clockRunning;
    std::unique_ptr<Run> m_run;
    std::unique_ptr<SoundOutput> m_sound;
    bool m_soundStarted = false;
    bool m_showPending = false; // not playing: the next picture of the run shows
    QImage m_picture;
    QTimer m_timer;
    QElapsedTimer m_sinceProgress;
    int m_dropped = 0;
};

} // namespace Vornack
