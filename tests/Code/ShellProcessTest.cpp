// The whole program as a user starts it, on a private X server: the start
// guide shows, a second start hands over to the first and ends without a
// window, and the run folder lives exactly as long as the program. The
// executable maps only the start library; the application library comes by
// path once the guide has painted.

#include "BrennowCode/PJDocument.h"

#include "Host/Bundle.h"

#include "../support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>

#include <csignal>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>
#include <sys/wait.h>

using TestEnvironment::processEventsUntil;
using TestEnvironment::waitUntil;

namespace {

constexpr int kStartWaitMs = 30000; // generous: a predicate wait, not a time check

QString brennow()
{
    return QDir(QCoreApplication::applicationDirPath() + QLatin1String("/../bin")).absoluteFilePath("Brennow");
}

class ShellProcess : public testing::Test
{
protected:
    void SetUp() override
    {
        m_home = TestEnvironment::makeScratchDir(QString::fromLatin1(
            testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A short folder, as the desktop's runtime folder is: a local
        // socket's path must fit in 108 bytes.
        ASSERT_TRUE(m_runtimeDir.isValid());
        m_runtime = m_runtimeDir.path();
    }
    void TearDown() override
    {
        for (auto& process : m_processes)
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home);
        env.insert("XDG_CONFIG_HOME", m_home + "/config");
        env.insert("XDG_CACHE_HOME", m_home + "/cache");
        env.insert("XDG_DATA_HOME", m_home + "/data");
        env.insert("XDG_STATE_HOME", m_home + "/state");
        env.insert("XDG_RUNTIME_DIR", m_runtime);
        env.insert("BRENNOW_FIRST_PAINT_STAMP", "1");
        return env;
    }

    // A start given arguments as raw bytes (QProcess would make them UTF-8);
    // its exit code, or -1.
    int runWithBytes(const QList<QByteArray>& arguments)
    {
        const QByteArray program = QFile::encodeName(brennow());
        QList<QByteArray> environmentBytes;
        for (const QString& entry : environment().toStringList())
            environmentBytes << entry.toUtf8();
        std::vector<char*> argv{const_cast<char*>(program.constData())};
        for (const QByteArray& argument : arguments)
            argv.push_back(const_cast<char*>(argument.constData()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const QByteArray& entry : environmentBytes)
            envp.push_back(const_cast<char*>(entry.constData()));
        envp.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv.data(), envp.data()) != 0)
            return -1;
        int status = 0;
        bool ended = false;
        processEventsUntil([&] { return (ended = waitpid(pid, &status, WNOHANG) == pid); }, kStartWaitMs);
        if (!ended) {
            ::kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    QProcess* start(const QStringList& arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment());
        process->start(brennow(), arguments);
        m_processes.push_back(std::move(process));
        return m_processes.back().get();
    }

    bool waitForGuide(QProcess* process)
    {
        return processEventsUntil(
            [&] {
                m_output += process->readAllStandardOutput();
                return m_output.contains("first-paint ") || process->state() == QProcess::NotRunning;
            },
            kStartWaitMs)
            && m_output.contains("first-paint ");
    }

    QString tmpRoot() const { return m_home + QStringLiteral("/cache/Orvantic/tmp"); }
    QString logText() const
    {
        return QString::fromUtf8(TestEnvironment::readFile(m_home + QStringLiteral("/state/Orvantic/Logs/Brennow.txt")));
    }

    QTemporaryDir m_runtimeDir{QStringLiteral("/tmp/brennow-rt-XXXXXX")};
    QString m_home, m_runtime;
    QByteArray m_output;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace

TEST_F(ShellProcess, SecondStartHandsOverAndEndsWithoutAWindow)
{
    QProcess* first = start();
    ASSERT_TRUE(waitForGuide(first)) << first->readAllStandardError().toStdString();

    QProcess* second = start();
    ASSERT_TRUE(processEventsUntil([&] { return second->state() == QProcess::NotRunning; }, kStartWaitMs));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_FALSE(second->readAllStandardOutput().contains("first-paint")); // it never drew a window

    EXPECT_TRUE(processEventsUntil([&] { return logText().contains("Brought GuideWndController forward"); },
                                  kStartWaitMs));
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(ShellProcess, RunFolderIsThereAndEmptyWhileRunningAndGoneAfterSigterm)
{
    // A run killed earlier left its folder and files behind.
    const QString dead = tmpRoot() + QStringLiteral("/run-4194303-1");
    ASSERT_TRUE(QDir().mkpath(dead));
    ASSERT_TRUE(TestEnvironment::writeFile(dead + QStringLiteral("/old.vob"), "old"));

    QProcess* app = start();
    ASSERT_TRUE(waitForGuide(app)) << app->readAllStandardError().toStdString();
    const QStringList runs = QDir(tmpRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(runs.size(), 1) << runs.join(' ').toStdString();
    EXPECT_TRUE(runs[0].startsWith(QStringLiteral("run-%1-").arg(app->processId())));
    const QString run = tmpRoot() + QLatin1Char('/') + runs[0];
    EXPECT_TRUE(QDir(run).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    app->terminate(); // SIGTERM: a normal quit
    ASSERT_TRUE(processEventsUntil([&] { return app->state() == QProcess::NotRunning; }, kStartWaitMs));
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(run));
}

TEST_F(ShellProcess, ANonProjectFileAtLaunchStillShowsTheGuide)
{
    QProcess* app = start({m_home + QStringLiteral("/movie.mp4")});
    EXPECT_TRUE(waitForGuide(app)) << app->readAllStandardError().toStdString();
}

TEST_F(ShellProcess, AProjectGivenAtLaunchOpensWithoutTheGuide)
{
    const QString project = m_home + QStringLiteral("/Given.vorelproj");
    ASSERT_TRUE(PJDocument::defaultDocument().saveAs(project).ok());
    QProcess* app = start({project});
    ASSERT_TRUE(processEventsUntil([&] { return logText().contains(QStringLiteral("Opening the project ") + project); },
                                   kStartWaitMs))
        << app->readAllStandardError().toStdString();
    EXPECT_EQ(app->state(), QProcess::Running);
    EXPECT_FALSE(logText().contains(QStringLiteral("Cannot open the project")));
    EXPECT_FALSE(app->readAllStandardOutput().contains("first-paint")); // the guide never drew
}

TEST_F(ShellProcess, AFatalSignalLeavesALogLineAndAReportThatTheNextStartKeeps)
{
    QProcess* app = start();
    ASSERT_TRUE(waitForGuide(app)) << app->readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(app->processId()), SIGSEGV);
    ASSERT_TRUE(processEventsUntil([&] { return app->state() == QProcess::NotRunning; }, kStartWaitMs));
    EXPECT_EQ(app->exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(logText().contains(QStringLiteral("Brennow 0.1.0 will quit after a system exception: signal 11")))
        << logText().toStdString();
    const QDir crashes(m_home + QStringLiteral("/state/Orvantic/Logs/Crashes"));
    const QStringList reports = crashes.entryList({QStringLiteral("*.crash")}, QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(TestEnvironment::readFile(crashes.filePath(reports.first())).contains("Signal: 11 (SIGSEGV)"));

    // As shipped no crash database is named: the report stays where it is.
    m_output.clear();
    QProcess* next = start();
    ASSERT_TRUE(waitForGuide(next)) << next->readAllStandardError().toStdString();
    EXPECT_TRUE(processEventsUntil([&] { return logText().contains(QStringLiteral("1 crash report(s) kept in")); },
                                   kStartWaitMs))
        << logText().toStdString();
    EXPECT_EQ(crashes.entryList({QStringLiteral("*.crash")}, QDir::Files), reports);
}

TEST_F(ShellProcess, TheExecutableMapsNeitherTheMediaLibrariesNorTheApplicationLibrary)
{
    QProcess ldd;
    ldd.start(QStringLiteral("/usr/bin/ldd"), {brennow()});
    ASSERT_TRUE(ldd.waitForFinished(kStartWaitMs));
    const QString closure = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    EXPECT_TRUE(closure.contains(QStringLiteral("libBrennowStart.so"))) << closure.toStdString();
    for (const char* heavy : {"libBrennowCode", "libavcodec", "libavformat", "libavfilter", "libavutil", "libswscale",
                              "libswresample", "libTrennic", "libPelliform", "libTessarine", "libVornack",
                              "libLumivane", "libQt6Multimedia"})
        EXPECT_FALSE(closure.contains(QLatin1String(heavy))) << heavy;
}

// What the dynamic loader has mapped when the guide paints: the start library
// and the toolkit, none of the application library, the media libraries or
// the disc-recording ones (which arrive with the application library).
TEST_F(ShellProcess, TheGuidePaintsBeforeTheApplicationMediaAndDiscLibrariesAreMapped)
{
    const QString maps = m_home + QStringLiteral("/maps-at-first-paint.txt");
    qputenv("BRENNOW_MAPS_AT_FIRST_PAINT", QFile::encodeName(maps));
    QProcess* app = start();
    qunsetenv("BRENNOW_MAPS_AT_FIRST_PAINT");
    ASSERT_TRUE(waitForGuide(app)) << app->readAllStandardError().toStdString();
    const QString mapped = QString::fromUtf8(TestEnvironment::readFile(maps));
    EXPECT_TRUE(mapped.contains(QStringLiteral("/libBrennowStart.so"))) << mapped.toStdString();
    EXPECT_TRUE(mapped.contains(QStringLiteral("/libFoundation.so"))) << mapped.toStdString();
    for (const char* heavy : {"libBrennowCode", "libburn", "libisofs", "libisoburn", "libDiscRecording", "libavcodec",
                              "libavformat", "libavfilter", "libavutil", "libavdevice", "libswscale", "libswresample"})
        EXPECT_FALSE(mapped.contains(QLatin1String(heavy))) << heavy;
    // Loaded after that paint, as the guide's hand-over needs it.
    EXPECT_TRUE(processEventsUntil([&] { return logText().contains(QStringLiteral("Loaded ")); }, kStartWaitMs))
        << logText().toStdString();
}

TEST_F(ShellProcess, AProjectHandedToThePaintedGuideOpensInTheMainWindow)
{
    const QString project = m_home + QStringLiteral("/Handed.vorelproj");
    ASSERT_TRUE(PJDocument::defaultDocument().saveAs(project).ok());
    QProcess* first = start();
    ASSERT_TRUE(waitForGuide(first)) << first->readAllStandardError().toStdString();
    // Loaded after the first paint, from beside the executable.
    const QString library = QDir::cleanPath(QFileInfo(brennow()).absolutePath() + QStringLiteral("/../lib/libBrennowCode.so"));
    EXPECT_TRUE(processEventsUntil([&] { return logText().contains(QStringLiteral("Loaded ") + library); }, kStartWaitMs))
        << logText().toStdString();

    QProcess* second = start({project});
    ASSERT_TRUE(processEventsUntil([&] { return second->state() == QProcess::NotRunning; }, kStartWaitMs));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(processEventsUntil(
        [&] { return logText().contains(QStringLiteral("Opening the project ") + project); }, kStartWaitMs))
        << logText().toStdString();
    EXPECT_FALSE(logText().contains(QStringLiteral("Cannot open the project")));
    EXPECT_EQ(first->state(), QProcess::Running);
}

// Qt holds file names as UTF-8: a project whose name is not UTF-8 reaches the
// running copy byte for byte, which says it cannot open it and why instead of
// looking for a file that is not there.
TEST_F(ShellProcess, AProjectNameThatIsNotUtf8IsHandedOverAndReportedByName)
{
    QProcess* first = start();
    ASSERT_TRUE(waitForGuide(first)) << first->readAllStandardError().toStdString();
    const QByteArray project = QFile::encodeName(m_home) + "/caf\xe9.vorelproj";
    EXPECT_EQ(runWithBytes({project}), 0);
    EXPECT_TRUE(processEventsUntil(
        [&] { return logText().contains(QStringLiteral("Cannot open ") + QString::fromLatin1(project.toPercentEncoding("/")) +
                                        QStringLiteral(": the name is not valid UTF-8")); },
        kStartWaitMs))
        << logText().toStdString();
    EXPECT_FALSE(logText().contains(QStringLiteral("Cannot open the project")));
    EXPECT_EQ(first->state(), QProcess::Running);
}

// A folder where the socket belongs is the user's: it stays, the first start
// listens beside it, and a later start still finds the first.
TEST_F(ShellProcess, AFolderAtTheSocketPathDoesNotMakeEveryStartAnotherCopy)
{
    const QString socket = QDir(m_runtime).filePath(Host::Bundle::mainBundle().bundleIdentifier() +
                                                    QStringLiteral(".%1.socket").arg(getuid()));
    ASSERT_TRUE(QDir().mkpath(socket));
    QProcess* first = start();
    ASSERT_TRUE(waitForGuide(first)) << first->readAllStandardError().toStdString();
    QProcess* second = start();
    ASSERT_TRUE(processEventsUntil([&] { return second->state() == QProcess::NotRunning; }, kStartWaitMs));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_FALSE(second->readAllStandardOutput().contains("first-paint"));
    EXPECT_TRUE(QFileInfo(socket).isDir());
    EXPECT_TRUE(processEventsUntil([&] { return logText().contains("Brought GuideWndController forward"); }));
}
