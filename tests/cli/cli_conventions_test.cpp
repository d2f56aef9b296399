// The conventions of the command-line programs, as a user or a script meets them: help and
// version, options typed either way, what a wrong command line is called and its exit code,
// JSON where a command has results, and what an interrupt leaves on the controller.

#include "run_program.h"
#include "sim/sim_server.h"
#include "wait_until.h"

#include "protocol/telemetry.h"

#include <gtest/gtest.h>

#include <csignal>

namespace kt {
namespace {

TEST(CliConventions, CommandLinesGiveTheirExitCodeAndText) {
    sim::SimServer sim({});
    const std::string port = sim.commandPortPath();
    struct Case {
        const char* program;
        std::vector<std::string> args;
        int exitCode;
        const char* text; // in stdout on success, in stderr otherwise
    };
    const char* tool = KT7200_CLI_PATH;
    const Case cases[] = {
        {tool, {"--version"}, 0, "kt7200 "},
        {KT7200_SIM_PATH, {"--version"}, 0, "kt7200-sim "},
        {tool, {"--help"}, 0, "after a command (kt7200 status --help)"},
        {tool, {"macro", "--help"}, 0, "--cycle N"},
        {tool, {"identify", "-h"}, 0, "usage: kt7200 [OPTIONS] identify"},
        // A wrong command line: exit 2, and the message names what is wrong.
        {tool, {}, 2, "usage: kt7200"},
        {tool, {"identify"}, 2, "no port given"},
        {tool, {"--port", port, "--baud", "12345", "identify"}, 2, "bad value for --baud: 12345"},
        {tool, {"--port", port, "--adv", "20x0", "identify"}, 2, "bad value for --adv"},
        {tool, {"--port", port, "identify", "--bogus"}, 2, "unknown option --bogus"},
        {tool, {"--bogus", "--port", port, "identify"}, 2, "unknown option --bogus"},
        {tool, {"--port", port, "frobnicate"}, 2, "unknown command frobnicate"},
        {tool, {"identify", "--port"}, 2, "missing value after --port"},
        {tool, {"--port", port, "telemetry", "--count"}, 2, "missing value after --count"},
        // Options as "--name=value", before or after the command; a command's word that is
        // also the name of a command stays its argument.
        {tool, {"--port=" + port, "identify", "--json"}, 0, "\"firmware_version\":"},
        {tool, {"identify", "--json", "--port=" + port, "--baud=19200"}, 0, "\"serial_number\":"},
        {tool, {"--port", port, "pid", "get", "1", "--json"}, 0, "{\"channel\":1"},
        // JSON where a command has results; what was not measured is null.
        {tool,
         {"--port", port, "telemetry", "--count=1", "--mask=0x41", "--json"},
         0,
         "\"tec1_temperature\":null,\"tec2_temperature\":298.15"},
        {tool, {"--port", port, "send", "4B", "--json"}, 0, "{\"line\":\"4B\",\"log\":[\"01"},
        {tool, {"commands", "--json"}, 0, "{\"code\":\"03\",\"category\":"},
        {tool,
         {"thermistor", "fit", "213.15", "60000", "293.15", "10000", "398.15", "600", "--json"},
         0,
         "{\"a\":0.0034"},
        {tool,
         {"thermistor", "curve", "1", "--from=250", "--to=260", "--json"},
         0,
         "{\"resistance_ohm\":"},
        {tool,
         {"thermistor", "table", "4", "--channel", "1", "--json"},
         0,
         "{\"line\":2,\"marked\":false,\"valid\":true,\"resistance_ohm\":996000,"},
        {tool,
         {"thermistor", "check", "1", "--t=273.15", "--json"},
         0,
         "{\"type\":1,\"temperature_k\":273.15,\"resistance_ohm\":999.96"},
        // A conversion far outside the sensor's range is refused, in kelvin.
        {tool, {"thermistor", "check", "1", "--t", "273.15"}, 0, "273.15 kelvin the resistance"},
        {tool, {"thermistor", "check", "5", "--r", "1"}, 1, "outside the range of this sensor"},
        {tool, {"thermistor", "check", "1", "--r", "100000000"}, 1, "outside the range"},
    };
    for (const Case& c : cases) {
        const testing::ProgramResult run = testing::RunProgram(c.program, c.args);
        const std::string line = ::testing::PrintToString(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << line << "\n" << run.err;
        EXPECT_NE((c.exitCode == 0 ? run.out : run.err).find(c.text), std::string::npos)
            << line << " should say " << c.text << "\n"
            << run.out << run.err;
    }
}

// Ctrl+C or a SIGTERM during a free-running telemetry stream: the tool switches the
// controller's output off before it ends, so the line does not go on streaming.
TEST(CliConventions, AnInterruptedTelemetryStreamSwitchesTheOutputOff) {
    for (const int signal : {SIGINT, SIGTERM}) {
        sim::SimServer sim({});
        testing::RunningProgram tool(KT7200_CLI_PATH, {"--port", sim.commandPortPath(), "telemetry",
                                                       "--free-port", sim.freeRunPortPath(),
                                                       "--period", "1", "--count", "1000000"});
        ASSERT_TRUE(testing::WaitUntil([&] { return tool.out().find('\n') != std::string::npos; }))
            << "no record came";
        {
            std::lock_guard lock(sim.firmware().stateLock());
            ASSERT_TRUE(sim.firmware().device().telemetryMask & protocol::kTelFreeRunning);
        }
        tool.Signal(signal);
        const testing::ProgramResult result = tool.Finish();
        EXPECT_EQ(result.exitCode, 128 + signal) << result.err;
        EXPECT_NE(result.err.find("the controller's telemetry output is off"), std::string::npos)
            << result.err;
        std::lock_guard lock(sim.firmware().stateLock());
        EXPECT_FALSE(sim.firmware().device().telemetryMask & protocol::kTelFreeRunning)
            << "still streaming after signal " << signal;
    }
}

// What bash offers on Tab, from the completion the package installs.
TEST(CliConventions, BashCompletesCommandsAndTheirOptions) {
    const struct {
        std::vector<std::string> words; // the last one is being typed
        const char* offered;
    } cases[] = {
        {{"kt7200", "ide"}, "identify"},
        {{"kt7200", "--port", "/dev/ttyUSB0", "tel"}, "telemetry"},
        {{"kt7200", "macro", "--cy"}, "--cycle"},
        {{"kt7200", "telemetry", "--fr"}, "--free-port"},
        {{"kt7200", "identify", "--js"}, "--json"},
        {{"kt7200", "--ver"}, "--version"},
    };
    for (const auto& c : cases) {
        std::string words;
        for (const std::string& word : c.words)
            words += " '" + word + "'";
        const std::string script = "source '" + std::string(KT7200_COMPLETION_PATH) +
                                   "' && COMP_WORDS=(" + words +
                                   ") && COMP_CWORD=" + std::to_string(c.words.size() - 1) +
                                   " && _kt7200 && echo \"${COMPREPLY[*]}\"";
        const testing::ProgramResult run = testing::RunProgram("/bin/bash", {"-c", script});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, std::string(c.offered) + "\n") << words;
    }
}

} // namespace
} // namespace kt
