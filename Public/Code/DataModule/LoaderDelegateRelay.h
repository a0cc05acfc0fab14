#pragma once

// Stands between the media loader and a window that may stop waiting for a
// load: the loader is handed the relay, which forwards every question and
// notice to the owner until detach(), and which lives until the end notice
// of every load it was handed to. An owner that gives up waiting (a limit)
// detaches and may die while the load ends on its own; questions asked after
// that get the loader's default answers.
//
// Thread-safe. forLoad() and detach() on the owner's thread; the rest on the
// loader's.

#include "Host/DelegateSlot.h"

#include "Pelliform/HXMediaLoader.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

// How long a window going away waits for a cancelled load to end.
inline constexpr std::chrono::milliseconds kLoaderEndWaitLimit{3000};

class LoaderDelegateRelay final : public Pelliform::HXMediaLoaderDelegate
{
public:
    // Not owned; the owner calls detach() before it dies.
    static std::shared_ptr<LoaderDelegateRelay> make(Pelliform::HXMediaLoaderDelegate* owner);

    // The delegate to hand one load: valid until that load's end notice.
    Pelliform::HXMediaLoaderDelegate* forLoad();
    // Waits for a question or notice under way, then forwards nothing more.
    void detach();

    void mediaLoaderDidStartLoad(const QVariantMap& userInfo) override;
    void mediaLoaderDidStartLoadFile(const QVariantMap& userInfo) override;
    void mediaLoaderDidStartAnalysisDVD(const QVariantMap& userInfo) override;
    bool mediaLoaderShouldAnalysisWhenLoadDVD(Pelliform::HXMediaLoader* loader) override;
    QString mediaLoaderLoadPathForFile(Pelliform::HXMediaLoader* loader, const QVariant& file,
                                       const QVariantMap& loadingInfo) override;
    QString mediaLoaderMediaNameForFile(Pelliform::HXMediaLoader* loader, const QVariant& file,
                                        const QVariantMap& loadingInfo) override;
    bool mediaLoaderShouldLoadFileHasCSSProtect(Pelliform::HXMediaLoader* loader,
                                                const QVariantMap& loadingInfo) override;
    bool mediaLoaderIsLoadingFailedForFile(Pelliform::HXMediaLoader* loader, const QVariant& file,
                                           const Host::Array& items) override;
    Host::Array mediaLoaderItemsShouldLoadFromItems(Pelliform::HXMediaLoader* loader,
                                                    const Host::Array& items,
                                                    const QVariantMap& loadingInfo) override;
    // Forwards, then lets go of the load's hold (maybe the last: the relay ends with it).
    void mediaLoaderDidEndLoad(const QVariantMap& userInfo) override;

private:
    LoaderDelegateRelay() = default;

    Host::DelegateSlot<Pelliform::HXMediaLoaderDelegate> m_owner;
    std::weak_ptr<LoaderDelegateRelay> m_self;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<LoaderDelegateRelay>>
        m_loadHolds; // guarded by m_mutex; one per load not ended
};
