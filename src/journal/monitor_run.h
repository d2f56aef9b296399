#pragma once
// A Device Monitor run as the journal keeps it, and back: the quantities the two charts
// plot become the run's columns, named as the monitor's parameter lists name them, and
// each chart update one sample. Values are kept in V, A and K whatever temperature unit the
// charts show, so a run reopens in the unit chosen then.

#include "journal/journal_store.h"
#include "monitor/chart_series.h"
#include "protocol/telemetry.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kt::journal {

inline constexpr const char* kMonitorRunSource = "Device Monitor";

// The parameter entries of the two charts as the run's quantities: each one once, an entry
// outside 0..6 (a chart that plots nothing) left out.
std::vector<int> MonitorRunEntries(const std::array<int, 2>& chartEntries);

TelemetryRun MonitorRunHeader(const std::vector<int>& entries, std::int32_t serialNumber,
                              std::int64_t startMs, const std::string& user);

// The time of each record of a run from the controller's own counter [0.01 s], counted from
// the run's start: records that reach the window together (the free-running reader hands
// them over at display rate) keep the spacing at which they were measured. The counter
// starting afresh continues the run's time by the step before it.
class RunClock {
public:
    explicit RunClock(std::int64_t startMs = 0) : startMs_(startMs) {}
    std::int64_t TimeOf(std::int32_t counter);

private:
    std::int64_t startMs_;
    std::optional<std::int32_t> last_;
    std::int64_t lastMs_ = 0;
    std::int64_t stepMs_ = 0;
};

// One sample of `record`: NaN for a quantity of a channel not present now (`presentNow`
// per channel), which the monitor does not plot either.
TelemetrySample MonitorRunSample(const std::vector<int>& entries,
                                 const protocol::TelemetryRecord& record,
                                 const std::array<bool, 2>& presentNow, std::int64_t timeMs);

// The run's column for parameter `entry` as points of a chart that plots one point every
// `intervalMs`: x counts those intervals from the run's start, y is in the unit of
// `temperatureOffset`. Empty when the run has no such column.
std::vector<monitor::ChartPoint> OverlayPoints(const TelemetryRun& run,
                                               const std::vector<TelemetrySample>& samples,
                                               int entry, double intervalMs,
                                               double temperatureOffset);

// "Run 2026-12-16 07:05:03", local time: the legend's name for the run.
std::string RunLabel(const TelemetryRun& run);

} // namespace kt::journal
