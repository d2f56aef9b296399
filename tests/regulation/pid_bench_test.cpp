// The PID bench against the virtual controller by command: a run takes the channel's
// temperature with the channel's mask, an absent channel gives no points, and a refused
// start keeps no run.

#include "regulation/pid_bench.h"
#include "sim_controller.h"
#include "wait_until.h"

#include <gtest/gtest.h>

namespace kt::regulation {
namespace {

using testing::WaitUntil;

// Channel 1 uses the bits one place above those of channel 0: 0x1020 shifted left by one is
// 0x2040. The second argument adds 0x8000 to either, giving 0x9020 and 0xA040.
TEST(PidBenchTest, MasksFollowTheChannelAndTheInterface) {
    EXPECT_EQ(PidTelemetryMask(0, false), 0x1020);
    EXPECT_EQ(PidTelemetryMask(1, false), 0x2040);
    EXPECT_EQ(PidTelemetryMask(0, true), 0x9020);
    EXPECT_EQ(PidTelemetryMask(1, true), 0xA040);
}

TEST(PidBenchTest, RunTakesTheChannelTemperatureUntilStopped) {
    testing::SimConnection sim;
    protocol::TelemetryOutputShare output(sim.device);
    PidBench bench(sim.device, output);
    // The channel is chosen before Start, which derives the telemetry mask from it. Left at
    // channel 0, the mask would be 0x1020 and not 0x2040.
    bench.SelectChannel(1);
    const PidStart start = bench.Start({0.5f, 0.05f, 0}, 300.0f, 10);
    ASSERT_EQ(start.result, PidStart::Result::Started) << start.reason;
    EXPECT_EQ(sim.device.GetTelemetryMask(), 0x2040);
    // Samples enter the run through Tick, and nothing else calls it here, so the polling condition
    // does it on each pass.
    ASSERT_TRUE(WaitUntil([&] {
        bench.Tick();
        return bench.Runs().back().samples.size() >= 3;
    }));
    EXPECT_EQ(bench.Runs().back().channel, 1);
    EXPECT_GT(bench.Runs().back().samples.back().kelvin, 250);
    bench.Stop();
    // The firmware state is shared with the simulator, so it is read under its lock. Stop must
    // have reached the controller itself: channel idle and telemetry output off.
    std::lock_guard lock(sim.server.firmware().stateLock());
    EXPECT_EQ(sim.server.firmware().device().channels[1].mode, protocol::kModeIdle);
    EXPECT_EQ(sim.server.firmware().device().telemetryMask, 0);
}

TEST(PidBenchTest, AbsentChannelGivesNoPoints) {
    testing::SimConnection sim;
    protocol::TelemetryOutputShare output(sim.device);
    PidBench bench(sim.device, output);
    ASSERT_EQ(bench.Start({0.5f, 0.05f, 0}, 300.0f, 10).result, PidStart::Result::Started);
    // Tick returning true marks new points. Waiting for one first proves that the run was taking
    // samples, so the later standstill is due to the presence change.
    ASSERT_TRUE(WaitUntil([&] { return bench.Tick(); }));
    const std::size_t taken = bench.Runs().back().samples.size();
    bench.SetPresence(false, true); // as a status read finds channel 1 gone
    // For 300 ms no Tick may report a point. The run and its earlier samples stay as they were.
    EXPECT_FALSE(WaitUntil([&] { return bench.Tick(); }, std::chrono::milliseconds(300)));
    EXPECT_EQ(bench.Runs().back().samples.size(), taken);
}

TEST(PidBenchTest, SetpointOutsideTheLimitsKeepsNoRunAndLetsTheOutputGo) {
    testing::SimConnection sim;
    protocol::TelemetryOutputShare output(sim.device);
    PidBench bench(sim.device, output);
    // 500 K is the only thing wrong with this start; 300 K with the same coefficients is accepted
    // above. The refusal carries the limits back, and the output share must be let go, or the page
    // would go on holding it without a run.
    const PidStart start = bench.Start({0.5f, 0.05f, 0}, 500.0f, 10);
    EXPECT_EQ(start.result, PidStart::Result::OutOfLimits);
    EXPECT_LT(start.tminK, start.tmaxK);
    EXPECT_TRUE(bench.Runs().empty());
    EXPECT_FALSE(output.Holds(protocol::TelemetryUser::PidPage));
}

} // namespace
} // namespace kt::regulation
