// Conversion planning: every title and menu asset of a job becomes a queued
// task with its output file in the temporary folder and a progress weight.

#include "Trennic/MediaDVDCreater.h"

#include "Trennic/MenuMediaFallback.h"
#include "Trennic/MenuPage.h"
#include "Trennic/MenuPageKeys.h"
#include "Trennic/ShellServices.h"

#include "Pelliform/HXMediaFileInfo.h"
#include "Pelliform/OY_MediaItem.h"
#include "Pelliform/TrimSection.h"
#include "Quillon/OY_Logger.h"
#include "Tessarine/MediaConverter.h"

#include <QRectF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Trennic {

using Pelliform::OY_MediaItem;
using Pelliform::OY_MediaItemRef;
using Pelliform::tagEncodeParamEx;
using Pelliform::TrimSection;

namespace {

// A remaining window shorter than this ends a walk over sections.
constexpr double kMinWindowSeconds = 0.1;
// Small temporary movies convert faster than their length says.
constexpr double kSmallMovieWeight = 0.4;
// Heights below this count as small. It is compared with the background's height, a hot area's
// height or the encoded height, depending on what is being converted.
constexpr double kSmallMovieHeight = 300;

// Gives 0 when the item has no program info, so callers treat 0 as an unknown length.
double programLength(const OY_MediaItem& item)
{
    return item.ProgramInfo() ? item.ProgramInfo()->mediaLength : 0;
}

// The language the source tags the item's sound with: the chosen track's,
// else the first track's; of a merged title, that of its first piece that
// has one. Empty when untagged.
QString audioLanguageOf(const OY_MediaItem& item)
{
    // Children are searched in order and recursively. If none yields a language, the item's own
    // program is asked.
    for (const OY_MediaItemRef& child : item.children()) {
        if (!child)
            continue;
        if (QString language = audioLanguageOf(*child); !language.isEmpty())
            return language;
    }
    const Pelliform::HXProgramInfoRef program = item.ProgramInfo();
    if (!program || program->audioStreamInfos.isEmpty())
        return {};
    // A selected index below zero, meaning no track was chosen, falls back to track 0.
    const auto& stream = program->audioStreamInfos.at(std::max(0, item.indexOfSelectedAudioStream()));
    return stream ? stream->language : QString();
}

// The picture a frame movie converts from: the first piece's, with its
// sample aspect and its file's and user's quarter turns; empty when unknown.
QSizeF frameMovieShownPicture(const OY_MediaItem& window)
{
    // Example: 720x576 with a sample aspect of 16:15 is shown as 768x576, and a quarter turn makes
    // it 576x768. The double modulo brings negative angles into 0 to 359, so -90 counts as 270. A
    // sample aspect with a zero or negative part is taken as square.
    const auto children = window.children();
    const OY_MediaItem& first = !children.isEmpty() && children.first() ? *children.first() : window;
    const Pelliform::tagVideoInfo& video = first.mediaInfo()->video;
    if (video.width <= 0 || video.height <= 0)
        return {};
    const double sampleAspect = video.nSampleAspectNum > 0 && video.nSampleAspectDen > 0
                                    ? double(video.nSampleAspectNum) / video.nSampleAspectDen
                                    : 1.0;
    const QSizeF shown(video.width * sampleAspect, video.height);
    const int turn = ((first.rotation()->nFlipAngle % 360) + 360) % 360;
    return turn == 90 || turn == 270 ? shown.transposed() : shown;
}

// Copies the source, effect and rotation but no trim sections and no children, so the caller can
// add its own sections to a clean start. Null when the item cannot be made.
OY_MediaItemRef copyOfSource(const OY_MediaItem& item)
{
    OY_MediaItemRef copy =
        OY_MediaItem::initMediaItemWithProgramInfo(item.ProgramInfo(), item.mediaFileInfo());
    if (copy) {
        copy->setEffect(item.effect());
        copy->setRotation(item.rotation());
    }
    return copy;
}

// One piece of the result of cutWindow: start and length are seconds within the owner's source,
// not on the joined timeline.
struct Cut
{
    int owner; // index of the child (0 for an item without children)
    double start;
    double length;
};

// One kept stretch of a source, in source seconds. Its place on the joined timeline follows from
// its position in the list, so the order of the list matters.
struct Span
{
    int owner;
    double start;
    double length;
};

// Cuts the window (begin, length) out of the kept timeline made of the spans
// in order.
std::vector<Cut> cutWindow(const std::vector<Span>& spans, double begin, double length)
{
    // Example: spans A (start 10, length 20) and B (start 0, length 30) with a window from 15 for
    // 10 seconds. A covers timeline 0 to 20, so it gives source 25 to 30; the remaining 5 seconds
    // come from B, 0 to 5. A window beyond the last span gives no cuts, and one that runs over the
    // end gives cuts shorter than asked.
    std::vector<Cut> cuts;
    double before = 0; // timeline seconds before the span
    double remaining = length;
    for (const Span& span : spans) {
        if (before + span.length <= begin) {
            before += span.length;
            continue;
        }
        const double start = begin - before > 0 ? span.start + (begin - before) : span.start;
        const double end = span.start + span.length;
        if (start + remaining < end) {
            cuts.push_back({span.owner, start, remaining});
            return cuts;
        }
        cuts.push_back({span.owner, start, end - start});
        remaining -= end - start;
        before += span.length;
        // A rest below 0.1 seconds is dropped, which avoids a sliver of the next span, including
        // one left by rounding.
        if (remaining < kMinWindowSeconds)
            break;
    }
    return cuts;
}

// An untrimmed item counts as one span over its whole program; a trimmed one gives its sections in
// their stored order, so that the gaps between them vanish from the timeline.
void appendSpans(std::vector<Span>& spans, const OY_MediaItem& item, int owner)
{
    const auto sections = item.trimSections();
    if (sections.isEmpty()) {
        spans.push_back({owner, 0, programLength(item)});
        return;
    }
    for (const auto& section : sections)
        spans.push_back({owner, section->start(), section->length()});
}

// Callers compare this sum with the shortest useful window, because a window near the end may come
// back with almost nothing in it.
double cutsLength(const std::vector<Cut>& cuts)
{
    double sum = 0;
    for (const Cut& cut : cuts)
        sum += cut.length;
    return sum;
}

} // namespace

