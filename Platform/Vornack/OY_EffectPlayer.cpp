/*
 * Turns calls from the interface into work for a main engine, which plays the edited item, and for
 * an optional second engine, which follows it and decodes the pictures without the edits. An edit
 * writes straight into the item the engine holds and then restarts decoding at the current
 * position, so an item must be set beforehand. Volume, silence and fades go into a mutex-guarded
 * block that the sound thread reads, so they take effect without a restart. Play events come back
 * as engine signals and reach the delegates through the event loop, while load results arrive on
 * other threads.
 */
#include "Vornack/OY_EffectPlayer.h"

#include "Vornack/HighLevelSubWindow.h"
#include "Vornack/OY_PlayerCoverView.h"

#include "PlaybackEngine.h"
#include "PlayerSurface.h"

#include "Tessarine/PreviewPipeline.h"

#include "Pelliform/HXMediaFileInfo.h"
#include "Pelliform/MediaRecords.h"

#include "Host/DispatchQueue.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <QFileInfo>
#include <QFont>
#include <QList>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <mutex>

using Tessarine::PreviewPipeline;

namespace {

// Live players, for the overlay's refresh. Main thread.
QList<QPointer<OY_EffectPlayer>>& livePlayers()
{
    // The entries are QPointers, so one whose player is gone reads as null instead of dangling.
    // init() appends to the list and the destructor removes from it.
    static QList<QPointer<OY_EffectPlayer>> players;
    return players;
}

// A rectangle of a view's y-up coordinates as a child widget's geometry.
QRect childGeometry(const QRectF& rect, const QWidget* view)
{
    // The view's height is read at the call, so the view must have its size by then.
    // toAlignedRect() moves fractional edges outward: x from 0.5 to 10.5 becomes 0 to 11, and no
    // part of the area is lost.
    const QRectF flipped = Host::flipRect(rect, view->height());
    return flipped.toAlignedRect();
}

} // namespace

// Shared by the player and the threads that report a load. Those hold it by shared_ptr, so it can
// outlive the player; the guarded delegate pointer tells them whether anyone still listens.
struct OY_EffectPlayer::LoadTarget
{
    std::mutex mutex;
    OY_PlayerLoadDelegate* delegate = nullptr;
    OY_EffectPlayer* player = nullptr;

    // The delegate is called with the mutex held, so setLoadDelegate(nullptr) returns only after a
    // running callback has ended. For the same reason the callback must not call setLoadDelegate()
    // itself, as one thread cannot lock a std::mutex twice. An empty error means that the load
    // succeeded.
    void report(const QString& error)
    {
        std::lock_guard lock(mutex);
        if (delegate)
            delegate->playerDidLoadFile(player, error);
    }
};

// What the sound thread reads to shape the sound; guarded by its mutex.
struct OY_EffectPlayer::Fades
{
    std::mutex mutex;
    // 1 leaves the samples as they are; setVolume() keeps the value between 0 and 2.
    double gain = 1;
    // Kept apart from the gain, so the former volume is back when the silence ends.
    bool silent = false;
    // Seconds of the media file, not of the trimmed time line. A length of 0 switches that fade
    // off.
    double inStart = 0, inLength = 0, outStart = 0, outLength = 0;
    bool trimmed = false;
    std::shared_ptr<const Pelliform::OY_MediaItem> item; // a copy, for the time lines

    // The gain at a moment of the media file.
    static double fade(double t, double inStart, double inLength, double outStart, double outLength)
    {
        // The two ramps multiply, so overlapping fades combine; the gain is 0 before a fade-in
        // starts and after a fade-out ends. A fade-in from 10 over 4 gives (11 - 10) / 4 = 0.25 at
        // t = 11, and a fade-out from 50 over 10 gives (60 - 55) / 10 = 0.5 at t = 55.
        double g = 1;
        if (inLength > 0)
            g *= std::clamp((t - inStart) / inLength, 0.0, 1.0);
        if (outLength > 0)
            g *= std::clamp((outStart + outLength - t) / outLength, 0.0, 1.0);
        return g;
    }

    // Scales one block in place. The lock is held for the whole block, so a change made on the
    // main thread applies from the next block on and never splits one.
    void shape(Vornack::Sound& sound)
    {
        std::lock_guard lock(mutex);
        const double base = silent ? 0 : gain;
        const bool fading = inLength > 0 || outLength > 0;
        if (!fading && base == 1)
            return;
        // Fades are given in file time while a trimmed run counts on the shortened line, so the
        // start of the block is mapped back. The samples after it are counted on evenly from
        // there, without a mapping of their own.
        const double mediaStart =
            trimmed && item ? PreviewPipeline::mediaSecondsAt(*item, sound.seconds) : sound.seconds;
        // Samples are interleaved: 960 values of 2 channels are 480 frames. Testing the channels
        // first avoids a division by zero.
        const size_t frames = sound.channels > 0 ? sound.samples.size() / size_t(sound.channels) : 0;
        for (size_t i = 0; i < frames; ++i) {
            // Worked out once per frame and used for all its channels, which keeps their balance.
            // A base of 0 skips the fade, as the product would stay 0.
            double g = base;
            if (fading && g != 0)
                g *= fade(mediaStart + double(i) / sound.sampleRate, inStart, inLength, outStart, outLength);
            for (int c = 0; c < sound.channels; ++c)
                sound.samples[i * size_t(sound.channels) + size_t(c)] *= float(g);
        }
    }
};

