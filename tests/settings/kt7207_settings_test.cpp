// The KT7207 board's settings against the virtual controller: the program byte of each
// line, the two input bits of the board register with its other bits kept, the output.

#include "settings/kt7207_settings.h"
#include "sim_controller.h"

#include <gtest/gtest.h>

namespace kt::settings {
namespace {

// Exercises ReadKt7207 and WriteKt7207 against a virtual controller with and without the board.
// The first test reads the settings, changes some, writes them back and then looks into the
// controller's own state rather than reading again. The second leaves the board out and expects
// four named failures from the read and four from the write, with the settings untouched.
sim::SimOptions stoppedClock(bool board = true) {
    sim::SimOptions options;
    options.speed = 0;
    options.kt7207 = board;
    return options;
}

TEST(Kt7207SettingsTest, ApplyWritesTheProgramBytesTheInputBitsAndTheOutput) {
    testing::SimConnection sim(stoppedClock());
    // The input bits work inverted: with 0x04 and 0x08 both set, both inputs read as off. 0x81
    // fills other bits that the write must preserve.
    ASSERT_TRUE(sim.device.WriteParameter(protocol::kAreaKt7207, 0, 0x0C | 0x81));
    Kt7207Settings settings;
    const Kt7207Reading reading = ReadKt7207(sim.device, settings);
    EXPECT_TRUE(reading.failures.empty());
    EXPECT_FALSE(settings.digitalInput[0]);
    EXPECT_FALSE(settings.digitalInput[1]);

    settings.fallingProgram[1] = 3;
    settings.risingProgram[1] = 12;
    settings.fallingProgram[0] = 1;
    settings.digitalInput[0] = true;
    settings.digitalOutput = true;
    bool outputNow = false;
    EXPECT_TRUE(WriteKt7207(sim.device, settings, outputNow).empty());
    EXPECT_TRUE(outputNow);
    std::lock_guard lock(sim.server.firmware().stateLock());
    const sim::DeviceState& d = sim.server.firmware().device();
    // The rising program takes the upper four bits and the falling one the lower four: 12 << 4 | 3
    // = 0xC3.
    EXPECT_EQ(d.inputPrograms[1], 0xC3);
    EXPECT_EQ(d.inputPrograms[0], 0x01);
    // Switching on digitalInput[0] clears 0x04, so 0x8D becomes 0x89.
    EXPECT_EQ(d.kt7207Register, 0x08 | 0x81) << "input 1 enabled, the other bits kept";
    EXPECT_EQ(d.digitalOutput, 1);
}

TEST(Kt7207SettingsTest, WithoutTheBoardNothingChangesAndEveryFailureIsNamed) {
    testing::SimConnection sim(stoppedClock(false));
    Kt7207Settings settings;
    settings.risingProgram[0] = 9;
    const Kt7207Reading reading = ReadKt7207(sim.device, settings);
    EXPECT_FALSE(reading.programsRead[0] || reading.registerRead || reading.outputRead);
    // A failed read leaves the field as it was instead of setting it to 0.
    EXPECT_EQ(settings.risingProgram[0], 9);
    ASSERT_EQ(reading.failures.size(), 4u);
    EXPECT_EQ(reading.failures[0],
              "Channel #1 programs: the controller refused it (Error in parameters or command format)");
    bool outputNow = false;
    EXPECT_EQ(WriteKt7207(sim.device, settings, outputNow).size(), 4u);
}

} // namespace
} // namespace kt::settings
