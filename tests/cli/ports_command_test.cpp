// kt7200 ports lists a running virtual controller as one two-channel converter.

#include "pty_peer.h"
#include "run_program.h"
#include "serial/virtual_ports.h"
#include "sim/sim_server.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace kt {
namespace {

// Runs kt7200 ports and checks how it describes single ports, cutting one port's entry out of the
// JSON or one line out of the text table. The first test announces a virtual controller and
// expects its two ports in one group. The second takes away a port's access rights and expects
// that to be reported as the reason it cannot be opened. The JSON helper takes the nearest braces
// around the path, so it relies on entries without nested objects.
std::string entryFor(const std::string& json, const std::string& path) {
    // The closing quote belongs to the search text, so /dev/pts/1 does not match /dev/pts/12.
    const auto at = json.find("\"path\":\"" + path + "\"");
    if (at == std::string::npos) return {};
    const auto begin = json.rfind('{', at);
    return json.substr(begin, json.find('}', at) - begin + 1);
}

TEST(PortsCommandTest, ListsTheVirtualControllerAsOneGroup) {
    sim::SimServer sim({});
    // A named object, so the registration stays alive while the tool runs below.
    serial::VirtualControllerRegistration announced(sim.commandPortPath(), sim.freeRunPortPath());
    ASSERT_TRUE(announced.registered());

    auto result = testing::RunProgram(KT7200_CLI_PATH, {"ports", "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string command = entryFor(result.out, sim.commandPortPath());
    const std::string freeRun = entryFor(result.out, sim.freeRunPortPath());
    ASSERT_FALSE(command.empty()) << result.out;
    ASSERT_FALSE(freeRun.empty()) << result.out;
    EXPECT_NE(command.find("\"interface\":\"A\""), std::string::npos) << command;
    EXPECT_NE(command.find("\"probe\":\"RS232\",\"address\":1"), std::string::npos) << command;
    EXPECT_NE(freeRun.find("\"interface\":\"B\""), std::string::npos) << freeRun;
    EXPECT_NE(freeRun.find("\"probe\":\"Unknown\",\"address\":0"), std::string::npos) << freeRun;
    // Cuts out the key with its value up to the next comma, so group must not be the last key of
    // an entry. The value itself is not fixed; the two entries only have to agree.
    const auto group = [](const std::string& entry) {
        const auto at = entry.find("\"group\":");
        return entry.substr(at, entry.find(',', at) - at);
    };
    EXPECT_EQ(group(command), group(freeRun));
}

// The line of the text table that lists `path`.
std::string lineFor(const std::string& table, const std::string& path) {
    const auto at = table.find("[" + path + "]");
    if (at == std::string::npos) return {};
    const auto begin = table.rfind('\n', at);
    // The length reaches through the line's own newline. In "ab\n[x]\n" begin is 2 and the next
    // newline is at 6, so 4 characters from position 3 give "[x]\n".
    return table.substr(begin == std::string::npos ? 0 : begin + 1, table.find('\n', at) - begin);
}

// A port the user may not open is named as such, not as busy: the cure differs.
TEST(PortsCommandTest, APortWithoutPermissionIsNotCalledBusy) {
    testing::PtyPeer denied;
    ASSERT_EQ(::chmod(denied.portPath().c_str(), 0), 0);
    testing::ProgramOptions options;
    if (::geteuid() == 0) options.user = 65534; // nobody: root opens a file whatever its mode
    const std::vector<std::string> args = {"--port", denied.portPath(), "ports"};
    auto text = testing::RunProgram(KT7200_CLI_PATH, args, options);
    // This exit code comes from failing to change the user, not from the tool's answer, so the
    // test is skipped rather than failed.
    if (text.exitCode == testing::kCannotSwitchUser)
        GTEST_SKIP() << "cannot run the tool as an unprivileged user";
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const std::string line = lineFor(text.out, denied.portPath());
    // The spaces around the words make them match as a separate piece of the line.
    EXPECT_NE(line.find(" permission denied (dialout) "), std::string::npos) << text.out;
    EXPECT_EQ(line.find(" busy "), std::string::npos) << line;

    auto json = testing::RunProgram(KT7200_CLI_PATH,
                                    {"--port", denied.portPath(), "ports", "--json"}, options);
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(entryFor(json.out, denied.portPath())
                  .find("\"open_error\":\"permission denied (dialout)\""),
              std::string::npos)
        << json.out;
}

} // namespace
} // namespace kt
