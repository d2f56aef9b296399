/*
 * Evaluates recorded PID runs and prepares them for display. From a run's samples it derives the
 * control quality figures and their text, the axis ranges, a thinned curve for drawing and a CSV
 * export. Everything here only reads the runs. The samples are expected in order of time, as
 * PidBench appends them, because the search for the visible part and the averaging at the end rely
 * on it.
 */
#include "regulation/pid_run.h"

#include "common/csv.h"
#include "common/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kt::regulation {

std::string PidRun::Title() const {
    char text[96];
    std::snprintf(text, sizeof text, "%.3f %.3f %.3f", kp, ki, kd);
    return text;
}

PidRunMetrics PidRun::Metrics() const {
    PidRunMetrics metrics;
    // With fewer than two samples every figure stays unset, which MetricsText shows as "no data".
    if (samples.size() < 2) return metrics;
    const double start = samples.front().kelvin;
    // The sign makes "past the setpoint" positive for heating and cooling alike. From 295 K to 300
    // K with a peak of 300.4 K the overshoot is 0.4; from 305 K down to 300 K with a low of 299.7
    // K it is 0.3. A run that never passes the setpoint gives 0.
    const double direction = setpointK >= start ? 1.0 : -1.0;
    double past = 0;
    for (const PidSample& s : samples)
        past = std::max(past, (s.kelvin - setpointK) * direction);
    metrics.overshoot = past;

    // Settled from the first sample after the last one outside the band, provided the run
    // ends inside it.
    if (bandK > 0) {
        // Searching backwards finds the newest sample outside the band, so an earlier pass through
        // the band does not count as settled.
        const auto outside =
            std::find_if(samples.rbegin(), samples.rend(), [&](const PidSample& s) {
                return std::fabs(s.kelvin - setpointK) > bandK;
            });
        if (outside == samples.rbegin()) {
            // the newest sample is out of band: not settled
        } else if (outside == samples.rend()) {
            metrics.settlingSeconds = 0.0;
        } else {
            // In a reverse iterator, prev is the next newer sample. With samples at 0, 1, 2 and 3
            // s and the last one outside at 1 s, this is the sample at 2 s and the settling time
            // is 2 s.
            const PidSample& firstIn = *std::prev(outside);
            metrics.settlingSeconds = firstIn.seconds - samples.front().seconds;
        }
    }

    const double from = samples.back().seconds - kSteadyStateWindow;
    double sum = 0;
    std::size_t count = 0;
    // Goes back from the newest sample and stops at the first one older than the window; a run
    // ending at 12 s is averaged from 7 s on.
    for (auto it = samples.rbegin(); it != samples.rend() && it->seconds >= from; ++it) {
        sum += it->kelvin - setpointK;
        ++count;
    }
    if (count > 0) metrics.steadyStateError = sum / double(count);
    return metrics;
}

std::string MetricsText(const PidRunMetrics& metrics, const std::string& unitText) {
    if (!metrics.overshoot) return "no data";
    std::string text = "overshoot " + common::FormatFixed(*metrics.overshoot, 2) + " " + unitText;
    text += metrics.settlingSeconds
                ? ", settled " + common::FormatFixed(*metrics.settlingSeconds, 1) + " s"
                : std::string(", not settled");
    if (metrics.steadyStateError)
        text += ", error " + common::FormatFixed(*metrics.steadyStateError, 2) + " " + unitText;
    return text;
}

PidAxisRange FollowingTimeAxis(const PidRun& run) {
    if (run.samples.empty()) return {0, 21};
    double least = run.samples.front().seconds, most = least;
    for (const PidSample& s : run.samples) {
        least = std::min(least, s.seconds);
        most = std::max(most, s.seconds);
    }
    if (most <= 20) return {least, 21};
    // A newest point at 35 s gives an axis from 15 to 36 s.
    return {most - 20, most + 1};
}

PidFullRange FullRange(const std::vector<PidRun>& runs) {
    PidFullRange range;
    bool any = false;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    for (const PidRun& run : runs) {
        if (!run.active) continue;
        for (const PidSample& s : run.samples) {
            // The first sample sets all four bounds; starting from zero would pull the temperature
            // range down to 0 K.
            if (!any) {
                xMin = xMax = s.seconds;
                yMin = yMax = s.kelvin;
                any = true;
            }
            xMin = std::min(xMin, s.seconds);
            xMax = std::max(xMax, s.seconds);
            yMin = std::min(yMin, s.kelvin);
            yMax = std::max(yMax, s.kelvin);
        }
    }
    if (!any) return range;
    range.x = PidAxisRange{xMin, xMax + 2};
    range.y = PidAxisRange{yMin - 2, yMax + 2};
    return range;
}

std::vector<PidSample> ReducedSamples(const PidRun& run, double from, double to,
                                      std::size_t columns) {
    std::vector<PidSample> shown;
    const auto first = std::lower_bound(run.samples.begin(), run.samples.end(), from,
                                        [](const PidSample& s, double x) { return s.seconds < x; });
    const auto last = std::upper_bound(first, run.samples.end(), to,
                                       [](double x, const PidSample& s) { return x < s.seconds; });
    // one sample either side keeps the line running to the edges of the view
    const auto begin = first == run.samples.begin() ? first : std::prev(first);
    const auto end = last == run.samples.end() ? last : std::next(last);
    const std::size_t count = std::size_t(end - begin);
    // Few enough samples are returned as they are. This also covers an empty run, whose begin must
    // not be dereferenced below, and an empty interval, which would give columns no width.
    if (columns == 0 || count <= 2 * columns + 2 || to <= from) return {begin, end};
    shown.push_back(*begin);
    const double width = (to - from) / double(columns);
    auto it = std::next(begin);
    const auto stop = std::prev(end);
    while (it != stop) {
        // The end of the column holding this sample. For 0 to 10 s in 5 columns the width is 2, so
        // a sample at 3.1 s is in column 1, which ends at 4 s. Columns without samples are passed
        // over.
        const double columnEnd = from + (std::floor((it->seconds - from) / width) + 1) * width;
        auto low = it, high = it;
        for (; it != stop && it->seconds < columnEnd; ++it) {
            if (it->kelvin < low->kelvin) low = it;
            if (it->kelvin > high->kelvin) high = it;
        }
        if (low == high) {
            shown.push_back(*low);
        } else if (low < high) {
            // The two extremes are added in order of time, so the drawn line never runs backwards.
            // When all samples of a column are equal, low and high are the same one and it is
            // added once.
            shown.push_back(*low);
            shown.push_back(*high);
        } else {
            shown.push_back(*high);
            shown.push_back(*low);
        }
    }
    shown.push_back(*stop);
    return shown;
}

std::uint32_t RunColourBgr(std::size_t seriesCount) {
    static constexpr std::array<std::uint32_t, 8> kColours = {
        0x000000, 0x808000, 0x0000FF, 0xFF0000, 0x800080, 0x008000, 0x000000, 0x000080};
    // A ninth run, with seriesCount 8, takes the first entry again.
    return kColours[seriesCount % kColours.size()];
}

std::string PidRunCsv(const PidRun& run, double offset, const std::string& unitText) {
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"Time [s]", "Temperature [" + unitText + "]", "Setpoint [" + unitText + "]"});
    for (const PidSample& s : run.samples)
        rows.push_back({common::FormatFixed(s.seconds, 2),
                        common::FormatFixed(s.kelvin + offset, 3),
                        common::FormatFixed(run.setpointK + offset, 3)});
    return common::WriteSpreadsheetCsv(rows);
}

} // namespace kt::regulation
