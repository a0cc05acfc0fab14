// The sheet's loader answers, disc paths, region tool and repair steps.

#include "BrennowCode/MediaLoaderCtr.h"

#include "BrennowCode/ComDVDWarningWndCtrl.h"
#include "BrennowCode/UIDVDRomDetect.h"
#include "LoaderDelegateRelay.h"
#include "MediaLoaderSupport.h"

#include "Foundation/MGHoverButton.h"
#include "Foundation/MGMessageBox.h"
#include "Foundation/MGProgressIndicator.h"
#include "Foundation/NSFileManager+Date.h"
#include "Foundation/NSString+Enhance.h"
#include "Foundation/NSWindow+Common.h"
#include "Host/Bundle.h"
#include "Host/DispatchQueue.h"
#include "Host/LocalizedString.h"
#include "Host/PropertyList.h"
#include "Pelliform/HXMediaFileInfo.h"
#include "Pelliform/HXMediaRepair.h"
#include "Pelliform/MediaRecords.h"
#include "Quillon/OY_Logger.h"
#include "Quillon/QuillonUtilities.h"
#include "Trennic/ShellServices.h"

#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <iterator>

using namespace Pelliform;
using namespace Pelliform::MediaLoaderKeys;

namespace MediaLoaderSupport {

Host::Dictionary entryDictionary(const QVariant& entry)
{
    if (entry.typeId() == qMetaTypeId<Host::Dictionary>())
        return entry.value<Host::Dictionary>();
    if (entry.typeId() == QMetaType::QVariantMap)
        return Host::Dictionary::fromVariantMap(entry.toMap());
    return {};
}

bool hasErrorType(const Host::Array& failed, int errorType)
{
    for (int i = 0; i < failed.count(); ++i) {
        const Host::Dictionary entry = entryDictionary(failed.at(i));
        if (entry && entry.contains(ErrorType) && entry.integer(ErrorType) == errorType)
            return true;
    }
    return false;
}

QStringList mediaTypes(const QString& key)
{
    const QString path = Host::Bundle::mainBundle().pathForResource(QStringLiteral("MediaType"), "plist");
    if (path.isEmpty()) {
        OY_Logger::share().logError(QStringLiteral("MediaType.plist is missing: no media types"));
        return {};
    }
    const auto read = Host::PropertyList::readFile(path);
    if (!read) {
        OY_Logger::share().logError(QStringLiteral("MediaType.plist cannot be read: %@"), path);
        return {};
    }
    QStringList types;
    for (const QVariant& entry : Host::toDictionary(read.value()).array(key).values())
        types << Host::stringValue(entry);
    return types;
}

QString supportUrl()
{
    return Host::Bundle::mainBundle().infoString(QStringLiteral("SupportURL"));
}

} // namespace MediaLoaderSupport

namespace {

QString entryPath(const QVariant& file)
{
    const Host::Dictionary dictionary = MediaLoaderSupport::entryDictionary(file);
    return dictionary ? dictionary.string(QStringLiteral("path")) : Host::stringValue(file);
}

// The region tool and its time limit; tests replace both.
QString regionToolProgram;
int regionToolLimitMs = 20'000;
std::function<QStringList()> insertedDiscsForTesting;

QString regionToolPath()
{
    return regionToolProgram.isEmpty()
               ? Host::Bundle::mainBundle().executableFolder() + QStringLiteral("/Brastel")
               : regionToolProgram;
}

} // namespace

// ---- the loader's questions, on its thread ---------------------------------

QString MediaLoaderCtr::mediaLoaderLoadPathForFile(HXMediaLoader*, const QVariant& file, const QVariantMap&)
{
    if (!file.isValid())
        return {};
    const QString path = entryPath(file);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("m4p") || suffix == QLatin1String("aa") || suffix == QLatin1String("aax"))
        return {};
    // "m4a", "m4b" and "m4v" would be tested for store DRM here; no file on
    // this system carries it, so the test answers no and needs no main thread.
    return path;
}

