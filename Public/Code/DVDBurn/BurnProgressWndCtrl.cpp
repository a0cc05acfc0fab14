#include "BrennowCode/BurnProgressWndCtrl.h"

#include "BrennowCode/BurnErrorWndCtrl.h"
#include "BrennowCode/BurnJobModel.h"
#include "BrennowCode/BurnPreflight.h"
#include "BrennowCode/MediaNode.h"
#include "BrennowCode/MenuSlides.h"
#include "BrennowCode/ZRTGaCollectManager.h"
#include "ShellLook.h"

#include "Foundation/CommonFunUI.h"
#include "Foundation/DMGFileManager.h"
#include "Foundation/MGAnimationView.h"
#include "Foundation/MGHoverButton.h"
#include "Foundation/MGMessageBox.h"
#include "Foundation/MGProgressIndicator.h"
#include "Foundation/NSWindow+Common.h"
#include "Foundation/SystemEvents.h"
#include "Foundation/UIManager.h"

#include "DiscRecording/DiscRecording.h"
#include "Host/LocalizedString.h"
#include "Host/Bundle.h"
#include "Host/TemporaryFolders.h"
#include "Host/UserDefaults.h"
#include "Pelliform/HXDecoderMgr.h"
#include "Pelliform/OY_MediaItem.h"
#include "Quillon/OY_Logger.h"
#include "Trennic/MediaDVDCommon.h"
#include "Trennic/MenuPageKeys.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QSoundEffect>
#include <QStorageInfo>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

using Trennic::MediaDVDControlError;
using Trennic::MediaDVDController;

namespace {

constexpr int kProgressWidth = 480;
constexpr int kProgressHeight = 210;
constexpr int kAnimationSide = 96; // the frames' size
constexpr double kDVD9Bytes = 6442450944.0;
// Far less than any disc needs: a volume with so little room left has filled up.
constexpr qint64 kNearlyFullBytes = 16 << 20;

// Closing the window, Escape and the close button ask the cancel question;
// while the close button is disabled they do nothing.
class JobWindow : public QDialog
{
public:
    std::function<bool()> shouldClose;
    bool closeEnabled = true;

    void reject() override
    {
        if (closeEnabled && shouldClose())
            QDialog::reject();
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (!closeEnabled || !shouldClose()) {
            event->ignore();
            return;
        }
        QDialog::closeEvent(event);
    }
};

void burnEvent(const QString& action, const QString& label)
{
    ZRTGaCollectManager::collectBurnTarget(action, label);
}

// The shell's close of the project before a shutdown.
BurnProgressWndCtrl::CloseProjectStep& closeProjectStep()
{
    static BurnProgressWndCtrl::CloseProjectStep step;
    return step;
}

// Images mounted by Locate stay for the user after the job window has gone.
QStringList& locatedImages()
{
    static QStringList images;
    return images;
}

QString tr_(const char* key)
{
    return Host::localizedString(QString::fromUtf8(key));
}

Pelliform::OY_MediaItemRef readRendered(const QString& path)
{
    const Pelliform::HXFileInfoRef file = Pelliform::HXDecoderMgr::defaultHXDecoderMgr().getMediaInfo(
        path, Pelliform::HXDecoderMgr::currentDecodeMode());
    if (!file || file->programInfos.isEmpty())
        return nullptr;
    return Pelliform::OY_MediaItem::initMediaItemWithProgramInfo(file->programInfos.first(), file);
}

QString failureStageEvent(qint64 code)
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

QString soundPath()
{
    return Host::Bundle::mainBundle().pathForResource(QStringLiteral("Finished"), QStringLiteral("wav"));
}

} // namespace

// ---- set-up -----------------------------------------------------------------------------

BurnProgressWndCtrl::BurnProgressWndCtrl(QObject* parent) : QObject(parent)
{
    m_closeProject = [](std::function<void(bool)> done) {
        if (closeProjectStep())
            closeProjectStep()(std::move(done));
        else
            done(true);
    };
    m_powerOff = [] { return SendAppleEventToSystemProcess(kAEShutDown); };
    buildWindow();
}

BurnProgressWndCtrl::~BurnProgressWndCtrl()
{
    stopEverything();
    cleanUp();
}

QDialog* BurnProgressWndCtrl::window() const
{
    return m_window.get();
}

void BurnProgressWndCtrl::setCloseProjectStep(CloseProjectStep step)
{
    closeProjectStep() = std::move(step);
}

void BurnProgressWndCtrl::setShutdownHooksForTesting(CloseProjectStep closeProject, std::function<int()> powerOff)
{
    if (closeProject)
        m_closeProject = std::move(closeProject);
    m_powerOff = std::move(powerOff);
}

