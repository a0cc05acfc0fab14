/*
 * Drives the one shared media loader with generated fixture files and checks what it reports
 * through its delegate: the exact order of callbacks, the result map of the end call, cancelling
 * and the idle report. Callbacks arrive on a thread other than the main one, so the recording
 * delegate collects them under a mutex and the tests look at the results once the loader is idle.
 * Since the tests use the same loader instance and pass it delegates that live on the stack, each
 * load has to finish before its test returns.
 */
#include "Pelliform/HXMediaLoader.h"
#include "Pelliform/OY_MediaItem.h"

#include "fixtures/MediaFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QThread>

#include <mutex>

using namespace Pelliform;
using namespace Pelliform::MediaLoaderKeys;

namespace {

// Records what the loader says, and from which thread.
class RecordingDelegate : public HXMediaLoaderDelegate
{
public:
    void mediaLoaderDidStartLoad(const QVariantMap&) override { note("start"); }
    void mediaLoaderDidStartLoadFile(const QVariantMap& info) override
    {
        note(QStringLiteral("file %1/%2")
                 .arg(info.value(LoadedFileCountKey).toInt())
                 .arg(info.value(AllLoadFiesCountKey).toInt()));
        stateDuringLoad = HXMediaLoader::defaultMediaLoader().mediaLoadState();
        // The cancel is issued from inside the callback, so it lands at a fixed point: the file
        // has been announced but its path has not been asked for yet. File counts start at 1, so
        // the default of -1 never matches and nothing is cancelled.
        if (cancelAtFile == info.value(LoadedFileCountKey).toInt())
            HXMediaLoader::defaultMediaLoader().cancelLoads();
    }
    // Only notes the call and leaves the answer to the base class, so the tests cover the default
    // handling of both plain paths and maps with a "path" entry.
    QString mediaLoaderLoadPathForFile(HXMediaLoader* loader, const QVariant& file,
                                       const QVariantMap& info) override
    {
        note("path");
        return HXMediaLoaderDelegate::mediaLoaderLoadPathForFile(loader, file, info);
    }
    // A plain path string converts to an empty map and so gives an empty name; only entries passed
    // as maps can carry one.
    QString mediaLoaderMediaNameForFile(HXMediaLoader*, const QVariant& file, const QVariantMap&) override
    {
        note("name");
        return file.toMap().value("name").toString();
    }
    // An empty item list is what counts as a failure here. The answer steers the loader: after
    // "loaded" it goes on to ask which items to keep, after "failed" it moves to the next file.
    bool mediaLoaderIsLoadingFailedForFile(HXMediaLoader*, const QVariant&, const Host::Array& items) override
    {
        note(items.isEmpty() ? "failed" : "loaded");
        return items.isEmpty();
    }
    Host::Array mediaLoaderItemsShouldLoadFromItems(HXMediaLoader*, const Host::Array& items,
                                                    const QVariantMap&) override
    {
        note("keep");
        return items;
    }
    void mediaLoaderDidEndLoad(const QVariantMap& info) override
    {
        // Noted before the lock is taken because note() locks the same non-recursive mutex and
        // would deadlock otherwise. "end" therefore shows up in the calls slightly before the
        // result map is stored.
        note("end");
        std::lock_guard lock(mutex);
        end = info;
    }

    void note(const QString& what)
    {
        std::lock_guard lock(mutex);
        calls << what;
        // The flag is never reset, so a single callback on the main thread during a load is enough
        // to fail the check.
        if (QThread::currentThread() == mainThread)
            calledOnMainThread = true;
    }

    std::mutex mutex;
    QStringList calls;
    QVariantMap end;
    bool calledOnMainThread = false;
    // Overwritten at each file start; -1 means no file was ever started.
    int stateDuringLoad = -1;
    int cancelAtFile = -1;
    // Taken at construction, so the delegate must be created on the main thread for the thread
    // checks to mean anything.
    QThread* mainThread = QThread::currentThread();
};

// Uses EXPECT because gtest's ASSERT macros return without a value and cannot be used in a
// function that returns a string. After a failure the test carries on with the empty path.
QString fixture(const QString& made)
{
    EXPECT_FALSE(made.isEmpty());
    return made;
}

} // namespace

