// Menu composition: every menu page becomes a menu movie rendered by Lumivane
// and then the page's MPEG-2 menu file; a disc without menus gets one black
// second instead.

#include "Trennic/MediaDVDCreater.h"

#include "Host/DispatchQueue.h"

#include "Trennic/MenuMediaFallback.h"
#include "Trennic/MenuPage.h"
#include "Trennic/MenuPageKeys.h"
#include "Trennic/ShellServices.h"

#include "Lumivane/BackgroundMedia.h"
#include "Lumivane/TextAttributes.h"
#include "Pelliform/OY_MediaItem.h"
#include "Quillon/OY_Logger.h"

#include <QImage>
#include <QPainter>

#include <chrono>

namespace Trennic {

using Pelliform::OY_MediaItemRef;

namespace {

// How long a cancelled render may take to report its end before the engine
// stops waiting for it (destroying the renderer then stops it silently).
constexpr auto kCancelGrace = std::chrono::seconds(10);
// The render wait wakes at least this often even when nothing signals it, so a cancel is noticed
// and the grace period is measured without a notification.
constexpr auto kPoll = std::chrono::seconds(1);

// Shown for the whole movie, no fades.
const Lumivane::MenuElementTimeParam kWholeMovie{0, 0, 0, 0};

// The menu code's own errors share one name and the code 1, so the message text alone tells one
// failure from another.
Host::Error menuError(const QString& message)
{
    return Host::makeError(QStringLiteral("Trennic"), 1, message);
}

} // namespace

// ---- pictures ----------------------------------------------------------------------------

QImage MediaDVDCreater::clipImage(const QImage& picture, const QRectF& fromRect, const QSizeF& toSize)
{
    // Draws fromRect of the picture scaled to toSize. A null picture, or a target that rounds to
    // no width or no height, gives a null image. An empty fromRect stands for the whole picture.
    const QSize size = toSize.toSize();
    if (picture.isNull() || size.isEmpty())
        return {};
    // The flip changes the top edge and leaves the size and the left edge alone. In a picture 100
    // high, a rectangle at y 10 with height 30 starts 100 - 10 - 30 = 60 below the top.
    QRectF source = fromRect;
    if (source.isNull() || source.isEmpty())
        source = QRectF(0, 0, picture.width(), picture.height());
    else // bottom-left origin to the picture's top-left one
        source.moveTop(picture.height() - fromRect.y() - fromRect.height());
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // Source mode writes the scaled pixels together with their alpha instead of blending them onto
    // the fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, size.width(), size.height()), picture, source);
    painter.end();
    return result;
}

// ---- threads -----------------------------------------------------------------------------

void MediaDVDCreater::startComposeThreadIfNeeded()
{
    {
        // Test and set are one locked step, so two callers cannot both start a thread.
        // composeMenuMovies clears the flag under the same lock once it finds no page due; a
        // caller that returns here therefore leaves behind a loop that will still look at the
        // ready marks.
        std::lock_guard lock(m_listMutex);
        if (m_bStartComposeThread)
            return;
        m_bStartComposeThread = true;
    }
    std::thread previous;
    {
        std::lock_guard lock(m_threadMutex);
        // The old handle is moved out first, because assigning to a std::thread that is still
        // joinable terminates the program. The counter rises before the thread exists, so
        // waitForMenuThreads cannot see zero while a thread is starting.
        previous = std::move(m_composeThread);
        ++m_menuThreadsRunning;
        m_composeThread = std::thread([this] { composeMenuMovies(); });
    }
    // The previous thread has given up the running flag and is returning.
    if (previous.joinable())
        previous.join();
}

// Same hand-over as for the compose thread, but without a running flag: a call starts a new thread
// and then waits for the previous one. The join happens outside m_threadMutex because an ending
// thread needs that mutex in menuThreadEnded; joining with it held would deadlock.
void MediaDVDCreater::startBlankMenuThread()
{
    std::thread previous;
    {
        std::lock_guard lock(m_threadMutex);
        previous = std::move(m_blankMenuThread);
        ++m_menuThreadsRunning;
        m_blankMenuThread = std::thread([this] { createEmptyMenu(); });
    }
    if (previous.joinable())
        previous.join();
}

// Last step of both thread bodies. The count changes under the mutex that waitForMenuThreads tests
// it with, so the wake-up cannot be lost. A body that returned without this call would leave the
// count above zero for good.
void MediaDVDCreater::menuThreadEnded()
{
    std::lock_guard lock(m_threadMutex);
    --m_menuThreadsRunning;
    m_threadsChanged.notify_all();
}

// True once no menu thread is counted as running, false when the time runs out. A negative timeout
// becomes 0 and just tests the count. Nothing is cancelled or joined here, and a thread may still
// be returning when the answer is true; stopMenuThreads does the joining.
bool MediaDVDCreater::waitForMenuThreads(int timeoutMs)
{
    std::unique_lock lock(m_threadMutex);
    return m_threadsChanged.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                     [this] { return m_menuThreadsRunning == 0; });
}

