// author-job: authors one DVD folder, ISO image or disc through the
// application's burn job (BurnJob), and reports on stdout:
//
//   progress P        the job's percentage (one decimal), when it changed
//   stage S           the controller's status code, when it changed
//   question Q A      a disc job's readiness question and our answer:
//                     no medium, no space and not blank stop the job, a disc
//                     with data is erased, all ready burns
//   done              the job ended well                      exit 0
//   error: D C: text  the controller reported a failure       exit 1
//                     (line breaks and backslashes in its fields,
//                     and in the messages on stderr, are written
//                     \n, \r and \\)
//   stopped           the job was stopped (SIGINT, SIGTERM)   exit 3
//
// Unlike the application, which builds a folder or image beside its target
// and replaces the target only once complete, it writes straight into the
// path the job names (a folder's files of the user's own stay).
//
// A job file that cannot be used ends with a message on stderr and exit 2.
// author-job --templates prints the menu templates' names, one a line.
// A job may name a saved project instead of titles and a menu.
// A test and benchmark harness; see JobFile.h for the job's form.

#include "DiscModel.h"
#include "JobFile.h"
#include "ProjectDisc.h"

#include "BrennowCode/BurnJob.h"

#include "Trennic/MediaDVDController.h"

#include "Host/DispatchQueue.h"
#include "Host/FileChecks.h"
#include "Host/Housekeeping.h"
#include "Host/Paths.h"
#include "Host/TemporaryFolders.h"
#include "Quillon/OY_Logger.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitBadJob = 2;
constexpr int kExitStopped = 3;

// How long a stop report may take after a failure or a stop request; the
// controller's waits poll once a second, so this only ends a hung job.
constexpr int kStopGraceMs = 60'000;
constexpr int kStatusPollMs = 50;

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // Nothing to do when the pipe is full: a stop is already pending.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

