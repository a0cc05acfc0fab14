#pragma once

// The import sheet: one sheet per import. It shows an open panel where the
// import type asks for one, sorts the chosen paths into media files, pictures,
// DVD folders and ISO images, hands the media to the shared HXMediaLoader,
// shows its progress window-modal over the caller's window, and at the end
// reports failures and sends the delegate exactly one importFileDidEnd
// (also for refusals, a cancelled panel and a cancel while it waits).
//
// Import types: 0 several items from given paths; 1, 10, 11 several items
// from the panel (10 and 11 refuse DVD folders, 11 takes one video file);
// 2, 3, 4 a panel and nothing loaded; 5 a DVD folder from the panel; 6 (given)
// and 7 (panel) one video file or DVD folder; 8 (panel) and 9 (given) a DVD
// folder or an ISO image as one title; 12 several given items, DVD folders
// refused; above 12 nothing happens and nothing is reported.
//
// Threads: every public member runs on the main thread. The loader's
// questions are answered on its worker thread by pure functions of the import
// type; its notices are queued to the main thread. Destroying the sheet
// during a load cancels the load and waits for its end notice.

#include "Host/Value.h"
#include "Pelliform/HXMediaLoader.h"
#include "Pelliform/OY_MediaItem.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class BackgroundView;
class MGHoverButton;
class MGProgressIndicator;
class MediaLoaderCtr;
class QLabel;
class QProcess;

// What the sheet tells its caller. Optional: the defaults do nothing. Main
// thread. Not owned by the sheet; clear it (setDelegate(nullptr)) before the
// delegate goes away.
class MediaLoaderCtrDelegate
{
public:
    virtual ~MediaLoaderCtrDelegate() = default;
    // The loader started on these source paths (empty for a DVD folder of types 6, 7).
    virtual void mediaLoaderDidStartLoad(MediaLoaderCtr* sheet, const QStringList& files) {}
    // The one end message: result null (isNull) when nothing was imported;
    // cancelFiles the loader's cancelled items, null when there are none to hand on.
    virtual void importFileDidEnd(MediaLoaderCtr* sheet, const Host::Array& result,
                                  const Host::Array& cancelFiles)
    {}
};

// The open panel, replaceable by tests. Main thread.
class MediaOpenPanel
{
public:
    struct Options
    {
        bool canChooseDirectories = true;
        bool allowsMultipleSelection = true;
        QStringList allowedFileTypes; // extensions without the dot
        QString directory;            // the starting folder
        QString prompt;               // the confirm button's title
    };
    virtual ~MediaOpenPanel() = default;
    // Shows the panel window-modal on parent and later calls done once with
    // the chosen paths in panel order (empty: cancelled).
    virtual void beginSheet(QWidget* parent, const Options& options,
                            std::function<void(QStringList)> done) = 0;
};

class LoaderDelegateRelay;

class MediaLoaderCtr : public QDialog, public Pelliform::HXMediaLoaderDelegate
{
public:
    explicit MediaLoaderCtr(QWidget* parent = nullptr);
    ~MediaLoaderCtr() override;

    // The process-wide extension lists (lower case, no dot), filled on first use.
    static const QStringList& g_VideoTypeArray();
    static const QStringList& g_MusicTypeArray();
    static const QStringList& g_ImageTypeArray();

    void runSheetForWindow(QWidget* window, int type, const QStringList& filesPath);
    // Several items (0, 1, 10, 11, 12), one item (6, 7) or one disc item (5, 8, 9).
    void loadFilesWithType(int type, const QStringList& sourceFiles);
    void cancelButtonClick();

