#pragma once

// The authoring engine: turns a menu model and the job's options into the
// conversions, menu movies and structure of a DVD-Video. One engine serves one
// job (the controller makes a new one per job).
//
// What lives here so far: the engine's state, its encoding parameter blocks
// (the DVD block for titles, pre-movies and menu movies, the temporary-movie
// block for frame videos and custom backgrounds) and the conversion planning
// that turns every title and menu asset of the job into a queued task.
//
// Threads: the engine is made, set up and planned on the main thread. The
// page and length lists and the saved parameter blocks are guarded by one
// private mutex (the task callbacks and the composition thread read them);
// every accessor of them may be called from any thread. Menu movies are
// rendered one page at a time on a composition thread of the engine (the
// blank menu of a disc without menus on a thread of its own); the renderer
// reports on its render thread.
//
// Ownership: a job shares nothing mutable with the project. The engine
// works on its own deep copy of the menu model and of the options, made by
// setupDVDMenuinfo(): new pages and dictionaries, and clones of the media
// items (menu_itemVideo, menu_itemMergeArray), so the user may go on editing
// the project's items while the job converts. The engine writes its blocks
// into its clones, saves each clone's own block once before the first
// overwrite and gives every one back in restoreEncodeParams() (called at
// the latest when the engine is destroyed, after its conversions stopped).
// Nothing is handed back to the project: the job's results are its files.

#include "Trennic/DVDMenuInfo.h"

#include "Host/Result.h"
#include "Host/Value.h"
#include "Joriant/KJBuilderHelp.h"
#include "Lumivane/Lumivane.h"
#include "Pelliform/MediaRecords.h"
#include "Tessarine/OY_ConvertTask.h"
#include "Tessarine/OY_ConvertTaskManager.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace Pelliform {
class OY_MediaItem;
}

namespace Trennic {

// A media item and a copy of its parameter block, kept while the engine has
// written its own block into the item. Not thread-safe.
class EncodeParamCache
{
public:
    EncodeParamCache();
    ~EncodeParamCache();

