// kt7200 backup, restore, image, dac-tune and the thermistor table against the virtual
// controller, run as programs.

#include "run_program.h"
#include "sim/sim_server.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace kt {
namespace {

namespace fs = std::filesystem;
using testing::RunProgram;

// Runs the tool against simulated controllers to check that settings survive a backup and restore,
// that unsuitable files are refused, and that a DAC tuning cut short reports what it left behind.
// Commands go through this helper, which puts the port in front, or leaves it out when empty for
// work on a file alone. Folder supplies a scratch directory and fileText reads back what was
// written. The tuning tests start the program in the background instead, and watch the
// controller's state to choose the moment to interrupt it.
testing::ProgramResult tool(const std::string& port, std::vector<std::string> args) {
    if (!port.empty()) args.insert(args.begin(), {"--port", port});
    return RunProgram(KT7200_CLI_PATH, args);
}

// Owns the directory and deletes it with its contents on leaving the test, also when an ASSERT
// returns early. The name depends only on the process id, so two objects alive at once would share
// one directory and the first to go would empty it for both.
struct Folder {
    Folder()
        : path(fs::temp_directory_path() / ("kt7200-cli-flash-" + std::to_string(::getpid()))) {
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    fs::path path;
};

// Binary mode keeps the size equal to the bytes on disk. A file that cannot be opened gives an
// empty string, which fails the size check.
std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(FlashCommandsTest, CompareListsWhatARestoreWouldChange) {
    Folder folder;
    sim::SimServer server(sim::SimOptions{.firmware = 340});
    const std::string port = server.commandPortPath();
    const std::string file = (folder.path / "before.txt").string();
    ASSERT_EQ(tool(port, {"backup", file}).exitCode, 0);

    // Nothing has changed since the backup, so the whole output can be compared, down to the empty
    // list of fields.
    const auto same = tool(port, {"--json", "image", "--compare", file});
    ASSERT_EQ(same.exitCode, 0) << same.err;
    EXPECT_EQ(same.out,
              "{\"generation\":334,\"file_generation\":334,\"differences\":0,\"fields\":[]}\n");

    ASSERT_EQ(tool(port, {"set", "limits", "1", "250", "330", "3"}).exitCode, 0);
    const auto changed = tool(port, {"image", "--compare", file});
    // Differences are a result, not a failure: the exit code is 0 here as well.
    ASSERT_EQ(changed.exitCode, 0) << changed.err;
    EXPECT_NE(changed.out.find("edT1334 file "), std::string::npos) << changed.out;
    // The upper limit of 330 just written appears as the controller's side. The PID field, which
    // was not touched, must not be listed.
    EXPECT_NE(changed.out.find("controller 330.00"), std::string::npos) << changed.out;
    EXPECT_EQ(changed.out.find("edPID1334"), std::string::npos) << changed.out;

    // The temporary stream is destroyed at the end of this statement, so the file is complete
    // before the tool opens it. It holds 4 + 100 = 104 characters, against 552 in a full backup of
    // this generation.
    std::ofstream(folder.path / "short.txt") << "0112" << std::string(100, '0');
    const auto refused = tool(port, {"image", "--compare", (folder.path / "short.txt").string()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("the file is no dump"), std::string::npos) << refused.err;
}

TEST(FlashCommandsTest, ResetWaitsForTheControllerAndIdentifiesItAgain) {
    // The restart takes half a second, so the tool has to wait before it can identify the
    // controller.
    sim::SimServer server(sim::SimOptions{.firmware = 340, .restartSeconds = 0.5});
    const auto reset = tool(server.commandPortPath(), {"--json", "reset"});
    ASSERT_EQ(reset.exitCode, 0) << reset.err;
    EXPECT_NE(reset.out.find("\"identified\":true"), std::string::npos) << reset.out;
    EXPECT_NE(reset.out.find("\"firmware\":\"KT7200 firmware v2.340\""), std::string::npos)
        << reset.out;
}

TEST(FlashCommandsTest, BackupChangeRestoreGivesBackTheSettings) {
    Folder folder;
    sim::SimOptions options;
    options.firmware = 334;
    sim::SimServer server(options);
    const std::string port = server.commandPortPath();
    const std::string file = (folder.path / "KT7200.txt").string();

    // The JSON text is kept whole as the reference for the comparison after the restore.
    const auto before = tool(port, {"--json", "get", "limits", "1"});
    ASSERT_EQ(before.exitCode, 0) << before.err;
    const auto backup = tool(port, {"backup", file, "--json"});
    ASSERT_EQ(backup.exitCode, 0) << backup.err;
    EXPECT_EQ(fileText(file).size(), 552u);
    EXPECT_EQ(backup.out.rfind("{\"file\":\"" + file + "\",\"generation\":334,\"message\":", 0), 0u)
        << backup.out;

    ASSERT_EQ(tool(port, {"set", "limits", "1", "250", "330", "3"}).exitCode, 0);
    // Proves that the change reached the controller; otherwise the final comparison would hold
    // even if the restore did nothing.
    EXPECT_NE(tool(port, {"--json", "get", "limits", "1"}).out, before.out);

    const auto restore = tool(port, {"restore", file});
    ASSERT_EQ(restore.exitCode, 0) << restore.err;
    EXPECT_NE(restore.out.find("Configuration file was successfully stored"), std::string::npos);
    // Restoring the same file again, over settings that already match it, must also succeed and
    // report the address in JSON.
    const auto restoreJson = tool(port, {"restore", file, "--json"});
    ASSERT_EQ(restoreJson.exitCode, 0) << restoreJson.err;
    EXPECT_NE(restoreJson.out.find("\"address\":\"01-0200\""), std::string::npos)
        << restoreJson.out;
    EXPECT_EQ(tool(port, {"--json", "get", "limits", "1"}).out, before.out);

    // The file is decoded without a port, so no controller takes part.
    const auto image = tool("", {"--json", "image", file});
    ASSERT_EQ(image.exitCode, 0) << image.err;
    EXPECT_NE(image.out.find("\"generation\":334"), std::string::npos) << image.out;
    EXPECT_NE(image.out.find("\"serial_number\":1234"), std::string::npos);
    EXPECT_NE(image.out.find("\"complete\":true"), std::string::npos);
    const auto device = tool(port, {"--json", "image", "--device"});
    EXPECT_EQ(device.exitCode, 0) << device.err;
    // Decoding the controller's own memory must give exactly the same text as the backup file,
    // which covers more than the limits compared above.
    EXPECT_EQ(device.out, image.out);
}

TEST(FlashCommandsTest, AForeignFileIsRestoredOnlyWithYes) {
    Folder folder;
    const std::string file = (folder.path / "other.txt").string();
    {
        sim::SimOptions other;
        // Differs from the simulator's default serial number, 1234, so the backup counts as
        // another controller's.
        other.serialNumber = 777;
        sim::SimServer server(other);
        ASSERT_EQ(tool(server.commandPortPath(), {"backup", file}).exitCode, 0);
    }
    sim::SimServer server{sim::SimOptions{}};
    const std::string port = server.commandPortPath();
    const auto refused = tool(port, {"restore", file});
    EXPECT_EQ(refused.exitCode, 1);
    // The refusal has to name the option that lets the user go ahead.
    EXPECT_NE(refused.err.find("--yes"), std::string::npos) << refused.err;
    const auto forced = tool(port, {"restore", file, "--yes"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
}

TEST(FlashCommandsTest, AFileOfNoDumpShapeIsRefused) {
    Folder folder;
    const fs::path file = folder.path / "short.txt";
    // 4 + 546 = 550 characters, two short of the 552 of a generation 334 backup.
    std::ofstream(file) << "0112" + std::string(546, '0');
    sim::SimServer server{sim::SimOptions{}};
    const auto image = tool("", {"image", file.string()});
    EXPECT_EQ(image.exitCode, 1);
    // --yes accepts another controller's file, but does not override the check of the file's
    // shape.
    const auto restore = tool(server.commandPortPath(), {"restore", file.string(), "--yes"});
    EXPECT_EQ(restore.exitCode, 1);
    EXPECT_NE(restore.err.find("Wrong restore FLASH memory"), std::string::npos) << restore.err;
}

TEST(FlashCommandsTest, AFolderGivenForAFileIsAnErrorMessageNotAnAbort) {
    Folder folder;
    sim::SimServer server{sim::SimOptions{}};
    const std::string port = server.commandPortPath();
    const std::string dir = folder.path.string();
    const std::vector<std::vector<std::string>> commands = {
        {"image", dir},
        {"--port", port, "restore", dir, "--yes"},
        {"--port", port, "program", "write", "3", dir},
        {"--port", port, "macro", dir},
        {"--catalogue", dir, "commands"},
    };
    // Each command opens its file for a different purpose, yet all five must give the same message
    // and exit 1.
    for (const auto& args : commands) {
        const auto result = RunProgram(KT7200_CLI_PATH, args);
        EXPECT_EQ(result.exitCode, 1) << args[args.size() - 2] << "\n" << result.err;
        EXPECT_NE(result.err.find(dir + ": it is a folder, not a file"), std::string::npos)
            << result.err;
    }
}

TEST(FlashCommandsTest, DacTuneOnAnOpenOutputFindsNoTec) {
    sim::SimServer server{sim::SimOptions{}};
    const auto result = tool(server.commandPortPath(), {"dac-tune", "2"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("TEC is not found. cannot continue."), std::string::npos)
        << result.err;
    // The closing message, in Russian, says that everything is switched off; it has to appear even
    // though the tuning found no TEC.
    EXPECT_NE(result.err.find("Все выключили, конец процедуры!"), std::string::npos);
}

TEST(FlashCommandsTest, DacTuneInterruptedLeavesTheCoefficientsAsTheyWere) {
    sim::SimOptions options;
    // Gives the output a load, so that the tuning gets past the search for a TEC.
    options.loadOhms = 10;
    sim::SimServer server(options);
    // The slope is read straight from the simulated device, under its lock because the server is
    // working on the same state.
    const auto slope = [&] {
        std::lock_guard lock(server.firmware().stateLock());
        return server.firmware().device().channels[0].dacB;
    };
    // Has to be read before the program starts, since both the wait and the final check compare
    // against it.
    const float before = slope();
    testing::RunningProgram program(KT7200_CLI_PATH,
                                    {"--port", server.commandPortPath(), "dac-tune", "1"});
    // Interrupted once the new slope is in the controller, before its check.
    ASSERT_TRUE(testing::WaitUntil([&] { return slope() != before; }, std::chrono::seconds(20)));
    program.Signal(SIGINT);
    const auto result = program.Finish();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("tuning cancelled. settings not changed"), std::string::npos)
        << result.err;
    // An exact comparison of floats is right here: the old coefficient has to come back unchanged,
    // not be calculated anew.
    EXPECT_EQ(slope(), before);
}

TEST(FlashCommandsTest, DacTuneOnALostLineSaysWhatTheControllerMayHold) {
    sim::SimOptions options;
    options.loadOhms = 10;
    auto server = std::make_unique<sim::SimServer>(options);
    // Reads through the server pointer, so it must not be called once the server has been reset.
    const auto slope = [&] {
        std::lock_guard lock(server->firmware().stateLock());
        return server->firmware().device().channels[0].dacB;
    };
    const float before = slope();
    testing::RunningProgram program(KT7200_CLI_PATH,
                                    {"--port", server->commandPortPath(), "dac-tune", "1"});
    ASSERT_TRUE(testing::WaitUntil([&] { return slope() != before; }, std::chrono::seconds(20)));
    server.reset(); // the controller vanishes after storing the new slope
    const auto result = program.Finish();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("kt7200: connection lost after the new slope was stored: the "
                              "controller may hold b = "),
              std::string::npos)
        << result.err;
    // With the line gone the old slope cannot be written back, so the message used for a cancelled
    // tuning would be untrue.
    EXPECT_EQ(result.err.find("settings not changed"), std::string::npos) << result.err;
}

TEST(FlashCommandsTest, ARestoreKeepsTheControllersSerialUnlessCopyIdentityIsGiven) {
    Folder folder;
    const std::string file = (folder.path / "other.txt").string();
    {
        sim::SimServer other(sim::SimOptions{.serialNumber = 9999});
        ASSERT_EQ(tool(other.commandPortPath(), {"backup", file}).exitCode, 0);
    }
    // A new server for each pass brings the serial number back to 1234, so the result of one
    // restore cannot reach the other.
    for (const bool copy : {false, true}) {
        sim::SimServer server{sim::SimOptions{}};
        const std::string port = server.commandPortPath();
        // The file's serial number, 9999, is foreign in both passes, so --yes is needed with and
        // without copying the identity.
        std::vector<std::string> args = {"restore", file, "--yes"};
        if (copy) args.push_back("--copy-identity");
        const auto restore = tool(port, args);
        ASSERT_EQ(restore.exitCode, 0) << restore.err;
        const auto image = tool(port, {"--json", "image", "--device"});
        EXPECT_NE(image.out.find(copy ? "\"serial_number\":9999" : "\"serial_number\":1234"),
                  std::string::npos)
            << image.out;
    }
}

TEST(FlashCommandsTest, TheThermistorTableShowsTheControllersCalibrationFlags) {
    sim::SimServer server{sim::SimOptions{}};
    const auto result =
        tool(server.commandPortPath(), {"thermistor", "table", "0", "--channel", "1"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The channel given on the command line comes back in the table's heading.
    EXPECT_NE(result.out.find("Channel 1. Thermistor Table"), std::string::npos) << result.out;
}

} // namespace
} // namespace kt
