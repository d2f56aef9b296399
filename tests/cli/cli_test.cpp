// The kt7200 tool run as a program against the virtual controller.

#include "run_program.h"
#include "scripted_peer.h"
#include "sim/sim_server.h"
#include "test_files.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/wait.h>

namespace kt {
namespace {

// Starts the tool as a child process for each command and checks its exit code, its standard
// output and the state left in a simulated controller. A typical test starts a SimServer, hands
// its port path to runTool and picks values out of the text with jsonNumber and lines. Tests that
// must act while the tool is still running use RunningProgram with WaitUntil, because runTool
// returns only once the child has ended. One server usually lives through several commands, so
// later commands see what earlier ones wrote and their order matters. The tests expect exit 2 for
// a rejected command line and 1 for an operation that fails.
struct Output {
    // Stays -1 if the program could not be started or did not exit normally, a value no test
    // expects, so either case shows up as a failed comparison.
    int exitCode = -1;
    std::string text; // stdout
};

// The port and arguments are pasted unquoted into a shell command. Spaces therefore separate
// arguments, which lets one string carry a whole command, but a path containing spaces would be
// split. Standard error is discarded, so tests that check error messages use RunningProgram
// instead.
Output runTool(const std::string& port, const std::string& args) {
    const std::string command =
        std::string(KT7200_CLI_PATH) + " --port " + port + " " + args + " 2>/dev/null";
    Output output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    std::size_t n;
    // The pipe is drained to its end before pclose, since a child with much output would otherwise
    // block on a full pipe. Appending exactly n bytes means the buffer needs no terminator.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.text.append(buffer, n);
    // pclose returns a wait status, not the exit code itself, so WEXITSTATUS must extract it once
    // WIFEXITED has confirmed a normal exit.
    const int status = pclose(pipe);
    output.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

// The number after "key": in a JSON line.
double jsonNumber(const std::string& line, const std::string& key) {
    // The quotes and colon belong to the search, so a key does not match inside a longer one. With
    // several matches the first counts.
    const std::size_t at = line.find("\"" + key + "\":");
    // A missing key gives a number far from every expected value, so an equality check fails
    // instead of mistaking it for a real 0.
    if (at == std::string::npos) return -1e9;
    // The 3 skips the two quotes and the colon: for kp, 2 + 3 = 5 characters lead to the value.
    // strtod stops at the following comma or brace, and a value that is no number, such as null,
    // reads as 0.
    return std::strtod(line.c_str() + at + key.size() + 3, nullptr);
}

// Empty lines are dropped, so the size of the result counts records. Only the newline is removed:
// a carriage return stays at the end of its line, and the CSV checks rely on that.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

TEST(CliTest, IdentifyReportsFirmwareAndConnection) {
    sim::SimOptions options;
    options.firmware = 334;
    sim::SimServer server(options);
    const Output out = runTool(server.commandPortPath(), "identify --json");
    ASSERT_EQ(out.exitCode, 0) << out.text;
    EXPECT_EQ(jsonNumber(out.text, "firmware_version"), 334);
    EXPECT_NE(out.text.find("\"connection\":\"command interface RS232 WAKE-BIN 19200 baud\""),
              std::string::npos)
        << out.text;
    // For these keys only their presence is checked, so their values may change without breaking
    // the test.
    for (const char* key : {"device_info", "firmware", "device_id", "serial_number", "interface",
                            "wake_mode", "baud_code", "options"})
        EXPECT_NE(out.text.find(std::string("\"") + key + "\":"), std::string::npos) << key;
}

TEST(CliTest, RunPidThenTelemetryShowsTheChannelApproachingItsSetpoint) {
    sim::SimOptions options;
    options.speed = 20;
    sim::SimServer server(options);
    const std::string port = server.commandPortPath();
    ASSERT_EQ(runTool(port, "run 1 3 300").exitCode, 0);

    // The same telemetry is read twice, first with the command port alone and then with the
    // free-run port added. Both passes use one server whose channel keeps running, so the second
    // may start warmer; the bounds below have to hold for both.
    for (const std::string& extra : {std::string(""), " --free-port " + server.freeRunPortPath()}) {
        const Output out = runTool(port, "telemetry --count 4 --period 10 --json" + extra);
        ASSERT_EQ(out.exitCode, 0) << extra;
        const auto records = lines(out.text);
        ASSERT_EQ(records.size(), 4u) << out.text;
        for (const char* key :
             {"counter", "supply_voltage", "tec1_voltage", "tec2_voltage", "tec1_current",
              "tec2_current", "tec2_temperature", "setpoint2", "status2", "flags"})
            EXPECT_NE(records[0].find(std::string("\"") + key + "\":"), std::string::npos) << key;
        const double first = jsonNumber(records.front(), "tec1_temperature");
        const double last = jsonNumber(records.back(), "tec1_temperature");
        // Warmed from room temperature towards 300 K, never past it by much.
        EXPECT_GE(last, first) << extra;
        // An idle channel of the simulator reads 298.15 K, so a value above 298.3 shows that the
        // channel has really warmed.
        EXPECT_GT(last, 298.3) << extra;
        EXPECT_LT(last, 300.5) << extra;
        EXPECT_GT(jsonNumber(records.back(), "counter"), jsonNumber(records.front(), "counter"));
        // The mode given to run sits in the status from bit 5 upwards: 3 << 5 is 96, so 96 to 127
        // all pass and the lower five bits are left free.
        EXPECT_EQ(int(jsonNumber(records.back(), "status1")) >> 5, 3) << extra;
        EXPECT_EQ(jsonNumber(records.back(), "setpoint1"), 300.0);
    }
}

TEST(CliTest, TelemetryRecordsReachAPipeAsTheyArrive) {
    // The second record is held back until the first has reached the reading end.
    std::atomic<bool> firstSeen{false};
    // Counts the telemetry requests and also supplies the last byte of each reply, which the tool
    // prints as the counter.
    std::atomic<int> reads{0};
    testing::ScriptedPeer controller(
        [&](const wake::Frame& request) -> std::optional<testing::ScriptedReply> {
            // Other commands get an empty reply at once, so only telemetry reads can be held back.
            if (request.command != 0x46) return testing::ScriptedReply{};
            // No reply is sent to a second or later read until the flag is set. The count rises
            // even for unanswered requests, so if the tool repeats one, the second record may
            // carry a number above 2; only the first record's counter is checked for that reason.
            if (++reads > 1 && !firstSeen) return std::nullopt;
            return testing::ScriptedReply{{0, 0, 0, std::uint8_t(reads.load())}, 0, {}};
        });
    testing::RunningProgram tool(KT7200_CLI_PATH, {"--port", controller.portPath(), "telemetry",
                                                   "--mask", "0", "--count", "2"});
    // A failure here must not end the test, because the flag still has to be set for the peer to
    // answer and the tool to finish.
    EXPECT_TRUE(testing::WaitUntil([&] { return tool.out().find('\n') != std::string::npos; }))
        << "nothing came before the second record";
    firstSeen = true;
    const testing::ProgramResult result = tool.Finish();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const auto records = lines(result.out);
    ASSERT_EQ(records.size(), 2u) << result.out;
    EXPECT_EQ(records[0].rfind("counter=1 ", 0), 0u) << records[0];
}

TEST(CliTest, AControllerThatVanishesEndsTheCommandWithExitOne) {
    const std::string backupFile = ::kt::testing::TempPath("vanished-backup.txt").string();
    struct Case {
        std::vector<std::string> args;
        bool waitForOutput; // else for the first request to reach the controller
    };
    // Telemetry is cut off once it has printed a line. The backup is cut off as soon as the
    // controller has served a frame, without relying on any output from the tool.
    const Case cases[] = {
        {{"telemetry", "--count", "100000", "--period", "10"}, true},
        // At 9600 baud the dump alone is over half a second on the wire.
        {{"backup", backupFile}, false},
    };
    for (const Case& c : cases) {
        sim::FaultOptions faults;
        // Transfers take their real time on the wire, which leaves room to remove the controller
        // while a command is still busy.
        faults.wireTime = true;
        // Held by pointer so that the test can destroy it in the middle of a command. Its baud
        // code has to agree with the 9600 passed to the tool below.
        auto controller = std::make_unique<sim::SimServer>(sim::SimOptions{.baudCode = 0}, faults);
        std::vector<std::string> args = {"--port", controller->commandPortPath(), "--baud", "9600"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        testing::RunningProgram tool(KT7200_CLI_PATH, args);
        ASSERT_TRUE(testing::WaitUntil([&] {
            return c.waitForOutput ? tool.out().find('\n') != std::string::npos
                                   : controller->framesServed() > 0;
        })) << c.args[0];
        controller.reset(); // the adapter is unplugged
        const testing::ProgramResult result = tool.Finish();
        EXPECT_EQ(result.exitCode, 1) << c.args[0] << ": " << result.err;
        EXPECT_NE(result.err.find("was lost"), std::string::npos) << result.err;
    }
    // The interrupted backup may not have left a file; remove accepts a missing one without an
    // error.
    std::filesystem::remove(backupFile);
}

TEST(CliTest, SettingsAreWrittenAndReadBackAndBadArgumentsAreUsageErrors) {
    sim::SimOptions options;
    options.speed = 0;
    sim::SimServer server(options);
    const std::string port = server.commandPortPath();
    // The decimal comma is deliberate: 1,5 must be taken as one number and read back as 1.5.
    EXPECT_EQ(runTool(port, "set pid 2 1,5 0.25 0").exitCode, 0);
    const Output pid = runTool(port, "get pid 2 --json");
    ASSERT_EQ(pid.exitCode, 0);
    EXPECT_EQ(jsonNumber(pid.text, "kp"), 1.5);
    EXPECT_EQ(jsonNumber(pid.text, "ki"), 0.25);
    EXPECT_EQ(runTool(port, "set limits 1 250 350 20").exitCode, 0);
    EXPECT_EQ(jsonNumber(runTool(port, "get limits 1 --json").text, "tmax"), 350);

    EXPECT_EQ(runTool(port, "set limits 1 250 350 0").exitCode, 2); // time is 1..255
    EXPECT_EQ(runTool(port, "set pid 3 1 1 1").exitCode, 2);
    EXPECT_EQ(runTool(port, "get colour 1").exitCode, 2);
    // Mode 5 is rejected as a usage error with exit 2. The next command is well formed, but its
    // 500 lies above the upper limit of 350 stored earlier, so it fails with exit 1 instead.
    EXPECT_EQ(runTool(port, "run 1 5 0").exitCode, 2);
    EXPECT_EQ(runTool(port, "run 1 3 500").exitCode, 1); // beyond the controller's limits
}

TEST(CliTest, GeneralOptionsAreSetOneAtATimeByName) {
    sim::SimOptions options;
    options.speed = 0;
    options.firmware = 340;
    // Set explicitly so that the check after changing the unit can show that this option kept its
    // value.
    options.lcdScreen = 1;
    sim::SimServer server(options);
    const std::string port = server.commandPortPath();
    EXPECT_EQ(runTool(port, "get unit").text, "unit k\n");
    // A capital letter is accepted, while the value is reported in lower case.
    EXPECT_EQ(runTool(port, "set unit C").exitCode, 0);
    EXPECT_EQ(runTool(port, "get unit --json").text, "{\"unit\":\"c\"}\n");
    EXPECT_EQ(server.firmware().options().lcdScreen, 1); // the other option is kept
    EXPECT_EQ(runTool(port, "set boot-screen info --json").text,
              "{\"ok\":true,\"status\":0,\"flags\":0}\n");
    EXPECT_EQ(runTool(port, "get boot-screen").text, "boot-screen info\n");
    // The reverse of the earlier check: setting the boot screen must leave the unit just chosen
    // alone.
    EXPECT_EQ(server.firmware().options().unit, 1);

    EXPECT_EQ(runTool(port, "set unit f").exitCode, 2);
    EXPECT_EQ(runTool(port, "set boot-screen 4").exitCode, 2);
    EXPECT_EQ(runTool(port, "get unit 1").exitCode, 2); // no channel
    options.firmware = 334;                             // before the general options
    sim::SimServer older(options);
    // The command line is valid, but this firmware has no such option, hence exit 1 and not 2.
    EXPECT_EQ(runTool(older.commandPortPath(), "set unit c").exitCode, 1);
}

TEST(CliTest, ProgramFilesRoundTripIntoAnotherSlot) {
    sim::SimOptions options;
    options.speed = 0;
    sim::SimServer server(options);
    const std::string port = server.commandPortPath();
    // The process id in the name keeps test programs running at the same time out of each other's
    // files.
    const auto folder =
        std::filesystem::temp_directory_path() / ("kt7200-cli-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "p3.csv").string();
    {
        std::ofstream csv(file);
        csv << "PROGRAMNUM,LINENUM,VAL,TIME,MODE,NEXTPROGNUM,NEXTPROGLINE,STATEIMAGE,ISCHANGED\n";
        for (int line = 0; line < 50; ++line) {
            if (line == 10)
                csv << "3,10,300.5,60,3,3,0,117,1\n";
            else if (line == 20)
                csv << "3,20,2.5,30,4,5,1,117,1\n";
            else
                csv << "3," << line << ",NAN,65535,15,15,255,-1,1\n";
        }
    }
    const Output written = runTool(port, "program write 7 " + file + " --json");
    ASSERT_EQ(written.exitCode, 0) << written.text;
    // Only the two filled lines are counted, not the 48 empty ones.
    EXPECT_EQ(jsonNumber(written.text, "written"), 2);

    const Output read = runTool(port, "program read 7");
    ASSERT_EQ(read.exitCode, 0);
    const auto rows = lines(read.text);
    ASSERT_EQ(rows.size(), 51u);
    EXPECT_EQ(rows[0], "PROGRAMNUM,LINENUM,VAL,TIME,MODE,NEXTPROGNUM,NEXTPROGLINE,STATEIMAGE,"
                       "ISCHANGED\r");
    EXPECT_EQ(rows[11], "7,10,300.5,60,3,7,0,117,1\r"); // a jump within the program follows it
    EXPECT_EQ(rows[21], "7,20,2.5,30,4,15,1,117,1\r");  // another program's jump becomes 15
    EXPECT_EQ(rows[1], "7,0,NAN,65535,15,15,255,-1,1\r");

    {
        // Opening the file again truncates it, and the end of the block closes it, so the tool
        // reads just these two rows.
        std::ofstream csv(file);
        csv << "PROGRAMNUM,LINENUM,VAL\n3,0,1\n";
    }
    EXPECT_EQ(runTool(port, "program write 7 " + file).exitCode, 1); // missing columns
    std::filesystem::remove_all(folder);
}

TEST(CliTest, IoReadsTheBoardAndFailsWithoutIt) {
    sim::SimOptions options;
    options.speed = 0;
    {
        sim::SimServer server(options);
        const Output out = runTool(server.commandPortPath(), "io --json");
        ASSERT_EQ(out.exitCode, 0);
        EXPECT_NE(out.text.find("\"digital_input\":true"), std::string::npos) << out.text;
        EXPECT_EQ(jsonNumber(out.text, "output"), 0);
    }
    options.kt7207 = false;
    sim::SimServer server(options);
    EXPECT_EQ(runTool(server.commandPortPath(), "io").exitCode, 1);
}

TEST(CliTest, ProgramCheckFindsACycleAndAJumpToAnEmptyLineThenMarkAndClear) {
    sim::SimOptions options;
    options.speed = 0;
    sim::SimServer server(options);
    const std::string port = server.commandPortPath();
    const std::string file = ::kt::testing::TempPath("cli-check.csv").string();
    {
        std::ofstream csv(file);
        csv << "PROGRAMNUM,LINENUM,VAL,TIME,MODE,NEXTPROGNUM,NEXTPROGLINE,STATEIMAGE,ISCHANGED\n"
            << "4,0,300,60,3,4,1,117,1\n4,1,2.5,30,4,4,0,117,1\n4,2,290,10,2,4,9,117,1\n";
        for (int line = 3; line < 50; ++line)
            csv << "4," << line << ",NAN,65535,15,15,255,-1,1\n";
    }
    // No controller is needed for a check, so the port name can be one that does not exist.
    Output out = runTool("none", "program check " + file + " --json");
    EXPECT_EQ(out.exitCode, 1) << "a broken jump fails the check";
    EXPECT_NE(out.text.find("\"end\":\"cycle\""), std::string::npos) << out.text;
    EXPECT_EQ(jsonNumber(out.text, "cycle_s"), 90);
    EXPECT_NE(out.text.find("{\"line\":2,\"to_program\":4,\"to_line\":9,\"reason\":\"jumps to "
                            "program 4, line 9, which is empty\"}"),
              std::string::npos)
        << out.text;
    out = runTool("none", "program check " + file);
    // The cycle starts at the first line, so the time to the first repeat equals one full turn, 60
    // + 30 = 90 s.
    EXPECT_EQ(lines(out.text).front(),
              "duration: 0:01:30 to the first repeat, then a cycle of 0:01:30");

    ASSERT_EQ(runTool(port, "program write 4 " + file).exitCode, 0);
    out = runTool(port, "program valid 4 no --json");
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_NE(out.text.find("\"valid\":false"), std::string::npos) << out.text;
    EXPECT_EQ(runTool(port, "program valid 4 maybe").exitCode, 2);
    out = runTool(port, "program clear 4 1 --json");
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(jsonNumber(out.text, "cleared"), 1);
    EXPECT_EQ(lines(runTool(port, "program read 4").text)[2], "4,1,NAN,65535,15,15,255,-1,1\r");
    std::filesystem::remove(file);
}

TEST(CliTest, IoWriteChangesOnlyTheNamedSettings) {
    sim::SimOptions options;
    options.speed = 0;
    sim::SimServer server(options);
    {
        // The lock covers direct access to the simulated state and is released at the end of the
        // block, before the tool starts talking to the server.
        std::lock_guard lock(server.firmware().stateLock());
        // Values other than zero for input 1 and the register, so that an overwrite of settings
        // not named in the command would show.
        server.firmware().device().inputPrograms = {0x21, 0x00};
        server.firmware().device().kt7207Register = 0x40;
    }
    const Output out = runTool(server.commandPortPath(),
                               "io write falling2=3 rising2=12 input1=no output=on --json");
    ASSERT_EQ(out.exitCode, 0) << out.text;
    EXPECT_NE(out.text.find("\"ok\":true"), std::string::npos) << out.text;
    {
        std::lock_guard lock(server.firmware().stateLock());
        const sim::DeviceState& d = server.firmware().device();
        EXPECT_EQ(d.inputPrograms[0], 0x21);
        // Each input has one byte, rising in the upper four bits and falling in the lower: 12 and
        // 3 give 0xC3. A program number must fit four bits, so 16 is refused below.
        EXPECT_EQ(d.inputPrograms[1], 0xC3);
        // input1=no sets bit 0x04, while the bit 0x40 set beforehand survives.
        EXPECT_EQ(d.kt7207Register, 0x40 | 0x04);
        EXPECT_EQ(d.digitalOutput, 1);
    }
    EXPECT_EQ(runTool(server.commandPortPath(), "io write falling1=16").exitCode, 2);
    EXPECT_EQ(runTool(server.commandPortPath(), "io write").exitCode, 2);
}

TEST(CliTest, StatusListsBusAndChannels) {
    sim::SimOptions options;
    options.speed = 0;
    // Bit 0 stands for channel 1, which is then reported as not present.
    options.absentChannels = 0x01;
    sim::SimServer server(options);
    const Output out = runTool(server.commandPortPath(), "status --json");
    ASSERT_EQ(out.exitCode, 0);
    // snake_case keys, and the keys of earlier versions beside them for existing scripts.
    for (const char* bus : {"\"kt7207\":true", "\"isKT7207\":true"})
        EXPECT_NE(out.text.find(bus), std::string::npos) << bus << "\n" << out.text;
    // Cuts off everything before channel 1, so the flags are not matched in the bus part. If the
    // marker is missing, substr throws and the test fails.
    const std::string channel1 = out.text.substr(out.text.find("{\"channel\":1,"));
    for (const char* flag : {"\"channel_present\":false", "\"ChlPresent\":false",
                             "\"running\":false", "\"Running\":false"})
        EXPECT_NE(channel1.find(flag), std::string::npos) << flag << "\n" << out.text;
    EXPECT_NE(out.text.find("\"tset\":298.15"), std::string::npos) << out.text;
}

} // namespace
} // namespace kt