    std::shared_ptr<Pelliform::OY_MediaItem> mediaItem() const { return m_mediaItem; }
    void setMediaItem(const std::shared_ptr<Pelliform::OY_MediaItem>& item) { m_mediaItem = item; }
    // Copies the whole block in.
    void setEncodeParam(const Pelliform::tagEncodeParamEx& param);
    // The held copy; valid while this cache lives.
    const Pelliform::tagEncodeParamEx* getEncodeParam() const { return m_param.get(); }

private:
    std::shared_ptr<Pelliform::OY_MediaItem> m_mediaItem;
    std::unique_ptr<Pelliform::tagEncodeParamEx> m_param; // never null
};

// What the engine tells its controller. Progress and stage ends come with the
// job's later stages. Not owned by the engine.
class MediaDVDCreaterDelegate
{
public:
    virtual ~MediaDVDCreaterDelegate() = default;
    // A menu movie could not be made: the renderer could not be created or
    // started, or its run failed. pageIndex is the page's number, -1 for the
    // blank menu of a disc without menus. Called on the composition (or blank
    // menu) thread; by then the engine has set isCancelCreateMenu() and
    // composes nothing more in this job, so the job cannot finish its menus.
    virtual void mediaDVDCreateMenuFailed(int pageIndex, const Host::Error& error)
    {
        (void)pageIndex;
        (void)error;
    }
    // Percent (0..100) of the conversion stage, menu renders included. On the
    // conversion engine's threads, or on the main thread after a menu frame
    // (updateCreateMenuProgress()).
    virtual void mediaDVDPrepareVideosProgress(int percent) { (void)percent; }
    // Every conversion of the job is done; the structure can be built. On the
    // conversion engine's run thread.
    virtual void mediaDVDPrepareVideoDidFinished() {}
    // A conversion failed: the others and the menu stage are cancelled and
    // the items have their blocks back; reason is the task's own error text.
    // On the failed task's worker thread.
    virtual void mediaDVDEncodeVideoDidFailed(const QString& reason) { (void)reason; }
    // Progress of the structure build: menus multiplexed and the authoring
    // percent. Main thread.
    virtual void mediaDVDCreateTSFolderProgress(int spumuxCount, int progress)
    {
        (void)spumuxCount;
        (void)progress;
    }
    // The structure build ended with a Joriant::KJBuildResult: 6 done, 7
    // failed (message says why), 8 stopped. Main thread, once per build.
    virtual void mediaDVDCreateTSFolderDidFinish(int result, const QString& message)
    {
        (void)result;
        (void)message;
    }
};

// Where the engine gets its task manager, its tasks and the items of files it
// converts. The default binds the conversion engine (Tessarine) and probes
// files; tests substitute their own to record the plan without converting.
// Called on the thread that plans (the main thread).
class ConvertTaskFactory
{
public:
    virtual ~ConvertTaskFactory();
    virtual Tessarine::OY_ConvertTaskManagerRef
    createConvertTaskManager(Tessarine::OY_ConvertTaskManagerDelegate* delegate);
    // An item of the first program of the last child file that has programs;
    // null when the file cannot be read (its task then fails when it runs).
    virtual std::shared_ptr<Pelliform::OY_MediaItem> mediaItemWithFile(const QString& path);
    // A conversion of the item, as trimmed and with its block as it is when
    // the task runs. A null item gives a task that fails when it runs.
    virtual Tessarine::OY_ConvertTaskRef
    createConvertTask(const std::shared_ptr<Pelliform::OY_MediaItem>& item, const QString& outputFile);
    // An MP3 conversion of the item; the caller adjusts the task's item.
    virtual Tessarine::OY_ConvertTaskRef
    createConvertTaskToMP3(const std::shared_ptr<Pelliform::OY_MediaItem>& item, const QString& outputFile);
};

class MediaDVDCreater : public Tessarine::OY_ConvertTaskManagerDelegate, public Lumivane::LumivaneDelegate
{
public:
    // Values of ratio().
    enum RatioType : qint32 { Ratio16x9 = 0, Ratio4x3 = 1 };
    // Values of menuType().
    enum MenuType : qint32 { MenuTypeMenus = 0, MenuTypeNoMenu = 2 };

    // The job's intermediate files in its temporary folder.
    enum class TempMovie {
        PageMusic,       // "menu<p>bgmusic.mp3": a page's music at its volume
        PageBackground,  // "menu<p>cusbg.mov": a page's custom background movie
        FrameVideo,      // "menu<p>_<i>.mov": the video of frame i of page p
        MenuMovie,       // "menu<p>.mov": the rendered menu movie of page p
        MenuMpeg,        // "menu<p>.mpg": that movie for the disc
        PreMovie,        // "menu<p>_pre.mpg": the movie before page p
        FrameTitle,      // "frameslide<k>_<i>.mpg": the title of frame i of title page k
        TextTitle,       // "textslide<k>_<i>.mpg": the title of text i of title page k
        BlankMovie,      // "blank.mov": the menu of a disc without menus
        BlankMpeg,       // "blank.mpg": that movie for the disc
    };
    // The name of an intermediate file; page and index where the kind has them.
    static QString tempMovieName(TempMovie kind, int page = 0, int index = 0);

    // Seconds of a menu page without longer music, and of the blank menu.
    static constexpr double kDefaultPageLength = 15.0;

    // init: the task manager (the engine its delegate, one task at a time),
    // empty lists and the DVD block's NTSC defaults. A null factory means the
    // default one.
    explicit MediaDVDCreater(std::shared_ptr<ConvertTaskFactory> factory = {});
    // Cancels the menu composition and the conversions, waits for them and
    // gives the items their blocks back.
    ~MediaDVDCreater() override;
    MediaDVDCreater(const MediaDVDCreater&) = delete;
    MediaDVDCreater& operator=(const MediaDVDCreater&) = delete;

