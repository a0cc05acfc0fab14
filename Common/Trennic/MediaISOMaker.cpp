/*
 * Turns a DVD folder into a disc image by running an external tool, and tells a delegate about
 * progress and the end. makeDVDToISO starts the process under the mutex and leaves it to a
 * detached thread, which waits for the exit, judges the result, removes an unusable image and
 * clears the running state. Progress lines and the final result are posted to the main queue, but
 * a run that cannot start is reported at once on the calling thread. The waiting thread and the
 * posted calls hold shared references, so the maker has to be owned by a shared_ptr.
 */
#include "Trennic/MediaISOMaker.h"

#include "Host/ChildProcess.h"
#include "Host/DelegateSlot.h"
#include "Host/DispatchQueue.h"
#include "Host/StringFormat.h"
#include "Quillon/OY_Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Trennic {

namespace {

// Matches the tool's untranslated output, which is why the process is started with LC_ALL set to
// C. The leading percent sign marks where the number ends.
const QString progressMarker = QStringLiteral("% done, estimate finish");

} // namespace

struct MediaISOMaker::Impl
{
    Host::DelegateSlot<MediaISOMakeDelegate> delegate;

    mutable std::mutex mutex;
    std::condition_variable runningEnded;                 // signalled when running goes false
    std::shared_ptr<Host::ChildProcess> process;          // guarded by mutex; shared with the waiter
    bool running = false;                                 // guarded by mutex
    bool cancelled = false;                               // guarded by mutex
    // Tells waitForTool whether a file at the image path was there before this run.
    bool imageExistedBefore = false;                      // guarded by mutex
    QString imagePath;                                    // guarded by mutex
    QString program = MediaISOMaker::mkisoPath();         // guarded by mutex
    int successStatus = MediaISOMaker::successExitStatus; // guarded by mutex
};

// shared_from_this, used for the waiter and the posted calls, needs a shared_ptr owner from the
// start.
std::shared_ptr<MediaISOMaker> MediaISOMaker::create(MediaISOMakeDelegate* delegate)
{
    return std::shared_ptr<MediaISOMaker>(new MediaISOMaker(delegate));
}

MediaISOMaker::MediaISOMaker(MediaISOMakeDelegate* delegate) : d(std::make_unique<Impl>())
{
    d->delegate.set(delegate);
}

MediaISOMaker::~MediaISOMaker()
{
    // The waiter holds this maker while the tool runs, so no tool is running
    // here; dropping the process only reaps it.
    dispose();
}

void MediaISOMaker::setDelegate(MediaISOMakeDelegate* delegate)
{
    d->delegate.set(delegate);
}

MediaISOMakeDelegate* MediaISOMaker::delegate() const
{
    return d->delegate.get();
}

QString MediaISOMaker::mkisoPath()
{
    return QStringLiteral("/usr/bin/genisoimage");
}

// Takes effect at the next start for the program. The status is read when a run ends, so changing
// it during a run changes how that run is judged.
void MediaISOMaker::setToolForTesting(const QString& program, int successStatus)
{
    std::lock_guard lock(d->mutex);
    d->program = program;
    d->successStatus = successStatus;
}

// The limit is in UTF-8 bytes, not characters, so a name with accented letters is cut after fewer
// characters.
QString MediaISOMaker::volumeNameForTool(const QString& volName)
{
    if (volName.isEmpty())
        return QString::fromLatin1(defaultName);
    return Host::utf8Prefix(volName, maxVolumeNameBytes);
}

// " 12.34% done, estimate finish" followed by a time gives 12.34. Zero and values above 100 give
// nothing, so a first line at 0.00 causes no progress call.
std::optional<float> MediaISOMaker::progressFromLine(const QString& line)
{
    const qsizetype marker = line.indexOf(progressMarker);
    if (marker < 0)
        return std::nullopt;
    // The number has to open the line; only blanks may precede it. The static expression is built
    // once and reused for later lines.
    static const QRegularExpression leadingNumber(QStringLiteral("^\\s*([0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)"));
    const QRegularExpressionMatch match = leadingNumber.match(line.left(marker));
    if (!match.hasMatch())
        return std::nullopt;
    const float percent = match.captured(1).toFloat();
    if (percent > 0.0f && percent <= 100.0f)
        return percent;
    return std::nullopt;
}

bool MediaISOMaker::isRunning() const
{
    std::lock_guard lock(d->mutex);
    return d->running;
}

// A negative timeout waits without limit. True means that no run is active, also when none was
// started. It does not mean the delegate has been told: waitForTool wakes the waiters before it
// posts the finish.
bool MediaISOMaker::waitForEnd(int timeoutMs)
{
    std::unique_lock lock(d->mutex);
    // The condition is rechecked on every wake-up, so a spurious one does not end the wait early.
    const auto ended = [this] { return !d->running; };
    if (timeoutMs < 0)
        d->runningEnded.wait(lock, ended);
    else
        d->runningEnded.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended);
    return !d->running;
}

