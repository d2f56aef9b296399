#pragma once
// Wire time: a UART puts one byte on the line every ten bit times (start bit, eight data
// bits, stop bit). With it on, the virtual controller hands what it sends to the
// pseudo-terminal at that pace, so a client waits for replies, dumps and free-running
// lines as long as on a real line at the baud rate it set.

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>

namespace kt::sim {

// What the pacing waits on: real time in the program; a test may pass its own.
class WireClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~WireClock() = default;
    virtual TimePoint Now() = 0;
    virtual void WaitUntil(TimePoint deadline) = 0;
};

class SteadyWireClock : public WireClock {
public:
    TimePoint Now() override;
    void WaitUntil(TimePoint deadline) override;
};

// One byte's time on the wire at `baud`; zero when the baud rate is not known (0).
std::chrono::nanoseconds ByteTime(unsigned baud);

using WireSend = std::function<void(std::span<const std::uint8_t> bytes)>;

// Hands `bytes` to `send` in order, each once its last bit would have left a UART at
// `baud` that began with the first byte now; bytes that are due together go in one call.
// `stop` is asked between the waits (a wait is at most one byte time); false when it
// ended the sending early. An unknown baud rate sends everything at once.
bool SendAtWireTime(std::span<const std::uint8_t> bytes, unsigned baud, WireClock& clock,
                    const WireSend& send, const std::function<bool()>& stop = {});

} // namespace kt::sim