OY_EffectPlayer::OY_EffectPlayer(const QRectF& effectRect, QWidget* effectView, const QRectF& sourceRect,
                                 QWidget* sourceView, QObject* parent)
    : QObject(parent)
{
    init(effectRect, effectView, sourceRect, sourceView);
}

OY_EffectPlayer::OY_EffectPlayer(const QRectF& effectRect, QWidget* effectView, bool forPlay, QObject* parent)
    : QObject(parent)
{
    // Without a source view init() builds no second engine, which is why the uses of
    // m_sourceEngine elsewhere test it for null.
    init(effectRect, effectView, {}, nullptr);
}

void OY_EffectPlayer::init(const QRectF& effectRect, QWidget* effectView, const QRectF& sourceRect,
                           QWidget* sourceView)
{
    m_fades = std::make_shared<Fades>();
    m_loadTarget = std::make_shared<LoadTarget>();
    m_loadTarget->player = this;
    m_engine = std::make_unique<Vornack::PlaybackEngine>();
    std::weak_ptr<Fades> fades = m_fades;
    // The shaper holds only a weak reference, so the engine does not keep the block alive. Once
    // the block is gone the sound passes unchanged.
    m_engine->setShaper([fades](Vornack::Sound& sound) {
        if (auto f = fades.lock())
            f->shape(sound);
    });
    if (effectView) {
        m_surface = new Vornack::PlayerSurface(effectView);
        m_surface->setGeometry(childGeometry(effectRect, effectView));
        m_surface->show();
        m_engine->setBox(m_surface->pixelBox());
        connect(m_surface, &Vornack::PlayerSurface::resized, this, [this] {
            // Resize events also come without a new size (a grab of a hidden
            // view sends one each time): only a new size starts a new run.
            if (m_surface->pixelBox() == m_engine->box())
                return;
            m_engine->setBox(m_surface->pixelBox());
            // During play the new box is only stored for the next run; otherwise the standing
            // picture is decoded again for it.
            if (!isPlay())
                m_engine->refresh();
        });
    } else {
        // Without a view there is nowhere to show pictures, so only the sound is decoded.
        m_engine->setDecode(false, true);
    }
    if (sourceView) {
        m_sourceSurface = new Vornack::PlayerSurface(sourceView);
        m_sourceSurface->setObjectName(QStringLiteral("sourcePlayerView"));
        m_sourceSurface->setGeometry(childGeometry(sourceRect, sourceView));
        m_sourceSurface->show();
        // Shows the item without its edits and takes its time from the main engine. It decodes no
        // sound, which would otherwise be heard twice.
        m_sourceEngine = std::make_unique<Vornack::PlaybackEngine>();
        m_sourceEngine->setEdited(false);
        m_sourceEngine->follow(m_engine.get());
        m_sourceEngine->setDecode(true, false);
        m_sourceEngine->setBox(m_sourceSurface->pixelBox());
        connect(m_sourceEngine.get(), &Vornack::PlaybackEngine::pictureChanged, this,
                [this] { m_sourceSurface->setPicture(m_sourceEngine->picture()); });
    }

    connect(m_engine.get(), &Vornack::PlaybackEngine::pictureChanged, this, [this] {
        if (m_surface)
            m_surface->setPicture(m_engine->picture());
        // While not playing, every new picture moves the source to the same position, so both
        // views show one moment. During play the source follows the main engine's clock by itself.
        if (!isPlay())
            followSource();
    });
    connect(m_engine.get(), &Vornack::PlaybackEngine::started, this,
            [this] { report(&OY_PlayerDelegate::playerDidStartPlay); });
    connect(m_engine.get(), &Vornack::PlaybackEngine::progressed, this,
            [this] { report(&OY_PlayerDelegate::playerDidChangedProgress); });
    // A follower does not finish at the end of its media but waits for its leader, so the source
    // engine has to be stopped here.
    connect(m_engine.get(), &Vornack::PlaybackEngine::stopped, this, [this](const QString&) {
        if (m_sourceEngine)
            m_sourceEngine->stop();
        report(&OY_PlayerDelegate::playerDidStop);
    });
    livePlayers().append(this);
}

OY_EffectPlayer::~OY_EffectPlayer()
{
    // Comes first: it waits for a load callback in progress and keeps later ones from reaching an
    // object that is being destroyed.
    setLoadDelegate(nullptr);
    // The list entry still compares equal to this here; QObject's destructor, which clears it,
    // runs later.
    livePlayers().removeAll(this);
    // The follower goes before its leader, because its clock asks the leader for the time.
    m_sourceEngine.reset();
    m_engine.reset();
    // The parent view may have deleted the surfaces already. The pointers are then null, and
    // deleting null does nothing.
    delete m_surface.data();
    delete m_sourceSurface.data();
}