// The cancel comes first, otherwise the joins could last as long as a whole render. The handles
// are moved out under the lock and joined without it, since the ending threads need the mutex.
// Must not run on a menu thread, which would then join itself. A repeated call finds nothing
// joinable.
void MediaDVDCreater::stopMenuThreads()
{
    cancelCreateMenu();
    std::thread compose;
    std::thread blank;
    {
        std::lock_guard lock(m_threadMutex);
        compose = std::move(m_composeThread);
        blank = std::move(m_blankMenuThread);
    }
    if (compose.joinable())
        compose.join();
    if (blank.joinable())
        blank.join();
}

// Marks a page's converted inputs as complete. An index outside the list is ignored and starts
// nothing. The mark is set before the thread check, so either the running loop finds the page or a
// new thread is started for it.
void MediaDVDCreater::setPageVideoReady(int pageIndex)
{
    {
        std::lock_guard lock(m_listMutex);
        if (pageIndex < 0 || pageIndex >= m_pageVideoIsReadyList.size())
            return;
        m_pageVideoIsReadyList[pageIndex] = true;
    }
    startComposeThreadIfNeeded();
}

void MediaDVDCreater::cancelCreateMenu()
{
    // The flag is set before the renderer is looked up. runRenderer stores its renderer and tests
    // the flag under m_renderMutex, so either it sees the flag and does not start, or this call
    // finds the renderer and cancels it. Looking first and setting the flag afterwards could miss
    // a render that starts in between.
    m_isCancelCreateMenu = true;
    std::lock_guard lock(m_renderMutex);
    if (m_dvdmenucreator)
        m_dvdmenucreator->cancel();
    m_renderChanged.notify_all();
}

// ---- renderer reports ----------------------------------------------------------------------

void MediaDVDCreater::didComposite(qint64 done, qint64 total)
{
    // A pending pause is applied from the renderer's own progress report. The lock is needed
    // because runRenderer takes m_dvdmenucreator away when a render ends.
    if (m_createMenuTaskIsPause) {
        std::lock_guard lock(m_renderMutex);
        if (m_dvdmenucreator)
            m_dvdmenucreator->pause();
    }
    // Whole percent, rounded down: 50 of 120 gives 41. A total of 0 gives 0 instead of a division
    // by zero.
    m_createMenuPercent = total > 0 ? int(done * 100 / total) : 0;
    if (m_isCancelCreateMenu)
        return;
    // The job percent is reported from the main thread, as the conversion
    // side's is; a released engine is not called.
    const std::weak_ptr<int> alive = m_lifeToken;
    Host::dispatchAsyncMain([alive, this] {
        if (alive.lock())
            updateCreateMenuProgress();
    });
}

// Signals the end of a render, whatever its result; runRenderer asks the renderer afterwards
// whether it failed. Setting the flag under the lock keeps the signal from falling between the
// waiter's test and its sleep.
void MediaDVDCreater::videoCreatorDidFinish(Lumivane::Lumivane* renderer)
{
    Q_UNUSED(renderer);
    std::lock_guard lock(m_renderMutex);
    m_isCreateMpgFinish = true;
    m_renderChanged.notify_all();
}

