/*
 * Checks folder access states, the bookmark store and the project checks against real files and
 * folders, some with mode bits set for the purpose. Access is judged for the user who runs the
 * process, and root gets past mode bits, so the denied cases either run again in an unprivileged
 * child process or are left out for root. The bookmark test writes a store with one manager and
 * loads it with another, so only the file carries the paths across.
 */
#include "BrennowCode/AppStoreFun.h"
#include "BrennowCode/BookMarkManager.h"

#include "Host/ChildProcess.h"
#include "Host/PropertyList.h"
#include "Host/Value.h"

#include "../support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace TestEnvironment;

namespace {

// Changing the mode after creation gives exactly these bits, whatever the umask is.
QString folderWithMode(const QString& name, mode_t mode)
{
    const QString path = makeScratchDir(name);
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

// Root reads and writes anything: the denied cases run again as nobody.
void rerunUnprivileged(const char* test)
{
    // Also ends the recursion: the child runs the same test, is no longer root and returns here.
    if (::geteuid() != 0)
        return;
    const auto run = Host::ChildProcess::run(
        QStandardPaths::findExecutable("setpriv"),
        {"--reuid=65534", "--regid=65534", "--clear-groups", QCoreApplication::applicationFilePath(),
         QStringLiteral("--gtest_filter=SandboxServices.%1").arg(QLatin1String(test))},
        {.environment = {{"TMPDIR", "/tmp"}}});
    ASSERT_TRUE(run) << run.error().message.toStdString();
    EXPECT_EQ(run.value().exitCode, 0) << run.value().output.toStdString() << run.value().errorOutput.toStdString();
    // A filter that matches no test exits with 0 as well, so the count is checked too. The name
    // passed in must stay equal to the name of the calling test.
    EXPECT_TRUE(run.value().output.contains("[  PASSED  ] 1 test")) << run.value().output.toStdString();
}

} // namespace

TEST(SandboxServices, FoldStatusFollowsTheRunningUsersAccess)
{
    rerunUnprivileged("FoldStatusFollowsTheRunningUsersAccess");
    const bool privileged = ::geteuid() == 0;
    const struct
    {
        QString path;
        int status;
        bool needsUnprivileged;
    } cases[] = {
        {homeDir() + "/no-such-folder", BookMarkManager::Missing, false},
        {QString(), BookMarkManager::Missing, false},
        {folderWithMode("fold-none", 0000), BookMarkManager::NotReadable, true},
        {folderWithMode("fold-read", 0500), BookMarkManager::ReadOnly, true},
        {folderWithMode("fold-rw", 0700), BookMarkManager::ReadWrite, false},
        {QStringLiteral("/etc/hostname"), BookMarkManager::ReadOnly, true}, // another owner's file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Root would get full access even to the folder with mode 0000; the child process covers
        // these rows.
        if (c.needsUnprivileged && privileged)
            continue;
        EXPECT_EQ(BookMarkManager::getFoldStatus(c.path), c.status);
        EXPECT_EQ(AppStoreFun::sandboxIsReadWriteAble(c.path), c.status == BookMarkManager::ReadWrite);
    }
    // Group bits never decide: a world-writable file of root's is writable, root's own files are not.
    EXPECT_TRUE(AppStoreFun::sandboxIsReadWriteAble(QStringLiteral("/dev/null")));
    if (!privileged)
        EXPECT_FALSE(AppStoreFun::sandboxIsReadWriteAble(QStringLiteral("/etc/passwd")));
}

TEST(SandboxServices, BookmarksKeepReadWriteFoldersAsPlainPathRecords)
{
    const QString rw = folderWithMode("bm-rw", 0700);
    const QString ro = folderWithMode("bm-ro", 0500);
    const QString file = makeScratchDir("bm-store") + "/bookmarks.plist";

    BookMarkManager empty;
    // A manager without bookmarks still writes a store, which holds an empty dictionary.
    ASSERT_TRUE(empty.savePermissionWithPath(file));
    const auto written = Host::PropertyList::readFile(file);
    ASSERT_TRUE(written);
    EXPECT_EQ(Host::toDictionary(written.value()).count(), 0);

    BookMarkManager manager;
    manager.addBookMarkWithPath(rw);
    manager.addBookMarkWithPath(homeDir() + "/missing");
    // Root can write to the 0500 folder as well, so for root it would be kept and break the list
    // expected below.
    if (::geteuid() != 0)
        manager.addBookMarkWithPath(ro);
    // The missing folder and the read-only one are left out of the list, so one key remains.
    EXPECT_EQ(manager.bookMarkList().keys(), QStringList{rw});
    ASSERT_TRUE(manager.savePermissionWithPath(file));
    EXPECT_TRUE(readFile(file).startsWith("<?xml"));

    BookMarkManager reader;
    ASSERT_TRUE(reader.getPermissionWithBookMarkDataPath(file));
    EXPECT_EQ(reader.bookMarkList().keys(), QStringList{rw});
    EXPECT_EQ(reader.startedPaths(), QStringList{rw});
    reader.resetCurrentBookmark();
    EXPECT_TRUE(reader.bookMarkList().isEmpty());
    EXPECT_TRUE(reader.startedPaths().isEmpty());

    // Missing or malformed stores change nothing.
    BookMarkManager other;
    // Holds a path before the failed loads, so a load that cleared the list first would be
    // noticed.
    other.addBookMarkWithPath(rw);
    EXPECT_FALSE(other.getPermissionWithBookMarkDataPath(file + ".none"));
    ASSERT_TRUE(writeFile(file + ".bad", "not a property list"));
    EXPECT_FALSE(other.getPermissionWithBookMarkDataPath(file + ".bad"));
    EXPECT_EQ(other.bookMarkList().keys(), QStringList{rw});
}

TEST(SandboxServices, HiddenPathsProjectPermissionsAndVersions)
{
    const QString dir = makeScratchDir("hidden");
    ASSERT_TRUE(writeFile(dir + "/.dot", "x"));
    ASSERT_TRUE(writeFile(dir + "/plain", "x"));
    EXPECT_TRUE(AppStoreFun::isPathHidden(dir + "/.dot"));
    EXPECT_FALSE(AppStoreFun::isPathHidden(dir + "/plain"));
    // A leading dot is not enough: the path also has to exist.
    EXPECT_FALSE(AppStoreFun::isPathHidden(dir + "/.missing"));

    // A project is recognised by a regular file named permission.plist. Its content, here just
    // "x", doesn't matter, and a directory of that name is not accepted.
    const QString good = makeScratchDir("proj-good"), odd = makeScratchDir("proj-odd");
    ASSERT_TRUE(writeFile(good + "/permission.plist", "x"));
    ASSERT_TRUE(QDir(odd).mkdir("permission.plist"));
    EXPECT_TRUE(AppStoreFun::isRightVersionProj(good));
    EXPECT_FALSE(AppStoreFun::isRightVersionProj(odd));
    EXPECT_FALSE(AppStoreFun::isRightVersionProj(good + "/none"));

    EXPECT_TRUE(AppStoreFun::getSystemVersionIsCanBurn());
    EXPECT_TRUE(AppStoreFun::isSupportedSystem());
    EXPECT_TRUE(isOSOfLion());
}