void BurnProgressWndCtrl::buildWindow()
{
    auto window = std::make_unique<JobWindow>();
    window->shouldClose = [this] { return windowShouldClose(); };
    m_window = std::move(window);
    m_window->setObjectName(QStringLiteral("BurnProgressWnd"));
    m_window->setWindowTitle(tr_("Burning"));
    m_window->setWindowModality(Qt::ApplicationModal);
    m_window->setFixedSize(kProgressWidth, kProgressHeight);
    ShellLook::paintDialog(m_window.get(), ShellLook::groundGrey);
    NSWindowCommon::zoomButtonHidden(m_window.get(), true);
    NSWindowCommon::miniButtonHidden(m_window.get(), true);

    m_animationView = new MGAnimationView(m_window.get());
    m_animationView->setObjectName(QStringLiteral("animation"));
    m_animationView->setGeometry(16, 16, kAnimationSide, kAnimationSide);
    m_imgBurnStatus = new QLabel(m_window.get());
    m_imgBurnStatus->setGeometry(32, 32, 64, 64);
    m_imgBurnStatus->hide();

    m_progressIndicator = new MGProgressIndicator(m_window.get());
    m_progressIndicator->setObjectName(QStringLiteral("progress"));
    m_progressIndicator->setMinValue(0);
    m_progressIndicator->setMaxValue(100);
    m_progressIndicator->setGeometry(128, 48, kProgressWidth - 152, 14);
    m_progressIndicator->setAccessibleName(tr_("Progress"));

    m_lblBurnStatus = new QLabel(QStringLiteral("0%"), m_window.get());
    m_lblBurnStatus->setObjectName(QStringLiteral("status"));
    m_lblBurnStatus->setGeometry(128, 70, kProgressWidth - 152, 22);

    m_lblAction = new QLabel(tr_("Finish action:"), m_window.get());
    m_lblAction->setGeometry(24, 120, 110, 24);
    m_pdbtnAction = new QComboBox(m_window.get());
    m_pdbtnAction->setObjectName(QStringLiteral("finishAction"));
    m_pdbtnAction->addItem(tr_("Sound Remind"), int(kActionSound));
    m_pdbtnAction->addItem(tr_("Shutdown computer"), int(kActionShutdown));
    m_pdbtnAction->addItem(tr_("Do nothing"), int(kActionNothing));
    m_pdbtnAction->setGeometry(136, 120, 180, 24);
    // Named by its label ("Finish action"); its value is the chosen action.
    m_lblAction->setBuddy(m_pdbtnAction);
    const bool autoShutdown = Host::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("AutoShutdown"));
    m_pdbtnAction->setCurrentIndex(autoShutdown ? kActionShutdown : kActionSound);

    const auto button = [this](const char* name, const QString& title, int x, int width) {
        auto* b = new MGHoverButton(m_window.get());
        b->setObjectName(QString::fromLatin1(name));
        b->setPJButtonStyle(0);
        b->setTitle(title);
        b->setGeometry(x, kProgressHeight - 48, width, 28);
        return b;
    };
    m_btnCancel = button("stop", tr_("Stop"), kProgressWidth - 24 - 96, 96);
    m_btnFinish = button("finish", tr_("Finish"), kProgressWidth - 24 - 96, 96);
    m_btnBurnOther = button("burnOther", QString(), kProgressWidth - 24 - 96 - 12 - 170, 170);
    m_btnFinish->hide();
    m_btnBurnOther->hide();
    connect(m_btnCancel, &QAbstractButton::clicked, this, &BurnProgressWndCtrl::clickCancel);
    connect(m_btnFinish, &QAbstractButton::clicked, this, &BurnProgressWndCtrl::clickFinish);
    connect(m_btnBurnOther, &QAbstractButton::clicked, this, &BurnProgressWndCtrl::clickBurnMore);
}

bool BurnProgressWndCtrl::isDiscJob() const
{
    return m_settings.isDisc();
}

void BurnProgressWndCtrl::initWndUI(QWidget* parent)
{
    if (isDiscJob()) {
        m_btnBurnOther->setTitle(tr_("Burn to another DVD"));
        m_btnBurnOther->setToolTip(tr_("Insert another DVD to continue"));
    } else {
        m_btnBurnOther->setTitle(tr_("Open Folder"));
    }
    if (parent)
        NSWindowCommon::moveToWindowCenter(m_window.get(), parent);
    QList<QImage> frames;
    for (int i = 1; i <= 30; ++i) {
        const QPixmap slice = UIManager::sliceNamed(QStringLiteral("id1-010%1_").arg(i, 2, 10, QLatin1Char('0')),
                                                    QStringLiteral("burning"));
        if (!slice.isNull())
            frames.append(slice.toImage());
    }
    m_animationView->setAnimationImages(frames);
    m_animationView->startAnimationWithDuration(3, std::uint32_t(-1));
    m_imgBurnStatus->hide();
}

double BurnProgressWndCtrl::slideshowShare(BurnTarget target, double slideshowLength, double totalLength,
                                           bool mainPageValid, int titlePageCount)
{
    const double weight = target == ToDisc ? 0.4 : target == ToISO ? 0.6 : 0.8;
    const double denominator = ((mainPageValid ? 1 : 0) + titlePageCount) * 15 * 8 + slideshowLength + totalLength;
    return denominator > 0 ? weight * slideshowLength / denominator * 100 : 0;
}