// ---- rendering -----------------------------------------------------------------------------

MediaDVDCreater::RenderOutcome MediaDVDCreater::runRenderer(std::unique_ptr<Lumivane::Lumivane> renderer,
                                                            const QString& outputPath, Host::Error& error)
{
    // Runs one render to its end and blocks the calling thread meanwhile. The renderer is owned
    // here and is destroyed before the return in all outcomes; error is written for Failed alone.
    // It sits in m_dvdmenucreator just for the run, which is how cancel and pause reach it.
    renderer->setFramerate(kMenuFrameRate);
    renderer->setOutputPath(outputPath);
    renderer->setDelegate(this);
    // Must be cleared before the start: the render before this one left it true, and the wait
    // below would end at once.
    m_isCreateMpgFinish = false;

    std::unique_lock lock(m_renderMutex);
    m_dvdmenucreator = std::move(renderer);
    if (m_isCancelCreateMenu) {
        // The renderer moves to a local that dies after the unlock, so it is not destroyed while
        // m_renderMutex is held.
        std::unique_ptr<Lumivane::Lumivane> unused = std::move(m_dvdmenucreator);
        lock.unlock();
        return RenderOutcome::Cancelled;
    }
    const Host::Result<void> started = m_dvdmenucreator->start();
    if (!started) {
        error = started.error();
        std::unique_ptr<Lumivane::Lumivane> unused = std::move(m_dvdmenucreator);
        lock.unlock();
        return RenderOutcome::Failed;
    }
    // The renderer reports its end also after a failure or a cancel; a
    // cancelled one gets a grace period, then is stopped by its release.
    auto cancelSeen = std::chrono::steady_clock::time_point::max();
    // Waiting releases the lock, which lets the renderer's reports in. A cancel does not end the
    // loop by itself: the first wake that sees it notes the time, and the first wake more than 10
    // seconds later gives up. A cancel seen at second 3 is thus waited for until just past second
    // 13, unless the end is reported earlier.
    while (!m_isCreateMpgFinish) {
        m_renderChanged.wait_for(lock, kPoll);
        if (m_isCancelCreateMenu) {
            const auto now = std::chrono::steady_clock::now();
            if (cancelSeen == std::chrono::steady_clock::time_point::max())
                cancelSeen = now;
            else if (now - cancelSeen > kCancelGrace)
                break;
        }
    }
    std::unique_ptr<Lumivane::Lumivane> finished = std::move(m_dvdmenucreator);
    lock.unlock();

    RenderOutcome outcome = RenderOutcome::Finished;
    // A cancel outranks both other results, so a render stopped on request is not reported as a
    // failure, and a movie completed just as the cancel came is not used.
    if (m_isCancelCreateMenu) {
        outcome = RenderOutcome::Cancelled;
    } else if (finished->didFail()) {
        error = finished->lastError();
        outcome = RenderOutcome::Failed;
    }
    finished->setDelegate(nullptr);
    finished.reset(); // outside the lock: a report in progress may wait for it
    return outcome;
}

// Setting the cancel flag makes one failed page end the whole menu job, not just that page. The
// delegate is called on the menu thread that failed, after the flag is set. Page -1 stands for the
// blank menu.
void MediaDVDCreater::reportMenuFailure(int pageIndex, const Host::Error& error)
{
    OY_Logger::share().logError(QStringLiteral("Menu compose failed, page:%d, %@"), pageIndex,
                                error.toString());
    m_isCancelCreateMenu = true;
    if (m_delegate)
        m_delegate->mediaDVDCreateMenuFailed(pageIndex, error);
}

