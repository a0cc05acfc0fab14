/*
 * Drives the logger through its public calls and reads the resulting file back with readLog, which
 * turns each line into a LogLine for comparison. The log destination is state of the whole
 * process: OY_Logger::share() writes to the file that the last successful Quillon::initLog named,
 * so a test that reads its own file has to call initLog with a fresh path first. The last test
 * needs a logger that was never pointed anywhere and therefore runs its body in a separate
 * process. Messages sent through Qt's own warning and fatal calls are expected in the same file.
 */
#include "Quillon/OY_Logger.h"

#include "Host/Bundle.h"
#include "Host/Paths.h"
#include "Host/Result.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <cstdlib>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

struct LogLine
{
    QDateTime time;
    QString level;
    qint64 threadId = 0;
    QString text;
};

// Parses every line of a log file; a line that is not well formed fails the test.
std::vector<LogLine> readLog(const QString& path)
{
    // The level field is five characters wide, so INFO carries a trailing blank that readLog trims
    // later. Anchoring both ends makes a line torn or joined by another thread fail to match.
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) (ERROR|INFO |DEBUG) \[(\d+)\] (.*)$)"));
    QFile file(path);
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one. The caller's ASSERT on the line count then stops the test.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    // The newline that ends the last entry would otherwise yield one empty piece, which would
    // count as malformed.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::vector<LogLine> parsed;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = form.match(line);
        EXPECT_TRUE(m.hasMatch()) << "malformed line: " << line.toStdString();
        if (!m.hasMatch())
            continue;
        // fromString reads the stamp as local time, which is what the comparison with
        // currentDateTime() relies on.
        parsed.push_back({QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                          m.captured(2).trimmed(), m.captured(3).toLongLong(), m.captured(4)});
    }
    return parsed;
}

QString freshLogPath()
{
    // Nested folders that do not exist yet, with a blank in between.
    return TestEnvironment::makeScratchDir(QStringLiteral("logger")) +
           QStringLiteral("/Logs dir/Quillon/Test.txt");
}

TEST(OY_Logger, WritesOneStampedLinePerCall)
{
    const QString path = freshLogPath();
    ASSERT_TRUE(Quillon::initLog(path));
    EXPECT_EQ(Quillon::logPath(), path);

    OY_Logger& logger = OY_Logger::share();
    // %@ takes a QString as well as a plain C string. The newline inside the text has to come out
    // as a backslash and an n, or this one call would fill two lines of the file.
    logger.logInfo("prepare customer bgmeida in:%@ \n out:%@", QStringLiteral("/a/in.mov"), "out.mpg");
    logger.logError("burn failed: %d (%s)", -5, "no disc");
    logger.logDebug("%s Enter", "dealloc");
    logger.logInfo("100%% done\r\n");

    const std::vector<LogLine> lines = readLog(path);
    ASSERT_EQ(lines.size(), 4u);
    const QStringList levels{QStringLiteral("INFO"), QStringLiteral("ERROR"), QStringLiteral("DEBUG"),
                             QStringLiteral("INFO")};
    const QStringList texts{QStringLiteral("prepare customer bgmeida in:/a/in.mov \\n out:out.mpg"),
                            QStringLiteral("burn failed: -5 (no disc)"), QStringLiteral("dealloc Enter"),
                            QStringLiteral("100% done\\r\\n")};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].level, levels[int(i)]);
        EXPECT_EQ(lines[i].text, texts[int(i)]);
        // The number in brackets is the kernel's thread id, as gettid() gives it, and not a
        // pthread handle.
        EXPECT_EQ(lines[i].threadId, qint64(::gettid()));
        // A minute of slack covers a slow run, while a stamp in another time zone would be off by
        // far more.
        EXPECT_LE(std::abs(lines[i].time.secsTo(QDateTime::currentDateTime())), 60) << "not local time now";
    }
}

TEST(OY_Logger, AppendsToAnExistingFile)
{
    const QString path = freshLogPath();
    // QFile does not create missing parent folders, so the nested path has to exist before the
    // earlier run can be faked.
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        // The inner scope closes the file, which flushes the line to disk before initLog opens the
        // same path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("2000-01-01 00:00:00.000 INFO  [1] earlier run\n");
    }
    ASSERT_TRUE(Quillon::initLog(path));
    OY_Logger::share().logInfo("this run");
    const std::vector<LogLine> lines = readLog(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, QStringLiteral("earlier run"));
    EXPECT_EQ(lines[1].text, QStringLiteral("this run"));
}

TEST(OY_Logger, LinesFromManyThreadsStayWhole)
{
    const QString path = freshLogPath();
    ASSERT_TRUE(Quillon::initLog(path));
    constexpr int kThreads = 8;
    constexpr int kLines = 250;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // The pair t, i makes each of the 8 * 250 = 2000 texts different, so a lost or doubled
            // line shows up in the set of texts.
            for (int i = 0; i < kLines; ++i)
                OY_Logger::share().logDebug("thread %d line %d %@", t, i, QString(40, QLatin1Char('x')));
        });
    // Joining first ensures that no thread is still writing when the file is read.
    for (auto& thread : threads)
        thread.join();

    const std::vector<LogLine> lines = readLog(path);
    ASSERT_EQ(lines.size(), size_t(kThreads * kLines));
    QSet<QString> seen;
    QSet<qint64> threadIds;
    for (const LogLine& line : lines) {
        seen.insert(line.text);
        threadIds.insert(line.threadId);
    }
    EXPECT_EQ(seen.size(), kThreads * kLines);
    // Eight different ids show that the id is taken from the thread that calls, not from the one
    // that set up the log.
    EXPECT_EQ(threadIds.size(), kThreads);
}

