/*
 * Tests a tree of private temporary folders on the real file system: a root under the cache
 * folder, a run folder for this process inside it, and job folders inside that. The fixture
 * fetches root and run folder and plants a victim file outside the tree, which the removal tests
 * check afterwards. The root outlives each test, so a test that renames it or adds folders beside
 * the run folder has to put things back itself; TearDown removes just the run folder.
 */
#include "Host/TemporaryFolders.h"

#include "Host/ChildProcess.h"
#include "Host/Paths.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

using namespace Host;
namespace TF = Host::TemporaryFolders;

namespace {

// Permission bits as the file system has them (QFileInfo does not say 0700).
int modeOf(const QString& path)
{
    struct stat info;
    // lstat looks at a link itself, not at its target. A failed call gives -1, which matches no
    // expected mode.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // Drops the file type but keeps the setuid, setgid and sticky bits: 040700 becomes 0700, and a
    // stray extra bit would fail the comparison.
    return info.st_mode & 07777;
}

// ASSERT_TRUE needs a function returning void and leaves just this helper: the failure is
// recorded, but the calling test goes on.
void writeFile(const QString& path, const QByteArray& content = "data")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(content);
}

// Field 22 of /proc/<pid>/stat: when the process started, in clock ticks.
QByteArray startTicks(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The process name in parentheses may itself hold spaces or parentheses, so splitting starts
    // after the last one. What follows ") " begins with field 3, which puts field 22 at index 19.
    // A line with too few fields gives an empty value.
    return line.mid(line.lastIndexOf(')') + 2).split(' ').value(22 - 3);
}

bool exists(const QString& path)
{
    // With lstat a dangling link counts as existing, so tests can see whether the link itself was
    // removed.
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

class TemporaryFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const Result<QString> root = TF::rootFolder();
        ASSERT_TRUE(root) << qPrintable(root.error().toString());
        rootPath = *root;
        const Result<QString> run = TF::runFolder();
        ASSERT_TRUE(run) << qPrintable(run.error().toString());
        runPath = *run;
        // Files outside the tree that removal must never touch.
        outside = TestEnvironment::makeScratchDir("outside");
        writeFile(outside + "/victim");
    }
    void TearDown() override { EXPECT_TRUE(TF::removeRunFolder().ok()); }

    void expectOutsideIntact() const { EXPECT_TRUE(QFileInfo::exists(outside + "/victim")); }

    QString rootPath;
    QString runPath;
    QString outside;
};

} // namespace

TEST_F(TemporaryFoldersTest, PrivateFoldersUnderTheCache)
{
    EXPECT_EQ(rootPath, QDir(Paths::cacheFolder() + "/tmp").canonicalPath());
    EXPECT_EQ(modeOf(rootPath), 0700);
    // The pid and the start time: a later process with the same pid gets another name.
    EXPECT_TRUE(QRegularExpression(
                    QString("^%1/run-%2-[0-9]+$").arg(QRegularExpression::escape(rootPath)).arg(::getpid()))
                    .match(runPath)
                    .hasMatch())
        << qPrintable(runPath);
    EXPECT_EQ(modeOf(runPath), 0700);
    EXPECT_EQ(*TF::runFolder(), runPath);

    // A loosened root is made private again.
    ASSERT_EQ(::chmod(QFile::encodeName(rootPath).constData(), 0755), 0);
    ASSERT_TRUE(TF::rootFolder());
    EXPECT_EQ(modeOf(rootPath), 0700);

    const Result<QString> job = TF::makeJobFolder("authoring 1");
    ASSERT_TRUE(job);
    EXPECT_EQ(*job, runPath + "/authoring 1");
    EXPECT_EQ(modeOf(*job), 0700);
    writeFile(*job + "/old");
    ASSERT_TRUE(TF::makeJobFolder("authoring 1")); // wiped when it existed
    // Hidden and System are needed to notice leftover dot files and broken links; without
    // NoDotAndDotDot the folder's own "." and ".." would count as content.
    EXPECT_TRUE(QDir(*job).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));

    // An empty name or "." would mean the run folder itself, ".." the root, and a slash reaches
    // other levels. As an existing job folder is wiped, accepting such a name could delete more
    // than one job.
    for (const QString& bad : {QString(), QString("."), QString(".."), QString("a/b"), QString("../x")}) {
        const Result<QString> refused = TF::makeJobFolder(bad);
        ASSERT_FALSE(refused) << qPrintable(bad);
        EXPECT_EQ(refused.error().code, TF::InvalidName);
    }

    ASSERT_TRUE(TF::emptyRunFolder());
    EXPECT_EQ(modeOf(runPath), 0700);
    EXPECT_FALSE(exists(*job));

    ASSERT_TRUE(TF::removeRunFolder());
    EXPECT_FALSE(exists(runPath));
    ASSERT_TRUE(TF::runFolder()); // made again on use
    EXPECT_EQ(modeOf(runPath), 0700);
}

TEST_F(TemporaryFoldersTest, RootThatIsASymlinkOrForeignIsRefused)
{
    // Swap the root for a link to a folder of ours; it must still be refused.
    const QString real = rootPath + ".real";
    ASSERT_EQ(::rename(QFile::encodeName(rootPath).constData(), QFile::encodeName(real).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(rootPath).constData()), 0);
    // The results are collected here and asserted after the root is back in place: an early return
    // would leave the link behind for the tests that follow.
    const Result<QString> root = TF::rootFolder();
    const Result<QString> run = TF::runFolder();
    const Result<void> removal = TF::removeTree(runPath);
    ::unlink(QFile::encodeName(rootPath).constData());
    ASSERT_EQ(::rename(QFile::encodeName(real).constData(), QFile::encodeName(rootPath).constData()), 0);

    ASSERT_FALSE(root);
    EXPECT_EQ(root.error().code, TF::UnsafeFolder);
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().code, TF::UnsafeFolder);
    EXPECT_FALSE(removal);
    // Checked after the restore, when runPath leads through the real root again: the refused
    // removal deleted nothing.
    EXPECT_TRUE(exists(runPath));
    // (A root owned by another user needs a second account; not testable here.)
}

