#pragma once

// The menu movie renderer: one menu page (a sequence of background pictures
// and videos, elements drawn over it, optional music) rendered on a
// background thread into an H.264 QuickTime movie.
//
// Life of a renderer: made with initwithBackgroundMeidas, configured on the
// caller's thread, started once with start(); the caller then waits for
// LumivaneDelegate::videoCreatorDidFinish, which comes exactly once per
// start. The caller may destroy the renderer inside that report (also on the
// render thread): the report is the last thing a run does with the renderer,
// and the render thread keeps its own state alive until it ends. Destroying
// a renderer while it still renders cancels the run and silences its
// delegate (the destructor waits for a report in progress to return).
//
// Threads: configuration (add*, set*) on one caller thread before start();
// settings must not change while a run renders. pause(), resume(), cancel()
// from any thread. tempFilePath(), didFail(), lastError() from any thread.

#include "Host/Result.h"
#include "Lumivane/BackgroundMedia.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace Lumivane {

class Lumivane;
class TextAttributes;

// Progress and completion of a run. Both methods are optional (the default
// bodies do nothing). The delegate is not owned; clear it (setDelegate
// (nullptr)) or destroy the renderer before the delegate goes away.
class LumivaneDelegate
{
public:
    virtual ~LumivaneDelegate() = default;
    // After every frame, on the render thread: frames written so far (never
    // above total) and the total.
    virtual void didComposite(qint64 done, qint64 total)
    {
        Q_UNUSED(done);
        Q_UNUSED(total);
    }
    // Once per start(), when the movie at the output path is complete (also
    // after a cancel or a failure; see Lumivane::didFail). On the render
    // thread, or on the main thread after a music step.
    virtual void videoCreatorDidFinish(Lumivane* renderer) { Q_UNUSED(renderer); }
};

// An element's time window in seconds: a start below 0.01 means the first
// frame, a duration below 0.01 the movie's end, a fade of 0.01 or less none.
struct MenuElementTimeParam
{
    double start = 0;
    double duration = 0;
    double fadeIn = 0;
    double fadeOut = 0;
};

// Keys of the music dictionary (setBackgroundAudio), floats in seconds.
inline const QString kMusicTrimBeginKey = QStringLiteral("bgMusic_TrimBegin");
inline const QString kMusicTrimLengthKey = QStringLiteral("bgMusic_TrimLength");
inline const QString kMusicFadeInKey = QStringLiteral("bgMusic_FadeIn");
inline const QString kMusicFadeOutKey = QStringLiteral("bgMusic_FadeOut");

class Lumivane
{
public:
    // The renderer, or null for an empty sequence. A length below 0.01 is the
    // media's sum (a picture without duration 15 s, a video without duration
    // its file's length, 0 when it cannot be opened); a width or height below
    // 0.1 takes the first medium's size.
    static std::unique_ptr<Lumivane> initwithBackgroundMeidas(const QList<BackgroundMedia>& medias,
                                                              double length, const QSizeF& outputSize);
    ~Lumivane();
    Lumivane(const Lumivane&) = delete;
    Lumivane& operator=(const Lumivane&) = delete;

    // Elements are drawn in the order added, later ones on top. Rectangles
    // are output pixels with the origin at the bottom left. A null mask: none.
    void addVideoElement(const QString& path, const QRectF& area, const QImage& mask, float opacity,
                         const MenuElementTimeParam& time);
    void addImageElement(const QString& path, const QRectF& area, const QImage& mask, float opacity,
                         const MenuElementTimeParam& time);
    void addTextElement(const QString& text, const QRectF& area, float xRatio, float yRatio, float opacity,
                        const MenuElementTimeParam& time, const TextAttributes& attributes);

    // Music under the movie: the path (empty: none) and the four settings
    // read from extraInfo's keys above (missing keys and no map read as 0).
    void setBackgroundAudio(const QString& path, const QVariantMap& extraInfo = {});
    void setOutputPath(const QString& path);
    void setFramerate(float framesPerSecond);
    float framerate() const;
    LumivaneDelegate* delegate() const;
    void setDelegate(LumivaneDelegate* delegate);
    QSizeF getMenuSize() const;
    double menuLength() const;

    // Checks the settings (frame rate and length above 0, an output path)
    // and starts rendering on a new thread; returns at once. A bad setting
    // gives an error (domain "Lumivane") and starts nothing. A renderer runs
    // once: a second start is refused.
    Host::Result<void> start();
    void pause();
    void resume();
    void cancel();

    // The temporary movie path of the current run: "<output name>_MenuCreator_
    // <date>.mov" beside the output (the date has no '/' or ':'); empty before
    // a run.
    QString tempFilePath() const;

    // After the finish report: whether the run failed (the movie could not be
    // written; it may be missing or hold fewer frames) and why. A music step
    // that fails is not a failure: the silent movie stands and the log says why.
    bool didFail() const;
    Host::Error lastError() const;

    // Delay between the end of a music step and the report on the main thread
    // (5000 ms by default; tests shorten it).
    void setMusicFinishDelayMs(int milliseconds);
    // The time a music step may take before the silent movie is kept instead
    // (300 s by default).
    void setMusicTimeLimitSeconds(double seconds);

    struct State;

private:
    Lumivane();
    std::shared_ptr<State> d; // shared with the render thread
};

} // namespace Lumivane
