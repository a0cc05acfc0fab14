/*
 * Renders a menu movie on a detached thread: background videos and stills in a loop, elements
 * drawn over them, frames written one by one, then a music track. The caller makes a renderer,
 * sets it up, adds elements and calls start() once; the settings have no lock, so they must be
 * complete by then. Renderer and thread share one State, which lets the renderer be destroyed
 * during a run. RenderRun creates the writer, runs frameLoop(), finishes the file, adds the music
 * and reports the finish, also after a failure or a cancel.
 */
#include "Lumivane/Lumivane.h"
#include "LumivaneInternal.h"

#include "HXMenuElementBase.h"
#include "HXQTMenuElement.h"
#include "HXTextMenuElement.h"
#include "MovieWriter.h"
#include "MusicStep.h"
#include "Lumivane/PictureHelpers.h"
#include "Lumivane/TextAttributes.h"

#include "Host/DelegateSlot.h"
#include "Host/DispatchQueue.h"
#include "Pelliform/VideoFrameReader.h"
#include "Quillon/OY_Logger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Lumivane {

namespace {

enum { kBadSettings = 10, kWriteFailed = 11 };
// Appends of one frame before the run is given up as failed.
constexpr int kAppendAttempts = 3;
constexpr auto kRetryWait = std::chrono::milliseconds(100);
constexpr auto kPauseWait = std::chrono::milliseconds(200);
constexpr double kPictureSeconds = 15;

// Times under 0.01 s, negative ones and NaN count as not given, and the caller falls back to a
// default length.
bool isSet(double seconds)
{
    return seconds >= 0.01;
}

// Fits a background picture into the canvas, keeping its shape. A picture
// with transparency is shown over black, never over the frame before it
// (it would build up towards opaque, or leave trails of a moving video).
void drawBackground(QImage& canvas, const QImage& background)
{
    if (background.hasAlphaChannel())
        canvas.fill(Qt::black);
    const QRectF fit = aspectFitRect(QSizeF(background.size()), QSizeF(canvas.size()));
    // Centred, so the bottom-left rectangle is the same from the top.
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fit, background);
}

} // namespace

// The last shared_ptr to go frees it, which lets the thread and a delayed finish report go on
// after the renderer is destroyed.
struct Lumivane::State
{
    // Settings: written by the caller before start, then read by the render thread only.
    std::vector<std::unique_ptr<HXMenuElementBase>> elements;
    QList<BackgroundMedia> medias;
    double length = 0;
    QSizeF size;
    MusicSettings music;
    QString outputPath;
    float frameRate = 24;
    int musicFinishDelayMs = 5000;
    double musicTimeLimitSeconds = 300;

    std::atomic<bool> paused{false};
    std::atomic<bool> canceled{false};
    std::atomic<bool> started{false};
    std::mutex wakeMutex; // guards nothing; pairs with wake for pause waits
    std::condition_variable wake;

    // A report runs with no lock held: it may destroy the renderer, whose
    // destructor clears the delegate on the same thread.
    Host::DelegateSlot<LumivaneDelegate> delegate;
    std::atomic<Lumivane*> owner{nullptr}; // null once the renderer is gone

    mutable std::mutex infoMutex; // guards tempPath, failed, error
    QString tempPath;
    bool failed = false;
    Host::Error error;

    // Keeps the first error, so a finish() that fails after a lost frame does not hide why the run
    // broke off.
    void fail(const Host::Error& e)
    {
        std::lock_guard lock(infoMutex);
        if (!failed)
            error = e;
        failed = true;
    }
    bool hasFailed() const
    {
        std::lock_guard lock(infoMutex);
        return failed;
    }
    void reportProgress(qint64 done, qint64 total)
    {
        delegate.call([&](LumivaneDelegate& target) { target.didComposite(done, total); });
    }
    void reportFinish()
    {
        // The destructor clears the owner before it clears the delegate and
        // waits for this report, so a renderer seen here lives through it.
        delegate.call([&](LumivaneDelegate& target) {
            if (Lumivane* renderer = owner.load())
                target.videoCreatorDidFinish(renderer);
        });
    }
};

