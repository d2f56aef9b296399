// kt7200 scan and kt7200 address against several virtual controllers on one line.

#include "probe_timeouts.h"
#include "run_program.h"
#include "scripted_peer.h"
#include "sim/sim_server.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <future>

namespace kt {
namespace {

// The "address" values of the scan's JSON, in order.
std::vector<int> addressesIn(const std::string& json) {
    // The search works on plain text, not on parsed JSON. The offset 11 is the length of the
    // pattern, so the substring starts at the number, and stoi stops at the first character that
    // is no digit: "3,..." gives 3. Text without a match gives an empty list.
    std::vector<int> addresses;
    for (auto at = json.find("{\"address\":"); at != std::string::npos;
         at = json.find("{\"address\":", at + 1))
        addresses.push_back(std::stoi(json.substr(at + 11)));
    return addresses;
}

// Address 2 stays silent between controllers; the time-out is the test's own, long enough for
// a loaded machine.
TEST(ScanCommandTest, ListsExactlyTheControllersOnTheLine) {
    // The last argument puts three controllers on one line, at 1, 3 and 4. The gap at 2 makes the
    // scan pass a silent address and still go on to the later ones.
    sim::SimServer line({.interface = 1}, {}, {1, 3, 4});
    const std::string timeout = std::to_string(testing::kAnsweringProbeTimeoutMs);
    auto result =
        testing::RunProgram(KT7200_CLI_PATH, {"--port", line.commandPortPath(), "scan", "--to", "4",
                                              "--timeout", timeout, "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(addressesIn(result.out), (std::vector<int>{1, 3, 4})) << result.out;
    EXPECT_NE(result.out.find("\"from\":1,\"to\":4,\"complete\":true,\"line_lost\":false,"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.err, "") << "a time-out of the user's own asks nothing of the driver";
    EXPECT_NE(result.out.find("{\"address\":3,\"interface\":\"RS485 (network)\",\"identity\":"
                              "\"KT7200 two-channel TEC controller #S1235-2026\","
                              "\"identified\":true}"),
              std::string::npos)
        << result.out;

    // The same line again as a table and over a narrower range: 2 is silent and 3 answers, so one
    // row is expected, and 1 and 4 must stay out although they would answer.
    result =
        testing::RunProgram(KT7200_CLI_PATH, {"--port", line.commandPortPath(), "scan", "--from",
                                              "2", "--to", "3", "--timeout", timeout});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "ADDRESS  INTERFACE        IDENTITY\n"
              "3        RS485 (network)  KT7200 two-channel TEC controller #S1235-2026\n");
}

// Without --timeout the wait follows from the line; a silent address shows it cheaply.
TEST(ScanCommandTest, TheDerivedTimeOutTellsOfTheRefusedLowLatencyMode) {
    sim::SimServer line({.interface = 1}, {}, {1});
    const auto result = testing::RunProgram(
        KT7200_CLI_PATH, {"--port", line.commandPortPath(), "scan", "--from", "2", "--to", "2"});
    // An empty result is a finished scan, not a failure, so the exit code stays 0.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "no controller answered at addresses 2..2\n");
    EXPECT_NE(result.err.find("refused low-latency mode"), std::string::npos)
        << "a pseudo-terminal keeps no latency timer to lower, and the scan says so: "
        << result.err;
}

TEST(ScanCommandTest, AWalkCutShortByAHangUpFails) {
    // A unique_ptr lets the test destroy the line while the program still runs. The addresses
    // between 1, 5 and 17 are silent and cost a time-out each, which keeps the walk going long
    // enough to be interrupted.
    auto line = std::make_unique<sim::SimServer>(
        sim::SimOptions{.interface = 1}, sim::FaultOptions{}, std::vector<std::uint8_t>{1, 5, 17});
    // The path is copied out first because the program's thread uses it and the server is gone
    // before that thread is joined.
    const std::string port = line->commandPortPath();
    auto run = std::async(std::launch::async, [&] {
        return testing::RunProgram(KT7200_CLI_PATH,
                                   {"--port", port, "scan", "--timeout",
                                    std::to_string(testing::kAnsweringProbeTimeoutMs)});
    });
    // Address 1's probe and identity, then the silent addresses after it.
    ASSERT_TRUE(testing::WaitUntil([&] { return line->framesServed() >= 3; }));
    // Two frames complete address 1 and the third belongs to a later address, so the first row is
    // already certain when the line goes away.
    line.reset();
    const testing::ProgramResult result = run.get();
    EXPECT_EQ(result.exitCode, 1);
    // What was found before the break is still printed. The leading newline ties the match to the
    // start of a row, so an address ending in 1 cannot pass for it.
    EXPECT_NE(result.out.find("\n1        RS485 (network)  KT7200"), std::string::npos)
        << result.out;
    // The address itself is left out of the pattern, since it depends on how far the walk had come
    // when the line went.
    EXPECT_NE(result.err.find("the walk was cut short at address "), std::string::npos)
        << result.err;
}

TEST(ScanCommandTest, AControllerThatCouldNotBeIdentifiedFails) {
    // The peer answers a single request, command 4B sent to address 3. For everything else the
    // optional stays empty and no reply is sent, so the controller is found but the request for
    // its identity goes unanswered.
    testing::ScriptedPeer controller([](const wake::Frame& request) {
        std::optional<testing::ScriptedReply> reply;
        if (request.address == 3 && request.command == 0x4B)
            reply = testing::ScriptedReply{.data = {1, 0, 1}, .status = 0, .command = {}};
        return reply;
    });
    const auto result = testing::RunProgram(
        KT7200_CLI_PATH,
        {"--port", controller.portPath(), "scan", "--from", "3", "--to", "3", "--timeout",
         std::to_string(testing::kAnsweringProbeTimeoutMs), "--json"});
    // A controller that answers without giving its identity makes the scan incomplete and the exit
    // code 1, but it is still listed, with an empty identity, so that the user learns of it.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.out.find("\"complete\":false"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("{\"address\":3,\"interface\":\"RS485 (network)\",\"identity\":"
                              "\"\",\"identified\":false}"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.err.find("the controller at address 3 answered, but its identification "
                              "failed"),
              std::string::npos)
        << result.err;
}

TEST(ScanCommandTest, RefusesABadRange) {
    // Each list breaks one rule: an address below 1, one above 127, a range that runs backwards, a
    // time-out of zero, an option without its value and an unknown option.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"scan", "--from", "0"},
                                                 {"scan", "--to", "128"},
                                                 {"scan", "--from", "9", "--to", "3"},
                                                 {"scan", "--timeout", "0"},
                                                 {"scan", "--to"},
                                                 {"scan", "--everything"}}) {
        std::vector<std::string> withPort = {"--port", "/dev/null"};
        withPort.insert(withPort.end(), args.begin(), args.end());
        const auto result = testing::RunProgram(KT7200_CLI_PATH, withPort);
        // Exit code 2 marks arguments that were refused, as against 1 for a run that failed at its
        // work.
        EXPECT_EQ(result.exitCode, 2) << args.back() << result.err;
    }
}

TEST(AddressCommandTest, MovesTheControllerAndFindsItAtItsNewAddress) {
    // The neighbours at 1 and 17 are there to show that moving 5 leaves the other controllers
    // alone.
    sim::SimServer line({.interface = 1}, {}, {1, 5, 17});
    const std::string port = line.commandPortPath();
    // The option --address 5 says which controller to talk to, while the command address 9 gives
    // it the new address.
    auto result = testing::RunProgram(KT7200_CLI_PATH,
                                      {"--port", port, "--address", "5", "address", "9", "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "{\"previous\":5,\"address\":9,\"verified\":true,"
                          "\"interface\":\"RS485 (network)\",\"identity\":"
                          "\"KT7200 two-channel TEC controller #S1235-2026\"}\n");
    // A scan in a new process confirms the move independently of what the command reported: 9 has
    // taken the place of 5, and 1 and 17 are unchanged. The range ends at 20 to take in all three.
    result = testing::RunProgram(KT7200_CLI_PATH, {"--port", port, "scan", "--to", "20", "--json"});
    EXPECT_EQ(addressesIn(result.out), (std::vector<int>{1, 9, 17})) << result.out;

    // Nobody answers at the old address now, and nobody is at 12 either. The message has to name
    // both, because a silent old address alone could also mean that the change had worked.
    result =
        testing::RunProgram(KT7200_CLI_PATH, {"--port", port, "--address", "5", "address", "12"});
    EXPECT_EQ(result.exitCode, 1) << "nobody is at 5 any more";
    EXPECT_NE(result.err.find("no controller answers at address 12 nor at address 5"),
              std::string::npos)
        << result.err;
    // 0 and 128 lie just outside the range at either end; the other two are not numbers at all.
    // All four must give the same message.
    for (const char* bad : {"0", "128", "x", ""}) {
        result = testing::RunProgram(KT7200_CLI_PATH, {"--port", port, "address", bad});
        EXPECT_EQ(result.exitCode, 2) << bad;
        EXPECT_NE(result.err.find("Enter an integer value from 1 to 127."), std::string::npos)
            << bad;
    }
}

// The controller takes the new address, but its reply comes after the tool stopped waiting:
// it is found at the new address instead of being reported unchanged.
TEST(AddressCommandTest, AChangeWhoseReplyIsLostIsJudgedByWhereTheControllerAnswers) {
    // The delay of 900 ms holds back every reply, so the later check at address 9 has to cope with
    // the same slowness as the change itself.
    sim::SimServer controller({.address = 5, .interface = 1}, {.delayMs = 900});
    const auto result =
        testing::RunProgram(KT7200_CLI_PATH, {"--port", controller.commandPortPath(), "--address",
                                              "5", "address", "9", "--json"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("\"address\":9,\"verified\":true"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("the controller answers at its new address"), std::string::npos)
        << result.err;
    // Reporting the address as unchanged would send the user back to 5, where the controller no
    // longer answers.
    EXPECT_EQ(result.err.find("not changed"), std::string::npos) << result.err;
}

} // namespace
} // namespace kt
