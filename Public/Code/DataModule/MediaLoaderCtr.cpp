#include "BrennowCode/MediaLoaderCtr.h"

#include "LoaderDelegateRelay.h"
#include "MediaLoaderSupport.h"
#include "Foundation/ShellLook.h"

#include "Foundation/BackgroundView.h"
#include "Foundation/MGHoverButton.h"
#include "Foundation/MGMessageBox.h"
#include "Foundation/MGProgressIndicator.h"
#include "Foundation/NSApplication+AppMainWindow.h"
#include "Host/LocalizedString.h"
#include "Host/Paths.h"
#include "Host/UserDefaults.h"
#include "Quillon/OY_Logger.h"
#include "Trennic/ShellServices.h"

#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>

#include <algorithm>

#include <sys/stat.h>

using namespace Pelliform;
using namespace Pelliform::MediaLoaderKeys;

namespace {

struct TypeLists
{
    QStringList video;
    QStringList music;
    QStringList image{"png", "jpg", "tiff", "bmp", "tif", "jpeg"};
};

QStringList lowered(QStringList list)
{
    for (QString& entry : list)
        entry = entry.toLower();
    return list;
}

const TypeLists& typeLists()
{
    static const TypeLists lists = [] {
        TypeLists made;
        made.video = lowered(MediaLoaderSupport::mediaTypes(QStringLiteral("VideoTypeKey")));
        made.video.removeAll(QStringLiteral("ifo"));
        made.video.removeAll(QStringLiteral("bup"));
        made.music = lowered(MediaLoaderSupport::mediaTypes(QStringLiteral("AudioTypeKey")));
        return made;
    }();
    return lists;
}

QString suffixOf(const QString& path)
{
    return QFileInfo(path).suffix().toLower();
}

bool isFolder(const QString& path)
{
    return QFileInfo(path).isDir();
}

const QString kPassedOverReasonKey = QStringLiteral("PassedOverReason");

bool isGifFile(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0;
}

// Keeps the file dialog from entering a chosen folder: Open with folders
// selected picks them, as the panel that takes files and folders together does.
class MediaFileDialog : public QFileDialog
{
public:
    MediaFileDialog(QWidget* parent, bool foldersToo) : QFileDialog(parent), m_foldersToo(foldersToo) {}

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        const bool allExist =
            !chosen.isEmpty() &&
            std::all_of(chosen.begin(), chosen.end(), [](const QString& p) { return QFileInfo::exists(p); });
        if (m_foldersToo && allExist)
            QDialog::accept();
        else
            QFileDialog::accept();
    }

private:
    bool m_foldersToo;
};

class FileDialogOpenPanel : public MediaOpenPanel
{
public:
    void beginSheet(QWidget* parent, const Options& options, std::function<void(QStringList)> done) override
    {
        auto* dialog = new MediaFileDialog(parent, options.canChooseDirectories);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setFileMode(options.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                            : QFileDialog::ExistingFile);
        QStringList patterns;
        for (const QString& type : options.allowedFileTypes)
            patterns << QStringLiteral("*.") + type << QStringLiteral("*.") + type.toUpper();
        if (!patterns.isEmpty())
            dialog->setNameFilter(QStringLiteral("Media (%1)").arg(patterns.join(QLatin1Char(' '))));
        dialog->setDirectory(options.directory);
        dialog->setLabelText(QFileDialog::Accept, options.prompt);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done](int result) {
            done(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
        });
        dialog->open();
    }
};

} // namespace

// ---- lists and tests -------------------------------------------------------

const QStringList& MediaLoaderCtr::g_VideoTypeArray()
{
    return typeLists().video;
}

const QStringList& MediaLoaderCtr::g_MusicTypeArray()
{
    return typeLists().music;
}

const QStringList& MediaLoaderCtr::g_ImageTypeArray()
{
    return typeLists().image;
}

bool MediaLoaderCtr::isMediaFile(const QString& path, const QStringList& filterArray)
{
    const QString suffix = suffixOf(path);
    return !suffix.isEmpty() && filterArray.contains(suffix);
}

bool MediaLoaderCtr::isImageFile(const QString& path, const QStringList& filterArray)
{
    return isMediaFile(path, filterArray);
}

