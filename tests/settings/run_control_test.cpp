// Run-menu input checks and messages, and the close query's lines.

#include "settings/run_control.h"

#include <gtest/gtest.h>

namespace kt::settings {
namespace {

// Tests the checks on what is typed into the run menu, the prompts and messages, two rules that
// depend on the firmware number, and the lines of the close query. Each check takes the text, with
// its bounds where they vary, and returns a RunInput with a value, or with none and a message to
// show. No controller takes part: the close query works on a status record whose channels are
// decoded from single bytes.
TEST(RunControlTest, ProgramNumbersFromZeroToFifteen) {
    EXPECT_EQ(CheckProgramNumber("15").value, 15.0);
    EXPECT_EQ(CheckProgramNumber("0").value, 0.0);
    for (const char* bad : {"16", "-1", "x", "2.5"}) {
        const RunInput input = CheckProgramNumber(bad);
        EXPECT_FALSE(input.value) << bad;
        EXPECT_EQ(input.message,
                  "You entered an invalid value. Enter an integer value from 0 to 15.");
    }
}

TEST(RunControlTest, SetpointsInCelsiusAreCheckedAgainstTheLimitsInKelvin) {
    const double celsius = -273.15;
    // The first two values are the limits themselves and must pass, although 263.15f and 373.15f
    // are rounded floats. The third has a decimal comma, which is accepted like a point.
    for (const char* good : {"-10", "100", "25,5"}) {
        const RunInput input = CheckSetpoint(good, 263.15f, 373.15f, celsius);
        ASSERT_TRUE(input.value) << good;
    }
    // The offset is subtracted to get Kelvin: 25.5 - (-273.15) = 298.65. With an offset of 0 the
    // text is taken as Kelvin already.
    EXPECT_NEAR(*CheckSetpoint("25,5", 263.15f, 373.15f, celsius).value, 298.65, 1e-9);
    EXPECT_NEAR(*CheckSetpoint("300", 263.15f, 373.15f, 0).value, 300, 1e-9);
    for (const char* bad : {"100.01", "-10.01", "warm"}) {
        const RunInput input = CheckSetpoint(bad, 263.15f, 373.15f, celsius);
        EXPECT_FALSE(input.value) << bad;
        // Text that isn't a number gets the same message as a value out of range, with the Kelvin
        // limits converted to the unit shown.
        EXPECT_EQ(input.message, "You entered an invalid value. \nEnter value between -10[°C] and "
                                 "100[°C].\nOr change the temperature limits on the corresponding "
                                 "tab.");
    }
    EXPECT_EQ(SetpointPrompt(celsius), "Input setpoint [°C]");
}

TEST(RunControlTest, VoltagesWithinTheTecMaximum) {
    EXPECT_EQ(CheckVoltage("8", 8.0f).value, 8.0);
    // One maximum bounds both signs, and the bounds themselves are allowed.
    EXPECT_EQ(CheckVoltage("-8", 8.0f).value, -8.0);
    EXPECT_EQ(CheckVoltage("8,5", 9.0f).value, 8.5);
    const RunInput refused = CheckVoltage("8.01", 8.0f);
    EXPECT_FALSE(refused.value);
    EXPECT_EQ(refused.message, "You entered an invalid value. \nEnter value between -8 [V] and 8 "
                               "[V].\nOr change the voltage limits on the corresponding tab.");
    EXPECT_EQ(TRegulationVoltagePrompt(8.5f), "Input new value [V] between -8.5 and 8.5");
    EXPECT_EQ(ConstantVoltagePrompt(8.0f), "Input setpoint [V] between -8 and 8");
    EXPECT_EQ(TRegulationVoltageCaption(3.0f), "Voltage = 3.00 V");
}

TEST(RunControlTest, FirmwareRules) {
    // Up to firmware 333 the sign is dropped and -2 goes out as 2; from 334 on it is sent as it
    // is.
    EXPECT_EQ(TRegulationVoltageToSend(-2.0f, 333), 2.0f);
    EXPECT_EQ(TRegulationVoltageToSend(-2.0f, 334), -2.0f);
    EXPECT_FALSE(CanChangeSetpointOnly(332));
    EXPECT_TRUE(CanChangeSetpointOnly(333));
}

TEST(RunControlTest, CloseQueryListsEveryRegulatingPresentChannel) {
    settings::MainWindowStatus status;
    status.channel[0] = protocol::DecodeChannelStatus(0x10); // present, idle
    status.channel[1] = protocol::DecodeChannelStatus(0x78); // present, PID by a program
    status.lastTSet[1] = 298.15f;
    // Channel 1 is present but idle and gives no line. The setpoint comes from lastTSet and stays
    // in Kelvin because the offset is 0.
    const std::string lines = RegulatingChannelLines(status, 0);
    EXPECT_EQ(lines, "Channel 2:  [PRG] PID, (setpoint 298.15 K)\n");
    EXPECT_EQ(TerminateRegulationQuestion(lines),
              "Device is running in regulation mode.\nChannel 2:  [PRG] PID, (setpoint 298.15 "
              "K)\nTerminate regulation?");

    // The program bit 0x08 is enough to list a channel whose mode is idle. In 0x90 the mode is
    // 0x90 >> 5 = 4, constant voltage, which is printed without a setpoint.
    status.channel[0] = protocol::DecodeChannelStatus(0x18); // idle, but started by a program
    status.channel[1] = protocol::DecodeChannelStatus(0x90);
    EXPECT_EQ(RegulatingChannelLines(status, 0),
              "Channel 1:  [PRG] idle\nChannel 2: constant voltage\n");
    // Clearing the present bit leaves the PID mode in place, so the empty result is due to that
    // bit alone.
    status.channel[1] = protocol::DecodeChannelStatus(0x70 & ~protocol::kChPresent);
    status.channel[0] = protocol::DecodeChannelStatus(0x10);
    EXPECT_EQ(RegulatingChannelLines(status, 0), "") << "absent channels do not count";
}

} // namespace
} // namespace kt::settings