void OY_EffectPlayer::report(void (OY_PlayerDelegate::*call)(OY_EffectPlayer*))
{
    // Queued, so a delegate runs after the engine has finished its current step and may call back
    // into the player. Qt drops the call if the player is destroyed first. The delegates are read
    // on delivery, so one that was replaced in the meantime is not called.
    QMetaObject::invokeMethod(
        this,
        [this, call] {
            if (m_delegate)
                (m_delegate->*call)(this);
            // An object set as both delegates hears of the event once.
            if (m_effectDelegate && m_effectDelegate != m_delegate)
                (m_effectDelegate->*call)(this);
        },
        Qt::QueuedConnection);
}

void OY_EffectPlayer::setLoadDelegate(OY_PlayerLoadDelegate* delegate)
{
    std::lock_guard lock(m_loadTarget->mutex);
    m_loadTarget->delegate = delegate;
}

void OY_EffectPlayer::setMediaItem(const Pelliform::OY_MediaItemRef& item)
{
    setMediaItem(item, false);
}

void OY_EffectPlayer::setMediaItem(const Pelliform::OY_MediaItemRef& item, bool)
{
    // Ends the current run and rewinds to 0, so no frame of the former item turns up during the
    // steps below.
    m_engine->setItem(item);
    if (m_sourceEngine)
        m_sourceEngine->setItem(item);
    {
        std::lock_guard lock(m_fades->mutex);
        // A copy, because edits on the main thread would otherwise race with the sound thread.
        // updateTrimsInfo() renews it when the trims change.
        m_fades->item = item ? item->clone() : nullptr;
    }
    if (m_surface)
        m_surface->setPicture({});
    updateCover();
    if (!item)
        return;
    std::shared_ptr<LoadTarget> target = m_loadTarget;
    // Has to precede the seek: the run started there takes the report with it and clears it, so
    // one load is reported once and not again at every later seek. The lambda keeps the target
    // alive, not the player.
    m_engine->setLoadReport([target](bool, const QString& error) { target->report(error); });
    // The engine is stopped at this point, so this run only brings up the first picture.
    m_engine->seek(0);
}

Pelliform::OY_MediaItemRef OY_EffectPlayer::mediaItem() const
{
    return m_engine->item();
}

// Takes the first program of the file. A failure still clears the former item and is then reported
// to the load delegate; on success the report comes from the run that setMediaItem() starts.
void OY_EffectPlayer::setPlayFilePath(const QString& path)
{
    QString error;
    const Pelliform::HXFileInfoRef file = Pelliform::HXMediaFileInfo::probeFile(path, &error);
    Pelliform::OY_MediaItemRef item;
    if (file && !file->programInfos.isEmpty())
        item = Pelliform::OY_MediaItem::initMediaItemWithProgramInfo(file->programInfos.first(), file);
    if (!item) {
        setMediaItem(nullptr);
        if (error.isEmpty())
            error = QStringLiteral("%1 holds no media").arg(path);
        reportLoadLater([error] { return error; });
        return;
    }
    setMediaItem(item);
}

void OY_EffectPlayer::reportLoadLater(std::function<QString()> load)
{
    // Off the main thread, as a load of a readable file is.
    static Host::DispatchQueue reports(QStringLiteral("player load"));
    std::shared_ptr<LoadTarget> target = m_loadTarget;
    // load() is evaluated before report() takes the mutex, so slow file access does not hold up
    // setLoadDelegate().
    reports.async([target, load = std::move(load)] { target->report(load()); });
}

void OY_EffectPlayer::prepareForSetPlayFile()
{
    m_engine->stop();
}

void OY_EffectPlayer::setDecodeVideo(bool video, bool audio)
{
    // Pictures are decoded only while a surface exists. The engine merely stores the choice, which
    // counts from the next run on.
    m_engine->setDecode(video && m_surface, audio);
}

void OY_EffectPlayer::updateTrimsInfo()
{
    {
        // The lock ends with this block, before refresh() stops the sound output, whose shaper
        // needs the same mutex.
        std::lock_guard lock(m_fades->mutex);
        if (auto item = m_engine->item())
            m_fades->item = item->clone();
    }
    m_engine->refresh();
}

void OY_EffectPlayer::play()
{
    // False means that there is no item or that its files cannot be read; the source then stays as
    // it is.
    if (!m_engine->play())
        return;
    if (m_sourceEngine) {
        // Seeks first, so the source starts from the main engine's position and not from its own
        // last one.
        m_sourceEngine->seek(m_engine->position());
        m_sourceEngine->play();
    }
}

void OY_EffectPlayer::pause()
{
    m_engine->pause();
    if (m_sourceEngine)
        m_sourceEngine->pause();
    // The source then shows the very frame of the position, as while stopped.
    followSource();
}

void OY_EffectPlayer::resume()
{
    m_engine->resume();
    if (m_sourceEngine)
        m_sourceEngine->resume();
}