// Builds the renderer for page p without starting it. The order of the blocks is the stacking
// order: background, frames, buttons, then texts. Page rectangles are in the coordinates of the
// background media and pass through scaled to reach the canvas. On failure the result is null and
// error is filled.
std::unique_ptr<Lumivane::Lumivane> MediaDVDCreater::makePageRenderer(int p, Host::Error& error)
{
    const MenuPageRef page = pageAt(p);
    if (!page) {
        error = menuError(QStringLiteral("menu page %1 is not a page").arg(p));
        return nullptr;
    }

    const double canvasWidth = menuCanvasWidth();
    const QSizeF canvas(canvasWidth, kMenuCanvasHeight);
    const QSizeF bgSize = page->bgMediaSize();
    auto scaled = [&](const QRectF& rect) {
        return MenuPreviewGeometry::rectExchangeWithSrcRect(rect, bgSize, canvas);
    };

    // Background.
    Lumivane::BackgroundMedia background;
    background.setMediaFile(page->bgMediaPath());
    const double length = pageLength(*page);
    const Host::Dictionary custom = composedPageBackgroundOption(*page);
    if (custom && custom.contains(menu_cusMediaFile)) {
        // A type other than 0 and a snip frame are shown for the page's length, so they need a
        // duration. The remaining case reads the file planPage converts, so both places must build
        // the same temporary name.
        if (custom.integer(menu_cusMediaType, 0) != 0) {
            background.setMediaFile(custom.string(menu_cusMediaFile));
            background.setDuration(length);
        } else if (custom.boolValue(menu_cusMediaSnipFrame)) {
            background.setMediaFile(custom.string(menu_cusMediaSnipFramePath));
            background.setDuration(length);
        } else {
            // The converted movie, already trimmed.
            background.setMediaFile(tempFile(tempMovieName(TempMovie::PageBackground, p)));
        }
    } else if (custom) {
        if (custom.contains(menu_cusMediaTrimBegin))
            background.setTrimBegin(custom.doubleValue(menu_cusMediaTrimBegin));
        if (custom.contains(menu_cusMediaTrimLength))
            background.setDuration(custom.doubleValue(menu_cusMediaTrimLength));
    }
    std::unique_ptr<Lumivane::Lumivane> renderer =
        Lumivane::Lumivane::initwithBackgroundMeidas({background}, length, canvas);
    if (!renderer) {
        error = menuError(QStringLiteral("menu page %1 has no background").arg(p));
        return nullptr;
    }

    // Music.
    const Host::Dictionary music = page->bgMusicOption();
    if (music && !music.string(menu_musicFile).isEmpty()) {
        QString file = music.string(menu_musicFile);
        // The volume is applied by planPage's conversion, not by the renderer, and both must test
        // the same band: 0.5 plays the converted file, 1.0 the original. Trim and fades are still
        // passed as options, since that conversion does not cut the music.
        if (music.contains(menu_musicVolume)) {
            const float volume = music.floatValue(menu_musicVolume, 1.0f);
            if (volume > 1.001f || volume < 0.999f)
                file = tempFile(tempMovieName(TempMovie::PageMusic, p));
        }
        QVariantMap extra;
        const std::pair<QString, QString> keys[] = {
            {menu_musicTrimBegin, Lumivane::kMusicTrimBeginKey},
            {menu_musicTrimLength, Lumivane::kMusicTrimLengthKey},
            {menu_musicFadeInLength, Lumivane::kMusicFadeInKey},
            {menu_musicFadeOutLength, Lumivane::kMusicFadeOutKey},
        };
        for (const auto& [from, to] : keys) {
            if (!music.contains(from))
                break;
            extra.insert(to, music.floatValue(from));
        }
        OY_Logger::share().logInfo(QStringLiteral("Set Background audio:%@"), file);
        OY_Logger::share().logInfo(QStringLiteral("Set Background audio option:%@"),
                                   QStringList(extra.keys()).join(QLatin1Char(',')));
        renderer->setBackgroundAudio(file, extra);
    }

    // Frames: content in the video area, then the frame picture over it.
    const Host::Array frames = page->frames();
    for (int f = 0; frames && f < frames.count(); ++f) {
        const Host::Dictionary frame = composedMenuFrame(frames.dictionaryAt(f));
        if (!frame || !frame.contains(menu_frameHotRect))
            continue;
        // The hot rectangle is relative to its frame, so it is shifted by the frame's corner once
        // both are scaled: a frame at (200, 100) with a hot area at (20, 10) puts the content at
        // (220, 110).
        const QRectF frameRect = scaled(frame.rect(memn_frameRect));
        const QRectF videoArea = scaled(frame.rect(menu_frameHotRect)).translated(frameRect.topLeft());

        // A frame without a readable mask shows its content unmasked.
        const QImage mask =
            MenuFrameMask::videoAreaMask(frame, videoArea.size(), frame.integer(menu_frameMaskFunction, 0));

        // Pictures are read from where they are; otherwise the movie comes from the temporary
        // folder, under the page and frame numbers planPage used for it.
        if (frame.contains(menu_cusMediaType) && frame.integer(menu_cusMediaType) == 1)
            renderer->addImageElement(frame.string(menu_cusMediaFile), videoArea, mask, 1.0f, kWholeMovie);
        else if (frame.boolValue(menu_cusMediaSnipFrame))
            renderer->addImageElement(frame.string(menu_cusMediaSnipFramePath), videoArea, mask, 1.0f,
                                      kWholeMovie);
        else
            renderer->addVideoElement(tempFile(tempMovieName(TempMovie::FrameVideo, p, f)), videoArea, mask,
                                      1.0f, kWholeMovie);

        const QString overlay = frame.string(menu_frameImageFile);
        if (!overlay.isEmpty())
            renderer->addImageElement(overlay, frameRect, QImage(), 1.0f, kWholeMovie);
    }

    // Buttons: play, previous, next.
    for (const Host::Dictionary& button : {page->btnPlay(), page->btnPre(), page->btnNext()}) {
        if (button && !button.string(menu_buttonImage).isEmpty())
            renderer->addImageElement(button.string(menu_buttonImage), scaled(button.rect(menu_buttonRect)),
                                      QImage(), 1.0f, kWholeMovie);
    }

    // Texts: user texts, template texts, the play and scenes texts.
    const QSizeF ui = page->uiSize();
    // Factors from the page's uiSize to the canvas: a canvas 1024 wide over a ui width of 512
    // gives 2. A size of zero gives 1 instead of a division by zero.
    const float rx = ui.width() > 0 ? float(canvasWidth / ui.width()) : 1.0f;
    const float ry = ui.height() > 0 ? float(kMenuCanvasHeight / ui.height()) : 1.0f;
    auto addText = [&](const Host::Dictionary& text) {
        if (!text || text.string(menu_text).isEmpty())
            return;
        renderer->addTextElement(
            text.string(menu_text), scaled(text.rect(menu_textRect)), rx, ry, 1.0f, kWholeMovie,
            Lumivane::TextAttributes::fromDictionary(text.dictionary(menu_textAttribute)));
    };
    for (const Host::Array& texts : {page->cusTexts(), page->texts()}) {
        for (int t = 0; texts && t < texts.count(); ++t)
            addText(texts.dictionaryAt(t));
    }
    addText(page->txtPlay());
    addText(page->txtScenes());
    return renderer;
}