void MediaISOMaker::makeDVDToISO(const QString& dvdFolder, const QString& destPath, const QString& isoName,
                                 const QString& volName)
{
    // The delegate is called before this method returns, unlike the end of a real run, which
    // arrives through the main queue.
    if (dvdFolder.isEmpty() || destPath.isEmpty()) {
        finishNow(Host::makeError(QString::fromLatin1(errorDomain), InvalidParameter,
                                  QStringLiteral("Invid param")));
        return;
    }

    const QString imagePath =
        QDir(destPath).filePath(isoName.isEmpty() ? QString::fromLatin1(defaultName) : isoName);
    const QStringList arguments = {
        QStringLiteral("-input-charset"),
        QStringLiteral("utf-8"),
        QStringLiteral("-volid"),
        volumeNameForTool(volName),
        QStringLiteral("-dvd-video"),
        QStringLiteral("-output"),
        imagePath,
        dvdFolder,
    };

    // The error is kept until the lock is released. A delegate that called isRunning() or started
    // another run from its callback would otherwise deadlock on the mutex.
    std::optional<Host::Error> startError;
    {
        std::lock_guard lock(d->mutex);
        if (d->running) {
            startError = Host::makeError(QString::fromLatin1(errorDomain), AlreadyRunning,
                                         QStringLiteral("An image is already being made"));
        } else {
            auto process = std::make_shared<Host::ChildProcess>();
            // The maker outlives the process: the waiter holds both until the end.
            process->setErrorLineHandler([this](const QString& line) {
                if (const auto percent = progressFromLine(line))
                    sendProgress(*percent);
            });
            Host::ChildProcess::Options options;
            options.environment.insert(QStringLiteral("LC_ALL"),
                                       QStringLiteral("C")); // untranslated progress text
            // Has to be checked before the start, because the tool creates the file itself.
            const bool imageExisted = QFileInfo::exists(imagePath);
            const Host::Result<void> started = process->start(d->program, arguments, options);
            if (!started) {
                startError = Host::makeError(QString::fromLatin1(errorDomain), ToolNotStarted,
                                             started.error().message);
            } else {
                OY_Logger::share().logInfo(QStringLiteral("_isoTask strat:%@"),
                                           QStringLiteral("%1 %2 (pid %3)")
                                               .arg(d->program, arguments.join(QLatin1Char(' ')))
                                               .arg(process->pid()));
                // The state is set under the same lock that waitForTool takes, so even a tool that
                // exits at once is judged with its own path and flags.
                d->process = process;
                d->running = true;
                d->cancelled = false;
                d->imagePath = imagePath;
                d->imageExistedBefore = imageExisted;
                std::thread([self = shared_from_this(), process] { self->waitForTool(process); }).detach();
            }
        }
    }
    if (startError)
        finishNow(startError);
}

// Runs on the detached thread. The wait itself is outside the mutex, so cancel() and isRunning()
// stay usable while the tool works.
void MediaISOMaker::waitForTool(const std::shared_ptr<Host::ChildProcess>& process)
{
    process->waitForFinished(-1);
    OY_Logger::share().logInfo(QStringLiteral("_isoTask status:%d"), process->exitCode());

    std::optional<Host::Error> error;
    {
        std::lock_guard lock(d->mutex);
        // A cancelled run loses its image in either case. A failed run deletes only a file that
        // was not there before, so an earlier image at that path is left in place.
        const bool removeImage = d->cancelled || !d->imageExistedBefore;
        // Tested first, because a terminated process would otherwise be reported as a tool
        // failure.
        if (d->cancelled) {
            error = Host::makeError(QString::fromLatin1(errorDomain), Cancelled, QStringLiteral("Cancelled"));
        } else if (process->crashed() || process->exitCode() != d->successStatus) {
            error = Host::makeError(QString::fromLatin1(toolErrorDomain), process->exitCode(),
                                    process->errorTail());
        }
        // A failed or cancelled image must not be taken for a finished one.
        if (error && removeImage)
            QFile::remove(d->imagePath);
        // Cleared after the removal and under the same lock, so a new run cannot start writing to
        // the path and then have its file deleted.
        d->running = false;
        d->cancelled = false;
        if (d->process == process)
            d->process.reset();
    }
    d->runningEnded.notify_all();
    sendFinishWithError(error);
    OY_Logger::share().logInfo(QStringLiteral("_isoTask Finish!"));
}

// Only requests the end; the delegate hears of it later as a Cancelled error from waitForTool. If
// the tool finishes just before the signal, the run still counts as cancelled and its image is
// removed.
void MediaISOMaker::cancel()
{
    std::lock_guard lock(d->mutex);
    if (!d->running || !d->process)
        return;
    d->cancelled = true;
    d->process->terminate();
}

void MediaISOMaker::dispose()
{
    // Declared outside the locked block, so a last reference dropped here destroys the process
    // after the mutex is released.
    std::shared_ptr<Host::ChildProcess> process;
    {
        std::lock_guard lock(d->mutex);
        if (d->running)
            return; // the waiter lets go of it when the tool ends
        process.swap(d->process);
    }
}

// Reached from the process's error line handler. The captured reference keeps the maker alive
// until the main queue has run the call.
void MediaISOMaker::sendProgress(float percent)
{
    Host::dispatchAsyncMain([self = shared_from_this(), percent] {
        self->d->delegate.call([&](MediaISOMakeDelegate& target) { target.make(self.get(), percent); });
    });
}

void MediaISOMaker::sendFinishWithError(const std::optional<Host::Error>& error)
{
    Host::dispatchAsyncMain([self = shared_from_this(), error] { self->finishNow(error); });
}

// Runs the delegate on the current thread, so callers must not hold the mutex. An empty error
// means success.
void MediaISOMaker::finishNow(const std::optional<Host::Error>& error)
{
    d->delegate.call([&](MediaISOMakeDelegate& target) { target.makeDidFinish(this, error); });
}

} // namespace Trennic
