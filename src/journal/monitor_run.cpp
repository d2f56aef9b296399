/*
 * Turns live monitor records into a journal run, and a stored run back into chart points. The list
 * from MonitorRunEntries fixes the column order: MonitorRunHeader and MonitorRunSample both walk
 * it, so one list must serve the whole run or values land under the wrong names. RunClock turns
 * the controller's counter into sample times, and OverlayPoints finds a column again by its name.
 */
#include "journal/monitor_run.h"

#include "journal/timeline_text.h"
#include "monitor/chart_parameters.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kt::journal {

std::vector<int> MonitorRunEntries(const std::array<int, 2>& chartEntries) {
    std::vector<int> entries;
    // Dropping unknown entries here lets the header and sample functions dereference
    // Parameter(entry) unchecked. Two charts on entry 3 give one column.
    for (int entry : chartEntries)
        if (monitor::Parameter(entry) && std::ranges::find(entries, entry) == entries.end())
            entries.push_back(entry);
    return entries;
}

TelemetryRun MonitorRunHeader(const std::vector<int>& entries, std::int32_t serialNumber,
                              std::int64_t startMs, const std::string& user) {
    TelemetryRun run;
    run.serialNumber = serialNumber;
    run.startMs = startMs;
    run.user = user;
    run.source = kMonitorRunSource;
    for (int entry : entries)
        run.columns.emplace_back(monitor::Parameter(entry)->name);
    return run;
}

std::int64_t RunClock::TimeOf(std::int32_t counter) {
    // The first record sits at the run's start, whatever its counter reads.
    if (!last_) {
        lastMs_ = startMs_;
    } else {
        // Counters 100 and 105 are 50 ms apart; if the next reads 2, the 50 ms step is used again,
        // so time does not run backwards.
        if (counter >= *last_) stepMs_ = std::int64_t(counter - *last_) * 10;
        lastMs_ += stepMs_;
    }
    last_ = counter;
    return lastMs_;
}

TelemetrySample MonitorRunSample(const std::vector<int>& entries,
                                 const protocol::TelemetryRecord& record,
                                 const std::array<bool, 2>& presentNow, std::int64_t timeMs) {
    TelemetrySample sample{timeMs, {}};
    sample.values.reserve(entries.size());
    for (int entry : entries) {
        const monitor::ChartParameter& parameter = *monitor::Parameter(entry);
        // A quantity that needs no channel is kept whatever is present. NaN holds the place of a
        // missing one, so later values stay in their columns.
        const bool plotted = !parameter.needsChannel || presentNow[parameter.channel];
        sample.values.push_back(plotted ? *monitor::ChartValue(entry, record, 0)
                                        : std::numeric_limits<double>::quiet_NaN());
    }
    return sample;
}

std::vector<monitor::ChartPoint> OverlayPoints(const TelemetryRun& run,
                                               const std::vector<TelemetrySample>& samples,
                                               int entry, double intervalMs,
                                               double temperatureOffset) {
    std::vector<monitor::ChartPoint> points;
    const monitor::ChartParameter* parameter = monitor::Parameter(entry);
    if (!parameter || intervalMs <= 0) return points;
    const auto column = std::ranges::find(run.columns, parameter->name);
    if (column == run.columns.end()) return points;
    const auto index = std::size_t(column - run.columns.begin());
    // Stored temperatures are in K: an offset of -273.15 plots 300 as 26.85. Other quantities are
    // not shifted.
    const double shift = monitor::IsTemperature(entry) ? temperatureOffset : 0;
    for (const TelemetrySample& sample : samples) {
        // A missing value gives no point, but later points keep their true x: at an interval of
        // 500 ms, a sample 1500 ms into the run lies at 3.
        if (index >= sample.values.size() || std::isnan(sample.values[index])) continue;
        points.push_back(
            {double(sample.timeMs - run.startMs) / intervalMs, sample.values[index] + shift});
    }
    return points;
}

std::string RunLabel(const TelemetryRun& run) {
    return "Run " + LocalTimeText(run.startMs);
}

} // namespace kt::journal