Host::Dictionary BurnProgressWndCtrl::authoringOptions() const
{
    Host::Dictionary options = Host::Dictionary::make();
    options.setValue(QStringLiteral("ratioType"), qint64(m_settings.dvdMenuInfo ? m_settings.dvdMenuInfo->ratioType() : 0));
    options.setValue(QStringLiteral("tvType"), qint64(m_settings.dvdTVType));
    options.setValue(QStringLiteral("qualityType"), qint64(m_settings.vBitrate));
    options.setValue(QStringLiteral("DVDPlaybackMode"), qint64(m_settings.dvdPlaybackMode));
    options.setValue(QStringLiteral("DVDFirstPlayMenu"), true);
    return options;
}

// ---- the run --------------------------------------------------------------------------------

int BurnProgressWndCtrl::runModal(QWidget* parent)
{
    initWndUI(parent);
    m_userCancel = false;
    m_bBurning = true;
    m_ended = false;
    m_failed = false;
    const int pageCount = m_settings.dvdMenuInfo && m_settings.dvdMenuInfo->titlePages() ? m_settings.dvdMenuInfo->titlePages().count() : 0;
    m_slideshowPercent = slideshowShare(m_settings.target, m_settings.dTotalSlideshowLength, m_settings.dTotalLength,
                                        m_settings.dvdMenuInfo && m_settings.dvdMenuInfo->bMainPageValid(), pageCount);
    setBar(0, false);
    QTimer::singleShot(0, this, [this] { startConverSlideShow(); });
    m_window->exec();
    // Left while the job still ran (the application quits): a confirmed cancel.
    if (m_bBurning) {
        m_userCancel = true;
        stopEverything();
    }
    cleanUp();
    emit jobEnded();
    return 0;
}

QString BurnProgressWndCtrl::temporaryRoot()
{
    const auto run = Host::TemporaryFolders::runFolder();
    return run ? *run : QString();
}

bool BurnProgressWndCtrl::makeSlideshowFolder()
{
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

void BurnProgressWndCtrl::removeSlideshowFolder()
{
    if (!m_tmpFolder.isEmpty())
        (void)Host::TemporaryFolders::removeTree(m_tmpFolder);
    m_tmpFolder.clear();
}

void BurnProgressWndCtrl::addSlideTask(const Host::Array& slides, const Host::Dictionary& music,
                                       const QVariant& source)
{
    auto task = std::make_unique<SliderConverterTask>();
    task->setSlides(slides);
    task->setSlideMusic(music);
    task->setNearLossless(true);
    task->setIsAsc43(m_tmpDVDMenuInfo->ratioType() == 1);
    task->setDelegate(this);
    task->setStrOutputPath(QDir(m_tmpFolder).filePath(QStringLiteral("SlideShow%1.mp4").arg(m_slideTasks.size())));
    m_slideTasks.push_back(std::move(task));
    m_slideSrcs.append(source);
}

void BurnProgressWndCtrl::startConverSlideShow()
{
    OY_Logger::share().logInfo(QStringLiteral("startConverSlideShow, menuID:%@"),
                                        m_settings.dvdMenuInfo ? m_settings.dvdMenuInfo->templateName() : QString());
    m_aSlideTaskFailed = false;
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
    m_hadSlideTasks = !m_slideTasks.empty();
    if (m_hadSlideTasks) {
        burnEvent(QStringLiteral("BurnState"), QStringLiteral("Burn_SlideStart"));
        startTask(0);
        OY_Logger::share().logInfo(QStringLiteral("Start Slideshow Converter"));
        return;
    }
    startAuthoring();
}

void BurnProgressWndCtrl::startTask(int index)
{
    m_slideTasks[size_t(index)]->start();
}

// Exporter thread: everything moves to the main thread, where the lists live.
void BurnProgressWndCtrl::sliderConverterProgressTask(float fraction)
{
    QMetaObject::invokeMethod(this, [this, fraction] { deliver([this, fraction] { handleRenderProgress(nullptr, fraction); }); },
                              Qt::QueuedConnection);
}

void BurnProgressWndCtrl::sliderConvertFinishTask(SliderConverterTask* task)
{
    QMetaObject::invokeMethod(this, [this, task] { deliver([this, task] { handleRenderFinished(task); }); },
                              Qt::QueuedConnection);
}

void BurnProgressWndCtrl::sliderConvertFailedTask(SliderConverterTask* task)
{
    const QString why = task->errorMessage();
    QMetaObject::invokeMethod(
        this,
        [this, task, why] {
            deliver([this, task, why] {
                for (const auto& own : m_slideTasks)
                    if (own.get() == task) {
                        m_aSlideTaskFailed = true;
                        failWithMessage(0, QStringLiteral("slideshow render failed: %1").arg(why));
                        return;
                    }
            });
        },
        Qt::QueuedConnection);
}

void BurnProgressWndCtrl::handleRenderProgress(SliderConverterTask*, float fraction)
{
    if (m_slideSrcs.isEmpty())
        return;
    int done = 0;
    for (; done < m_slideSrcs.size(); ++done) {
        const QVariant& source = m_slideSrcs[done];
        if (const MediaNodeRef node = mediaNodeFromValue(source)) {
            if (node->arrSlide() && !node->arrSlide().isEmpty())
                break;
        } else if (!source.value<Host::Dictionary>().contains(Trennic::menu_itemVideo)) {
            break;
        }
    }
    const double value = std::min(m_slideshowPercent, (done + fraction) / m_slideSrcs.size() * m_slideshowPercent);
    setBar(value, false);
}

void BurnProgressWndCtrl::handleRenderFinished(SliderConverterTask* task)
{
    int index = -1;
    for (size_t i = 0; i < m_slideTasks.size(); ++i)
        if (m_slideTasks[i].get() == task)
            index = int(i);
    if (index < 0 || m_failed)
        return; // cancelled meanwhile
    const Pelliform::OY_MediaItemRef item = readRendered(task->strOutputPath());
    const QVariant source = m_slideSrcs[index];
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
        failWithMessage(0, QStringLiteral("the rendered slideshow %1 cannot be read").arg(task->strOutputPath()));
        return;
    }
    if (size_t(index + 1) < m_slideTasks.size()) {
        startTask(index + 1);
        return;
    }
    burnEvent(QStringLiteral("BurnState"), QStringLiteral("Burn_SlideCompleted"));
    OY_Logger::share().logInfo(QStringLiteral("All Slideshow convert completed"));
    startAuthoring();
}

