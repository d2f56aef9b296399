// kt7200 reset against a virtual controller that restarts, and one that goes away while it
// restarts.

#include "run_program.h"
#include "sim/sim_server.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <future>

namespace kt {
namespace {

// Destroys the simulated controller while a reset is waiting for it, and checks that the program
// reports a lost line rather than a missing answer. The restart lasts 600 seconds, so it cannot
// finish before the server goes.
TEST(ResetCommandTest, AControllerGoneDuringTheRestartEndsTheWaitWithTheLostLine) {
    auto server = std::make_unique<sim::SimServer>(sim::SimOptions{.restartSeconds = 600});
    const std::string port = server->commandPortPath();
    auto run = std::async(std::launch::async, [&] {
        return testing::RunProgram(KT7200_CLI_PATH, {"--port", port, "--json", "reset"});
    });
    // The server may go only once the restart has begun; earlier, the reset command itself could
    // fail instead of the wait.
    ASSERT_TRUE(testing::WaitUntil([&] { return server->firmware().Restarting(); }));
    server.reset();
    const testing::ProgramResult result = run.get();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.out.find("\"lost\":true"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("was lost"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("did not answer"), std::string::npos) << result.err;
}

} // namespace
} // namespace kt
