// Describing the disc to the structure builder and following its build.

#include "Trennic/MediaDVDCreater.h"

#include "Trennic/MediaDVDCommon.h"
#include "Trennic/MenuPage.h"
#include "Trennic/MenuPageKeys.h"
#include "Trennic/ShellServices.h"

#include "Host/DispatchQueue.h"
#include "Host/NotificationCenter.h"
#include "Joriant/KJMenuPage.h"
#include "Quillon/OY_Logger.h"

namespace Trennic {

using Joriant::KJMenuPage;

namespace {

// Both TV standards use this width; only the height differs, so it is passed around as a
// parameter.
constexpr int kDVDWidth = 720;

// A null element gives an empty string, so callers need one isEmpty() test to cover both a missing
// element and a missing title.
QString linkOf(const Host::Dictionary& element)
{
    return element ? element.string(menu_itemLink) : QString();
}

// The link of the disc's first title: the first frame of the first title
// page, failing that its first text.
QString firstTitleLink(const DVDMenuInfoRef& menu)
{
    // Only entry 0 of each list is tried. If the first frame has no link, the search moves to the
    // first text, not to the second frame. An empty result means there is no fallback title, and
    // callers must test for it.
    const Host::Array pages = menu ? menu->titlePages() : Host::Array();
    const auto page = pages && pages.count() > 0 ? pages.objectAt<MenuPage>(0) : nullptr;
    if (!page)
        return {};
    const Host::Array frames = page->frames();
    if (frames && frames.count() > 0) {
        const QString link = linkOf(frames.dictionaryAt(0));
        if (!link.isEmpty())
            return link;
    }
    const Host::Array texts = page->texts();
    if (texts && texts.count() > 0)
        return linkOf(texts.dictionaryAt(0));
    return {};
}

// The returned array is a temporary, so a pointer from constData() lasts only until the end of the
// statement that made it. Pass it straight into a call; never store it.
QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

} // namespace

// Describes the whole disc to a fresh builder, then starts the build. A success result means only
// that the build began; how it ended arrives later through tsFolderCallback, or can be read with
// waitForDVDAuthoring.
Host::Result<void> MediaDVDCreater::createDVDTSFold(const QString& folder)
{
    if (folder.isEmpty())
        return Host::makeError(QStringLiteral("MediaDVDCreater"), 1,
                               QStringLiteral("no folder for the DVD structure"));

    // The explicit reset destroys the previous builder before the next one is constructed. The
    // assignment alone would have both alive for a moment.
    m_builderHelp.reset();
    m_builderHelp = std::make_unique<Joriant::KJBuilderHelp>();
    m_callbackBuilder = m_builderHelp.get();
    // Cleared for each build, because the first final report sets it and later ones are then
    // dropped.
    m_buildEnded = false;
    m_buildResult = 0;
    int height = 576;
    // A norm of 2 selects NTSC with 480 lines; any other value gives PAL with 576. The height also
    // feeds every button rectangle, so it must be settled before pages are added.
    if (m_paramEncode->video.dwNorm == 2) {
        m_builderHelp->SetTVStandard(Joriant::KJTVStandardNTSC);
        height = 480;
    } else {
        m_builderHelp->SetTVStandard(Joriant::KJTVStandardPAL);
    }

    if (m_eumMenuType == MenuTypeNoMenu) {
        addBlankPageToBuilder(height);
    } else {
        const bool mainValid = hasMainPage();
        // With an empty page list, page 0 is still tried; a null page is skipped below.
        const int pages = std::max<int>(1, int(pagePrepareVideoCounts().size()));
        for (int q = 0; q < pages; ++q) {
            if (const MenuPageRef page = pageAt(q))
                addPageToBuilder(page, q, mainValid && q == 0, height);
        }
    }

    // Entries with an empty language are not passed on.
    for (auto it = m_titleAudioLanguages.cbegin(); it != m_titleAudioLanguages.cend(); ++it)
        if (!it.value().isEmpty())
            m_builderHelp->SetTitleAudioLanguage(utf8(it.key()).constData(), utf8(it.value()).constData());
    for (auto it = m_titleChapters.cbegin(); it != m_titleChapters.cend(); ++it)
        m_builderHelp->SetTitleChapters(utf8(it.key()).constData(), it.value());

    // Registered before the build starts, so that its first reports already have a receiver.
    m_builderHelp->SetProgressCallback(&MediaDVDCreater::tsFolderCallback, this);
    m_builderHelp->SetDiscAspect(m_eumRatio == Ratio16x9 ? Joriant::KJAspect16x9 : Joriant::KJAspect4x3);
    if (m_eumMenuType == MenuTypeNoMenu) {
        m_builderHelp->SetNoMenu(1);
    } else {
        const QString firstPlayKey = QStringLiteral("DVDFirstPlayMenu");
        // The menu plays first unless the option is present and false.
        m_builderHelp->SetFirstPlayMenu(!m_dicCreatorOptions.contains(firstPlayKey) ||
                                        m_dicCreatorOptions.boolValue(firstPlayKey));
        // The mode combines two switches: 0 sets neither, 1 returns to the menu, 2 loops all
        // titles, 3 does both. A missing option counts as 0.
        const qint64 mode = m_dicCreatorOptions.integer(QStringLiteral("DVDPlaybackMode"), 0);
        m_builderHelp->SetReturnToMenu(mode == 1 || mode == 3);
        m_builderHelp->SetLoopAllTitles(mode == 2 || mode == 3);
    }

    if (m_builderHelp->BuildVideoTS(utf8(folder).constData(), 0) != 0)
        return Host::makeError(QStringLiteral("MediaDVDCreater"), 2,
                               QStringLiteral("the DVD structure build could not start"));
    return {};
}

void MediaDVDCreater::addPageToBuilder(const MenuPageRef& page, int q, bool isMainPage, int height)
{
    KJMenuPage kjPage;
    const QSizeF dvdSize(kDVDWidth, height);
    // Page rectangles are laid out in the size of the page's background media, so each is mapped
    // to the 720 by height DVD picture before it becomes a RECT.
    const auto toRect = [&](const QRectF& rect) {
        return MediaDVDCommon::nsRectToRECT(
            MenuPreviewGeometry::rectExchangeWithSrcRect(rect, page->bgMediaSize(), dvdSize), height);
    };
    const QString firstLink = firstTitleLink(m_dvdMenuInfo);

    // The page's own path only tells whether there is a pre-movie; the builder is given the temp
    // file named for page q.
    if (!page->preMediaPath().isEmpty())
        kjPage.SetPreVideo(utf8(tempFile(tempMovieName(TempMovie::PreMovie, q))).constData());
    kjPage.SetMenuVideo(utf8(tempFile(tempMovieName(TempMovie::MenuMpeg, q))).constData());
    kjPage.SetPageOption(1);

    const Host::Array frames = page->frames();
    for (int f = 0; frames && f < frames.count(); ++f) {
        const Host::Dictionary frame = frames.dictionaryAt(f);
        if (!frame || !frame.contains(menu_frameHotRect))
            continue;
        // A frame's hot rect is relative to the frame's corner. With the frame at (100, 50), a hot
        // rect at (10, 10) lands at (110, 60). Without a frame rect, the offset is zero.
        const QRectF frameRect = frame.contains(memn_frameRect) ? frame.rect(memn_frameRect) : QRectF();
        const QRectF area = frame.rect(menu_frameHotRect).translated(frameRect.topLeft());
        QString link = linkOf(frame);
        if (link.isEmpty())
            link = firstLink;
        // Still empty here means the first title has no link either, so the frame gets no button.
        if (link.isEmpty())
            continue;
        // On the main page a frame starts playback; on a title page it opens its own title, or the
        // first one as fallback.
        if (isMainPage)
            kjPage.AddButton(Joriant::KJActionPlay, toRect(area));
        else
            kjPage.AddTitleLink(utf8(link).constData(), toRect(area));
    }

    const Host::Array texts = page->texts();
    for (int t = 0; texts && t < texts.count(); ++t) {
        const Host::Dictionary text = texts.dictionaryAt(t);
        // A text button without a title has nothing to play.
        if (!text || !text.contains(menu_textHotRect) || linkOf(text).isEmpty())
            continue;
        // Unlike a frame's hot rect, a text's is used without any offset.
        kjPage.AddTitleLink(utf8(linkOf(text)).constData(), toRect(text.rect(menu_textHotRect)));
    }

    if (!isMainPage && page->btnPlay() && page->btnPlay().contains(menu_buttonRect))
        kjPage.AddButton(Joriant::KJActionPlay, toRect(page->btnPlay().rect(menu_buttonRect)));
    if (page->btnPre() && page->btnPre().contains(menu_buttonRect))
        kjPage.AddButton(Joriant::KJActionPreviousPage, toRect(page->btnPre().rect(menu_buttonRect)));
    if (page->btnNext() && page->btnNext().contains(menu_buttonRect))
        kjPage.AddButton(Joriant::KJActionNextPage, toRect(page->btnNext().rect(menu_buttonRect)));

    // On a title page the play text links to the first title, and is left out when there is none.
    const Host::Dictionary play = page->txtPlay();
    if (play && play.contains(menu_textHotRect)) {
        if (isMainPage)
            kjPage.AddButton(Joriant::KJActionPlay, toRect(play.rect(menu_textHotRect)));
        else if (!firstLink.isEmpty())
            kjPage.AddTitleLink(utf8(firstLink).constData(), toRect(play.rect(menu_textHotRect)));
    }
    const Host::Dictionary scenes = page->txtScenes();
    if (scenes && scenes.contains(menu_textHotRect))
        kjPage.AddButton(Joriant::KJActionNextPage, toRect(scenes.rect(menu_textHotRect)));

    m_builderHelp->AddMenuPage(kjPage);
}

// A disc without a menu still gets one page. It carries a link for each converted frame title, all
// on the same 30 by 30 corner.
void MediaDVDCreater::addBlankPageToBuilder(int height)
{
    KJMenuPage kjPage;
    kjPage.SetMenuVideo(utf8(tempFile(tempMovieName(TempMovie::BlankMpeg))).constData());
    const Pelliform::tagRECT corner = MediaDVDCommon::nsRectToRECT(QRectF(0, 0, 30, 30), height);
    const Host::Array pages = m_dvdMenuInfo ? m_dvdMenuInfo->titlePages() : Host::Array();
    for (int k = 0; pages && k < pages.count(); ++k) {
        const auto page = pages.objectAt<MenuPage>(k);
        const Host::Array frames = page ? page->frames() : Host::Array();
        // The file name is built from page and frame positions, so f must count unlinked frames
        // too: if frame 0 has no link, frame 1 still uses index 1.
        for (int f = 0; frames && f < frames.count(); ++f) {
            // Only frames whose title was converted have a file to link.
            if (!linkOf(frames.dictionaryAt(f)).isEmpty())
                kjPage.AddTitleLink(
                    utf8(tempFile(tempMovieName(TempMovie::FrameTitle, k, f))).constData(), corner);
        }
    }
    m_builderHelp->AddMenuPage(kjPage);
}

// The builder is kept after the stop request, so waitForDVDAuthoring can still be called on it.
void MediaDVDCreater::stopDVDAuthoring()
{
    if (m_builderHelp)
        m_builderHelp->StopBuild();
}

// Returns idle if no builder exists, building if the timeout passes first, and otherwise the
// result the builder reports.
int MediaDVDCreater::waitForDVDAuthoring(int timeoutMs)
{
    if (!m_builderHelp)
        return Joriant::KJResultIdle;
    if (!m_builderHelp->waitForBuild(timeoutMs))
        return Joriant::KJResultBuilding;
    int32_t result = 0;
    m_builderHelp->GetProgress(nullptr, nullptr, &result);
    return result;
}

// The builder calls this with the engine as context. Progress is read here, and all delegate calls
// and build state changes are moved to the main thread.
void MediaDVDCreater::tsFolderCallback(void* context)
{
    auto* engine = static_cast<MediaDVDCreater*>(context);
    Joriant::KJBuilderHelp* builder = engine ? engine->m_callbackBuilder.load() : nullptr;
    if (!builder)
        return;
    int32_t spumux = 0;
    int32_t progress = 0;
    int32_t result = 0;
    builder->GetProgress(&spumux, &progress, &result);
    OY_Logger::share().logInfo(QStringLiteral("spumux:%d,author:%d,result:%d"), spumux, progress, result);
    // Posted for every report, even a repeated final one, since the check for an ended build comes
    // later.
    Host::NotificationCenter::defaultCenter().postOnMainThread(
        QStringLiteral("TSFolderMakeProgressNotification"), nullptr,
        {{QStringLiteral("Spumux"), spumux},
         {QStringLiteral("progress"), progress},
         {QStringLiteral("Result"), result}},
        false);
    // Fetched now and captured by value, because a new build may have replaced this builder by the
    // time the block runs.
    const QString message = result == Joriant::KJResultFailed ? builder->errorMessage() : QString();
    // The block holds the engine as a raw pointer, so the token must be checked before any member
    // is touched.
    const std::weak_ptr<int> alive = engine->m_lifeToken;
    Host::dispatchAsyncMain([alive, engine, spumux, progress, result, message] {
        if (!alive.lock())
            return; // the engine went away
        // Values from KJResultDone upwards count as final; the delegate hears of the first one
        // only. Lower values are passed on as progress.
        if (result >= Joriant::KJResultDone) {
            if (engine->m_buildEnded)
                return;
            engine->m_buildEnded = true;
            engine->m_buildResult = result;
            if (engine->m_delegate)
                engine->m_delegate->mediaDVDCreateTSFolderDidFinish(result, message);
        } else if (engine->m_delegate) {
            engine->m_delegate->mediaDVDCreateTSFolderProgress(spumux, progress);
        }
    });
}

} // namespace Trennic
