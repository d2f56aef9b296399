// The PID run's metrics, its following time axis, the full extent of the active runs, the
// colour table and the CSV export.

#include "regulation/pid_run.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kt::regulation {
namespace {

// Sample i lies at i seconds, so in the tests below a position in the list is also its time.
PidRun runOf(std::vector<double> kelvin, double setpoint = 300, double band = 0.5) {
    PidRun run;
    run.setpointK = setpoint;
    run.bandK = band;
    for (std::size_t i = 0; i < kelvin.size(); ++i)
        run.samples.push_back({double(i), kelvin[i]});
    return run;
}

// Settling is the time of the first sample after which all stay within the band. In the first case
// 300.8 at 3 s is still 0.8 off, more than 0.5, so it is 4 s; in the cooling case 299 at 2 s is
// 1.0 off, so it is 3 s.
TEST(PidRunTest, MetricsOfTypicalResponses) {
    struct Case {
        const char* name;
        PidRun run;
        double overshoot;
        std::optional<double> settling;
    };
    const Case cases[] = {
        // warming up past the setpoint, back into the band at 4 s and staying
        {"overshoot", runOf({290, 296, 301.5, 300.8, 300.2, 300.1, 299.9}), 1.5, 4.0},
        // cooling down: overshoot counts below the setpoint
        {"cooling", runOf({310, 303, 299, 300.1, 300.0}), 1.0, 3.0},
        // never reaches the band
        {"not settled", runOf({290, 292, 294, 296}), 0.0, std::nullopt},
        // starts inside the band
        {"in band", runOf({300.1, 299.9, 300.0}), 0.1, 0.0},
    };
    for (const Case& c : cases) {
        const PidRunMetrics m = c.run.Metrics();
        ASSERT_TRUE(m.overshoot) << c.name;
        EXPECT_NEAR(*m.overshoot, c.overshoot, 1e-9) << c.name;
        EXPECT_EQ(m.settlingSeconds.has_value(), c.settling.has_value()) << c.name;
        // A mismatch between the two optionals is already reported above. This guard only keeps an
        // empty one from being dereferenced.
        if (c.settling && m.settlingSeconds) {
            EXPECT_NEAR(*m.settlingSeconds, *c.settling, 1e-9) << c.name;
        }
        ASSERT_TRUE(m.steadyStateError) << c.name;
    }
    // the error is the mean over the last 5 s: the samples at 1..6 s of the first case
    EXPECT_NEAR(*cases[0].run.Metrics().steadyStateError, (-4 + 1.5 + 0.8 + 0.2 + 0.1 - 0.1) / 6,
                1e-9);
    // This run is shorter than 5 s, so all four samples count: (-10 - 8 - 6 - 4) / 4 = -7. The
    // sign is kept, negative meaning below the setpoint.
    EXPECT_NEAR(*cases[2].run.Metrics().steadyStateError, -7.0, 1e-9);
}

TEST(PidRunTest, TooFewSamplesGiveNoMetrics) {
    // One sample is not enough for metrics, two are. For 290 and 292 the setpoint is not passed,
    // so the overshoot is 0, and the error is (-10 - 8) / 2 = -9.
    EXPECT_FALSE(runOf({300}).Metrics().overshoot);
    EXPECT_EQ(MetricsText(runOf({}).Metrics(), "K"), "no data");
    EXPECT_EQ(MetricsText(runOf({290, 292}).Metrics(), "K"),
              "overshoot 0.00 K, not settled, error -9.00 K");
}

TEST(PidRunTest, TimeAxisFollowsTheNewestPointAfterTwentySeconds) {
    PidRun run;
    run.samples = {{3, 300}, {12, 300}};
    // With the newest point at 12 s the axis still starts at the first sample, 3, and ends at 21.
    // At 25 s it follows: 25 - 20 = 5 on the left and 25 + 1 = 26 on the right.
    EXPECT_EQ(FollowingTimeAxis(run).min, 3);
    EXPECT_EQ(FollowingTimeAxis(run).max, 21);
    run.samples.push_back({25, 300});
    EXPECT_EQ(FollowingTimeAxis(run).min, 5);
    EXPECT_EQ(FollowingTimeAxis(run).max, 26);
}

TEST(PidRunTest, FullRangeCoversOnlyActiveRuns) {
    PidRun a = runOf({290, 310});
    // The inactive run is both longer and wider than the active one, so it would stretch both axes
    // if it were counted.
    PidRun hidden = runOf({100, 500, 100, 500, 100, 500});
    hidden.active = false;
    // The margins are 2 on the right and 2 above and below: 1 + 2 = 3 s, 290 - 2 = 288 and 310 + 2
    // = 312. The left edge gets none.
    const PidFullRange range = FullRange({a, hidden});
    ASSERT_TRUE(range.x && range.y);
    EXPECT_EQ(range.x->min, 0);
    EXPECT_EQ(range.x->max, 3);
    EXPECT_EQ(range.y->min, 288);
    EXPECT_EQ(range.y->max, 312);
    // With no active run there is no range at all, so a caller must check before using it.
    EXPECT_FALSE(FullRange({hidden}).x);
}

TEST(PidRunTest, TitleColoursAndCsv) {
    PidRun run = runOf({298.15, 299.5}, 300);
    run.kp = 1.5;
    run.ki = 0.25;
    run.kd = 0;
    EXPECT_EQ(run.Title(), "1.500 0.250 0.000");
    // Runs are numbered from 1, and the colour has blue in the high byte and red in the low one.
    // 0x808000 is thus blue and green without red, and 0x000080 is dark red. Run 9 gets the colour
    // of run 1.
    EXPECT_EQ(RunColourBgr(1), 0x808000u) << "the first run is teal";
    EXPECT_EQ(RunColourBgr(7), 0x000080u);
    EXPECT_EQ(RunColourBgr(9), RunColourBgr(1)) << "past the table the colours repeat";
    EXPECT_EQ(PidRunCsv(run, -273.15, "°C"),
              "\xEF\xBB\xBF" // read as UTF-8 by a spreadsheet
              "Time [s],Temperature [°C],Setpoint [°C]\r\n"
              "0.00,25.000,26.850\r\n"
              "1.00,26.350,26.850\r\n");
}

TEST(PidRunTest, ReductionKeepsEachColumnsExtremesAndTheEnds) {
    PidRun run;
    // 10000 samples, 0.01 s apart, with a peak of 305 once in every 100 and a single dip to 291 at
    // sample 7001.
    for (int i = 0; i < 10000; ++i)
        run.samples.push_back(
            {i * 0.01, 300 + (i % 100 == 50 ? 5.0 : 0.0) - (i == 7001 ? 9.0 : 0.0)});
    const auto shown = ReducedSamples(run, 0, 99.99, 100);
    // Two extremes for each of the 100 columns and the two end points make 202 at the most. A
    // column spans about 1 s, or 100 samples, so each of the 100 peaks must survive.
    EXPECT_LE(shown.size(), 202u);
    EXPECT_EQ(shown.front().seconds, 0);
    EXPECT_EQ(shown.back().seconds, run.samples.back().seconds);
    const auto lowest = std::min_element(shown.begin(), shown.end(),
                                         [](auto& a, auto& b) { return a.kelvin < b.kelvin; });
    EXPECT_EQ(lowest->kelvin, 291) << "a one-sample dip survives";
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(), [](auto& s) { return s.kelvin == 305; }),
              100);
    // Six samples lie from 10 to 10.05 s; eight leave room for one neighbour on either side, so
    // that a drawn line reaches both edges.
    EXPECT_EQ(ReducedSamples(run, 10, 10.05, 100).size(), 8u) << "few samples stay as they are";
}

} // namespace
} // namespace kt::regulation
