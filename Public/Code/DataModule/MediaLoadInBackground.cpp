/*
 * Loads media files off the main thread and reports start and finish to a delegate.
 * loadMediaFiles() waits for a busy loader to become idle, then queueLoad() counts the load and
 * filters and starts it on a shared queue; the end notice comes back through the relay and lowers
 * the count. The destructor relies on that count, guarded by m_mutex, to know when no load can
 * call back any more.
 */
#include "BrennowCode/MediaLoadInBackground.h"

#include "BrennowCode/MediaLoaderCtr.h"

#include "LoaderDelegateRelay.h"
#include "MediaLoaderSupport.h"

#include "Host/DispatchQueue.h"
#include "Quillon/OY_Logger.h"

#include <QPointer>

using namespace Pelliform;
using namespace Pelliform::MediaLoaderKeys;

namespace {

// Lives for the process: loads start one after another across instances.
Host::DispatchQueue& loadQueue()
{
    // Allocated and never deleted, so no destructor runs for it at process exit.
    static auto* queue = new Host::DispatchQueue(QStringLiteral("com.brennow.MediaLoadInBackground"));
    return *queue;
}

} // namespace

MediaLoadInBackground::MediaLoadInBackground(QObject* parent)
    : QObject(parent), _mediaLoader(HXMediaLoader::defaultMediaLoader()),
      _supportFormats(getAllSupportFormats()), m_loaderRelay(LoaderDelegateRelay::make(this))
{}

MediaLoadInBackground::~MediaLoadInBackground()
{
    // Queued starts hand this object to the loader: let them run, then cancel
    // and wait for the end notices (they only queue work to this thread), for
    // a while: a load still going then ends on its own, reporting to nobody.
    loadQueue().sync([] {});
    {
        std::unique_lock lock(m_mutex);
        if (m_loadsRunning > 0) {
            _mediaLoader.cancelLoads();
            // The wait releases the mutex, which the end notice needs to lower the count. The
            // condition is checked again on each wake-up, so with two loads running the first end
            // does not finish the wait.
            if (!m_loadEnded.wait_for(lock, kLoaderEndWaitLimit, [this] { return m_loadsRunning == 0; }))
                OY_Logger::share().logError(QStringLiteral("background load: the load did not end within %d "
                                                           "ms of its cancel; left to end on its own"),
                                            int(kLoaderEndWaitLimit.count()));
        }
    }
    // Needed after a timeout above all: the load may still hold the relay, and from here on the
    // relay no longer reaches this object.
    m_loaderRelay->detach();
}

QStringList MediaLoadInBackground::getAllSupportFormats()
{
    return MediaLoaderSupport::mediaTypes(QStringLiteral("AudioTypeKey")) +
           MediaLoaderSupport::mediaTypes(QStringLiteral("VideoTypeKey"));
}

// Keeps the paths that isMediaFile() accepts, in their order and with duplicates.
QStringList MediaLoadInBackground::filterUnSupportFormats(const QStringList& paths) const
{
    QStringList kept;
    for (const QString& path : paths)
        if (MediaLoaderCtr::isMediaFile(path, _supportFormats))
            kept << path;
    return kept;
}

void MediaLoadInBackground::loadMediaFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    if (_mediaLoader.mediaLoadState() == 1) {
        // The object may be gone by the time the loader is idle, hence the guard. Calling
        // loadMediaFiles() again repeats the state check, as another load may have started first.
        _mediaLoader.whenIdle([guard = QPointer(this), paths] {
            if (guard)
                guard->loadMediaFiles(paths);
        });
        return;
    }
    queueLoad(paths);
}

void MediaLoadInBackground::queueLoad(const QStringList& paths)
{
    {
        std::lock_guard lock(m_mutex);
        // Counted before queueing, so an end notice cannot lower the count ahead of this step.
        ++m_loadsRunning;
    }
    // A plain this is enough here because the destructor drains the queue first; the block posted
    // to the main thread may run later and needs the guard.
    loadQueue().async([this, paths] {
        const QStringList supported = filterUnSupportFormats(paths);
        QPointer<MediaLoadInBackground> guard(this);
        Host::dispatchAsyncMain([guard, supported] {
            if (guard && guard->_delegate)
                guard->_delegate->mediaLoadDidStart(&guard->_mediaLoader, supported);
        });
        QVariantList files;
        for (const QString& path : supported)
            files << path;
        _mediaLoader.loadFiles(files, 0, m_loaderRelay->forLoad());
    });
}

void MediaLoadInBackground::mediaLoaderDidEndLoad(const QVariantMap& userInfo)
{
    const Host::Array loaded = Host::toArray(userInfo.value(LoadedItemsKey));
    const Host::Array failed = Host::toArray(userInfo.value(FailLoadFilesKey));
    // Posted before the count drops, because the destructor may go on once it reads zero. With
    // this as context, Qt discards the call if the object is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, loaded, failed] {
            if (_delegate)
                _delegate->mediaLoadDidFinished(&_mediaLoader, loaded, failed);
        },
        Qt::QueuedConnection);
    std::lock_guard lock(m_mutex);
    --m_loadsRunning;
    // Notified with the mutex still held, so the waiting destructor cannot proceed and destroy the
    // condition variable during the call.
    m_loadEnded.notify_all();
}
