// The flash dump transfers against the virtual controller, and the announcing frames byte
// for byte against a crafted peer.

#include "protocol/kt7200_adv.h"
#include "pty_peer.h"
#include "serial/serial_port.h"
#include "serial/wake.h"
#include "sim_controller.h"

#include <gtest/gtest.h>

#include <future>

namespace kt::protocol {
namespace {

testing::SimConnection identified(std::uint16_t firmware, sim::SimOptions options = {}) {
    options.firmware = firmware;
    return testing::SimConnection(options);
}

TEST(FlashTransferTest, ReadsACompleteDumpOfEitherGeneration) {
    for (std::uint16_t firmware : {333, 334}) {
        sim::SimOptions options;
        options.firmware = firmware;
        testing::SimConnection sim(options);
        const int generation = GenerationOfFirmware(firmware);
        ASSERT_EQ(sim.device.ReadFlashDump(generation), 1) << firmware;
        const std::string& dump = sim.device.FlashDump(generation);
        EXPECT_EQ(sim.device.LastDumpRead().received, DumpLength(generation));
        EXPECT_TRUE(sim.device.LastDumpRead().check.ok()) << sim.device.LastDumpRead().check.Describe();
        EXPECT_EQ(dump.substr(0, 4), DumpHeader(generation));
        ASSERT_TRUE(sim.device.DecodeFlashImage(generation));
        EXPECT_EQ(sim.device.DecodedImage(generation).image.address, 1);
        EXPECT_EQ(sim.device.DecodedImage(generation).image.InfoText().rfind("KT7200 #S1234", 0), 0u);
    }
}
} // namespace
} // namespace kt::protocol
namespace kt::protocol {
TEST(FlashTransferDebug, AfterIdentify) {
    sim::SimOptions options;
    testing::SimConnection sim(options, {}, 19200);
    BusStatus bus; ChannelStatus a, b;
    sim.device.Identify(bus, a, b);
    ASSERT_EQ(sim.device.ReadFlashDump(334), 1);
    EXPECT_EQ(sim.device.LastDumpRead().received, 552u);
}
}
