#pragma once
// The messages of the automatic DAC tuning (TKT7200Adv::TuneDac) the user is shown.

namespace kt::protocol {

constexpr char kTuningNotStabilized[] = "TEC is not thermally stabilized. cannot continue.";
constexpr char kTuningNoTec[] = "TEC is not found. cannot continue.";
constexpr char kTuningFailed[] = "tuning failed. settings not changed";

} // namespace kt::protocol
