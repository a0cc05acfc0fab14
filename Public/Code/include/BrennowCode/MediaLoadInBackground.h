#pragma once

// Loads media files through the shared HXMediaLoader without any window: the
// list is filtered by extension, the load is started from a serial queue of
// this class (one load start after another, process-wide), and the start and
// the end are reported to the delegate.
//
// Threads: create, call and destroy on the main thread. Both reports reach
// the delegate on the main thread, queued; the queue never waits on the main
// thread. Destroying the object cancels its loads and waits for their ends.

#include "Host/Value.h"
#include "Pelliform/HXMediaLoader.h"

#include <QObject>
#include <QStringList>

#include <condition_variable>
#include <memory>
#include <mutex>

// Both optional. Main thread. Not owned; clear it before it goes away.
class MediaLoadDelegate
{
public:
    virtual ~MediaLoadDelegate() = default;
    // The load starts on the filtered paths (possibly none).
    virtual void mediaLoadDidStart(Pelliform::HXMediaLoader* loader, const QStringList& supportFiles) {}
    // The loader's loaded items and failure entries.
    virtual void mediaLoadDidFinished(Pelliform::HXMediaLoader* loader, const Host::Array& successFiles,
                                      const Host::Array& failedFiles)
    {}
};

class LoaderDelegateRelay;

class MediaLoadInBackground : public QObject, public Pelliform::HXMediaLoaderDelegate
{
public:
    explicit MediaLoadInBackground(QObject* parent = nullptr);
    ~MediaLoadInBackground() override;

    // A null or empty list does nothing; a busy loader is waited for (its
    // idle report) before the load is queued.
    void loadMediaFiles(const QStringList& paths);
    // "AudioTypeKey" then "VideoTypeKey" of the MediaType list, whole; empty
    // when the list is missing.
    static QStringList getAllSupportFormats();
    QStringList filterUnSupportFormats(const QStringList& paths) const;

    MediaLoadDelegate* delegate() const { return _delegate; }
    void setDelegate(MediaLoadDelegate* delegate) { _delegate = delegate; }

    // The loader's end notice (its thread): queued to the delegate.
    void mediaLoaderDidEndLoad(const QVariantMap& userInfo) override;

private:
    void queueLoad(const QStringList& paths);

    Pelliform::HXMediaLoader& _mediaLoader;
    const QStringList _supportFormats;
    MediaLoadDelegate* _delegate = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_loadEnded;
    int m_loadsRunning = 0; // guarded by m_mutex: queued or running, end not yet handed over
    // What the loader is handed in place of this object (see MediaLoaderCtr).
    std::shared_ptr<LoaderDelegateRelay> m_loaderRelay;
};
