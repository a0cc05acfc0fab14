/*
 * Runs real system programs and short Python scripts as child processes and checks what comes
 * back: lines, raw tails, exit codes, signals, refused starts and redirected files. Two routes are
 * covered: an object that is started, waited for and then queried, and the static run(), which
 * does all of that in one call and returns a Result. Handlers are attached before start(), so
 * early lines are caught, and results are read after the wait has returned. Whether a child is
 * really gone is asked of the kernel, not of ChildProcess.
 */
#include "Host/ChildProcess.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <thread>

using namespace Host;

namespace {

// Has to be an absolute path: start() refuses bare names, as the "sleep" case further down shows.
const QString python = QStringLiteral("/usr/bin/python3");

// Collects the lines of both streams.
struct Lines
{
    // Guards both lists while handlers append to them. The tests read the lists without it, which
    // is fine once waitForFinished() has returned true and no more lines arrive.
    std::mutex mutex;
    QStringList output;
    QStringList error;

    // The handlers keep a pointer to this object, so it must stay alive for as long as the process
    // can still deliver lines.
    void attach(ChildProcess& process)
    {
        process.setOutputLineHandler([this](const QString& line) {
            std::lock_guard lock(mutex);
            output << line;
        });
        process.setErrorLineHandler([this](const QString& line) {
            std::lock_guard lock(mutex);
            error << line;
        });
    }
};

// The child was reaped: it is no longer a child of ours.
bool isReaped(qint64 pid)
{
    // WNOHANG returns 0 for a child that still runs, so the check says false instead of blocking.
    // For a child that ended but was not collected, waitpid() returns its pid and collects it
    // here, so the first answer is still false.
    return ::waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG) == -1 && errno == ECHILD;
}

} // namespace

// Each argument is one that a shell or a re-split command line would change: "$HOME" would be
// expanded, "*" would become file names, the empty string would vanish and "two words" would
// become two arguments.
TEST(ChildProcess, PassesArgumentsLiterallyWithoutAShell)
{
    const QStringList arguments = {"two words", "\"double\"",  "'single'", "a;b",   "$HOME",   "*",
                                   "",          "back\\slash", "`id`",     "x > y", "ünïcødé", "-n"};
    ChildProcess process;
    Lines lines;
    lines.attach(process);
    // printf receives the format as the four characters %s\n and makes the newline itself. It
    // repeats the format until its arguments run out, so each argument becomes one output line.
    ASSERT_TRUE(process.start("/usr/bin/printf", QStringList{"%s\\n"} + arguments));
    EXPECT_GT(process.pid(), 0);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_FALSE(process.crashed());
    EXPECT_EQ(lines.output, arguments);
    // The tail holds the raw text with its line ends, while the handler gets lines without them.
    // join() puts newlines between the entries, so the last one is added by hand.
    EXPECT_EQ(process.outputTail(), arguments.join('\n') + '\n');
    // pid() still gives the number after the child has ended, which this check depends on.
    EXPECT_TRUE(isReaped(process.pid()));

    // The format is applied twice: "a b" gives "a b|" and the empty argument gives "|". A dropped
    // empty argument would show as a single bar.
    const Result<ChildProcess::RunResult> run = ChildProcess::run("/usr/bin/printf", {"%s|", "a b", ""});
    ASSERT_TRUE(run) << qPrintable(run.error().toString());
    EXPECT_EQ(run->output, "a b||");
}

TEST(ChildProcess, SplitsLinesAtNewlineAndCarriageReturn)
{
    // \r\n is one line end also when its two bytes arrive in separate reads;
    // the last line has no line end at all.
    const QString script = QStringLiteral(R"(
import sys, time
out = sys.stdout
out.write("10%\r20%\r30%\r\n"); out.flush(); time.sleep(0.05)
out.write("split\r"); out.flush(); time.sleep(0.05)
out.write("\nempty next\n\nlast"); out.flush()
sys.stderr.write("warning one\rwarning two\n")
)");
    ChildProcess process;
    Lines lines;
    lines.attach(process);
    ASSERT_TRUE(process.start(python, {"-c", script}));
    ASSERT_TRUE(process.waitForFinished(10000));
    // "split" is followed directly by "empty next" because the \n of the third write completes the
    // \r of the second. The one empty entry comes from the two newlines after "empty next", and
    // "last" is delivered when the stream ends.
    EXPECT_EQ(lines.output, QStringList({"10%", "20%", "30%", "split", "empty next", "", "last"}));
    EXPECT_EQ(lines.error, QStringList({"warning one", "warning two"}));
    // The tail keeps the \r as it was written, although the handler saw two separate lines.
    EXPECT_EQ(process.errorTail(), "warning one\rwarning two\n");
}

