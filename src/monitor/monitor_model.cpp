/*
 * Turns telemetry records into what the two charts show: points, axis ranges, numeric texts and
 * state lines. UpdateCharts is the way in for a record; it reads the channels' presence first,
 * then sends a value through plot() for each chart that can show one, and collects new state
 * lines. The other methods change the same two charts between records, so a later plot() builds on
 * the ranges they leave behind.
 */
#include "monitor/monitor_model.h"

#include "common/number_format.h"

#include <algorithm>

namespace kt::monitor {

void MonitorModel::SetTemperatureOffset(double offset) {
    offset_ = offset;
    unitChanged_ = true;
}

void MonitorModel::SetParameter(int index, int entry) {
    MonitorChart& chart = charts_[index];
    chart.entry = entry;
    chart.display.clear();
    if (Parameter(entry)) {
        chart.left = InitialAxisRange(entry, offset_);
        chart.unitLabel = UnitLabel(entry, offset_);
    }
    for (MonitorChart& each : charts_)
        each.savedLeft = each.left;
}

void MonitorModel::ApplyTemperatureUnit(double offset) {
    offset_ = offset;
    unitChanged_ = false;
    for (MonitorChart& chart : charts_) {
        if (!IsTemperature(chart.entry)) continue;
        chart.left = InitialAxisRange(chart.entry, offset_);
        chart.unitLabel = UnitLabel(chart.entry, offset_);
        // The stored points were computed with the earlier offset, so keeping them would mix two
        // units in one series.
        chart.series.Clear();
        chart.display.clear();
    }
}

void MonitorModel::ClearForStart() {
    for (MonitorChart& chart : charts_) {
        chart.series.Clear();
        chart.display.clear();
    }
    states_.ResetTexts();
}

ChartUpdate MonitorModel::UpdateCharts(const protocol::TelemetryRecord& record,
                                       const std::string& clockText) {
    ChartUpdate update;
    // A pending unit change uses up this record: neither a point nor a state line comes from it.
    if (unitChanged_) {
        ApplyTemperatureUnit(offset_);
        update.unitApplied = true;
        return update;
    }
    // Must come before the loop, which asks PresentNow() about this same record.
    states_.SetPresentNow(record);
    for (int index = 0; index < 2; ++index) {
        MonitorChart& chart = charts_[index];
        const ChartParameter* parameter = Parameter(chart.entry);
        const int channel = parameter ? parameter->channel : 0;
        if (parameter && (!parameter->needsChannel || states_.PresentNow(channel))) {
            plot(chart, index, *ChartValue(chart.entry, record, offset_));
            update.plotted[index] = true;
        }
        // Runs also for a chart that plotted nothing; an entry without a parameter falls back to
        // channel 0.
        if (auto line = states_.Update(channel, index, record, offset_, clockText))
            update.stateLines[index].push_back(std::move(*line));
    }
    return update;
}

void MonitorModel::plot(MonitorChart& chart, int index, double value) {
    chart.display = common::FormatFixed(value, 2) + " " + chart.unitLabel;
    chart.series.Append(value, w_);
    if (wait_) wait_->OfferValue(index, float(value));
    // Counts the point just appended, so the append has to come first.
    chart.bottom = FollowingBottomAxis(chart.series.Count(), w_);
    GrowLeftAxis(chart.left, chart.series);
    chart.savedBottom = chart.bottom;
}

void MonitorModel::SetOverlay(int index, std::vector<ChartPoint> points, std::string name) {
    MonitorChart& chart = charts_[index];
    chart.overlay = std::move(points);
    chart.overlayName = chart.overlay.empty() ? std::string() : std::move(name);
    // The minmax below needs at least one point.
    if (chart.overlay.empty()) return;
    const auto [low, high] = std::ranges::minmax(chart.overlay, {}, &ChartPoint::y);
    chart.left.min = std::min(chart.left.min, low.y);
    chart.left.max = std::max(chart.left.max, high.y);
    // The last point's x stands for the run's length: with a maximum of 210, a run ending at 900
    // gives 0..900, one ending at 50 keeps 210.
    if (chart.series.Empty())
        chart.bottom = {0, std::max(chart.bottom.max, chart.overlay.back().x)};
}

void MonitorModel::SetTabs(int index) {
    MonitorChart& chart = charts_[index];
    // A negative w counts as 0 here, since the cast would turn it into a huge limit. With w = 200,
    // 500 points give a bottom axis of 0..499.
    if (chart.series.Count() <= std::size_t(std::max(w_, 0))) return;
    chart.savedBottom = chart.bottom;
    chart.bottom = {0, double(chart.series.Count() - 1)};
    chart.left = {chart.series.MinY(), chart.series.MaxY()};
}

void MonitorModel::LastRecord(int index) {
    MonitorChart& chart = charts_[index];
    chart.bottom = chart.savedBottom;
    chart.left = chart.savedLeft;
}

} // namespace kt::monitor
