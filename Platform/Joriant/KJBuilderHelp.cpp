/*
 * Builds a disc on a worker thread. BuildVideoTS() copies the owner's settings into a Job and
 * starts Impl::run(), which makes a work folder, calls build() and then cleans up and publishes
 * the outcome. build() checks the inputs, links them into the work folder, runs spumux once per
 * menu page and dvdauthor once at the end. Counters and the result are atomics that GetProgress()
 * reads, while the error, the log and the running flag sit behind a mutex. StopBuild() sets a flag
 * and ends the current tool; the worker then unwinds by returning a Stopped error.
 */
#include "Joriant/KJBuilderHelp.h"

#include "ButtonAreas.h"
#include "DiscDescription.h"
#include "Host/ChildProcess.h"
#include "Host/TemporaryFolders.h"
#include "Quillon/OY_Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace Joriant {

namespace {

const QString kSpumux = QStringLiteral("/usr/bin/spumux");
const QString kDvdauthor = QStringLiteral("/usr/bin/dvdauthor");
// In characters, for the whole log. One tool run adds at most half of this, so a long output does
// not push out everything before it.
constexpr qsizetype kKeptLogChars = 16 * 1024;

// Shared by all builders of the process, so builds running side by side get different folder
// names. A build over an earlier disc takes two numbers.
std::atomic<int> g_jobCounter{0};

QMap<QString, QString> toolEnvironment(int32_t tvStandard)
{
    // The tools refuse to guess the standard, and read file names in the
    // locale's encoding.
    return {
        {QStringLiteral("VIDEO_FORMAT"), tvStandard == 1 ? QStringLiteral("NTSC") : QStringLiteral("PAL")},
        {QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")}};
}

// A file of a disc as the DVD-Video standard names it inside VIDEO_TS.
bool isDiscFileName(const QString& name)
{
    // Two digits, then one: VTS_01_0.IFO matches in upper or lower case, while VTS_1_0.IFO and
    // notes.txt do not and so stay in the folder.
    static const QRegularExpression discFile(QStringLiteral(R"(^(VIDEO_TS|VTS_\d\d_\d)\.(IFO|BUP|VOB)$)"),
                                             QRegularExpression::CaseInsensitiveOption);
    return discFile.match(name).hasMatch();
}

// Moves a disc built in `from` into `to`, whose VIDEO_TS held an earlier
// disc: the earlier disc's files go, the new ones take their place (a
// rename in the same file system), and other files of the user's stay.
Host::Result<void> moveDiscInto(const QString& from, const QString& to)
{
    for (const QString& sub : {QStringLiteral("VIDEO_TS"), QStringLiteral("AUDIO_TS")}) {
        const QDir source(QDir(from).filePath(sub));
        if (!source.exists())
            continue;
        const QDir target(QDir(to).filePath(sub));
        if (!QDir().mkpath(target.path()))
            return Host::makeError(errorDomain, FileSystemError,
                                   QStringLiteral("Cannot make the folder \"%1\".").arg(target.path()));
        // Lists files alone, so subfolders are left as they are. Hidden and System are needed to
        // see entries Qt would otherwise skip.
        for (const QString& name : target.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (isDiscFileName(name) && !QFile::remove(target.filePath(name)))
                return Host::makeError(
                    errorDomain, FileSystemError,
                    QStringLiteral("Cannot remove \"%1\" of the earlier disc.").arg(target.filePath(name)));
        }
        for (const QString& name : source.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            // The system call replaces a file of the same name, where QFile::rename() would
            // refuse.
            if (::rename(QFile::encodeName(source.filePath(name)).constData(),
                         QFile::encodeName(target.filePath(name)).constData()) != 0)
                return Host::makeError(
                    errorDomain, FileSystemError,
                    QStringLiteral("Cannot move \"%1\" into place: %2")
                        .arg(target.filePath(name), QString::fromLocal8Bit(std::strerror(errno))));
        }
    }
    return {};
}

bool isReadableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

} // namespace

// Shared between the builder and the worker's lambda, so it lives until both have let go. The
// fields fall into three groups: those of the owner's thread, the atomics, and those guarded by a
// mutex.
struct KJBuilderHelp::Impl
{
    // The inputs of one build, copied when it starts. Setters called during a build therefore act
    // on the next one.
    struct Job
    {
        QList<KJMenuPage> pages;
        DiscSettings settings;
        TitleChapters chapters;
        QString folder;
        ProgressCallback callback = nullptr;
        void* context = nullptr;
    };

    // Owner's thread only.
    QList<KJMenuPage> pages;
    DiscSettings settings;
    TitleChapters chapters;
    ProgressCallback callback = nullptr;
    void* context = nullptr;
    // Joined under joinMutex: the owner's thread and a thread waiting for the
    // build may both want to join it.
    std::mutex joinMutex;
    std::thread worker; // guarded by joinMutex

    // A thread cannot join itself, hence the id check. Of two callers, the second finds the worker
    // no longer joinable and does nothing.
    void joinWorker()
    {
        std::lock_guard lock(joinMutex);
        if (worker.joinable() && worker.get_id() != std::this_thread::get_id())
            worker.join();
    }

    // Written during the build and read without a lock. Each value is whole, but three reads in a
    // row may straddle an update.
    std::atomic<int32_t> spumuxCount{0};
    std::atomic<int32_t> progress{0};
    std::atomic<int32_t> result{KJResultIdle};
    // Set by StopBuild(), cleared by BuildVideoTS(). The worker looks at it before each page and
    // around each tool run.
    std::atomic<bool> stopRequested{false};

    mutable std::mutex mutex;
    std::condition_variable finishedCondition;
    // Turns false only after the last callback has returned, so during that callback the result is
    // final but the build still counts as running.
    bool running = false;                      // guarded by mutex
    QString error;                             // guarded by mutex
    QString log;                               // guarded by mutex
    // Points to a local variable of runTool(), so it may be used only while the mutex is held.
    Host::ChildProcess* currentTool = nullptr; // guarded by mutex

    void appendLog(const QString& text)
    {
        std::lock_guard lock(mutex);
        log += text;
        if (!log.endsWith(QLatin1Char('\n')))
            log += QLatin1Char('\n');
        if (log.size() > kKeptLogChars)
            log = log.right(kKeptLogChars);
    }

    // Called with neither mutex held, so that the callback can use methods that lock, such as
    // errorMessage() or StopBuild().
    void notify(const Job& job)
    {
        if (job.callback)
            job.callback(job.context);
    }

    void run(Job job);
    Host::Result<void> build(const Job& job, const QString& workFolder);
    Host::Result<void> runTool(const QString& program, const QStringList& arguments,
                               const Host::ChildProcess::Options& options,
                               const std::function<void(const QString&)>& onLine);
    Host::Result<void> runSpumux(const Job& job, const QString& workFolder, int page, const QString& input,
                                 const QString& output, const QList<tagRECT>& areas);
    Host::Result<void> runDvdauthor(const Job& job, const QString& workFolder, const QString& xmlFile,
                                    int vobCount);
};

// The order matters: note what exists, build, drop the work folder, move the disc in, undo on
// failure, then publish. An error at any step is carried in outcome to the end, so the cleanup and
// the last callback happen in every case.
void KJBuilderHelp::Impl::run(Job job)
{
    const QDir target(job.folder);
    // These three have to be read before anything is created, because the cleanup after a failure
    // goes by them.
    const bool folderExisted = target.exists();
    const bool videoTsExisted = target.exists(QStringLiteral("VIDEO_TS"));
    const bool audioTsExisted = target.exists(QStringLiteral("AUDIO_TS"));
    // dvdauthor takes the title sets already in a folder for its own: over
    // an earlier disc the new one is built beside it and then moved in.
    Job buildJob = job;
    // The folder lies inside the target, which keeps both on one file system for the renames in
    // moveDiscInto(). fetch_add() returns the old value, so numbers start at 1.
    if (videoTsExisted)
        buildJob.folder = target.filePath(QStringLiteral(".new-disc-%1").arg(g_jobCounter.fetch_add(1) + 1));

    Host::Result<void> outcome;
    const Host::Result<QString> work = Host::TemporaryFolders::makeJobFolder(
        QStringLiteral("joriant-%1").arg(g_jobCounter.fetch_add(1) + 1));
    if (!work)
        outcome = work.error();
    else
        outcome = build(buildJob, *work);
    if (work) {
        // A work folder that cannot be removed is logged and does not change the outcome of the
        // build.
        if (auto removed = Host::TemporaryFolders::removeTree(*work); !removed)
            OY_Logger::share().logError(QStringLiteral("KJBuilderHelp: %@"), removed.error().toString());
    }
    if (buildJob.folder != job.folder) {
        // The earlier disc is touched only once the new one is complete; a failed or stopped build
        // leaves its files in place.
        if (outcome)
            outcome = moveDiscInto(buildJob.folder, job.folder);
        // Runs after success as well, to clear what the move left behind.
        QDir(buildJob.folder).removeRecursively();
    }

    int32_t code = KJResultDone;
    if (!outcome) {
        code = outcome.error().code == Stopped ? KJResultStopped : KJResultFailed;
        // Only what this build made goes.
        if (!videoTsExisted)
            QDir(target.filePath(QStringLiteral("VIDEO_TS"))).removeRecursively();
        if (!audioTsExisted)
            QDir(target.filePath(QStringLiteral("AUDIO_TS"))).removeRecursively();
        // rmdir() removes an empty folder only, so anything else put there in the meantime
        // survives.
        if (!folderExisted)
            QDir().rmdir(job.folder);
        OY_Logger::share().logError(QStringLiteral("DVD build failed: %@"), outcome.error().message);
    } else {
        // Reached only on success; while dvdauthor runs, progress stops at 98.
        progress = 100;
    }
    {
        // Stored before the result, so whoever sees a final result also finds the message that
        // belongs to it.
        std::lock_guard lock(mutex);
        error = outcome ? QString() : outcome.error().message;
    }
    result = code;
    // Comes before running is cleared: once waitForBuild() returns true for this build, its last
    // callback is over.
    notify(job);
    {
        std::lock_guard lock(mutex);
        running = false;
    }
    finishedCondition.notify_all();
}

// Checks first, then links, menus, the XML and dvdauthor. The file lists are filled in page and
// title order, because dvdauthorXml() pairs them with the plan by index.
Host::Result<void> KJBuilderHelp::Impl::build(const Job& job, const QString& workFolder)
{
    const DiscSettings& settings = job.settings;
    const int height = pictureHeight(settings.tvStandard);
    Host::Result<DiscPlan> plan = planDisc(job.pages, settings, job.chapters);
    if (!plan)
        return plan.error();

    // Every check before the first tool runs.
    auto missing = [](const QString& what, const QString& path) {
        return Host::makeError(errorDomain, MissingInput,
                               QStringLiteral("The %1 \"%2\" cannot be read.").arg(what, path));
    };
    for (const QString& title : plan->titlePaths)
        if (!isReadableFile(title))
            return missing(QStringLiteral("title file"), title);
    // One entry per page in page order, or empty for a disc without menus.
    QList<QList<tagRECT>> pageAreas;
    if (!settings.noMenu) {
        for (int q = 0; q < job.pages.size(); ++q) {
            const KJMenuPage& page = job.pages[q];
            if (!isReadableFile(page.menuVideo()))
                return missing(QStringLiteral("menu movie of page %1").arg(q + 1), page.menuVideo());
            if (!page.preVideo().isEmpty() && !isReadableFile(page.preVideo()))
                return missing(QStringLiteral("pre-movie of page %1").arg(q + 1), page.preVideo());
            Host::Result<QList<tagRECT>> areas = normalizePageAreas(page.elements(), height, q);
            if (!areas)
                return areas.error();
            pageAreas.append(*areas);
        }
    }

    // The tools see only plain names inside the work folder: links to the
    // real files, so that no path (spaces, quotes, letters of any script, a
    // trailing "|" that dvdauthor would run as a command) reaches them as text.
    const QDir work(workFolder);
    // The link needs an absolute target: a relative one would be looked up from the work folder
    // instead of the current one.
    auto link = [&](const QString& source, const QString& name) -> Host::Result<void> {
        if (!QFile::link(QFileInfo(source).absoluteFilePath(), work.filePath(name)))
            return Host::makeError(errorDomain, FileSystemError,
                                   QStringLiteral("Cannot link \"%1\" into the work folder.").arg(source));
        return {};
    };
    DiscFiles files;
    for (int t = 0; t < plan->titlePaths.size(); ++t) {
        files.titleFiles.append(QStringLiteral("title%1.mpg").arg(t + 1));
        if (auto linked = link(plan->titlePaths[t], files.titleFiles.last()); !linked)
            return linked.error();
    }
    // Counts the VOBs dvdauthor will read, as the base for its progress. Three titles and two
    // pages, one of them with a pre-movie, make 3 + 2 + 1 = 6.
    int vobCount = int(files.titleFiles.size());
    if (!settings.noMenu) {
        for (int q = 0; q < job.pages.size(); ++q) {
            if (stopRequested)
                return Host::makeError(errorDomain, Stopped, QStringLiteral("The build was stopped."));
            const KJMenuPage& page = job.pages[q];
            QString pre;
            if (!page.preVideo().isEmpty()) {
                pre = QStringLiteral("pre%1.mpg").arg(q);
                if (auto linked = link(page.preVideo(), pre); !linked)
                    return linked.error();
                ++vobCount;
            }
            // Appended even when empty, so that index q means the same page in preFiles and
            // menuFiles.
            files.preFiles.append(pre);
            files.menuFiles.append(QStringLiteral("menu%1.mpg").arg(q));
            ++vobCount;
            if (auto muxed = runSpumux(job, workFolder, q, page.menuVideo(),
                                       work.filePath(files.menuFiles.last()), pageAreas[q]);
                !muxed)
                return muxed.error();
            // Raised after the page succeeded and before the callback, which thus sees the new
            // count.
            ++spumuxCount;
            notify(job);
        }
    }

    const QString xmlFile = work.filePath(QStringLiteral("dvdauthor.xml"));
    QFile xml(xmlFile);
    if (!xml.open(QIODevice::WriteOnly) || xml.write(dvdauthorXml(*plan, files, settings).toUtf8()) < 0)
        return Host::makeError(errorDomain, FileSystemError,
                               QStringLiteral("Cannot write the disc description."));
    // Closing writes out what is still buffered, so dvdauthor reads the whole file.
    xml.close();
    // Made this late so that a failure in the checks or in spumux leaves no new folder. mkpath()
    // also succeeds when the folder exists.
    if (!QDir().mkpath(job.folder))
        return Host::makeError(errorDomain, FileSystemError,
                               QStringLiteral("Cannot make the folder \"%1\".").arg(job.folder));
    return runDvdauthor(job, workFolder, xmlFile, vobCount);
}

// Writes two pictures and the XML for one page, then runs spumux over the menu movie. The page
// number in the file names keeps the pages apart in the shared work folder.
Host::Result<void> KJBuilderHelp::Impl::runSpumux(const Job& job, const QString& workFolder, int page,
                                                  const QString& input, const QString& output,
                                                  const QList<tagRECT>& areas)
{
    const int height = pictureHeight(job.settings.tvStandard);
    const QDir work(workFolder);
    const QString highlight = QStringLiteral("highlight%1.png").arg(page);
    const QString select = QStringLiteral("select%1.png").arg(page);
    const QString xmlName = QStringLiteral("spumux%1.xml").arg(page);
    QFile xml(work.filePath(xmlName));
    // Both pictures come from the same areas and differ in colour alone. The chain stops at the
    // first step that fails, and all of them share one message.
    if (!drawButtonPicture(areas, height, QColor(255, 208, 0)).save(work.filePath(highlight), "PNG") ||
        !drawButtonPicture(areas, height, QColor(230, 40, 40)).save(work.filePath(select), "PNG") ||
        !xml.open(QIODevice::WriteOnly) ||
        xml.write(spumuxXml(areas, highlight, select, job.settings.tvStandard).toUtf8()) < 0)
        return Host::makeError(errorDomain, FileSystemError,
                               QStringLiteral("Cannot write the button pictures of page %1.").arg(page + 1));
    xml.close();

    // spumux streams the movie from standard input to standard output.
    Host::ChildProcess::Options options;
    // The XML names the pictures without a path, so spumux has to run in the folder that holds
    // them.
    options.workingFolder = workFolder;
    options.environment = toolEnvironment(job.settings.tvStandard);
    // Fed as standard input, the movie needs no link, and its name does not appear among the
    // arguments.
    options.standardInputFile = input;
    options.standardOutputFile = output;
    const Host::Result<void> ran =
        runTool(kSpumux, {QStringLiteral("-m"), QStringLiteral("dvd"), xmlName}, options, {});
    // Only a tool failure gets the page number added. A Stopped error passes unchanged, since
    // run() tells the two apart by the code.
    if (!ran && ran.error().code == ToolFailed)
        return Host::makeError(errorDomain, ToolFailed,
                               QStringLiteral("spumux failed on the menu of page %1: %2")
                                   .arg(page + 1)
                                   .arg(ran.error().message));
    return ran;
}

// Runs one tool to its end and turns how it ended into a result. Both of its output streams go
// through the same handler, which passes each line on to onLine when one is given.
Host::Result<void> KJBuilderHelp::Impl::runTool(const QString& program, const QStringList& arguments,
                                                const Host::ChildProcess::Options& options,
                                                const std::function<void(const QString&)>& onLine)
{
    Host::ChildProcess tool;
    QString lastError;
    auto handle = [&](const QString& line) {
        // The last such line wins, without its four-character mark: "ERR:  no input" is kept as
        // "no input".
        if (line.startsWith(QLatin1String("ERR:")))
            lastError = line.mid(4).trimmed();
        if (onLine)
            onLine(line);
    };
    // Set before the start, so that no early line is missed.
    tool.setErrorLineHandler(handle);
    tool.setOutputLineHandler(handle);
    const Host::Result<void> started = tool.start(program, arguments, options);
    if (!started)
        return Host::makeError(errorDomain, ToolFailed,
                               QStringLiteral("%1 did not start: %2").arg(program, started.error().message));
    {
        std::lock_guard lock(mutex);
        currentTool = &tool;
    }
    // Covers a stop that came before the tool was registered. StopBuild() sets the flag before it
    // looks at currentTool, so either it finds the tool or this check finds the flag.
    if (stopRequested)
        tool.terminate();
    tool.waitForFinished(-1);
    {
        // Cleared before tool goes out of scope, so StopBuild() cannot reach a destroyed object.
        std::lock_guard lock(mutex);
        currentTool = nullptr;
    }
    // Logged ahead of the checks below, so stopped and failed runs leave their output too.
    appendLog(tool.errorTail().right(kKeptLogChars / 2));
    // Asked before the exit code, because a tool ended by StopBuild() would otherwise count as
    // failed.
    if (stopRequested)
        return Host::makeError(errorDomain, Stopped, QStringLiteral("The build was stopped."));
    if (tool.crashed() || tool.exitCode() != 0)
        return Host::makeError(errorDomain, ToolFailed,
                               lastError.isEmpty() ? QStringLiteral("exit code %1").arg(tool.exitCode())
                                                   : lastError);
    return {};
}

Host::Result<void> KJBuilderHelp::Impl::runDvdauthor(const Job& job, const QString& workFolder,
                                                     const QString& xmlFile, int vobCount)
{
    int processed = 0;
    auto onLine = [&](const QString& line) {
        // One "Processing" line per VOB read.
        if (line.startsWith(QLatin1String("STAT: Processing"))) {
            ++processed;
            // Multiplies before dividing, as these are integers: 2 of 6 VOBs give 190 / 6 = 31,
            // and all 6 give 95. More lines than expected are capped, so a seventh gives 98
            // instead of 110.
            progress = std::min(98, processed * 95 / std::max(1, vobCount));
            notify(job);
        }
    };
    Host::ChildProcess::Options options;
    options.workingFolder = workFolder;
    options.environment = toolEnvironment(job.settings.tvStandard);
    // The folder is passed as an absolute path, which it has to be because the tool runs in the
    // work folder.
    const Host::Result<void> ran = runTool(
        kDvdauthor, {QStringLiteral("-o"), job.folder, QStringLiteral("-x"), xmlFile}, options, onLine);
    if (!ran && ran.error().code == ToolFailed)
        return Host::makeError(errorDomain, ToolFailed,
                               QStringLiteral("dvdauthor failed: %1").arg(ran.error().message));
    return ran;
}

KJBuilderHelp::KJBuilderHelp() : d(std::make_shared<Impl>())
{}

// StopBuild() returns at once when nothing runs, so the join is for the thread of a finished
// build. Destroying a std::thread that is still joinable would end the program.
KJBuilderHelp::~KJBuilderHelp()
{
    StopBuild();
    d->joinWorker();
}

// Pages add up in call order, and a build does not clear them, so a later build on the same object
// includes them again.
void KJBuilderHelp::AddMenuPage(const KJMenuPage& page)
{
    d->pages.append(page);
}

void KJBuilderHelp::SetFirstPlayMenu(bool firstPlayMenu)
{
    d->settings.firstPlayMenu = firstPlayMenu;
}

// Only 1 turns the menus off; any other value keeps them.
void KJBuilderHelp::SetNoMenu(int32_t noMenu)
{
    d->settings.noMenu = noMenu == 1;
}

void KJBuilderHelp::SetReturnToMenu(bool returnToMenu)
{
    d->settings.returnToMenu = returnToMenu;
}

void KJBuilderHelp::SetLoopAllTitles(bool loopAllTitles)
{
    d->settings.loopAllTitles = loopAllTitles;
}

void KJBuilderHelp::SetTVStandard(int32_t standard)
{
    // Unknown values become PAL, so the rest of the code meets just two standards.
    d->settings.tvStandard = standard == KJTVStandardNTSC ? KJTVStandardNTSC : KJTVStandardPAL;
}

void KJBuilderHelp::SetDiscAspect(int32_t aspect)
{
    d->settings.discAspect = aspect == KJAspect16x9 ? KJAspect16x9 : KJAspect4x3;
}

void KJBuilderHelp::SetTitleAudioLanguage(const char* utf8TitlePath, const char* languageCode)
{
    // A null argument is ignored, and a second call for a path replaces the first. The path must
    // be spelled as in the title link, since planDisc()'s paths are the lookup keys.
    if (utf8TitlePath && languageCode)
        d->settings.titleAudioLanguages.insert(QString::fromUtf8(utf8TitlePath),
                                               QString::fromUtf8(languageCode));
}

// Returns 0 once the worker has started and -1 when the call is refused: no folder, flags other
// than 0, or a build still running. Whether the build succeeds shows later in GetProgress() and
// errorMessage().
int32_t KJBuilderHelp::BuildVideoTS(const char* utf8Folder, int32_t flags)
{
    const QString folder = utf8Folder ? QString::fromUtf8(utf8Folder) : QString();
    if (folder.isEmpty() || flags != 0)
        return -1;
    {
        // Testing and setting running under one lock lets only one of two simultaneous callers
        // start a build.
        std::lock_guard lock(d->mutex);
        if (d->running)
            return -1;
        d->running = true;
        d->error.clear();
        d->log.clear();
    }
    // The thread of the previous build may have ended without being joined, and assigning to a
    // joinable std::thread ends the program.
    d->joinWorker();
    d->spumuxCount = 0;
    d->progress = 0;
    d->stopRequested = false;
    d->result = KJResultBuilding;

    Impl::Job job{d->pages,    d->settings, d->chapters, QFileInfo(folder).absoluteFilePath(),
                  d->callback, d->context};
    OY_Logger::share().logInfo(QStringLiteral("DVD build into %@: %d pages, no menu %d, standard %d"),
                               job.folder, int(job.pages.size()), int(job.settings.noMenu),
                               job.settings.tvStandard);
    // Held while worker is assigned. A callback that calls StopBuild() right away waits here for
    // the assignment, and so compares its thread id with the right one.
    std::lock_guard joinLock(d->joinMutex);
    d->worker = std::thread([impl = d, job = std::move(job)]() mutable { impl->run(std::move(job)); });
    return 0;
}

// A negative timeout waits without limit. Returns false on a timeout, and true at once when no
// build runs.
bool KJBuilderHelp::waitForBuild(int timeoutMs)
{
    std::unique_lock lock(d->mutex);
    if (timeoutMs < 0)
        d->finishedCondition.wait(lock, [this] { return !d->running; });
    else if (!d->finishedCondition.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                            [this] { return !d->running; }))
        return false;
    // Released before joinMutex is taken, so no thread holds both locks and their order cannot
    // clash.
    lock.unlock();
    d->joinWorker();
    return true;
}

// From another thread this returns after the build has wound down; from the progress callback on
// the worker it only asks for the stop.
void KJBuilderHelp::StopBuild()
{
    {
        std::lock_guard lock(d->mutex);
        if (!d->running)
            return;
        // Set under the mutex and before currentTool is read, which the check in runTool() relies
        // on.
        d->stopRequested = true;
        if (d->currentTool)
            d->currentTool->terminate();
    }
    bool onWorker = false;
    {
        std::lock_guard lock(d->joinMutex);
        onWorker = d->worker.get_id() == std::this_thread::get_id();
    }
    // The worker cannot wait for itself: running turns false only after its callback has returned.
    if (!onWorker)
        waitForBuild(-1);
}

// A caller passes null for each value it does not want.
void KJBuilderHelp::GetProgress(int32_t* spumuxCount, int32_t* progress, int32_t* result)
{
    if (spumuxCount)
        *spumuxCount = d->spumuxCount;
    if (progress)
        *progress = d->progress;
    if (result)
        *result = d->result;
}

QString KJBuilderHelp::errorMessage() const
{
    // Empty while a build runs and after a success.
    std::lock_guard lock(d->mutex);
    return d->error;
}

bool KJBuilderHelp::isBuilding() const
{
    std::lock_guard lock(d->mutex);
    return d->running;
}

QString KJBuilderHelp::toolLog() const
{
    // Grows when a tool ends, not line by line, and is emptied when the next build starts.
    std::lock_guard lock(d->mutex);
    return d->log;
}

// Takes effect with the next build. The context is passed back untouched and must stay valid until
// that build's last callback.
void KJBuilderHelp::SetProgressCallback(ProgressCallback function, void* context)
{
    d->callback = function;
    d->context = context;
}

// Null and empty paths are ignored, and a repeated call replaces the list. The times may come
// unsorted, since chapterStarts() puts them in order during planning.
void KJBuilderHelp::SetTitleChapters(const char* utf8TitlePath, const QList<double>& startSeconds)
{
    if (utf8TitlePath && *utf8TitlePath)
        d->chapters.insert(QString::fromUtf8(utf8TitlePath), startSeconds);
}

} // namespace Joriant