void BurnProgressWndCtrl::startAuthoring()
{
    setCloseEnabled(false);
    BurnJobModel::processMergeItems(*m_tmpDVDMenuInfo);
    startBrennow();
}

int BurnProgressWndCtrl::currentDriveIndex() const
{
    const auto drives = DiscRecording::drives();
    for (int i = 0; i < drives.size(); ++i)
        if (drives[i] && drives[i]->address() == m_settings.driverAddress)
            return i;
    return -1;
}

QString BurnProgressWndCtrl::finalOutputPath() const
{
    const QString path = QDir(m_settings.outputPath).filePath(m_settings.outputName);
    return m_settings.isImage() ? path + QStringLiteral(".iso") : path;
}

bool BurnProgressWndCtrl::makeStage(QString* jobPath)
{
    QByteArray pattern = QDir(m_settings.outputPath).filePath(QStringLiteral(".brennow-burn-XXXXXX")).toLocal8Bit();
    if (!::mkdtemp(pattern.data()))
        return false;
    m_stageFolder = QString::fromLocal8Bit(pattern);
    *jobPath = QDir(m_stageFolder).filePath(QFileInfo(finalOutputPath()).fileName());
    return true;
}

// The finished output takes the target's place; an earlier one goes only then.
bool BurnProgressWndCtrl::promoteStage()
{
    if (m_stageFolder.isEmpty())
        return true;
    const QString target = finalOutputPath();
    const QString built = QDir(m_stageFolder).filePath(QFileInfo(target).fileName());
    const QString old = QDir(m_stageFolder).filePath(QStringLiteral("previous"));
    const bool hadOld = QFileInfo::exists(target) || QFileInfo(target).isSymLink();
    if (hadOld && ::rename(QFile::encodeName(target).constData(), QFile::encodeName(old).constData()) != 0)
        return false;
    if (::rename(QFile::encodeName(built).constData(), QFile::encodeName(target).constData()) != 0) {
        if (hadOld)
            (void)::rename(QFile::encodeName(old).constData(), QFile::encodeName(target).constData());
        return false;
    }
    removeStage();
    return true;
}

void BurnProgressWndCtrl::removeStage()
{
    if (!m_stageFolder.isEmpty())
        QDir(m_stageFolder).removeRecursively();
    m_stageFolder.clear();
}

