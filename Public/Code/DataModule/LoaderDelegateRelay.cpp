/*
 * Forwards loader callbacks to an owner that can be removed at any time, and keeps the relay alive
 * through references to itself. Each forLoad() stores one such reference and each end notice
 * releases one. Questions first take the base class answer and then let the owner overwrite it, so
 * the default stands once detach() has emptied the slot.
 */
#include "LoaderDelegateRelay.h"

using Pelliform::HXMediaLoader;
using Pelliform::HXMediaLoaderDelegate;

std::shared_ptr<LoaderDelegateRelay> LoaderDelegateRelay::make(HXMediaLoaderDelegate* owner)
{
    // The constructor is private, which rules out std::make_shared here.
    std::shared_ptr<LoaderDelegateRelay> relay(new LoaderDelegateRelay);
    // Kept as a weak reference: a shared one would hold the relay forever, even with no load
    // running.
    relay->m_self = relay;
    relay->m_owner.set(owner);
    return relay;
}

HXMediaLoaderDelegate* LoaderDelegateRelay::forLoad()
{
    std::lock_guard lock(m_mutex);
    // This makes the relay own itself on purpose until an end notice removes the entry. lock()
    // yields a real reference only while the caller still holds the pointer from make().
    m_loadHolds.push_back(m_self.lock());
    return this;
}

void LoaderDelegateRelay::detach()
{
    m_owner.set(nullptr);
}

void LoaderDelegateRelay::mediaLoaderDidStartLoad(const QVariantMap& userInfo)
{
    m_owner.call([&](HXMediaLoaderDelegate& owner) { owner.mediaLoaderDidStartLoad(userInfo); });
}

void LoaderDelegateRelay::mediaLoaderDidStartLoadFile(const QVariantMap& userInfo)
{
    m_owner.call([&](HXMediaLoaderDelegate& owner) { owner.mediaLoaderDidStartLoadFile(userInfo); });
}

void LoaderDelegateRelay::mediaLoaderDidStartAnalysisDVD(const QVariantMap& userInfo)
{
    m_owner.call([&](HXMediaLoaderDelegate& owner) { owner.mediaLoaderDidStartAnalysisDVD(userInfo); });
}

bool LoaderDelegateRelay::mediaLoaderShouldAnalysisWhenLoadDVD(HXMediaLoader* loader)
{
    // The qualified name calls the base version directly; an unqualified call would come back to
    // this override without end.
    bool answer = HXMediaLoaderDelegate::mediaLoaderShouldAnalysisWhenLoadDVD(loader);
    // The lambda writes to a local by reference, and the answer is returned right after, so the
    // call has to finish before call() returns.
    m_owner.call(
        [&](HXMediaLoaderDelegate& owner) { answer = owner.mediaLoaderShouldAnalysisWhenLoadDVD(loader); });
    return answer;
}

QString LoaderDelegateRelay::mediaLoaderLoadPathForFile(HXMediaLoader* loader, const QVariant& file,
                                                        const QVariantMap& loadingInfo)
{
    QString answer = HXMediaLoaderDelegate::mediaLoaderLoadPathForFile(loader, file, loadingInfo);
    m_owner.call([&](HXMediaLoaderDelegate& owner) {
        answer = owner.mediaLoaderLoadPathForFile(loader, file, loadingInfo);
    });
    return answer;
}

QString LoaderDelegateRelay::mediaLoaderMediaNameForFile(HXMediaLoader* loader, const QVariant& file,
                                                         const QVariantMap& loadingInfo)
{
    QString answer = HXMediaLoaderDelegate::mediaLoaderMediaNameForFile(loader, file, loadingInfo);
    m_owner.call([&](HXMediaLoaderDelegate& owner) {
        answer = owner.mediaLoaderMediaNameForFile(loader, file, loadingInfo);
    });
    return answer;
}

bool LoaderDelegateRelay::mediaLoaderShouldLoadFileHasCSSProtect(HXMediaLoader* loader,
                                                                 const QVariantMap& loadingInfo)
{
    bool answer = HXMediaLoaderDelegate::mediaLoaderShouldLoadFileHasCSSProtect(loader, loadingInfo);
    m_owner.call([&](HXMediaLoaderDelegate& owner) {
        answer = owner.mediaLoaderShouldLoadFileHasCSSProtect(loader, loadingInfo);
    });
    return answer;
}

bool LoaderDelegateRelay::mediaLoaderIsLoadingFailedForFile(HXMediaLoader* loader, const QVariant& file,
                                                            const Host::Array& items)
{
    bool answer = HXMediaLoaderDelegate::mediaLoaderIsLoadingFailedForFile(loader, file, items);
    m_owner.call([&](HXMediaLoaderDelegate& owner) {
        answer = owner.mediaLoaderIsLoadingFailedForFile(loader, file, items);
    });
    return answer;
}

Host::Array LoaderDelegateRelay::mediaLoaderItemsShouldLoadFromItems(HXMediaLoader* loader,
                                                                     const Host::Array& items,
                                                                     const QVariantMap& loadingInfo)
{
    // With no owner attached, the base class choice of items is what gets loaded.
    Host::Array answer =
        HXMediaLoaderDelegate::mediaLoaderItemsShouldLoadFromItems(loader, items, loadingInfo);
    m_owner.call([&](HXMediaLoaderDelegate& owner) {
        answer = owner.mediaLoaderItemsShouldLoadFromItems(loader, items, loadingInfo);
    });
    return answer;
}

void LoaderDelegateRelay::mediaLoaderDidEndLoad(const QVariantMap& userInfo)
{
    // Forwarded first, while the hold still keeps this object alive.
    m_owner.call([&](HXMediaLoaderDelegate& owner) { owner.mediaLoaderDidEndLoad(userInfo); });
    // Declared outside the locked block so that it is released after the mutex. If the last
    // reference went inside, the relay and its mutex would be destroyed while the lock guard still
    // had to unlock it.
    std::shared_ptr<LoaderDelegateRelay> hold;
    {
        std::lock_guard lock(m_mutex);
        if (!m_loadHolds.empty()) {
            // The entries are equal references to the same relay, so it does not matter which load
            // ended: with two running, the first end leaves one hold and the second leaves none.
            hold = std::move(m_loadHolds.back());
            m_loadHolds.pop_back();
        }
    }
    // Nothing of this object is touched once hold goes: it may be the last reference.
}
