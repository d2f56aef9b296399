// Typed numbers on the command line: a refused one is named in the message before anything
// reaches the controller.

#include "run_program.h"

#include <gtest/gtest.h>

namespace kt {
namespace {

TEST(CliNumberArguments, ARefusedNumberIsNamedAndNothingIsSent) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"pid", "set", "1", "0,5", "1.000,5", "0"}, "KI: \"1.000,5\" is not a number"},
        {{"pid", "set", "1", "0,5", "0", "101"}, "KD: 101 is outside 0 … 100"},
        {{"run", "1", "2", "abc"}, "VALUE: \"abc\" is not a number"},
        {{"run", "1", "2", ""}, "VALUE: nothing typed"},
        {{"set", "limits", "1", "250", "1.000,5", "20"}, "bad value for"},
        {{"raw", "04", "--attempts", "1,5"}, "bad value for --attempts"},
    };
    for (const Case& c : cases) {
        // The port does not exist: a refused argument ends the command before it is opened.
        std::vector<std::string> args = {"--port", "/nonexistent-port"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const testing::ProgramResult run = testing::RunProgram(KT7200_CLI_PATH, args);
        EXPECT_EQ(run.exitCode, 2) << c.message << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace kt
