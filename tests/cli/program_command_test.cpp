// kt7200 program against the virtual controller and on files, run as a program: a read that
// loses lines names them and prints no placeholders; "check" takes only the files "write"
// takes, and refuses a huge file without reading it.

#include "run_program.h"
#include "sim/sim_server.h"
#include "test_files.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <future>

namespace kt {
namespace {

using testing::RunProgram;

// A program file of `rows` rows, each an idle step to the next line.
std::string programFile(int rows) {
    std::string text =
        "PROGRAMNUM,LINENUM,VAL,TIME,MODE,NEXTPROGNUM,NEXTPROGLINE,STATEIMAGE,ISCHANGED\r\n";
    for (int l = 0; l < rows; ++l)
        text += "3," + std::to_string(l) + ",0,10,0,3," + std::to_string(l + 1 < rows ? l + 1 : 0) +
                ",117,1\r\n";
    return text;
}

TEST(ProgramCommandTest, CheckRefusesWhatWriteRefusesAndAHugeFileUnread) {
    const auto folder = testing::FreshFolder("kt7200-program-check");
    struct Case {
        std::string name;
        std::string text;
        std::string error;
    } cases[] = {
        {"150.csv", programFile(150), "the file has 150 program lines; a program has 50"},
        {"49.csv", programFile(49), "records count in file must be equal 50."},
        {"huge.csv", programFile(50) + std::string(3u << 20, '\n'), "too large"},
    };
    for (const Case& c : cases) {
        const auto path = (folder / c.name).string();
        std::ofstream(path, std::ios::binary) << c.text;
        const auto check = RunProgram(KT7200_CLI_PATH, {"program", "check", path});
        EXPECT_EQ(check.exitCode, 1) << c.name;
        EXPECT_NE(check.err.find(c.error), std::string::npos) << c.name << ": " << check.err;
        sim::SimServer server{sim::SimOptions{}};
        const auto write = RunProgram(
            KT7200_CLI_PATH, {"--port", server.commandPortPath(), "program", "write", "3", path});
        EXPECT_EQ(write.exitCode, 1) << c.name;
        EXPECT_NE(write.err.find(c.error), std::string::npos) << c.name << ": " << write.err;
    }
    const auto good = (folder / "50.csv").string();
    std::ofstream(good, std::ios::binary) << programFile(50);
    const auto check = RunProgram(KT7200_CLI_PATH, {"program", "check", good});
    EXPECT_EQ(check.exitCode, 0) << check.err << check.out;
    std::filesystem::remove_all(folder);
}

TEST(ProgramCommandTest, AReadThatLosesLinesNamesThemAndPrintsNoPlaceholders) {
    sim::FaultOptions slow; // long enough a read for the controller to vanish in the middle
    slow.delayMs = 20;
    auto server = std::make_unique<sim::SimServer>(sim::SimOptions{}, slow);
    const std::string port = server->commandPortPath();
    auto run = std::async(std::launch::async, [&] {
        return RunProgram(KT7200_CLI_PATH, {"--port", port, "program", "read", "3"});
    });
    ASSERT_TRUE(testing::WaitUntil([&] { return server->framesServed() >= 15; }));
    server.reset();
    const auto result = run.get();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("program 3: lines "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(", 48, 49 were not read"), std::string::npos) << result.err;
}

} // namespace
} // namespace kt
