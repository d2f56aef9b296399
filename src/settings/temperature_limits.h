#pragma once
// The temperature limits page's logic: the fields in the display unit, the kelvin values
// that travel, the write of both channels and the read-back that confirms it.

#include "protocol/kt7200_adv.h"
#include "settings/channel_pair.h"

#include <array>
#include <optional>
#include <string>

namespace kt::settings {

constexpr char kLimitsSaved[] = "The values have been <B>successfully </B>saved into controller";
constexpr double kLimitReadBackToleranceK = 0.001;

// One channel's fields: temperatures in the display unit, the time limit [s].
struct LimitFields {
    double minimum = 0;
    double maximum = 0;
    double time = 0;
};

// The description panel's text for the display unit.
std::string TemperatureLimitsDescription(double temperatureOffset);

// Fields from the table's values {tmin [K], tmax [K], time [s]} and back; the time drops
// any fraction on the way to the controller.
LimitFields LimitFieldsFromKelvin(const std::vector<double>& values, double temperatureOffset);
std::vector<double> LimitFieldsToKelvin(const LimitFields& fields, double temperatureOffset);

// Whether a read-back matches what was written: each temperature within 0.001 K, the
// time equal.
bool LimitsMatch(const std::vector<double>& written, const std::vector<double>& readBack);

// Per channel the fields to write; none for a channel with nothing to send.
using LimitChannels = std::array<std::optional<LimitFields>, 2>;

struct LimitsApplyResult {
    bool saved = false;  // every channel sent was written and confirmed by the read-back
    std::string failure; // the channels that refused the write or the read, and why
    std::array<bool, 2> sent{};
    std::array<bool, 2> written{}; // sent and taken by the controller
    std::array<bool, 2> readOk{};
    ChannelPairValues readBack;    // what the controller holds now, where readOk
    std::array<bool, 2> differs{}; // written and read, but the read-back is not what was sent
    // The result label: the success line (for both channels, or naming the one sent), or the
    // failures and the channels holding other values.
    std::string Text() const;
};

// Writes the channels that have fields, channel 1 first, and reads both back.
LimitsApplyResult ApplyTemperatureLimits(protocol::TKT7200Adv& device, const LimitChannels& fields,
                                         double temperatureOffset);

} // namespace kt::settings