TEST(ChildProcess, ReportsExitCodesAndSignals)
{
    struct Case
    {
        QString program;
        QStringList arguments;
        // Is -1 when a signal ended the child, since there is no exit code then; signal holds the
        // number instead and is 0 after a normal exit.
        int exitCode;
        bool crashed;
        int signal;
    };
    const Case cases[] = {
        {"/usr/bin/true", {}, 0, false, 0},
        {"/usr/bin/false", {}, 1, false, 0},
        {python, {"-c", "import sys; sys.exit(42)"}, 42, false, 0},
        {python, {"-c", "import os, signal; os.kill(os.getpid(), signal.SIGKILL)"}, -1, true, SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.arguments.join(' ')));
        ChildProcess process;
        ASSERT_TRUE(process.start(c.program, c.arguments));
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_FALSE(process.isRunning());
        EXPECT_EQ(process.exitCode(), c.exitCode);
        EXPECT_EQ(process.crashed(), c.crashed);
        EXPECT_EQ(process.exitSignal(), c.signal);

        // A nonzero exit code or a death by signal still gives a successful Result, so callers of
        // run() have to look at exitCode and crashed themselves.
        const Result<ChildProcess::RunResult> run = ChildProcess::run(c.program, c.arguments);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->exitCode, c.exitCode);
        EXPECT_EQ(run->crashed, c.crashed);
    }
}

TEST(ChildProcess, TerminateFromAnotherThreadWhileWaiting)
{
    ChildProcess sleeper;
    ASSERT_TRUE(sleeper.start("/usr/bin/sleep", {"30"}));
    EXPECT_TRUE(sleeper.isRunning());
    // A wait that times out returns false and leaves the child running, so the same process can be
    // waited for again below.
    EXPECT_FALSE(sleeper.waitForFinished(50));
    QElapsedTimer clock;
    clock.start();
    // The short sleep gives this thread time to enter waitForFinished(), so that terminate()
    // arrives while the wait is in progress.
    std::thread killer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sleeper.terminate();
    });
    EXPECT_TRUE(sleeper.waitForFinished(10000));
    killer.join();
    // The limit is far below both the 30 s sleep and the 10 s timeout, so passing it means that
    // the signal ended the wait.
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_TRUE(sleeper.crashed());
    EXPECT_EQ(sleeper.exitSignal(), SIGTERM);
    EXPECT_TRUE(isReaped(sleeper.pid()));
    sleeper.terminate(); // after the end: nothing happens

    // A child ignoring SIGTERM gets SIGKILL after the grace period.
    ChildProcess stubborn;
    std::mutex mutex;
    std::condition_variable readyChanged;
    bool ready = false;
    // The handler may run on another thread, so ready is written under the mutex that the wait
    // below holds when it reads it.
    stubborn.setOutputLineHandler([&](const QString& line) {
        std::lock_guard lock(mutex);
        ready = line == "ready";
        readyChanged.notify_all();
    });
    ASSERT_TRUE(
        stubborn.start(python, {"-c", "import signal, time; signal.signal(signal.SIGTERM, signal.SIG_IGN); "
                                      "print('ready', flush=True); time.sleep(30)"}));
    {
        // Python must have installed SIG_IGN before SIGTERM is sent. Sent earlier, the signal
        // would end the interpreter during its start, and the exit signal would be SIGTERM instead
        // of SIGKILL.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(readyChanged.wait_for(lock, std::chrono::seconds(10), [&] { return ready; }));
    }
    stubborn.terminate();
    // Halfway through the grace period the child must still be alive, which also shows that
    // terminate() returns without waiting the period out. The second wait covers the remaining
    // half plus 5 s of slack.
    EXPECT_FALSE(stubborn.waitForFinished(ChildProcess::terminateGraceMs / 2));
    EXPECT_TRUE(stubborn.waitForFinished(ChildProcess::terminateGraceMs + 5000));
    EXPECT_EQ(stubborn.exitSignal(), SIGKILL);
}

