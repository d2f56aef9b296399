#pragma once
// The messages of the automatic DAC tuning (TKT7200Adv::TuneDac) the user is shown.

namespace kt::protocol {

constexpr char kTuningNotStabilized[] = "TEC is not thermally stabilized. cannot continue.";
constexpr char kTuningNoTec[] = "TEC is not found. cannot continue.";
constexpr char kTuningFailed[] = "tuning failed. settings not changed";
constexpr char kTuningCancelled[] = "tuning cancelled. settings not changed";

// The procedure's steps, for progress: switch-off and rest check, drive 0.5 V, ...,
// the final switch-off.
constexpr int kTuningSteps = 12;

} // namespace kt::protocol