namespace {

// One pass of the render thread over the whole run; owns a reference to the
// state so the renderer may go away in the finish report.
class RenderRun
{
public:
    explicit RenderRun(std::shared_ptr<Lumivane::State> state) : s(std::move(state)) {}
    void run();

private:
    void generateTempPath();
    void frameLoop(MovieWriter& writer);
    bool submit(MovieWriter& writer, const QImage& frame, qint64 index);
    void waitWhilePaused();

    std::shared_ptr<Lumivane::State> s;
};

// An output of menu.v2.mp4 gives a name starting with menu.v2_MenuCreator_, in the output's
// folder. It is stored under the lock because tempFilePath() may read it from another thread.
void RenderRun::generateTempPath()
{
    const QFileInfo output(s->outputPath);
    // The date text must make a file name: no '/' or ':'.
    const QString date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss-zzz"));
    const QString name = QStringLiteral("%1_MenuCreator_%2.mov").arg(output.completeBaseName(), date);
    std::lock_guard lock(s->infoMutex);
    s->tempPath = QDir(output.absolutePath()).filePath(name);
}

void RenderRun::waitWhilePaused()
{
    // resume() and cancel() notify without taking wakeMutex, so a signal can fall between the test
    // and the sleep and be lost. The time limit caps that delay at kPauseWait; frameLoop() then
    // tests the flags again.
    std::unique_lock lock(s->wakeMutex);
    s->wake.wait_for(lock, kPauseWait, [&] { return !s->paused || s->canceled; });
}

// Blocks the render thread while it retries: three attempts have two waits of 100 ms between them.
// The run is marked failed after the last attempt, and false tells frameLoop() to stop.
bool RenderRun::submit(MovieWriter& writer, const QImage& frame, qint64 index)
{
    Host::Error lastError;
    for (int attempt = 0; attempt < kAppendAttempts; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(kRetryWait);
        auto appended = writer.append(frame, index);
        if (appended)
            return true;
        lastError = appended.error();
        OY_Logger::share().write(
            OY_Logger::Level::Error,
            QStringLiteral("Menu movie: frame %1 not written: %2").arg(index).arg(lastError.message));
    }
    s->fail(Host::makeError(
        kDomain, kWriteFailed,
        QStringLiteral("cannot write frame %1 of %2: %3").arg(index).arg(s->outputPath, lastError.message)));
    return false;
}

void RenderRun::frameLoop(MovieWriter& writer)
{
    const float fps = s->frameRate;
    const qint64 total = qint64(double(fps) * s->length);
    const QSize size(int(s->size.width()), int(s->size.height()));
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(Qt::black);

    qint64 i = 0;
    // The current medium is b, shown from s0 to s1 seconds. Starting with b = -1 and s1 = 0 makes
    // frame 0 open the first medium through the same switch as the later ones.
    int b = -1;
    double s0 = 0, s1 = 0;
    bool videoSegment = false;
    double fileSeconds = 0;
    Pelliform::VideoFrameReader reader;
    QImage picture; // the segment's still picture, loaded once
    bool pictureOnCanvas = false;

    for (;;) {
        // Cancel is tested before pause, so a run canceled while paused leaves the loop instead of
        // waiting on.
        if (s->canceled)
            break;
        if (s->paused) {
            waitWhilePaused();
            continue;
        }
        if (i >= total)
            break;

        // With 24 fps and s1 = 2.5 the next medium starts at frame 60. There is at most one switch
        // per frame, so a segment of 0 s, as for a video that cannot be opened and has no duration
        // set, still takes up one black frame.
        if (double(i) >= std::trunc(double(fps) * s1)) {
            // After the last medium comes the first again, so a list shorter than the movie
            // repeats until total is reached.
            b = b + 1 == int(s->medias.size()) ? 0 : b + 1;
            reader.close();
            picture = QImage();
            pictureOnCanvas = false;
            // A medium of another shape leaves other borders uncovered; without the fill the
            // previous one would show there.
            canvas.fill(Qt::black);
            const BackgroundMedia& medium = s->medias.at(b);
            videoSegment = medium.isVideo();
            double segment = 0;
            if (!videoSegment) {
                segment = isSet(medium.duration()) ? medium.duration() : kPictureSeconds;
                if (reader.open(medium.mediaFile()))
                    picture = reader.frameAt(0);
                reader.close();
                if (picture.isNull())
                    OY_Logger::share().write(
                        OY_Logger::Level::Error,
                        QStringLiteral("Menu movie: cannot load %1").arg(medium.mediaFile()));
                // The still is the same in every frame of the segment.
                if (!picture.isNull()) {
                    drawBackground(canvas, picture);
                    pictureOnCanvas = true;
                }
            } else {
                fileSeconds = 0;
                if (auto opened = reader.open(medium.mediaFile()); opened)
                    fileSeconds = reader.durationSeconds();
                else
                    OY_Logger::share().write(OY_Logger::Level::Error,
                                             QStringLiteral("Menu movie: %1").arg(opened.error().message));
                segment = isSet(medium.duration()) ? medium.duration() : fileSeconds;
            }
            s0 = s1;
            s1 = s0 + segment;
        }

        const BackgroundMedia& medium = s->medias.at(b);
        QImage background = pictureOnCanvas ? QImage() : picture;
        if (videoSegment && reader.isOpen()) {
            const float tb = float(medium.trimBegin());
            const double u = double(float(i) / fps) - s0;
            // Playback wraps inside the part after the trim point. For a 10 s file with trimBegin
            // 2 and duration 12, playable is 8; at u = 10 that is 1.25 turns, so source = 0.25 * 8
            // + 2 = 4 s. A set duration that fits, say 3, makes playable 3.
            double playable = fileSeconds - tb;
            if (isSet(medium.duration()) && medium.duration() <= fileSeconds - tb)
                playable = medium.duration();
            double source = tb;
            if (playable > 0) {
                const double turns = u / playable;
                source = (turns - std::trunc(turns)) * playable + tb;
            }
            background = reader.frameAt(source);
        }
        if (!background.isNull())
            drawBackground(canvas, background);

        // Elements go onto a copy, because canvas lives on into later frames and would collect
        // them there.
        QImage frame = canvas.copy();
        const float t = float(i) / fps;
        for (const auto& element : s->elements) {
            const double start = element->dStart();
            const double duration = element->dDuration();
            // The start test is strict, so the start < 0.01 case is what lets an element appear in
            // frame 0. A duration under 0.01 sets no end.
            const bool visible = (t > start || start < 0.01) && (duration < 0.01 || t < start + duration);
            if (!visible)
                continue;
            // Both fades may apply at once, and the lower strength wins. With start 2 and a
            // fade-in of 1 s, t = 2.25 gives f = 0.25; an opacity of 0.8 then draws at 0.2.
            double f = 1;
            if (element->dFadeInDuration() > 0.01)
                f = std::min(f, (t - start) / element->dFadeInDuration());
            if (element->dFadeOutDuration() > 0.01)
                f = std::min(f, (start + duration - t) / element->dFadeOutDuration());
            element->drawInBackgroundImage(&frame, float(element->opcatiy() * std::max(0.0, f)));
        }
        // Hidden elements step too, so the position of a video element follows the output frames
        // since the run began, not since its own start time.
        for (const auto& element : s->elements)
            element->stepForward();

        if (!submit(writer, frame, i))
            break;
        ++i;
        // Called on the render thread after the write, so the count covers frames the writer has
        // accepted and reaches total with the last one.
        s->reportProgress(std::min(i, total), total);
    }
}

void RenderRun::run()
{
    generateTempPath();
    const int width = int(s->size.width());
    const int height = int(s->size.height());
    auto writer = MovieWriter::create(s->outputPath, width, height, s->frameRate);
    if (!writer) {
        OY_Logger::share().write(OY_Logger::Level::Error,
                                 QStringLiteral("Menu movie: %1").arg(writer.error().message));
        s->fail(writer.error());
    } else {
        frameLoop(**writer);
        // frameLoop() also returns after a cancel or a lost frame, so this may finish a movie that
        // is shorter than planned.
        if (auto finished = (*writer)->finish(); !finished) {
            OY_Logger::share().write(OY_Logger::Level::Error,
                                     QStringLiteral("Menu movie: %1").arg(finished.error().message));
            s->fail(finished.error());
        }
        writer = Host::makeError(kDomain, 0, {}); // close the file before the music step reads it
    }
    const QString tempPath = [&] {
        std::lock_guard lock(s->infoMutex);
        return s->tempPath;
    }();
    if (QFile::exists(tempPath))
        QFile::remove(tempPath);
    OY_Logger::share().write(OY_Logger::Level::Info, QStringLiteral("DVDMenu Video Track finish!!!!!!!!!"));

    // A canceled or failed run gets no music, and its finish is reported at once from this thread.
    // The report does not tell success from failure; the delegate has to ask didFail().
    const bool withMusic =
        !s->music.musicPath.isEmpty() && QFile::exists(s->music.musicPath) && !s->canceled && !s->hasFailed();
    if (!withMusic) {
        s->reportFinish();
        return;
    }
    // A failure here is logged but not passed to fail(), so didFail() stays false and the finish
    // is still reported.
    if (auto composed = composeAudioTrack(s->outputPath, s->music, s->musicTimeLimitSeconds); composed)
        OY_Logger::share().write(OY_Logger::Level::Info,
                                 QStringLiteral("DVDMenu Audio Track finish(AVFoundation)!!!!!!!!!"));
    else
        OY_Logger::share().write(
            OY_Logger::Level::Error,
            QStringLiteral("Menu movie: no music under %1: %2").arg(s->outputPath, composed.error().message));
    // The thread and its RenderRun may end before the delay is over; this copy keeps the state
    // alive for the report.
    auto state = s;
    Host::dispatchAfterMain(state->musicFinishDelayMs, [state] { state->reportFinish(); });
}

} // namespace