TEST(HXMediaLoader, LoadsGoodFilesAndListsEachBadOneAsAFailure)
{
    const QString movie = fixture(MediaFixtures::video({}));
    const QString still = fixture(MediaFixtures::picture({}));
    const QStringList bad = {MediaFixtures::badMedia(MediaFixtures::BadMedia::Garbage),
                             MediaFixtures::badMedia(MediaFixtures::BadMedia::Empty),
                             MediaFixtures::badMedia(MediaFixtures::BadMedia::TruncatedMp4),
                             MediaFixtures::badMedia(MediaFixtures::BadMedia::NoStreams)};

    // Mixes both accepted entry forms, a bare path and a map with path and name. With the four bad
    // files this makes six, hence the "/6" in the expected calls.
    QVariantList files{movie, QVariantMap{{"path", still}, {"name", "Holiday"}}};
    for (const QString& path : bad)
        files << path;

    RecordingDelegate delegate;
    HXMediaLoader& loader = HXMediaLoader::defaultMediaLoader();
    loader.loadFiles(files, 0, &delegate);
    // Needed before the unlocked reads of the delegate's fields below.
    loader.waitUntilIdle();
    EXPECT_EQ(loader.mediaLoadState(), 0);
    EXPECT_EQ(delegate.stateDuringLoad, 1);
    EXPECT_FALSE(delegate.calledOnMainThread);

    QStringList expected{"start",    "file 1/6", "path", "name",   "loaded", "keep",
                         "file 2/6", "path",     "name", "loaded", "keep"};
    // Files 3 to 6 are the bad ones. They are still asked for path and name, but no "keep"
    // follows, and one failure does not stop the files after it.
    for (int i = 3; i <= 6; ++i)
        expected << QStringLiteral("file %1/6").arg(i) << "path"
                 << "name"
                 << "failed";
    expected << "end";
    EXPECT_EQ(delegate.calls, expected);

    EXPECT_FALSE(delegate.end.value(IsCancel).toBool());
    EXPECT_FALSE(delegate.end.value(IsDVD).toBool());
    const Host::Array loaded = Host::toArray(delegate.end.value(LoadedItemsKey));
    ASSERT_EQ(loaded.count(), 2);
    auto first = loaded.objectAt<OY_MediaItem>(0);
    auto second = loaded.objectAt<OY_MediaItem>(1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->mediaPath(), movie);
    EXPECT_TRUE(first->hasVideo());
    EXPECT_NEAR(first->length(), 2.0, 0.1);
    EXPECT_EQ(second->displayName(), "Holiday");
    EXPECT_GT(second->length(), 0); // a still gets a still length

    const Host::Array failed = Host::toArray(delegate.end.value(FailLoadFilesKey));
    ASSERT_EQ(failed.count(), bad.size());
    // Failures are expected in the order the files were listed, so they can be compared by index.
    for (int i = 0; i < failed.count(); ++i)
        EXPECT_EQ(failed.dictionaryAt(i).string(FileNameID), bad.at(i));
}

TEST(HXMediaLoader, EndsOnceForAnEmptyListAndForADvdSource)
{
    RecordingDelegate delegate;
    HXMediaLoader& loader = HXMediaLoader::defaultMediaLoader();
    loader.loadFiles({}, 1, &delegate);
    loader.waitUntilIdle();
    EXPECT_EQ(delegate.calls, (QStringList{"start", "end"}));
    EXPECT_EQ(Host::toArray(delegate.end.value(LoadedItemsKey)).count(), 0);

    // A fresh delegate, as the recorded calls would otherwise add to those of the first load.
    RecordingDelegate dvd;
    loader.loadDVD("/nowhere/VIDEO_TS", &dvd);
    loader.waitUntilIdle();
    // A DVD source makes no per-file calls; its failure shows only in the end map, as one entry.
    EXPECT_EQ(dvd.calls, (QStringList{"start", "end"}));
    EXPECT_TRUE(dvd.end.value(IsDVD).toBool());
    EXPECT_EQ(dvd.end.value(DVDPathKey).toString(), "/nowhere/VIDEO_TS");
    EXPECT_EQ(Host::toArray(dvd.end.value(FailLoadFilesKey)).count(), 1);
}

TEST(HXMediaLoader, CancelStopsTheFileBeingOpenedAndHandsBackWhatLoaded)
{
    const QString movie = fixture(MediaFixtures::video({}));
    RecordingDelegate delegate;
    delegate.cancelAtFile = 2; // cancel while file 2 starts: its opening is given up, file 3 never starts
    HXMediaLoader& loader = HXMediaLoader::defaultMediaLoader();
    loader.loadFiles({movie, movie, movie}, 0, &delegate);
    loader.waitUntilIdle();

    EXPECT_TRUE(delegate.end.value(IsCancel).toBool());
    // File 1 had finished before the cancel, so it is handed back under the cancel key instead of
    // the loaded one. File 2, given up while opening, is not counted as a failure.
    EXPECT_EQ(Host::toArray(delegate.end.value(LoadedItemsKey)).count(), 0);
    EXPECT_EQ(Host::toArray(delegate.end.value(CancelItemsKey)).count(), 1);
    EXPECT_EQ(Host::toArray(delegate.end.value(FailLoadFilesKey)).count(), 0);
    EXPECT_FALSE(delegate.calls.contains("file 3/3"));

    // A later load is not affected by the earlier cancel.
    RecordingDelegate again;
    loader.loadFiles({movie}, 0, &again);
    loader.waitUntilIdle();
    EXPECT_FALSE(again.end.value(IsCancel).toBool());
    EXPECT_EQ(Host::toArray(again.end.value(LoadedItemsKey)).count(), 1);
}

// The idle report comes on the main thread after the load has ended, and at
// once (queued) when nothing runs.
TEST(HXMediaLoader, ReportsIdleOnTheMainThreadAfterTheLoadEnds)
{
    const QString movie = fixture(MediaFixtures::video({}));
    RecordingDelegate delegate;
    HXMediaLoader& loader = HXMediaLoader::defaultMediaLoader();
    loader.loadFiles({movie, movie}, 0, &delegate);
    bool reported = false;
    bool onMain = false;
    int stateWhenReported = -1;
    bool endSeenWhenReported = false;
    loader.whenIdle([&] {
        reported = true;
        onMain = QThread::currentThread() == delegate.mainThread;
        stateWhenReported = loader.mediaLoadState();
        // The loader's thread writes the calls, so they are read under the lock. The plain bools
        // need none, as the callback is run by the event loop on the thread that waits below.
        std::lock_guard lock(delegate.mutex);
        endSeenWhenReported = delegate.calls.contains("end");
    });
    // Events have to be processed here, because the report is queued to the main thread and would
    // not run while that thread was simply blocked.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return reported; }, 60000));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(stateWhenReported, 0);
    EXPECT_TRUE(endSeenWhenReported);

    // The loader is already idle at this point, which makes this the case where nothing is
    // running.
    bool idleNow = false;
    loader.whenIdle([&] { idleNow = true; });
    EXPECT_FALSE(idleNow); // queued, not run inside the call
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return idleNow; }));
}
