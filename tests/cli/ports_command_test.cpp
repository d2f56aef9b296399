// kt7200 ports lists a running virtual controller as one two-channel converter.

#include "run_program.h"
#include "serial/virtual_ports.h"
#include "sim/sim_server.h"

#include <gtest/gtest.h>

namespace kt {
namespace {

std::string entryFor(const std::string& json, const std::string& path) {
    const auto at = json.find("\"path\":\"" + path + "\"");
    if (at == std::string::npos) return {};
    const auto begin = json.rfind('{', at);
    return json.substr(begin, json.find('}', at) - begin + 1);
}

TEST(PortsCommandTest, ListsTheVirtualControllerAsOneGroup) {
    sim::SimServer sim({});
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
    const auto group = [](const std::string& entry) {
        const auto at = entry.find("\"group\":");
        return entry.substr(at, entry.find(',', at) - at);
    };
    EXPECT_EQ(group(command), group(freeRun));
}

} // namespace
} // namespace kt
