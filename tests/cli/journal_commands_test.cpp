// kt7200 journal and kt7200 snapshot: the journal of the desktop program's data folder
// (under XDG_DATA_HOME), filled by the tool from a virtual controller or by the store.

#include "run_program.h"
#include "sim/sim_server.h"

#include "journal/journal_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace kt {
namespace {

using testing::RunProgram;

// Runs the kt7200 tool as a separate program and checks its exit code, its output and the journal
// it leaves behind. The fixture points XDG_DATA_HOME at a private folder before a test starts, so
// the tool's processes and the store opened inside the test meet in the same journal. Two tests
// let the tool fill that journal from a virtual controller, and one records entries through the
// store and reads them back through the tool. The rest cover refused command lines and a journal
// file that is no database.
class JournalCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ctest runs this fixture's tests in parallel processes: each needs its own folder.
        dataHome_ = ::testing::TempDir() + "kt7200-journal-data-" + std::to_string(getpid()) + "/";
        // Record ids are compared with fixed numbers such as 1 and 2, so a folder left under the
        // same process id must not add older entries.
        std::filesystem::remove_all(dataHome_);
        // The folder has to exist beforehand because a test writes the journal file into it with
        // an ofstream, which creates no directories.
        std::filesystem::create_directories(folder());
        // The list starts with the wanted values; the loop below sets them and leaves the previous
        // ones in their place for TearDown. TZ is fixed because the tests compare local times in
        // the tool's text and CSV output.
        saved_ = {{"XDG_DATA_HOME", dataHome_}, {"TZ", "UTC"}};
        for (auto& [name, value] : saved_) {
            const char* previous = std::getenv(name.c_str());
            // The wanted value is copied first since the next line overwrites it. The previous one
            // is copied out before setenv, which may invalidate the pointer getenv returned.
            const std::string wanted = value;
            value = previous ? previous : "";
            setenv(name.c_str(), wanted.c_str(), 1);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            // SetUp stores an unset variable as an empty string, so empty here means the variable
            // is removed again.
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        std::filesystem::remove_all(dataHome_);
    }
    // The trailing slash lets callers append the journal's file name directly.
    std::string folder() const { return dataHome_ + "Norwel/KT7200 Ostra/"; }
    // Opens the journal anew on each call, so a test sees what the tool's finished processes
    // recorded. A failed open is reported with the store's own error text.
    std::unique_ptr<journal::JournalStore> store() {
        std::string error;
        auto opened = journal::JournalStore::Open(folder(), error);
        EXPECT_TRUE(opened) << error;
        return opened;
    }

    std::string dataHome_;
    std::vector<std::pair<std::string, std::string>> saved_; // name, value before the test
};