    // ---- job set-up (main thread) ----------------------------------------------

    // Prepares the engine for one job: keeps deep copies of the menu model
    // (with clones of its media items) and of the options, so the project
    // never sees the engine's writes nor the engine the user's later edits;
    // reads "ratioType", sets the menu type, clears the pause and
    // cancel flags, applies the options to the DVD block and clears the task
    // manager. A null model counts as a model with menus and no pages.
    void setupDVDMenuinfo(const DVDMenuInfoRef& menuInfo, const Host::Dictionary& options);

    // The controller; not owned, may be null. (The name is the API.)
    void setDeleate(MediaDVDCreaterDelegate* delegate) { m_delegate = delegate; }
    MediaDVDCreaterDelegate* delegate() const { return m_delegate; }

    // The job's temporary folder; every intermediate file is written into it.
    QString dvdTempPath() const { return m_dvdTempPath; }
    void setDvdTempPath(const QString& path) { m_dvdTempPath = path; }

    // ---- parameter blocks --------------------------------------------------------

    // The DVD block's defaults (NTSC, 16:9 resize style, 5 / 6 Mbit/s).
    void initEncParam();
    // Applies "tvType", "qualityType" and the ratio to the DVD block.
    void setupEncodeParam();
    // Clears the block and fills the temporary-movie defaults (140 x 80 H.264
    // in MOV, no audio). A null block is ignored.
    static void initDVDMenuTempVideoEncodeParam(Pelliform::tagEncodeParamEx* param);
    // The temporary-movie block for an area of width x height: each side
    // rounded to a multiple of 4; with customMedia (custom backgrounds and
    // custom frame videos) the bit rate becomes 5,000,000 from a rounded
    // height of 304 on.
    static void setupTempMovieEncodeParam(Pelliform::tagEncodeParamEx* param, double width, double height,
                                          bool customMedia);
    // The block of a frame movie showing its title: the title's shown picture
    // (shownPicture, any scale) fitted into the video area keeping its shape,
    // each side the nearest even number, the picture stretched to fill that
    // size (resize style 0). The renderer fits the movie into the area's mask
    // where the designer fits the title's picture. An unknown shape fills the
    // area; an empty area gives a 0 x 0 block. A null block is ignored.
    static void setupTitleFrameMovieEncodeParam(Pelliform::tagEncodeParamEx* param, const QSizeF& area,
                                                const QSizeF& shownPicture);
    // Applies the ratio's resize style and, for "tvType" 0 or 1, the DVD
    // picture size to the given block. A null block is ignored.
    void setupEncodeParam1(Pelliform::tagEncodeParamEx* param) const;
    // Clears the record and describes a 140 x 80, 24 fps, YV12, 15-second
    // movie. A null record is ignored.
    static void initDVDMenuTempMediaInfo(Pelliform::tagMediaInfo* info);

    // ---- state -----------------------------------------------------------------

    const Pelliform::tagEncodeParamEx& encodeParam() const { return *m_paramEncode; }
    qint32 ratio() const { return m_eumRatio; }
    qint32 menuType() const { return m_eumMenuType; }
    // The job's own copy of the menu model (menu_itemLink is written here).
    DVDMenuInfoRef dvdMenuInfo() const { return m_dvdMenuInfo; }
    Host::Dictionary creatorOptions() const { return m_dicCreatorOptions; }
    Tessarine::OY_ConvertTaskManagerRef convertTaskManager() const { return m_mgrConvert; }
    bool isPrepareVideoFinished() const { return m_bPrepareVideoFinished; }
    bool isCancelCreateMenu() const { return m_isCancelCreateMenu; }
    bool convertTaskIsPause() const { return m_convertTaskIsPause; }
    bool createMenuTaskIsPause() const { return m_createMenuTaskIsPause; }
    int convertPercent() const { return m_convertPercent; }
    int createMenuPercent() const { return m_createMenuPercent; }
    int idxCurEncoding() const { return m_idxCurEncoding; }
    // Chapter starts of the planned merged titles by output file (main thread).
    QHash<QString, QList<double>> titleChapters() const { return m_titleChapters; }