// ---- helpers ------------------------------------------------------------------------------

double MediaDVDCreater::pageLength(const MenuPage& page)
{
    // Music lengthens a page only through its trim length, and only beyond the default; shorter
    // music leaves the default. The same value sets the render length, the longest frame window
    // and the page's entry in the length list, so these stay in step.
    const Host::Dictionary music = page.bgMusicOption();
    if (music && !music.string(menu_musicFile).isEmpty()) {
        const double trim = music.doubleValue(menu_musicTrimLength, 0);
        if (trim > kDefaultPageLength)
            return trim;
    }
    return kDefaultPageLength;
}

// Picks the first length that applies: the sum of the children, the trimmed length if above
// threshold, the file's length, then the program's, not below zero. With a threshold of 0.1,
// sections adding up to 0.05 seconds are ignored and the file's length counts.
double MediaDVDCreater::mediaItemLength(const OY_MediaItem& item, double threshold)
{
    const auto children = item.children();
    if (!children.isEmpty()) {
        double sum = 0;
        for (const auto& child : children) {
            if (child)
                sum += mediaItemLength(*child, threshold);
        }
        return sum;
    }
    if (!item.trimSections().isEmpty() && item.trimLength() > threshold)
        return item.trimLength();
    if (item.mediaFileInfo() && item.mediaFileInfo()->mediaLength > 0)
        return item.mediaFileInfo()->mediaLength;
    return std::max(programLength(item), 0.0);
}

// Joins items into one title that carries the program and file info of the first. Entries that are
// not media items are dropped; null when none is left.
OY_MediaItemRef MediaDVDCreater::newMergeMediaItemWithArray(const Host::Array& items)
{
    QList<OY_MediaItemRef> list;
    for (int i = 0; i < items.count(); ++i) {
        if (auto item = items.objectAt<OY_MediaItem>(i))
            list.append(item);
    }
    if (list.isEmpty())
        return nullptr;
    OY_MediaItemRef merged = OY_MediaItem::initMediaItemWithProgramInfo(list.first()->ProgramInfo(),
                                                                        list.first()->mediaFileInfo());
    if (!merged)
        return nullptr;
    for (const auto& item : list)
        merged->addChild(item);
    return merged;
}

