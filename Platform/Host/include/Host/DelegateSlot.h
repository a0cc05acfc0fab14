#pragma once

// Where an object keeps a receiver it does not own (its delegate) when it
// calls that receiver from threads other than the one that sets it.
//
// call() runs a report with no lock held, so the receiver may call back into
// the reporter, clear or replace the receiver, or destroy the reporter.
// set() returns only when no report to the old receiver is running on another
// thread, so a receiver may die right after it has been cleared. A report
// that clears its own slot does not wait for itself.
//
// Thread-safe. The receiver must not wait, inside a report, for a thread that
// is clearing the slot (that thread waits for the report). The slot must
// outlive the reports running through it: keep it in state the reporting
// threads hold.

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Host {

template <class T> class DelegateSlot
{
public:
    DelegateSlot() = default;
    explicit DelegateSlot(T* target) : m_target(target) {}
    DelegateSlot(const DelegateSlot&) = delete;
    DelegateSlot& operator=(const DelegateSlot&) = delete;

    T* get() const
    {
        std::lock_guard lock(m_mutex);
        return m_target;
    }

    void set(T* target)
    {
        std::unique_lock lock(m_mutex);
        m_target = target;
        const std::thread::id self = std::this_thread::get_id();
        m_changed.wait(lock, [&] {
            return std::all_of(m_callers.begin(), m_callers.end(),
                               [&](const std::thread::id& caller) { return caller == self; });
        });
    }

    // Runs report(target) when a receiver is set; whether it ran.
    template <class Report> bool call(Report&& report)
    {
        T* target = nullptr;
        {
            std::lock_guard lock(m_mutex);
            target = m_target;
            if (!target)
                return false;
            m_callers.push_back(std::this_thread::get_id());
        }
        struct Leave
        {
            DelegateSlot* slot;
            ~Leave()
            {
                std::lock_guard lock(slot->m_mutex);
                auto& callers = slot->m_callers;
                callers.erase(std::find(callers.begin(), callers.end(), std::this_thread::get_id()));
                slot->m_changed.notify_all();
            }
        } leave{this};
        report(*target);
        return true;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    T* m_target = nullptr;                // guarded by m_mutex
    std::vector<std::thread::id> m_callers; // guarded by m_mutex; one entry per report running
};

} // namespace Host
