#pragma once
// One PID run of the PID page: the coefficients it ran with, its setpoint and the channel
// temperature against the controller's clock, plus what a person tuning PID looks at — the
// overshoot, the time to settle within the signal criterion's band and the steady-state
// error — and the chart's bottom axis that follows the newest point.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kt::regulation {

struct PidSample {
    double seconds; // [s] the controller's counter / 100
    double kelvin;  // [K] the channel's temperature
};

struct PidRunMetrics {
    std::optional<double> overshoot;        // [K] past the setpoint, away from the start
    std::optional<double> settlingSeconds;  // [s] from the first sample until it stays in band
    std::optional<double> steadyStateError; // [K] mean of temperature − setpoint at the end
};

struct PidRun {
    int channel = 0; // 0, 1
    double kp = 0, ki = 0, kd = 0;
    double setpointK = 0; // [K]
    double bandK = 0;     // [K] the signal criterion's allowed deviation
    bool active = true;   // shown on the chart; "Clear disabled series" removes the others
    std::vector<PidSample> samples;

    // The three coefficients with three decimals, joined by single blanks.
    std::string Title() const;
    PidRunMetrics Metrics() const;
};

// The time at the end of a run over which the steady-state error is averaged.
constexpr double kSteadyStateWindow = 5.0; // [s]

// "overshoot 0.42 K, settled 12.3 s, error -0.02 K"; "not settled" while it is not.
std::string MetricsText(const PidRunMetrics& metrics, const std::string& unitText);

struct PidAxisRange {
    double min = 0;
    double max = 0;
};

// From the run's first x to 21 s while its largest x is at most 20 s, then a sliding
// 20-second window up to 1 s past the newest point.
PidAxisRange FollowingTimeAxis(const PidRun& run);

// "Resize Chart to max": the extent of the active runs, x up to 2 s past the last point and
// y 2 K either side; nothing for an axis without points.
struct PidFullRange {
    std::optional<PidAxisRange> x;
    std::optional<PidAxisRange> y; // [K]
};
PidFullRange FullRange(const std::vector<PidRun>& runs);

// At most 2 × `columns` + 2 samples that draw like the run's samples with x in
// [from, to]: the first and last, each column's lowest and highest in their order.
std::vector<PidSample> ReducedSamples(const PidRun& run, double from, double to,
                                      std::size_t columns);

// TColor of the run that makes `seriesCount` series on the chart (BGR as the colour
// table holds it); past the table's eight entries the colours repeat.
std::uint32_t RunColourBgr(std::size_t seriesCount);

// The run's samples as CSV: time [s], temperature and setpoint in the display unit
// (`offset` added to kelvin), with a header naming `unitText`, as a spreadsheet opens it.
std::string PidRunCsv(const PidRun& run, double offset, const std::string& unitText);

} // namespace kt::regulation
