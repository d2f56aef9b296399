// Resetting the virtual controller: it goes silent for a moment, comes back with its
// volatile state restarted, and is identified again.

#include "connection/device_reset.h"
#include "sim_controller.h"

#include <gtest/gtest.h>

namespace kt::connection {
namespace {

// Resets a simulated controller through ResetAndIdentify, once with a restart short enough to wait
// out and once with one that outlasts the wait; the result keeps "answered" and "identified"
// apart.
TEST(DeviceResetTest, TheControllerIsWaitedForAndIdentifiedAgain) {
    testing::SimConnection link(
        sim::SimOptions{.firmware = 334, .speed = 0, .restartSeconds = 0.4});
    protocol::BusStatus bus;
    protocol::ChannelStatus ch1, ch2;
    ASSERT_TRUE(link.device.Identify(bus, ch1, ch2));
    // The channel is set running first, so that idle mode afterwards can only come from the
    // restart.
    ASSERT_TRUE(link.device.SetRegulationMode(0, protocol::kModeConstantVoltage, 1.0f, 1));
    // Emptied so that the text compared below must come from the second identification.
    link.device.firmwareText.clear();

    const connection::ResetResult result = ResetAndIdentify(link.device, bus, ch1, ch2);
    EXPECT_TRUE(result.answered);
    EXPECT_TRUE(result.identified) << result.message;
    // The restart lasts 0.4 s, or 400 ms; the bound of 300 leaves room for inexact timing.
    EXPECT_GE(result.silence.count(), 300) << "the controller is silent while it restarts";
    EXPECT_EQ(link.device.firmwareText, "KT7200 firmware v2.334");
    EXPECT_EQ(ch1.Mode, protocol::kModeIdle) << "the restart stopped the channel";
}

TEST(DeviceResetTest, AControllerThatStaysSilentIsReported) {
    testing::SimConnection link(sim::SimOptions{.firmware = 334, .speed = 0, .restartSeconds = 30});
    protocol::BusStatus bus;
    protocol::ChannelStatus ch1, ch2;
    // Waits of 600 ms and 50 ms are far below the 30 s restart, so the controller is still silent
    // when the call gives up.
    const connection::ResetResult result = ResetAndIdentify(
        link.device, bus, ch1, ch2, std::chrono::milliseconds(600), std::chrono::milliseconds(50));
    EXPECT_FALSE(result.answered);
    EXPECT_FALSE(result.identified);
    EXPECT_NE(result.message.find("did not answer"), std::string::npos) << result.message;
}

} // namespace
} // namespace kt::connection