Lumivane::Lumivane() : d(std::make_shared<State>())
{
    d->owner = this;
}

// Does not wait for the thread. The owner goes first, so a report that starts in between finds no
// renderer; the canceled flag then stops the frame loop at its next pass, while State lives on.
Lumivane::~Lumivane()
{
    d->owner = nullptr;
    d->delegate.set(nullptr);
    cancel();
}

// Returns null for an empty list; frameLoop() relies on this when it indexes medias.
std::unique_ptr<Lumivane> Lumivane::initwithBackgroundMeidas(const QList<BackgroundMedia>& medias,
                                                             double length, const QSizeF& outputSize)
{
    if (medias.isEmpty())
        return nullptr;
    std::unique_ptr<Lumivane> renderer(new Lumivane);
    State& s = *renderer->d;
    s.medias = medias;
    s.length = length;
    s.size = outputSize;
    // A length under 0.01 leaves it to the media, counted as frameLoop() counts its segments: a
    // picture with no duration and a video with duration 20 make 15 + 20 = 35 s. A video with no
    // duration that cannot be opened adds nothing.
    if (length < 0.01) {
        double sum = 0;
        for (const BackgroundMedia& medium : medias) {
            if (isSet(medium.duration())) {
                sum += medium.duration();
            } else if (!medium.isVideo()) {
                sum += kPictureSeconds;
            } else {
                Pelliform::VideoFrameReader reader;
                if (reader.open(medium.mediaFile()))
                    sum += reader.durationSeconds();
            }
        }
        s.length = sum;
    }
    // The first medium gives the size when none is passed; if it cannot be opened, size stays as
    // passed.
    if (outputSize.width() < 0.1 || outputSize.height() < 0.1) {
        const BackgroundMedia& first = medias.front();
        Pelliform::VideoFrameReader reader;
        if (reader.open(first.mediaFile())) {
            if (first.isVideo()) {
                s.size = QSizeF(reader.displaySize());
            } else {
                const QImage image = reader.frameAt(0);
                s.size = QSizeF(image.size());
            }
        }
    }
    return renderer;
}