// Makes a new item showing trimLength seconds from trimBegin, counted on the kept timeline, where
// sections and children follow one another without gaps. The given item keeps its own sections.
// Null for a missing item, values that are not finite, or a window with less than 0.1 seconds of
// content.
OY_MediaItemRef MediaDVDCreater::newTirmMediaItemWithOrgItem(const OY_MediaItemRef& item, double trimBegin,
                                                             double trimLength)
{
    if (!item || !std::isfinite(trimBegin) || !std::isfinite(trimLength))
        return nullptr;
    const auto children = item->children();
    if (children.isEmpty()) {
        OY_MediaItemRef result = copyOfSource(*item);
        if (!result)
            return nullptr;
        if (item->trimSections().isEmpty()) {
            const double mediaLength = programLength(*item);
            // The window is shortened at the end of the media: from 55 for 10 seconds in a
            // 60-second program leaves 5. A begin at or past the end gives zero or less and so
            // null. With an unknown length (0) the window is taken as asked.
            double length = trimLength;
            if (mediaLength > 0 && trimBegin + trimLength > mediaLength)
                length = mediaLength - trimBegin;
            if (length < kMinWindowSeconds)
                return nullptr;
            result->addTrimSectionStart(trimBegin, length);
            return result;
        }
        std::vector<Span> spans;
        appendSpans(spans, *item, 0);
        const std::vector<Cut> cuts = cutWindow(spans, trimBegin, trimLength);
        if (cuts.empty() || cutsLength(cuts) < kMinWindowSeconds)
            return nullptr;
        for (const Cut& cut : cuts)
            result->addTrimSection(TrimSection::trimSectionStart(cut.start, cut.length));
        return result;
    }

    // A null child is skipped but the others keep their index, so children[cut.owner] below is a
    // valid child.
    std::vector<Span> spans;
    for (int i = 0; i < children.size(); ++i) {
        if (children[i])
            appendSpans(spans, *children[i], i);
    }
    const std::vector<Cut> cuts = cutWindow(spans, trimBegin, trimLength);
    if (cuts.empty() || cutsLength(cuts) < kMinWindowSeconds)
        return nullptr;
    OY_MediaItemRef result;
    OY_MediaItemRef part;
    int partOwner = -1;
    // Neighbouring cuts of one child go into the same part as several sections; a new owner opens
    // a new part. Two cuts from child 0 and one from child 1 give two parts. The result takes its
    // info from the child of the first cut, which is not child 0 if the window begins later.
    for (const Cut& cut : cuts) {
        const OY_MediaItem& child = *children[cut.owner];
        if (!result) {
            result = OY_MediaItem::initMediaItemWithProgramInfo(child.ProgramInfo(), child.mediaFileInfo());
            if (!result)
                return nullptr;
        }
        if (cut.owner != partOwner) {
            part = copyOfSource(child);
            if (!part)
                return nullptr;
            partOwner = cut.owner;
            result->addChild(part);
        }
        part->addTrimSection(TrimSection::trimSectionStart(cut.start, cut.length));
    }
    return result;
}

QString MediaDVDCreater::tempFile(const QString& name) const
{
    return m_dvdTempPath + QLatin1Char('/') + name;
}

// Takes m_listMutex itself, because menu threads use the progress lists during planning; callers
// must not hold it already.
void MediaDVDCreater::appendWeight(double seconds)
{
    std::lock_guard lock(m_listMutex);
    m_convertVideoLengthList.append(seconds);
}

// Harmless to call at any time: it does nothing without a manager, with an empty queue or while
// the converter runs. Code that just adds tasks relies on a later call of this.
void MediaDVDCreater::startWhenIdle()
{
    if (m_mgrConvert && m_mgrConvert->count() > 0 && !m_mgrConvert->isRunning())
        m_mgrConvert->start();
}

// ---- file conversions -----------------------------------------------------------------------

// Every planned conversion goes the same way: chapters and music-library
// export off, then queued.
void MediaDVDCreater::addPlannedTask(const OY_MediaItemRef& item, const QString& outputFile)
{
    // When no task can be made, nothing is queued and the caller is not told. The converter is not
    // started here, which lets planTitles fill the queue before the start.
    const Tessarine::OY_ConvertTaskRef task = m_factory->createConvertTask(item, outputFile);
    if (task) {
        task->setExportChapters(false);
        task->setExportToiTunes(false);
        m_mgrConvert->addTask(task);
    }
}

void MediaDVDCreater::queueConvertTask(const OY_MediaItemRef& item, const QString& outputFile)
{
    addPlannedTask(item, outputFile);
    startWhenIdle();
}

