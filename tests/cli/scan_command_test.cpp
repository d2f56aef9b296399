// kt7200 scan and kt7200 address against several virtual controllers on one line.

#include "run_program.h"
#include "sim/sim_server.h"

#include <gtest/gtest.h>

namespace kt {
namespace {

// The "address" values of the scan's JSON, in order.
std::vector<int> addressesIn(const std::string& json) {
    std::vector<int> addresses;
    for (auto at = json.find("{\"address\":"); at != std::string::npos;
         at = json.find("{\"address\":", at + 1))
        addresses.push_back(std::stoi(json.substr(at + 11)));
    return addresses;
}

TEST(ScanCommandTest, ListsExactlyTheControllersOnTheLine) {
    sim::SimServer line({.interface = 1}, {}, {1, 5, 17});
    auto result =
        testing::RunProgram(KT7200_CLI_PATH, {"--port", line.commandPortPath(), "scan", "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(addressesIn(result.out), (std::vector<int>{1, 5, 17})) << result.out;
    EXPECT_NE(result.out.find("{\"address\":5,\"interface\":\"RS485 (network)\",\"identity\":"
                              "\"KT7200 two-channel TEC controller #S1235-2026\"}"),
              std::string::npos)
        << result.out;

    result = testing::RunProgram(KT7200_CLI_PATH, {"--port", line.commandPortPath(), "scan",
                                                   "--from", "2", "--to", "16", "--timeout", "50"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "ADDRESS  INTERFACE        IDENTITY\n"
              "5        RS485 (network)  KT7200 two-channel TEC controller #S1235-2026\n");
}

TEST(ScanCommandTest, RefusesABadRange) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"scan", "--from", "0"},
                                                 {"scan", "--to", "128"},
                                                 {"scan", "--from", "9", "--to", "3"},
                                                 {"scan", "--timeout", "0"},
                                                 {"scan", "--to"},
                                                 {"scan", "--everything"}}) {
        std::vector<std::string> withPort = {"--port", "/dev/null"};
        withPort.insert(withPort.end(), args.begin(), args.end());
        const auto result = testing::RunProgram(KT7200_CLI_PATH, withPort);
        EXPECT_EQ(result.exitCode, 2) << args.back() << result.err;
    }
}

TEST(AddressCommandTest, MovesTheControllerAndFindsItAtItsNewAddress) {
    sim::SimServer line({.interface = 1}, {}, {1, 5, 17});
    const std::string port = line.commandPortPath();
    auto result = testing::RunProgram(KT7200_CLI_PATH,
                                      {"--port", port, "--address", "5", "address", "9", "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "{\"previous\":5,\"address\":9,\"verified\":true,"
                          "\"interface\":\"RS485 (network)\",\"identity\":"
                          "\"KT7200 two-channel TEC controller #S1235-2026\"}\n");
    result = testing::RunProgram(KT7200_CLI_PATH, {"--port", port, "scan", "--to", "20", "--json"});
    EXPECT_EQ(addressesIn(result.out), (std::vector<int>{1, 9, 17})) << result.out;

    result =
        testing::RunProgram(KT7200_CLI_PATH, {"--port", port, "--address", "5", "address", "12"});
    EXPECT_EQ(result.exitCode, 1) << "nobody is at 5 any more";
    EXPECT_NE(result.err.find("the address was not changed: no reply"), std::string::npos)
        << result.err;
    for (const char* bad : {"0", "128", "x", ""}) {
        result = testing::RunProgram(KT7200_CLI_PATH, {"--port", port, "address", bad});
        EXPECT_EQ(result.exitCode, 2) << bad;
        EXPECT_NE(result.err.find("Enter an integer value from 1 to 127."), std::string::npos)
            << bad;
    }
}

} // namespace
} // namespace kt
