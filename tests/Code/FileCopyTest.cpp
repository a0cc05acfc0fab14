/*
 * Copies sets of files between scratch folders and checks both the files left behind and the
 * progress sheet shown meanwhile. copyFiles() holds the test in its modal loop, so events during a
 * run are seen through SheetWatch, whose timer fires inside that loop, or through the progressed
 * signal. A watch or connection must therefore be in place before the call. Afterwards the return
 * value and the folder contents decide the outcome.
 */
#include "BrennowCode/FileCopyManager.h"

#include "../support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace TestEnvironment;

namespace {

QStringList entries(const QString& folder)
{
    // Hidden is needed because the copy's temporary names start with a dot (".b.vob..."), and a
    // leftover would otherwise go unnoticed. Sorting by name lets the tests compare whole lists.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Watches the sheet while copyFiles() runs its modal loop.
struct SheetWatch
{
    FileCopyManager& manager;
    QList<int> seen; // overall progress values, in order
    bool shown = false;
    QTimer timer;

    explicit SheetWatch(FileCopyManager& m, std::function<void(CopyWindowController*)> each = {}) : manager(m)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, each] {
            CopyWindowController* sheet = manager.copyWindow();
            if (!sheet || !sheet->isVisible())
                return;
            shown = true;
            // Repeats are dropped but a step back is kept: 0, 0, 33, 33 is stored as 0, 33, while
            // 33 followed by 0 stays and fails a strictly rising check.
            if (seen.isEmpty() || seen.last() != sheet->overallProgress())
                seen.append(sheet->overallProgress());
            if (each)
                each(sheet);
        });
        timer.start(1);
    }
};

} // namespace

TEST(FileCopy, SkipsAnExistingDestinationCountsItDoneAndNeverTouchesIt)
{
    const QString src = makeScratchDir("copy-src"), dst = makeScratchDir("copy-dst");
    ASSERT_TRUE(writeFile(src + "/a", QByteArray(300000, 'a')));
    ASSERT_TRUE(writeFile(src + "/b", "new b"));
    ASSERT_TRUE(writeFile(src + "/c", QByteArray(200000, 'c')));
    ASSERT_TRUE(writeFile(dst + "/b.vob", "old b"));

    FileCopyManager manager;
    manager.setChunkSize(4096);
    QList<int> atEnd;
    // Indexes count from zero, so 1 is b.vob, the file already present in dst.
    QObject::connect(&manager, &FileCopyManager::progressed, [&](int percent, int index) {
        if (index == 1)
            atEnd.append(percent);
    });
    SheetWatch watch(manager);
    const bool ok = manager.copyFiles({{"a.vob", src + "/a"}, {"b.vob", src + "/b"}, {"c.vob", src + "/c"}}, dst);
    EXPECT_TRUE(ok);
    EXPECT_EQ(manager.copyWindow()->overallProgress(), 100);
    EXPECT_EQ(atEnd, QList<int>{100}); // the skipped file: done at once
    EXPECT_EQ(entries(dst), (QStringList{"a.vob", "b.vob", "c.vob"})); // no temporary left
    EXPECT_EQ(readFile(dst + "/b.vob"), "old b");
    EXPECT_EQ(readFile(dst + "/a.vob"), QByteArray(300000, 'a'));
    EXPECT_EQ(readFile(dst + "/c.vob"), QByteArray(200000, 'c'));
    // Whatever the sheet showed moved forward only.
    for (int i = 1; i < watch.seen.size(); ++i)
        EXPECT_LT(watch.seen[i - 1], watch.seen[i]);
}

TEST(FileCopy, EmptySetAnswersYesWithoutASheet)
{
    FileCopyManager manager;
    EXPECT_TRUE(manager.copyFiles({}, makeScratchDir("copy-empty")));
    // With nothing to copy no sheet is created, so copyWindow() can be null even after a
    // successful run.
    EXPECT_EQ(manager.copyWindow(), nullptr);
}

TEST(FileCopy, ProgressReachesTwoThirdsWhenTheSecondOfThreeExists)
{
    CopyWindowController sheet;
    sheet.setFilesCount(3);
    // One full file of three is 100 / 3 = 33.3 and two are 200 / 3 = 66.7; both are cut, not
    // rounded, to 33 and 66.
    sheet.setProcess(100, 0);
    EXPECT_EQ(sheet.overallProgress(), 33);
    sheet.setProcess(100, 1);
    EXPECT_EQ(sheet.overallProgress(), 66);
    sheet.setProcess(10, 1); // a smaller value is ignored
    EXPECT_EQ(sheet.overallProgress(), 66);
    sheet.setProcess(100, 2);
    EXPECT_EQ(sheet.overallProgress(), 100);
    // A new count starts the sheet over, so the 100 reached before does not carry into the next
    // set.
    sheet.setFilesCount(2);
    EXPECT_EQ(sheet.overallProgress(), 0);
}