// Replaces all earlier music settings; a key missing from extraInfo reads as 0.
void Lumivane::setBackgroundAudio(const QString& path, const QVariantMap& extraInfo)
{
    d->music = MusicSettings{};
    d->music.musicPath = path;
    d->music.trimStart = extraInfo.value(kMusicTrimBeginKey).toFloat();
    d->music.trimLength = extraInfo.value(kMusicTrimLengthKey).toFloat();
    d->music.fadeIn = extraInfo.value(kMusicFadeInKey).toFloat();
    d->music.fadeOut = extraInfo.value(kMusicFadeOutKey).toFloat();
}

void Lumivane::setOutputPath(const QString& path)
{
    d->outputPath = path;
}

void Lumivane::setFramerate(float framesPerSecond)
{
    d->frameRate = framesPerSecond;
}

float Lumivane::framerate() const
{
    return d->frameRate;
}

LumivaneDelegate* Lumivane::delegate() const
{
    return d->delegate.get();
}

void Lumivane::setDelegate(LumivaneDelegate* delegate)
{
    d->delegate.set(delegate);
}

QSizeF Lumivane::getMenuSize() const
{
    return d->size;
}

double Lumivane::menuLength() const
{
    return d->length;
}

// The settings are tested before started is set, so a refused start can be repeated once they are
// put right. After that started stays true: a renderer runs once. The !(x > 0) form also turns
// away NaN.
Host::Result<void> Lumivane::start()
{
    if (!(d->frameRate > 0))
        return Host::makeError(kDomain, kBadSettings,
                               QStringLiteral("The frame rate is not a positive number."));
    if (!(d->length > 0))
        return Host::makeError(kDomain, kBadSettings,
                               QStringLiteral("The output length is not a positive number."));
    if (d->outputPath.isEmpty())
        return Host::makeError(kDomain, kBadSettings, QStringLiteral("The output path is empty."));
    if (d->started.exchange(true))
        return Host::makeError(kDomain, kBadSettings,
                               QStringLiteral("The renderer has already been started."));
    // A pause() or cancel() from before the start is dropped here.
    d->paused = false;
    d->canceled = false;
    // Detached: the thread owns its state, so nothing joins it, and a renderer
    // released in its finish report does not wait for the thread it runs on.
    std::thread([run = RenderRun(d)]() mutable { run.run(); }).detach();
    return {};
}