    // Snapshots of the lists (any thread).
    QList<int> pagePrepareVideoCounts() const;
    QList<bool> pageVideoIsReadyList() const;
    QList<bool> pageMovIsReadyList() const;
    QList<double> convertVideoLengthList() const;
    QList<double> composePageLengthList() const;
    int encodeParamCacheCount() const;

    // Gives every saved item its own block back and forgets them. Safe to
    // call repeatedly; call it when the job has ended, failed or was
    // cancelled and no conversion of the job runs any more.
    void restoreEncodeParams();

    // ---- planning (main thread) ------------------------------------------------

    // Plans the whole job: the pages' music, custom backgrounds and frame
    // videos, the pre-movies and one MPEG-2 file per title, and starts the
    // manager.
    void prepareDVDVideos();
    void prepareMainPageVideoToConvertTasks();
    void prepareTitlePageVideoToConvertTasks();
    // Adds a DVD conversion of a file (trimmed when begin or length is above
    // 0.01 s) and returns its weight in seconds.
    double addConverTaskWithInputFile(const QString& inputFile, const QString& outputFile, float trimBegin,
                                      float trimLength);
    // Adds a temporary-movie conversion of a file for an area of the given
    // size (trimmed when the length is above 0.1 s); returns its weight.
    double addTmpMovConverTaskWithInputFile(const QString& inputFile, const QString& outputFile,
                                            const QSizeF& size, float trimBegin, float trimLength);
    // A new item playing `length` seconds from `begin` of the item's kept
    // timeline (its sections, or its children's). Null for a null item, an
    // item without program, or a window that holds less than 0.1 s of it.
    // (The name is the API.)
    static std::shared_ptr<Pelliform::OY_MediaItem>
    newTirmMediaItemWithOrgItem(const std::shared_ptr<Pelliform::OY_MediaItem>& item, double trimBegin,
                                double trimLength);
    // A new item made from the first item's program with every item of the
    // array (OY_MediaItem objects) as its children in order; null when the
    // array holds none.
    static std::shared_ptr<Pelliform::OY_MediaItem> newMergeMediaItemWithArray(const Host::Array& items);

    // A page's length in seconds: 15, or its music's trim length when a music
    // file is set and the trim length is longer.
    static double pageLength(const MenuPage& page);
    // Seconds an item stands for in the progress: its kept length when above
    // `threshold`, else its file's length, else its program's; the sum over
    // the children of a merged item.
    static double mediaItemLength(const Pelliform::OY_MediaItem& item, double threshold);

    // ---- menu composition ------------------------------------------------------

    // Menu movies are (768 or 1024) x 576 at 24 frames per second.
    static constexpr double kMenuCanvasHeight = 576;
    static constexpr float kMenuFrameRate = 24;

    // Marks a page whose source conversions are all done as video-ready and
    // starts the composition thread unless it runs. What the task callbacks
    // call when a page's last conversion ends; any thread. Pages out of range
    // are ignored.
    void setPageVideoReady(int pageIndex);
    // Ends the menu stage: sets isCancelCreateMenu(), cancels a running
    // render and wakes the waiting thread, which then ends without composing
    // or converting anything more. Any thread.
    void cancelCreateMenu();
    // Waits until no composition or blank menu thread runs any more; false
    // when that did not happen within the time. Any thread but those two.
    bool waitForMenuThreads(int timeoutMs);

    // A new picture of `size` (whole pixels) with the part `fromRect` (picture
    // coordinates, origin at the bottom left) of the picture drawn stretched
    // over all of it; a zero rectangle stands for the whole picture. Null for
    // a null picture or an empty size.
    static QImage clipImage(const QImage& picture, const QRectF& fromRect, const QSizeF& toSize);

    // Lumivane::LumivaneDelegate, on the render thread.
    void didComposite(qint64 done, qint64 total) override;
    void videoCreatorDidFinish(Lumivane::Lumivane* renderer) override;

