// kt7200 pid, autopid and zmeter against the virtual controller, run as programs: a Z
// measurement waited out and stored as reference, a controller that vanishes mid-wait,
// auto-PID with --wait, and the coefficients written and read back.

#include "run_program.h"
#include "sim/sim_server.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <future>

namespace kt {
namespace {

using testing::RunProgram;

// Runs the kt7200 program as a separate process against a simulated controller and judges it by
// its exit code, its exact output or a telling part of its error text. A test builds a SimServer,
// hands its port path to tool(), and tool() puts --port in front of the arguments before starting
// the program. The simulated measuring time decides the course of a test: one second where the
// measurement may finish, 600 where the run must end some other way.
testing::ProgramResult tool(const std::string& port, std::vector<std::string> args) {
    args.insert(args.begin(), {"--port", port});
    return RunProgram(KT7200_CLI_PATH, args);
}

sim::SimOptions silentFor(double seconds) {
    sim::SimOptions options;
    options.zmeterSeconds = seconds;
    return options;
}

TEST(RegulationCommandsTest, ZMeasurementPrintsTheResultAndIsStoredAsReference) {
    sim::SimServer server(silentFor(1));
    const std::string port = server.commandPortPath();
    const auto measured = tool(port, {"zmeter", "1"});
    ASSERT_EQ(measured.exitCode, 0) << measured.err;
    EXPECT_EQ(measured.out, "Ch 1; R 2.00 Ohm; Z 2.50E-03 1/K; tau 7.41 s\n");

    // This is a new process, so nothing in memory carries over from the measurement. It prints the
    // fuller numbers behind the rounded text above: 7.4074073 was shown as 7.41 and 0.0025 as
    // 2.50E-03.
    const auto stored = tool(port, {"--json", "zmeter", "reference", "1", "--store"});
    ASSERT_EQ(stored.exitCode, 0) << stored.err;
    EXPECT_EQ(stored.out, "{\"r\":2,\"z\":0.0025,\"tau\":7.4074073}\n");

    const auto other = tool(port, {"zmeter", "reference", "2"});
    ASSERT_EQ(other.exitCode, 0) << other.err;
    EXPECT_EQ(other.out, "R 0.00 Ohm; Z 0.00E+00 1/K; tau 0.00 s\n")
        << "channel 2 has no reference yet";
}

TEST(RegulationCommandsTest, VanishedControllerMidMeasurementFails) {
    auto server = std::make_unique<sim::SimServer>(silentFor(600));
    const std::string port = server->commandPortPath();
    auto run = std::async(std::launch::async, [&] { return tool(port, {"zmeter", "1"}); });
    // Busy shows that the measurement has begun. Dropping the server earlier could fail the run
    // while it opens the port, which is another error than a lost line.
    ASSERT_TRUE(testing::WaitUntil([&] { return server->firmware().Busy(); }));
    server.reset();
    const auto result = run.get();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("lost"), std::string::npos) << result.err;
}

TEST(RegulationCommandsTest, SilentBeyondTheTimeoutFails) {
    sim::SimServer server(silentFor(600));
    const auto result = tool(server.commandPortPath(), {"zmeter", "2", "--r", "--timeout", "1"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Z-meter has not worked"), std::string::npos) << result.err;
}

TEST(RegulationCommandsTest, PidSetGetAndAutoPid) {
    sim::SimServer server(silentFor(1));
    const std::string port = server.commandPortPath();
    // The comma in 0,25 is read as a decimal separator and comes back as 0.25.
    const auto set = tool(port, {"--json", "pid", "set", "2", "1.5", "0,25", "0"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(set.out, "{\"channel\":2,\"kp\":1.5,\"ki\":0.25,\"kd\":0,\"setpoint\":298.15}\n");

    EXPECT_EQ(tool(port, {"pid", "set", "1", "101", "0", "0"}).exitCode, 2);
    EXPECT_EQ(tool(port, {"pid", "get", "3"}).exitCode, 2);

    const auto tuned = tool(port, {"--json", "autopid", "2", "--wait"});
    ASSERT_EQ(tuned.exitCode, 0) << tuned.err;
    // Tuning must replace the kp of 1.5 set above, so the order of the runs matters. The comma in
    // the pattern keeps a value such as 1.53 from matching.
    EXPECT_EQ(tuned.out.find("\"kp\":1.5,"), std::string::npos) << tuned.out;
    EXPECT_NE(tuned.out.find("\"channel\":2"), std::string::npos) << tuned.out;
}

} // namespace
} // namespace kt