bool installSignalHandlers()
{
    if (::pipe(g_signalPipe) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

// A field of a report kept on its line: a path or a tool's text holding a
// line break must not start a line of its own (a forged "done").
QString oneLine(const QString& field)
{
    QString escaped = field;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    escaped.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return escaped;
}

// One line on stdout, whole, from any thread.
std::mutex g_outputMutex;

void printLine(const QString& line)
{
    std::lock_guard lock(g_outputMutex);
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void printError(const QString& message)
{
    std::lock_guard lock(g_outputMutex);
    std::fprintf(stderr, "author-job: %s\n", oneLine(message).toUtf8().constData());
    std::fflush(stderr);
}

// Prints the job's reports and ends the event loop when the job is over.
// Main thread.
class JobReporter : public BurnJobDelegate
{
public:
    explicit JobReporter(BurnJob& job) : m_job(job), m_lastStatus(job.stage()) {}

    // Status changes that come without a report (a stage's end whose
    // percentage was already passed) are seen by polling.
    void pollStatus()
    {
        const qint64 status = m_job.stage();
        if (status != m_lastStatus) {
            m_lastStatus = status;
            printLine(QStringLiteral("stage %1").arg(status));
        }
    }

    void requestStop()
    {
        m_job.setDelegate(nullptr);
        m_job.stop();
        finish(kExitStopped, QStringLiteral("stopped"));
    }

    void burnJobProgress(BurnJob*, double percent) override
    {
        pollStatus();
        const QString text = QString::number(percent, 'f', 1);
        if (text != m_lastPercent) {
            m_lastPercent = text;
            printLine(QStringLiteral("progress ") + text);
        }
    }

    void burnJobAsk(BurnJob*, Question question, Reply reply) override
    {
        switch (question) {
        case Question::NoMediaReady:
            printLine(QStringLiteral("question no-medium stop"));
            reply(0);
            return;
        case Question::NoSpace:
            printLine(QStringLiteral("question no-space stop"));
            reply(0);
            return;
        case Question::EraseDisc:
            printLine(QStringLiteral("question erase erase"));
            reply(1);
            return;
        case Question::NoBlankDisc:
            printLine(QStringLiteral("question not-blank stop"));
            reply(0);
            return;
        case Question::AllReadyToBurn:
            printLine(QStringLiteral("question ready burn"));
            reply(1);
            return;
        }
        reply(std::nullopt);
    }

    void burnJobDidFail(BurnJob*, const BurnJobFailure& failure) override
    {
        pollStatus();
        const Trennic::MediaDVDControlError& error = failure.error;
        QString line = QStringLiteral("error: %1 %2: %3")
                           .arg(oneLine(error.domain))
                           .arg(error.code)
                           .arg(oneLine(error.description()));
        if (const QString detail = error.detail(); !detail.isEmpty())
            line += QStringLiteral(" (%1)").arg(oneLine(detail));
        printLine(line);
        finish(kExitFailed, {});
    }

    void burnJobDidStop(BurnJob*) override { finish(kExitStopped, QStringLiteral("stopped")); }

    void burnJobDidFinish(BurnJob*) override
    {
        pollStatus();
        finish(kExitDone, QStringLiteral("done"));
    }

private:
    // The first end wins.
    void finish(int exitCode, const QString& line)
    {
        if (m_finished)
            return;
        m_finished = true;
        // A stop reaches us before the job has cleaned up on the job queue:
        // end only once the job has left the queue.
        auto drained = std::make_shared<std::atomic<bool>>(false);
        Trennic::MediaDVDController::mediaCopyQueue().async([drained] { *drained = true; });
        auto* poll = new QTimer(qApp);
        QElapsedTimer waited;
        waited.start();
        QObject::connect(poll, &QTimer::timeout, qApp, [poll, drained, waited, exitCode, line] {
            const bool timedOut = waited.elapsed() > kStopGraceMs;
            if (!*drained && !timedOut)
                return;
            poll->stop();
            poll->deleteLater();
            if (timedOut)
                printError(QStringLiteral("the job did not leave the job queue"));
            if (!line.isEmpty())
                printLine(line);
            QCoreApplication::exit(exitCode);
        });
        poll->start(20);
    }

    BurnJob& m_job;
    qint64 m_lastStatus;
    QString m_lastPercent;
    bool m_finished = false;
};

// The disc to author: the menu model and the lengths the progress reads.
struct JobDisc
{
    Trennic::DVDMenuInfoRef menu;
    double slideshowSeconds = 0;
    double titleSeconds = 0; // 0 when not at hand
};

BurnJobSettings jobSettings(const AuthorJob::JobSpec& spec, const JobDisc& disc)
{
    BurnJobSettings settings;
    settings.dvdMenuInfo = disc.menu;
    settings.target = spec.toDisc    ? BurnTarget::ToDisc
                      : spec.toImage ? BurnTarget::ToISO
                                     : BurnTarget::ToFolder;
    // By position: the controller's own check names a drive that is not there.
    settings.driverIdx = spec.drive;
    settings.outputName = spec.discName;
    settings.directTarget = spec.outputPath;
    settings.dvdTVType = spec.tvType;
    settings.vBitrate = int(spec.qualityType);
    settings.dTotalSlideshowLength = disc.slideshowSeconds;
    // Only rendering's share of the percentage reads it; without the other
    // titles' lengths rendering counts for half.
    settings.dTotalLength = disc.titleSeconds > 0 ? disc.titleSeconds : 2 * settings.dTotalSlideshowLength;
    return settings;
}

int runJob(const AuthorJob::JobSpec& spec, const QString& pictureFolder, AuthorJob::TemplateMenus* templates,
           const std::optional<AuthorJob::ProjectDisc>& project)
{
    JobDisc disc;
    if (project) {
        disc = {project->menu, project->slideshowSeconds, project->titleSeconds};
    } else {
        auto menu = AuthorJob::buildMenuModel(spec, pictureFolder, templates);
        if (!menu) {
            printError(menu.error().message);
            return kExitBadJob;
        }
        disc = {*menu, AuthorJob::slideshowSeconds(spec), 0};
    }

    BurnJobContext context;
    context.usageEvent = [](const QString&, const QString&) {};
    BurnJob job(jobSettings(spec, disc), context);
    JobReporter reporter(job);
    job.setDelegate(&reporter);

    QTimer statusPoll;
    QObject::connect(&statusPoll, &QTimer::timeout, [&] { reporter.pollStatus(); });
    statusPoll.start(kStatusPollMs);

    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[0], &byte, 1);
        reporter.requestStop();
    });

    job.start();
    const int exitCode = QCoreApplication::exec();
    if (exitCode == kExitFailed)
        printError(QStringLiteral("the log is %1").arg(Quillon::logPath()));
    job.setDelegate(nullptr);
    return exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // menu texts are drawn with Qt's fonts
    const QStringList args = QCoreApplication::arguments();
    const bool listTemplates = args.size() == 2 && args[1] == QLatin1String("--templates");
    if (args.size() != 2 || (args[1].startsWith(QLatin1Char('-')) && !listTemplates)) {
        printError(QStringLiteral("usage: author-job JOB.json | author-job --templates"));
        return kExitBadJob;
    }
    Quillon::initLog(Host::Paths::logsFolder() + QStringLiteral("/author-job.txt"));
    if (const auto swept = Host::startupHousekeeping(); !swept)
        OY_Logger::share().logError(QStringLiteral("%@"), swept.error().toString());
    if (listTemplates) {
        for (const QString& name : AuthorJob::TemplateMenus().names())
            printLine(name);
        return kExitDone;
    }

    const auto spec = AuthorJob::readJobFile(args[1]);
    if (!spec) {
        printError(spec.error().message);
        return kExitBadJob;
    }
    std::unique_ptr<AuthorJob::TemplateMenus> templates;
    if (!spec->templateName.isEmpty()) {
        templates = std::make_unique<AuthorJob::TemplateMenus>();
        if (auto known = templates->check(spec->templateName); !known) {
            printError(known.error().message);
            return kExitBadJob;
        }
    }
    // A project is opened, its media loaded and its menu bound before anything is written.
    std::optional<AuthorJob::ProjectDisc> project;
    if (!spec->projectPath.isEmpty()) {
        auto opened = AuthorJob::openProject(spec->projectPath);
        if (!opened) {
            printError(opened.error().message);
            return kExitBadJob;
        }
        project = std::move(opened).value();
    }
    QStringList inputs = project ? project->inputs : QStringList();
    for (const AuthorJob::TitleSpec& title : spec->titles) {
        inputs += title.paths;
        if (!title.song.isEmpty())
            inputs += title.song;
    }
    if (QString input; Host::pathIsOrIsInside(spec->outputPath, inputs, &input)) {
        printError(
            QStringLiteral("the output %1 is or is inside the title file %2").arg(spec->outputPath, input));
        return kExitBadJob;
    }
    if (!installSignalHandlers()) {
        printError(QStringLiteral("cannot install the signal handlers"));
        return kExitFailed;
    }
    const auto pictureFolder = Host::TemporaryFolders::makeJobFolder(QStringLiteral("author-job-pictures"));
    if (!pictureFolder) {
        printError(pictureFolder.error().toString());
        return kExitFailed;
    }
    OY_Logger::share().logInfo(QStringLiteral("author-job %@"), args[1]);
    const int exitCode = runJob(*spec, *pictureFolder, templates.get(), project);
    // The controller removes its own tree: whatever is left besides the
    // pictures is reported, then this process's run folder goes.
    if (auto removed = Host::TemporaryFolders::removeTree(*pictureFolder); !removed)
        printError(removed.error().toString());
    if (const auto run = Host::TemporaryFolders::runFolder()) {
        const QStringList left = QDir(*run).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        if (!left.isEmpty())
            printError(
                QStringLiteral("temporary files left behind: %1").arg(left.join(QStringLiteral(", "))));
    }
    if (auto removed = Host::TemporaryFolders::removeRunFolder(); !removed)
        printError(removed.error().toString());
    return exitCode;
}