// ---- thread bodies ---------------------------------------------------------------------------

void MediaDVDCreater::composeMenuMovies()
{
    // Takes one page per turn until none is due or the job is cancelled. The ways out are breaks,
    // not returns, so that menuThreadEnded below is reached.
    for (;;) {
        if (m_isCancelCreateMenu)
            break; // the job is over; the running flag stays set
        int p = -1;
        {
            std::lock_guard lock(m_listMutex);
            // A page is due when its two marks differ, which here means inputs ready and movie not
            // rendered; the lowest such page goes first. Inputs {true, true, false} against movies
            // {true, false, false} give page 1.
            for (int i = 0; i < m_pageVideoIsReadyList.size() && i < m_pageMovIsReadyList.size(); ++i) {
                if (m_pageVideoIsReadyList[i] != m_pageMovIsReadyList[i]) {
                    p = i;
                    break;
                }
            }
            if (p < 0) {
                // Cleared under the lock the ready marks are set under, so a
                // page marked now starts a new thread.
                m_bStartComposeThread = false;
                break;
            }
        }
        OY_Logger::share().logInfo(QStringLiteral("do Compose pageidx: %d"), p);

        Host::Error error;
        std::unique_ptr<Lumivane::Lumivane> renderer = makePageRenderer(p, error);
        if (!renderer) {
            reportMenuFailure(p, error);
            break;
        }
        m_createMenuPercent = 0;
        const QString movie = tempFile(tempMovieName(TempMovie::MenuMovie, p));
        OY_Logger::share().logInfo(QStringLiteral("Brennow Menu Compose start menu%d.mov"), p);
        const RenderOutcome outcome = runRenderer(std::move(renderer), movie, error);
        if (outcome == RenderOutcome::Cancelled)
            break;
        if (outcome == RenderOutcome::Failed) {
            reportMenuFailure(p, error);
            break;
        }

        {
            std::lock_guard lock(m_listMutex);
            m_pageMovIsReadyList[p] = true;
            // The page now counts as composed; its render must not count twice.
            m_createMenuPercent = 0;
        }
        // The finished movie goes to the converter from this thread. The call also starts the
        // converter if it is idle, as its queue may have run dry during the render. Trim values of
        // 0 take the whole movie.
        const QString name = tempMovieName(TempMovie::MenuMpeg, p);
        OY_Logger::share().logInfo(QStringLiteral("Add ComposeMenu %@ to Vob"), name);
        // Its weight is counted from the page lengths.
        addConverTaskWithInputFile(movie, tempFile(name), 0, 0);
    }
    menuThreadEnded();
}

