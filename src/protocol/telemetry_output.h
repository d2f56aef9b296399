#pragma once
// The controller has one telemetry output (a period and a content mask) and one
// free-running line, and two users drive it: the monitor's acquisition and the PID page.
// Each holds the output with the fields it needs; while both hold it the controller sends
// the union of their masks at the shorter period, so neither loses its fields, and when
// one lets go the output falls back to the other's settings, or off when nobody holds it.

#include "protocol/kt7200_adv.h"

#include <array>
#include <cstdint>

namespace kt::protocol {

enum class TelemetryUser { Monitor = 0, PidPage = 1 };

struct TelemetryOutput {
    std::uint8_t period = 0; // [0.01 s]
    std::uint16_t mask = 0;
};

class TelemetryOutputShare {
public:
    explicit TelemetryOutputShare(protocol::TKT7200Adv& device) : device_(device) {}

    // Holds the output for `user` with `output` and sends what the holders need together;
    // the result is the output command's.
    bool Claim(TelemetryUser user, TelemetryOutput output);
    // Lets go: the output becomes what the remaining holder needs, or stops (period 10,
    // mask 0) when none is left.
    void Release(TelemetryUser user);
    // Lets go without a word to the controller: its line is gone.
    void Forget(TelemetryUser user) { held_[index(user)] = false; }
    bool Holds(TelemetryUser user) const { return held_[index(user)]; }
    // What the holders need together; period 10 and mask 0 when nobody holds the output.
    TelemetryOutput Combined() const;
    // Runs the free-running reader while the telemetry comes on the free-running line and
    // stops it otherwise, for a user that takes whatever line the connection has.
    void FollowLine();

private:
    static std::size_t index(TelemetryUser user) { return static_cast<std::size_t>(user); }
    bool send();

    protocol::TKT7200Adv& device_;
    std::array<bool, 2> held_{};
    std::array<TelemetryOutput, 2> outputs_{};
};

} // namespace kt::protocol
