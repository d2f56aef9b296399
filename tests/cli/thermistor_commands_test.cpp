// kt7200 thermistor read, write and calibrate, run as a program against the virtual
// controller: what reaches the controller, what reads back, and where a run stops.

#include "run_program.h"
#include "sim/sim_server.h"

#include <gtest/gtest.h>

namespace kt {
namespace {

// Drives the thermistor commands of the kt7200 program and checks both what it prints and what the
// simulated controller holds afterwards. Tests that need a controller pass its port to runCli and
// may then look into the firmware's state, which they do under its lock because the controller
// goes on running beside the test. The checks of typed numbers run without a port, since
// calculating and refusing arguments need no controller.
testing::ProgramResult runCli(const std::vector<std::string>& args) {
    return testing::RunProgram(KT7200_CLI_PATH, args);
}

TEST(CliThermistor, WriteIsReadBackAndRecognised) {
    sim::SimServer controller(sim::SimOptions{});
    const std::string port = controller.commandPortPath();
    const testing::ProgramResult write =
        runCli({"--port", port, "--json", "thermistor", "write", "2", "4"});
    EXPECT_EQ(write.exitCode, 0);
    EXPECT_NE(write.out.find("\"ok\":true"), std::string::npos) << write.out;
    // A separate run reads the channel back, so the values come from the controller and not from
    // the run that wrote them. Type index 4 returns as function 3: the index in the tool's list
    // and the controller's function number are different numberings.
    const testing::ProgramResult read =
        runCli({"--port", port, "--json", "thermistor", "read", "2"});
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_NE(read.out.find("\"function\":3"), std::string::npos) << read.out;
    EXPECT_NE(read.out.find("\"type\":\"RX62-418 10 kOhm\""), std::string::npos) << read.out;

    const testing::ProgramResult poly =
        runCli({"--port", port, "thermistor", "write", "1", "10", "34.7", "0.2031834",
                "6.715181e-05", "-4.899303e-08", "2.05655e-11", "-3.376398e-15"});
    EXPECT_EQ(poly.exitCode, 0);
    // 34.7 has no exact form in single precision; the nearest float prints as 3.47000008e+01, so
    // the digits show what was really stored.
    EXPECT_NE(runCli({"--port", port, "thermistor", "read", "1"}).out.find("A0 = 3.47000008e+01"),
              std::string::npos);
}

TEST(CliThermistor, UnusablePointsWriteNothing) {
    sim::SimServer controller(sim::SimOptions{});
    const std::string port = controller.commandPortPath();
    // The first two points give 5000 ohms at both 213.15 and 293.15 kelvin. A thermistor curve
    // cannot pass through the same resistance at two temperatures, so no coefficients can be
    // worked out.
    const testing::ProgramResult write =
        runCli({"--port", port, "thermistor", "write", "1", "10", "--t1", "213.15", "--r1", "5000",
                "--t2", "293.15", "--r2", "5000", "--t3", "398.15", "--r3", "300"});
    EXPECT_EQ(write.exitCode, 1);
    std::lock_guard lock(controller.firmware().stateLock());
    // Function 5 is what the channel holds before the command, so finding it here shows that
    // nothing was written.
    EXPECT_EQ(controller.firmware().device().channels[0].sensor.function, 5);
}

TEST(CliThermistor, ScriptedManualCalibrationAgainstTheBenchsResistors) {
    sim::SimOptions options;
    // These are the resistors on the simulated bench, and the run below must name the same two:
    // 1800 ohms as reference and 1000 for the check.
    options.referenceOhms = {1800, 1000};
    sim::SimServer controller(options);
    const std::string port = controller.commandPortPath();
    const testing::ProgramResult run =
        runCli({"--port", port, "--json", "thermistor", "calibrate", "1", "--yes", "--manual",
                "--type", "1", "--reference", "1800", "--check", "1000"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("\"steps\":[\"Start the calibration procedure\",\"Calibration "
                           "mode\",\"Short circuit\",\"ADC input calibration\",\"ADC input "
                           "calibration\",\"Check measurement is correct\",\"ADC input "
                           "calibration\",\"SUCCESS\"]"),
              std::string::npos)
        << run.out;
    {
        // The braces give the lock back before the next run, in which the controller has to change
        // this same state.
        std::lock_guard lock(controller.firmware().stateLock());
        const sim::ChannelState& ch = controller.firmware().device().channels[0];
        EXPECT_FALSE(ch.calibrating);
        EXPECT_EQ(ch.terminals, sim::ChannelState::Terminals::Sensor);
    }
    // A reference the bench does not hold fails, and the input still returns to its sensor.
    const testing::ProgramResult wrong =
        runCli({"--port", port, "thermistor", "calibrate", "1", "--yes", "--manual", "--type", "1",
                "--reference", "1500", "--check", "1000"});
    EXPECT_EQ(wrong.exitCode, 1);
    std::lock_guard lock(controller.firmware().stateLock());
    EXPECT_FALSE(controller.firmware().device().channels[0].calibrating);
}

// A reference the controller refuses (0 ohms) used to leave the short on the terminals, which
// then "measured" the 0 typed: the run said SUCCESS and exited 0.
TEST(CliThermistor, ARefusedCalibrationStepIsNoSuccess) {
    sim::SimServer controller(sim::SimOptions{});
    // Reference and check are both 0, so a short left on the terminals would agree with the
    // expected value. Only the controller's refusal of the step can make this run fail.
    const testing::ProgramResult run =
        runCli({"--port", controller.commandPortPath(), "thermistor", "calibrate", "1", "--yes",
                "--manual", "--type", "4", "--reference", "0", "--check", "0"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.find("SUCCESS"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("kt7200: The calibration stopped at step 4 of 5, storing the "
                           "calibration resistor: "),
              std::string::npos)
        << run.err;
    // Although the run stopped at step 4, it must have ended the calibration mode, or the channel
    // would not measure its sensor again.
    std::lock_guard lock(controller.firmware().stateLock());
    EXPECT_FALSE(controller.firmware().device().channels[0].calibrating);
}

// Numbers are read as typed, with "." or "," as the decimal separator; a refused one names
// its argument.
TEST(CliThermistor, TypedNumbersAndTheArgumentARefusalNames) {
    // The refused rows differ in kind: 1.000,5 has two separators, -1 is a number but no possible
    // resistance, and 1,0 and 1800,5 are decimals where a whole number is needed. A leading plus
    // sign or space is accepted.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* said; // in the output, or in the message on a refusal
    } cases[] = {
        {{"check", "1", "--t", "273,15"}, 0, "273.15 kelvin the resistance is 1000 ohms"},
        {{"check", "+1", "--t", " 273.15"}, 0, "273.15 kelvin the resistance is 1000 ohms"},
        {{"curve", "1", "--from", "1.000,5", "--to", "2000"}, 2, "--from: \"1.000,5\""},
        {{"curve", "1", "--from", "abc", "--to", "260"}, 2, "--from: \"abc\""},
        {{"curve", "1", "--to"}, 2, "missing value after --to"},
        {{"fit", "213,15", "60000", "293.15", "10000", "398.15", "x"}, 2, "R3: \"x\""},
        {{"fit", "213,15", "-1", "293.15", "10000", "398.15", "600"}, 2, "R1: not above 0"},
        {{"curve", "1,0"}, 2, "TYPE is an index"},
        {{"calibrate", "1", "--yes", "--reference", "1800,5"}, 2, "--reference: a whole number"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"thermistor"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const testing::ProgramResult run = runCli(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << ::testing::PrintToString(c.args) << run.err;
        // Results go to the standard output and refusals to the error output, so the exit code
        // expected of the row picks the stream to search.
        EXPECT_NE((c.exitCode == 0 ? run.out : run.err).find(c.said), std::string::npos)
            << c.said << "\n"
            << run.out << run.err;
    }
}

TEST(CliThermistor, CalibrateOutsideATerminalNeedsYes) {
    sim::SimServer controller(sim::SimOptions{});
    EXPECT_EQ(
        runCli({"--port", controller.commandPortPath(), "thermistor", "calibrate", "1"}).exitCode,
        2);
}

} // namespace
} // namespace kt
