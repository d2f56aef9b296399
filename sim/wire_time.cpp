/*
 * Paces outgoing bytes against a clock that the caller supplies. The sending loop works out how
 * many bytes are due since the start, hands them over, and otherwise asks for a stop and waits for
 * the next byte.
 */
#include "wire_time.h"

#include <algorithm>
#include <thread>

namespace kt::sim {

WireClock::TimePoint SteadyWireClock::Now() {
    return std::chrono::steady_clock::now();
}

void SteadyWireClock::WaitUntil(TimePoint deadline) {
    std::this_thread::sleep_until(deadline);
}

std::chrono::nanoseconds ByteTime(unsigned baud) {
    constexpr std::int64_t kBitsPerByte = 10;
    if (baud == 0) return std::chrono::nanoseconds(0);
    // At 9600 baud this is 10,000,000,000 / 9600 = 1041666 ns, rounded down.
    return std::chrono::nanoseconds(kBitsPerByte * 1'000'000'000 / baud);
}

bool SendAtWireTime(std::span<const std::uint8_t> bytes, unsigned baud, WireClock& clock,
                    const WireSend& send, const std::function<bool()>& stop) {
    const std::chrono::nanoseconds byteTime = ByteTime(baud);
    if (byteTime.count() == 0) {
        if (!bytes.empty()) send(bytes);
        return true;
    }
    const WireClock::TimePoint start = clock.Now();
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const auto onTheWire = std::size_t((clock.Now() - start) / byteTime);
        const std::size_t due = std::min(bytes.size(), onTheWire);
        if (due > sent) {
            send(bytes.subspan(sent, due - sent));
            sent = due;
            continue;
        }
        if (stop && stop()) return false;
        // Deadlines count from the start, not from the last wake-up, so a late wake-up is caught
        // up by a larger group and does not add up.
        clock.WaitUntil(start + byteTime * std::int64_t(sent + 1));
    }
    return true;
}

} // namespace kt::sim
