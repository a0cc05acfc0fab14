// author-job: authors one DVD folder or ISO image through the authoring
// controller, as the application's burn job does, and reports on stdout:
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
// A job file that cannot be used ends with a message on stderr and exit 2.
// author-job --templates prints the menu templates' names, one a line.
// A test and benchmark harness; see JobFile.h for the job's form.

#include "DiscModel.h"
#include "JobFile.h"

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

// Prints the controller's reports and ends the event loop when the job is
// over. Reports and questions come on the main thread.
class JobReporter : public Trennic::MediaDVDControlDelegate, public std::enable_shared_from_this<JobReporter>
{
public:
    explicit JobReporter(qint64 initialStatus) : m_lastStatus(initialStatus) {}

    bool hasStarted() const { return m_started; }

    // Status changes that come without a report (a stage's end whose
    // percentage was already passed) are seen by polling; main thread.
    void pollStatus(const Trennic::MediaDVDController& control)
    {
        std::lock_guard lock(m_mutex);
        reportStatus(control);
    }

    // Main thread: the stop operations report synchronously to the caller;
    // those reports are not the end of the job.
    void requestStop(Trennic::MediaDVDController& control)
    {
        if (m_stopRequested.exchange(true)) {
            finish(kExitStopped, QStringLiteral("stopped"));
            return;
        }
        m_inOwnStop = true;
        control.stopEncoding();
        control.stopDVDAuthoring();
        m_inOwnStop = false;
        armStopDeadline(QStringLiteral("no stop report came after the stop request"));
    }

    void dvdControlDidStart(Trennic::MediaDVDController*) override { m_started = true; }

    std::optional<bool> dvdControlNoMediaReady(Trennic::MediaDVDController*) override
    {
        printLine(QStringLiteral("question no-medium stop"));
        return false;
    }
    std::optional<bool> dvdControlNoSpace(Trennic::MediaDVDController*) override
    {
        printLine(QStringLiteral("question no-space stop"));
        return false;
    }
    std::optional<int> dvdControlEraseDisc(Trennic::MediaDVDController*) override
    {
        printLine(QStringLiteral("question erase erase"));
        return 1;
    }
    std::optional<bool> dvdControlNoBlankDisc(Trennic::MediaDVDController*) override
    {
        printLine(QStringLiteral("question not-blank stop"));
        return false;
    }
    std::optional<bool> dvdControlAllReadyToBurn(Trennic::MediaDVDController*) override
    {
        printLine(QStringLiteral("question ready burn"));
        return true;
    }

    void dvdControlDidRecieveProgress(Trennic::MediaDVDController* control, double percent) override
    {
        std::lock_guard lock(m_mutex);
        reportStatus(*control);
        const QString text = QString::number(percent, 'f', 1);
        if (text != m_lastPercent) {
            m_lastPercent = text;
            printLine(QStringLiteral("progress ") + text);
        }
    }

    void dvdControlDidFinish(Trennic::MediaDVDController* control,
                             const std::optional<Trennic::MediaDVDControlError>& error) override
    {
        {
            std::lock_guard lock(m_mutex);
            reportStatus(*control);
        }
        if (!error)
            return; // a stage ended well
        if (m_failed.exchange(true))
            return;
        QString line = QStringLiteral("error: %1 %2: %3")
                           .arg(oneLine(error->domain))
                           .arg(error->code)
                           .arg(oneLine(error->description()));
        const QString detail = error->userInfo.value(QStringLiteral("detail")).toString();
        if (!detail.isEmpty())
            line += QStringLiteral(" (%1)").arg(oneLine(detail));
        printLine(line);
        Host::dispatchAsyncMain([self = shared_from_this()] {
            self->armStopDeadline(QStringLiteral("no stop report came after the failure"));
        });
    }

    void dvdControlDidStop(Trennic::MediaDVDController*) override
    {
        if (m_inOwnStop && Host::isMainThread())
            return;
        Host::dispatchAsyncMain([self = shared_from_this()] {
            if (self->m_failed)
                self->finish(kExitFailed, {});
            else
                self->finish(kExitStopped, QStringLiteral("stopped"));
        });
    }

    void dvdControlAllFinish(Trennic::MediaDVDController* control) override
    {
        {
            std::lock_guard lock(m_mutex);
            reportStatus(*control);
        }
        if (m_failed) {
            printError(QStringLiteral("the controller reported the whole job finished after a failure"));
            finish(kExitFailed, {});
        } else {
            finish(kExitDone, QStringLiteral("done"));
        }
    }

    // Main thread. The first end wins.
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

private:
    // Caller holds m_mutex.
    void reportStatus(const Trennic::MediaDVDController& control)
    {
        const qint64 status = control.curDVDStatus();
        if (status != m_lastStatus) {
            m_lastStatus = status;
            printLine(QStringLiteral("stage %1").arg(status));
        }
    }

    // Main thread.
    void armStopDeadline(const QString& complaint)
    {
        QTimer::singleShot(kStopGraceMs, qApp, [self = shared_from_this(), complaint] {
            printError(complaint);
            self->finish(self->m_failed ? kExitFailed : kExitStopped,
                         self->m_failed ? QString() : QStringLiteral("stopped"));
        });
    }

    std::mutex m_mutex;
    qint64 m_lastStatus;   // guarded by m_mutex
    QString m_lastPercent; // guarded by m_mutex
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_stopRequested{false};
    bool m_inOwnStop = false; // main thread
    bool m_finished = false;  // main thread
};

int runJob(const AuthorJob::JobSpec& spec, const QString& pictureFolder, AuthorJob::TemplateMenus* templates)
{
    auto menu = AuthorJob::buildMenuModel(spec, pictureFolder, templates);
    if (!menu) {
        printError(menu.error().message);
        return kExitBadJob;
    }

    const std::shared_ptr<Trennic::MediaDVDController> control = Trennic::MediaDVDController::create();
    if (!control->prepareDVDCreateParam(*menu, AuthorJob::authoringOptions(spec), 0, 0)) {
        printError(QStringLiteral("the controller did not prepare the job (see the log %1)")
                       .arg(Quillon::logPath()));
        return kExitFailed;
    }
    const auto reporter = std::make_shared<JobReporter>(control->curDVDStatus());
    control->setDeleate(reporter.get());

    QTimer statusPoll;
    QObject::connect(&statusPoll, &QTimer::timeout, [&] { reporter->pollStatus(*control); });
    statusPoll.start(kStatusPollMs);

    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[0], &byte, 1);
        reporter->requestStop(*control);
    });

    bool started = false;
    if (spec.toDisc)
        started = control->createDVDDisc(spec.drive, spec.discName);
    else if (spec.toImage)
        started = control->createDVDISO(spec.outputPath);
    else
        started = control->createDVDFolder(spec.outputPath);
    int exitCode = kExitFailed;
    // A start refused by the job's checks reports its reason through the
    // main thread's queue: deliver it before ending.
    if (!started)
        QCoreApplication::sendPostedEvents();
    if (!started || !reporter->hasStarted())
        printError(
            QStringLiteral("the controller did not start the job (see the log %1)").arg(Quillon::logPath()));
    else
        exitCode = QCoreApplication::exec();
    if (exitCode == kExitFailed)
        printError(QStringLiteral("the log is %1").arg(Quillon::logPath()));
    control->setDeleate(nullptr);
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
    QStringList inputs;
    for (const AuthorJob::TitleSpec& title : spec->titles)
        inputs += title.paths;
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
    const int exitCode = runJob(*spec, *pictureFolder, templates.get());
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
