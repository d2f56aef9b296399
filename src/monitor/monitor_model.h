#pragma once
// What the monitor window shows, without the widgets: two charts with their series, axes
// and saved ranges, the channel state lists, and the chart update that turns one telemetry
// record into plotted values, state lines and the macro wait event.

#include "monitor/channel_state.h"
#include "monitor/chart_series.h"
#include "terminal/macro_player.h"

#include <array>
#include <string>
#include <vector>

namespace kt::monitor {

struct MonitorChart {
    int entry = -1;
    ChartSeries series;
    AxisRange left{200, 450};
    AxisRange bottom{0, 210};
    AxisRange savedLeft{200, 450}; // restored by "Last Record"
    AxisRange savedBottom{0, 210};
    std::string unitLabel; // "K ", "V " ...
    std::string display;   // the numeric display: "298.15 K ", empty until a value is measured
    // A recorded run drawn beside the live points: x counted from the run's start as the
    // live points count from theirs, y in the display unit. Empty when none is shown.
    std::vector<ChartPoint> overlay;
    std::string overlayName;
};

// What one chart update changed, for the widgets.
struct ChartUpdate {
    bool unitApplied = false; // the update only applied a new temperature unit
    std::array<bool, 2> plotted{false, false};
    std::array<std::vector<std::string>, 2> stateLines; // lines to add to each state list
};

class MonitorModel {
public:
    // `wait` receives every plotted value; it may be null.
    explicit MonitorModel(terminal::MacroWaitCondition* wait = nullptr) : wait_(wait) {}

    MonitorChart& Chart(int index) { return charts_[index]; }
    const MonitorChart& Chart(int index) const { return charts_[index]; }
    ChannelStateLog& States() { return states_; }

    // The x-points window w: the charts show the last w points and keep about 10 w.
    int PointsWindow() const { return w_; }
    void SetPointsWindow(int w) { w_ = w; }

    double TemperatureOffset() const { return offset_; }
    // The unit changes at the next chart update, which plots nothing.
    void SetTemperatureOffset(double offset);

    // A new entry for chart `index`: its left axis and unit label (left as they are for an
    // entry outside 0..6), then both charts' left ranges saved for "Last Record".
    void SetParameter(int index, int entry);
    // Temperature charts get the axis and the label of the unit of `offset` and lose their
    // points, at once.
    void ApplyTemperatureUnit(double offset);
    // Start: no points, no state texts.
    void ClearForStart();

    ChartUpdate UpdateCharts(const protocol::TelemetryRecord& record, const std::string& clockText);

    // Shows `points` of a recorded run named `name` on chart `index`; the left axis widens
    // to take them, and a chart with no live points yet shows the whole run.
    void SetOverlay(int index, std::vector<ChartPoint> points, std::string name);

    // "Set Tabs": with more than w points, the axes take the whole series (the bottom
    // range shown before is saved). "Last Record": the saved ranges come back.
    void SetTabs(int index);
    void LastRecord(int index);

private:
    void plot(MonitorChart& chart, int index, double value);

    std::array<MonitorChart, 2> charts_;
    ChannelStateLog states_;
    terminal::MacroWaitCondition* wait_;
    int w_ = 200;
    double offset_ = 0;
    bool unitChanged_ = false;
};

} // namespace kt::monitor
