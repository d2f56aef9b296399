#pragma once

#include <chrono>
#include <thread>

namespace kt::testing {

// Polls `condition` until it holds or `limit` passes; tests wait on conditions, not sleeps.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace kt::testing
