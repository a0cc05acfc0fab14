/*
 * Runs a child program, feeds its standard input, splits its output into lines for the handlers
 * and keeps the tail of each stream. start() checks its input, prepares pipes and spawns the
 * child, then hands the descriptors to a reader thread that polls them until the child has been
 * reaped. State shared between that thread and callers lives in Impl under its mutex, while
 * handlers run on the reader thread without the lock. terminate() only signals and sets a
 * deadline; the reader enforces it. A process object runs one child, and its handlers must be set
 * before start().
 */
#include "Host/ChildProcess.h"

#include "UniqueFd.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QtDebug>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Why posix_spawn and not QProcess: QProcess delivers output through the event
// loop of the thread that owns it and is not thread-safe, so it could neither
// be read on a worker queue nor be terminated from another thread while one
// waits. Here close-on-exec pipes, a pidfd and one reader thread do the work,
// and the pid is signalled under the same lock that reaps it, so a recycled
// pid is never hit.

namespace Host {

namespace {

using Clock = std::chrono::steady_clock;

constexpr qsizetype kMaxLineBytes = 64 * 1024; // a longer line is handed over in pieces
constexpr int kPollFallbackMs = 50;            // without a pidfd the reader looks for the end this often
constexpr int kReadsPerRound = 16;             // keeps one chatty stream from starving the others
constexpr int kFinalDrainReads = 1024;         // bounds the drain after the child ended

Error makeChildError(ChildProcess::ErrorCode code, const QString& message)
{
    return makeError(QString::fromLatin1(ChildProcess::errorDomain), code, message);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// On failure both arguments stay untouched and errno still holds the reason, which start() puts
// into its message.
bool makePipe(UniqueFd& readEnd, UniqueFd& writeEnd)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    readEnd = UniqueFd(fds[0]);
    writeEnd = UniqueFd(fds[1]);
    return true;
}

// Used on this process's pipe ends only. The two ends of a pipe carry separate flags, so the
// child's ends stay blocking, as ordinary programs expect.
void setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Splits a byte stream at \n, \r and \r\n (one line end, also when the two
// bytes arrive in different reads).
class LineSplitter
{
public:
    // Appends each line completed by this chunk to lines and keeps the rest for the next call.
    // "ab\r" followed by "\ncd\n" gives "ab" and then "cd": the first chunk ends in \r and sets
    // the flag, so the leading \n of the second is skipped.
    void feed(const char* data, qsizetype size, QStringList& lines)
    {
        qsizetype i = 0;
        if (m_afterCarriageReturn && size > 0) {
            m_afterCarriageReturn = false;
            if (data[0] == '\n')
                i = 1;
        }
        while (i < size) {
            qsizetype end = i;
            while (end < size && data[end] != '\n' && data[end] != '\r')
                ++end;
            append(data + i, end - i, lines);
            if (end == size)
                break;
            // Also runs when nothing is pending, so blank lines reach the handler as empty
            // strings.
            lines.append(QString::fromUtf8(m_pending));
            m_pending.clear();
            if (data[end] == '\r') {
                if (end + 1 == size)
                    m_afterCarriageReturn = true;
                else if (data[end + 1] == '\n')
                    ++end;
            }
            i = end + 1;
        }
    }

    // Hands over a last line that had no line end. It empties the buffer, so a second call adds
    // nothing; run() relies on that, as readStream() may have finished the stream already.
    void finish(QStringList& lines)
    {
        if (!m_pending.isEmpty())
            lines.append(QString::fromUtf8(m_pending));
        m_pending.clear();
    }

private:
    void append(const char* data, qsizetype size, QStringList& lines)
    {
        while (size > 0) {
            // Fewer than kMaxLineBytes bytes are pending whenever this runs, so take is above zero
            // and the loop moves on. With 65000 pending and 1000 new bytes, 536 fill the piece to
            // 65536, it is handed over, and 464 remain pending.
            const qsizetype take = qMin(size, kMaxLineBytes - m_pending.size());
            m_pending.append(data, take);
            data += take;
            size -= take;
            if (m_pending.size() >= kMaxLineBytes) {
                lines.append(QString::fromUtf8(m_pending));
                m_pending.clear();
            }
        }
    }

    QByteArray m_pending;
    bool m_afterCarriageReturn = false;
};

// The last `limit` bytes of a stream.
class TailBuffer
{
public:
    void setLimit(qsizetype limit) { m_limit = qMax<qsizetype>(0, limit); }

    void append(const char* data, qsizetype size)
    {
        // A chunk at least as long as the limit replaces everything. With a limit of 10, a chunk
        // of 12 leaves its last 10 bytes and marks the tail as cut; a chunk of 10 into an empty
        // buffer loses nothing and does not.
        if (size >= m_limit) {
            m_truncated = m_truncated || size > m_limit || !m_bytes.isEmpty();
            m_bytes = QByteArray(data + size - m_limit, m_limit);
            return;
        }
        m_bytes.append(data, size);
        // With a limit of 10, 8 bytes held and 5 added make 13, so the 3 oldest go.
        if (m_bytes.size() > m_limit) {
            m_bytes.remove(0, m_bytes.size() - m_limit);
            m_truncated = true;
        }
    }

    QString text() const
    {
        qsizetype start = 0;
        if (m_truncated) { // skip a character cut in half at the front
            // UTF-8 continuation bytes have 10 as their top two bits. If a three-byte character
            // lost its first byte to the cut, the two left over are skipped and the text starts at
            // the next whole character.
            while (start < m_bytes.size() && (static_cast<uchar>(m_bytes[start]) & 0xC0) == 0x80)
                ++start;
        }
        return QString::fromUtf8(m_bytes.constData() + start, m_bytes.size() - start);
    }

private:
    QByteArray m_bytes;
    qsizetype m_limit = 0;
    bool m_truncated = false;
};

// Exceptions stop here because one leaving the reader thread would end the whole process. Call it
// without the mutex: a handler may call methods of the process that take it.
void deliver(const QStringList& lines, const ChildProcess::LineHandler& handler)
{
    if (!handler)
        return;
    for (const QString& line : lines) {
        try {
            handler(line);
        } catch (const std::exception& e) {
            qWarning("ChildProcess: a line handler threw: %s", e.what());
        } catch (...) {
            qWarning("ChildProcess: a line handler threw an unknown exception");
        }
    }
}

} // namespace

// The state shared by the ChildProcess and its reader thread. Both hold it through a shared_ptr,
// so it outlives whichever ends first.
struct ChildProcess::Impl
{
    // Moves only forward. Finished comes after the last lines were delivered, not at the moment
    // the child ends.
    enum class Phase { Idle, Running, Finished };