// Queues a movie with the disc's own encode settings and returns its weight in seconds; adding
// that to the list is left to the caller. With both trim values at 0.01 or below the whole movie
// is converted and its program length is the weight. An item that cannot be opened weighs 0.
double MediaDVDCreater::addConverTaskWithInputFile(const QString& inputFile, const QString& outputFile,
                                                   float trimBegin, float trimLength)
{
    const OY_MediaItemRef item = m_factory->mediaItemWithFile(inputFile);
    double weight = 0;
    if (item) {
        if (trimBegin > 0.01f || trimLength > 0.01f) {
            item->addTrimSectionStart(trimBegin, trimLength);
            weight = trimLength;
        } else {
            weight = programLength(*item);
        }
        item->setEncodeParam(m_paramEncode.get());
        item->encodeParam()->video.nResizeStyle = 0;
    }
    queueConvertTask(item, outputFile);
    return weight;
}

// Like addConverTaskWithInputFile, but with settings made for the given picture size. Here
// trimLength alone decides about trimming: a begin without a length above 0.1 converts the whole
// movie.
double MediaDVDCreater::addTmpMovConverTaskWithInputFile(const QString& inputFile, const QString& outputFile,
                                                         const QSizeF& size, float trimBegin,
                                                         float trimLength)
{
    const OY_MediaItemRef item = m_factory->mediaItemWithFile(inputFile);
    double weight = 0;
    if (item) {
        if (trimLength > 0.1f) {
            item->addTrimSectionStart(trimBegin, trimLength);
            weight = trimLength;
        } else {
            weight = programLength(*item);
        }
        auto param = std::make_unique<tagEncodeParamEx>();
        setupTempMovieEncodeParam(param.get(), size.width(), size.height(), true);
        item->setEncodeParam(param.get());
    }
    queueConvertTask(item, outputFile);
    return weight;
}

// ---- planning ------------------------------------------------------------------------------

void MediaDVDCreater::prepareDVDVideos()
{
    m_idxCurEncoding = 0;
    m_totalLength = 0;
    m_titleChapters.clear();
    // An empty menu info replaces a missing one, since the code below uses it without further
    // checks.
    if (!m_dvdMenuInfo)
        m_dvdMenuInfo = DVDMenuInfo::make();
    const bool mainValid = hasMainPage();
    const Host::Array titlePages = m_dvdMenuInfo->titlePages();

    if (m_eumMenuType == MenuTypeNoMenu) {
        std::lock_guard lock(m_listMutex);
        m_composePageLengthList.append(kDefaultPageLength);
        // The blank menu weighs as a page: its render, then its movie.
        m_pageMovIsReadyList = {false};
    } else {
        {
            // The lists are rebuilt and sized before any page is planned, because planPage can
            // mark a page ready and start the compose thread. Page numbers run over the main page,
            // if valid, and then the title pages: a main page and two title pages give three
            // entries, with title page k at k + 1.
            std::lock_guard lock(m_listMutex);
            m_pagePrepareVideoCounts.clear();
            m_pageVideoIsReadyList.clear();
            m_pageMovIsReadyList.clear();
            m_convertVideoLengthList.clear();
            m_composePageLengthList.clear();
            const int pages = (titlePages ? titlePages.count() : 0) + (mainValid ? 1 : 0);
            for (int i = 0; i < pages; ++i) {
                m_pageVideoIsReadyList.append(false);
                m_pageMovIsReadyList.append(false);
            }
            // Lengths go in by page number, main page first, to match the ready lists.
            if (mainValid)
                m_composePageLengthList.append(pageLength(*m_dvdMenuInfo->mainPage()));
            for (int k = 0; titlePages && k < titlePages.count(); ++k) {
                const auto page = titlePages.objectAt<MenuPage>(k);
                m_composePageLengthList.append(page ? pageLength(*page) : kDefaultPageLength);
            }
        }

        // Outside the list lock, which planning takes for itself. Main page first:
        // m_pagePrepareVideoCounts grows by appending, so its order has to follow the page
        // numbers.
        prepareMainPageVideoToConvertTasks();
        prepareTitlePageVideoToConvertTasks();

        // Pre-movies.
        if (mainValid && !m_dvdMenuInfo->mainPage()->preMediaPath().isEmpty()) {
            const MenuPageRef page = m_dvdMenuInfo->mainPage();
            const QString name = tempMovieName(TempMovie::PreMovie, 0);
            OY_Logger::share().logInfo(QStringLiteral("Prepare mainpage preVideo:%@"), name);
            appendWeight(
                addConverTaskWithInputFile(page->preMediaPath(), tempFile(name), 0, page->preMediaLength()));
        }
        for (int k = 0; titlePages && k < titlePages.count(); ++k) {
            const auto page = titlePages.objectAt<MenuPage>(k);
            if (!page || page->preMediaPath().isEmpty())
                continue;
            // The file is numbered by page, not by title page, so the main page's pre-movie at 0
            // does not collide with the first title page's.
            const QString name = tempMovieName(TempMovie::PreMovie, k + (mainValid ? 1 : 0));
            OY_Logger::share().logInfo(QStringLiteral("Prepare titlepage preVideo:%@"), name);
            appendWeight(
                addConverTaskWithInputFile(page->preMediaPath(), tempFile(name), 0, page->preMediaLength()));
        }
    }

    // Sound is switched on before planTitles, because the titles take their settings from this
    // shared block.
    m_paramEncode->bAudioDisable = 0;
    planTitles();
    startWhenIdle();
    if (m_eumMenuType == MenuTypeNoMenu)
        startBlankMenuThread();
}

