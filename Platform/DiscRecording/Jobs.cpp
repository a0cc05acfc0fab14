// Burn and Erase: a job takes its drive, hands the work to libburn's own
// thread and watches it from a monitor thread of ours, which polls the drive
// a few times a second and posts status changes to the main thread.

#include "DataImage.h"
#include "DiscRecording/DiscRecording.h"
#include "DriveImpl.h"
#include "LibBurn.h"

#include "Host/DispatchQueue.h"
#include "Quillon/OY_Logger.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace DiscRecording {

namespace {

using detail::DriveImpl;
using detail::MediaRead;
using detail::recordingError;

// The pause between two polls of the drive, which also caps how often progress is posted: about
// five times a second.
constexpr auto kPollInterval = std::chrono::milliseconds(200);

// The handler lives apart from the job so that calls already queued to the
// main thread find it (or find it switched off) after the job is gone.
struct HandlerBox
{
    std::mutex mutex;
    StatusHandler handler; // guarded by mutex
    bool alive = true;     // guarded by mutex
};

// What both jobs share: the status, its delivery, the end and the monitor.
class JobBase
{
public:
    // The job shares ownership of the drive, so the DriveImpl outlives the monitor thread that
    // uses it.
    explicit JobBase(std::shared_ptr<DriveImpl> drive) : m_drive(std::move(drive)) {}

    // Calls still queued on the main thread own the box through their own shared_ptr, so they can
    // look at alive after the job is gone and return without touching it. The monitor must have
    // ended by now, which is why the derived destructors wait and join first.
    virtual ~JobBase()
    {
        {
            std::lock_guard lock(m_box->mutex);
            m_box->alive = false;
        }
    }

    void setHandler(StatusHandler handler)
    {
        std::lock_guard lock(m_box->mutex);
        m_box->handler = std::move(handler);
    }

    // Returns a copy taken under the lock, because the monitor thread may be replacing the status
    // at the same moment.
    Status currentStatus() const
    {
        std::lock_guard lock(m_mutex);
        return m_status;
    }

    // A negative timeout waits for as long as it takes and zero only looks. The result is false
    // only when time ran out with the job still running. A job that was never started counts as
    // ended. The handler call for the last status may still be queued when this returns.
    bool waitEnd(int timeoutMs)
    {
        std::unique_lock lock(m_mutex);
        const auto ended = [this] { return !m_running; };
        if (timeoutMs < 0) {
            m_changed.wait(lock, ended);
            return true;
        }
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended);
    }

protected:
    // Runs start for the job's one run; an error when it already ran or
    // runs. A failed start leaves the job free to be started again.
    template <typename Start> Host::Result<void> startClaimed(const QString& alreadyStarted, Start&& start)
    {
        {
            // Only the flag is handled under the lock. start() runs outside it, since it goes on
            // to post() and startMonitor(), which lock the same non-recursive mutex. Setting the
            // flag first makes a second caller fail even while the first start is still under way.
            std::lock_guard lock(m_mutex);
            if (m_claimed)
                return recordingError(DriveBusy, alreadyStarted);
            m_claimed = true;
        }
        Host::Result<void> started = start();
        // After a successful start the claim is never given back, so a finished job cannot run
        // twice.
        if (!started) {
            std::lock_guard lock(m_mutex);
            m_claimed = false;
        }
        return started;
    }

    void post(const Status& status)
    {
        {
            // The status is stored at once, while the handler hears of it later on the main
            // thread, so status() can be ahead of the handler. The queued call carries its own
            // copy and reports this status even if newer ones have followed.
            std::lock_guard lock(m_mutex);
            m_status = status;
        }
        Host::dispatchAsyncMain([box = m_box, status] {
            StatusHandler handler;
            {
                std::lock_guard lock(box->mutex);
                if (!box->alive)
                    return;
                // The handler is copied under the lock but called after it is released, so it may
                // itself replace the handler without a deadlock, and the copy stays valid during
                // the call.
                handler = box->handler;
            }
            if (handler)
                handler(status);
        });
    }

