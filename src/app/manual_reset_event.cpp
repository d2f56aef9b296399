/*
 * Guards one flag with a mutex and wakes its waiters through a condition variable.
 */
#include "app/manual_reset_event.h"

namespace kt::app {

void ManualResetEvent::Set() {
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    changed_.notify_all();
}

void ManualResetEvent::Reset() {
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool ManualResetEvent::IsSet() const {
    std::lock_guard lock(mutex_);
    return set_;
}

bool ManualResetEvent::WaitUntil(std::chrono::steady_clock::time_point deadline) const {
    std::unique_lock lock(mutex_);
    // The flag is tested before sleeping and after every wake-up, so a spurious wake-up does not
    // end the wait.
    return changed_.wait_until(lock, deadline, [this] { return set_; });
}

} // namespace kt::app