QString MediaLoaderCtr::mediaLoaderMediaNameForFile(HXMediaLoader*, const QVariant& file, const QVariantMap&)
{
    const Host::Dictionary dictionary = MediaLoaderSupport::entryDictionary(file);
    return dictionary ? dictionary.string(QStringLiteral("name")) : QString();
}

Host::Array MediaLoaderCtr::mediaLoaderItemsShouldLoadFromItems(HXMediaLoader*, const Host::Array& items,
                                                                const QVariantMap& loadingInfo)
{
    OY_Logger::share().logInfo(QStringLiteral("itemsShouldLoadFromItems %@"), QVariant::fromValue(items));
    if (loadingInfo.value(IsDVD).toBool()) {
        const OY_MediaItemRef pick = longestItem(items);
        if (!pick || !pick->hasVideo() || pick->length() < 3.0)
            return {};
        Host::Array kept = Host::Array::make();
        kept.append(Host::fromObject(pick));
        return kept;
    }
    const int type = m_loadType.load();
    Host::Array kept = Host::Array::make();
    for (int i = 0; i < items.count(); ++i) {
        const OY_MediaItemRef item = items.objectAt<OY_MediaItem>(i);
        if (!item)
            continue;
        if ((type == 10 || type == 12) && !item->hasVideo())
            continue;
        const double minimum = item->mediaType() != 0 ? 3.0 : 0.2;
        if (item->length() < minimum && item->length() > 0)
            continue;
        if (type == 0 || type == 1)
            item->setEncodeParam(nullptr);
        kept.append(items.at(i));
    }
    return kept;
}

OY_MediaItemRef MediaLoaderCtr::longestItem(const Host::Array& items)
{
    OY_MediaItemRef pick;
    for (int i = 0; i < items.count(); ++i) {
        const OY_MediaItemRef item = items.objectAt<OY_MediaItem>(i);
        if (item && (!pick || item->length() > pick->length()))
            pick = item;
    }
    return pick;
}

// ---- the loader's notices: queued to the main thread -----------------------

void MediaLoaderCtr::mediaLoaderDidStartLoad(const QVariantMap& userInfo)
{
    OY_Logger::share().logInfo(QStringLiteral("mediaLoaderDidStartLoad  userInfo %@ "), QVariant(userInfo));
    QMetaObject::invokeMethod(
        this, [this, userInfo] { didStartLoad(userInfo); }, Qt::QueuedConnection);
}

void MediaLoaderCtr::mediaLoaderDidStartLoadFile(const QVariantMap& userInfo)
{
    QMetaObject::invokeMethod(
        this, [this, userInfo] { didStartLoadFile(userInfo); }, Qt::QueuedConnection);
}

void MediaLoaderCtr::mediaLoaderDidStartAnalysisDVD(const QVariantMap&)
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            lblStartTitle_->setText(Host::localizedString(QStringLiteral("Analyzing IFO files...")));
            lblStartTitle_->show();
            lblImportTitle_->hide();
            lblMediaTitle_->hide();
        },
        Qt::QueuedConnection);
}

void MediaLoaderCtr::mediaLoaderDidEndLoad(const QVariantMap& userInfo)
{
    QMetaObject::invokeMethod(
        this, [this, userInfo] { didEndLoad(userInfo); }, Qt::QueuedConnection);
    std::lock_guard lock(m_loadMutex);
    --m_loadsRunning;
    m_loadEnded.notify_all();
}

// ---- one disc item ---------------------------------------------------------