TEST(OY_Logger, UnwritableFileFallsBackToStderr)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("logger"));
    // A plain file stands where a folder would be needed, so the log path cannot be created even
    // by a user with full rights.
    QFile blocker(dir + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // Capturing starts before initLog because the complaint about the file is expected from that
    // call already.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Quillon::initLog(dir + QStringLiteral("/blocker/log.txt")));
    OY_Logger::share().logError("still logging %d", 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot open log file"), std::string::npos) << err;
    EXPECT_NE(err.find("ERROR"), std::string::npos) << err;
    EXPECT_NE(err.find("still logging 1"), std::string::npos) << err;

    // An empty path changes nothing; a good path recovers.
    EXPECT_FALSE(Quillon::initLog(QString()));
    const QString good = freshLogPath();
    ASSERT_TRUE(Quillon::initLog(good));
    OY_Logger::share().logInfo("back in a file");
    const std::vector<LogLine> lines = readLog(good);
    // One line only: the message that went to stderr is not carried over into the new file.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, QStringLiteral("back in a file"));
}

TEST(OY_Logger, QtWarningsGoIntoTheLogAndOnToTheHandlerBefore)
{
    const QString path = freshLogPath();
    ASSERT_TRUE(Quillon::initLog(path));
    testing::internal::CaptureStderr();
    qWarning("disk %d is slow", 2);
    qCritical("a critical word");
    qDebug("chatter");
    const std::string err = testing::internal::GetCapturedStderr();
    // Qt's own handler, installed before the logger, still prints them.
    EXPECT_NE(err.find("disk 2 is slow"), std::string::npos) << err;
    EXPECT_NE(err.find("a critical word"), std::string::npos) << err;

    const std::vector<LogLine> lines = readLog(path);
    // Three messages give two lines, as qDebug output stays out of the log. The warning is filed
    // under ERROR, with its Qt kind kept as a prefix of the text.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, QStringLiteral("ERROR"));
    EXPECT_EQ(lines[0].text, QStringLiteral("Qt warning: disk 2 is slow"));
    EXPECT_EQ(lines[1].text, QStringLiteral("Qt critical: a critical word"));
}

// The value of an error is a programming fault: the process stops and says
// why, in the log as well as on stderr.
TEST(OY_Logger, ValueOfAnErrorStopsWithTheErrorInTheLog)
{
    // A forked child writes into this process's scratch folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    const QString path = freshLogPath();
    // The block runs in a forked child, so its initLog leaves this process's logger as it was. The
    // path is worked out before the fork, which lets the parent read what the child wrote. The
    // pattern is a regular expression matched against the child's stderr, hence the escaped
    // parentheses.
    EXPECT_DEATH(
        {
            Quillon::initLog(path);
            const Host::Result<int> result =
                Host::makeError(QStringLiteral("Test"), 7, QStringLiteral("broken"));
            std::printf("%d\n", result.value());
        },
        "Result::value\\(\\) on an error: Test 7 broken");
    const std::vector<LogLine> lines = readLog(path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, QStringLiteral("Qt fatal: Result::value() on an error: Test 7 broken"));

    // A result built from a plain value gives it back through value() and through *, so the sum is
    // 3 + 3.
    const Host::Result<int> fine = 3;
    EXPECT_EQ(fine.value() + *fine, 6);
}

TEST(OY_Logger, DefaultPathFollowsBundleName)
{
    QString name = Host::Bundle::mainBundle().bundleName();
    ASSERT_FALSE(name.isEmpty()) << "Info.plist not staged";
    // A bundle called "My App" would log to My_App.txt.
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    EXPECT_EQ(Quillon::defaultLogPath(),
              Host::Paths::logsFolder() + QStringLiteral("/Quillon/") + name + QStringLiteral(".txt"));
    // The default has to lie inside the tests' private home, or a test run would write into the
    // user's real logs.
    EXPECT_TRUE(Quillon::defaultLogPath().startsWith(TestEnvironment::homeDir()));
}

// Runs in a fresh copy of this test program, whose logger has not been
// pointed anywhere yet.
TEST(OY_Logger, WithoutInitLogWritesToTheDefaultPath)
{
    // The "fast" style would fork this process, whose logger may still point at an earlier test's
    // file. "threadsafe" starts the program anew and runs only this test in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Expectations that fail in the child do not reach the parent, so everything is folded into
    // the exit code. HasFailure() brings in the checks made inside readLog.
    EXPECT_EXIT(
        {
            OY_Logger::share().logInfo("first line %d", 7);
            const QString path = Quillon::defaultLogPath();
            const std::vector<LogLine> lines = readLog(path);
            const bool ok = Quillon::logPath() == path && lines.size() == 1 &&
                            lines[0].text == QStringLiteral("first line 7") && !testing::Test::HasFailure();
            // exit() skips the test main's clean-up of its private home.
            QDir(TestEnvironment::homeDir()).removeRecursively();
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
