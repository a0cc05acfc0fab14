/*
 * Loads media off the caller's thread: each request becomes a job on one dispatch queue, which
 * turns file entries or a DVD path into media items and tells the delegate about each stage. The
 * outcome comes as one dictionary in mediaLoaderDidEndLoad(), with loaded, cancelled and failed
 * entries kept apart. Jobs and callers share a count of unfinished loads, which the idle waits
 * depend on, and a running load number, which lets a cancel hit earlier file loads but not later
 * ones. The delegate is held as a raw pointer and called inside the job, so it must outlive its
 * load.
 */
#include "Pelliform/HXMediaLoader.h"

#include "DvdTitles.h"

#include "Pelliform/HXMediaFileInfo.h"
#include "Pelliform/OY_MediaItem.h"

#include "Host/DispatchQueue.h"
#include "Quillon/OY_Logger.h"

#include <QFileInfo>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace Pelliform {

using namespace MediaLoaderKeys;

namespace {

// The path of a file entry: a path text, or the "path" of a dictionary.
QString entryPath(const QVariant& file)
{
    if (file.typeId() == QMetaType::QString)
        return file.toString();
    if (file.typeId() == qMetaTypeId<Host::Dictionary>())
        return file.value<Host::Dictionary>().string(QStringLiteral("path"));
    // Anything else is read as a map. A value that is no map ends as an empty path, which run()
    // reports as a failed file.
    return file.toMap().value(QStringLiteral("path")).toString();
}

// An explicit name in the entry wins; otherwise the last part of the path is used, so a plain
// "/a/b.vob" gives "b.vob".
QString entryName(const QVariant& file)
{
    QString name;
    if (file.typeId() == qMetaTypeId<Host::Dictionary>())
        name = file.value<Host::Dictionary>().string(Name);
    else if (file.typeId() == QMetaType::QVariantMap)
        name = file.toMap().value(Name).toString();
    return name.isEmpty() ? QFileInfo(entryPath(file)).fileName() : name;
}

// Builds the entry reported for a file that did not load. An error type of 0 means no specific
// reason, and the key is then left out altogether.
QVariant failure(const QVariant& file, const QString& path, int errorType)
{
    Host::Dictionary entry = Host::Dictionary::make();
    entry.setValue(Name, entryName(file));
    entry.setValue(FileNameID, path.isEmpty() ? entryPath(file) : path);
    if (errorType != 0)
        entry.setValue(ErrorType, errorType);
    return QVariant::fromValue(entry);
}

// One item per readable file, from its first program.
Host::Array makeItems(const QString& path, const OpenLimits& limits)
{
    // An empty array is the only sign of failure. A cancelled probe looks the same, so run()
    // checks the cancel mark afterwards to tell them apart.
    Host::Array items = Host::Array::make();
    QString error;
    const HXFileInfoRef file = HXMediaFileInfo::probeFile(path, &error, limits);
    if (!file || file->programInfos.isEmpty()) {
        OY_Logger::share().logInfo(QStringLiteral("Load media %@ failed: %@"), path, error);
        return items;
    }
    if (auto item = OY_MediaItem::initMediaItemWithProgramInfo(file->programInfos.first(), file))
        items.append(Host::fromObject(item));
    return items;
}

} // namespace

QString HXMediaLoaderDelegate::mediaLoaderLoadPathForFile(HXMediaLoader*, const QVariant& file,
                                                          const QVariantMap&)
{
    return entryPath(file);
}

struct HXMediaLoader::Impl
{
    Host::DispatchQueue queue{QStringLiteral("HXMediaLoader")};
    std::atomic<int> pending{0}; // loads asked for and not yet ended
    // Raised before use, so the first load is number 1 and the initial cancel mark of 0 cancels
    // nothing.
    std::atomic<quint64> submitted{0};
    std::atomic<quint64> cancelledUpTo{0}; // loads with a number up to this are cancelled
    // Decides whether a cancelled file load still hands over the items it had finished.
    std::atomic<bool> dropLoaded{false};
    std::mutex idleMutex;
    std::condition_variable idle; // signalled when pending drops to 0
    std::vector<std::function<void()>> idleReports; // guarded by idleMutex

    bool isCancelled(quint64 number) const { return number <= cancelledUpTo.load(); }

