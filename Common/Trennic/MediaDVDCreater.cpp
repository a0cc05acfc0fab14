/*
 * Prepares a disc job: it takes a private copy of the menu model and options, turns the options
 * into encode parameters for the disc and for temporary menu movies, and names the temporary
 * files. The constructor makes the task manager and the default parameters; setupDVDMenuinfo then
 * replaces the model, overlays the options and resets the progress state, so it has to run before
 * pages are looked up. The list getters and the saved item parameters share m_listMutex. Saved
 * parameters go back to their items when the object is destroyed, after the threads and tasks have
 * ended.
 */
#include "Trennic/MediaDVDCreater.h"

#include "Trennic/MenuPage.h"
#include "Trennic/MenuPageKeys.h"

#include "Lumivane/PictureHelpers.h"
#include "Pelliform/HXMediaFileInfo.h"
#include "Pelliform/OY_MediaItem.h"
#include "Quillon/QuillonUtilities.h"
#include "Tessarine/Tessarine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

namespace Trennic {

using Pelliform::OY_MediaItem;
using Pelliform::OY_MediaItemRef;
using Pelliform::tagEncodeParamEx;
using Quillon::fourCC;

namespace {

// Bits per second. setupEncodeParam holds both the average and the peak video rate to this
// ceiling.
constexpr int32_t kMaxDVDBitrate = 9'800'000;

// The job's items are its own: the user keeps editing the project's while
// the job converts. An item met twice (a frame and its text) stays one item.
using ItemClones = std::map<const OY_MediaItem*, OY_MediaItemRef>;

// The item must not be null, because clone() is called on it; both callers test it first.
QVariant cloneOf(const OY_MediaItemRef& item, ItemClones& clones)
{
    // operator[] inserts an empty entry the first time an item is met, and the reference lets the
    // clone be stored in that entry without a second lookup.
    OY_MediaItemRef& clone = clones[item.get()];
    if (!clone)
        clone = item->clone();
    return Host::fromObject(clone);
}

// Swaps the title item and the merged items of each element for clones. The elements must already
// belong to the copy, since the dictionaries and merge arrays are changed in place.
void cloneItemsOf(const Host::Array& elements, ItemClones& clones)
{
    for (int i = 0; elements && i < elements.count(); ++i) {
        Host::Dictionary element = elements.dictionaryAt(i);
        if (!element)
            continue;
        if (const auto item = element.object<OY_MediaItem>(menu_itemVideo))
            element.setValue(menu_itemVideo, cloneOf(item, clones));
        Host::Array merged = element.array(menu_itemMergeArray);
        for (int k = 0; merged && k < merged.count(); ++k) {
            if (const auto item = merged.objectAt<OY_MediaItem>(k))
                merged.replace(k, cloneOf(item, clones));
        }
    }
}

void cloneItemsOf(const MenuPageRef& page, ItemClones& clones)
{
    if (!page)
        return;
    cloneItemsOf(page->frames(), clones);
    cloneItemsOf(page->texts(), clones);
}

// A deep copy of the model: new pages, dictionaries and media items.
DVDMenuInfoRef deepCopyMenuInfo(const DVDMenuInfo& source)
{
    DVDMenuInfoRef copy = DVDMenuInfo::make();
    copy->setTemplateName(source.templateName());
    copy->setRatioType(source.ratioType());
    // MenuPage::copy() is the deep variant but returns a base reference, hence the cast.
    // copyWithZone() would leave the dictionaries shared with the source, and the item replacement
    // below would then reach the user's project.
    if (source.mainPage())
        copy->setMainPage(std::dynamic_pointer_cast<MenuPage>(source.mainPage()->copy()));
    copy->setBMainPageValid(source.bMainPageValid());
    if (source.titlePages())
        copy->setTitlePages(source.titlePages().deepCopy());
    copy->setBNoMenu(source.bNoMenu());
    // One map serves the main page and the title pages, so an item used on several of them still
    // becomes a single clone in the job.
    ItemClones clones;
    cloneItemsOf(copy->mainPage(), clones);
    const Host::Array pages = copy->titlePages();
    for (int k = 0; pages && k < pages.count(); ++k)
        cloneItemsOf(pages.objectAt<MenuPage>(k), clones);
    return copy;
}

} // namespace

// ---- EncodeParamCache ----------------------------------------------------------------

EncodeParamCache::EncodeParamCache() : m_param(std::make_unique<tagEncodeParamEx>())
{
    m_param->clear();
}

EncodeParamCache::~EncodeParamCache() = default;

// Assigns into the cache's own block instead of keeping a pointer, so later changes to the
// caller's block do not alter what was saved.
void EncodeParamCache::setEncodeParam(const tagEncodeParamEx& param)
{
    *m_param = param;
}

// ---- ConvertTaskFactory --------------------------------------------------------------

ConvertTaskFactory::~ConvertTaskFactory() = default;

Tessarine::OY_ConvertTaskManagerRef
ConvertTaskFactory::createConvertTaskManager(Tessarine::OY_ConvertTaskManagerDelegate* delegate)
{
    return Tessarine::Tessarine::createConvertTaskManager(delegate);
}

// Searches the child files from the last to the first and builds the item from the first program
// of the first child that has one. With three children where only 0 and 1 hold programs, child 1
// is used. No children, or none with programs, gives null.
OY_MediaItemRef ConvertTaskFactory::mediaItemWithFile(const QString& path)
{
    const auto info = Pelliform::HXMediaFileInfo::initWithMediaFilePath(path);
    for (int i = info->childFileCount() - 1; i >= 0; --i) {
        const Pelliform::HXFileInfoRef file = info->mediafileInfoAtchildFileIndex(i);
        if (file && !file->programInfos.isEmpty())
            return OY_MediaItem::initMediaItemWithProgramInfo(file->programInfos.first(), file);
    }
    return nullptr;
}

Tessarine::OY_ConvertTaskRef ConvertTaskFactory::createConvertTask(const OY_MediaItemRef& item,
                                                                   const QString& outputFile)
{
    return Tessarine::Tessarine::createConvertTask(item, outputFile, nullptr);
}

Tessarine::OY_ConvertTaskRef ConvertTaskFactory::createConvertTaskToMP3(const OY_MediaItemRef& item,
                                                                        const QString& outputFile)
{
    return Tessarine::Tessarine::createConvertTaskToMP3(item, outputFile, nullptr);
}

// ---- MediaDVDCreater: life -------------------------------------------------------------

MediaDVDCreater::MediaDVDCreater(std::shared_ptr<ConvertTaskFactory> factory)
    : m_factory(factory ? std::move(factory) : std::make_shared<ConvertTaskFactory>()),
      m_paramEncode(std::make_unique<tagEncodeParamEx>())
{
    // The factory member is already set here, with a default one standing in for a null argument.
    // The manager may come back null, so its later uses are guarded as well.
    m_mgrConvert = m_factory->createConvertTaskManager(this);
    // Conversions run one at a time.
    if (m_mgrConvert)
        m_mgrConvert->setMaxNumOfConvTasks(1);
    initEncParam();
}

MediaDVDCreater::~MediaDVDCreater()
{
    // The menu threads add conversions and call back into the engine.
    stopMenuThreads();
    if (m_mgrConvert) {
        // The items must not be written back while a task still reads them.
        m_mgrConvert->setDelegate(nullptr);
        // The delegate is cleared before this call so that tasks ending here have no
        // half-destroyed object to report to. The synchronous form matters: the parameters below
        // may be written back only once the tasks are done.
        m_mgrConvert->syncCancel();
    }
    restoreEncodeParams();
}

// Can be called again for another job. A null menu becomes an empty one and null options become an
// empty dictionary, so the code below reads defaults and needs no null checks.
void MediaDVDCreater::setupDVDMenuinfo(const DVDMenuInfoRef& menuInfo, const Host::Dictionary& options)
{
    m_dvdMenuInfo = menuInfo ? deepCopyMenuInfo(*menuInfo) : DVDMenuInfo::make();
    m_dicCreatorOptions = options ? options.deepCopy() : Host::Dictionary::make();
    m_eumRatio = qint32(m_dicCreatorOptions.integer(QStringLiteral("ratioType"), 0));
    m_eumMenuType = m_dvdMenuInfo->bNoMenu() ? MenuTypeNoMenu : MenuTypeMenus;
    m_convertTaskIsPause = false;
    m_createMenuTaskIsPause = false;
    m_isCancelCreateMenu = false;
    m_bPrepareVideoFinished = false;
    // Reads m_eumRatio and the options, so it has to follow their assignment above.
    setupEncodeParam();
    if (m_mgrConvert)
        m_mgrConvert->clear();
    m_convertPercent = 0;
    m_createMenuPercent = 0;
}

// Gives a bare file name without a folder. The index counts only for frame videos, frame titles
// and text titles, and the blank movies ignore the page too. Page 2 with index 3 gives
// "menu2_3.mov" for a frame video and "frameslide2_3.mpg" for its title.
QString MediaDVDCreater::tempMovieName(TempMovie kind, int page, int index)
{
    switch (kind) {
    case TempMovie::PageMusic:
        return QString::asprintf("menu%dbgmusic.mp3", page);
    case TempMovie::PageBackground:
        return QString::asprintf("menu%dcusbg.mov", page);
    case TempMovie::FrameVideo:
        return QString::asprintf("menu%d_%d.mov", page, index);
    case TempMovie::MenuMovie:
        return QString::asprintf("menu%d.mov", page);
    case TempMovie::MenuMpeg:
        return QString::asprintf("menu%d.mpg", page);
    case TempMovie::PreMovie:
        return QString::asprintf("menu%d_pre.mpg", page);
    case TempMovie::FrameTitle:
        return QString::asprintf("frameslide%d_%d.mpg", page, index);
    case TempMovie::TextTitle:
        return QString::asprintf("textslide%d_%d.mpg", page, index);
    case TempMovie::BlankMovie:
        return QStringLiteral("blank.mov");
    case TempMovie::BlankMpeg:
        return QStringLiteral("blank.mpg");
    }
    return {};
}

// ---- parameter blocks ------------------------------------------------------------------

void MediaDVDCreater::initEncParam()
{
    // The starting block is MPEG-2 at 720 by 480 and about 29.97 frames a second, with 48 kHz
    // stereo sound. setupEncodeParam later changes only picture fields, so the audio and container
    // settings made here stay in force.
    tagEncodeParamEx& p = *m_paramEncode;
    p.clear();
    p.video.dwFourCC = fourCC("mp2v");
    p.video.nWidth = 720;
    p.video.nHeight = 480;
    p.video.dFrameRate = 30000.0 / 1001.0;
    p.video.nBitrate = 5'000'000;
    p.video.bIsVBR = 0;
    p.video.nMaxBitrate = 6'000'000;
    p.video.nResizeStyle = 2;
    p.video.nInterpolation = 2;
    p.video.dwCompression = fourCC("YV12");
    // YV12 stores 8 bits of luma per pixel and two chroma planes at quarter size, which averages
    // 12 bits.
    p.video.nBitsDepth = 12;
    p.video.dwFormat = 8;
    p.video.dwNorm = 2;
    p.video.dwAspect = 1;
    p.audio.dwFourCC = fourCC("MP2A");
    p.audio.nSampleRate = 48'000;
    p.audio.nChannels = 2;
    p.audio.nBitrate = 320'000;
    p.audio.nBitsPerSample = 16;
    p.bVideoDisable = 0;
    p.bAudioDisable = 0;
    p.dwFourCC = fourCC("mpg2");
}

// Overlays the options on the block that initEncParam filled. A ratio or TV type it does not
// recognise leaves the fields concerned as they were, including values from an earlier setup.
void MediaDVDCreater::setupEncodeParam()
{
    tagEncodeParamEx& p = *m_paramEncode;
    if (m_eumRatio == Ratio16x9)
        p.video.nResizeStyle = 2;
    else if (m_eumRatio == Ratio4x3)
        p.video.nResizeStyle = 3;

    // The default of -1 matches neither branch, so a missing option keeps the current size, frame
    // rate and norm. These four fields change together because each TV system has its own line
    // count and frame rate.
    const qint64 tvType = m_dicCreatorOptions.integer(QStringLiteral("tvType"), -1);
    if (tvType == 0) {
        p.video.nWidth = 720;
        p.video.nHeight = 480;
        p.video.dFrameRate = 30000.0 / 1001.0;
        p.video.dwNorm = 2;
    } else if (tvType == 1) {
        p.video.nWidth = 720;
        p.video.nHeight = 576;
        p.video.dFrameRate = 25.0;
        p.video.dwNorm = 1;
    }

    // Small values are quality steps, larger ones a bit rate; the options
    // hold a 32-bit value compared as unsigned.
    const uint32_t quality = uint32_t(m_dicCreatorOptions.integer(QStringLiteral("qualityType"), 0));
    // Steps 0, 1 and 2 give 4, 6 and 8 million bits a second; 3 and above are taken as the rate
    // itself. A stored -1 reads as 4294967295 and ends at the ceiling.
    const uint64_t rate = quality < 3 ? 4'000'000ull + 2'000'000ull * quality : uint64_t(quality);
    // The comparison is made in 64 bits before narrowing, since a large unsigned value would not
    // fit in int32_t.
    p.video.nBitrate = rate > uint64_t(kMaxDVDBitrate) ? kMaxDVDBitrate : int32_t(rate);
    // The peak is 1.2 times the unclamped rate, rounded to the nearest whole number. Step 2 gives
    // 9,600,000, which fits, while a rate of 8,500,000 gives 10,200,000 and is cut to 9,800,000.
    // The largest 32-bit rate times 1.2 exceeds 32 bits, hence uint64_t.
    const uint64_t maxRate = uint64_t(std::trunc(double(rate) * 1.2 + 0.5));
    p.video.nMaxBitrate = maxRate > uint64_t(kMaxDVDBitrate) ? kMaxDVDBitrate : int32_t(maxRate);
}

// Common base of the two temporary movie setups below: silent H.264 in a MOV container. They call
// it first and then replace the size, so anything they set before this call would be lost to
// clear().
void MediaDVDCreater::initDVDMenuTempVideoEncodeParam(tagEncodeParamEx* param)
{
    if (!param)
        return;
    tagEncodeParamEx& p = *param;
    p.clear();
    p.video.dwFourCC = fourCC("H264");
    p.video.nWidth = 140;
    p.video.nHeight = 80;
    p.video.dFrameRate = 24.0;
    p.video.nBitrate = 1'500'000;
    p.video.bIsVBR = 0;
    p.video.nMaxBitrate = 6'000'000;
    p.video.nResizeStyle = 1;
    p.video.nInterpolation = 0;
    p.video.dwCompression = fourCC("YV12");
    p.video.nBitsDepth = 12;
    p.audio.dwFourCC = fourCC("AAC ");
    p.audio.nSampleRate = 22'050;
    p.audio.nChannels = 2;
    p.audio.nBitrate = 320'000;
    p.audio.nBitsPerSample = 16;
    p.bVideoDisable = 0;
    // Sound is switched off, although the audio fields above are filled in.
    p.bAudioDisable = 1;
    p.dwFourCC = fourCC("MOV ");
}

// Rounds each side to the nearest multiple of 4: 718 becomes 720 and 717 becomes 716.
void MediaDVDCreater::setupTempMovieEncodeParam(tagEncodeParamEx* param, double width, double height,
                                                bool customMedia)
{
    if (!param)
        return;
    initDVDMenuTempVideoEncodeParam(param);
    // NaN, infinite, zero and negative sides all become 0, which keeps the integer conversion
    // below defined.
    const double w = std::isfinite(width) && width > 0 ? width : 0;
    const double h = std::isfinite(height) && height > 0 ? height : 0;
    // The cap of one million keeps the value well inside int32_t before the cast.
    const int32_t heightQuads = int32_t(std::trunc(std::min(h, 1e6) / 4 + 0.5));
    param->video.nWidth = 4 * int32_t(std::trunc(std::min(w, 1e6) / 4 + 0.5));
    param->video.nHeight = 4 * heightQuads;
    // 76 quads are 304 lines, reached by a requested height of 302 or more. Custom media of that
    // size gets 5,000,000 bits a second in place of the base 1,500,000.
    if (customMedia && heightQuads >= 76)
        param->video.nBitrate = 5'000'000;
}

void MediaDVDCreater::setupTitleFrameMovieEncodeParam(tagEncodeParamEx* param, const QSizeF& area,
                                                      const QSizeF& shownPicture)
{
    if (!param)
        return;
    initDVDMenuTempVideoEncodeParam(param);
    // The movie is the picture's own shape: padding it would shrink the
    // picture inside the mask.
    param->video.nResizeStyle = 0;
    // isEmpty() is also true for a zero or negative side. Such an area yields a movie size of 0 by
    // 0 instead of a guessed one.
    const bool areaOk = std::isfinite(area.width()) && std::isfinite(area.height()) && !area.isEmpty();
    if (!areaOk) {
        param->video.nWidth = 0;
        param->video.nHeight = 0;
        return;
    }
    const QSizeF bounded = area.boundedTo(QSizeF(1e6, 1e6));
    // An empty fit, as from a picture without a usable size, falls back to the whole area.
    QSizeF fitted = Lumivane::aspectFitRect(shownPicture, bounded).size();
    if (fitted.isEmpty())
        fitted = bounded;
    // H.264 in 4:2:0 wants even sides; a movie up to a pixel larger than the
    // mask is scaled into it, one smaller is centred in it.
    const auto even = [](double side) { return std::max(2, 2 * int32_t(std::lround(side / 2))); };
    // Each side is halved, rounded and doubled: 101 becomes 102, 100.5 becomes 100, and anything
    // very small becomes 2.
    param->video.nWidth = even(fitted.width());
    param->video.nHeight = even(fitted.height());
}

// Puts the job's resize style and picture size into a block the caller owns. Unlike
// setupEncodeParam it leaves the frame rate, norm and bit rates alone.
void MediaDVDCreater::setupEncodeParam1(tagEncodeParamEx* param) const
{
    if (!param)
        return;
    if (m_eumRatio == Ratio16x9)
        param->video.nResizeStyle = 2;
    else if (m_eumRatio == Ratio4x3)
        param->video.nResizeStyle = 3;
    // The options are null until setupDVDMenuinfo has run; the -1 then leaves the caller's size
    // untouched.
    const qint64 tvType =
        m_dicCreatorOptions ? m_dicCreatorOptions.integer(QStringLiteral("tvType"), -1) : -1;
    if (tvType == 0 || tvType == 1) {
        param->video.nWidth = 720;
        param->video.nHeight = tvType == 0 ? 480 : 576;
    }
}

// Describes a movie with the same size, frame rate and pixel format as
// initDVDMenuTempVideoEncodeParam produces, so the two have to be changed together.
void MediaDVDCreater::initDVDMenuTempMediaInfo(Pelliform::tagMediaInfo* info)
{
    if (!info)
        return;
    info->clear();
    info->video.width = 140;
    info->video.height = 80;
    info->video.dFrameRate = 24.0;
    info->video.dwCompression = fourCC("YV12");
    info->bHasVideo = 1;
    info->dDuration = kDefaultPageLength;
}

// ---- pages -------------------------------------------------------------------------------

bool MediaDVDCreater::hasMainPage() const
{
    // The valid flag alone is not enough: the page object must exist too. pageAt relies on this to
    // decide whether index 0 is the main page.
    return m_dvdMenuInfo && m_dvdMenuInfo->bMainPageValid() && m_dvdMenuInfo->mainPage();
}

// Numbers the pages with the main page first, if there is one. With a main page and three title
// pages, 0 is the main page, 1 to 3 are title pages 0 to 2, and 4 gives null. Without a main page,
// 0 is the first title page.
MenuPageRef MediaDVDCreater::pageAt(int p) const
{
    if (!m_dvdMenuInfo)
        return {};
    const bool mainValid = hasMainPage();
    if (mainValid && p == 0)
        return m_dvdMenuInfo->mainPage();
    const Host::Array titlePages = m_dvdMenuInfo->titlePages();
    const int k = p - (mainValid ? 1 : 0);
    if (titlePages && k >= 0 && k < titlePages.count())
        return titlePages.objectAt<MenuPage>(k);
    return {};
}

// ---- lists -------------------------------------------------------------------------------

QList<int> MediaDVDCreater::pagePrepareVideoCounts() const
{
    // The list is returned by value while the lock is held, so the caller gets a snapshot that
    // other threads cannot change. The getters below work the same way, and two calls may
    // therefore see different moments.
    std::lock_guard lock(m_listMutex);
    return m_pagePrepareVideoCounts;
}

QList<bool> MediaDVDCreater::pageVideoIsReadyList() const
{
    std::lock_guard lock(m_listMutex);
    return m_pageVideoIsReadyList;
}

QList<bool> MediaDVDCreater::pageMovIsReadyList() const
{
    std::lock_guard lock(m_listMutex);
    return m_pageMovIsReadyList;
}

QList<double> MediaDVDCreater::convertVideoLengthList() const
{
    std::lock_guard lock(m_listMutex);
    return m_convertVideoLengthList;
}

QList<double> MediaDVDCreater::composePageLengthList() const
{
    std::lock_guard lock(m_listMutex);
    return m_composePageLengthList;
}

int MediaDVDCreater::encodeParamCacheCount() const
{
    std::lock_guard lock(m_listMutex);
    return int(m_encodeParamCacheList.size());
}

// Keeps an item's own parameters so that restoreEncodeParams can put them back. It must be called
// before the job changes them. The search and the append share one lock, so two threads cannot
// both add the same item.
void MediaDVDCreater::saveEncodeParam(const OY_MediaItemRef& item)
{
    if (!item)
        return;
    std::lock_guard lock(m_listMutex);
    // Once per item: a second save would keep the engine's own block.
    for (const auto& cache : m_encodeParamCacheList) {
        // Items are compared by identity, not by content.
        if (cache->mediaItem() == item)
            return;
    }
    auto cache = std::make_shared<EncodeParamCache>();
    cache->setMediaItem(item);
    cache->setEncodeParam(*item->encodeParam());
    m_encodeParamCacheList.append(cache);
}

// Taking the list out by swap makes a second call harmless, as it finds nothing to restore. An
// item can also be saved afresh afterwards.
void MediaDVDCreater::restoreEncodeParams()
{
    QList<std::shared_ptr<EncodeParamCache>> caches;
    {
        std::lock_guard lock(m_listMutex);
        caches.swap(m_encodeParamCacheList);
    }
    // The lock is already released here, so the calls into the items do not run under m_listMutex.
    for (const auto& cache : caches) {
        if (cache->mediaItem())
            cache->mediaItem()->setEncodeParam(cache->getEncodeParam());
    }
}

} // namespace Trennic