    // Posts when the state or the fraction moved.
    void postIfChanged(State state, double fraction)
    {
        // The comparison is with the last posted status, not the last poll, so small steps add up.
        // After a post at 0.5000, polls at 0.5004 and 0.5008 are dropped and one at 0.5012 is
        // posted. A new state is posted whatever the fraction.
        const Status last = currentStatus();
        if (last.state == state && std::abs(last.fraction - fraction) < 0.001)
            return;
        Status status;
        status.state = state;
        status.fraction = fraction;
        post(status);
    }

    void startMonitor(std::function<void()> body)
    {
        {
            // m_running is set before the thread exists. Otherwise a waitEnd() right after the
            // start could find the job not running and return too early, or a quick monitor could
            // clear the flag before it was set.
            std::lock_guard lock(m_mutex);
            m_running = true;
        }
        // Assigning to a std::thread that is still joinable would end the program. The claim
        // prevents that: a start that fails does so before it gets here, and one that succeeds
        // cannot be repeated.
        m_monitor = std::thread(std::move(body));
    }

    // The last status; wakes waitEnd().
    void finish(const Status& status)
    {
        // Posted before the lock is taken, because post() locks m_mutex itself. It also means that
        // whoever waitEnd() wakes already reads the final status.
        post(status);
        std::lock_guard lock(m_mutex);
        m_running = false;
        m_changed.notify_all();
    }

    // Sleeps one poll interval or until woken by wake().
    void pause()
    {
        std::unique_lock lock(m_mutex);
        // waitEnd() sleeps on the same condition variable, so each side tests its own flag and
        // ignores a wake-up meant for the other. A wake() that comes between two pauses is kept in
        // m_woken and makes the next pause return at once.
        m_changed.wait_for(lock, kPollInterval, [this] { return m_woken; });
        m_woken = false;
    }