void MediaDVDCreater::prepareMainPageVideoToConvertTasks()
{
    if (!hasMainPage())
        return;
    OY_Logger::share().logInfo(QStringLiteral("prepare MainPage Video"));
    planPage(m_dvdMenuInfo->mainPage(), 0, true);
    OY_Logger::share().logInfo(QStringLiteral("prepare mainpage video to start converter"));
    startWhenIdle();
}

// Title page k is planned as page k + 1 behind a main page, otherwise as page k. The converter is
// started once more at the end for tasks that planPage merely queued.
void MediaDVDCreater::prepareTitlePageVideoToConvertTasks()
{
    if (!m_dvdMenuInfo)
        return;
    const Host::Array titlePages = m_dvdMenuInfo->titlePages();
    const int first = hasMainPage() ? 1 : 0;
    OY_Logger::share().logInfo(QStringLiteral("prepare TitlePage Video"));
    for (int k = 0; titlePages && k < titlePages.count(); ++k) {
        const auto page = titlePages.objectAt<MenuPage>(k);
        if (page) {
            planPage(page, k + first, false);
        } else {
            // Not a page: nothing to convert for it.
            std::lock_guard lock(m_listMutex);
            // The zero keeps the list aligned, so the counts of later pages stay at their own page
            // numbers.
            m_pagePrepareVideoCounts.append(0);
        }
    }
    OY_Logger::share().logInfo(QStringLiteral("prepare Titlepage video to converter task"));
    startWhenIdle();
}