    // Set before start(), then only read by the reader thread.
    LineHandler outputHandler;
    LineHandler errorHandler;

    mutable std::mutex mutex;
    std::condition_variable finishedChanged;
    Phase phase = Phase::Idle;               // guarded by mutex
    pid_t pid = 0;                           // guarded by mutex
    bool reaped = false;                     // guarded by mutex
    bool statusKnown = false;                // guarded by mutex
    int waitStatus = 0;                      // guarded by mutex
    // When the reader sends SIGKILL; empty while no termination is pending.
    std::optional<Clock::time_point> killAt; // guarded by mutex
    TailBuffer outputTail;                   // guarded by mutex
    TailBuffer errorTail;                    // guarded by mutex

    // Lives as long as Impl, so terminate() can always wake the reader.
    UniqueFd wakeFd;
    UniqueFd pidFd;

    // Reader thread only, after start().
    UniqueFd outputFd;
    UniqueFd errorFd;
    UniqueFd inputFd;
    QByteArray input;
    qsizetype inputOffset = 0;
    LineSplitter outputLines;
    LineSplitter errorLines;

    std::thread reader;
    // Atomic because callers compare it without the mutex. Until the reader stores its id it holds
    // the id of no thread, which equals no caller's.
    std::atomic<std::thread::id> readerId{};

    void wake()
    {
        // Adds one to the eventfd's counter, which makes poll() return. Several wakes before the
        // reader looks merge into one, and that is enough, since the reader looks at killAt afresh
        // in each round.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd.get(), &one, sizeof one);
    }

    // Reaps the child when it has ended. The lock makes kill() and reaping
    // exclusive: after `reaped` the pid may belong to someone else.
    void tryReap()
    {
        std::lock_guard lock(mutex);
        if (reaped)
            return;
        int status = 0;
        // WNOHANG gives 0 while the child still runs, and then nothing changes here.
        const pid_t result = ::waitpid(pid, &status, WNOHANG);
        if (result == pid) {
            reaped = true;
            statusKnown = true;
            waitStatus = status;
        } else if (result < 0 && errno != EINTR) {
            // Someone else reaped it (SIGCHLD ignored, a stray waitpid(-1)).
            reaped = true;
            qWarning("ChildProcess: the exit status of pid %d was lost: %s", int(pid),
                     qPrintable(systemError(errno)));
        }
    }