void BurnProgressWndCtrl::startBrennow()
{
    burnEvent(QStringLiteral("BurnState"), QStringLiteral("Burn_Start"));
    m_brennowCtrl = MediaDVDController::create();
    m_brennowCtrl->setDeleate(this);
    if (!m_brennowCtrl->prepareDVDCreateParam(m_tmpDVDMenuInfo, authoringOptions(), 0, 0)) {
        failWithMessage(13, QStringLiteral("the job could not be prepared"));
        return;
    }
    bool started = false;
    if (m_settings.isDisc()) {
        const int index = currentDriveIndex();
        if (index < 0) {
            failWithMessage(13, QStringLiteral("the drive %1 is gone").arg(m_settings.driverAddress));
            return;
        }
        started = m_brennowCtrl->createDVDDisc(index, m_settings.outputName);
    } else {
        // The job is checked against its own files on the staging path; what
        // the finished output replaces is checked here.
        if (const auto input = BurnPreflight::inputReplacedBy(
                finalOutputPath(), BurnPreflight::projectInputs(Host::Array(), m_tmpDVDMenuInfo))) {
            failWithMessage(13, BurnPreflight::replaceRefusal(finalOutputPath(), *input));
            return;
        }
        QString jobPath;
        if (!makeStage(&jobPath)) {
            failWithMessage(13, QStringLiteral("cannot write in %1: %2")
                                    .arg(m_settings.outputPath, QString::fromLocal8Bit(::strerror(errno))));
            return;
        }
        started = m_settings.isImage() ? m_brennowCtrl->createDVDISO(jobPath)
                                              : m_brennowCtrl->createDVDFolder(jobPath);
    }
    OY_Logger::share().logInfo(QStringLiteral("Start Burn"));
    m_tmpDVDMenuInfo.reset();
    if (!started) {
        // A refusal by the checks has queued its own report; the first failure wins.
        QMetaObject::invokeMethod(
            this, [this] { failWithMessage(13, QStringLiteral("the controller refused the start")); },
            Qt::QueuedConnection);
    }
}

// ---- reports --------------------------------------------------------------------------------

void BurnProgressWndCtrl::deliver(std::function<void()> report)
{
    if (m_askingCancel) {
        m_held.push_back(std::move(report));
        return;
    }
    if (!m_ended)
        report();
}

double BurnProgressWndCtrl::progressValue() const
{
    return m_progressIndicator->doubleValue();
}

QString BurnProgressWndCtrl::statusText() const
{
    return m_lblBurnStatus->text();
}

void BurnProgressWndCtrl::setBar(double value, bool neverBack)
{
    if (neverBack && m_progressIndicator->doubleValue() > value)
        value = m_progressIndicator->doubleValue();
    m_progressIndicator->setDoubleValue(value);
    m_lblBurnStatus->setText(QStringLiteral("%1%").arg(int(value)));
}

void BurnProgressWndCtrl::setCloseEnabled(bool enabled)
{
    m_btnCancel->setEnabled(enabled);
    static_cast<JobWindow*>(m_window.get())->closeEnabled = enabled;
}

void BurnProgressWndCtrl::dvdControlDidStart(MediaDVDController*)
{
    setCloseEnabled(true);
}

void BurnProgressWndCtrl::dvdControlDidRecieveProgress(MediaDVDController*, double percent)
{
    deliver([this, percent] {
        const double v = m_hadSlideTasks ? m_slideshowPercent + (100 - m_slideshowPercent) * percent / 100 : percent;
        setBar(v, true);
    });
}

void BurnProgressWndCtrl::dvdControlDidFinish(MediaDVDController*, const std::optional<MediaDVDControlError>& error)
{
    if (!error)
        return;
    const MediaDVDControlError copy = *error;
    deliver([this, copy] { failJob(copy); });
}

void BurnProgressWndCtrl::dvdControlAllFinish(MediaDVDController*)
{
    deliver([this] { completeJob(); });
}

void BurnProgressWndCtrl::dvdControlDidStop(MediaDVDController*)
{
    deliver([this] {
        removeSlideshowFolder();
        m_bBurning = false;
    });
}

qint64 BurnProgressWndCtrl::runBox(MGMessageBox& box)
{
    m_openBox = &box;
    const qint64 code = m_boxRunner ? m_boxRunner(box) : box.runModal();
    m_openBox = nullptr;
    return code;
}

QWidget* BurnProgressWndCtrl::openBox() const
{
    return m_openBox.data();
}

qint64 BurnProgressWndCtrl::askQuestion(const QString& question, const QString& defaultButton,
                                        const QString& otherButton)
{
    MGMessageBox box(m_window.get());
    box.setMessage(question);
    box.setDefaultButton(defaultButton);
    box.setOtherButton(otherButton);
    box.setFrameOriginWithParentRect(m_window->frameGeometry());
    return runBox(box);
}

// A question that comes while the cancel question is open waits for its
// answer without a loop of its own: held with the other reports, it is asked
// after NO; after YES its reply goes unanswered, which the controller takes
// for a stop.
void BurnProgressWndCtrl::dvdControlAsk(MediaDVDController* control, Question question, Reply reply)
{
    deliver([this, control, question, reply = std::move(reply)] {
        MediaDVDControlDelegate::dvdControlAsk(control, question, reply);
    });
}

void BurnProgressWndCtrl::stopSequence()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_brennowCtrl) {
                m_brennowCtrl->stopEncoding();
                m_brennowCtrl->stopDVDAuthoring();
                m_brennowCtrl->setDeleate(nullptr);
            }
            m_bBurning = false;
            endModal();
        },
        Qt::QueuedConnection);
}

#define BRENNOW_YES_NO_QUESTION(method, text)                                                                 \
    std::optional<bool> BurnProgressWndCtrl::method(MediaDVDController*)                                       \
    {                                                                                                          \
        if (askQuestion(text, tr_("Continue"), tr_("Cancel")) == 1)                                            \
            return true;                                                                                       \
        stopSequence();                                                                                        \
        return false;                                                                                          \
    }

