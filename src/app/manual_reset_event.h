#pragma once
// An event that stays set until someone resets it, for hand-overs between threads: one
// side sets it, any number of waiters wake, and it stays set for late waiters too.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kt::app {

class ManualResetEvent {
public:
    void Set();
    void Reset();
    bool IsSet() const;
    // True when the event is set by `deadline` (at once when it is set already).
    bool WaitUntil(std::chrono::steady_clock::time_point deadline) const;
    bool WaitFor(std::chrono::milliseconds timeout) const {
        return WaitUntil(std::chrono::steady_clock::now() + timeout);
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool set_ = false;
};

} // namespace kt::app