void MediaLoaderCtr::loadOneDiscItem(int type, const QStringList& paths)
{
    if (paths.size() != 1) {
        finish({}, {});
        return;
    }
    const QString& path = paths.first();
    const QFileInfo info(path);
    if (info.isDir()) {
        if (Trennic::IsDVDFolder(path)) {
            mediaLoader();
            loadFileArray_ = paths;
            loadDVD(path);
            return;
        }
        finish({}, {});
        QTimer::singleShot(500, this, [this] { runDVDWarnIngAlert(); });
        return;
    }
    // A path that is neither a folder nor an image, and a missing image, end
    // the import with nothing as well.
    if (type == 5 || info.suffix().toLower() != QLatin1String("iso") || !info.isFile()) {
        finish({}, {});
        return;
    }
    loadISO(path);
}

void MediaLoaderCtr::runDVDWarnIngAlert()
{
    MGMessageBox::beginSheetMessage(
        Host::localizedString(QStringLiteral("Please select a standard DVD Folder")),
        Host::localizedString(QStringLiteral("OK")), QPixmap(), QSize(), parentWnd_);
}

void MediaLoaderCtr::loadDVD(const QString& path)
{
    // The region tool only logs here; the load follows whatever it says.
    runRegionTool(path, [this, path](const QString&) {
        if (m_stage == Stage::Ended)
            return;
        m_loadType = importType_;
        m_stage = Stage::Loading;
        {
            std::lock_guard lock(m_loadMutex);
            ++m_loadsRunning;
        }
        mediaLoader().loadDVD(path, m_loaderRelay->forLoad());
    });
}

void MediaLoaderCtr::loadISO(const QString& path)
{
    auto info = std::make_unique<tagMediaInfo>();
    Quillon::StringToWChar(path, info->szMediaPath, std::size(info->szMediaPath));
    const OY_MediaItemRef item = OY_MediaItem::initWithMediaInfo(info.get());
    if (!item || item->mediaType() != 2) {
        // An image without a readable title imports nothing.
        OY_Logger::share().logInfo(QStringLiteral("Load ISO %@ failed"), path);
        if (isEncryptedDVDSource(path))
            showEncryptedNotice();
        else
            showDiscFailed(path);
        finish({}, {});
        return;
    }
    item->setDstName(item->displayName());
    Host::Array result = Host::Array::make();
    result.append(Host::fromObject(item));
    finish(result, {});
}

void MediaLoaderCtr::showDiscFailed(const QString& discPath)
{
    MGMessageBox::beginSheetMessage(
        Host::localizedFormat(QStringLiteral("Loading completed. Failed to load %@"),
                              QFileInfo(discPath).fileName()),
        Host::localizedString(
            QStringLiteral("For more information, please click here to contact our support team.")),
        MediaLoaderSupport::supportUrl(), Host::localizedString(QStringLiteral("OK")), QPixmap(),
        QSize(600, 197), parentWnd_);
}

void MediaLoaderCtr::endDiscLoad(const QVariantMap& userInfo)
{
    const Host::Array cancelItems = Host::toArray(userInfo.value(CancelItemsKey));
    if (userInfo.value(IsCancel).toBool()) {
        finish({}, cancelItems);
        return;
    }
    const QString discPath = userInfo.value(DVDPathKey).toString();
    const Host::Array loaded = Host::toArray(userInfo.value(LoadedItemsKey));
    if (const OY_MediaItemRef pick = longestItem(loaded)) {
        auto info = std::make_unique<tagMediaInfo>(*pick->mediaInfo());
        std::fill(std::begin(info->szMediaPath), std::end(info->szMediaPath), U'\0');
        Quillon::StringToWChar(discPath, info->szMediaPath, std::size(info->szMediaPath));
        const OY_MediaItemRef item = OY_MediaItem::initWithMediaInfo(info.get(), 1);
        if (item) {
            item->setDisplayName(discPath.isEmpty() ? Host::localizedString(QStringLiteral("Unknown"))
                                                    : QFileInfo(discPath).completeBaseName());
            Host::Array result = Host::Array::make();
            result.append(Host::fromObject(item));
            finish(result, cancelItems);
            return;
        }
    }
    const Host::Array failed = Host::toArray(userInfo.value(FailLoadFilesKey));
    if (!showEncryptedNotice(failed))
        showDiscFailed(discPath);
    finish({}, cancelItems);
}

