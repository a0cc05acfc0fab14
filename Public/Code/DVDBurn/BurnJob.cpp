/*
 * Runs one burn: startRenders() turns the slideshows in a working copy of the menu into video
 * files one by one, startAuthoring() hands that copy to a MediaDVDController, and complete(),
 * fail() or stop() ends the run. Reports from renderer, probe and controller, except the start
 * notice, pass through arrive(), which drops them once stopped and holds them while paused. Folder
 * and image output without a direct target is built in a stage folder and moved into place at the
 * end. m_running must still be set when stopRunningParts() is called, or the controller is not
 * told to stop.
 */
#include "BrennowCode/BurnJob.h"

#include "BrennowCode/BurnJobModel.h"
#include "BrennowCode/BurnPreflight.h"
#include "BrennowCode/MediaNode.h"
#include "BrennowCode/MenuSlides.h"
#include "BrennowCode/ZRTGaCollectManager.h"

#include "DiscRecording/DiscRecording.h"
#include "Host/DispatchQueue.h"
#include "Host/TemporaryFolders.h"
#include "Pelliform/HXDecoderMgr.h"
#include "Quillon/OY_Logger.h"
#include "Trennic/MenuPageKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

using Trennic::MediaDVDControlError;
using Trennic::MediaDVDController;

namespace {

// 6 GiB lies between the 4.7 GB of a single-layer DVD and the 8.5 GB of a dual-layer one, so one
// comparison tells them apart.
constexpr double kBurnJobDVD9Bytes = 6442450944.0;
// Far less than any disc needs: a volume with so little room left has filled up.
constexpr qint64 kBurnJobNearlyFullBytes = 16 << 20;

// Worker thread: the rendered file as the engine will read it.
Pelliform::OY_MediaItemRef probeRenderedSlideshow(const QString& path)
{
    const Pelliform::HXFileInfoRef file = Pelliform::HXDecoderMgr::defaultHXDecoderMgr().getMediaInfo(
        path, Pelliform::HXDecoderMgr::currentDecodeMode());
    // Null tells renderProbed() that the render cannot be used; otherwise the first program stands
    // for the whole file.
    if (!file || file->programInfos.isEmpty())
        return nullptr;
    return Pelliform::OY_MediaItem::initMediaItemWithProgramInfo(file->programInfos.first(), file);
}

// Maps an error code to the usage event of the stage that failed. Codes outside the table, such as
// the 13 that startAuthoring() uses, give an empty string, and fail() then sends no stage event.
QString burnFailureStageEvent(qint64 code)
{
    switch (code) {
    case 0:
        return QStringLiteral("Convert_Failed");
    case 1:
    case 11:
        return QStringLiteral("Authoring_Failed");
    case 2:
    case 12:
        return QStringLiteral("MakingISO_Failed");
    case 4:
        return QStringLiteral("BurnToDisc_Failed");
    case 6:
    case 8:
        return QStringLiteral("MoreBurnToDisc_Failed");
    default:
        return {};
    }
}

} // namespace