    MediaLoaderCtrDelegate* delegate() const { return delegate_; }
    void setDelegate(MediaLoaderCtrDelegate* delegate) { delegate_ = delegate; }
    // Pictures met while sorting.
    QStringList imageArray() const { return imageArray_; }
    bool allowAvchd() const { return allowAvchd_; }
    void setAllowAvchd(bool allow) { allowAvchd_ = allow; }
    // A project's reload of its own media: the titles that fail stay in the
    // project, marked, and the failure summary says so.
    bool isProjectOpen() const { return m_isProjectOpen; }
    void setIsProjectOpen(bool isOpen) { m_isProjectOpen = isOpen; }

    // The hook every shown or reported name passes through: the path unchanged.
    virtual QString getDisplayName(const QString& path) const { return path; }
    bool isAllowRiskCodeImport() const;
    bool isInstallVLC() const;
    bool isRiskCode(const Pelliform::OY_MediaItem& item) const;

    static bool isMediaFile(const QString& path, const QStringList& filterArray);
    static bool isImageFile(const QString& path, const QStringList& filterArray);
    // Whether a drop of these paths suits the type. A DVD folder dropped with
    // types 0 and 12 shows the one-failure alert on the application's main window.
    static bool isShouldAcceptDragWithType(int type, const QStringList& filesPath);

    // Why a path is passed over before the load, for the summary: a folder, a
    // device, a pipe or a socket where a media file was expected, or a GIF
    // (animated or not, GIF is not an import format). Empty when the path is
    // a file to try, or missing (the loader reports that).
    static QString passedOverReason(const QString& path);
    // The failure summary for failed entries (dictionaries or paths) and its
    // box size. An entry with a "PassedOverReason" shows it after its name.
    QString failureSummary(const Host::Array& failed) const;
    static QSize failureSummarySize(int failedCount);
    // Which of a region tool's outputs tells of a disc that does not play here.
    static bool isRegionMismatch(const QString& output);
    // The longest item (ties keep the earlier one); null for none.
    static Pelliform::OY_MediaItemRef longestItem(const Host::Array& items);

    // The open panel (default: a non-native QFileDialog).
    void setOpenPanel(std::shared_ptr<MediaOpenPanel> panel) { m_openPanel = std::move(panel); }
    // Tests: the region tool's program and time limit.
    static void setRegionToolForTesting(const QString& program, int limitMs);
    // Tests: the mount paths of the inserted discs (empty function: the drive watcher's).
    static void setInsertedDiscsForTesting(std::function<QStringList()> discs);

    // Loader questions, answered on the loader's thread.
    QString mediaLoaderLoadPathForFile(Pelliform::HXMediaLoader* loader, const QVariant& file,
                                       const QVariantMap& loadingInfo) override;
    QString mediaLoaderMediaNameForFile(Pelliform::HXMediaLoader* loader, const QVariant& file,
                                        const QVariantMap& loadingInfo) override;
    bool mediaLoaderShouldLoadFileHasCSSProtect(Pelliform::HXMediaLoader*, const QVariantMap&) override
    {
        return true;
    }
    bool mediaLoaderShouldAnalysisWhenLoadDVD(Pelliform::HXMediaLoader*) override { return false; }
    Host::Array mediaLoaderItemsShouldLoadFromItems(Pelliform::HXMediaLoader* loader,
                                                    const Host::Array& items,
                                                    const QVariantMap& loadingInfo) override;
    // Loader notices: queued to the main thread.
    void mediaLoaderDidStartLoad(const QVariantMap& userInfo) override;
    void mediaLoaderDidStartLoadFile(const QVariantMap& userInfo) override;
    void mediaLoaderDidStartAnalysisDVD(const QVariantMap& userInfo) override;
    void mediaLoaderDidEndLoad(const QVariantMap& userInfo) override;