TEST(FileCopy, CancelMidFileLeavesNoFileOfThisRun)
{
    const QString src = makeScratchDir("cancel-src"), dst = makeScratchDir("cancel-dst");
    ASSERT_TRUE(writeFile(src + "/a", QByteArray(50000, 'a')));
    ASSERT_TRUE(writeFile(dst + "/kept", "not ours"));
    // The second source is a pipe: the copy waits inside it until we let go.
    const QString fifo = src + "/b";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    std::atomic<bool> cancelled{false};
    std::thread writer([&] {
        // Opening a pipe for writing blocks until a reader opens it, so this thread waits here
        // until the copy reaches the second file.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const QByteArray part(8192, 'b');
        ASSERT_EQ(::write(fd, part.constData(), part.size()), part.size());
        // While the pipe stays open and silent, the copy sees neither more data nor the end of the
        // file, so the second file cannot complete before Cancel is pressed.
        waitUntil([&] { return cancelled.load(); }, 20000);
        ASSERT_EQ(::write(fd, part.constData(), part.size()), part.size());
        ::close(fd);
    });

    FileCopyManager manager;
    manager.setChunkSize(4096);
    SheetWatch watch(manager, [&](CopyWindowController* sheet) {
        // Press Cancel once part of the second file has been written.
        if (cancelled)
            return;
        for (const QString& name : entries(dst))
            if (name.startsWith(".b.vob") && QFileInfo(dst + '/' + name).size() > 0) {
                // Click first, then set the flag: the flag releases the writer, and the reverse
                // order could let the second file finish before the cancel arrives.
                sheet->cancelButton()->click();
                cancelled = true;
            }
    });
    const bool ok = manager.copyFiles({{"a.vob", src + "/a"}, {"b.vob", fifo}, {"c.vob", src + "/a"}}, dst);
    writer.join();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(ok);
    // a.vob comes earlier in the set and has to go as well; kept was there before the run and
    // stays.
    EXPECT_EQ(entries(dst), QStringList{"kept"});
    EXPECT_EQ(readFile(dst + "/kept"), "not ours");
}

TEST(FileCopy, AFailedOrRefusedFileEndsTheRunWithNoAndLeavesNothing)
{
    const QString src = makeScratchDir("fail-src");
    ASSERT_TRUE(writeFile(src + "/a", QByteArray(20000, 'a')));
    const struct
    {
        // The last four cases pair a readable source with a destination name that must be refused.
        const char* name;
        QString source;
    } cases[] = {
        {"missing.vob", src + "/none"},
        {"folder.vob", src},
        {"unreadable.vob", QStringLiteral("/proc/self/mem")}, // opens, then every read fails
        {"a/b", src + "/a"},
        {".", src + "/a"},
        {"..", src + "/a"},
        {"", src + "/a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Names such as "a/b" cannot be part of a single folder name, so a hash of the name tells
        // the folders apart.
        const QString dst = makeScratchDir(QStringLiteral("fail-dst-%1").arg(qHash(QString(c.name))));
        FileCopyManager manager;
        // "0" sorts first: a complete copy of this run that must go too.
        EXPECT_FALSE(manager.copyFiles({{"0.vob", src + "/a"}, {c.name, c.source}}, dst));
        EXPECT_EQ(entries(dst), QStringList{});
        EXPECT_EQ(entries(src), QStringList{"a"});
    }
}

TEST(FileCopy, TheSheetIsReusedAndFollowsItsParent)
{
    const QString src = makeScratchDir("reuse-src"), dst = makeScratchDir("reuse-dst");
    ASSERT_TRUE(writeFile(src + "/a", "a"));
    QWidget window;
    window.show();
    FileCopyManager manager;
    bool modal = false;
    SheetWatch watch(manager, [&](CopyWindowController* sheet) {
        modal = sheet->windowModality() == Qt::WindowModal && sheet->parentWidget() == &window;
    });
    EXPECT_TRUE(manager.copyFiles({{"one", src + "/a"}}, dst, &window));
    CopyWindowController* first = manager.copyWindow();
    EXPECT_TRUE(manager.copyFiles({{"two", src + "/a"}}, dst, &window));
    EXPECT_EQ(manager.copyWindow(), first);
    EXPECT_EQ(entries(dst), (QStringList{"one", "two"}));
    EXPECT_FALSE(first->isVisible());
    // A one-byte copy can be over before the timer's first tick; modal is then never assigned and
    // says nothing about the sheet.
    if (watch.shown)
        EXPECT_TRUE(modal);
}
