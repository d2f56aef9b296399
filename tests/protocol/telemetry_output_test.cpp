// The telemetry output shared by the monitor and the PID page: what reaches the controller
// as each claims and lets go, so that neither switches off the fields the other needs.

#include "protocol/telemetry_output.h"
#include "sim_controller.h"

#include <gtest/gtest.h>

namespace kt::protocol {
namespace {

TelemetryOutput atController(testing::SimConnection& sim) {
    std::lock_guard lock(sim.server.firmware().stateLock());
    const auto& d = sim.server.firmware().device();
    return {d.telemetryPeriod, d.telemetryMask};
}

TEST(TelemetryOutputShareTest, TwoHoldersGetTheUnionAndOneLettingGoLeavesTheOther) {
    testing::SimConnection sim;
    TelemetryOutputShare share(sim.device);

    ASSERT_TRUE(share.Claim(TelemetryUser::Monitor, {60, 0x3341}));
    EXPECT_EQ(atController(sim).mask, 0x3341);

    ASSERT_TRUE(share.Claim(TelemetryUser::PidPage, {10, 0x1020}));
    EXPECT_EQ(atController(sim).mask, 0x3361);
    EXPECT_EQ(atController(sim).period, 10);
    EXPECT_EQ(sim.device.GetTelemetryMask(), 0x3361) << "records are decoded with the union";

    share.Release(TelemetryUser::PidPage);
    EXPECT_EQ(atController(sim).mask, 0x3341) << "the monitor keeps its fields";
    EXPECT_EQ(atController(sim).period, 60);

    share.Release(TelemetryUser::Monitor);
    EXPECT_EQ(atController(sim).mask, 0);
    EXPECT_EQ(atController(sim).period, 10);
}

TEST(TelemetryOutputShareTest, ForgettingAHolderSendsNothing) {
    protocol::TKT7200Adv device; // no port: a send would fail, and nothing may be sent
    TelemetryOutputShare share(device);
    share.Forget(TelemetryUser::Monitor);
    EXPECT_FALSE(share.Holds(TelemetryUser::Monitor));
    EXPECT_EQ(share.Combined().mask, 0);
}

} // namespace
} // namespace kt::protocol