TEST_F(TemporaryFoldersTest, RemoveTreeRefusesEverythingNotStrictlyInside)
{
    const QString job = *TF::makeJobFolder("job");
    // A link inside the tree that leads out of it.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(job + "/exit").constData()),
              0);

    // Several entries are the root in disguise, such as runPath + "/.." and rootPath + "/../tmp";
    // others are its parent, places outside, and paths that are not absolute. The last one begins
    // with the root as text, so comparing prefixes would accept it: the links on the way have to
    // be resolved first.
    const QString cases[] = {
        rootPath,
        rootPath + "/",
        rootPath + "/.",
        runPath + "/..",
        runPath + "/../..",
        rootPath + "/../tmp",
        Paths::cacheFolder(),
        outside,
        outside + "/victim",
        "/",
        "relative/path",
        "",
        job + "/exit/victim", // through the link: resolves outside
    };
    for (const QString& path : cases) {
        const Result<void> removed = TF::removeTree(path);
        ASSERT_FALSE(removed) << qPrintable(path);
        EXPECT_EQ(removed.error().code, TF::OutsideRoot) << qPrintable(path);
    }
    expectOutsideIntact();
    EXPECT_TRUE(exists(rootPath));
    EXPECT_TRUE(exists(job + "/exit"));
    EXPECT_TRUE(TF::removeTree(job + "/missing")); // nothing there is fine
}

TEST_F(TemporaryFoldersTest, RemoveTreeRemovesLinksNotTheirTargets)
{
    const QString job = *TF::makeJobFolder("job");
    ASSERT_TRUE(QDir().mkpath(job + "/a/b/c"));
    writeFile(job + "/a/b/c/file");
    ASSERT_EQ(
        ::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(job + "/a/dirLink").constData()),
        0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside + "/victim").constData(),
                        QFile::encodeName(job + "/a/b/fileLink").constData()),
              0);
    ASSERT_EQ(::symlink("/nonexistent", QFile::encodeName(job + "/dangling").constData()), 0);
    // Read-only folders a tool may leave behind.
    writeFile(job + "/a/b/c/locked");
    // Without write permission an ordinary user cannot delete the entries, so removal has to
    // loosen the folder first. The files must be written before this line for the same reason.
    ASSERT_EQ(::chmod(QFile::encodeName(job + "/a/b/c").constData(), 0500), 0);

    // A link given directly is removed as a link.
    ASSERT_TRUE(TF::removeTree(job + "/a/dirLink"));
    EXPECT_FALSE(exists(job + "/a/dirLink"));
    expectOutsideIntact();
    // The link goes back so that the recursive removal below meets one on its way, not just as the
    // path it was given.
    ASSERT_EQ(
        ::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(job + "/a/dirLink").constData()),
        0);

    // An unclean but inside path is fine.
    const Result<void> removed = TF::removeTree(runPath + "/./job/../job");
    ASSERT_TRUE(removed) << qPrintable(removed.error().toString());
    EXPECT_FALSE(exists(job));
    expectOutsideIntact();
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList({"victim"}));
}

TEST_F(TemporaryFoldersTest, PurgeRemovesOnlyRunsOfDeadProcesses)
{
    // A pid that surely ended: a finished child of ours.
    ChildProcess child;
    ASSERT_TRUE(child.start("/usr/bin/true", {}));
    // The child must have ended before the purge, or its folders would rightly count as those of a
    // live process.
    ASSERT_TRUE(child.waitForFinished(10000));
    const QString dead = rootPath + QString("/run-%1").arg(child.pid());
    const QString deadWithStart = rootPath + QString("/run-%1-4242").arg(child.pid());
    // Our own pid, started at another time: a process before us that had our pid.
    const QString reusedPid = rootPath + QString("/run-%1-1").arg(::getpid());
    // The parent process lives while the test runs, so it serves as another running instance. Its
    // folder must survive under both name forms: pid alone, and pid with the matching start time.
    const QString alive = rootPath + QString("/run-%1").arg(::getppid());
    const QByteArray parentStart = startTicks(::getppid());
    ASSERT_FALSE(parentStart.isEmpty());
    const QString aliveWithStart =
        rootPath + QString("/run-%1-%2").arg(::getppid()).arg(QString::fromLatin1(parentStart));
    const QString other = rootPath + "/notes";
    for (const QString& folder : {dead, deadWithStart, reusedPid, alive, aliveWithStart, other}) {
        ASSERT_TRUE(QDir().mkpath(folder + "/inner"));
        writeFile(folder + "/inner/file");
    }
    // The purge has to delete this link without entering it, or the victim file would be lost.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(dead + "/out").constData()),
              0);

    ASSERT_TRUE(TF::purgeStaleRuns());
    EXPECT_FALSE(exists(dead));
    EXPECT_FALSE(exists(deadWithStart));
    EXPECT_FALSE(exists(reusedPid));
    EXPECT_TRUE(exists(alive));
    EXPECT_TRUE(exists(aliveWithStart));
    EXPECT_TRUE(exists(other));
    EXPECT_TRUE(exists(runPath));
    expectOutsideIntact();
    // The kept folders lie beside the run folder, where TearDown does not reach, so the test
    // removes them itself.
    EXPECT_TRUE(TF::removeTree(alive).ok());
    EXPECT_TRUE(TF::removeTree(aliveWithStart).ok());
    EXPECT_TRUE(TF::removeTree(other).ok());
}
