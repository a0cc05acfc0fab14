#pragma once

// The background media loader: probes a list of files on its own worker
// thread, makes a media item of each readable one, and reports the start,
// each file and the end to a delegate.
//
// Threads: every delegate call comes from the loader's worker thread, never
// the main thread, in this order for one load:
//   mediaLoaderDidStartLoad
//   per file: mediaLoaderDidStartLoadFile, mediaLoaderLoadPathForFile,
//             mediaLoaderMediaNameForFile, mediaLoaderIsLoadingFailedForFile,
//             then (when it did not fail) mediaLoaderItemsShouldLoadFromItems
//   mediaLoaderDidEndLoad (exactly once, also for an empty list or a cancel)
// The delegate is not owned; it must stay alive until its mediaLoaderDidEndLoad
// has returned. The loader's public members are thread-safe.

#include "Host/Value.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace Pelliform {

class HXMediaLoader;

// Keys of the dictionaries the loader hands to its delegate.
namespace MediaLoaderKeys {
inline const QString CurrentFileKey = QStringLiteral("CurrentFileKey"); // path text or {"path","name"}
inline const QString LoadedFileCountKey = QStringLiteral("LoadedFileCountKey"); // 1-based number of the file
inline const QString AllLoadFiesCountKey = QStringLiteral("AllLoadFiesCountKey"); // files in the load
inline const QString LoadedItemsKey = QStringLiteral("LoadedItemsKey"); // Host::Array of OY_MediaItem
inline const QString FailLoadFilesKey =
    QStringLiteral("FailLoadFilesKey");                                 // Host::Array of failure dictionaries
inline const QString CancelItemsKey = QStringLiteral("CancelItemsKey"); // items loaded before a cancel
inline const QString IsCancel = QStringLiteral("isCancel");
inline const QString IsDVD = QStringLiteral("isDVD");
inline const QString DVDPathKey = QStringLiteral("DVDPathKey");
// Entries of a failure dictionary.
inline const QString Name = QStringLiteral("name");
inline const QString FileNameID = QStringLiteral("FileNameID");
inline const QString ErrorType = QStringLiteral("ErrorType"); // 1: skipped by the delegate; 3: encrypted
inline constexpr int ErrorTypeEncrypted = 3; // scrambled VOB packs or a copy-protected disc; never decrypted
} // namespace MediaLoaderKeys

// True when a DVD-Video source (a VIDEO_TS folder or its parent, an ISO
// image, a mounted disc) is encrypted, as loadDVD finds it: its failure then
// carries ErrorTypeEncrypted. Any thread; reads the source.
bool isEncryptedDVDSource(const QString& path);

// Optional methods have defaults that do what a delegate without them gets.
class HXMediaLoaderDelegate
{
public:
    virtual ~HXMediaLoaderDelegate() = default;

    // userInfo: "isDVD", and "DVDPathKey" for a disc.
    virtual void mediaLoaderDidStartLoad(const QVariantMap& userInfo) {}
    // userInfo: "CurrentFileKey", "LoadedFileCountKey", "AllLoadFiesCountKey".
    virtual void mediaLoaderDidStartLoadFile(const QVariantMap& userInfo) {}
    virtual void mediaLoaderDidStartAnalysisDVD(const QVariantMap& userInfo) {}
    virtual bool mediaLoaderShouldAnalysisWhenLoadDVD(HXMediaLoader* loader) { return true; }
    // The path to probe for the file entry; empty skips it (a failure entry
    // with ErrorType 1). Default: the entry's path.
    virtual QString mediaLoaderLoadPathForFile(HXMediaLoader* loader, const QVariant& file,
                                               const QVariantMap& loadingInfo);
    // A display name for the items of the entry; empty keeps the file's name.
    virtual QString mediaLoaderMediaNameForFile(HXMediaLoader* loader, const QVariant& file,
                                                const QVariantMap& loadingInfo)
    {
        return {};
    }
    virtual bool mediaLoaderShouldLoadFileHasCSSProtect(HXMediaLoader* loader, const QVariantMap& loadingInfo)
    {
        return false;
    }
    // Default: failed when no item was made.
    virtual bool mediaLoaderIsLoadingFailedForFile(HXMediaLoader* loader, const QVariant& file,
                                                   const Host::Array& items)
    {
        return items.isEmpty();
    }
    // The items to keep of those made for one entry. Default: all.
    virtual Host::Array mediaLoaderItemsShouldLoadFromItems(HXMediaLoader* loader, const Host::Array& items,
                                                            const QVariantMap& loadingInfo)
    {
        return items;
    }
    // userInfo: "LoadedItemsKey", "FailLoadFilesKey", "CancelItemsKey", "isCancel", "isDVD" (and
    // "DVDPathKey" for a disc).
    virtual void mediaLoaderDidEndLoad(const QVariantMap& userInfo) {}
};

class HXMediaLoader
{
public:
    static HXMediaLoader& defaultMediaLoader();
    HXMediaLoader();
    // Cancels and waits for the running load.
    ~HXMediaLoader();

    // 1 while a load runs or waits to run, else 0.
    int mediaLoadState() const;

    // Loads the entries (path texts or {"path", "name"} dictionaries) in the
    // background. fastLoadType 0 = normal, 1 = fast (the same probe here).
    // A ".vob" file with scrambled packs fails with ErrorType 3.
    // A load asked for while another runs starts after it.
    void loadFiles(const QVariantList& files, int fastLoadType, HXMediaLoaderDelegate* delegate);
    // Loads a DVD-Video source (a VIDEO_TS folder or its parent, an ISO image,
    // a mounted disc): one item per title (media type 1, programID the title
    // number, length the title's playback time, the title set's streams),
    // handed once to mediaLoaderItemsShouldLoadFromItems; "isDVD" YES and
    // "DVDPathKey" the path in every notice. An encrypted source (scrambled
    // packs in a VOB, or the drive's copyright record) makes no item and one
    // failure entry with ErrorType 3; an unreadable one a failure entry
    // without it.
    void loadDVD(const QString& path, HXMediaLoaderDelegate* delegate);

    // The running load gives up the file it is opening (which counts as
    // neither loaded nor failed), stops before its next file and ends with
    // "isCancel" YES; items loaded so far go under "CancelItemsKey".
    void cancelLoads();
    // As cancelLoads, and the items loaded so far are dropped.
    void cancelLoadAndRemoveAllLoadedItems();

    // Kept for callers that set it; it changes nothing here.
    void setIsAppstoreProduct(bool value);

    // Blocks until no load runs or waits (tests, shutdown).
    void waitUntilIdle();
    // Runs fn once on the main thread after no load runs or waits; queued at
    // once when the loader is idle now. A load asked for before fn runs may
    // make the loader busy again: callers look at mediaLoadState once more.
    // Any thread; fn must guard whatever it touches against being gone.
    void whenIdle(std::function<void()> fn);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Pelliform