    // ---- conversion progress and control ------------------------------------------

    // Progress weights: the planned weights plus nine times the page lengths
    // (recomputed on each call; the lists only grow while planning).
    double totalLength();
    // The stage percent for the running task's percent and the menu render's
    // percent. (The name is the API.)
    int caculatePercentWithConvertPercent(int convertPercent, int renderPercent);
    // Reports the stage percent after a rendered menu frame. Main thread.
    void updateCreateMenuProgress();
    // The number of tasks the manager holds once every conversion of the job
    // (menu movies included) has been added.
    int expectedConvertTaskCount() const;
    // Pause and resume the conversions and the menu render. Any thread.
    void pauseEncoding();
    void resumeEncoding();
    // Cancels the conversions (waiting for them unless called from one of
    // their reports) and the menu render, and gives the items their blocks
    // back. No finish report follows.
    void stopEncoding();
    // restoreEncodeParams() under its historical name.
    void resetEncodeParam() { restoreEncodeParams(); }

    // Tessarine::OY_ConvertTaskManagerDelegate, on the manager's threads.
    void mediaConvertMgrStartTask(Tessarine::OY_ConvertTaskManager* manager,
                                  Tessarine::OY_ConvertTask* task) override;
    void mediaConvertMgrProgressTask(Tessarine::OY_ConvertTaskManager* manager,
                                     Tessarine::OY_ConvertTask* task) override;
    void mediaConvertMgrEndTask(Tessarine::OY_ConvertTaskManager* manager,
                                Tessarine::OY_ConvertTask* task) override;
    void mediaConvertMgrEndAllTasks(Tessarine::OY_ConvertTaskManager* manager) override;

    // ---- structure build (main thread) -------------------------------------------

    // Describes the disc to a new builder and starts building the VIDEO_TS
    // structure into folder; returns at once. Progress and the end are
    // reported to the delegate and posted as "TSFolderMakeProgressNotification"
    // (userInfo "Spumux", "progress", "Result"). An error when the folder is
    // empty or the build cannot start.
    Host::Result<void> createDVDTSFold(const QString& folder);
    // Stops a running build (its end is reported with result 8).
    void stopDVDAuthoring();
    // Waits for the running build; its result (6 done, 7 failed, 8 stopped),
    // 1 when it still runs after timeoutMs (negative: no limit), 0 when none
    // was started.
    int waitForDVDAuthoring(int timeoutMs);
    // The builder's progress callback (context: the engine), on its thread.
    static void tsFolderCallback(void* context);

private:
    // A main page that is set and marked valid; it then is disc page 0.
    bool hasMainPage() const;
    // The page of disc page number p (the main page first when there is one,
    // then the title pages); null when p names none.
    MenuPageRef pageAt(int p) const;

    void addPageToBuilder(const MenuPageRef& page, int q, bool isMainPage, int height);
    void addBlankPageToBuilder(int height);

    enum class RenderOutcome { Finished, Cancelled, Failed };

    // Bodies of the composition thread and the blank menu thread.
    void composeMenuMovies();
    void createEmptyMenu();
    void startBlankMenuThread();
    // Describes page p to a new renderer; null with `error` set on failure.
    std::unique_ptr<Lumivane::Lumivane> makePageRenderer(int p, Host::Error& error);
    // Starts the renderer (held as the current one), waits for its finish and
    // releases it.
    RenderOutcome runRenderer(std::unique_ptr<Lumivane::Lumivane> renderer, const QString& outputPath,
                              Host::Error& error);
    void reportMenuFailure(int pageIndex, const Host::Error& error);
    void menuThreadEnded();
    void stopMenuThreads();
    double menuCanvasWidth() const { return m_eumRatio == Ratio4x3 ? 768 : 1024; }