// Queues the conversions page p needs before it can be rendered: changed music, a custom
// background movie and the frame movies. Pictures need none, as makePageRenderer reads them
// directly. A page without conversions is marked ready at the end.
void MediaDVDCreater::planPage(const MenuPageRef& page, int p, bool isMainPage)
{
    int count = 0;
    const double length = pageLength(*page);

    // Music, unless it is played at its own volume.
    const Host::Dictionary music = page->bgMusicOption();
    if (music && !music.string(menu_musicFile).isEmpty() && music.contains(menu_musicVolume)) {
        const float volume = music.floatValue(menu_musicVolume, 1.0f);
        if (volume > 1.001f || volume < 0.999f) {
            const OY_MediaItemRef source = m_factory->mediaItemWithFile(music.string(menu_musicFile));
            const auto task = m_factory->createConvertTaskToMP3(
                source, tempFile(tempMovieName(TempMovie::PageMusic, p)));
            double weight = 0;
            if (task) {
                if (const OY_MediaItemRef item = task->mediaItem()) {
                    item->encodeParam()->audio.nSampleRate = 48'000;
                    item->encodeParam()->audio.nBitrate = 320'000;
                    // Whole percent of the original volume: 0.5 becomes 50 and 1.25 becomes 125.
                    item->effect()->nVolume = int32_t(std::trunc(double(volume) * 100));
                    // An audio-only conversion counts a tenth of its length, so 60 seconds of
                    // music weigh 6.
                    weight = 0.1 * programLength(*item);
                }
                if (isMainPage) {
                    task->setExportChapters(false);
                    task->setExportToiTunes(false);
                }
                m_mgrConvert->addTask(task);
            }
            appendWeight(weight);
            ++count;
        }
    }

    // Custom background movie.
    const Host::Dictionary background = composedPageBackgroundOption(*page);
    // Only a movie is converted; for a picture or a snip frame makePageRenderer uses the file
    // itself.
    if (background && background.contains(menu_cusMediaFile) && background.contains(menu_cusMediaType) &&
        background.integer(menu_cusMediaType, -1) == 0 && !background.boolValue(menu_cusMediaSnipFrame)) {
        const QString source = background.string(menu_cusMediaFile);
        const QString name = tempMovieName(TempMovie::PageBackground, p);
        OY_Logger::share().logInfo(QStringLiteral("prepare customer bgmeida in:%@ \n out:%@"), source, name);
        double weight = addTmpMovConverTaskWithInputFile(source, tempFile(name), page->bgMediaSize(),
                                                         background.floatValue(menu_cusMediaTrimBegin, 0),
                                                         background.floatValue(menu_cusMediaTrimLength, 0));
        // Example: 100 seconds at a height of 240 weigh 40.
        if (page->bgMediaSize().height() < kSmallMovieHeight)
            weight *= kSmallMovieWeight;
        appendWeight(weight);
        ++count;
    }

    // Frame videos.
    const Host::Array frames = page->frames();
    const QSizeF canvas(m_eumRatio == Ratio4x3 ? 768 : 1024, kMenuCanvasHeight);
    for (int f = 0; frames && f < frames.count(); ++f) {
        const Host::Dictionary frame = composedMenuFrame(frames.dictionaryAt(f));
        if (!frame || !frame.contains(menu_frameHotRect))
            continue;
        const QRectF hotRect = frame.rect(menu_frameHotRect);
        const QString name = tempMovieName(TempMovie::FrameVideo, p, f);

        if (frame.contains(menu_cusMediaType)) {
            const qint64 type = frame.integer(menu_cusMediaType, -1);
            if (type == 1 || frame.boolValue(menu_cusMediaSnipFrame))
                continue;
            const QString source = frame.string(menu_cusMediaFile);
            // A type 0 without a file falls through to the window of the frame's title below.
            if (type == 0 && !source.isEmpty()) {
                OY_Logger::share().logInfo(
                    isMainPage ? QStringLiteral("prepare mainpage customer frame video in:%@ \n out:%@")
                               : QStringLiteral("prepare titlepage customer frame video in:%@ \n out:%@"),
                    source, name);
                double weight = addTmpMovConverTaskWithInputFile(
                    source, tempFile(name), hotRect.size(), frame.floatValue(menu_cusMediaTrimBegin, 0),
                    frame.floatValue(menu_cusMediaTrimLength, 0));
                if (hotRect.height() < kSmallMovieHeight)
                    weight *= kSmallMovieWeight;
                appendWeight(weight);
                ++count;
                continue;
            }
        }

        // A window of the frame's title.
        OY_MediaItemRef title = frame.object<OY_MediaItem>(menu_itemVideo);
        if (!title && frame.contains(menu_itemMergeArray)) {
            OY_Logger::share().logInfo(QStringLiteral("Create Merge MediaItem"));
            title = newMergeMediaItemWithArray(frame.array(menu_itemMergeArray));
        }
        if (!title) {
            OY_Logger::share().logInfo(QStringLiteral("skip frame video without title, page:%d, frame:%d"), p,
                                       f);
            continue;
        }
        const double begin = frame.doubleValue(menu_cusMediaTrimBegin, 0);
        // The window is never longer than the page. On a 30-second page a trim length of 12 gives
        // 12, and one of 45 gives 30.
        double windowLength = length;
        if (frame.contains(menu_cusMediaTrimLength)) {
            const double trim = frame.doubleValue(menu_cusMediaTrimLength, 0);
            if (trim < windowLength)
                windowLength = trim;
        }
        const OY_MediaItemRef window = newTirmMediaItemWithOrgItem(title, begin, windowLength);
        if (!window) {
            OY_Logger::share().logInfo(
                QStringLiteral("skip frame video past the title's end, page:%d, frame:%d"), p, f);
            continue;
        }
        if (isMainPage)
            OY_Logger::share().logInfo(QStringLiteral("prepare frame Video converterTask, page:0, frame:%d"),
                                       f);
        else
            OY_Logger::share().logInfo(QStringLiteral("prepare frame Video converterTask, page:%d, frame:%d"),
                                       p, f);
        // The hot area is mapped to the canvas first, so the movie is encoded for the size it has
        // there. The custom movie above uses the unmapped size.
        const QRectF mapped =
            MenuPreviewGeometry::rectExchangeWithSrcRect(hotRect, page->bgMediaSize(), canvas);
        auto param = std::make_unique<tagEncodeParamEx>();
        setupTitleFrameMovieEncodeParam(param.get(), mapped.size(), frameMovieShownPicture(*window));
        window->setEncodeParam(param.get());
        addPlannedTask(window, tempFile(name));
        // The threshold is 0 because the window was cut on purpose and even a short one must count
        // by its own length, not by that of the whole file.
        double weight = mediaItemLength(*window, 0);
        if (param->video.nHeight < kSmallMovieHeight)
            weight *= kSmallMovieWeight;
        appendWeight(weight);
        ++count;
    }

    // The flag carries the result out of the locked block: startComposeThreadIfNeeded locks
    // m_listMutex itself and would deadlock if called inside.
    bool ready = false;
    {
        std::lock_guard lock(m_listMutex);
        m_pagePrepareVideoCounts.append(count);
        if (count == 0 && p < m_pageVideoIsReadyList.size()) {
            m_pageVideoIsReadyList[p] = true;
            ready = true;
        }
    }
    if (ready)
        startComposeThreadIfNeeded();
}