// Makes the blank menu in three steps: a black picture, a one-second movie rendered from it, and
// the conversion of that movie. The early return has its own menuThreadEnded call; a new exit
// would need one too.
void MediaDVDCreater::createEmptyMenu()
{
    const QString picturePath = tempFile(QStringLiteral("blank.bmp"));
    // At least one pixel each way, since a QImage without an area is null and could not be saved.
    QImage black(qMax(m_paramEncode->video.nWidth, 1), qMax(m_paramEncode->video.nHeight, 1),
                 QImage::Format_RGB32);
    black.fill(Qt::black);
    Host::Error error;
    if (!black.save(picturePath, "BMP", 100)) {
        reportMenuFailure(-1, menuError(QStringLiteral("cannot write %1").arg(picturePath)));
        menuThreadEnded();
        return;
    }
    Lumivane::BackgroundMedia background;
    background.setMediaFile(picturePath);
    std::unique_ptr<Lumivane::Lumivane> renderer = Lumivane::Lumivane::initwithBackgroundMeidas(
        {background}, 1.0, QSizeF(menuCanvasWidth(), kMenuCanvasHeight));
    const QString movie = tempFile(tempMovieName(TempMovie::BlankMovie));
    // Starting from Failed lets a missing renderer share the error path below. A cancelled render
    // matches neither branch, so nothing is reported or queued.
    RenderOutcome outcome = RenderOutcome::Failed;
    if (renderer)
        outcome = runRenderer(std::move(renderer), movie, error);
    else
        error = menuError(QStringLiteral("no renderer for the blank menu"));
    if (outcome == RenderOutcome::Failed) {
        reportMenuFailure(-1, error);
    } else if (outcome == RenderOutcome::Finished) {
        {
            std::lock_guard lock(m_listMutex);
            // Without menus, prepareDVDVideos leaves one entry in this list, and entry 0 stands
            // for the blank menu.
            if (!m_pageMovIsReadyList.isEmpty())
                m_pageMovIsReadyList[0] = true;
            m_createMenuPercent = 0;
        }
        const OY_MediaItemRef item = m_factory->mediaItemWithFile(movie);
        if (item)
            item->setEncodeParam(m_paramEncode.get());
        queueConvertTask(item, tempFile(tempMovieName(TempMovie::BlankMpeg)));
    }
    menuThreadEnded();
}

} // namespace Trennic