void OY_EffectPlayer::stop()
{
    // The source engine is stopped by the handler of stopped() in init().
    m_engine->stop();
}

bool OY_EffectPlayer::isPlay() const
{
    return m_engine->state() == Vornack::PlaybackEngine::State::Playing;
}

bool OY_EffectPlayer::isPause() const
{
    return m_engine->state() == Vornack::PlaybackEngine::State::Paused;
}

bool OY_EffectPlayer::isStop() const
{
    return m_engine->state() == Vornack::PlaybackEngine::State::Stopped;
}

void OY_EffectPlayer::setSeeking(bool seeking)
{
    // Ignoring a repeated value protects m_resumeAfterSeeking: a second true would find the player
    // paused and forget that it had been playing.
    if (seeking == m_seeking)
        return;
    m_seeking = seeking;
    if (seeking) {
        m_resumeAfterSeeking = isPlay();
        pause();
    } else if (m_resumeAfterSeeking) {
        m_resumeAfterSeeking = false;
        resume();
    }
}

void OY_EffectPlayer::seekRealPlayTime(double seconds)
{
    const auto item = m_engine->item();
    if (!item)
        return;
    // The engine's position lies on the trimmed line in trims mode and on the file's line
    // otherwise. Real time is file time, so it is converted only in trims mode.
    m_engine->seek(m_engine->trimmed() ? PreviewPipeline::virtualSecondsAt(*item, seconds) : seconds);
}

double OY_EffectPlayer::realProgressTime() const
{
    const auto item = m_engine->item();
    const double at = m_engine->position();
    // The reverse of seekRealPlayTime(), again converting only in trims mode.
    return item && m_engine->trimmed() ? PreviewPipeline::mediaSecondsAt(*item, at) : at;
}

void OY_EffectPlayer::seekVirtualPlayTime(double seconds)
{
    const auto item = m_engine->item();
    if (!item)
        return;
    // The counterpart for times of the trimmed line: they fit a trimmed engine as they are and are
    // converted when it runs on the file's line.
    m_engine->seek(m_engine->trimmed() ? seconds : PreviewPipeline::mediaSecondsAt(*item, seconds));
}

double OY_EffectPlayer::virtualProgressTime() const
{
    const auto item = m_engine->item();
    const double at = m_engine->position();
    return item && !m_engine->trimmed() ? PreviewPipeline::virtualSecondsAt(*item, at) : at;
}

double OY_EffectPlayer::length() const
{
    const auto item = m_engine->item();
    return item ? item->length() : 0;
}

double OY_EffectPlayer::virtualLength() const
{
    const auto item = m_engine->item();
    return item ? item->virtualLength() : 0;
}

void OY_EffectPlayer::forward()
{
    // Steps by one frame, 0.04 s as long as no run has told its frame rate. The engine limits the
    // result to the item's length.
    if (!isPlay())
        m_engine->seek(m_engine->position() + m_engine->frameDuration());
}

void OY_EffectPlayer::backwark()
{
    // At 0.02 with frames of 0.04 the difference would be negative, so the step ends at 0.
    if (!isPlay())
        m_engine->seek(std::max(0.0, m_engine->position() - m_engine->frameDuration()));
}

void OY_EffectPlayer::setVolume(int32_t volume)
{
    std::lock_guard lock(m_fades->mutex);
    // Percent become a factor: 150 gives 1.5, and 250 is cut to 200 and gives 2.0.
    m_fades->gain = std::clamp(volume, 0, 200) / 100.0;
}

void OY_EffectPlayer::setRepeatPlayMode(bool repeat)
{
    m_engine->setRepeat(repeat);
}

void OY_EffectPlayer::setSilentMode(bool silent)
{
    std::lock_guard lock(m_fades->mutex);
    m_fades->silent = silent;
}

void OY_EffectPlayer::setTrimsPlayMode(bool trims)
{
    // The engine keeps the same moment of the media and restarts a run it has. The new run's sound
    // starts from a later timer tick, so it already finds the flag that is set below.
    m_engine->setTrimmed(trims);
    if (m_sourceEngine)
        m_sourceEngine->setTrimmed(trims);
    std::lock_guard lock(m_fades->mutex);
    m_fades->trimmed = trims;
}

bool OY_EffectPlayer::trimsPlayMode() const
{
    return m_engine->trimmed();
}

void OY_EffectPlayer::setRepeatPlayInStartTime(double start, double length)
{
    // The engine takes a negative start as no range at all, hence the 0. A length of 0 or less
    // plays to the end of the item.
    m_engine->setRange(std::max(0.0, start), length);
    m_engine->setRepeat(true);
}

