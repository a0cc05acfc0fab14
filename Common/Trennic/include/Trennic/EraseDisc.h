#pragma once

// The quick erase of a rewritable disc, for the readiness questions of a
// burn. Statuses go to the delegate on the main thread.

#include "DiscRecording/DiscRecording.h"

#include <memory>
#include <mutex>

namespace Trennic {

class EraseDisc;

class EraseDiscDelegate
{
public:
    virtual ~EraseDiscDelegate() = default;
    // status: kStatusOther (started, or any other state), kStatusErasing
    // (fraction done), kStatusDone (fraction 1) or kStatusFailed.
    virtual void eraseDiscStatusDidEraseProgress(EraseDisc* eraser, int status, double fraction) = 0;
};

class EraseDisc
{
public:
    static constexpr int kStatusOther = 0;
    static constexpr int kStatusErasing = 1;
    static constexpr int kStatusDone = 2;
    // An erase that failed: the drive or medium refused it.
    static constexpr int kStatusFailed = 3;

    EraseDisc();
    // Waits for a running erase.
    ~EraseDisc();
    EraseDisc(const EraseDisc&) = delete;
    EraseDisc& operator=(const EraseDisc&) = delete;

    // Not owned; cleared before the delegate goes. Any thread.
    void setDelegate(EraseDiscDelegate* delegate);
    EraseDiscDelegate* delegate() const;

    // Starts a quick erase of the medium in the drive at that index; the
    // error when it could not start (nothing is reported then).
    Host::Result<void> eraseDiscWithDeviceIndex(int index);
    bool isErasableWithDeviceIndex(int index);
    // The recorder's erase status, turned into the delegate's statuses.
    void eraseNotification(const DiscRecording::Status& status);
    // Waits until no erase runs; negative: no limit.
    bool waitForEnd(int timeoutMs);

private:
    mutable std::mutex m_mutex;
    EraseDiscDelegate* m_delegate = nullptr;       // guarded by m_mutex
    std::shared_ptr<DiscRecording::Erase> m_erase; // guarded by m_mutex
    std::shared_ptr<int> m_lifeToken = std::make_shared<int>(0);
};

} // namespace Trennic