void Lumivane::pause()
{
    d->paused = true;
}

void Lumivane::resume()
{
    d->paused = false;
    d->wake.notify_all();
}

void Lumivane::cancel()
{
    d->canceled = true;
    d->wake.notify_all();
}

QString Lumivane::tempFilePath() const
{
    std::lock_guard lock(d->infoMutex);
    return d->tempPath;
}

bool Lumivane::didFail() const
{
    return d->hasFailed();
}

Host::Error Lumivane::lastError() const
{
    std::lock_guard lock(d->infoMutex);
    return d->error;
}

void Lumivane::setMusicFinishDelayMs(int milliseconds)
{
    d->musicFinishDelayMs = std::max(0, milliseconds);
}

void Lumivane::setMusicTimeLimitSeconds(double seconds)
{
    d->musicTimeLimitSeconds = seconds;
}

namespace {

void applyTime(HXMenuElementBase& element, const MenuElementTimeParam& time)
{
    element.setDStart(time.start);
    element.setDDuration(time.duration);
    element.setDFadeInDuration(time.fadeIn);
    element.setDFadeOutDuration(time.fadeOut);
}

} // namespace

// Elements are drawn in the order they were added, so a later one covers an earlier one. Add them
// before start(): the render thread walks the list without a lock.
void Lumivane::addVideoElement(const QString& path, const QRectF& area, const QImage& mask, float opacity,
                               const MenuElementTimeParam& time)
{
    auto element = std::make_unique<HXQTMenuElement>(path, HXMenuElementBase::Video);
    element->setFrame(area);
    element->setOpcatiy(opacity);
    element->setMaskImage(mask);
    applyTime(*element, time);
    d->elements.push_back(std::move(element));
}

void Lumivane::addImageElement(const QString& path, const QRectF& area, const QImage& mask, float opacity,
                               const MenuElementTimeParam& time)
{
    auto element = std::make_unique<HXQTMenuElement>(path, HXMenuElementBase::Picture);
    element->setFrame(area);
    element->setOpcatiy(opacity);
    element->setMaskImage(mask);
    applyTime(*element, time);
    d->elements.push_back(std::move(element));
}

void Lumivane::addTextElement(const QString& text, const QRectF& area, float xRatio, float yRatio,
                              float opacity, const MenuElementTimeParam& time,
                              const TextAttributes& attributes)
{
    auto element = std::make_unique<HXTextMenuElement>(text, attributes);
    element->setFrame(area);
    element->setOpcatiy(opacity);
    applyTime(*element, time);
    // Laid out again now that the frame is known.
    element->setTitle(text, attributes, xRatio, yRatio);
    d->elements.push_back(std::move(element));
}

} // namespace Lumivane
