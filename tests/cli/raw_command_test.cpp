// kt7200 raw against the virtual controller, as a user runs it.

#include "pty_peer.h"
#include "run_program.h"
#include "sim/sim_server.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace kt {
namespace {

using testing::RunProgram;

// Runs kt7200 raw against a virtual controller and compares its JSON, messages and exit codes,
// then checks one refused option of the simulator program. The tables of command lines separate
// requests that were made and failed, with exit code 1, from command lines that were misused, with
// exit code 2. For the permission test the tool runs as the user id below when the tests run as
// root, because file modes would not stop root.
constexpr uid_t kNobody = 65534;

// Writes two upper-case digits for a byte, high half first, as the tool prints replies: 'K' is
// 0x4B and becomes "4B".
std::string hexOf(const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    // With a signed char, bytes from 0x80 up would be negative and index before the start of
    // digits.
    for (unsigned char c : text) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

TEST(RawCommandTest, PrintsTheReplyAsJson) {
    sim::SimServer sim({});
    auto result = RunProgram(KT7200_CLI_PATH, {"--port", sim.commandPortPath(), "--address", "1",
                                               "raw", "04", "--json"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The expected reply is built from the simulator's own firmware text, followed by three zero
    // bytes, so a changed text does not break the test.
    const std::string reply = hexOf(sim.firmware().firmwareText()) + "00" + "0000";
    EXPECT_EQ(result.out, "{\"ok\":true,\"flags\":0,\"status\":0,\"reply_address\":1,"
                          "\"reply_command\":4,\"reply\":\"" +
                              reply + "\"}\n");
}

TEST(RawCommandTest, ExitCodesTellFailureFromMisuse) {
    sim::SimServer sim({});
    const std::string port = sim.commandPortPath();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message; // part of stderr
    };
    // The second row asks address 2 while the simulator answers at 1, so no reply comes and one
    // attempt is enough. A code needs both digits, hence 4 is refused where 04 is accepted, and 80
    // lies just above the limit of 7F.
    const Case cases[] = {
        {{"--port", port, "raw", "7E", "--json"}, 1, ""},
        {{"--port", port, "--address", "2", "raw", "04", "--attempts", "1"}, 1, ""},
        {{"--port", port, "raw", "4"}, 2, "not a two-digit hexadecimal byte: 4"},
        {{"--port", port, "raw", "80"}, 2, "command codes go up to 7F"},
        {{"--port", port, "raw", "04", "--attempts", "0"}, 2, "bad value for --attempts"},
        {{"--port", port, "raw"}, 2, "raw needs a command code"},
        {{"--port", port, "--address", "200", "raw", "04"}, 2, "bad value for --address"},
        {{"--port", port, "frobnicate"}, 2, "unknown command frobnicate"},
        {{"--port", "/dev/kt7200-missing", "raw", "04"}, 1, "cannot open /dev/kt7200-missing"},
        {{"raw", "04"}, 2, "no port given"},
    };
    for (const Case& c : cases) {
        auto result = RunProgram(KT7200_CLI_PATH, c.args);
        std::string line;
        for (const auto& arg : c.args)
            line += arg + " ";
        EXPECT_EQ(result.exitCode, c.exitCode) << line << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << line << "\n" << result.err;
    }
    // A refused command still prints its reply as JSON although the exit code is 1. The code 7E
    // appears there in decimal, as 126.
    auto unknown = RunProgram(KT7200_CLI_PATH, {"--port", port, "raw", "7E", "--json"});
    EXPECT_EQ(unknown.out, "{\"ok\":false,\"flags\":2,\"status\":2,\"reply_address\":1,"
                           "\"reply_command\":126,\"reply\":\"0002\"}\n");
}

TEST(RawCommandTest, APortWithoutPermissionNamesTheDialoutGroup) {
    testing::PtyPeer open, denied;
    // The tool may run as another user than the one who created the port, so everyone gets access
    // to this one.
    ASSERT_EQ(::chmod(open.portPath().c_str(), 0666), 0);
    ASSERT_EQ(::chmod(denied.portPath().c_str(), 0), 0);
    testing::ProgramOptions options;
    if (::geteuid() == 0) options.user = kNobody; // root opens a file whatever its mode
    // The second command can open its main port and fails on the free-run port, so the message has
    // to name the port that was denied, not the first one given.
    const std::vector<std::vector<std::string>> commands = {
        {"--port", denied.portPath(), "raw", "04"},
        {"--port", open.portPath(), "telemetry", "--free-port", denied.portPath()},
    };
    for (const auto& args : commands) {
        auto result = RunProgram(KT7200_CLI_PATH, args, options);
        if (result.exitCode == testing::kCannotSwitchUser)
            GTEST_SKIP() << "cannot run the tool as an unprivileged user";
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find("cannot open " + denied.portPath() +
                                  ": permission denied: the user must be in the dialout group"),
                  std::string::npos)
            << result.err;
    }
}

TEST(RawCommandTest, SimulatorRejectsBadOptions) {
    auto result = RunProgram(KT7200_SIM_PATH, {"--address", "300"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("bad value for --address: 300"), std::string::npos);
}

} // namespace
} // namespace kt
