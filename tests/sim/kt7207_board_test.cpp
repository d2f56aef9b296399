// The KT7207 board of the virtual controller: an edge on an input starts the program set
// for it, a line that is not a digital input starts nothing, and the relay follows the
// settled-temperature signal while the output is enabled.

#include "sim_controller.h"

#include <gtest/gtest.h>

namespace kt::sim {
namespace {

using namespace protocol;

TEST(Kt7207BoardTest, InputEdgesStartTheirProgramsAndTheRelayFollowsTheCriterion) {
    SimOptions options;
    options.speed = 0;
    testing::SimConnection sim(options);
    TKT7200Adv& d = sim.device;
    // Program 4: PID at the load's own temperature for an hour; program 2: constant 1 V.
    ProgramLineRecord pid{kProgramWriteLine, 4, 0, 298.15f, 3600, 0x34, 0};
    ProgramLineRecord volts{kProgramWriteLine, 2, 0, 1.0f, 3600, 0x42, 0};
    ASSERT_TRUE(d.ProgramLine(pid) && d.ProgramLine(volts));
    for (std::uint8_t program : {2, 4}) {
        ProgramLineRecord mark{kProgramMark, program, kProgramValid, 0, 0, 0, 0};
        ASSERT_TRUE(d.ProgramLine(mark));
    }
    ASSERT_TRUE(d.WriteInputPrograms(1, 0x42)); // input 2: rising → 4, falling → 2
    std::uint8_t state = 0;
    ASSERT_TRUE(d.WriteDigitalOutput(1, state));

    SimFirmware& firmware = sim.server.firmware();
    auto channel = [&](int index) {
        std::lock_guard lock(firmware.stateLock());
        return firmware.device().channels[std::size_t(index)];
    };
    auto relay = [&] {
        std::lock_guard lock(firmware.stateLock());
        return firmware.device().relayClosed;
    };
    firmware.ToggleDigitalInput(1); // high → low: falling edge
    firmware.Advance(1.0);
    EXPECT_EQ(channel(1).program, 2);
    EXPECT_EQ(channel(1).outputVoltage, 1.0);
    EXPECT_EQ(channel(0).program, -1) << "input 2 belongs to channel 2";
    EXPECT_FALSE(relay()) << "constant voltage has no settled signal";

    firmware.ToggleDigitalInput(1); // rising edge
    firmware.Advance(5.0);
    EXPECT_EQ(channel(1).program, 4);
    EXPECT_TRUE(channel(1).inRange);
    EXPECT_TRUE(relay());
    ASSERT_TRUE(d.WriteDigitalOutput(0, state));
    firmware.Advance(0.2);
    EXPECT_FALSE(relay()) << "the output is disabled";

    ASSERT_TRUE(d.WriteParameter(kAreaKt7207, 0, kKt7207Line1NotInput));
    ASSERT_TRUE(d.WriteInputPrograms(0, 0x44));
    firmware.ToggleDigitalInput(0);
    firmware.ToggleDigitalInput(0);
    firmware.Advance(0.2);
    EXPECT_EQ(channel(0).program, -1) << "line 1 is not a digital input";
}

} // namespace
} // namespace kt::sim
