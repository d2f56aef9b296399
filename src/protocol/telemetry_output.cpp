/*
 * Keeps a held flag and the wanted settings for each user, and sends the combination anew after
 * each claim or release.
 */
#include "protocol/telemetry_output.h"

#include <algorithm>

namespace kt::protocol {

namespace {
constexpr std::uint8_t kOffPeriod = 10;
} // namespace

bool TelemetryOutputShare::Claim(TelemetryUser user, TelemetryOutput output) {
    // Recorded before sending, so the user holds the output even when the command fails.
    held_[index(user)] = true;
    outputs_[index(user)] = output;
    return send();
}

void TelemetryOutputShare::Release(TelemetryUser user) {
    held_[index(user)] = false;
    send();
}

TelemetryOutput TelemetryOutputShare::Combined() const {
    TelemetryOutput combined;
    bool any = false;
    for (std::size_t i = 0; i < held_.size(); ++i) {
        if (!held_[i]) continue;
        // The first holder's period is taken as it is, since the default 0 would win the minimum.
        // Periods 10 and 5 with masks 0x0001 and 0x0020 give 5 and 0x0021.
        combined.period = any ? std::min(combined.period, outputs_[i].period) : outputs_[i].period;
        combined.mask = std::uint16_t(combined.mask | outputs_[i].mask);
        any = true;
    }
    if (!any) return {kOffPeriod, 0};
    return combined;
}

void TelemetryOutputShare::FollowLine() {
    if (device_.FreeRunMode())
        device_.StartFreeRunReader();
    else
        device_.StopFreeRunReader(false);
}

bool TelemetryOutputShare::send() {
    const TelemetryOutput output = Combined();
    return device_.SetTelemetryOutput(output.period, output.mask);
}

} // namespace kt::protocol