void OY_EffectPlayer::setFadeInStartTime(double fadeInStart, double fadeInLength, double fadeOutStart,
                                         double fadeOutLength)
{
    const auto item = m_engine->item();
    // Without an item of known length only the lower bound is applied, so the fades should be set
    // after the media item.
    const double file = item && item->length() > 0 ? item->length() : 0;
    // Clamped to the file: a fade never reaches before its start or past its end.
    const auto clampToFile = [file](double& start, double& length) {
        // Written as a negation so that a NaN length switches the fade off as well.
        if (!(length > 0)) {
            length = 0;
            return;
        }
        start = std::max(0.0, start);
        if (file > 0) {
            start = std::min(start, file);
            // In a file of 60 s a fade from 55 over 10 is cut to a length of 5; one from 70 moves
            // to 60, gets length 0 and is off.
            length = std::min(length, file - start);
        }
    };
    clampToFile(fadeInStart, fadeInLength);
    clampToFile(fadeOutStart, fadeOutLength);
    // Locked once for all four values, so the sound thread never sees a mixture of old and new
    // ones.
    std::lock_guard lock(m_fades->mutex);
    m_fades->inStart = fadeInStart;
    m_fades->inLength = fadeInLength;
    m_fades->outStart = fadeOutStart;
    m_fades->outLength = fadeOutLength;
}

QWidget* OY_EffectPlayer::effectPlayerView() const
{
    return m_surface;
}