BRENNOW_YES_NO_QUESTION(dvdControlNoMediaReady, tr_("The driver or the disc is not ready, please check and try again."))
BRENNOW_YES_NO_QUESTION(dvdControlNoBlankDisc,
                        tr_("Your disc is not a blank one. Please insert a blank or writable disc to continue."))
BRENNOW_YES_NO_QUESTION(dvdControlNoSpace, tr_("There is not enough space in your disc. Please adjust the quality "
                                               "setting or use another blank disc to continue."))
#undef BRENNOW_YES_NO_QUESTION

std::optional<int> BurnProgressWndCtrl::dvdControlEraseDisc(MediaDVDController*)
{
    const qint64 code = askQuestion(tr_("The disc is not empty. Click 'Erase then Burn' to continue, or you can "
                                        "change another disc to retry."),
                                    tr_("Erase then Burn"), tr_("Retry"));
    if (code == 1) {
        QTimer::singleShot(0, this, [this] { setCloseEnabled(false); });
        return 1;
    }
    if (code == 2)
        return 2;
    stopSequence();
    return 0;
}

std::optional<bool> BurnProgressWndCtrl::dvdControlAllReadyToBurn(MediaDVDController* control)
{
    OY_Logger::share().logInfo(QStringLiteral("DVD All Ready to burn"));
    QTimer::singleShot(0, this, [this] { setCloseEnabled(false); });
    // The check has just read the medium; asking the drive again here would block the windows.
    const double space = control ? control->readyDiscStatus().overwritableBytes : 0;
    burnEvent(QStringLiteral("DiscCapacity"), space > kDVD9Bytes ? QStringLiteral("DVD9") : QStringLiteral("DVD5"));
    return true;
}

// ---- ends -----------------------------------------------------------------------------------

void BurnProgressWndCtrl::failWithMessage(qint64 stage, const QString& reason)
{
    MediaDVDControlError error;
    error.code = stage;
    error.userInfo.insert(QString::fromLatin1(MediaDVDControlError::kInfoKey), reason);
    failJob(error);
}

QString BurnProgressWndCtrl::failureCause(const MediaDVDControlError& error, const QStringList& folders)
{
    const QString detail = error.detail().trimmed();
    const QString description = error.description().trimmed();
    const QString all = detail + QLatin1Char(' ') + description;
    const auto says = [&](std::initializer_list<const char*> phrases) {
        return std::any_of(phrases.begin(), phrases.end(), [&](const char* phrase) {
            return all.contains(QLatin1String(phrase), Qt::CaseInsensitive);
        });
    };
    const auto existing = [](QString path) {
        while (!path.isEmpty() && !QFileInfo::exists(path) && path != QDir::rootPath())
            path = QFileInfo(path).absolutePath();
        return path;
    };
    // The folder the job writes to that has least room is the one that filled up.
    QString fullest;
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
    if (least < kNearlyFullBytes)
        return noSpace();
    if (says({"Not a directory", "is a file"}))
        return QStringLiteral("%1 is not a folder.").arg(output);
    QString cause = detail.isEmpty() ? description : detail;
    if (cause.isEmpty())
        return QStringLiteral("The log holds what is known of the cause.");
    cause[0] = cause[0].toUpper();
    if (!cause.endsWith(QLatin1Char('.')) && !cause.endsWith(QLatin1Char('!')))
        cause += QLatin1Char('.');
    return cause;
}

void BurnProgressWndCtrl::failJob(const MediaDVDControlError& error)
{
    if (m_failed || m_ended)
        return;
    m_failed = true;
    // Read before the job's partial output goes and frees what it filled.
    const QString cause = failureCause(error, {m_settings.outputPath, temporaryRoot()});
    stopEverything();
    m_bBurning = false;
    m_animationView->stopAnimation();
    m_animationView->hide();
    m_imgBurnStatus->setPixmap(UIManager::sliceNamedInUISlice1(QStringLiteral("id1-1x-62_")));
    m_imgBurnStatus->show();
    OY_Logger::share().logError(QStringLiteral("create dvd error: %@"),
                                QStringLiteral("%1 %2 (%3) cause: %4")
                                    .arg(error.code)
                                    .arg(error.description(), error.detail(), cause));
    burnEvent(QStringLiteral("BurnState"), QStringLiteral("Burn_Failed"));
    if (const QString stage = failureStageEvent(error.code); !stage.isEmpty())
        burnEvent(QStringLiteral("BurnState"), stage);
    removeStage();
    removeSlideshowFolder();
    if (error.code == MediaDVDController::StatusBurning && m_settings.dvdMenuInfo) {
        BurnErrorWndCtrl failure;
        failure.setDelegate(this);
        m_openBox = failure.window();
        if (m_boxRunner) {
            MGMessageBox stand(m_window.get());
            m_boxRunner(stand);
        } else {
            failure.runModal(m_window.get());
        }
        m_openBox = nullptr;
    } else {
        burnEvent(QStringLiteral("FailedReason"), error.description());
        MGMessageBox box(m_window.get());
        box.setMessage(tr_("Burn DVD failed for some unknown reasons."));
        box.setNote(cause);
        box.setDefaultButton(tr_("OK"));
        box.setHiddenOtherButton();
        box.setFrameOriginWithParentRect(m_window->frameGeometry());
        runBox(box);
    }
    clickFinish();
}

