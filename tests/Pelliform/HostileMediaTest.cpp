/*
 * Checks that probing and loading turn away titles that are, or point to, something other than
 * plain media, and that an opening can be cut short. The fixtures lay named pipes where a careless
 * open would land; opening a pipe for reading normally blocks until a writer comes, so a followed
 * name would show as a hang. The same titles go through HXMediaFileInfo directly and then through
 * the shared loader, whose delegate keeps the final report.
 */
#include "Pelliform/HXMediaFileInfo.h"
#include "Pelliform/HXMediaLoader.h"

#include "fixtures/HostileMedia.h"
#include "fixtures/MediaFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <mutex>

using namespace Pelliform;
using namespace Pelliform::MediaLoaderKeys;

namespace {

class RecordingDelegate : public HXMediaLoaderDelegate
{
public:
    void mediaLoaderDidEndLoad(const QVariantMap& info) override
    {
        std::lock_guard lock(mutex);
        end = info;
    }

    std::mutex mutex;
    QVariantMap end;
};

} // namespace

// Each title is refused at once with its name in the error: nothing it names
// is opened, and no pipe blocks the probe.
TEST(HostileMedia, ProbeRefusesTitlesThatAreOrNameOtherFiles)
{
    QStringList pipes;
    const auto titles =
        HostileMedia::titles(TestEnvironment::makeScratchDir(QStringLiteral("hostile")), pipes);
    // Set up after titles has filled the pipe list and before the first probe, so that the pipes
    // are covered from the start.
    HostileMedia::PipeWatchdog watchdog(pipes);
    for (const HostileMedia::Title& title : titles) {
        SCOPED_TRACE(title.path.toStdString());
        ASSERT_FALSE(title.path.isEmpty());
        QString error;
        EXPECT_FALSE(HXMediaFileInfo::probeFile(title.path, &error));
        EXPECT_TRUE(error.contains(title.path)) << error.toStdString();
        EXPECT_TRUE(error.contains(title.expectedError)) << error.toStdString();
    }
}

// A picture named like a numbered sequence is read alone: the pipe its
// pattern would name next to it is never opened.
TEST(HostileMedia, PictureNamedLikeASequenceIsReadAlone)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("sequence"));
    // This is the name the pattern frame%d.jpg gives for number 1, so reading the title as a
    // sequence would run into the pipe.
    const QString pipe = HostileMedia::fifo(dir, QStringLiteral("frame1.jpg"));
    HostileMedia::PipeWatchdog watchdog({pipe});
    const QString title = dir + QStringLiteral("/frame%d.jpg");
    ASSERT_TRUE(QFile::copy(MediaFixtures::picture({320, 240, QStringLiteral("jpg")}), title));
    QString error;
    const HXFileInfoRef file = HXMediaFileInfo::probeFile(title, &error);
    ASSERT_TRUE(file) << error.toStdString();
    EXPECT_TRUE(file->isPicture);
}

TEST(HostileMedia, LoaderListsEachAsAFailureAndEnds)
{
    QStringList pipes;
    const auto titles =
        HostileMedia::titles(TestEnvironment::makeScratchDir(QStringLiteral("hostile")), pipes);
    HostileMedia::PipeWatchdog watchdog(pipes);
    QVariantList files;
    for (const HostileMedia::Title& title : titles)
        files << title.path;
    RecordingDelegate delegate;
    HXMediaLoader& loader = HXMediaLoader::defaultMediaLoader();
    loader.loadFiles(files, 0, &delegate);
    loader.waitUntilIdle();

    // Refused titles do not count as a cancel: the load runs through the list and ends normally.
    EXPECT_FALSE(delegate.end.value(IsCancel).toBool());
    EXPECT_EQ(Host::toArray(delegate.end.value(LoadedItemsKey)).count(), 0);
    const Host::Array failed = Host::toArray(delegate.end.value(FailLoadFilesKey));
    // One entry per title, in the order given. The loop below indexes both lists, so the counts
    // have to match first.
    ASSERT_EQ(failed.count(), files.size());
    for (int i = 0; i < failed.count(); ++i)
        EXPECT_EQ(failed.dictionaryAt(i).string(FileNameID), files.at(i).toString());
}

// The caller's cancel and the time limit end an opening, with the reason.
TEST(HostileMedia, CancelAndTimeLimitEndTheOpening)
{
    const QString movie = MediaFixtures::video({});
    // Each case trips one limit only: the first cancels as soon as it is asked but keeps the usual
    // time, the second has no cancel function and 0 ms. The exact message then shows which limit
    // ended the opening.
    struct Case
    {
        const char* name;
        OpenLimits limits;
        QString expected;
    } cases[] = {
        {"cancelled",
         {[] { return true; }, kOpenTimeLimit},
         QStringLiteral("opening %1 was cancelled").arg(movie)},
        {"time is up",
         {nullptr, std::chrono::milliseconds(0)},
         QStringLiteral("%1 took too long to open").arg(movie)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(HXMediaFileInfo::probeFile(movie, &error, c.limits));
        EXPECT_EQ(error, c.expected);
    }
    QString error;
    // The counterpart: the same movie opens when the cancel function answers false and the usual
    // time applies, so the failures above come from the limits and not from the file.
    EXPECT_TRUE(HXMediaFileInfo::probeFile(movie, &error, {[] { return false; }, kOpenTimeLimit}))
        << error.toStdString();
}