Host::tagRECT OY_EffectPlayer::getImageDisplayRegion(int which) const
{
    // 1 selects the source view, any other value the effect view.
    const Vornack::PlayerSurface* surface = which == 1 ? m_sourceSurface.data() : m_surface.data();
    if (!surface)
        return {};
    const QRect r = surface->displayRect();
    if (r.isEmpty())
        return {};
    // QRect::right() is left + width - 1, so the sums are used to get exclusive edges: left 10 and
    // width 100 give 110.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void OY_EffectPlayer::setEffectPlayerCoverView(OY_PlayerCoverView* cover)
{
    m_cover = cover;
    updateCover();
}

void OY_EffectPlayer::updateCover()
{
    if (!m_cover)
        return;
    const auto item = m_engine->item();
    // The cover is shown when there is no picture: the item has no video, or its video is switched
    // off.
    const bool show = item && (!item->hasVideo() || item->encodeParam()->bVideoDisable);
    m_cover->bShouldDisplay_ = show;
    m_cover->mediaItem_ = item;
    if (show && m_surface && m_surface->parentWidget()) {
        // setParent() hides a widget that changes its parent, so setVisible() must come last.
        // raise() puts the cover above the surface, whose parent and geometry it shares.
        m_cover->setParent(m_surface->parentWidget());
        m_cover->setGeometry(m_surface->geometry());
        m_cover->raise();
    }
    m_cover->setVisible(show);
}

void OY_EffectPlayer::setSubtitleTracks(Tessarine::SubtitleTrackFor tracks)
{
    m_engine->setSubtitleTracks(std::move(tracks));
    m_engine->refresh();
}

QString OY_EffectPlayer::subtitleNotice() const
{
    return m_engine->subtitleNotice();
}

QSize OY_EffectPlayer::shownPictureSize() const
{
    const auto item = m_engine->item();
    if (!item || !item->hasVideo())
        return {};
    const QSize running = m_engine->shownPictureSize();
    // Before a run has opened (or after an edit restarted it) the pipeline
    // measures it from the media.
    return running.isEmpty() ? PreviewPipeline::shownPictureSize(*item) : running;
}

// Opens a pipeline of its own, apart from the engine's run, and blocks the caller until the
// picture is written.
bool OY_EffectPlayer::snapToFile(const QString& path, int format)
{
    const auto item = m_engine->item();
    if (!item || !item->hasVideo())
        return false;
    // Rendered now at the position, whatever the screen shows yet.
    PreviewPipeline::Options options;
    options.trimmed = m_engine->trimmed();
    options.startSeconds = m_engine->position();
    options.audio = false;
    options.subtitles = m_engine->subtitleTracks();
    auto opened = PreviewPipeline::open(*item, options);
    if (!opened)
        return false;
    QImage picture;
    Tessarine::ConvertControl control;
    // The run ends by the cancel below once the first picture is in.
    (void)opened.value()->run(control, [&](AVFrame* frame, bool isVideo, double) -> Host::Result<void> {
        // Further frames may arrive before the cancel takes hold; the null test keeps the first.
        // The QImage only wraps the frame's memory, so copy() is needed to use the picture after
        // the callback.
        if (isVideo && picture.isNull()) {
            picture = QImage(frame->data[0], frame->width, frame->height, frame->linesize[0], QImage::Format_RGB32)
                          .copy();
            control.cancel();
        }
        return {};
    });
    // The run was cancelled on purpose, so its result says little; having a picture is what counts
    // as success.
    if (picture.isNull())
        return false;
    return picture.save(path, format == 0 ? "PNG" : "JPG");
}

void OY_EffectPlayer::followSource()
{
    // If the source is not playing, the seek makes it show the single picture of that position.
    if (m_sourceEngine && m_engine->item())
        m_sourceEngine->seek(m_engine->position());
}

void OY_EffectPlayer::reFresh()
{
    m_engine->refresh();
}

// ---- edits --------------------------------------------------------------------

namespace {

int quarterTurnsOf(int32_t degrees)
{
    // The second modulo brings negative angles into 0 to 3: -90 gives -1, then 3, and 450 gives 5,
    // then 1. Angles between quarter turns are cut toward zero, so 100 counts as 1.
    return ((degrees / 90) % 4 + 4) % 4;
}

// Copies a text into a zero-terminated UTF-32 field, cut to fit.
template <size_t N> void writeField(char32_t (&field)[N], const QString& text)
{
    const QList<uint> code = text.toUcs4();
    // Counted in code points, with one place kept for the zero: a field of 4 takes the first 3 of
    // 5.
    const size_t n = std::min(size_t(code.size()), N - 1);
    for (size_t i = 0; i < n; ++i)
        field[i] = char32_t(code[qsizetype(i)]);
    field[n] = 0;
}

Pelliform::tagFRECT toFloatRect(const Host::tagRECT& r)
{
    return {float(r.left), float(r.top), float(r.right), float(r.bottom)};
}

// The lower right corner: a quarter of the width, an eighth of the height.
Pelliform::tagFRECT defaultWatermarkPlace(const Pelliform::OY_MediaItem& item)
{
    const int w = std::max(item.videoInfo()->width, 0);
    const int h = std::max(item.videoInfo()->height, 0);
    // The margin comes from the width and is used below the rectangle too. For 1920 x 1080 it is
    // 96, and the result is 1344, 849, 1824, 984.
    const int margin = w / 20;
    return toFloatRect({w - margin - w / 4, h - margin - h / 8, w - margin, h - margin});
}

// A fresh item's look of the watermark and the subtitles.
const Pelliform::tagMediaInfo& editDefaults()
{
    // Built at the first use and then shared by both reset methods.
    static const std::unique_ptr<Pelliform::tagMediaInfo> defaults = [] {
        auto info = std::make_unique<Pelliform::tagMediaInfo>();
        info->resetEditDefaults();
        return info;
    }();
    return *defaults;
}

} // namespace

Pelliform::OY_MediaItem* OY_EffectPlayer::editedItem() const
{
    // The live item, not a copy, so the setters change it in place. The engine's reference keeps
    // the pointer valid until another item is set. Without an item it is null, and the setters
    // below then do nothing.
    return m_engine->item().get();
}

void OY_EffectPlayer::edited()
{
    // A run decodes a copy taken at its start, so an edit shows only through a new run. It must be
    // called after the fields are written, or the run would copy the old values.
    m_engine->refresh();
}

void OY_EffectPlayer::setCropRect(const Host::tagRECT& rect)
{
    if (Pelliform::OY_MediaItem* item = editedItem()) {
        *item->cropRect() = rect;
        edited();
    }
}

void OY_EffectPlayer::setDisplayResizeMethod(int32_t method)
{
    if (Pelliform::OY_MediaItem* item = editedItem()) {
        item->setImageResizeModel(method);
        edited();
    }
}

void OY_EffectPlayer::rotateLeft()
{
    if (Pelliform::OY_MediaItem* item = editedItem()) {
        // Three quarter turns to the right are one to the left: 0 becomes 270, and -90, read as 3,
        // becomes 180.
        item->rotation()->nFlipAngle = (quarterTurnsOf(item->rotation()->nFlipAngle) + 3) % 4 * 90;
        edited();
    }
}

void OY_EffectPlayer::rotateRight()
{
    if (Pelliform::OY_MediaItem* item = editedItem()) {
        // 270 becomes 0, so the stored angle is one of 0, 90, 180 and 270.
        item->rotation()->nFlipAngle = (quarterTurnsOf(item->rotation()->nFlipAngle) + 1) % 4 * 90;
        edited();
    }
}

// The record flips before it turns: on a picture shown a quarter turned, a
// flip across the screen is the other flip of the record.
void OY_EffectPlayer::flipHorizontal()
{
    if (Pelliform::OY_MediaItem* item = editedItem()) {
        // At 0 or 180 degrees bit 1 is toggled, at 90 or 270 bit 2. With XOR a second call at the
        // same angle undoes the first.
        item->rotation()->dwFlipFlag ^= quarterTurnsOf(item->rotation()->nFlipAngle) % 2 ? 2u : 1u;
        edited();
    }
}

void OY_EffectPlayer::flipVertical()
{
    if (Pelliform::OY_MediaItem* item = editedItem()) {
        // The bits are swapped against flipHorizontal(): 2 for an upright picture, 1 for one
        // turned by a quarter.
        item->rotation()->dwFlipFlag ^= quarterTurnsOf(item->rotation()->nFlipAngle) % 2 ? 1u : 2u;
        edited();
    }
}

void OY_EffectPlayer::setBrightness(int32_t brightness)
{
    if (Pelliform::OY_MediaItem* item = editedItem()) {
        // Values out of range are cut, not refused: 150 is stored as 100. Contrast and saturation
        // are treated alike.
        item->effect()->nBrightness = std::clamp(brightness, -100, 100);
        edited();
    }
}

void OY_EffectPlayer::setContrast(int32_t contrast)
{
    if (Pelliform::OY_MediaItem* item = editedItem()) {
        item->effect()->nContrast = std::clamp(contrast, -100, 100);
        edited();
    }
}

void OY_EffectPlayer::setSaturation(int32_t saturation)
{
    if (Pelliform::OY_MediaItem* item = editedItem()) {
        item->effect()->nSaturation = std::clamp(saturation, -100, 100);
        edited();
    }
}

void OY_EffectPlayer::setDeintelaceStyle(int32_t style)
{
    if (Pelliform::OY_MediaItem* item = editedItem()) {
        item->effect()->nDeinterlace = std::clamp(style, 0, 4);
        edited();
    }
}

void OY_EffectPlayer::setVideoEnchance(bool enhance)
{
    if (Pelliform::OY_MediaItem* item = editedItem()) {
        item->effect()->bAutoEnhance = enhance ? 1 : 0;
        edited();
    }
}

void OY_EffectPlayer::setVideoEffectGUID(const char32_t* guid)
{
    if (Pelliform::OY_MediaItem* item = editedItem()) {
        // A null pointer stores an empty text and so clears the former one.
        writeField(item->effect()->szEffectGuid, guid ? QString::fromUcs4(guid) : QString());
        edited();
    }
}

void OY_EffectPlayer::setEffectVolume(int32_t volume)
{
    if (Pelliform::OY_MediaItem* item = editedItem()) {
        // Stored in the item and therefore in need of a new run, unlike setVolume(), which scales
        // the sound on its way out.
        item->effect()->nVolume = std::clamp(volume, 0, 200);
        edited();
    }
}

void OY_EffectPlayer::setWatermarkType(int32_t type)
{
    Pelliform::OY_MediaItem* item = editedItem();
    if (!item)
        return;
    // 1 stands for the image and 2 for the text. Any other value switches the watermark off but
    // leaves its kind and place as they were.
    item->setEnableWatermark(type == 1 || type == 2);
    if (type == 1 || type == 2) {
        item->setUseImageWatermark(type == 1);
        const Pelliform::tagFRECT& r = *item->watermarkRect();
        // A usable place is kept, so switching the type does not move the watermark. The negated
        // test also catches reversed edges and NaN.
        if (!(r.right > r.left && r.bottom > r.top))
            *item->watermarkRect() = defaultWatermarkPlace(*item);
    }
    edited();
}

bool OY_EffectPlayer::setWatermarkImagePath(const QString& path)
{
    Pelliform::OY_MediaItem* item = editedItem();
    if (!item || !item->setWatermarkImagePath(path))
        return false;
    edited();
    return true;
}

void OY_EffectPlayer::setTextContent(const QString& text)
{
    if (Pelliform::OY_MediaItem* item = editedItem()) {
        item->setWatermarkText(text);
        edited();
    }
}

void OY_EffectPlayer::setTextFont(const QFont& font)
{
    if (Pelliform::OY_MediaItem* item = editedItem()) {
        // Only the family is taken from the font; the size has a setter of its own.
        item->setWatermarkTextFontName(font.family());
        edited();
    }
}

void OY_EffectPlayer::setTextFontSize(int32_t points)
{
    // Tested before the cast, which would turn -1 into 4294967295.
    if (Pelliform::OY_MediaItem* item = editedItem(); item && points > 0) {
        item->setWatermarkTextFontSize(uint32_t(points));
        edited();
    }
}

void OY_EffectPlayer::setTextFontColor(const QColor& color)
{
    if (Pelliform::OY_MediaItem* item = editedItem(); item && color.isValid()) {
        item->setWatermarkTextColor(color);
        edited();
    }
}

void OY_EffectPlayer::setWatermarkOpacity(int32_t opacity)
{
    if (Pelliform::OY_MediaItem* item = editedItem()) {
        item->setWatermarkOpacity(opacity);
        edited();
    }
}

Host::tagRECT OY_EffectPlayer::rcWatermarkRealRect() const
{
    const Pelliform::OY_MediaItem* item = editedItem();
    if (!item)
        return {};
    const Pelliform::tagFRECT& r = *item->watermarkRect();
    // Rounds to the nearest whole number, halves away from zero: 12.5 becomes 13.
    return {int32_t(std::lround(r.left)), int32_t(std::lround(r.top)), int32_t(std::lround(r.right)),
            int32_t(std::lround(r.bottom))};
}

void OY_EffectPlayer::setWatermarkRect(const Host::tagRECT& rect)
{
    if (Pelliform::OY_MediaItem* item = editedItem()) {
        *item->watermarkRect() = toFloatRect(rect);
        edited();
    }
}

void OY_EffectPlayer::resetWatermark()
{
    Pelliform::OY_MediaItem* item = editedItem();
    if (!item)
        return;
    // Resets the look and the place; the text, the image and whether the watermark is on are not
    // written here.
    Pelliform::tagWatermarkEffect& block = *item->watermarkEffect();
    const Pelliform::tagWatermarkEffect& defaults = editDefaults().watermark;
    block.textItem.nFontSize = defaults.textItem.nFontSize;
    block.textItem.textColor = defaults.textItem.textColor;
    std::copy(std::begin(defaults.textItem.szFontName), std::end(defaults.textItem.szFontName),
              std::begin(block.textItem.szFontName));
    block.nOpacity = defaults.nOpacity;
    // The place depends on the size of this video, so it is computed and not copied from the
    // defaults.
    block.rcWatermark = defaultWatermarkPlace(*item);
    edited();
}

void OY_EffectPlayer::setExternalSubtitleFont(const QFont& font)
{
    if (Pelliform::OY_MediaItem* item = editedItem()) {
        item->setExternalSubtitleFontName(font.family());
        edited();
    }
}

void OY_EffectPlayer::setExternalSubtitleFontSize(int32_t points)
{
    if (Pelliform::OY_MediaItem* item = editedItem(); item && points > 0) {
        item->setExternalSubtitleFontSize(points);
        edited();
    }
}

void OY_EffectPlayer::setExternalSubtitleFontColor(const QColor& color)
{
    if (Pelliform::OY_MediaItem* item = editedItem(); item && color.isValid()) {
        item->setExternalSubtitleColor(color);
        edited();
    }
}

void OY_EffectPlayer::setExternalSubtitleVerticalPositionPercent(float fraction)
{
    if (Pelliform::OY_MediaItem* item = editedItem()) {
        item->setExternalSubtitleVerticalPosPercent(fraction);
        edited();
    }
}

void OY_EffectPlayer::setExternalSubtitleTrans(int32_t transparency)
{
    if (Pelliform::OY_MediaItem* item = editedItem()) {
        item->setExternalSubtitleTrans(transparency);
        edited();
    }
}

void OY_EffectPlayer::resetExternelSubtitle()
{
    Pelliform::OY_MediaItem* item = editedItem();
    if (!item)
        return;
    // Copied field by field, so the stream chosen with changeSubtitleStream() is not written here.
    Pelliform::tagExternalSubtitle& block = *item->externalSubtitle();
    const Pelliform::tagExternalSubtitle& defaults = editDefaults().subtitle;
    std::copy(std::begin(defaults.szFontName), std::end(defaults.szFontName), std::begin(block.szFontName));
    block.nFontSize = defaults.nFontSize;
    block.nTransparency = defaults.nTransparency;
    block.fontColor = defaults.fontColor;
    block.fVerticalPosPercent = defaults.fVerticalPosPercent;
    block.fHorizontalPosPercent = defaults.fHorizontalPosPercent;
    block.nFontStyle = defaults.nFontStyle;
    block.nOutlineWidth = defaults.nOutlineWidth;
    block.nShadowOffset = defaults.nShadowOffset;
    block.outlineColor = defaults.outlineColor;
    block.bUseCustomPos = defaults.bUseCustomPos;
    edited();
}

void OY_EffectPlayer::changeSubtitleStream(int32_t index)
{
    if (Pelliform::OY_MediaItem* item = editedItem()) {
        item->setIndexOfSelectedSubtitle(index);
        edited();
    }
}

// True says only that the path was accepted. Whether the file holds sound is found out later and
// goes to the load delegate.
bool OY_EffectPlayer::changedAudioFile(const QString& path)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile() || !file.isReadable())
        return false;
    // The pipeline reads it from the item's fixed field: a path cut to fit
    // would name another file.
    constexpr size_t kFieldLength = sizeof(Pelliform::tagMediaInfo::szReplaceAudioPath) / sizeof(char32_t);
    // Equality is refused too, because the closing zero needs a place: a field of 8 takes 7 code
    // points.
    if (size_t(path.toUcs4().size()) >= kFieldLength)
        return false;
    m_audioFile = path;
    // The path goes to the engine, which puts it into each run's copy of the item. The item itself
    // stays unchanged, so clearAudioFile() can bring its own sound back.
    m_engine->setSoundFile(path);
    m_engine->refresh();
    reportLoadLater([path] {
        QString error;
        const Pelliform::HXFileInfoRef info = Pelliform::HXMediaFileInfo::probeFile(path, &error);
        // One program with an audio stream is enough; the empty string then reports success.
        const bool hasSound = info && std::any_of(info->programInfos.begin(), info->programInfos.end(),
                                                  [](const auto& program) { return !program->audioStreamInfos.isEmpty(); });
        if (hasSound)
            return QString();
        return error.isEmpty() ? QStringLiteral("%1 holds no sound").arg(path) : error;
    });
    return true;
}

void OY_EffectPlayer::clearAudioFile()
{
    m_audioFile.clear();
    m_engine->setSoundFile(QString());
    m_engine->refresh();
}

OY_PlayerCoverView::OY_PlayerCoverView(QWidget* parent)
    : QWidget(parent)
{
    // Stays hidden until updateCover() finds that there is no picture to show.
    hide();
}

HighLevelSubWindow& HighLevelSubWindow::window()
{
    static HighLevelSubWindow window;
    return window;
}

void HighLevelSubWindow::reFresh()
{
    // Restarts each live player's run at its position, so the next pictures are drawn anew.
    for (const QPointer<OY_EffectPlayer>& player : livePlayers())
        if (player)
            player->reFresh();
}