void BurnProgressWndCtrl::completeJob()
{
    if (m_failed || m_ended)
        return;
    OY_Logger::share().logInfo(QStringLiteral("burn completed"));
    m_slideTasks.clear();
    m_slideSrcs.clear();
    if (!promoteStage()) {
        failWithMessage(13, QStringLiteral("the finished output could not take the place of %1").arg(finalOutputPath()));
        return;
    }
    setBar(100, false);
    m_lblBurnStatus->setText(tr_("Successfully"));
    m_lblBurnStatus->setStyleSheet(QStringLiteral("color: %1;").arg(ShellLook::coral.name()));
    removeSlideshowFolder();
    runFinishAction();
    if (m_ended) { // shut down
        m_bBurning = false;
        return;
    }
    m_btnCancel->hide();
    m_btnFinish->show();
    m_btnBurnOther->show();
    setCloseEnabled(true);
    m_animationView->stopAnimation();
    m_animationView->hide();
    m_imgBurnStatus->setPixmap(UIManager::sliceNamedInUISlice1(QStringLiteral("id1-1x-59_")));
    m_imgBurnStatus->show();
    m_bBurning = false;
    burnEvent(QStringLiteral("BurnState"), QStringLiteral("Burn_Completed"));
}

void BurnProgressWndCtrl::stopEverything()
{
    for (const auto& task : m_slideTasks) {
        task->setDelegate(nullptr);
        task->syncCancel();
    }
    m_slideTasks.clear();
    m_slideSrcs.clear();
    if (m_brennowCtrl) {
        m_brennowCtrl->setDeleate(nullptr);
        if (m_bBurning) {
            m_brennowCtrl->stopEncoding();
            m_brennowCtrl->stopDVDAuthoring();
        }
    }
}

void BurnProgressWndCtrl::cleanUp()
{
    removeSlideshowFolder();
    removeStage();
}

void BurnProgressWndCtrl::endModal()
{
    m_ended = true;
    m_held.clear();
    if (m_window->isVisible())
        m_window->done(0);
    m_window->hide();
}

void BurnProgressWndCtrl::clickFinish()
{
    if (m_timer)
        m_timer->stop();
    if (m_brennowCtrl)
        m_brennowCtrl->setDeleate(nullptr);
    m_brennowCtrl.reset();
    endModal();
}

void BurnProgressWndCtrl::clickCancel()
{
    if (windowShouldClose())
        endModal();
}

bool BurnProgressWndCtrl::windowShouldClose()
{
    if (!m_bBurning)
        return true;
    m_askingCancel = true;
    if (m_brennowCtrl)
        m_brennowCtrl->pauseEncoding();
    const qint64 code = askQuestion(tr_("Are you sure you want to cancel burning?"), tr_("YES"), tr_("NO"));
    m_askingCancel = false;
    if (code != 1) {
        if (m_brennowCtrl)
            m_brennowCtrl->resumeEncoding();
        std::deque<std::function<void()>> held;
        held.swap(m_held);
        for (auto& report : held)
            deliver(std::move(report));
        return false;
    }
    m_userCancel = true;
    m_held.clear();
    if (m_brennowCtrl) {
        m_brennowCtrl->resumeEncoding();
        burnEvent(QStringLiteral("BurnState"), QStringLiteral("Burn_Cancel"));
    }
    stopEverything();
    m_bBurning = false;
    cleanUp();
    return true;
}

// ---- burn more, locate, finish actions -----------------------------------------------------

void BurnProgressWndCtrl::clickBurnMore()
{
    if (!isDiscJob()) {
        const QString path = finalOutputPath();
        if (QFileInfo::exists(path))
            revealInFileManager(path);
        clickFinish();
        return;
    }
    setBar(0, false);
    m_lblBurnStatus->setStyleSheet({});
    m_btnFinish->hide();
    m_btnBurnOther->hide();
    m_btnCancel->show();
    m_animationView->show();
    m_animationView->startAnimationWithDuration(3, std::uint32_t(-1));
    m_imgBurnStatus->hide();
    m_bBurning = true;
    m_failed = false;
    const int index = currentDriveIndex();
    if (!m_brennowCtrl || index < 0 || !m_brennowCtrl->createMoreBurnDisc(index, m_settings.outputName))
        clickFinish();
}

void BurnProgressWndCtrl::revealInFileManager(const QString& path)
{
    CommonFunUI::showFileInFinder(path);
}