// ---- encrypted sources -----------------------------------------------------

bool MediaLoaderCtr::showEncryptedNotice(const Host::Array& failed)
{
    if (!MediaLoaderSupport::hasErrorType(failed, ErrorTypeEncrypted))
        return false;
    showEncryptedNotice();
    return true;
}

void MediaLoaderCtr::showEncryptedNotice()
{
    // Shown without a modal loop; it goes away with the parent window, or when closed.
    auto* notice = new ComDVDWarningWndCtrl(parentWnd_.data());
    notice->setObjectName(QStringLiteral("ComDVDWarningWndCtrl"));
    QDialog* window = notice->window();
    if (parentWnd_)
        NSWindowCommon::moveToWindowCenter(window, parentWnd_);
    window->setWindowModality(Qt::ApplicationModal);
    connect(window, &QDialog::finished, notice, &QObject::deleteLater);
    window->open();
}

// ---- region tool -----------------------------------------------------------

void MediaLoaderCtr::runRegionTool(const QString& path, std::function<void(QString)> then)
{
    auto* process = new QProcess(this); // a sheet going away kills and reaps it
    process->setProgram(regionToolPath());
    process->setArguments({path});
    process->setStandardErrorFile(QProcess::nullDevice());
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, then](const QString& output) {
        if (*answered)
            return;
        *answered = true;
        then(output);
    };
    connect(process, &QProcess::errorOccurred, process, [process, answer](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        OY_Logger::share().logError(QStringLiteral("Brastel cannot start: %@"), process->errorString());
        process->deleteLater();
        answer(QString());
    });
    connect(process, &QProcess::finished, process, [process, answer] {
        const QString output = QString::fromLatin1(process->readAllStandardOutput());
        process->deleteLater();
        OY_Logger::share().logInfo(QStringLiteral("Brastel return: %@"), output);
        answer(output);
    });
    QTimer::singleShot(regionToolLimitMs, process, [process, answered, answer] {
        if (*answered)
            return;
        OY_Logger::share().logError(QStringLiteral("Brastel timeout!"));
        process->terminate();
        // One that ignores the request is killed; QProcess reaps it either way.
        QTimer::singleShot(2000, process, [process] { process->kill(); });
        answer(QString());
    });
    process->start();
}

void MediaLoaderCtr::setRegionToolForTesting(const QString& program, int limitMs)
{
    regionToolProgram = program;
    regionToolLimitMs = limitMs;
}

void MediaLoaderCtr::runRegionTools(QStringList paths, std::function<void()> then)
{
    if (paths.isEmpty()) {
        then();
        return;
    }
    const QString first = paths.takeFirst();
    runRegionTool(first, [this, paths, then](const QString&) { runRegionTools(paths, then); });
}

void MediaLoaderCtr::setInsertedDiscsForTesting(std::function<QStringList()> discs)
{
    insertedDiscsForTesting = std::move(discs);
}

QStringList MediaLoaderCtr::insertedDiscs() const
{
    if (insertedDiscsForTesting)
        return insertedDiscsForTesting();
    return UIDVDRomDetect::defaultDVDRomDetect()->getDVDList();
}

bool MediaLoaderCtr::isRegionMismatch(const QString& output)
{
    if (!output.contains(QLatin1String("discRegion")))
        return false;
    const QStringList tokens = output.split(QLatin1Char(' '));
    auto regionOf = [&tokens](int index, bool* ok) {
        if (index >= tokens.size() || !tokens.at(index).contains(QLatin1Char(':'))) {
            *ok = false;
            return 0;
        }
        const QString piece = tokens.at(index).split(QLatin1Char(':')).value(1);
        int digits = 0;
        while (digits < piece.size() && piece.at(digits).isDigit())
            ++digits;
        return piece.left(digits).toInt();
    };
    bool ok = true;
    const int a = regionOf(0, &ok);
    const int b = regionOf(1, &ok);
    if (!ok)
        return false;
    return (a | b) == 255 && a != 255 && b != 255;
}