    void wake()
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
        m_changed.notify_all();
    }

    // Has to run in the destructor of the derived class: the monitor uses that class's members,
    // and destroying a std::thread that is still joinable ends the program. A job that never
    // started has nothing to join.
    void joinMonitor()
    {
        if (m_monitor.joinable())
            m_monitor.join();
    }

    bool isRunning() const
    {
        std::lock_guard lock(m_mutex);
        return m_running;
    }

    // Runs start (burn_disc_write, an erase) and tells whether libburn took
    // the job: a refused start leaves the drive idle at once. A refusal
    // because the previous job's worker is still ending is retried.
    static bool startOnDrive(burn_drive* drive, const std::function<void()>& start, bool idleIsDone = false)
    {
        for (int attempt = 0;; ++attempt) {
            // The mark is renewed for each attempt, so a "still working" message from an earlier
            // attempt cannot be taken for the answer to this one.
            const std::uint64_t mark = detail::messageMark();
            start();
            if (burn_drive_get_status(drive, nullptr) != BURN_DRIVE_IDLE)
                return true;
            // Idle without that message means either a refusal or work that was finished inside
            // the call. Only the caller knows which, and says so through idleIsDone.
            if (!detail::sawMessageSince(mark, detail::kDriveStillWorkingCode))
                return idleIsDone;
            // Attempts 0 to 100 make 101 starts with 100 sleeps of 30 ms between them, so the
            // retries give up after roughly three seconds. This is one reason to call it from the
            // monitor thread and not from the caller of the job.
            if (attempt == 100)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    }

    // Holds the monitor back while libburn is still setting up its worker, so that polling begins
    // with a state that belongs to the job itself.
    static void waitWhileSpawning(burn_drive* drive)
    {
        while (burn_drive_get_status(drive, nullptr) == BURN_DRIVE_SPAWNING)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    const std::shared_ptr<DriveImpl> m_drive;

private:
    // The pointer never changes after construction, so it is read without a lock; what it points
    // to has its own mutex. No code here holds both mutexes at once.
    const std::shared_ptr<HandlerBox> m_box = std::make_shared<HandlerBox>();
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Status m_status;        // guarded by m_mutex
    bool m_claimed = false; // guarded by m_mutex
    bool m_running = false; // guarded by m_mutex
    bool m_woken = false;   // guarded by m_mutex
    std::thread m_monitor;
};

// ---- Burn --------------------------------------------------------------------------------

class BurnImpl final : public Burn, private JobBase
{
public:
    explicit BurnImpl(std::shared_ptr<DriveImpl> drive) : JobBase(std::move(drive)) {}

    ~BurnImpl() override
    {
        // A running burn is cancelled and then waited for, so destroying the job can block until
        // the drive has stopped. The join is needed even after waitEnd(), because the thread is
        // still leaving finish() when the flag falls.
        if (isRunning()) {
            cancel();
            waitEnd(-1);
        }
        joinMonitor();
    }

    void setRequestedSpeed(double kilobytesPerSecond) override
    {
        // Zero is libburn's value for the highest speed, and negative input is turned into it. The
        // value is read once when the write is set up, so a change during the burn has no effect.
        m_speed.store(kilobytesPerSecond > 0 ? kilobytesPerSecond : 0);
    }
    void setEjectWhenDone(bool eject) override { m_eject.store(eject); }
    void setStatusHandler(StatusHandler handler) override { setHandler(std::move(handler)); }

    Host::Result<void> writeImage(const QString& imagePath) override
    {
        return startClaimed(kAlreadyStarted, [&] {
            m_cancelRequested.store(false); // a cancel before the start means nothing
            return startImage(imagePath);
        });
    }

    Host::Result<void> writeFiles(const DataLayout& layout) override
    {
        return startClaimed(kAlreadyStarted, [&] {
            m_cancelRequested.store(false);
            return startFiles(layout);
        });
    }

    void cancel() override
    {
        // Only sets a flag and wakes the monitor, which makes the libburn call itself. The flag
        // goes first so that the woken monitor sees it.
        m_cancelRequested.store(true);
        wake();
    }

    Status status() const override { return currentStatus(); }
    bool waitForEnd(int timeoutMs) override { return waitEnd(timeoutMs); }

private:
    static inline const QString kAlreadyStarted = QStringLiteral("This burn has already been started");

    Host::Result<void> startImage(const QString& imagePath)
    {
        if (!detail::ensureLibrary())
            return recordingError(LibraryError, detail::libraryStartError());
        const QFileInfo info(imagePath);
        if (!info.isFile())
            return recordingError(SourceUnreadable, QStringLiteral("No image file at %1").arg(imagePath));
        // Opening the file as a trial reports an unreadable image before the drive is taken and
        // its tray loaded.
        QFile probe(imagePath);
        if (!probe.open(QIODevice::ReadOnly))
            return recordingError(SourceUnreadable, QStringLiteral("%1 cannot be read").arg(imagePath));
        probe.close();
        if (info.size() == 0)
            return recordingError(SourceUnreadable, QStringLiteral("%1 is empty").arg(imagePath));

        // From here on the drive is held, and each way out must reach endJob() exactly once: here,
        // in the fail path of startWriting(), or at the end of the monitor.
        auto job = m_drive->beginJob();
        if (!job)
            return job.error();
        if (Host::Result<void> fits = checkMedium(job->media, info.size()); !fits) {
            m_drive->endJob(false);
            return fits;
        }
        // Rounds up to whole blocks: a size of exactly n blocks stays as it is, and one byte more
        // gives n + 1. The track is padded in the same way, so this is the length that ends up on
        // the medium.
        m_trackBytes = (info.size() + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
        QByteArray path = QFile::encodeName(imagePath);
        burn_source* source = burn_file_source_new(path.constData(), nullptr);
        if (!source) {
            m_drive->endJob(false);
            return recordingError(SourceUnreadable, QStringLiteral("%1 cannot be read").arg(imagePath));
        }
        return startWriting(*job, source);
    }

    Host::Result<void> startFiles(const DataLayout& layout)
    {
        // The record is shared between the image and this job. The monitor polls it during the
        // write and still reads its message after the image has been freed.
        m_problem = std::make_shared<detail::SourceProblem>();
        auto image = detail::DataImage::build(layout, m_problem);
        if (!image)
            return image.error();
        auto job = m_drive->beginJob();
        if (!job)
            return job.error();
        auto source = image.value()->createBurnSource();
        if (!source) {
            m_drive->endJob(false);
            return source.error();
        }
        // Image and source move into the members before the medium is checked, so that
        // releaseTrack() can free both on any later error.
        m_image = std::move(image.value());
        m_isoSource = *source;
        const qint64 bytes = qint64(m_isoSource->get_size(m_isoSource));
        if (Host::Result<void> fits = checkMedium(job->media, bytes); !fits) {
            releaseTrack();
            m_drive->endJob(false);
            return fits;
        }
        m_trackBytes = bytes;
        return startWriting(*job, m_isoSource);
    }

    Host::Result<void> checkMedium(const MediaRead& media, qint64 bytes) const
    {
        const QString name = m_drive->displayName();
        if (media.info.state == MediaState::None)
            return recordingError(NoMedium, QStringLiteral("There is no writable medium in %1").arg(name));
        if (media.info.state == MediaState::NotBlank && !media.overwritable)
            return recordingError(
                NoMedium, QStringLiteral("The medium in %1 holds data and cannot be overwritten").arg(name));
        // Compared in whole blocks, since a partly filled last block takes a full one. Data that
        // fills the medium exactly still fits. The message counts in units of 1,000,000 bytes,
        // rounded down.
        const qint64 blocks = (bytes + kBlockBytes - 1) / kBlockBytes;
        if (blocks > media.capacityBlocks())
            return recordingError(MediumTooSmall,
                                  QStringLiteral("The data needs %1 MB, the medium in %2 takes %3 MB")
                                      .arg(blocks * kBlockBytes / 1000000)
                                      .arg(name)
                                      .arg(media.capacityBlocks() * kBlockBytes / 1000000));
        return {};
    }

    static void stopIsoSource(burn_source* source)
    {
        // The cancel callback exists in burn_source only from version 1 on, so the version is
        // tested before the pointer is read. Cancelling tells the producer that nobody will read
        // the rest.
        if (source->version > 0 && source->cancel)
            source->cancel(source);
        burn_source_free(source);
    }

    // Takes the job's drive and the track's source; on error the drive is
    // given back and the source freed.
    Host::Result<void> startWriting(const DriveImpl::JobStart& job, burn_source* source)
    {
        burn_drive* drive = job.drive;
        // Exactly one of the two source members is set from here on, and it tells releaseTrack()
        // how to dispose of the source: an image writer has to be cancelled first, a plain file
        // source is just freed.
        m_ownSource = m_isoSource ? nullptr : source;
        const auto fail = [&](const Host::Error& error) -> Host::Result<void> {
            releaseTrack();
            m_drive->endJob(false);
            return error;
        };

        // A fifo between source and drive evens out the reading.
        burn_source* fifo = burn_fifo_source_new(source, 2048, 1024, 0);
        m_disc = burn_disc_create();
        burn_session* session = burn_session_create();
        burn_track* track = burn_track_create();
        // No offset and no tail; the 1 asks libburn to pad a last sector that is not full.
        burn_track_define_data(track, 0, 0, 1, BURN_MODE1);
        const bool sourceSet = fifo && burn_track_set_source(track, fifo) == BURN_SOURCE_OK;
        // Disc, session, track and fifo each hold a reference to the next, so the frees below give
        // up only the local ones. Freeing m_disc later takes down the whole chain.
        burn_session_add_track(session, track, BURN_POS_END);
        burn_track_free(track);
        burn_disc_add_session(m_disc, session, BURN_POS_END);
        burn_session_free(session);
        if (fifo)
            burn_source_free(fifo);
        if (!sourceSet)
            return fail(recordingError(LibraryError, QStringLiteral("libburn cannot take the data")));

        m_opts = burn_write_opts_new(drive);
        burn_write_opts_set_simulate(m_opts, 0);
        burn_write_opts_set_underrun_proof(m_opts, 1);
        // No further session is to follow, so the medium is closed after this one.
        burn_write_opts_set_multi(m_opts, 0);
        if (job.media.overwritable)
            burn_write_opts_set_start_byte(m_opts, 0);
        char reasons[BURN_REASONS_LEN] = {};
        // Disc-at-once where the medium allows it; libburn knows which.
        if (burn_write_opts_auto_write_type(m_opts, m_disc, reasons, 0) == BURN_WRITE_NONE)
            return fail(
                recordingError(NoMedium, QStringLiteral("The medium in %1 cannot be written: %2")
                                             .arg(m_drive->displayName(), QString::fromLocal8Bit(reasons))));
        burn_drive_set_speed(drive, 0, int(m_speed.load()));

        // Taken before the monitor starts, so that messages from the very beginning of the write
        // can explain a failure. Preparing is posted before it too, and so cannot overwrite a
        // status of the monitor.
        m_mark = detail::messageMark();
        Status preparing;
        preparing.state = State::Preparing;
        post(preparing);
        startMonitor([this, drive] { monitor(drive); });
        return {};
    }

    void freeWrite()
    {
        if (m_opts)
            burn_write_opts_free(m_opts);
        if (m_disc)
            burn_disc_free(m_disc);
        m_opts = nullptr;
        m_disc = nullptr;
    }

    // Frees the write, then the track's source, then the image the source
    // reads from.
    void releaseTrack()
    {
        // The disc goes first because its fifo reads from the source. Each pointer is cleared once
        // freed, so this also works on a half-built write and when called again.
        freeWrite();
        if (m_isoSource) {
            stopIsoSource(m_isoSource);
            m_isoSource = nullptr;
        } else if (m_ownSource) {
            burn_source_free(m_ownSource);
            m_ownSource = nullptr;
        }
        m_image.reset();
    }

    void monitor(burn_drive* drive)
    {
        // Written from this thread, so the retries do not hold up the caller of writeImage() or
        // writeFiles().
        m_refused = !startOnDrive(drive, [this] { burn_disc_write(m_opts, m_disc); });
        waitWhileSpawning(drive);
        double fraction = 0;
        bool writing = false;
        for (;;) {
            burn_progress progress = {};
            const burn_drive_status state = burn_drive_get_status(drive, &progress);
            if (state == BURN_DRIVE_IDLE)
                break;
            // Asked again on each pass. The loop ends only when the drive reports idle, because
            // the worker may use the track until then.
            if (m_cancelRequested.load() || (m_problem && m_problem->hasProblem()))
                burn_drive_cancel(drive);
            switch (state) {
            case BURN_DRIVE_WRITING:
            case BURN_DRIVE_WRITING_LEADIN:
            case BURN_DRIVE_WRITING_LEADOUT:
            case BURN_DRIVE_WRITING_PREGAP:
            case BURN_DRIVE_CLOSING_TRACK:
            case BURN_DRIVE_CLOSING_SESSION:
                writing = true;
                break;
            default:
                break;
            }
            // Once a writing state has been seen, later passes report Writing whatever the drive
            // is doing. The fraction never falls: after sector 300 of 1000, a count that starts
            // over at 50 still gives 0.3.
            if (writing) {
                if (progress.sectors > 0)
                    fraction =
                        std::max(fraction, std::clamp(double(progress.sector) / progress.sectors, 0.0, 1.0));
                postIfChanged(State::Writing, fraction);
            }
            detail::drainMessages();
            pause();
        }
        // burn_drive_wrote_well() speaks of the drive's latest job, so after a refused start it
        // would describe an earlier one.
        const bool wroteWell = !m_refused && burn_drive_wrote_well(drive) > 0;
        // A small image can be written between two polls; listeners still
        // see the writing stage before the end.
        if (wroteWell && !writing)
            postIfChanged(State::Writing, 1.0);

        releaseTrack();

        Status end;
        // The order decides. A source problem comes first, since the monitor cancels the drive
        // because of it and the data is wrong even if the write went through. A cancel that came
        // too late to stop a good write ends as Done.
        if (m_problem && m_problem->hasProblem()) {
            end.state = State::Failed;
            end.errorCode = SourceChanged;
            end.errorText = m_problem->message();
        } else if (m_cancelRequested.load() && !wroteWell) {
            end.state = State::Cancelled;
            end.errorCode = Cancelled;
            end.errorText = QStringLiteral("The burn was cancelled");
        } else if (wroteWell) {
            end.state = State::Done;
            end.fraction = 1;
        } else {
            end.state = State::Failed;
            end.errorCode = WriteFailed;
            end.errorText = detail::worstMessageSince(m_mark);
            if (end.errorText.isEmpty())
                end.errorText = QStringLiteral("%1 could not write the medium").arg(m_drive->displayName());
        }
        if (end.state == State::Failed)
            OY_Logger::share().logError(QStringLiteral("burn on %@ failed: %@"), m_drive->displayName(),
                                        end.errorText);
        if (end.state == State::Done && m_drive->isPseudoDrive()) {
            // A file that held a longer image keeps no tail of it, as a disc
            // reader would not see one either.
            const QByteArray path = QFile::encodeName(m_drive->address().mid(6));
            // mid(6) above cuts off the "stdio:" prefix of the address. Only a regular file is
            // shortened: one of 10 blocks that now holds a 4-block image is cut to 4, while a
            // device node is left alone. It happens before endJob(), while the drive is still
            // held.
            struct stat st = {};
            if (::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > m_trackBytes)
                ::truncate(path.constData(), m_trackBytes);
        }
        // The drive is given back before finish(), so a waiter or handler that learns of the end
        // can start the next job on it. The eject wish is read only now and may change during the
        // burn; a failed or cancelled burn leaves the medium in.
        m_drive->endJob(end.state == State::Done && m_eject.load());
        finish(end);
    }

    std::atomic<double> m_speed{0};
    std::atomic<bool> m_eject{true};
    std::atomic<bool> m_cancelRequested{false};

    // Set up before the monitor starts; then the monitor's alone.
    std::shared_ptr<detail::SourceProblem> m_problem;
    std::unique_ptr<detail::DataImage> m_image;
    burn_source* m_isoSource = nullptr; // the libisofs writer's source (data discs)
    burn_source* m_ownSource = nullptr; // the image file's source
    burn_disc* m_disc = nullptr;
    burn_write_opts* m_opts = nullptr;
    std::uint64_t m_mark = 0;
    bool m_refused = false;
    qint64 m_trackBytes = 0;
};

// ---- Erase -------------------------------------------------------------------------------

class EraseImpl final : public Erase, private JobBase
{
public:
    explicit EraseImpl(std::shared_ptr<DriveImpl> drive) : JobBase(std::move(drive)) {}

    ~EraseImpl() override
    {
        // An erase has no cancel, so this blocks until a running one is over. It returns at once
        // when none was started.
        waitEnd(-1);
        joinMonitor();
    }

    void setStatusHandler(StatusHandler handler) override { setHandler(std::move(handler)); }

    Host::Result<void> start() override
    {
        return startClaimed(QStringLiteral("This erase has already been started"),
                            [this] { return startErase(); });
    }

    Status status() const override { return currentStatus(); }
    bool waitForEnd(int timeoutMs) override { return waitEnd(timeoutMs); }

private:
    Host::Result<void> startErase()
    {
        if (!detail::ensureLibrary())
            return recordingError(LibraryError, detail::libraryStartError());
        auto job = m_drive->beginJob();
        if (!job)
            return job.error();
        const MediaInfo& media = job->media.info;
        const QString name = m_drive->displayName();
        if (media.state == MediaState::None) {
            m_drive->endJob(false);
            return recordingError(EraseFailed, QStringLiteral("There is no medium in %1").arg(name));
        }
        if (media.state == MediaState::NotBlank && !media.erasable) {
            m_drive->endJob(false);
            return recordingError(EraseFailed, QStringLiteral("The medium in %1 cannot be erased").arg(name));
        }
        const bool alreadyBlank = media.state == MediaState::Blank;
        Status erasing;
        erasing.state = State::Erasing;
        post(erasing);
        // Copied out because job is a local variable that is gone when this function returns,
        // while the monitor goes on using the handle.
        burn_drive* drive = job->drive;
        startMonitor([this, drive, alreadyBlank] { monitor(drive, alreadyBlank); });
        return {};
    }

    void monitor(burn_drive* drive, bool alreadyBlank)
    {
        Status end;
        // A blank medium is left untouched, but its end still comes from the monitor, so callers
        // see the same course as for a real erase: Erasing, then Done.
        if (alreadyBlank) {
            end.state = State::Done;
            end.fraction = 1;
            m_drive->endJob(false);
            finish(end);
            return;
        }
        const std::uint64_t mark = detail::messageMark();
        // Real media erase on libburn's thread; libisoburn invalidates the
        // image of an overwritable medium or stdio file right here.
        // An emulated erase is over when the call returns.
        const bool started = startOnDrive(
            drive, [drive] { isoburn_disc_erase(drive, 1); }, true);
        waitWhileSpawning(drive);
        double fraction = 0;
        for (;;) {
            burn_progress progress = {};
            const burn_drive_status state = burn_drive_get_status(drive, &progress);
            if (state == BURN_DRIVE_IDLE)
                break;
            if (state == BURN_DRIVE_ERASING && progress.sectors > 0)
                fraction =
                    std::max(fraction, std::clamp(double(progress.sector) / progress.sectors, 0.0, 1.0));
            postIfChanged(State::Erasing, fraction);
            detail::drainMessages();
            pause();
        }
        const bool erasedWell = started && burn_drive_wrote_well(drive) > 0;
        // Success needs both libburn's word and a fresh look that finds the medium blank. The
        // reading must come before endJob(), while the job still has the handle.
        const MediaRead after = m_drive->reassessForJob();
        if (!erasedWell || after.info.state != MediaState::Blank) {
            end.state = State::Failed;
            end.errorCode = EraseFailed;
            end.errorText = detail::worstMessageSince(mark);
            if (end.errorText.isEmpty())
                end.errorText =
                    erasedWell ? QStringLiteral("The medium still holds data after the erase")
                               : QStringLiteral("%1 could not erase the medium").arg(m_drive->displayName());
            OY_Logger::share().logError(QStringLiteral("erase on %@ failed: %@"), m_drive->displayName(),
                                        end.errorText);
        } else {
            end.state = State::Done;
            end.fraction = 1;
        }
        m_drive->endJob(false);
        finish(end);
    }
};

} // namespace

std::shared_ptr<Burn> Burn::create(const DriveRef& drive)
{
    // The cast gives null for an empty reference and for a Drive of another class; no job is
    // created then.
    auto impl = std::dynamic_pointer_cast<DriveImpl>(drive);
    if (!impl)
        return nullptr;
    return std::make_shared<BurnImpl>(std::move(impl));
}

std::shared_ptr<Erase> Erase::create(const DriveRef& drive)
{
    auto impl = std::dynamic_pointer_cast<DriveImpl>(drive);
    if (!impl)
        return nullptr;
    return std::make_shared<EraseImpl>(std::move(impl));
}

} // namespace DiscRecording