TEST_F(JournalCommandsTest, SnapshotsAreKeptListedAndCompared) {
    sim::SimServer sim({});
    const std::string port = sim.commandPortPath();
    const char* tool = KT7200_CLI_PATH;

    const auto first = RunProgram(tool, {"--port", port, "snapshot"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "1\n");
    // This write is the difference between the two snapshots: 11 replaces 0.3 and 0.5 replaces
    // 0.05, which the diffs below look for.
    ASSERT_EQ(RunProgram(tool, {"--port", port, "pid", "set", "1", "11", "0.5", "2.5"}).exitCode,
              0);
    const auto second = RunProgram(tool, {"--port", port, "snapshot", "--json"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.out, "{\"id\":2,\"serial\":1234,\"generation\":334}\n");

    const auto diff = RunProgram(tool, {"journal", "diff", "1", "2"});
    ASSERT_EQ(diff.exitCode, 0) << diff.err;
    EXPECT_NE(diff.out.find("PID coefficients  edPID1334: 3.0000E-01 -> 1.1000E+01\n"),
              std::string::npos)
        << diff.out;
    // A field of the same group that the write did not touch must be missing from the diff.
    EXPECT_EQ(diff.out.find("edPID1335"), std::string::npos) << "only fields that differ";
    const auto jsonDiff = RunProgram(tool, {"journal", "diff", "1", "2", "--json"});
    EXPECT_NE(jsonDiff.out.find("{\"name\":\"edPID2334\",\"group\":\"PID coefficients\","
                                "\"a\":\"5.0000E-02\",\"b\":\"5.0000E-01\"}\n"),
              std::string::npos)
        << jsonDiff.out;
    // The word now stands for the connected controller, which is why this diff needs --port.
    // Nothing was written after snapshot 2, so the two sides agree.
    const auto now = RunProgram(tool, {"--port", port, "journal", "diff", "2", "now"});
    ASSERT_EQ(now.exitCode, 0) << now.err;
    EXPECT_NE(now.out.find("B: the controller (#1234)\nno field differs\n"), std::string::npos)
        << now.out;

    const auto listed = RunProgram(tool, {"journal", "--serial", "1234", "--json"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("{\"kind\":\"snapshot\",\"id\":2,\"time\":\""), std::string::npos);
    EXPECT_NE(listed.out.find("\"serial\":1234,"), std::string::npos);
    EXPECT_NE(listed.out.find("\"source\":\"kt7200 snapshot\",\"reason\":\"kt7200 snapshot\"}\n"),
              std::string::npos)
        << listed.out;
    // The neighbouring serial number has no entries, which shows that --serial filters and that an
    // empty result prints nothing.
    EXPECT_EQ(RunProgram(tool, {"journal", "--serial", "1235"}).out, "");
    // Two snapshots and a write from the same controller still count as one controller.
    ASSERT_EQ(store()->Controllers().size(), 1u);
    EXPECT_EQ(store()->Controllers()[0].controller.serialNumber, 1234);
}

TEST_F(JournalCommandsTest, TheToolJournalsItsWritesBackupsAndWhatARestoreReplaced) {
    sim::SimServer sim({});
    const std::string port = sim.commandPortPath();
    const char* tool = KT7200_CLI_PATH;
    const std::string file = dataHome_ + "image.txt";

    const auto set = RunProgram(tool, {"--port", port, "pid", "set", "1", "11", "0.5", "2.5"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    ASSERT_EQ(RunProgram(tool, {"--port", port, "backup", file}).exitCode, 0);
    const auto restore = RunProgram(tool, {"--port", port, "restore", file, "--yes"});
    ASSERT_EQ(restore.exitCode, 0) << restore.err;
    EXPECT_EQ(restore.err, "") << "the journal adds no message of its own";

    auto timeline = store()->Timeline({});
    std::vector<std::string> seen;
    // The timeline comes newest first, so walking it backwards gives the order in which the
    // commands ran and puts the pid write at seen[0].
    for (auto it = timeline.rbegin(); it != timeline.rend(); ++it)
        seen.push_back(it->kind == journal::EntryKind::Snapshot
                           ? "snapshot " + it->reason + " by " + it->write.source
                           : it->write.command + " by " + it->write.source);
    // Guards the access to seen[0]. The exact number of entries is left open, and the later ones
    // are searched by label instead of position.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], "WritePidCoefficients by kt7200 pid");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "snapshot backup by kt7200 backup"), seen.end());
    // Restoring overwrites the controller's settings, so the state it replaces must have been kept
    // as a snapshot of its own.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "snapshot before restore by kt7200 restore"),
              seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "snapshot restore by kt7200 restore"),
              seen.end());
    // The kind is tested too because snapshot entries also carry a write member, whose source is
    // used for the labels above.
    const auto restored = std::find_if(timeline.begin(), timeline.end(), [](const auto& entry) {
        return entry.kind == journal::EntryKind::Write && entry.write.command == "Restore";
    });
    ASSERT_NE(restored, timeline.end()) << "the image write, which no reply frame announces";
    EXPECT_EQ(restored->write.source, "kt7200 restore");
    EXPECT_EQ(restored->write.outcome, journal::WriteOutcome::Accepted);
    EXPECT_EQ(restored->write.readBack, restored->write.sent);
    // Snapshots are included: their serial number is held in the same write member.
    for (const auto& entry : timeline)
        EXPECT_EQ(entry.write.serialNumber, 1234);
}

TEST_F(JournalCommandsTest, WritesAreListedAndExportedAsRecorded) {
    journal::WriteEntry refused;
    refused.timeMs = 1'781'049'600'000; // 2026-06-10 00:00:00 UTC
    refused.user = "ana";
    refused.source = "PID page";
    refused.serialNumber = 1001;
    refused.command = "WritePidCoefficients";
    // Channels are counted from 0 in the store and from 1 in the output, so 1 appears as ch2 in
    // the text and as 2 in the CSV.
    refused.channel = 1;
    refused.before = "1 0.3 0.05 0";
    refused.sent = "1 11 0.5 2.5";
    refused.outcome = journal::WriteOutcome::Refused;
    refused.status = 16;
    // The copy keeps the user; the time moves by 86,400,000 ms, exactly one day, to 2026-06-11.
    journal::WriteEntry accepted = refused;
    accepted.timeMs += 86'400'000;
    accepted.serialNumber = 2002;
    accepted.source = "kt7200 set";
    accepted.command = "WriteUnit";
    // A negative channel means the command has none: the text leaves out the ch part and JSON
    // prints null.
    accepted.channel = -1;
    // Without a previous value the text drops the arrow and JSON prints null.
    accepted.before.reset();
    // The quotes and the comma show that JSON escapes the value while the text prints it
    // unchanged.
    accepted.sent = "1, \"C\"";
    accepted.outcome = journal::WriteOutcome::Accepted;
    accepted.status = 0;
    accepted.readBack = "1";
    ASSERT_TRUE(store()->RecordWrites({refused, accepted}));
    const char* tool = KT7200_CLI_PATH;

    const auto text = RunProgram(tool, {"journal"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out, "2026-06-10 00:00:00.000  #1001  ana  PID page  WritePidCoefficients ch2: "
                        "1 0.3 0.05 0 -> 1 11 0.5 2.5, refused (status 16)\n"
                        "2026-06-11 00:00:00.000  #2002  ana  kt7200 set  WriteUnit: 1, \"C\", "
                        "accepted, read back 1\n");
    // The limit lies one minute after the first entry, so only entry 2 is left.
    const auto json = RunProgram(tool, {"journal", "--since", "2026-06-10T00:01", "--json"});
    EXPECT_EQ(
        json.out,
        "{\"kind\":\"write\",\"id\":2,\"time\":\"2026-06-11T00:00:00.000Z\",\"serial\":2002,"
        "\"user\":\"ana\",\"source\":\"kt7200 set\",\"command\":\"WriteUnit\",\"channel\":null,"
        "\"before\":null,\"sent\":\"1, \\\"C\\\"\",\"outcome\":\"accepted\",\"status\":0,"
        "\"read_back\":\"1\"}\n");

    // Uses a space in place of the T, adds seconds and ends in Z. The limit still falls between
    // the two entries, so the output must be identical.
    EXPECT_EQ(RunProgram(tool, {"journal", "--since", "2026-06-10 00:00:01Z", "--json"}).out,
              json.out)
        << "a time in UTC";

    const std::string csv = dataHome_ + "journal.csv";
    const auto exported = RunProgram(tool, {"journal", "export", csv, "--serial", "1001"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.out, "1 entries written to " + csv + "\n");
    // Binary mode keeps the byte order mark and the CR LF line ends as they are in the file, so
    // the comparison covers them.
    std::ifstream in(csv, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // The row ends in two commas because a refused write has neither a value read back nor a
    // reason.
    EXPECT_EQ(written, "\xEF\xBB\xBFTime,Serial,Kind,Id,User,Source,Command,Channel,Before,Sent,"
                       "Outcome,Status,Read back,Reason\r\n"
                       "2026-06-10 00:00:00.000,1001,write,1,ana,PID page,WritePidCoefficients,2,"
                       "1 0.3 0.05 0,1 11 0.5 2.5,refused,16,,\r\n");
}

TEST_F(JournalCommandsTest, WrongCommandLinesAndRefusalsGiveTheirExitCodeAndText) {
    const char* tool = KT7200_CLI_PATH;
    // Exit code 2 stands for a command line the tool does not accept, 1 for an accepted one that
    // fails while running, such as a diff of snapshots that an empty journal cannot hold.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* error;
    } cases[] = {
        {{"journal", "--since", "2026-02-30"}, 2, "--since takes an ISO date"},
        {{"journal", "--since", "yesterday"}, 2, "--since takes an ISO date"},
        {{"journal", "--serial", "x"}, 2, "the serial number is 0..65535: x"},
        {{"journal", "frob"}, 2, "journal [--serial N]"},
        {{"journal", "diff", "1"}, 2, "journal diff A B"},
        {{"journal", "diff", "now", "1"}, 2, "a snapshot is named by its number"},
        {{"journal", "diff", "1", "2", "--serial", "3"}, 2, "journal diff takes no --serial"},
        {{"journal", "export"}, 2, "journal export needs FILE.csv"},
        {{"snapshot", "extra"}, 2, "snapshot takes no arguments"},
        {{"journal", "diff", "7", "8"}, 1, "the journal holds no snapshot 7"},
        {{"journal", "export", "/nonexistent/journal.csv"}, 1, "/nonexistent/journal.csv"},
    };
    for (const auto& c : cases) {
        const auto run = RunProgram(tool, c.args);
        const std::string line = ::testing::PrintToString(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << line << "\n" << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << line << ": " << run.err;
    }
}

TEST_F(JournalCommandsTest, ADamagedJournalIsNamedAndTheControllerLeftAlone) {
    // The content must not be empty, since SQLite takes an empty file for a new database. The
    // temporary stream closes at the end of the statement, so the bytes are on disk before the
    // tool starts.
    std::ofstream(folder() + journal::kJournalFileName) << std::string(4096, 'x');
    sim::SimServer sim({});
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"journal"}, {"--port", sim.commandPortPath(), "snapshot"}}) {
        const auto run = RunProgram(KT7200_CLI_PATH, args);
        EXPECT_EQ(run.exitCode, 1) << ::testing::PrintToString(args);
        // The whole of stderr is compared, so a second message would fail the test as well.
        EXPECT_EQ(run.err, "kt7200: the journal " + folder() + journal::kJournalFileName +
                               " is damaged (file is not a database)\n");
        EXPECT_EQ(run.out, "");
    }
}

} // namespace
} // namespace kt