// ---- the sheet -------------------------------------------------------------

MediaLoaderCtr::MediaLoaderCtr(QWidget* parent)
    : QDialog(parent), m_openPanel(std::make_shared<FileDialogOpenPanel>()),
      m_loaderRelay(LoaderDelegateRelay::make(this))
{
    setObjectName(QStringLiteral("MediaLoaderCtr"));
    setFixedSize(460, 130);
    _bgView = new BackgroundView(this);
    _bgView->setGeometry(rect());
    // The light face the sheet's dark titles are written on.
    _bgView->setBackgroundColor(ShellLook::lightGrey, false);

    auto label = [this](int y) {
        auto* l = new QLabel(this);
        l->setGeometry(24, y, 412, 18);
        QPalette palette = l->palette();
        palette.setColor(QPalette::WindowText, ShellLook::inkGrey);
        l->setPalette(palette);
        return l;
    };
    lblStartTitle_ = label(26);
    lblStartTitle_->setObjectName(QStringLiteral("startTitle"));
    lblImportTitle_ = label(16);
    lblImportTitle_->setObjectName(QStringLiteral("importTitle"));
    lblMediaTitle_ = label(36);
    lblMediaTitle_->setObjectName(QStringLiteral("mediaTitle"));
    lblMediaTitle_->setTextFormat(Qt::PlainText);

    mgProgressIndicator_ = new MGProgressIndicator(this);
    mgProgressIndicator_->setObjectName(QStringLiteral("progress"));
    mgProgressIndicator_->setAccessibleName(Host::localizedString(QStringLiteral("Progress")));
    mgProgressIndicator_->setGeometry(24, 62, 412, 16);
    mgProgressIndicator_->initCoverAnimcationImages();

    closeBtn_ = new MGHoverButton(this);
    closeBtn_->setObjectName(QStringLiteral("cancelButton"));
    closeBtn_->setPJButtonStyle(0);
    closeBtn_->setTitle(Host::localizedString(QStringLiteral("Cancel")));
    closeBtn_->setGeometry(346, 92, 90, 26);
    connect(closeBtn_, &QPushButton::clicked, this, [this] { cancelButtonClick(); });
}

MediaLoaderCtr::~MediaLoaderCtr()
{
    cancelRepair();
    // The loader calls this object from its thread until its end notice has
    // been handed over; a sheet going away earlier cancels and waits for it
    // (the notice only queues work, so the wait cannot deadlock), for a
    // while: a load still going then ends on its own, reporting to nobody.
    {
        std::unique_lock lock(m_loadMutex);
        if (m_loadsRunning > 0) {
            mediaLoader_->cancelLoads();
            if (!m_loadEnded.wait_for(lock, kLoaderEndWaitLimit, [this] { return m_loadsRunning == 0; }))
                OY_Logger::share().logError(QStringLiteral("import sheet: the load did not end within %d ms "
                                                           "of its cancel; left to end on its own"),
                                            int(kLoaderEndWaitLimit.count()));
        }
    }
    m_loaderRelay->detach();
}

HXMediaLoader& MediaLoaderCtr::mediaLoader()
{
    if (!mediaLoader_) {
        mediaLoader_ = &HXMediaLoader::defaultMediaLoader();
        mediaLoader_->setIsAppstoreProduct(false);
    }
    return *mediaLoader_;
}

void MediaLoaderCtr::runSheetForWindow(QWidget* window, int type, const QStringList& filesPath)
{
    loadFileArray_.clear();
    m_passedOver = Host::Array::make();
    importType_ = type;
    parentWnd_ = window;
    if (type < 0 || type > 12)
        return;
    static const QList<int> panelTypes{1, 2, 3, 4, 5, 7, 8, 10, 11};
    if (panelTypes.contains(type))
        loadWithOpenPanel();
    else
        loadFilesWithType(type, filesPath);
}

