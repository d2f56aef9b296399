// kt7200 recover against a virtual controller at another speed and WAKE mode than the
// tool's: unreachable before, reached at the chosen speed in binary afterwards.

#include "journal_writes.h"
#include "run_program.h"
#include "sim/pty_pair.h"
#include "sim/sim_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace kt {
namespace {

// The tool reads the desktop program's settings from its data folder under XDG_DATA_HOME.
class RecoverCommandTest : public ::testing::Test {
protected:
    // Gives the test an empty data folder and points the tool to it, remembering the caller's
    // setting. An unset variable is remembered as an empty string, which TearDown turns back into
    // unset.
    void SetUp() override {
        // ctest runs this fixture's tests in parallel processes: each needs its own folder.
        dataHome_ = ::testing::TempDir() + "kt7200-recover-data-" + std::to_string(getpid()) + "/";
        std::filesystem::remove_all(dataHome_);
        // Creates the full path, because storeAccessCode writes its file there and an ofstream
        // creates no directories.
        std::filesystem::create_directories(dataHome_ + "Norwel/KT7200 Ostra");
        previous_ = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
    }
    void TearDown() override {
        if (previous_.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", previous_.c_str(), 1);
        std::filesystem::remove_all(dataHome_);
    }
    // Puts a code where the tool looks for the desktop program's settings. It must be called
    // before the tool runs; the temporary stream is closed when the statement ends.
    void storeAccessCode(const std::string& code) {
        std::ofstream(dataHome_ + "Norwel/KT7200 Ostra/KT7200 Ostra.ini")
            << "[Service]\nAccessCode=" << code << "\n";
    }

    // The recoveries the tool's journal recorded.
    std::vector<journal::WriteEntry> recordedRecoveries() {
        // Picks the entries by their command name, so other writes in the journal would not be
        // counted.
        return testing::RecordedWrites(dataHome_ + "Norwel/KT7200 Ostra", "Recovery");
    }

    std::string dataHome_;
    std::string previous_;
};

TEST_F(RecoverCommandTest, ControllerAt57600SymbolicAnswersAt19200BinaryAfterwards) {
    // The same code goes into the settings and into the simulator, so recovery can gain service
    // access without --code on the command line.
    storeAccessCode("Zq-4");
    sim::SimOptions options;
    options.baudCode = 3; // 57600
    options.wakeMode = 1; // symbolic
    options.speed = 0;
    options.accessCode = "Zq-4";
    sim::SimServer server(options);
    const std::string port = server.commandPortPath();

    // Shows that the controller really is unreachable at 19200 beforehand; otherwise the success
    // after recovery would prove nothing.
    auto before =
        testing::RunProgram(KT7200_CLI_PATH, {"--port", port, "--baud", "19200", "identify"});
    EXPECT_NE(before.exitCode, 0) << "the wrong line speed gets no valid reply";

    auto recovered = testing::RunProgram(KT7200_CLI_PATH,
                                         {"recover", "--port", port, "--baud", "19200", "--json"});
    ASSERT_EQ(recovered.exitCode, 0) << recovered.err;
    // The result carries the controller's own code for the new speed as well: 19200 is code 1,
    // where the simulator started with code 3 for 57600.
    EXPECT_EQ(recovered.out, "{\"result\":0,\"done\":true,\"baud\":19200,\"baud_code\":1,"
                             "\"connection\":\"RS232-BIN-19200\"}\n");
    EXPECT_EQ(recovered.err.find("Zq-4"), std::string::npos) << "the code is not shown";
    {
        // The simulator runs alongside the test, so its state is read under its lock. The
        // enclosing block releases the lock before the tool talks to the simulator again.
        std::lock_guard lock(server.firmware().stateLock());
        EXPECT_TRUE(server.firmware().device().serviceAccess) << "the stored code was sent";
    }

    // Repeats the earlier command with the same port and speed, so the changed result comes from
    // the recovery.
    auto after = testing::RunProgram(KT7200_CLI_PATH,
                                     {"--port", port, "--baud", "19200", "identify", "--json"});
    ASSERT_EQ(after.exitCode, 0) << after.err;
    EXPECT_NE(after.out.find("command interface RS232 WAKE-BIN 19200 baud"), std::string::npos)
        << after.out;
    const auto recoveries = recordedRecoveries();
    ASSERT_EQ(recoveries.size(), 1u);
    EXPECT_EQ(recoveries[0].source, "kt7200 recover");
    EXPECT_EQ(recoveries[0].serialNumber, 1234) << "the controller that answered afterwards";
    EXPECT_EQ(recoveries[0].sent, "address 1 RS232 BIN 19200");
    EXPECT_EQ(recoveries[0].outcome, journal::WriteOutcome::Accepted);
    // An accepted recovery reads back the same connection settings that were sent.
    EXPECT_EQ(recoveries[0].readBack, recoveries[0].sent);
    std::string error;
    const auto store = journal::JournalStore::Open(dataHome_ + "Norwel/KT7200 Ostra", error);
    ASSERT_NE(store, nullptr) << error;
    // The recovery alone is enough to make the controller known to the journal, under the serial
    // number it gave afterwards.
    ASSERT_EQ(store->Controllers().size(), 1u);
    EXPECT_EQ(store->Controllers()[0].controller.serialNumber, 1234);
}

TEST_F(RecoverCommandTest, APortWithoutAControllerIsNoSuccess) {
    // Nobody replies on this pair, so the port opens and takes the frames but stays silent.
    sim::PtyPair silent;
    const auto result = testing::RunProgram(
        KT7200_CLI_PATH, {"recover", "--port", silent.slavePath(), "--code", "7200"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("no controller answered at RS232-BIN-19200"), std::string::npos)
        << result.err;
    // Sending counts as a write even without an answer. The entry then has no value read back, and
    // its serial number stays 0 because no controller identified itself.
    const auto recoveries = recordedRecoveries();
    ASSERT_EQ(recoveries.size(), 1u) << "every frame went out, so the run is recorded";
    EXPECT_EQ(recoveries[0].outcome, journal::WriteOutcome::NoAnswer);
    EXPECT_EQ(recoveries[0].readBack, std::nullopt);
    EXPECT_EQ(recoveries[0].serialNumber, 0);
}

TEST_F(RecoverCommandTest, RefusesABadCodeAndAMissingPort) {
    // One code is too long, one contains a quote and the last command has no port. They end with
    // exit code 2 as misuse, although /dev/null itself exists.
    const std::vector<std::vector<std::string>> wrong = {
        {"recover", "--port", "/dev/null", "--code", "toolong"},
        {"recover", "--port", "/dev/null", "--code", "a\"bc"},
        {"recover"},
    };
    for (const auto& args : wrong)
        EXPECT_EQ(testing::RunProgram(KT7200_CLI_PATH, args).exitCode, 2) << args.back();
    // This command line is well formed and fails only when the port is opened, hence exit code 1
    // instead of 2.
    auto missing = testing::RunProgram(KT7200_CLI_PATH, {"recover", "--port", "/dev/kt-none"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot open /dev/kt-none"), std::string::npos) << missing.err;
    // Unlike the silent port above, none of these runs got as far as sending a frame, so the
    // journal must hold no recovery.
    EXPECT_TRUE(recordedRecoveries().empty()) << "nothing was written";
}

} // namespace
} // namespace kt
