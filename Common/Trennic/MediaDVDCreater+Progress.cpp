// The conversion stage as the controller sees it: one weighted percent, the
// pages whose sources are complete, the end of all conversions, a failed
// task, and pause, resume and stop.

#include "Trennic/MediaDVDCreater.h"

#include "Trennic/MenuPage.h"
#include "Trennic/MenuPageKeys.h"

#include "Quillon/OY_Logger.h"

#include <cmath>

namespace Trennic {

using Tessarine::OY_ConvertTask;
using Tessarine::OY_ConvertTaskManager;

namespace {

// A page weighs its conversion once and its render eight times; a running
// render adds up to 120 whatever its page's length.
constexpr double kComposeWeight = 8;
constexpr double kRenderWeight = 1.2;

int countLinked(const Host::Array& elements)
{
    int count = 0;
    for (int i = 0; elements && i < elements.count(); ++i) {
        const Host::Dictionary element = elements.dictionaryAt(i);
        if (element && element.contains(menu_itemLink))
            ++count;
    }
    return count;
}

} // namespace

// ---- percent -------------------------------------------------------------------------------

double MediaDVDCreater::totalLength()
{
    std::lock_guard lock(m_listMutex);
    double total = 0;
    for (double w : m_convertVideoLengthList)
        total += w;
    for (double p : m_composePageLengthList)
        total += (kComposeWeight + 1) * p;
    m_totalLength = total;
    return total;
}

int MediaDVDCreater::caculatePercentWithConvertPercent(int convertPercent, int renderPercent)
{
    const double total = totalLength();
    if (total < 0.1)
        return 0;
    const int i = m_idxCurEncoding;
    double current = 0;
    double done = 0;
    double composed = 0;
    {
        std::lock_guard lock(m_listMutex);
        const QList<double>& w = m_convertVideoLengthList;
        const QList<double>& pages = m_composePageLengthList;
        const int c = int(w.size());
        if (i >= 0 && i < c)
            current = w[i];
        else if (i >= c && i - c < pages.size())
            current = pages[i - c];
        current = current * convertPercent / 100.0;
        for (int k = 0; k < std::min(i, c); ++k)
            done += w[k];
        for (int k = 0; k < i - c && k < pages.size(); ++k)
            done += pages[k];
        for (int k = 0; k < pages.size() && k < m_pageMovIsReadyList.size(); ++k) {
            if (m_pageMovIsReadyList[k])
                composed += kComposeWeight * pages[k];
        }
    }
    const int percent =
        int(std::trunc((kRenderWeight * renderPercent + current + done + composed) / total * 100));
    if (percent > 100)
        OY_Logger::share().logInfo(QStringLiteral("percent over: %d"), percent);
    return percent;
}

void MediaDVDCreater::updateCreateMenuProgress()
{
    const int percent = caculatePercentWithConvertPercent(m_convertPercent, m_createMenuPercent);
    if (m_delegate)
        m_delegate->mediaDVDPrepareVideosProgress(percent);
}

// ---- manager reports -----------------------------------------------------------------------

void MediaDVDCreater::mediaConvertMgrStartTask(OY_ConvertTaskManager* manager, OY_ConvertTask* task)
{
    m_idxCurEncoding = manager->indexOfTask(task);
    m_convertPercent = 0;
    // A task started while the job is paused stops at once.
    if (m_convertTaskIsPause && task->state() == OY_ConvertTask::kStateRunning)
        task->pause();
}

void MediaDVDCreater::mediaConvertMgrProgressTask(OY_ConvertTaskManager* manager, OY_ConvertTask* task)
{
    Q_UNUSED(manager);
    m_convertPercent = task->progressPercent();
    const int percent = caculatePercentWithConvertPercent(m_convertPercent, m_createMenuPercent);
    int full = 100;
    m_createMenuPercent.compare_exchange_strong(full, 0);
    if (m_delegate)
        m_delegate->mediaDVDPrepareVideosProgress(percent);
}

void MediaDVDCreater::mediaConvertMgrEndTask(OY_ConvertTaskManager* manager, OY_ConvertTask* task)
{
    const int t = manager->indexOfTask(task);
    if (task->state() == OY_ConvertTask::kStateFailed) {
        manager->cancel();
        cancelCreateMenu();
        OY_Logger::share().logDebug(QStringLiteral("Convert Fail, cancel dvdmenuCreator"));
        // No end-of-all report follows a cancel: give the blocks back now
        // (one task runs at a time, and it is this one, which has ended).
        restoreEncodeParams();
        if (m_delegate)
            m_delegate->mediaDVDEncodeVideoDidFailed(task->errorMessage());
        return;
    }
    if (task->state() != OY_ConvertTask::kStateFinished || m_isCancelCreateMenu)
        return; // cancelled, or the job is over
    OY_Logger::share().logInfo(QStringLiteral("convert finished!-----index:%d, file:%@"), t,
                               task->outputFile());
    if (m_eumMenuType == MenuTypeNoMenu || t < 0)
        return;

    int page = -1;
    {
        std::lock_guard lock(m_listMutex);
        int s = 0;
        for (int q = 0; q < m_pagePrepareVideoCounts.size(); ++q) {
            const int count = m_pagePrepareVideoCounts[q];
            if (count <= 0)
                continue;
            s += count;
            if (s > t + 1)
                break;
            if (s == t + 1) {
                page = q;
                break;
            }
        }
    }
    if (page >= 0)
        setPageVideoReady(page);
}

int MediaDVDCreater::expectedConvertTaskCount() const
{
    if (!m_dvdMenuInfo)
        return 0;
    const Host::Array titlePages = m_dvdMenuInfo->titlePages();
    int titles = 0;
    int preMovies = 0;
    for (int k = 0; titlePages && k < titlePages.count(); ++k) {
        const auto page = titlePages.objectAt<MenuPage>(k);
        if (!page)
            continue;
        titles += countLinked(page->frames()) + countLinked(page->texts());
        if (!page->preMediaPath().isEmpty())
            ++preMovies;
    }
    // Only elements that got a title task carry a link, so a frame without a
    // title cannot keep the job from finishing.
    if (m_eumMenuType == MenuTypeNoMenu)
        return titles + 1; // the blank menu movie

    int pageTasks = 0;
    int pages = 0;
    {
        std::lock_guard lock(m_listMutex);
        for (int count : m_pagePrepareVideoCounts)
            pageTasks += count;
        pages = int(m_pagePrepareVideoCounts.size());
    }
    if (hasMainPage() && !m_dvdMenuInfo->mainPage()->preMediaPath().isEmpty())
        ++preMovies;
    return pageTasks + pages + titles + preMovies;
}

void MediaDVDCreater::mediaConvertMgrEndAllTasks(OY_ConvertTaskManager* manager)
{
    const int expected = expectedConvertTaskCount();
    OY_Logger::share().logInfo(
        QStringLiteral("mediaConvertMgrEndAllTasks, manager count %d, totalConverterCount %d"),
        manager->count(), expected);
    restoreEncodeParams();
    if (manager->count() != expected)
        return; // a menu page is still rendering; its movie's conversion restarts the run
    manager->clear();
    m_bPrepareVideoFinished = true;
    OY_Logger::share().logInfo(QStringLiteral("all Finished\n____________________++++++++++++++++++++"));
    if (m_delegate)
        m_delegate->mediaDVDPrepareVideoDidFinished();
}

// ---- control -------------------------------------------------------------------------------

void MediaDVDCreater::pauseEncoding()
{
    m_convertTaskIsPause = true;
    m_createMenuTaskIsPause = true;
    if (m_mgrConvert)
        m_mgrConvert->pause();
    std::lock_guard lock(m_renderMutex);
    if (m_dvdmenucreator)
        m_dvdmenucreator->pause();
}

void MediaDVDCreater::resumeEncoding()
{
    m_convertTaskIsPause = false;
    m_createMenuTaskIsPause = false;
    if (m_mgrConvert)
        m_mgrConvert->resume();
    std::lock_guard lock(m_renderMutex);
    if (m_dvdmenucreator)
        m_dvdmenucreator->resume();
}

void MediaDVDCreater::stopEncoding()
{
    // The render first: a composition thread would otherwise add conversions.
    cancelCreateMenu();
    m_createMenuTaskIsPause = false;
    if (m_mgrConvert)
        m_mgrConvert->syncCancel();
    m_convertTaskIsPause = false;
    // After the cancel: a running task must not see its block change.
    restoreEncodeParams();
}

} // namespace Trennic