void MediaLoaderCtr::loadWithOpenPanel()
{
    const bool discType = importType_ == 2 || importType_ == 5 || importType_ == 8;
    const QString key =
        discType ? QStringLiteral("DefaultOpenDVDPathKey") : QStringLiteral("DefaultOpenVideoPathKey");
    Host::UserDefaults& defaults = Host::UserDefaults::standardUserDefaults();
    MediaOpenPanel::Options options;
    options.directory = defaults.stringForKey(key);
    if (options.directory.isEmpty() || !QFileInfo(options.directory).isDir())
        options.directory = Host::Paths::moviesFolder();
    options.canChooseDirectories = importType_ != 7 && importType_ != 11;
    options.allowsMultipleSelection = options.canChooseDirectories;
    options.allowedFileTypes = g_VideoTypeArray();
    if (importType_ != 11)
        options.allowedFileTypes += g_ImageTypeArray();
    options.prompt = Host::localizedString(QStringLiteral("Load"));
    m_stage = Stage::Panel;
    m_openPanel->beginSheet(parentWnd_, options, [guard = QPointer(this), key](const QStringList& chosen) {
        if (!guard)
            return;
        if (chosen.isEmpty()) {
            guard->finish({}, {});
            return;
        }
        Host::UserDefaults::standardUserDefaults().setString(QFileInfo(chosen.first()).absolutePath(), key);
        guard->loadFilesWithType(guard->importType_, chosen);
    });
}

void MediaLoaderCtr::loadFilesWithType(int type, const QStringList& sourceFiles)
{
    importType_ = type;
    m_stage = Stage::Preparing;
    switch (type) {
    case 0:
    case 1:
    case 10:
    case 11:
    case 12:
        loadSeveralItems(type, sourceFiles);
        break;
    case 6:
    case 7:
        loadOneItem(sourceFiles);
        break;
    case 5:
    case 8:
    case 9:
        loadOneDiscItem(type, sourceFiles);
        break;
    case 2:
    case 3:
    case 4:
        // Nothing is loaded for these; the caller still hears the end.
        finish({}, {});
        break;
    default:
        break;
    }
}