    void finishOne()
    {
        // The count drops under the lock, so a waiter cannot check it and then miss the signal.
        // The reports are taken out under the same lock but dispatched after it is released.
        std::vector<std::function<void()>> reports;
        {
            std::lock_guard lock(idleMutex);
            if (--pending == 0) {
                idle.notify_all();
                reports.swap(idleReports);
            }
        }
        for (auto& report : reports)
            Host::dispatchAsyncMain(std::move(report));
    }

    // Runs one file load from start notice to end notice. A file that fails is recorded and the
    // loop goes on; only a cancel ends it early.
    void run(HXMediaLoader* loader, quint64 number, const QVariantList& files,
             HXMediaLoaderDelegate* delegate)
    {
        const QVariantMap loadingInfo{{IsDVD, false}};
        if (delegate)
            delegate->mediaLoaderDidStartLoad(loadingInfo);

        Host::Array loaded = Host::Array::make();
        Host::Array failed = Host::Array::make();
        bool cancelled = false;
        const int count = static_cast<int>(files.size());
        for (int i = 0; i < count; ++i) {
            if (isCancelled(number)) {
                cancelled = true;
                break;
            }
            const QVariant& file = files.at(i);
            QVariantMap info = loadingInfo;
            info.insert(CurrentFileKey, file);
            if (delegate) {
                QVariantMap notice = info;
                // Counts the file now starting, so the first of three is announced as 1 of 3.
                notice.insert(LoadedFileCountKey, i + 1);
                notice.insert(AllLoadFiesCountKey, count);
                delegate->mediaLoaderDidStartLoadFile(notice);
            }
            const QString path =
                delegate ? delegate->mediaLoaderLoadPathForFile(loader, file, info) : entryPath(file);
            if (path.isEmpty()) {
                failed.append(failure(file, path, 1));
                continue;
            }
            const QString name =
                delegate ? delegate->mediaLoaderMediaNameForFile(loader, file, info) : QString();
            // A cancel also stops the probe of a file that is slow to open;
            // the file it stopped is not a failure.
            OpenLimits limits;
            limits.isCancelled = [this, number] { return isCancelled(number); };
            // The scrambling test runs only for the suffix "vob" in any letter case, and before
            // the probe, so a refused file is never opened for items.
            if (QFileInfo(path).suffix().compare(QLatin1String("vob"), Qt::CaseInsensitive) == 0 &&
                DvdTitles::isScrambledVobFile(path)) {
                OY_Logger::share().logInfo(QStringLiteral("Encrypted VOB refused: %@"), path);
                failed.append(failure(file, path, ErrorTypeEncrypted));
                continue;
            }
            Host::Array items = makeItems(path, limits);
            // Items that were completed in spite of a cancel are kept. If that was the last file,
            // the loop simply ends and the load counts as not cancelled.
            if (items.isEmpty() && isCancelled(number)) {
                cancelled = true;
                break;
            }
            if (!name.isEmpty()) {
                for (int k = 0; k < items.count(); ++k) {
                    if (auto item = items.objectAt<OY_MediaItem>(k))
                        item->setDisplayName(name);
                }
            }
            // The delegate has the last word: it may reject a file that gave items, or accept one
            // that gave none.
            const bool hasFailed =
                delegate ? delegate->mediaLoaderIsLoadingFailedForFile(loader, file, items) : items.isEmpty();
            if (hasFailed) {
                failed.append(failure(file, path, 0));
                continue;
            }
            const Host::Array kept =
                delegate ? delegate->mediaLoaderItemsShouldLoadFromItems(loader, items, info) : items;
            for (int k = 0; k < kept.count(); ++k)
                loaded.append(kept.at(k));
        }
        // All the item keys are present in both cases. If a cancel is seen before the fourth file,
        // the items of the first three move to the cancelled list, or are dropped on request;
        // failures are reported either way.
        QVariantMap end = loadingInfo;
        end.insert(IsCancel, cancelled);
        if (cancelled) {
            end.insert(LoadedItemsKey, QVariant::fromValue(Host::Array::make()));
            end.insert(CancelItemsKey, QVariant::fromValue(dropLoaded.load() ? Host::Array::make() : loaded));
        } else {
            end.insert(LoadedItemsKey, QVariant::fromValue(loaded));
            end.insert(CancelItemsKey, QVariant::fromValue(Host::Array::make()));
        }
        end.insert(FailLoadFilesKey, QVariant::fromValue(failed));
        if (delegate)
            delegate->mediaLoaderDidEndLoad(end);
    }