void BurnProgressWndCtrl::locateFileWithCtrl(QObject*)
{
    if (!m_brennowCtrl)
        return;
    m_brennowCtrl->setKeepTempISOFile(true);
    const QString image = m_brennowCtrl->getTempISOFilePath();
    if (!locatedImages().contains(image))
        locatedImages().append(image);
    static const bool detachAtQuit = QCoreApplication::instance() &&
                                     connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                                             &BurnProgressWndCtrl::detachLocatedImages);
    Q_UNUSED(detachAtQuit);
    // The disk service may take many seconds: the mount is shown when it answers, window or not.
    DMGFileManager::share().attachDMGFileAsync(image, nullptr, [](bool attached, const QString& mount) {
        if (attached && !mount.isEmpty() && QFileInfo::exists(mount))
            CommonFunUI::showFileInFinder(mount);
    });
}

void BurnProgressWndCtrl::detachLocatedImages()
{
    for (const QString& image : std::as_const(locatedImages())) {
        DMGFileManager::share().detachDMGFile(image);
        QFile::remove(image);
    }
    locatedImages().clear();
}

void BurnProgressWndCtrl::runFinishAction()
{
    switch (m_pdbtnAction->currentData().toInt()) {
    case kActionShutdown:
        shutdonw();
        break;
    case kActionSound:
        soundAlert();
        break;
    default:
        break;
    }
}

void BurnProgressWndCtrl::soundAlert()
{
    m_lastFinishAction = QStringLiteral("sound");
    auto* effect = new QSoundEffect(this);
    effect->setSource(QUrl::fromLocalFile(soundPath()));
    connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying())
            effect->deleteLater();
    });
    effect->play();
}

void BurnProgressWndCtrl::shutdonw()
{
    if (m_timer)
        m_timer->stop();
    m_timeLeft = m_countdownSeconds;
    MGMessageBox box(m_window.get());
    m_alertBox = &box;
    box.setTitle(QStringLiteral("Brennow"));
    box.setMessage(Host::localizedString(QStringLiteral("Shutdown in %ld seconds.")).replace(QStringLiteral("%ld"), QString::number(m_timeLeft)));
    box.setDefaultButton(tr_("Shutdown Now"));
    box.setOtherButton(tr_("Cancel"));
    box.setFrameOriginWithParentRect(m_window->frameGeometry());
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(1000);
        connect(m_timer, &QTimer::timeout, this, &BurnProgressWndCtrl::startCountingDown);
    }
    m_timer->start();
    const qint64 code = runBox(box);
    m_timer->stop();
    m_alertBox = nullptr;
    if (code != 1)
        return;
    // The project closes as Quit closes it (its save question is a sheet, so
    // the answer comes later); its Cancel cancels the shutdown. Finish may be
    // pressed meanwhile: the power-off does not need this window.
    m_closeProject([self = QPointer<BurnProgressWndCtrl>(this), powerOff = m_powerOff](bool closed) {
        if (!closed) {
            if (self)
                self->m_lastFinishAction = QStringLiteral("shutdown:cancelled");
            return;
        }
        if (self)
            self->clickFinish();
        const int status = powerOff();
        if (self)
            self->m_lastFinishAction = QStringLiteral("shutdown:%1").arg(status);
        if (status == 0)
            return;
        MGMessageBox refused;
        refused.setMessage(tr_("The computer could not be shut down."));
        refused.setDefaultButton(tr_("OK"));
        refused.setHiddenOtherButton();
        if (self)
            self->runBox(refused);
        else
            refused.runModal();
    });
}

void BurnProgressWndCtrl::startCountingDown()
{
    if (!m_alertBox)
        return;
    if (m_timeLeft <= 0) {
        m_timer->stop();
        m_alertBox->clickDefaultButton();
        return;
    }
    --m_timeLeft;
    m_alertBox->setMessage(Host::localizedString(QStringLiteral("Shutdown in %ld seconds."))
                               .replace(QStringLiteral("%ld"), QString::number(m_timeLeft)));
}

void BurnProgressWndCtrl::showSceneForGallery(Scene scene, double percent, BurnTarget target)
{
    m_settings.target = target;
    initWndUI(nullptr);
    setBar(percent, false);
    if (scene == Scene::Failed) {
        m_animationView->hide();
        m_imgBurnStatus->setPixmap(UIManager::sliceNamedInUISlice1(QStringLiteral("id1-1x-62_")));
        m_imgBurnStatus->show();
    } else if (scene == Scene::Finished) {
        m_lblBurnStatus->setText(tr_("Successfully"));
        m_lblBurnStatus->setStyleSheet(QStringLiteral("color: %1;").arg(ShellLook::coral.name()));
        m_btnCancel->hide();
        m_btnFinish->show();
        m_btnBurnOther->show();
        m_animationView->hide();
        m_imgBurnStatus->setPixmap(UIManager::sliceNamedInUISlice1(QStringLiteral("id1-1x-59_")));
        m_imgBurnStatus->show();
    }
}