TEST(ChildProcess, DestructionEndsAndReapsARunningChild)
{
    // Copied out of the inner scope, because the process object is gone when the check runs.
    qint64 pid = 0;
    {
        ChildProcess process;
        ASSERT_TRUE(process.start("/usr/bin/sleep", {"30"}));
        pid = process.pid();
    }
    EXPECT_TRUE(isReaped(pid));

    // The last argument is a timeout of 100 ms. Running past it is an error of run() itself, not a
    // result with crashed set.
    const Result<ChildProcess::RunResult> slow = ChildProcess::run("/usr/bin/sleep", {"30"}, {}, 100);
    ASSERT_FALSE(slow);
    EXPECT_EQ(slow.error().code, ChildProcess::TimedOut);
}

TEST(ChildProcess, RefusesBadInputBeforeStarting)
{
    struct Case
    {
        QString program;
        QStringList arguments;
        ChildProcess::Options options;
        int code;
    };
    ChildProcess::Options missingFolder;
    missingFolder.workingFolder = "/nonexistent/folder";
    ChildProcess::Options badVariable;
    // An environment entry is stored as name=value, so this one would become "A=B=x" and be read
    // as A with the value "B=x".
    badVariable.environment.insert("A=B", "x");
    // The file gets a valid script line but no execute permission, since QFile creates plain
    // files. The missing permission is therefore the one thing wrong with it.
    const QString notExecutable = TestEnvironment::makeScratchDir("child") + "/script";
    {
        QFile file(notExecutable);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    }
    // A relative path is refused even with a slash in it, so neither PATH nor the current folder
    // is searched. The argument with a NUL inside is refused because exec() takes C strings, and
    // "a\0b" would reach the program as "a".
    const Case cases[] = {
        {"sleep", {"1"}, {}, ChildProcess::InvalidProgram},
        {"usr/bin/true", {}, {}, ChildProcess::InvalidProgram},
        {"./true", {}, {}, ChildProcess::InvalidProgram},
        {"", {}, {}, ChildProcess::InvalidProgram},
        {"/nonexistent/tool", {}, {}, ChildProcess::InvalidProgram},
        {"/usr/bin", {}, {}, ChildProcess::InvalidProgram},
        {notExecutable, {}, {}, ChildProcess::InvalidProgram},
        {"/usr/bin/true", {QString("a") + QChar(0) + "b"}, {}, ChildProcess::InvalidArgument},
        {"/usr/bin/true", {}, badVariable, ChildProcess::InvalidArgument},
        {"/usr/bin/true", {}, missingFolder, ChildProcess::InvalidWorkingFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.program));
        ChildProcess process;
        const Result<void> started = process.start(c.program, c.arguments, c.options);
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error().domain, ChildProcess::errorDomain);
        EXPECT_EQ(started.error().code, c.code);
        // After a refused start there is no child: pid() stays 0, and waiting reports false at
        // once.
        EXPECT_EQ(process.pid(), 0);
        EXPECT_FALSE(process.waitForFinished(0));
    }

    // One object runs one child. The second start() is refused whether or not the first child has
    // already ended.
    ChildProcess once;
    ASSERT_TRUE(once.start("/usr/bin/true", {}));
    const Result<void> again = once.start("/usr/bin/true", {});
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, ChildProcess::AlreadyStarted);
}