    // Handles a whole disc as one step. The cancel mark is not consulted here, so the end notice
    // reports IsCancel as false.
    void runDVD(HXMediaLoader* loader, const QString& path, HXMediaLoaderDelegate* delegate)
    {
        const QVariantMap info{{IsDVD, true}, {DVDPathKey, path}};
        if (delegate) {
            delegate->mediaLoaderDidStartLoad(info);
            delegate->mediaLoaderDidStartAnalysisDVD(info);
        }
        Host::Array loaded = Host::Array::make();
        Host::Array failed = Host::Array::make();
        const DvdTitles::Disc disc = DvdTitles::read(path);
        if (disc.encrypted) {
            OY_Logger::share().logInfo(QStringLiteral("Encrypted DVD refused: %@"), path);
            failed.append(failure(path, path, ErrorTypeEncrypted));
        } else {
            Host::Array items = Host::Array::make();
            for (const DvdTitles::Title& title : disc.titles)
                if (auto item = DvdTitles::makeItem(path, title, 1))
                    items.append(Host::fromObject(item));
            if (items.isEmpty()) {
                OY_Logger::share().logInfo(QStringLiteral("Load DVD %@ failed: %@"), path, disc.error);
                failed.append(failure(path, path, 0));
            } else {
                loaded = delegate ? delegate->mediaLoaderItemsShouldLoadFromItems(loader, items, info) : items;
            }
        }
        QVariantMap end = info;
        end.insert(IsCancel, false);
        // A delegate may return a null array; the receiver still gets an empty one.
        end.insert(LoadedItemsKey, QVariant::fromValue(loaded ? loaded : Host::Array::make()));
        end.insert(CancelItemsKey, QVariant::fromValue(Host::Array::make()));
        end.insert(FailLoadFilesKey, QVariant::fromValue(failed));
        if (delegate)
            delegate->mediaLoaderDidEndLoad(end);
    }
};

HXMediaLoader& HXMediaLoader::defaultMediaLoader()
{
    static HXMediaLoader* loader = new HXMediaLoader; // lives for the process
    return *loader;
}

HXMediaLoader::HXMediaLoader() : d(new Impl)
{}

// Queued jobs hold a plain pointer to this object, so it must not go before they end. Destroying
// it from a delegate callback would wait for the very job that is running.
HXMediaLoader::~HXMediaLoader()
{
    cancelLoads();
    waitUntilIdle();
}

int HXMediaLoader::mediaLoadState() const
{
    return d->pending.load() > 0 ? 1 : 0;
}

// Both counters rise on the caller's thread before the job is queued, so a wait or a cancel right
// after this call already covers the load.
void HXMediaLoader::loadFiles(const QVariantList& files, int fastLoadType, HXMediaLoaderDelegate* delegate)
{
    Q_UNUSED(fastLoadType);
    ++d->pending;
    const quint64 number = ++d->submitted;
    d->queue.async([this, number, files, delegate] {
        d->dropLoaded = false;
        d->run(this, number, files, delegate);
        d->finishOne();
    });
}

void HXMediaLoader::loadDVD(const QString& path, HXMediaLoaderDelegate* delegate)
{
    ++d->pending;
    ++d->submitted;
    d->queue.async([this, path, delegate] {
        d->runDVD(this, path, delegate);
        d->finishOne();
    });
}

// With loads 1 to 3 submitted the mark becomes 3: those stop at their next check, while load 4
// runs normally.
void HXMediaLoader::cancelLoads()
{
    d->cancelledUpTo = d->submitted.load();
}

void HXMediaLoader::cancelLoadAndRemoveAllLoadedItems()
{
    // Set before the cancel mark, so a running load that notices this cancel finds the flag
    // already raised.
    d->dropLoaded = true;
    cancelLoads();
}

void HXMediaLoader::setIsAppstoreProduct(bool)
{}

void HXMediaLoader::waitUntilIdle()
{
    std::unique_lock lock(d->idleMutex);
    d->idle.wait(lock, [this] { return d->pending.load() == 0; });
}

// Calls fn on the main queue, never directly from here. Testing and storing under the mutex of
// finishOne() means a report is either stored before the count reaches 0 or sent at once.
void HXMediaLoader::whenIdle(std::function<void()> fn)
{
    {
        std::lock_guard lock(d->idleMutex);
        if (d->pending.load() > 0) {
            d->idleReports.push_back(std::move(fn));
            return;
        }
    }
    Host::dispatchAsyncMain(std::move(fn));
}

// Applies the same test by which runDVD() refuses a disc.
bool isEncryptedDVDSource(const QString& path)
{
    return DvdTitles::read(path).encrypted;
}

} // namespace Pelliform