void MediaLoaderCtr::loadSeveralItems(int type, const QStringList& paths)
{
    const QStringList& video = g_VideoTypeArray();
    const QStringList& music = g_MusicTypeArray();
    const QStringList& image = g_ImageTypeArray();
    const bool refusesDiscs = type == 10 || type == 11 || type == 12;
    QStringList collected;
    // A path that cannot be loaded as the user meant it is named in the
    // summary with the reason, never dropped without a word.
    auto passOver = [this](const QString& path) {
        const QString reason = passedOverReason(path);
        if (reason.isEmpty())
            return false;
        OY_Logger::share().logInfo(QStringLiteral("Passed over %@: %@"), path, reason);
        Host::Dictionary entry = Host::Dictionary::make();
        entry.setValue(QStringLiteral("name"), QFileInfo(path).fileName());
        entry.setValue(FileNameID, path);
        entry.setValue(kPassedOverReasonKey, reason);
        m_passedOver.append(QVariant::fromValue(entry));
        return true;
    };
    for (const QString& path : paths) {
        if (!isFolder(path)) {
            if (passOver(path))
                continue;
            if (isMediaFile(path, video) || isMediaFile(path, music))
                collected << path;
            if (isImageFile(path, image))
                imageArray_ << path;
        } else if (Trennic::IsDVDFolder(path)) {
            if (refusesDiscs) {
                finish({}, {});
                return;
            }
        } else {
            const QDir folder(path);
            const QStringList entries = folder.entryList(
                QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
            for (const QString& entry : entries) {
                const bool asMedia = isMediaFile(entry, video);
                if ((asMedia || isGifFile(entry)) && passOver(folder.filePath(entry)))
                    continue;
                if (asMedia)
                    collected << folder.filePath(entry);
                else if (isImageFile(entry, image))
                    imageArray_ << folder.filePath(entry);
            }
        }
    }
    mediaLoader();
    // Each disc folder once, in order; a set keeps a large import linear.
    QStringList ifoFolders;
    QSet<QString> seenFolders;
    for (const QString& path : collected) {
        if (suffixOf(path) != QLatin1String("ifo"))
            continue;
        const QString folder = QFileInfo(path).absolutePath();
        if (!seenFolders.contains(folder)) {
            seenFolders.insert(folder);
            ifoFolders << folder;
        }
    }
    runRegionTools(ifoFolders, [this, collected] { startLoadAfterRepair(collected); });
}

void MediaLoaderCtr::loadOneItem(const QStringList& paths)
{
    if (paths.size() != 1) {
        finish({}, {});
        return;
    }
    const QString& path = paths.first();
    if (!isFolder(path) && isMediaFile(path, g_VideoTypeArray())) {
        mediaLoader();
        startLoad({path});
    } else if (isFolder(path) && Trennic::IsDVDFolder(path)) {
        mediaLoader();
        loadDVD(path);
    } else {
        finish({}, {});
    }
}

void MediaLoaderCtr::startLoad(const QStringList& files)
{
    loadFileArray_ = files;
    whenLoaderIdle([this] {
        QVariantList entries;
        for (const QString& file : loadFileArray_)
            entries << file;
        m_loadType = importType_;
        m_stage = Stage::Loading;
        {
            std::lock_guard lock(m_loadMutex);
            ++m_loadsRunning;
        }
        mediaLoader().loadFiles(entries, 0, m_loaderRelay->forLoad());
    });
}

void MediaLoaderCtr::whenLoaderIdle(std::function<void()> then)
{
    if (mediaLoader().mediaLoadState() != 1) {
        then();
        return;
    }
    // Another load runs: wait for the loader's idle report with the sheet up,
    // so that Cancel can end the wait.
    m_stage = Stage::Waiting;
    showProgressSheet();
    mediaLoader().whenIdle([guard = QPointer(this), then = std::move(then)]() mutable {
        if (guard && guard->m_stage == Stage::Waiting)
            guard->whenLoaderIdle(std::move(then));
    });
}

void MediaLoaderCtr::showProgressSheet()
{
    if (importType_ == 5 || importType_ == 6 || importType_ == 7 || m_sheetShown)
        return;
    openSheet(Host::localizedString(QStringLiteral("Loading file...")));
}

void MediaLoaderCtr::openSheet(const QString& title)
{
    // The sheet's title is also its window's, for the window list and for
    // screen readers.
    setWindowTitle(title);
    lblStartTitle_->setText(title);
    lblStartTitle_->show();
    lblImportTitle_->hide();
    lblMediaTitle_->hide();
    closeBtn_->show();
    closeBtn_->setEnabled(true);
    mgProgressIndicator_->startAnimation();
    if (m_sheetShown)
        return;
    m_sheetShown = true;
    if (parentWnd_)
        setParent(parentWnd_, Qt::Sheet);
    setWindowModality(Qt::WindowModal);
    open();
}

void MediaLoaderCtr::endSheet()
{
    mgProgressIndicator_->stopAnimation();
    if (m_sheetShown) {
        m_sheetShown = false;
        hide();
    }
}

void MediaLoaderCtr::reject()
{
    // Escape is the Cancel button; the sheet closes when its work ends.
    if (closeBtn_->isVisible() && closeBtn_->isEnabled())
        cancelButtonClick();
}

void MediaLoaderCtr::cancelButtonClick()
{
    if (m_stage == Stage::Repairing) {
        OY_Logger::share().logInfo(QStringLiteral("Cancel VobRepairing"));
        cancelRepair();
        return;
    }
    OY_Logger::share().logInfo(QStringLiteral("cancle load files"));
    if (m_stage == Stage::Waiting) {
        finish({}, {});
        return;
    }
    mediaLoader().cancelLoads();
}

void MediaLoaderCtr::finish(const Host::Array& result, const Host::Array& cancelFiles)
{
    if (m_hasEnded)
        return;
    m_hasEnded = true;
    m_stage = Stage::Ended;
    endSheet();
    // The delegate may delete the sheet: nothing of it is touched afterwards.
    if (delegate_)
        delegate_->importFileDidEnd(this, result, cancelFiles);
}

// ---- the loader's notices, on the main thread -----------------------------

void MediaLoaderCtr::didStartLoad(const QVariantMap&)
{
    if (m_stage == Stage::Ended)
        return;
    showProgressSheet();
    if (delegate_)
        delegate_->mediaLoaderDidStartLoad(this, loadFileArray_);
}

void MediaLoaderCtr::didStartLoadFile(const QVariantMap& userInfo)
{
    const QVariant entry = userInfo.value(CurrentFileKey);
    if (!entry.isValid() || m_stage == Stage::Ended)
        return;
    lblStartTitle_->hide();
    lblImportTitle_->show();
    lblMediaTitle_->show();
    lblImportTitle_->setText(Host::localizedFormat(QStringLiteral("Loading files(%d/%d):"),
                                                   userInfo.value(AllLoadFiesCountKey).toInt(),
                                                   userInfo.value(LoadedFileCountKey).toInt()));
    const Host::Dictionary dictionary = MediaLoaderSupport::entryDictionary(entry);
    if (dictionary)
        lblMediaTitle_->setText(getDisplayName(dictionary.string(QStringLiteral("name"))));
    else
        lblMediaTitle_->setText(QFileInfo(getDisplayName(entry.toString())).fileName());
}

void MediaLoaderCtr::didEndLoad(const QVariantMap& userInfo)
{
    endSheet();
    OY_Logger::share().logInfo(QStringLiteral("importFileDidEnd:result:  %@"), QVariant(userInfo));
    if (m_stage == Stage::Ended)
        return;
    if (importType_ == 8 || importType_ == 9) {
        endDiscLoad(userInfo);
        return;
    }
    const bool cancelled = userInfo.value(IsCancel).toBool();
    const bool isDVD = userInfo.value(IsDVD).toBool();
    Host::Array failed = Host::toArray(userInfo.value(FailLoadFilesKey));
    if (!m_passedOver.isNull() && !m_passedOver.isEmpty()) {
        Host::Array all = Host::Array::make();
        for (int i = 0; !failed.isNull() && i < failed.count(); ++i)
            all.append(failed.at(i));
        for (int i = 0; i < m_passedOver.count(); ++i)
            all.append(m_passedOver.at(i));
        failed = all;
    }
    const Host::Array loaded = Host::toArray(userInfo.value(LoadedItemsKey));
    const Host::Array cancelItems = Host::toArray(userInfo.value(CancelItemsKey));

    Host::Array result = loaded ? loaded : Host::Array::make();
    if (isDVD && !loaded.isEmpty()) {
        result = Host::Array::make();
        result.append(Host::fromObject(longestItem(loaded)));
    }
    // Only encrypted sources failed and nothing loaded: nothing was imported.
    if (result.isEmpty() && MediaLoaderSupport::hasErrorType(failed, ErrorTypeEncrypted))
        result = Host::Array();
    const bool report = !cancelled && !failed.isEmpty() && !(isDVD && !loaded.isEmpty());
    if (!report) {
        finish(result, cancelItems);
        return;
    }
    reportFailures(failed, [guard = QPointer(this), result, cancelItems] {
        if (guard)
            guard->finish(result, cancelItems);
    });
}

void MediaLoaderCtr::reportFailures(const Host::Array& failed, std::function<void()> then)
{
    if (showEncryptedNotice(failed)) {
        then();
        return;
    }
    checkRegion(failed, [guard = QPointer(this), failed, then](bool regionShown) {
        if (guard && !regionShown) {
            QWidget* parent = guard->parentWnd_;
            const QString okTitle = Host::localizedString(QStringLiteral("OK"));
            if (MediaLoaderSupport::hasErrorType(failed, 2)) {
                const QString key =
                    failed.count() > 1 ? QStringLiteral("These files were downloaded from iTunes and has DRM "
                                                        "Protection which can't be removed. ")
                                       : QStringLiteral("This file was downloaded from iTunes and has DRM "
                                                        "Protection which can't be removed. ");
                MGMessageBox::beginSheetMessage(Host::localizedString(key), okTitle, QPixmap(), QSize(),
                                                parent);
            } else if (!MediaLoaderSupport::hasErrorType(failed, 1)) {
                QString summary = guard->failureSummary(failed);
                QSize size = failureSummarySize(failed.count());
                // At a project's open the titles stay, marked, and work again
                // once their files are back.
                if (guard->m_isProjectOpen) {
                    summary += QStringLiteral("\r\n\r\n") +
                               Host::localizedString(QStringLiteral(
                                   "These titles stay in the project, marked as unavailable, and are not "
                                   "burned. They work again when their files are back."));
                    size.rheight() += 3 * 17;
                }
                MGMessageBox::beginSheetMessage(
                    summary,
                    Host::localizedString(QStringLiteral(
                        "For more information, please click here to contact our support team.")),
                    MediaLoaderSupport::supportUrl(), okTitle, QPixmap(), size, parent);
            }
        }
        then();
    });
}

QString MediaLoaderCtr::passedOverReason(const QString& path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    if (S_ISDIR(status.st_mode))
        return Host::localizedString(QStringLiteral("a folder, not a media file"));
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return Host::localizedString(QStringLiteral("a device, not a media file"));
    if (S_ISFIFO(status.st_mode))
        return Host::localizedString(QStringLiteral("a pipe, not a media file"));
    if (S_ISSOCK(status.st_mode))
        return Host::localizedString(QStringLiteral("a socket, not a media file"));
    if (isGifFile(path)) {
        return QImageReader(path).imageCount() > 1
                   ? Host::localizedString(QStringLiteral("an animated GIF; GIF pictures cannot be imported"))
                   : Host::localizedString(QStringLiteral("GIF pictures cannot be imported"));
    }
    return {};
}

QString MediaLoaderCtr::failureSummary(const Host::Array& failed) const
{
    const int count = failed.count();
    QString text = Host::localizedFormat(
        QStringLiteral("Loading completed. %d %@ failed to load! The failed %@:\r\n"), count,
        Host::localizedString(count > 1 ? QStringLiteral("files") : QStringLiteral("file")),
        Host::localizedString(count > 1 ? QStringLiteral("files are") : QStringLiteral("file is")));
    QStringList names;
    for (int i = 0; i < count && i < 20; ++i) {
        const QVariant entry = failed.at(i);
        const Host::Dictionary dictionary = MediaLoaderSupport::entryDictionary(entry);
        if (dictionary) {
            QString name = dictionary.string(QStringLiteral("name"));
            if (name.isNull())
                name = dictionary.string(FileNameID);
            if (name.isNull())
                continue;
            const QString reason = dictionary.string(kPassedOverReasonKey);
            names << QFileInfo(getDisplayName(name)).fileName() +
                         (reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason));
        } else {
            names << QFileInfo(getDisplayName(Host::stringValue(entry))).fileName();
        }
    }
    text += names.join(QStringLiteral("\r\n"));
    if (count >= 20)
        text += QStringLiteral("\r\n......\r\n");
    return text;
}