void MediaLoaderCtr::checkRegion(const Host::Array& failed, std::function<void(bool)> then)
{
    const QStringList discs = insertedDiscs();
    QString mountPath;
    for (int i = 0; i < failed.count() && mountPath.isEmpty(); ++i) {
        const Host::Dictionary entry = MediaLoaderSupport::entryDictionary(failed.at(i));
        if (!entry)
            continue;
        // The loader names a failure by its file name and keeps the path under
        // "FileNameID": the path tells which disc the file lies on.
        const QString name = entry.string(FileNameID, entry.string(QStringLiteral("name")));
        for (const QString& disc : discs) {
            if (NSStringEnhance::contains(name, disc)) {
                mountPath = disc;
                break;
            }
        }
    }
    if (mountPath.isEmpty()) {
        then(false);
        return;
    }
    runRegionTool(mountPath, [this, then](const QString& output) {
        if (!isRegionMismatch(output)) {
            then(false);
            return;
        }
        MGMessageBox::beginSheetMessage(
            Host::localizedString(QStringLiteral(
                "Your imported DVD region code does not match your area, please modify and try again.")),
            Host::localizedString(QStringLiteral("OK")), QPixmap(), QSize(600, 180), parentWnd_);
        then(true);
    });
}

// ---- damaged VOBs ----------------------------------------------------------

// One repair run, shared by the sheet (main thread) and the worker that
// repairs file after file. The worker alone changes the list until the run
// has ended; the main thread reads it again in the completion only.
struct MediaLoaderCtr::RepairRun : HXMediaRepairDelegate
{
    QPointer<MediaLoaderCtr> sheet;
    QStringList list;
    QList<int> indexes;
    std::atomic<bool> cancelled{false};
    std::atomic<int> fileCount{0};
    std::atomic<int> donePercent{0};
    std::mutex mutex;
    HXMediaRepairRef current; // guarded by mutex

    void stopCurrent()
    {
        cancelled = true;
        std::lock_guard lock(mutex);
        if (current)
            current->stopRepair();
    }
    void showProgress(int percent)
    {
        const int count = fileCount.load();
        const double value = count == 0 ? percent : donePercent.load() + double(percent) / count;
        Host::dispatchAsyncMain([guard = sheet, value] {
            if (guard)
                guard->mgProgressIndicator_->setDoubleValue(value);
        });
    }
    void mediaRepairDidUpdateProgress(HXMediaRepair* repair) override
    {
        showProgress(repair->repairProgress());
    }
    void mediaRepairDidFinished(HXMediaRepair* repair) override
    {
        Host::dispatchAsyncMain([guard = sheet] {
            if (guard)
                guard->mgProgressIndicator_->stopAnimation();
        });
        const QString source = repair->srcFilePath();
        const QString copy = repair->dstFilePath();
        if (repair->state() == HXMediaRepair::Repaired && QFileInfo::exists(source) &&
            QFileInfo::exists(copy))
            NSFileManagerDate::setFileCreationDate(NSFileManagerDate::fileCreationDateAtPath(source), copy);
    }
    // The worker's part: each file in turn until all are handled or a cancel.
    void run()
    {
        int handled = 0;
        for (int index : indexes) {
            if (cancelled)
                break;
            showProgress(0);
            const QString copy = doRepairVOBFileWithSourcePath(list.at(index));
            if (!copy.isEmpty())
                list[index] = copy;
            ++handled;
            donePercent = handled * 100 / fileCount.load();
        }
    }
    // The repaired copy's path, or empty when the file could not be repaired.
    QString doRepairVOBFileWithSourcePath(const QString& source)
    {
        const auto target = VOBRepair::repairedCopyPath(source);
        if (!target)
            return {};
        const QString copy = target.value();
        OY_Logger::share().logInfo(QStringLiteral("doRepairVOB begin %@ -- %@"), source, copy);
        const HXMediaRepairRef job = HXMediaRepair::mediaRepairWithSrcFilePath(source, copy);
        job->setDelegate(this);
        {
            std::lock_guard lock(mutex);
            current = job;
        }
        if (cancelled)
            job->stopRepair();
        job->startRepair();
        job->waitUntilDone();
        const bool repaired = job->state() == HXMediaRepair::Repaired && QFileInfo::exists(copy);
        {
            std::lock_guard lock(mutex);
            current.reset();
        }
        OY_Logger::share().logInfo(QStringLiteral("doRepairVOB end"));
        return repaired ? copy : QString();
    }
};