    void planPage(const MenuPageRef& page, int pageNumber, bool isMainPage);
    void planTitles();
    void planTitleElement(const Host::Dictionary& element, int pageIndex, int elementIndex, bool isFrame);
    void startWhenIdle();
    void addPlannedTask(const std::shared_ptr<Pelliform::OY_MediaItem>& item, const QString& outputFile);
    void queueConvertTask(const std::shared_ptr<Pelliform::OY_MediaItem>& item, const QString& outputFile);
    void saveEncodeParam(const std::shared_ptr<Pelliform::OY_MediaItem>& item);
    void appendWeight(double seconds);
    QString tempFile(const QString& name) const;
    // Starts the composition thread unless it runs (tested and set under the
    // list mutex).
    void startComposeThreadIfNeeded();

    std::shared_ptr<ConvertTaskFactory> m_factory;
    // The language of each title's chosen sound track (title file -> ISO 639
    // code from the source), for the structure build. Main thread.
    QMap<QString, QString> m_titleAudioLanguages;

    Host::Dictionary m_dicCreatorOptions;
    qint32 m_eumRatio = Ratio16x9;
    qint32 m_eumMenuType = MenuTypeMenus;
    Tessarine::OY_ConvertTaskManagerRef m_mgrConvert;
    std::unique_ptr<Pelliform::tagEncodeParamEx> m_paramEncode; // the DVD block; never null
    MediaDVDCreaterDelegate* m_delegate = nullptr;
    std::atomic<bool> m_bPrepareVideoFinished{false};
    QString m_dvdTempPath;
    std::atomic<bool> m_isCancelCreateMenu{false};
    std::atomic<int> m_convertPercent{0};
    std::atomic<int> m_createMenuPercent{0};
    std::atomic<bool> m_convertTaskIsPause{false};
    std::atomic<bool> m_createMenuTaskIsPause{false};
    DVDMenuInfoRef m_dvdMenuInfo;
    bool m_bStartComposeThread = false; // guarded by m_listMutex
    std::atomic<int> m_idxCurEncoding{0};
    std::atomic<double> m_totalLength{0};
    // Chapter starts (seconds) of the merged titles, by output file: planned
    // with the titles, handed to the structure builder. Main thread.
    QHash<QString, QList<double>> m_titleChapters;

    mutable std::mutex m_listMutex;
    QList<int> m_pagePrepareVideoCounts;                             // guarded by m_listMutex
    QList<bool> m_pageVideoIsReadyList;                              // guarded by m_listMutex
    QList<bool> m_pageMovIsReadyList;                                // guarded by m_listMutex
    QList<double> m_convertVideoLengthList;                          // guarded by m_listMutex
    QList<double> m_composePageLengthList;                           // guarded by m_listMutex
    QList<std::shared_ptr<EncodeParamCache>> m_encodeParamCacheList; // guarded by m_listMutex

    // The renderer of the current menu movie and its finish flag.
    std::mutex m_renderMutex;
    std::condition_variable m_renderChanged;
    std::unique_ptr<Lumivane::Lumivane> m_dvdmenucreator; // guarded by m_renderMutex
    std::atomic<bool> m_isCreateMpgFinish{false};

    // The composition and blank menu threads.
    std::mutex m_threadMutex;
    std::condition_variable m_threadsChanged;
    std::thread m_composeThread;   // guarded by m_threadMutex
    std::thread m_blankMenuThread; // guarded by m_threadMutex
    int m_menuThreadsRunning = 0;  // guarded by m_threadMutex

    // Main-thread reports of a build check it is still alive (weakly held).
    std::shared_ptr<int> m_lifeToken = std::make_shared<int>(0);
    bool m_buildEnded = false; // main thread
    int m_buildResult = 0;     // main thread
    // The structure builder of the last build; destroyed (stopping it) first.
    std::unique_ptr<Joriant::KJBuilderHelp> m_builderHelp;
    // The same builder for its own callback thread (m_builderHelp is not
    // read there); stays valid while the builder's destructor stops it.
    std::atomic<Joriant::KJBuilderHelp*> m_callbackBuilder{nullptr};
};

} // namespace Trennic
