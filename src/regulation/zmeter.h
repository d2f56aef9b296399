#pragma once
// The Z-meter's readings and their texts: a measurement's result (channel, resistance R,
// figure of merit Z, time constant tau), a channel's reference, and how a result compares
// with the reference, which is how degradation of a module shows.

#include "protocol/kt7200_adv.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kt::regulation {

struct ZReading {
    std::uint8_t channel = 0; // 0, 1 as the controller sends it
    float resistance = 0;     // R [Ohm]
    float z = 0;              // Z [1/K]
    float tau = 0;            // [s]
};

constexpr std::uint8_t kZParameter = 20; // what the application always sends with 0x37
constexpr std::uint8_t kKindZ = 0;       // "Start Zmetr"
constexpr std::uint8_t kKindR = 1;       // "Start Rmetr"

constexpr const char* kZFailureText =
    "Z-meter has not worked or TEC voltage too big (isn't thermal equilibrium)";
constexpr const char* kZOperationName = "Z measurement";

// Z as "0.00E+00": two decimals, a signed exponent of at least two digits.
std::string FormatZ(double z);
// "Ch 2; R 2.00 Ohm; Z 2.50E-03 1/K; tau 7.41 s": the channel counted from 1, as the pages
// name channels.
std::string ResultText(const ZReading& result);
// "R 2.00 Ohm; Z 2.50E-03 1/K; tau 7.41 s".
std::string ReferenceText(const ZReading& reference);
// A channel without a stored reference reads all zeros.
bool HoldsReference(const ZReading& reference);
// "against the reference: R +1.2 %, Z -3.4 %, tau +0.5 %"; a reference quantity of 0 has
// no ratio and reads "n/a".
std::string ComparisonText(const ZReading& result, const ZReading& reference);

std::optional<ZReading> ReadResult(protocol::TKT7200Adv& device);
std::optional<ZReading> ReadReference(protocol::TKT7200Adv& device, std::uint8_t channel);

} // namespace kt::regulation