BurnJob::BurnJob(BurnJobSettings settings, BurnJobContext context, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_context(std::move(context)),
      m_self(std::make_shared<BurnJob*>(this))
{}

BurnJob::~BurnJob()
{
    // Dropped first, so that a probe result still on its way from the worker finds its weak
    // pointer expired and leaves the job alone.
    m_self.reset();
    stop();
}

// The context's callback replaces the default collector; an event does not go to both.
void BurnJob::usage(const QString& action, const QString& label) const
{
    if (m_context.usageEvent)
        m_context.usageEvent(action, label);
    else
        ZRTGaCollectManager::collectBurnTarget(action, label);
}

// Gives the percentage of the whole progress bar that the slideshow renders take. For a disc with
// a valid main page, one title page, 120 of slideshow and 120 of total length, the denominator is
// 2 * 120 + 120 + 120 = 480 and the share 0.4 * 120 / 480 * 100 = 10.
double BurnJob::slideshowShare(BurnTarget target, double slideshowLength, double totalLength,
                               bool mainPageValid, int titlePageCount)
{
    const double weight = target == BurnTarget::ToDisc ? 0.4 : target == BurnTarget::ToISO ? 0.6 : 0.8;
    const double denominator =
        ((mainPageValid ? 1 : 0) + titlePageCount) * 15 * 8 + slideshowLength + totalLength;
    // With no pages and no lengths the denominator is 0, and the share is 0 instead of a division
    // by zero.
    return denominator > 0 ? weight * slideshowLength / denominator * 100 : 0;
}

Host::Dictionary BurnJob::authoringOptions() const
{
    Host::Dictionary options = Host::Dictionary::make();
    options.setValue(QStringLiteral("ratioType"),
                     qint64(m_settings.dvdMenuInfo ? m_settings.dvdMenuInfo->ratioType() : 0));
    options.setValue(QStringLiteral("tvType"), qint64(m_settings.dvdTVType));
    options.setValue(QStringLiteral("qualityType"), qint64(m_settings.vBitrate));
    options.setValue(QStringLiteral("DVDPlaybackMode"), qint64(m_settings.dvdPlaybackMode));
    options.setValue(QStringLiteral("DVDFirstPlayMenu"), true);
    return options;
}

// Empty when there is no run folder; failureCause() skips empty folders.
QString BurnJob::temporaryRoot()
{
    const auto run = Host::TemporaryFolders::runFolder();
    return run ? *run : QString();
}

// ---- the run ----------------------------------------------------------------------------------

void BurnJob::start()
{
    m_running = true;
    m_stopped = false;
    m_failed = false;
    m_done = false;
    m_percent = 0;
    const Trennic::DVDMenuInfoRef& info = m_settings.dvdMenuInfo;
    const int pageCount = info && info->titlePages() ? info->titlePages().count() : 0;
    m_slideshowPercent = slideshowShare(m_settings.target, m_settings.dTotalSlideshowLength,
                                        m_settings.dTotalLength, info && info->bMainPageValid(), pageCount);
    // The first step waits for the event loop, so start() returns before the delegate can hear of
    // a failure. Going through arrive() lets a stop() or pause() made in between take effect.
    QTimer::singleShot(0, this, [this] { arrive([this] { startRenders(); }); });
}

// The gate for reports: dropped after stop(), queued while paused, otherwise run at once. Call it
// on the job's own thread, as the queue has no lock.
void BurnJob::arrive(std::function<void()> report)
{
    if (m_stopped)
        return;
    // Behind held ones too: a report handed on by resume() may open a box
    // whose loop brings newer ones.
    if (m_paused || !m_held.empty()) {
        m_held.push_back(std::move(report));
        return;
    }
    report();
}

// Before the controller exists nothing is halted: a slideshow render goes on, but its result waits
// in m_held, so the next render does not start until resume().
void BurnJob::pause()
{
    if (m_paused)
        return;
    m_paused = true;
    if (m_ctrl)
        m_ctrl->pauseEncoding();
}

void BurnJob::resume()
{
    if (!m_paused)
        return;
    // Cleared before the loop, whose condition tests it; a report that calls pause() again thus
    // ends the loop and leaves the rest queued in order.
    m_paused = false;
    if (m_ctrl)
        m_ctrl->resumeEncoding();
    while (!m_paused && !m_stopped && !m_held.empty()) {
        // Moved out and popped before the call, because the report may itself call stop(), which
        // clears the queue and would destroy a function still running inside it.
        const std::function<void()> next = std::move(m_held.front());
        m_held.pop_front();
        next();
    }
}

bool BurnJob::makeSlideshowFolder()
{
    // A second run starts from an empty folder of its own; the folder of the run before goes
    // first.
    removeSlideshowFolder();
    const auto folder = Host::TemporaryFolders::makeJobFolder(
        QStringLiteral("SlideShow-%1").arg(QUuid::createUuid().toString(QUuid::Id128)));
    if (!folder) {
        OY_Logger::share().logError(QStringLiteral("cannot make the slideshow folder: %@"),
                                    folder.error().message);
        return false;
    }
    m_tmpFolder = *folder;
    return true;
}

// The rendered videos are read by the controller, so this must wait until authoring has ended or
// been stopped. Calling it twice does no harm, as the path is cleared.
void BurnJob::removeSlideshowFolder()
{
    if (!m_tmpFolder.isEmpty())
        (void)Host::TemporaryFolders::removeTree(m_tmpFolder);
    m_tmpFolder.clear();
}

// Adds one render and the place its video belongs to. m_slideTasks and m_slideSrcs grow together,
// so index i means the same slideshow in both. Needs m_tmpDVDMenuInfo and m_tmpFolder to be set.
void BurnJob::addSlideTask(const Host::Array& slides, const Host::Dictionary& music, const QVariant& source)
{
    auto task = std::make_unique<SliderConverterTask>();
    task->setSlides(slides);
    task->setSlideMusic(music);
    task->setNearLossless(true);
    task->setIsAsc43(m_tmpDVDMenuInfo->ratioType() == 1);
    task->setDelegate(this);
    // The size is taken before the task is added, so the number in the name equals the task's
    // index: the first file is SlideShow0.mp4.
    task->setStrOutputPath(
        QDir(m_tmpFolder).filePath(QStringLiteral("SlideShow%1.mp4").arg(m_slideTasks.size())));
    m_slideTasks.push_back(std::move(task));
    m_slideSrcs.append(source);
}

// Collects the slideshows of the title pages, then starts only the first; renderProbed() starts
// each next one. The edits go to the working copy that copyTmpDVDMenuInfo() returns.
void BurnJob::startRenders()
{
    OY_Logger::share().logInfo(QStringLiteral("startConverSlideShow, menuID:%@"),
                               m_settings.dvdMenuInfo ? m_settings.dvdMenuInfo->templateName() : QString());
    m_slideTasks.clear();
    m_slideSrcs.clear();
    m_tmpDVDMenuInfo = BurnJobModel::copyTmpDVDMenuInfo(m_settings.dvdMenuInfo);
    if (!m_tmpDVDMenuInfo) {
        failWithMessage(0, QStringLiteral("no menu information"));
        return;
    }
    if (!makeSlideshowFolder()) {
        failWithMessage(0, QStringLiteral("no slideshow folder"));
        return;
    }
    const Host::Array pages = m_tmpDVDMenuInfo->titlePages();
    for (int p = 0; pages && p < pages.count(); ++p) {
        const auto page = pages.objectAt<Trennic::MenuPage>(p);
        if (!page)
            continue;
        for (const Host::Array& elements : {page->frames(), page->texts()}) {
            for (int i = 0; elements && i < elements.count(); ++i) {
                const Host::Dictionary element = elements.dictionaryAt(i);
                if (!element)
                    continue;
                // An element's own slideshow is tested first and gives one task; an element with a
                // video needs none; otherwise the children of its group are searched, with one
                // task for each child that has slides.
                if (element.contains(Trennic::menu_itemSlideshow)) {
                    // The title node's own slides; the menu holds their plain form.
                    addSlideTask(MenuSlides::slidesToRender(element),
                                 element.dictionary(Trennic::menu_itemSlideMusic),
                                 QVariant::fromValue(element));
                    continue;
                }
                if (element.contains(Trennic::menu_itemVideo))
                    continue;
                const MediaNodeRef group = BurnJobModel::groupOf(element);
                for (int c = 0; group && c < group->childrenCount(); ++c) {
                    const MediaNodeRef child = group->childAtIndex(c);
                    if (child && child->arrSlide() && !child->arrSlide().isEmpty())
                        addSlideTask(child->arrSlide(), child->dicSlideMusic(), mediaNodeValue(child));
                }
            }
        }
    }
    // Kept for the whole run, since the controller's progress is scaled by it long after the task
    // list is empty.
    m_hadSlideTasks = !m_slideTasks.empty();
    if (!m_hadSlideTasks) {
        startAuthoring();
        return;
    }
    usage(QStringLiteral("BurnState"), QStringLiteral("Burn_SlideStart"));
    m_currentTask = 0;
    m_slideTasks.front()->start();
    OY_Logger::share().logInfo(QStringLiteral("Start Slideshow Converter"));
}

// Compares addresses without reading the task, so a queued report may name one that has since been
// removed; -1 means it is not in the list.
int BurnJob::taskIndex(const SliderConverterTask* task) const
{
    for (size_t i = 0; i < m_slideTasks.size(); ++i)
        if (m_slideTasks[i].get() == task)
            return int(i);
    return -1;
}

// Renderer thread: the job clears itself from its tasks (waiting for a report
// under way) before it goes, so `this` is alive here.
void BurnJob::sliderConverterProgressTask(float fraction)
{
    QMetaObject::invokeMethod(
        this,
        [this, fraction] {
            arrive([this, fraction] {
                if (m_slideSrcs.isEmpty())
                    return;
                // With three tasks and a share of 10, half of the second render gives (1 + 0.5) /
                // 3 * 10 = 5. The cap keeps a fraction above 1 from running past the share.
                report(std::min(m_slideshowPercent,
                                (m_currentTask + fraction) / m_slideSrcs.size() * m_slideshowPercent));
            });
        },
        Qt::QueuedConnection);
}

// The index is looked up only when the report runs on the job's thread; after a failure the list
// is empty and renderFinished() gets -1.
void BurnJob::sliderConvertFinishTask(SliderConverterTask* task)
{
    QMetaObject::invokeMethod(
        this, [this, task] { arrive([this, task] { renderFinished(taskIndex(task)); }); },
        Qt::QueuedConnection);
}

void BurnJob::sliderConvertFailedTask(SliderConverterTask* task)
{
    // Read now, while the task is reporting; by the time the queued call runs the task may have
    // been deleted.
    const QString why = task->errorMessage();
    QMetaObject::invokeMethod(
        this,
        [this, task, why] {
            arrive([this, task, why] {
                if (taskIndex(task) >= 0)
                    failWithMessage(0, QStringLiteral("slideshow render failed: %1").arg(why));
            });
        },
        Qt::QueuedConnection);
}

// The probe opens the file and reads its streams: a worker's work.
void BurnJob::renderFinished(int index)
{
    if (index < 0 || m_failed)
        return; // cancelled meanwhile
    const QString path = m_slideTasks[size_t(index)]->strOutputPath();
    // The worker gets the path by value and only a weak pointer to the job. The pointer is locked
    // back on the main thread, where the job can be used.
    Host::dispatchAsyncGlobal([path, index, self = std::weak_ptr<BurnJob*>(m_self)] {
        const Pelliform::OY_MediaItemRef item = probeRenderedSlideshow(path);
        Host::dispatchAsyncMain([self, index, item] {
            if (const auto job = self.lock())
                (*job)->arrive([job = *job, index, item] { job->renderProbed(index, item); });
        });
    });
}

// Puts the rendered video where the slideshow was, then starts the next render or authoring. The
// checks at the top catch a result that comes after a failure has emptied the lists.
void BurnJob::renderProbed(int index, const Pelliform::OY_MediaItemRef& item)
{
    if (m_failed || index >= m_slideSrcs.size() || size_t(index) >= m_slideTasks.size())
        return;
    const QVariant source = m_slideSrcs[index];
    // The source is either a child node of a group or a menu element's dictionary, as
    // addSlideTask() was given it.
    if (const MediaNodeRef node = mediaNodeFromValue(source)) {
        if (item) {
            node->setMediaItem(item);
            node->setIFlag_(MediaNode::KindVideo);
        }
        node->setArrSlide(Host::Array::make());
        node->setDicSlideMusic(Host::Dictionary());
    } else {
        Host::Dictionary element = source.value<Host::Dictionary>();
        element.remove(Trennic::menu_itemSlideshow);
        element.remove(Trennic::menu_itemSlideMusic);
        if (item)
            element.setValue(Trennic::menu_itemVideo, Host::fromObject(item));
        const auto mainPage = m_tmpDVDMenuInfo->mainPage();
        // The first frame of the main page can carry a slideshow too; it gets no render of its own
        // but takes the video of task 0.
        if (index == 0 && item && m_tmpDVDMenuInfo->bMainPageValid() && mainPage && mainPage->frames() &&
            !mainPage->frames().isEmpty()) {
            Host::Dictionary first = mainPage->frames().dictionaryAt(0);
            if (first && first.contains(Trennic::menu_itemSlideshow)) {
                first.remove(Trennic::menu_itemSlideshow);
                first.remove(Trennic::menu_itemSlideMusic);
                first.setValue(Trennic::menu_itemVideo, Host::fromObject(item));
            }
        }
    }
    // A title the engine could not read would leave the disc short of it.
    if (!item) {
        failWithMessage(0, QStringLiteral("the rendered slideshow %1 cannot be read")
                               .arg(m_slideTasks[size_t(index)]->strOutputPath()));
        return;
    }
    // Renders run strictly one after another. m_currentTask moves on before the start, since
    // progress reports count from it.
    if (size_t(index + 1) < m_slideTasks.size()) {
        m_currentTask = index + 1;
        m_slideTasks[size_t(index + 1)]->start();
        return;
    }
    usage(QStringLiteral("BurnState"), QStringLiteral("Burn_SlideCompleted"));
    OY_Logger::share().logInfo(QStringLiteral("All Slideshow convert completed"));
    startAuthoring();
}

// With an address set, the drive is looked up afresh, because its position may have changed since
// it was chosen. -1 means that it is no longer listed; without an address the stored index is
// returned unchecked.
int BurnJob::currentDriveIndex() const
{
    if (m_settings.driverAddress.isEmpty())
        return m_settings.driverIdx;
    const auto drives = DiscRecording::drives();
    for (int i = 0; i < drives.size(); ++i)
        if (drives[i] && drives[i]->address() == m_settings.driverAddress)
            return i;
    return -1;
}

// A direct target is taken as it stands. Otherwise folder "/out" and name "Movie" give
// "/out/Movie.iso" for an image and "/out/Movie" for the rest.
QString BurnJob::finalOutputPath(const BurnJobSettings& settings)
{
    if (!settings.directTarget.isEmpty())
        return settings.directTarget;
    const QString path = QDir(settings.outputPath).filePath(settings.outputName);
    return settings.isImage() ? path + QStringLiteral(".iso") : path;
}

bool BurnJob::makeStage(QString* jobPath)
{
    // The stage lies inside the output folder, so promoteStage() can rename within one file
    // system. mkdtemp() writes the final name over the X characters, hence the modifiable byte
    // array.
    QByteArray pattern =
        QDir(m_settings.outputPath).filePath(QStringLiteral(".brennow-burn-XXXXXX")).toLocal8Bit();
    // Nothing else is tried after a failure, since startAuthoring() builds its message from errno.
    if (!::mkdtemp(pattern.data()))
        return false;
    m_stageFolder = QString::fromLocal8Bit(pattern);
    *jobPath = QDir(m_stageFolder).filePath(QFileInfo(finalOutputPath()).fileName());
    return true;
}

// The finished output takes the target's place; an earlier one goes only then.
bool BurnJob::promoteStage()
{
    // No stage was made for a disc or a direct target, so there is nothing to move.
    if (m_stageFolder.isEmpty())
        return true;
    const QString target = finalOutputPath();
    const QString built = QDir(m_stageFolder).filePath(QFileInfo(target).fileName());
    // An earlier output is parked in the stage until the new one is in place; removeStage() then
    // deletes it with the folder.
    const QString old = QDir(m_stageFolder).filePath(QStringLiteral("previous"));
    // exists() follows links and is false for a dangling one, so the link itself is tested as
    // well.
    const bool hadOld = QFileInfo::exists(target) || QFileInfo(target).isSymLink();
    if (hadOld && ::rename(QFile::encodeName(target).constData(), QFile::encodeName(old).constData()) != 0)
        return false;
    if (::rename(QFile::encodeName(built).constData(), QFile::encodeName(target).constData()) != 0) {
        // The new output could not be moved in, so the earlier one is put back under its name.
        if (hadOld)
            (void)::rename(QFile::encodeName(old).constData(), QFile::encodeName(target).constData());
        return false;
    }
    removeStage();
    return true;
}

void BurnJob::removeStage()
{
    if (!m_stageFolder.isEmpty())
        QDir(m_stageFolder).removeRecursively();
    m_stageFolder.clear();
}

void BurnJob::startAuthoring()
{
    // Stopping is barred while the controller is being set up; dvdControlDidStart() allows it
    // again.
    if (m_delegate)
        m_delegate->burnJobStopAllowed(this, false);
    BurnJobModel::processMergeItems(*m_tmpDVDMenuInfo);
    usage(QStringLiteral("BurnState"), QStringLiteral("Burn_Start"));
    m_ctrl = MediaDVDController::create();
    m_ctrl->setDeleate(this);
    if (!m_ctrl->prepareDVDCreateParam(m_tmpDVDMenuInfo, authoringOptions(), 0, 0)) {
        failWithMessage(13, QStringLiteral("the job could not be prepared"));
        return;
    }
    bool started = false;
    if (m_settings.isDisc()) {
        // A position past the list is the controller's to refuse.
        const int index = currentDriveIndex();
        if (index < 0 && !m_settings.driverAddress.isEmpty()) {
            failWithMessage(13, QStringLiteral("the drive %1 is gone").arg(m_settings.driverAddress));
            return;
        }
        started = m_ctrl->createDVDDisc(index, m_settings.outputName);
    } else {
        // The job is checked against its own files on the staging path; what
        // the finished output replaces is checked here.
        if (const auto input = BurnPreflight::inputReplacedBy(
                finalOutputPath(), BurnPreflight::projectInputs(Host::Array(), m_tmpDVDMenuInfo))) {
            // Refused before a stage is made or the controller started: the finished output would
            // replace a file that the project reads.
            failWithMessage(13, BurnPreflight::replaceRefusal(finalOutputPath(), *input));
            return;
        }
        // With a direct target the controller writes straight to the final path; only an empty one
        // leads to a stage.
        QString jobPath = m_settings.directTarget;
        if (jobPath.isEmpty() && !makeStage(&jobPath)) {
            failWithMessage(13, QStringLiteral("cannot write in %1: %2")
                                    .arg(m_settings.outputPath, QString::fromLocal8Bit(::strerror(errno))));
            return;
        }
        started = m_settings.isImage() ? m_ctrl->createDVDISO(jobPath) : m_ctrl->createDVDFolder(jobPath);
    }
    OY_Logger::share().logInfo(QStringLiteral("Start Burn"));
    // The renders have already been written into this copy and the controller has been given it,
    // so the job lets go of its reference.
    m_tmpDVDMenuInfo.reset();
    if (!started) {
        // A refusal by the checks has queued its own report; the first failure wins.
        QMetaObject::invokeMethod(
            this,
            [this] {
                arrive([this] { failWithMessage(13, QStringLiteral("the controller refused the start")); });
            },
            Qt::QueuedConnection);
    }
}

void BurnJob::report(double percent)
{
    m_percent = percent;
    if (m_delegate)
        m_delegate->burnJobProgress(this, percent);
}

// ---- controller reports ---------------------------------------------------------------------

void BurnJob::dvdControlDidStart(MediaDVDController*)
{
    // Not sent through arrive(), so the delegate hears of it even while the job is paused.
    if (m_delegate)
        m_delegate->burnJobStopAllowed(this, true);
}

void BurnJob::dvdControlDidRecieveProgress(MediaDVDController*, double percent)
{
    arrive([this, percent] {
        // The controller's 0 to 100 is squeezed into what the renders left: with a share of 10,
        // its 50 becomes 10 + 90 * 50 / 100 = 55.
        const double value =
            m_hadSlideTasks ? m_slideshowPercent + (100 - m_slideshowPercent) * percent / 100 : percent;
        // A lower value than the last is raised to it, so the bar does not run backwards.
        report(std::max(value, m_percent));
    });
}

void BurnJob::dvdControlDidFinish(MediaDVDController*, const std::optional<MediaDVDControlError>& error)
{
    // Only an error counts here; success is told by dvdControlAllFinish(), which leads to
    // complete().
    if (!error)
        return;
    const MediaDVDControlError copy = *error;
    arrive([this, copy] { fail(copy); });
}

void BurnJob::dvdControlAllFinish(MediaDVDController*)
{
    arrive([this] { complete(); });
}

void BurnJob::dvdControlDidStop(MediaDVDController*)
{
    // After stop() this report is dropped, so the delegate is told only of a stop that did not
    // come from there.
    arrive([this] {
        removeSlideshowFolder();
        m_running = false;
        if (m_delegate)
            m_delegate->burnJobDidStop(this);
    });
}

void BurnJob::dvdControlAsk(MediaDVDController* control, Question question, Reply reply)
{
    arrive([this, control, question, reply = std::move(reply)] {
        if (question == Question::AllReadyToBurn) {
            // The check has just read the medium; asking the drive again would block.
            const double space = control ? control->readyDiscStatus().overwritableBytes : 0;
            usage(QStringLiteral("DiscCapacity"),
                  space > kBurnJobDVD9Bytes ? QStringLiteral("DVD9") : QStringLiteral("DVD5"));
        }
        if (m_delegate)
            m_delegate->burnJobAsk(this, question, reply);
        else
            reply(std::nullopt);
    });
}

// ---- ends -----------------------------------------------------------------------------------

void BurnJob::failWithMessage(qint64 stage, const QString& reason)
{
    MediaDVDControlError error;
    error.code = stage;
    error.userInfo.insert(QString::fromLatin1(MediaDVDControlError::kInfoKey), reason);
    fail(error);
}

// Picks the sentence shown to the user, from the error's words first and the state of the volumes
// second. The output folder must come first in the list, as the messages about a folder name that
// one.
QString BurnJob::failureCause(const MediaDVDControlError& error, const QStringList& folders)
{
    const QString detail = error.detail().trimmed();
    const QString description = error.description().trimmed();
    const QString all = detail + QLatin1Char(' ') + description;
    const auto says = [&](std::initializer_list<const char*> phrases) {
        return std::any_of(phrases.begin(), phrases.end(), [&](const char* phrase) {
            return all.contains(QLatin1String(phrase), Qt::CaseInsensitive);
        });
    };
    // Climbs to the nearest existing parent, since the output folder may not have been made yet:
    // "/out/new/disc" becomes "/out" if only that exists.
    const auto existing = [](QString path) {
        while (!path.isEmpty() && !QFileInfo::exists(path) && path != QDir::rootPath())
            path = QFileInfo(path).absolutePath();
        return path;
    };
    // The folder the job writes to that has least room is the one that filled up.
    QString fullest;
    // Stays at the maximum when no volume can be read, so the nearly-full test below cannot match.
    qint64 least = std::numeric_limits<qint64>::max();
    for (const QString& folder : folders) {
        const QStorageInfo volume(existing(folder));
        if (!folder.isEmpty() && volume.isValid() && volume.bytesAvailable() < least) {
            least = volume.bytesAvailable();
            fullest = folder;
        }
    }
    const auto noSpace = [&] {
        return fullest.isEmpty() ? QStringLiteral("There is no space left on the disk.")
                                 : QStringLiteral("There is no space left on the disk of %1.").arg(fullest);
    };
    if (says({"No space left", "ENOSPC", "Disk quota exceeded", "not enough space"}))
        return noSpace();
    const QString output = folders.isEmpty() ? QString() : folders.constFirst();
    if (says({"Read-only file system", "Permission denied", "not writable", "Operation not permitted"}))
        return QStringLiteral("The folder %1 is not writable.").arg(output);
    // A tool that only says it failed, on a volume that is full: the volume is the cause.
    if (least < kBurnJobNearlyFullBytes)
        return noSpace();
    if (says({"Not a directory", "is a file"}))
        return QStringLiteral("%1 is not a folder.").arg(output);
    // None of the known causes fits, so the tool's own words are used, detail before description:
    // "cannot open device" becomes "Cannot open device."
    QString cause = detail.isEmpty() ? description : detail;
    if (cause.isEmpty())
        return QStringLiteral("The log holds what is known of the cause.");
    cause[0] = cause[0].toUpper();
    if (!cause.endsWith(QLatin1Char('.')) && !cause.endsWith(QLatin1Char('!')))
        cause += QLatin1Char('.');
    return cause;
}

// The first failure ends the run; later ones, and those after complete(), are ignored. The
// delegate is told last, when the parts are stopped and the partial output is gone.
void BurnJob::fail(const MediaDVDControlError& error)
{
    if (m_failed || m_done)
        return;
    m_failed = true;
    // Read before the job's partial output goes and frees what it filled.
    const QString cause = failureCause(error, {m_settings.outputPath, temporaryRoot()});
    // Comes before m_running is cleared, because the controller is only told to stop while that is
    // set.
    stopRunningParts();
    m_running = false;
    OY_Logger::share().logError(QStringLiteral("create dvd error: %@"),
                                QStringLiteral("%1 %2 (%3) cause: %4")
                                    .arg(error.code)
                                    .arg(error.description(), error.detail(), cause));
    usage(QStringLiteral("BurnState"), QStringLiteral("Burn_Failed"));
    if (const QString stage = burnFailureStageEvent(error.code); !stage.isEmpty())
        usage(QStringLiteral("BurnState"), stage);
    removeStage();
    removeSlideshowFolder();
    // A failed burn has its own window; every other failure is told with its reason.
    if (error.code != MediaDVDController::StatusBurning)
        usage(QStringLiteral("FailedReason"), error.description());
    if (m_delegate)
        m_delegate->burnJobDidFail(this, BurnJobFailure{error, cause});
}

void BurnJob::complete()
{
    if (m_failed || m_done)
        return;
    OY_Logger::share().logInfo(QStringLiteral("burn completed"));
    m_slideTasks.clear();
    m_slideSrcs.clear();
    // m_done is not yet set here, so a failed move can still go through fail() and reach the
    // delegate.
    if (!promoteStage()) {
        failWithMessage(
            13, QStringLiteral("the finished output could not take the place of %1").arg(finalOutputPath()));
        return;
    }
    removeSlideshowFolder();
    m_done = true;
    m_running = false;
    report(100);
    usage(QStringLiteral("BurnState"), QStringLiteral("Burn_Completed"));
    if (m_delegate)
        m_delegate->burnJobDidFinish(this);
}

// Ends the renders and detaches the controller but keeps it, since discImagePath(), keepImage()
// and burnAnotherDisc() still need it.
void BurnJob::stopRunningParts()
{
    for (const auto& task : m_slideTasks) {
        // Detached before the cancel, so that cancelling does not report back into the job.
        task->setDelegate(nullptr);
        task->syncCancel();
    }
    m_slideTasks.clear();
    m_slideSrcs.clear();
    if (m_ctrl) {
        m_ctrl->setDeleate(nullptr);
        if (m_running) {
            m_ctrl->stopEncoding();
            m_ctrl->stopDVDAuthoring();
        }
    }
}

// Ends the run without telling the delegate. Held reports are thrown away, and m_stopped makes
// arrive() drop those still queued in the event loop.
void BurnJob::stop()
{
    m_stopped = true;
    m_paused = false;
    m_held.clear();
    stopRunningParts();
    m_running = false;
    removeStage();
    removeSlideshowFolder();
}

void BurnJob::cancel()
{
    // A paused encoding is let go before stop() asks it to end. Without a controller, during the
    // slideshow renders, no cancel event is sent.
    if (m_ctrl) {
        m_ctrl->resumeEncoding();
        usage(QStringLiteral("BurnState"), QStringLiteral("Burn_Cancel"));
    }
    stop();
}

// Burns again with the controller of the earlier run, so it needs one, a disc target and a drive
// that is still listed.
bool BurnJob::burnAnotherDisc()
{
    const int index = currentDriveIndex();
    if (!m_ctrl || !m_settings.isDisc() || index < 0)
        return false;
    m_running = true;
    m_stopped = false;
    m_failed = false;
    m_done = false;
    m_percent = 0;
    // Set again, because fail() and stop() have detached it.
    m_ctrl->setDeleate(this);
    if (m_ctrl->createMoreBurnDisc(index, m_settings.outputName))
        return true;
    m_running = false;
    return false;
}

QString BurnJob::discImagePath() const
{
    return m_ctrl ? m_ctrl->getTempISOFilePath() : QString();
}

QString BurnJob::keepImage()
{
    if (!m_ctrl)
        return {};
    // Marked before the path is handed out; discImagePath() gives the same path without asking for
    // the file to be kept.
    m_ctrl->setKeepTempISOFile(true);
    return m_ctrl->getTempISOFilePath();
}

// Until startAuthoring() has made a controller the job is rendering slideshows or about to, which
// counts as converting.
qint64 BurnJob::stage() const
{
    return m_ctrl ? m_ctrl->curDVDStatus() : qint64(MediaDVDController::StatusConverting);
}