TEST(ChildProcess, WorkingFolderEnvironmentAndStandardInput)
{
    const QString folder = TestEnvironment::makeScratchDir("child");
    // Prints one line each for the working folder, the added variable, whether HOME was inherited,
    // and what standard input held.
    const QString script = QStringLiteral(
        "import os, sys; print(os.getcwd()); print(os.environ['BRENNOW_EXTRA']); "
        "print(os.environ.get('HOME') == os.environ.get('EXPECTED_HOME')); print(repr(sys.stdin.read()))");
    ChildProcess::Options options;
    options.workingFolder = folder;
    options.environment.insert("BRENNOW_EXTRA", "with space; and $sign");
    // Hands over the parent's HOME under a second name so that the script can compare the two.
    // "True" shows that the given variables are added to the inherited environment and do not
    // replace it.
    options.environment.insert("EXPECTED_HOME", qEnvironmentVariable("HOME"));

    Result<ChildProcess::RunResult> withoutInput = ChildProcess::run(python, {"-c", script}, options);
    ASSERT_TRUE(withoutInput) << qPrintable(withoutInput.error().toString());
    // getcwd() reports the path with symbolic links resolved, hence canonicalPath(). "''" means
    // standard input was at its end at once, and the last empty entry comes from splitting after
    // the final newline.
    EXPECT_EQ(withoutInput->output.split('\n'),
              QStringList({QDir(folder).canonicalPath(), "with space; and $sign", "True", "''", ""}));

    // More than a pipe holds, so feeding and reading must interleave.
    const QByteArray big(1 << 20, 'x');
    options.standardInput = big;
    Result<ChildProcess::RunResult> withInput = ChildProcess::run(
        python, {"-c", "import sys; data = sys.stdin.read(); print(len(data)); print(data[:3])"}, options);
    ASSERT_TRUE(withInput);
    // The script prints the length, 1048576, and then the first three characters.
    EXPECT_EQ(withInput->output, QString("%1\nxxx\n").arg(big.size()));

    // A child that reads nothing: the unread input must not hurt this process.
    Result<ChildProcess::RunResult> ignoresInput = ChildProcess::run("/usr/bin/true", {}, options);
    ASSERT_TRUE(ignoresInput);
    // Writing to a pipe whose reader has gone raises SIGPIPE, which by default would end the test
    // program.
    EXPECT_EQ(ignoresInput->exitCode, 0);
}

// Tools that stream binary data through standard input and output.
TEST(ChildProcess, StreamsFilesThroughStandardInputAndOutput)
{
    const QString folder = TestEnvironment::makeScratchDir("child");
    QByteArray bytes;
    // 7 and 256 have no common factor, so any 256 bytes in a row hold each byte value once.
    for (int i = 0; i < 300000; ++i)
        bytes.append(char(i * 7 % 256)); // NULs, \r and \n included
    QFile in(folder + "/in.bin");
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(bytes);
    in.close();

    ChildProcess::Options options;
    options.standardInputFile = folder + "/in.bin";
    options.standardOutputFile = folder + "/out.bin";
    Result<ChildProcess::RunResult> copied = ChildProcess::run("/usr/bin/cat", {}, options);
    ASSERT_TRUE(copied) << qPrintable(copied.error().toString());
    EXPECT_EQ(copied->exitCode, 0);
    // Output sent to a file is not collected in the result as well.
    EXPECT_TRUE(copied->output.isEmpty());
    QFile out(folder + "/out.bin");
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), bytes);

    // Bytes and a file for standard input exclude each other, so setting both is an error.
    options.standardInput = QByteArray("both");
    EXPECT_FALSE(ChildProcess::run("/usr/bin/cat", {}, options));
    // Without this reset the next run would fail for having two inputs and not for the missing
    // file.
    options.standardInput.reset();
    options.standardInputFile = folder + "/missing.bin";
    const Result<ChildProcess::RunResult> missing = ChildProcess::run("/usr/bin/cat", {}, options);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().message.contains("missing.bin"));
}

TEST(ChildProcess, KeepsOnlyTheTailAndLeaksNoDescriptors)
{
    // A descriptor opened without close-on-exec stays out of the child.
    const int leaky = ::fcntl(STDERR_FILENO, F_DUPFD, 200);
    // F_DUPFD returns the lowest free descriptor from 200 up and leaves close-on-exec off, so a
    // plain fork and exec would pass it on.
    ASSERT_GE(leaky, 200);
    ChildProcess::Options options;
    options.keptBytes = 1000;
    const Result<ChildProcess::RunResult> run = ChildProcess::run(
        python,
        {"-c", "import os, sys; fds = sorted(int(f) for f in os.listdir('/proc/self/fd')); "
               "sys.stderr.write(' '.join(map(str, fds))); sys.stdout.write('y' * 100000 + 'THE END')"},
        options);
    ::close(leaky);
    ASSERT_TRUE(run);
    // The script writes 100007 characters. The last 1000 are kept: 993 times "y" and the 7 of "THE
    // END".
    EXPECT_EQ(run->output.size(), 1000);
    EXPECT_TRUE(run->output.endsWith("yyyTHE END"));
    // 0-2 and the descriptor listdir() itself opened.
    EXPECT_EQ(run->errorOutput, "0 1 2 3");
}