// Queues the titles themselves, all frames of all pages before any text, without starting the
// converter. It runs for discs without menus too, as the titles are still listed in the title
// pages.
void MediaDVDCreater::planTitles()
{
    m_titleAudioLanguages.clear();
    const Host::Array titlePages = m_dvdMenuInfo ? m_dvdMenuInfo->titlePages() : Host::Array();
    if (!titlePages)
        return;
    for (int k = 0; k < titlePages.count(); ++k) {
        const auto page = titlePages.objectAt<MenuPage>(k);
        const Host::Array frames = page ? page->frames() : Host::Array();
        for (int f = 0; frames && f < frames.count(); ++f)
            planTitleElement(frames.dictionaryAt(f), k, f, true);
    }
    for (int k = 0; k < titlePages.count(); ++k) {
        const auto page = titlePages.objectAt<MenuPage>(k);
        const Host::Array texts = page ? page->texts() : Host::Array();
        for (int t = 0; texts && t < texts.count(); ++t)
            planTitleElement(texts.dictionaryAt(t), k, t, false);
    }
}

// Plans the title behind one frame or text. Here k counts title pages without the main page,
// unlike the page number in planPage. Elements without an item or a usable merge list are passed
// over.
void MediaDVDCreater::planTitleElement(const Host::Dictionary& element, int k, int index, bool isFrame)
{
    if (!element)
        return;
    OY_MediaItemRef item = element.object<OY_MediaItem>(menu_itemVideo);
    const bool isUserItem = item != nullptr;
    if (!item && element.contains(menu_itemMergeArray)) {
        OY_Logger::share().logInfo(QStringLiteral("Create Merge MediaItem"));
        item = newMergeMediaItemWithArray(element.array(menu_itemMergeArray));
    }
    if (!item)
        return;

    // Weighs the title by its kept length; trims of 0.1 seconds or less are treated as no trim.
    const double weight = mediaItemLength(*item, kMinWindowSeconds);
    // The user's item: keep its own block to give back. A merged item is the
    // engine's own.
    if (isUserItem)
        saveEncodeParam(item);
    item->setEncodeParam(m_paramEncode.get());

    const QString name = tempMovieName(isFrame ? TempMovie::FrameTitle : TempMovie::TextTitle, k, index);
    const QString path = tempFile(name);
    // Language and chapters are both stored under the output path, so a finished file leads back
    // to them.
    m_titleAudioLanguages.insert(path, audioLanguageOf(*item));
    Host::Dictionary link = element;
    link.setValue(menu_itemLink, path);
    // A group plays as one title with a chapter at each member.
    if (item->isGroup())
        m_titleChapters.insert(path, Tessarine::MediaConverter::memberStartSeconds(*item));
    OY_Logger::share().logInfo(
        isFrame ? QStringLiteral("prepare Vob File %@") : QStringLiteral("prepare Vob File:%@"), name);
    // The weight is in the list before the task can start.
    appendWeight(weight);
    addPlannedTask(item, path);
}

} // namespace Trennic
