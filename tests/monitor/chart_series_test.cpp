// The chart series and the chart update: trimming, axes, extremes, reduction for display,
// plotting by channel presence, the unit change and the macro wait event.

#include "monitor/monitor_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace kt::monitor {
namespace {

TEST(ChartSeriesTest, TrimmingKeepsTenWindowsAndTheAxisFollowsTheNewestPoint) {
    ChartSeries series;
    // Ten windows of 200 and one more point, 2001 in all, are still kept.
    for (int i = 0; i < 2001; ++i)
        series.Append(i, 200);
    EXPECT_EQ(series.Count(), 2001u);
    // The 2002nd point goes over the limit and three are dropped at once, which leaves 1999.
    series.Append(2001, 200);
    EXPECT_EQ(series.Count(), 1999u);
    EXPECT_EQ(series.Y(0), 3.0) << "the three oldest points went";
    // The newest of 1999 points is at x = 1998. The axis starts 200 before it, at 1798, and ends a
    // twentieth of the window after it, at 2008. Until the points fill one window it stays at 0 to
    // 210.
    EXPECT_EQ(FollowingBottomAxis(series.Count(), 200), (AxisRange{1798, 2008}));
    EXPECT_EQ(FollowingBottomAxis(150, 200), (AxisRange{0, 210}));
    EXPECT_EQ(FollowingBottomAxis(201, 200), (AxisRange{0, 210}));
    EXPECT_EQ(series.Dropped(), 3u) << "a kept point's running number is its x plus this";
}

TEST(ChartSeriesTest, PointsInRangeReachBothEdgesAndThinOutBeyondTheirMost) {
    std::vector<ChartPoint> points;
    for (int i = 0; i < 100; ++i)
        points.push_back({i * 0.5, double(i)});
    // From 10 to 20 in steps of 0.5 there are 21 points, and the neighbour on each side makes 23,
    // so that a line drawn through them reaches both edges.
    const auto inside = PointsInRange(points, 10, 20, 1000);
    ASSERT_EQ(inside.size(), 23u);
    EXPECT_EQ(inside.front().x, 9.5) << "the one before the left edge";
    EXPECT_EQ(inside.back().x, 20.5) << "the one after the right edge";
    const auto thinned = PointsInRange(points, -5, 100, 10);
    // One more than the limit of 10 is allowed, because the last point is kept in addition to the
    // thinned ones.
    EXPECT_LE(thinned.size(), 11u);
    EXPECT_EQ(thinned.front().x, 0);
    EXPECT_EQ(thinned.back().x, 49.5) << "the last point stays";
    EXPECT_TRUE(PointsInRange({}, 0, 10, 10).empty());
}

TEST(ChartSeriesTest, ExtremesFollowTheTrimmedSeries) {
    // The fixed seed gives the same series on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-50, 50);
    ChartSeries series;
    for (int i = 0; i < 5000; ++i) {
        // With a window of 20 the series is trimmed many times over 5000 points. When the current
        // extreme is dropped the next one must take its place, which the full search after each
        // point checks.
        series.Append(value(random), 20);
        const std::vector<double> all = series.Values();
        ASSERT_EQ(series.MinY(), *std::min_element(all.begin(), all.end())) << i;
        ASSERT_EQ(series.MaxY(), *std::max_element(all.begin(), all.end())) << i;
    }
}

TEST(ChartSeriesTest, TheLeftAxisGrowsByTenPercentAndNeverShrinks) {
    ChartSeries series;
    AxisRange axis{0, 15};
    series.Append(12, 200);
    GrowLeftAxis(axis, series);
    EXPECT_EQ(axis, (AxisRange{0, 15}));
    series.Append(20, 200);
    series.Append(-2, 200);
    // 20 and -2 lie outside the axis, so both ends move to ten percent beyond them: 22 and -2.2.
    // The 12 appended first had left the spare room up to 15 alone.
    GrowLeftAxis(axis, series);
    EXPECT_DOUBLE_EQ(axis.min, -2.2);
    EXPECT_DOUBLE_EQ(axis.max, 22.0);
}

TEST(ChartSeriesTest, ReductionKeepsEveryColumnsExtremes) {
    ChartSeries series;
    // The two spikes stand out from values between 0 and 6. A window of 1000 allows 10001 points,
    // so nothing is trimmed and x stays equal to the index.
    for (int i = 0; i < 10000; ++i)
        series.Append(i == 4321 ? 1000 : (i == 777 ? -1000 : i % 7), 1000);
    const auto all = series.Reduced(0, 9999, 5000);
    EXPECT_EQ(all.size(), 10000u) << "few points: all of them";
    const auto reduced = series.Reduced(0, 9999, 100);
    // Two points for each of the 100 columns, plus one at either end.
    EXPECT_LE(reduced.size(), 202u);
    EXPECT_TRUE(
        std::is_sorted(reduced.begin(), reduced.end(), [](auto a, auto b) { return a.x < b.x; }));
    auto has = [&](double x, double y) {
        return std::any_of(reduced.begin(), reduced.end(),
                           [&](auto p) { return p.x == x && p.y == y; });
    };
    EXPECT_TRUE(has(4321, 1000));
    EXPECT_TRUE(has(777, -1000));
    // A range that goes past the end of the series stops at its last point, 9999.
    const auto window = series.Reduced(9000, 20000, 100);
    EXPECT_EQ(window.front().x, 9000);
    EXPECT_EQ(window.back().x, 9999);
}

struct ModelFixture : ::testing::Test {
    ModelFixture() {
        model.SetParameter(0, 3); // TEC1 temperature
        model.SetParameter(1, 0); // supply voltage
        model.States().SetAcceptedPresence(0, true);
        record.tec1Temperature = 300.0f;
        record.supplyVoltage = 12.0f;
        record.status1 = 0x10;
    }
    // Declared before the model, which keeps a pointer to it. Members are destroyed in reverse
    // order, so the condition outlives the model.
    terminal::MacroWaitCondition wait;
    MonitorModel model{&wait};
    protocol::TelemetryRecord record;
};

TEST_F(ModelFixture, AnAbsentChannelIsNotPlottedButTheSupplyVoltageIs) {
    ChartUpdate update = model.UpdateCharts(record, "");
    EXPECT_EQ(update.plotted, (std::array<bool, 2>{true, true}));
    EXPECT_EQ(model.Chart(0).display, "300.00 K ");
    EXPECT_EQ(update.stateLines[0], std::vector<std::string>{"idle"});
    EXPECT_EQ(update.stateLines[1], std::vector<std::string>{"idle"}) << "supply: channel 1";

    record.status1 = 0x00;
    update = model.UpdateCharts(record, "");
    EXPECT_EQ(update.plotted, (std::array<bool, 2>{false, true}));
    EXPECT_EQ(model.Chart(0).series.Count(), 1u);
    EXPECT_EQ(model.Chart(1).series.Count(), 2u);
}

TEST_F(ModelFixture, AUnitChangeTakesTheNextUpdateAndClearsTemperatureCharts) {
    model.UpdateCharts(record, "");
    // The next update only applies the unit and plots nothing. The one after it plots the
    // converted value, 300 - 273.15 = 26.85. The supply chart keeps its one point, and the
    // temperature axis moves from 200 by the same offset.
    model.SetTemperatureOffset(-273.15);
    const ChartUpdate update = model.UpdateCharts(record, "");
    EXPECT_TRUE(update.unitApplied);
    EXPECT_EQ(update.plotted, (std::array<bool, 2>{false, false}));
    EXPECT_EQ(model.Chart(0).series.Count(), 0u);
    EXPECT_EQ(model.Chart(1).series.Count(), 1u);
    EXPECT_DOUBLE_EQ(model.Chart(0).left.min, 200 - 273.15);
    EXPECT_EQ(model.Chart(0).unitLabel, "°C ");
    EXPECT_EQ(model.Chart(0).display, "") << "a kelvin value is not shown as degrees";
    EXPECT_EQ(model.Chart(1).display, "12.00 V ");
    model.UpdateCharts(record, "");
    EXPECT_NEAR(model.Chart(0).series.Last(), 26.85, 1e-4);
}

TEST_F(ModelFixture, TheDisplayIsEmptyUntilTheChartsEntryIsMeasured) {
    model.UpdateCharts(record, "");
    // The chart now stands for another entry, so the old text must go at once and not only with
    // the next record.
    model.SetParameter(0, 0);
    EXPECT_EQ(model.Chart(0).display, "") << "the last value of another entry";
    model.UpdateCharts(record, "");
    model.ClearForStart();
    EXPECT_EQ(model.Chart(0).display, "") << "the last value of the previous run";
    EXPECT_EQ(model.Chart(1).display, "");
}

TEST_F(ModelFixture, TheMacroEventWaitsForTheSelectedChartToCrossTheThreshold) {
    struct Case {
        int chart, condition;
        float threshold;
        bool set;
    };
    // Condition 1 waits for a value above the threshold and condition 0 for one below it. Chart 0
    // stands at 300 and chart 1 at 12.
    const Case cases[] = {
        {0, 1, 0.0f, false},                        // no threshold: never
        {0, 1, 299.0f, true},                       // 300 > 299
        {0, 0, 299.0f, false}, {1, 0, 13.0f, true}, // 12 < 13
        {1, 1, 13.0f, false},
    };
    for (const Case& c : cases) {
        // The event stays set once it has fired, so it is reset before each case to be judged
        // alone.
        wait.event.Reset();
        wait.chart = c.chart;
        wait.condition = c.condition;
        wait.threshold = c.threshold;
        model.UpdateCharts(record, "");
        EXPECT_EQ(wait.event.IsSet(), c.set) << c.chart << " " << c.condition << " " << c.threshold;
    }
}

TEST_F(ModelFixture, SetTabsShowsTheWholeSeriesAndLastRecordGoesBack) {
    model.SetPointsWindow(2);
    model.SetParameter(0, 3);
    for (int i = 0; i < 3; ++i) {
        record.tec1Temperature = 300.0f + float(i);
        model.UpdateCharts(record, "");
    }
    const MonitorChart& chart = model.Chart(0);
    // A copy, whereas chart is a reference and shows each later change of the axes. The copy is
    // what LastRecord must bring back.
    const AxisRange following = chart.bottom;
    EXPECT_EQ(following, (AxisRange{0, 2.1}));
    // Fits both axes to the three points: x from 0 to 2 and y from 300 to 302, without the margin
    // of the following axis.
    model.SetTabs(0);
    EXPECT_EQ(chart.bottom, (AxisRange{0, 2}));
    EXPECT_EQ(chart.left, (AxisRange{300, 302}));
    model.LastRecord(0);
    EXPECT_EQ(chart.bottom, following);
    EXPECT_EQ(chart.left, (AxisRange{200, 450}));
}

} // namespace
} // namespace kt::monitor