    // For tests and the gallery.
    QLabel* startTitle() const { return lblStartTitle_; }
    QLabel* importTitle() const { return lblImportTitle_; }
    QLabel* mediaTitle() const { return lblMediaTitle_; }
    MGHoverButton* closeButton() const { return closeBtn_; }
    MGProgressIndicator* progressIndicator() const { return mgProgressIndicator_; }
    bool hasEnded() const { return m_hasEnded; }

public:
    // Escape and the window's close act as the Cancel button.
    void reject() override;

protected:
    // Shown by the audio CD subclass too.
    QPointer<QWidget> parentWnd_;
    int importType_ = 0;
    MediaLoaderCtrDelegate* delegate_ = nullptr;
    MGProgressIndicator* mgProgressIndicator_ = nullptr;
    QLabel* lblImportTitle_ = nullptr;

private:
    enum class Stage { Idle, Panel, Preparing, Waiting, Repairing, Loading, Ended };

    void loadWithOpenPanel();
    void loadSeveralItems(int type, const QStringList& paths);
    void loadOneItem(const QStringList& paths);
    void loadOneDiscItem(int type, const QStringList& paths);
    void loadDVD(const QString& path);
    void loadISO(const QString& path);
    void showDiscFailed(const QString& discPath);
    // Mount paths of the discs now in the drives.
    QStringList insertedDiscs() const;
    void runDVDWarnIngAlert();
    // Starts the file load once the loader is free.
    void startLoad(const QStringList& files);
    // Collected files: repaired copies in, damaged VOBs repaired, then the load.
    void startLoadAfterRepair(const QStringList& files);
    // Puts reusable repaired copies in place; the indexes still to repair.
    static QList<int> replaceRepairedMediaFiles(QStringList& files);
    void cancelRepair();
    void whenLoaderIdle(std::function<void()> then);
    void showProgressSheet();
    // Shows the title alone with Cancel and the waiting animation, and
    // attaches the window to the parent window, window-modal.
    void openSheet(const QString& title);
    void endSheet();
    // Sends the end message once; later calls do nothing.
    void finish(const Host::Array& result, const Host::Array& cancelFiles);

    // Main-thread halves of the loader's notices.
    void didStartLoad(const QVariantMap& userInfo);
    void didStartLoadFile(const QVariantMap& userInfo);
    void didEndLoad(const QVariantMap& userInfo);
    void endDiscLoad(const QVariantMap& userInfo);
    void reportFailures(const Host::Array& failed, std::function<void()> then);
    // The notice in place of any summary when a failure is an encrypted source.
    bool showEncryptedNotice(const Host::Array& failed);
    void showEncryptedNotice();

    // The region tool, asynchronous: then gets its output (empty after a
    // failure or the time limit).
    void runRegionTool(const QString& path, std::function<void(QString)> then);
    void runRegionTools(QStringList paths, std::function<void()> then);
    void checkRegion(const Host::Array& failed, std::function<void(bool)> then);

    Pelliform::HXMediaLoader& mediaLoader();

    QStringList loadFileArray_;
    Pelliform::HXMediaLoader* mediaLoader_ = nullptr;
    QStringList imageArray_;
    // Entries of the summary for paths passed over while sorting.
    Host::Array m_passedOver;
    bool allowAvchd_ = true;
    BackgroundView* _bgView = nullptr;
    QLabel* lblStartTitle_ = nullptr;
    QLabel* lblMediaTitle_ = nullptr;
    MGHoverButton* closeBtn_ = nullptr;

    struct RepairRun;
    std::shared_ptr<RepairRun> m_repair; // the running repair run, shared with its worker
    std::shared_ptr<MediaOpenPanel> m_openPanel;
    Stage m_stage = Stage::Idle;
    bool m_hasEnded = false;
    bool m_sheetShown = false;
    bool m_isProjectOpen = false;
    std::atomic<int> m_loadType{0}; // the import type the loader's answers use
    // Set by the loader's thread when a load's end notice has been handed over.
    std::mutex m_loadMutex;
    std::condition_variable m_loadEnded;
    int m_loadsRunning = 0; // guarded by m_loadMutex
    // What the loader is handed in place of this sheet, so that a load can
    // outlive the sheet once the sheet gave up waiting for it.
    std::shared_ptr<LoaderDelegateRelay> m_loaderRelay;
};