QList<int> MediaLoaderCtr::replaceRepairedMediaFiles(QStringList& files)
{
    const QStringList repairable = HXMediaRepair::allowedFileTypes();
    QList<int> indexes;
    for (int i = 0; i < files.size(); ++i) {
        if (!repairable.contains(QFileInfo(files.at(i)).suffix().toLower()))
            continue;
        const QString copy = VOBRepair::reusableRepairedCopy(files.at(i));
        if (copy.isEmpty())
            indexes << i;
        else
            files[i] = copy;
    }
    return indexes;
}

void MediaLoaderCtr::startLoadAfterRepair(const QStringList& files)
{
    QStringList list = files;
    const QList<int> indexes = replaceRepairedMediaFiles(list);
    if (indexes.isEmpty()) {
        startLoad(list);
        return;
    }
    // The repair sheet: the load starts with the list as the run leaves it.
    openSheet(Host::localizedString(QStringLiteral("Repairing damaged VOB files...")));
    m_stage = Stage::Repairing;

    m_repair = std::make_shared<RepairRun>();
    m_repair->sheet = this;
    m_repair->list = list;
    m_repair->indexes = indexes;
    m_repair->fileCount = static_cast<int>(indexes.size());
    Host::dispatchAsyncGlobal([run = m_repair] {
        run->run();
        Host::dispatchAsyncMain([run] {
            MediaLoaderCtr* sheet = run->sheet;
            if (!sheet || sheet->m_repair != run)
                return;
            sheet->m_repair.reset();
            sheet->endSheet();
            if (sheet->m_stage == Stage::Repairing)
                sheet->startLoad(run->list);
        });
    });
}

void MediaLoaderCtr::cancelRepair()
{
    if (m_repair)
        m_repair->stopCurrent();
}

// ---- risky codecs ----------------------------------------------------------

bool MediaLoaderCtr::isAllowRiskCodeImport() const
{
    return true;
}

bool MediaLoaderCtr::isInstallVLC() const
{
    if (QStandardPaths::findExecutable(QStringLiteral("vlc")).size() > 2)
        return true;
    for (const QString& name : {QStringLiteral("vlc.desktop"), QStringLiteral("org.videolan.VLC.desktop")})
        if (QStandardPaths::locate(QStandardPaths::ApplicationsLocation, name).size() > 2)
            return true;
    return false;
}

bool MediaLoaderCtr::isRiskCode(const OY_MediaItem& item) const
{
    const QString suffix = QFileInfo(item.mediaPath()).suffix().toLower();
    if (!suffix.isEmpty() && QStringLiteral("ra-rm-ram-rmvb").contains(suffix))
        return true;
    const HXProgramInfoRef program = item.ProgramInfo();
    if (!program)
        return false;
    const int selected = item.mediaInfo()->nSelectedVideoStreamID;
    for (const auto& stream : program->videoStreamInfos) {
        if (!stream || stream->ID != selected)
            continue;
        const QString fourCC = Quillon::FourCCToString(stream->fourCC).toLower();
        return !fourCC.isEmpty() &&
               QStringLiteral("dv-dv4-dv5-sdv-ra-rv30-rv40-pa3-sorenson").contains(fourCC);
    }
    return false;
}
