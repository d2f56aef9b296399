// kt7200 send, macro and commands, run as programs against the virtual controller.

#include "common/atomic_file.h"
#include "pty_peer.h"
#include "run_program.h"
#include "sim/sim_server.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace kt {
namespace {

// Plays single commands and macro files through the kt7200 program and compares its terminal log,
// exit code and, for macros, the file left on disk. The tests pass their arguments through runCli,
// which returns after the program has ended; the test that unplugs the controller uses
// RunningProgram instead, because it has to act in the middle of a run. Log lines join address and
// command in hex, so 014B is command 4B at address 1, with > for what was sent and < for the
// reply.
testing::ProgramResult runCli(const std::vector<std::string>& args) {
    return testing::RunProgram(KT7200_CLI_PATH, args);
}

TEST(CliSend, PrintsTheTerminalLogLines) {
    sim::SimServer controller(sim::SimOptions{});
    const std::string port = controller.commandPortPath();

    testing::ProgramResult settings = runCli({"--port", port, "send", "4B"});
    EXPECT_EQ(settings.exitCode, 0);
    EXPECT_EQ(settings.out, "014B> \n014B< 0 0 1 00 00\n");

    // A command the controller does not know still gets a reply, only without data, so the line
    // after < is empty and the run counts as a success.
    testing::ProgramResult unknown = runCli({"--port", port, "send", "7F"});
    EXPECT_EQ(unknown.exitCode, 0);
    EXPECT_EQ(unknown.out, "017F> \n017F< \n");

    // The parameter zz cannot be turned into data, so the log ends at the failed line without a
    // reply, and the exit code is 1.
    testing::ProgramResult unquoted = runCli({"--port", port, "send", "4B", "zz"});
    EXPECT_EQ(unquoted.exitCode, 1);
    EXPECT_EQ(unquoted.out, "014B> zz --- CMD failed\n");
}

TEST(CliSend, SymbolicMode) {
    sim::SimOptions options;
    // The simulated controller and the tool are switched to the symbolic mode together, the one
    // here and the other by --symbolic.
    options.wakeMode = 1;
    sim::SimServer controller(options);
    testing::ProgramResult run =
        runCli({"--port", controller.commandPortPath(), "--symbolic", "send", "4B"});
    EXPECT_EQ(run.out, "014B> \n014B< 00 01 01 00 00\n");
}

TEST(CliSend, SilentPortReportsRxFailed) {
    // This port can be opened but nothing ever answers on it, so the send line is logged first and
    // the failure follows as a line of its own.
    testing::PtyPeer silent;
    testing::ProgramResult run = runCli({"--port", silent.portPath(), "send", "4B"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "014B> \n --- RX failed\n");
}

TEST(CliMacro, UpgradesAFourColumnFileAndPlaysItsCheckedRows) {
    sim::SimServer controller(sim::SimOptions{});
    // The process id in the name keeps test programs running at the same time from overwriting
    // each other's file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("kt-cli-macro-" + std::to_string(::getpid()) + ".csv");
    std::string error;
    ASSERT_TRUE(common::WriteFileAtomically(file,
                                            "CAPTION,COMMAND,CHECKED,TIME\n"
                                            "settings,4B,-1,1\n"
                                            "skipped,04,0,1\n"
                                            "identifier,03,-1,1\n",
                                            error));
    testing::ProgramResult run =
        runCli({"--port", controller.commandPortPath(), "macro", file.string(), "--cycle", "2"});
    EXPECT_EQ(run.exitCode, 0);
    // Commands 4B and 03 are played, both with CHECKED at -1. Command 04 has CHECKED at 0 and must
    // leave no trace in the log. With --cycle 2 the whole pass appears twice.
    const std::string pass = "014B> \n014B< 0 0 1 00 00\n0103> \n0103< 7200 00 00\n";
    EXPECT_EQ(run.out, pass + pass);

    // With --json one line a command sent, its log and whether it went through.
    run = runCli({"--port", controller.commandPortPath(), "macro", file.string(), "--json"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "{\"line\":\"4B\",\"log\":[\"014B> \",\"014B< 0 0 1 00 00\"],\"ok\":true}\n"
                       "{\"line\":\"03\",\"log\":[\"0103> \",\"0103< 7200 00 00\"],\"ok\":true}\n");

    std::string text;
    // Playing the file also rewrote it from four columns to seven. The added PARAM and CONDITION
    // are 0 and VALUE is empty, and the unchecked row is kept although it was never played.
    ASSERT_TRUE(common::ReadWholeFile(file, text, error));
    EXPECT_EQ(text, "CAPTION,COMMAND,CHECKED,TIME,PARAM,CONDITION,VALUE\n"
                    "settings,4B,-1,1,0,0,\n"
                    "skipped,04,0,1,0,0,\n"
                    "identifier,03,-1,1,0,0,\n");
    std::filesystem::remove(file);
}

TEST(CliMacro, PlaysEveryRowButExitsOneWhenARowFailed) {
    sim::SimServer controller(sim::SimOptions{});
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("kt-cli-macro-failing-" + std::to_string(::getpid()) + ".csv");
    std::string error;
    ASSERT_TRUE(common::WriteFileAtomically(file,
                                            "CAPTION,COMMAND,CHECKED,TIME,PARAM,CONDITION,VALUE\n"
                                            "settings,4B,-1,1,0,0,\n"
                                            "bad parameter,4B zz,-1,1,0,0,\n"
                                            "identifier,03,-1,1,0,0,\n",
                                            error));
    testing::ProgramResult run =
        runCli({"--port", controller.commandPortPath(), "macro", file.string()});
    EXPECT_EQ(run.exitCode, 1);
    // The second row fails on its parameter, yet the third is still sent. The failure shows only
    // in the log and in the exit code at the end.
    EXPECT_EQ(run.out, "014B> \n014B< 0 0 1 00 00\n014B> zz --- CMD failed\n"
                       "0103> \n0103< 7200 00 00\n");
    std::filesystem::remove(file);
}

TEST(CliMacro, RefusesAFileItCannotPlayAndLeavesItAsItWas) {
    std::string huge = "CAPTION,COMMAND,CHECKED,TIME,PARAM,CONDITION,VALUE\n";
    // The header and the rows are valid, so only the size can be the reason for the refusal. A row
    // is 17 bytes, which makes about 185,000 rows for 3 MiB.
    while (huge.size() < 3 * 1024 * 1024)
        huge += "row,4B,-1,1,0,0,\n";
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {huge, "too large"},
        {"CAPTION,COMMAND,CHECKED,TIME\na,4B,-1,1\nb,03,-1,90000000\n",
         "row 2 (line 3): TIME 90000000 ms is more than a day"},
        {"time,t1,t2,v\n0,298.1,300.2,1.5\n", "not a macro file"},
    };
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("kt-cli-macro-refused-" + std::to_string(::getpid()) + ".csv");
    for (const Case& c : cases) {
        std::string error, after;
        ASSERT_TRUE(common::WriteFileAtomically(file, c.text, error));
        // No controller is needed: the file is refused before the port is opened.
        testing::ProgramResult run =
            runCli({"--port", "/nonexistent-port", "macro", file.string()});
        EXPECT_EQ(run.exitCode, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        ASSERT_TRUE(common::ReadWholeFile(file, after, error));
        // Comparing inside EXPECT_TRUE keeps a failure from printing both texts, one of which is 3
        // MiB long.
        EXPECT_TRUE(after == c.text) << c.message << ": the file was changed";
    }
    std::filesystem::remove(file);
}

TEST(CliMacro, AControllerThatVanishesEndsThePlaybackAtOnce) {
    auto controller = std::make_unique<sim::SimServer>(sim::SimOptions{});
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("kt-cli-macro-vanish-" + std::to_string(::getpid()) + ".csv");
    std::string error;
    // Rows that would wait for an hour each: only the lost line can end this run in time.
    ASSERT_TRUE(common::WriteFileAtomically(file,
                                            "CAPTION,COMMAND,CHECKED,TIME,PARAM,CONDITION,VALUE\n"
                                            "settings,4B,-1,3600000,0,0,\n"
                                            "identifier,03,-1,3600000,0,0,\n"
                                            "settings,4B,-1,3600000,0,0,\n",
                                            error));
    // RunProgram would return only after the end of the run, but the controller has to vanish
    // while the macro is playing.
    testing::RunningProgram tool(KT7200_CLI_PATH,
                                 {"--port", controller->commandPortPath(), "macro", file.string()});
    // Once the reply to row 1 is in the output, the tool has the hour's pause of that row before
    // it, so the line is lost during the wait and not during an exchange.
    ASSERT_TRUE(testing::WaitUntil([&] { return tool.out().find("014B< ") != std::string::npos; }));
    controller.reset(); // the adapter is unplugged
    const testing::ProgramResult result = tool.Finish();
    EXPECT_EQ(result.exitCode, 1);
    // Rows 2 and 3 must not show up, not even as failed sends: playback stops where the line was
    // lost.
    EXPECT_EQ(result.out, "014B> \n014B< 0 0 1 00 00\n");
    EXPECT_NE(result.err.find("the macro stopped at row 1"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("was lost"), std::string::npos) << result.err;
    std::filesystem::remove(file);
}

TEST(CliCommands, ListsTheInstalledCatalogue) {
    testing::ProgramResult run = runCli({"commands"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("4B\tCommunication\txx c c c\tc c c x x\t"), std::string::npos);

    // A catalogue named by the user that cannot be read is an error. The program must not fall
    // back on the installed one, which would fill the output.
    testing::ProgramResult missing = runCli({"--catalogue", "/nonexistent.ini", "commands"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
}

} // namespace
} // namespace kt