QSize MediaLoaderCtr::failureSummarySize(int failedCount)
{
    return QSize(600, failedCount >= 20 ? 537 : 180 + 17 * failedCount);
}

// ---- drops -----------------------------------------------------------------

bool MediaLoaderCtr::isShouldAcceptDragWithType(int type, const QStringList& filesPath)
{
    if (filesPath.isEmpty())
        return false;
    const QStringList& video = g_VideoTypeArray();
    if (type == 6 || type == 9) {
        if (filesPath.size() > 1)
            return false;
        const QString& path = filesPath.first();
        if (isFolder(path))
            return Trennic::IsDVDFolder(path);
        if (type == 6)
            return isMediaFile(path, video);
        const QString suffix = suffixOf(path);
        return suffix == QLatin1String("iso") || suffix == QLatin1String("dvdmedia");
    }
    if (type != 0 && type != 12)
        return false;
    for (const QString& path : filesPath) {
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        if (info.isDir()) {
            if (Trennic::IsDVDFolder(path)) {
                if (path.trimmed().isEmpty())
                    continue;
                const QString message =
                    Host::localizedFormat(
                        QStringLiteral("Loading completed. %d %@ failed to load! The failed %@:\r\n"), 1,
                        Host::localizedString(QStringLiteral("file")),
                        Host::localizedString(QStringLiteral("file is"))) +
                    info.fileName();
                if (QWidget* alertParent = NSApplicationAppMainWindow::applicationMainWindow()) {
                    auto* alert = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::Ok,
                                                  alertParent, Qt::Sheet);
                    alert->setInformativeText(QStringLiteral(" "));
                    alert->setWindowModality(Qt::WindowModal);
                    alert->setAttribute(Qt::WA_DeleteOnClose);
                    alert->open();
                }
                return false;
            }
            const QStringList entries =
                QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QString& entry : entries)
                if (isMediaFile(entry, video))
                    return true;
            continue;
        }
        if (isMediaFile(path, video))
            return true;
    }
    return false;
}