    bool isReaped() const
    {
        std::lock_guard lock(mutex);
        return reaped;
    }

    // Reads what is there; closes fd at end of stream.
    void readStream(UniqueFd& fd, LineSplitter& splitter, bool isError, int maxReads)
    {
        char buffer[16384];
        // Stops when the pipe is empty, the stream has ended or maxReads is used up. At 16 KiB a
        // read, 16 reads take at most 256 KiB before the other descriptors get their turn, and the
        // final drain's 1024 reads at most 16 MiB.
        for (int round = 0; fd && round < maxReads; ++round) {
            const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
            if (n > 0) {
                {
                    // The lock covers the tail only and is gone before deliver(), so a handler can
                    // ask for outputTail() and already finds this chunk in it.
                    std::lock_guard lock(mutex);
                    (isError ? errorTail : outputTail).append(buffer, n);
                }
                QStringList lines;
                splitter.feed(buffer, n, lines);
                deliver(lines, isError ? errorHandler : outputHandler);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            fd.reset(); // end of stream or a read error
            QStringList lines;
            splitter.finish(lines);
            deliver(lines, isError ? errorHandler : outputHandler);
        }
    }

    void writeInput()
    {
        // A write may take only part of the input; inputOffset remembers how far it got, and a
        // full pipe sends the reader back to poll() until there is room.
        while (inputFd && inputOffset < input.size()) {
            const ssize_t n = ::write(inputFd.get(), input.constData() + inputOffset,
                                      static_cast<size_t>(input.size() - inputOffset));
            if (n > 0) {
                inputOffset += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (n < 0 && errno == EPIPE) { // the child stopped reading; drop the blocked SIGPIPE
                sigset_t pipeSignal;
                sigemptyset(&pipeSignal);
                sigaddset(&pipeSignal, SIGPIPE);
                const timespec noWait{0, 0};
                ::sigtimedwait(&pipeSignal, nullptr, &noWait);
            }
            break;
        }
        // Closing the pipe is what tells the child that its input has ended. Empty input comes
        // straight here, so the child reads end of file at once.
        inputFd.reset(); // all written, or the child will not take more
        input.clear();
    }

    static void readLoop(std::shared_ptr<Impl> self) { self->run(); }

    void run()
    {
        // Stored before any handler can run, so the destructor and waitForFinished() can tell when
        // they are called from one.
        readerId.store(std::this_thread::get_id());
        // A write to a pipe whose reader is gone must give EPIPE, not end this process.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

        for (;;) {
            pollfd fds[5];
            int count = 0;
            // Returns the descriptor's position in fds, or -1 when it is closed. Closed streams
            // have to be left out: a pipe at its end would make poll() return at once, round after
            // round.
            const auto watch = [&](const UniqueFd& fd, short events) {
                if (!fd)
                    return -1;
                fds[count] = pollfd{fd.get(), events, 0};
                return count++;
            };
            const int wakeIndex = watch(wakeFd, POLLIN);
            const int outputIndex = watch(outputFd, POLLIN);
            const int errorIndex = watch(errorFd, POLLIN);
            const int inputIndex = watch(inputFd, POLLOUT);
            const int pidIndex = watch(pidFd, POLLIN);

            // -1 lets poll() sleep until a descriptor has something to say.
            int timeoutMs = -1;
            {
                std::lock_guard lock(mutex);
                if (killAt) {
                    // Rounded up, since rounding down would wake the loop just before the deadline
                    // and make it spin: 2.3 ms left become 3. A passed deadline gives 0, and a
                    // long wait is cut to a minute, after which the loop simply computes it again.
                    const auto left =
                        std::chrono::ceil<std::chrono::milliseconds>(*killAt - Clock::now()).count();
                    timeoutMs = static_cast<int>(std::clamp<long long>(left, 0, 60000));
                }
            }
            // Without a pidfd nothing announces the child's end, so the sleep is capped: a
            // deadline in 2000 ms gives 50 ms, one in 20 ms stays at 20.
            if (!pidFd)
                timeoutMs = timeoutMs < 0 ? kPollFallbackMs : qMin(timeoutMs, kPollFallbackMs);

            const int ready = ::poll(fds, static_cast<nfds_t>(count), timeoutMs);
            if (ready < 0 && errno != EINTR) {
                qWarning("ChildProcess: poll failed: %s; killing pid %d", qPrintable(systemError(errno)),
                         int(pid));
                // Without poll() the pipes and the child can no longer be watched, so the child is
                // killed and collected here rather than left as a zombie.
                killNow();
                waitBlocking();
                break;
            }
            // Any event counts, not just the requested one: a pipe whose other end was closed can
            // report POLLHUP or POLLERR alone. After an interrupted poll() ready is negative and
            // nothing counts as fired.
            const auto fired = [&](int index) { return ready > 0 && index >= 0 && fds[index].revents != 0; };
            if (fired(wakeIndex)) {
                uint64_t value;
                // Resets the counter to zero; otherwise the eventfd would stay readable and poll()
                // would not sleep again.
                [[maybe_unused]] const ssize_t n = ::read(wakeFd.get(), &value, sizeof value);
            }
            if (fired(outputIndex))
                readStream(outputFd, outputLines, false, kReadsPerRound);
            if (fired(errorIndex))
                readStream(errorFd, errorLines, true, kReadsPerRound);
            if (fired(inputIndex))
                writeInput();
            if (!pidFd || fired(pidIndex))
                tryReap();

            // The child's exit ends the loop, not the end of its streams, because a process it
            // started may still hold the pipes open.
            if (isReaped()) {
                // What the child wrote before it ended is still in the pipes.
                readStream(outputFd, outputLines, false, kFinalDrainReads);
                readStream(errorFd, errorLines, true, kFinalDrainReads);
                break;
            }
            // Not reaped at this point, and only this thread reaps once the loop runs, so pid
            // still names the child. Clearing killAt keeps the passed deadline from turning every
            // later poll() into a zero wait.
            std::lock_guard lock(mutex);
            if (killAt && Clock::now() >= *killAt) {
                ::kill(pid, SIGKILL);
                killAt.reset();
            }
        }

        // Lines may still be pending when the final drain stopped before the end of the stream.
        QStringList lines;
        outputLines.finish(lines);
        deliver(lines, outputHandler);
        lines.clear();
        errorLines.finish(lines);
        deliver(lines, errorHandler);
        outputFd.reset();
        errorFd.reset();
        inputFd.reset();
        {
            std::lock_guard lock(mutex);
            // Set after the last deliver(), so when waitForFinished() returns true the handlers
            // have seen all lines they will get.
            phase = Phase::Finished;
            killAt.reset();
        }
        finishedChanged.notify_all();
    }

    void killNow()
    {
        std::lock_guard lock(mutex);
        if (!reaped)
            ::kill(pid, SIGKILL);
    }

    void waitBlocking()
    {
        // Holds the mutex while it waits, which blocks callers asking for the state. Both users
        // therefore call killNow() first, so that the wait is short.
        std::lock_guard lock(mutex);
        if (reaped)
            return;
        int status = 0;
        pid_t result;
        do {
            result = ::waitpid(pid, &status, 0);
        } while (result < 0 && errno == EINTR);
        reaped = true;
        statusKnown = result == pid;
        waitStatus = status;
    }
};

ChildProcess::ChildProcess() : d(std::make_shared<Impl>())
{}

ChildProcess::~ChildProcess()
{
    // A child that is still running gets SIGTERM, and SIGKILL after the grace period, so the join
    // below can block for about that long. A thread object destroyed while still joinable would
    // end the process, hence join or detach.
    terminate();
    if (!d->reader.joinable())
        return;
    if (d->readerId.load() == std::this_thread::get_id())
        d->reader.detach(); // destroyed from a handler: the reader ends on its own, holding Impl
    else
        d->reader.join();
}

void ChildProcess::setOutputLineHandler(LineHandler handler)
{
    std::lock_guard lock(d->mutex);
    // The reader reads the handlers without the mutex, which only works while nobody replaces them
    // after start().
    if (d->phase != Impl::Phase::Idle) {
        qWarning("ChildProcess: handler set after start() ignored");
        return;
    }
    d->outputHandler = std::move(handler);
}

void ChildProcess::setErrorLineHandler(LineHandler handler)
{
    std::lock_guard lock(d->mutex);
    if (d->phase != Impl::Phase::Idle) {
        qWarning("ChildProcess: handler set after start() ignored");
        return;
    }
    d->errorHandler = std::move(handler);
}

// Errors returned up to and including a failed spawn leave the phase at Idle, so start() may then
// be called again. Once a child has been spawned, this object accepts no second one.
Result<void> ChildProcess::start(const QString& program, const QStringList& arguments, const Options& options)
{
    {
        std::lock_guard lock(d->mutex);
        if (d->phase != Impl::Phase::Idle)
            return makeChildError(AlreadyStarted,
                                  QStringLiteral("%1: this process was started already").arg(program));
    }

    // ---- checks: nothing starts on bad input
    if (!program.startsWith(QLatin1Char('/')) || program.contains(QChar(0)))
        return makeChildError(InvalidProgram,
                              QStringLiteral("\"%1\" is not an absolute program path").arg(program));
    const QFileInfo info(program);
    if (!info.exists())
        return makeChildError(InvalidProgram, QStringLiteral("%1 does not exist").arg(program));
    const QByteArray programPath = QFile::encodeName(program);
    if (!info.isFile() || ::access(programPath.constData(), X_OK) != 0)
        return makeChildError(InvalidProgram, QStringLiteral("%1 is not an executable file").arg(program));
    for (const QString& argument : arguments) {
        if (argument.contains(QChar(0)))
            return makeChildError(InvalidArgument,
                                  QStringLiteral("%1: an argument contains a NUL character").arg(program));
    }
    // The child inherits this process's environment, with the given entries added or replacing
    // those of the same name. A key containing "=" is refused, because entries are passed as
    // "key=value" and would be split at the wrong place.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = options.environment.cbegin(); it != options.environment.cend(); ++it) {
        if (it.key().isEmpty() || it.key().contains(QLatin1Char('=')) || it.key().contains(QChar(0)) ||
            it.value().contains(QChar(0)))
            return makeChildError(
                InvalidArgument,
                QStringLiteral("%1: invalid environment variable \"%2\"").arg(program, it.key()));
        environment.insert(it.key(), it.value());
    }
    const QByteArray workingFolder = QFile::encodeName(options.workingFolder);
    if (!options.workingFolder.isEmpty() && !QFileInfo(options.workingFolder).isDir())
        return makeChildError(
            InvalidWorkingFolder,
            QStringLiteral("%1: working folder %2 does not exist").arg(program, options.workingFolder));

    // ---- argv and envp
    std::vector<QByteArray> storage;
    // argv points into these byte arrays, so they must all be in place before the pointers are
    // taken and must live until posix_spawn() returns. The program path comes first, as argv[0].
    storage.reserve(static_cast<size_t>(arguments.size() + 1));
    storage.push_back(programPath);
    for (const QString& argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& bytes : storage)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);

    std::vector<QByteArray> environmentStorage;
    for (const QString& entry : environment.toStringList())
        environmentStorage.push_back(entry.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& bytes : environmentStorage)
        envp.push_back(bytes.data());
    envp.push_back(nullptr);

    // ---- descriptors, all close-on-exec so no other child inherits them
    const auto failed = [&](const char* what) {
        return makeChildError(
            StartFailed,
            QStringLiteral("%1: %2 failed: %3").arg(program, QLatin1String(what), systemError(errno)));
    };
    // Empty bytes still count as given: the child then reads from a pipe that is closed at once,
    // while without either option it reads /dev/null.
    if (options.standardInput && !options.standardInputFile.isEmpty())
        return makeChildError(
            InvalidArgument,
            QStringLiteral("%1: standard input given both as bytes and as a file").arg(program));
    UniqueFd inputFile, outputFile;
    if (!options.standardInputFile.isEmpty()) {
        inputFile =
            UniqueFd(::open(QFile::encodeName(options.standardInputFile).constData(), O_RDONLY | O_CLOEXEC));
        if (!inputFile)
            return makeChildError(InvalidArgument,
                                  QStringLiteral("%1: cannot read %2: %3")
                                      .arg(program, options.standardInputFile, systemError(errno)));
    }
    if (!options.standardOutputFile.isEmpty()) {
        outputFile = UniqueFd(::open(QFile::encodeName(options.standardOutputFile).constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!outputFile)
            return makeChildError(InvalidArgument,
                                  QStringLiteral("%1: cannot write %2: %3")
                                      .arg(program, options.standardOutputFile, systemError(errno)));
    }
    UniqueFd outputRead, outputWrite, errorRead, errorWrite, inputRead, inputWrite;
    if (!makePipe(outputRead, outputWrite) || !makePipe(errorRead, errorWrite) ||
        (options.standardInput && !makePipe(inputRead, inputWrite)))
        return failed("pipe");
    // Exists before the child does, so terminate() can wake the reader as soon as the phase is
    // Running.
    d->wakeFd = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!d->wakeFd)
        return failed("eventfd");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copy, so descriptors 0 to 2 survive the exec while the
    // originals are closed by it.
    if (inputRead)
        posix_spawn_file_actions_adddup2(&actions, inputRead.get(), STDIN_FILENO);
    else if (inputFile)
        posix_spawn_file_actions_adddup2(&actions, inputFile.get(), STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // With an output file the child does not get the output pipe. The reader then finds that
    // stream at its end, and the output handler and outputTail() get nothing.
    posix_spawn_file_actions_adddup2(&actions, outputFile ? outputFile.get() : outputWrite.get(),
                                     STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errorWrite.get(), STDERR_FILENO);
    // Changes the folder in the child only. The program path is absolute, so it is found all the
    // same.
    if (!workingFolder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.constData());
    // Also descriptors that other code opened without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signalSet;
    // An empty mask: signals blocked in the calling thread would otherwise stay blocked in the
    // child, where SIGTERM from terminate() might have no effect.
    sigemptyset(&signalSet);
    posix_spawnattr_setsigmask(&attributes, &signalSet);
    // Ignored signalSet would stay ignored across exec (a tool ignoring SIGPIPE
    // never ends when its reader goes away).
    sigfillset(&signalSet);
    // The system does not let the handling of these two signals be changed.
    sigdelset(&signalSet, SIGKILL);
    sigdelset(&signalSet, SIGSTOP);
    posix_spawnattr_setsigdefault(&attributes, &signalSet);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    // posix_spawn() returns the error number instead of setting errno, so the message below uses
    // spawnError and not failed().
    const int spawnError =
        ::posix_spawn(&pid, programPath.constData(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawnError != 0)
        return makeChildError(StartFailed,
                              QStringLiteral("cannot start %1: %2").arg(program, systemError(spawnError)));

    // ---- the child runs
    inputFile.reset();
    outputFile.reset();
    // This process must give up its copies of the child's ends. With a write end still open here,
    // the reader would not see the end of the stream; with inputRead open, writing to a child that
    // stopped reading would not give EPIPE.
    outputWrite.reset();
    errorWrite.reset();
    inputRead.reset();
    // readStream() and writeInput() go on until the pipe would block; with blocking descriptors
    // one quiet stream would hold up the whole reader thread.
    setNonBlocking(outputRead.get());
    setNonBlocking(errorRead.get());
    if (inputWrite)
        setNonBlocking(inputWrite.get());
    // Missing before Linux 5.3: the reader then polls for the end.
    d->pidFd = UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    d->outputFd = std::move(outputRead);
    d->errorFd = std::move(errorRead);
    d->inputFd = std::move(inputWrite);
    d->input = options.standardInput.value_or(QByteArray());
    {
        // Done before the reader starts, because it needs the pid and the limits from its first
        // round. From here on terminate() reaches the child.
        std::lock_guard lock(d->mutex);
        d->pid = pid;
        d->phase = Impl::Phase::Running;
        d->outputTail.setLimit(options.keptBytes);
        d->errorTail.setLimit(options.keptBytes);
    }
    try {
        // Passes a copy of the shared_ptr, which keeps Impl alive for the thread even after this
        // object is gone.
        d->reader = std::thread(&Impl::readLoop, d);
    } catch (const std::exception& e) {
        // Nobody would read the child's output or reap it, so it is ended and collected here, and
        // the phase goes to Finished without a reader.
        d->killNow();
        d->waitBlocking();
        {
            std::lock_guard lock(d->mutex);
            d->phase = Impl::Phase::Finished;
        }
        d->finishedChanged.notify_all(); // a waitForFinished() on another thread waits without a limit
        return makeChildError(
            StartFailed,
            QStringLiteral("%1: no reader thread: %2").arg(program, QString::fromLocal8Bit(e.what())));
    }
    return {};
}

qint64 ChildProcess::pid() const
{
    std::lock_guard lock(d->mutex);
    // 0 before start(). The number stays after the child has ended, when it may already belong to
    // another process.
    return d->pid;
}

bool ChildProcess::isRunning() const
{
    std::lock_guard lock(d->mutex);
    // Turns false once the child is reaped, while isFinished() turns true only after the last
    // lines were delivered. In between both are false.
    return d->phase == Impl::Phase::Running && !d->reaped;
}

bool ChildProcess::isFinished() const
{
    std::lock_guard lock(d->mutex);
    return d->phase == Impl::Phase::Finished;
}

bool ChildProcess::waitForFinished(int timeoutMs)
{
    // Finished is set by the reader thread itself, which cannot get there while it waits here.
    if (d->readerId.load() == std::this_thread::get_id()) {
        qWarning("ChildProcess: waitForFinished() from the process's own handler would never return");
        return false;
    }
    std::unique_lock lock(d->mutex);
    // Before start() there is nothing to wait for, so this answers at once, even without a time
    // limit.
    if (d->phase == Impl::Phase::Idle)
        return false;
    const auto finished = [&] { return d->phase == Impl::Phase::Finished; };
    // The condition is tested before sleeping and after each wake-up, so a child that has already
    // finished, or a spurious wake-up, gives the right answer.
    if (timeoutMs >= 0)
        return d->finishedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), finished);
    d->finishedChanged.wait(lock, finished);
    return true;
}

void ChildProcess::terminate()
{
    {
        std::lock_guard lock(d->mutex);
        // After reaping, the pid may name a foreign process, so nothing is sent. The check and
        // kill() share one hold of the mutex, which keeps the reader from reaping in between.
        if (d->phase != Impl::Phase::Running || d->reaped)
            return;
        ::kill(d->pid, SIGTERM);
        // A repeated call sends SIGTERM again but does not move a pending deadline: a second call
        // one second later still leaves SIGKILL due terminateGraceMs after the first.
        if (!d->killAt)
            d->killAt = Clock::now() + std::chrono::milliseconds(terminateGraceMs);
    }
    // The reader may be asleep without a time limit; waking it makes it compute its timeout from
    // killAt.
    d->wake();
}

int ChildProcess::exitCode() const
{
    std::lock_guard lock(d->mutex);
    // -1 stands for all cases without an exit code: not finished yet, ended by a signal, or status
    // lost.
    if (d->phase != Impl::Phase::Finished || !d->statusKnown || !WIFEXITED(d->waitStatus))
        return -1;
    return WEXITSTATUS(d->waitStatus);
}

bool ChildProcess::crashed() const
{
    std::lock_guard lock(d->mutex);
    return d->phase == Impl::Phase::Finished && d->statusKnown && WIFSIGNALED(d->waitStatus);
}

int ChildProcess::exitSignal() const
{
    std::lock_guard lock(d->mutex);
    if (d->phase != Impl::Phase::Finished || !d->statusKnown || !WIFSIGNALED(d->waitStatus))
        return 0;
    // The signal that ended the child, for example 9 when it ignored SIGTERM and the reader had to
    // send SIGKILL.
    return WTERMSIG(d->waitStatus);
}

QString ChildProcess::outputTail() const
{
    std::lock_guard lock(d->mutex);
    return d->outputTail.text();
}

QString ChildProcess::errorTail() const
{
    std::lock_guard lock(d->mutex);
    return d->errorTail.text();
}

Result<ChildProcessRunResult> ChildProcess::run(const QString& program, const QStringList& arguments,
                                                const Options& options, int timeoutMs)
{
    ChildProcess process;
    const Result<void> started = process.start(program, arguments, options);
    if (!started)
        return started.error();
    // A negative timeout waits without a limit, so the branch below is not taken.
    if (!process.waitForFinished(timeoutMs)) {
        process.terminate();
        // Waits for the end without a limit, which comes at the latest soon after SIGKILL; the
        // partial output is dropped in favour of the TimedOut error.
        process.waitForFinished(-1);
        return makeChildError(
            TimedOut,
            QStringLiteral("%1 did not finish within %2 ms; it was terminated").arg(program).arg(timeoutMs));
    }
    // A non-zero exit code or a crash is not an error here: callers must look at the result's
    // fields. The two output texts hold at most the last keptBytes bytes of each stream.
    RunResult result;
    result.exitCode = process.exitCode();
    result.crashed = process.crashed();
    result.output = process.outputTail();
    result.errorOutput = process.errorTail();
    return result;
}

} // namespace Host
