/*
 * Tests the process-wide diagnostic log: how a line is laid out, what reaches the file when
 * several threads write at once, and what happens when the file cannot be opened. Log() takes no
 * handle, so the tests share one global log that StartDiagnosticLog opens and StopDiagnosticLog
 * closes.
 */
#include "diagnostics/diagnostic_log.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

namespace kt::diagnostics {
namespace {

using kt::testing::FreshFolder;
using kt::testing::ReadLines;

class DiagnosticLogTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so a log left open by one test never receives the messages
    // of the next.
    void TearDown() override { StopDiagnosticLog(); }
};

TEST_F(DiagnosticLogTest, LinesCarryTimeAndLevel) {
    // 2026-12-15 15:57:08.042 UTC, written in local time.
    const std::string line = DiagnosticLine(1797350228042LL, LogLevel::Warning, "port lost");
    // Only the milliseconds are fixed (1797350228042 ends in 042), because the date and hour
    // depend on the time zone of the machine.
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.042 \[Warning\] port lost)")))
        << line;
}

TEST_F(DiagnosticLogTest, MessagesFromManyThreadsArriveWholeAndStopWhenSwitchedOff) {
    const auto path = FreshFolder("diagnostic-threads") / kDiagnosticLogName;
    ASSERT_TRUE(StartDiagnosticLog(path.string()));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                Log(LogLevel::Info, "thread " + std::to_string(t) + " message " + std::to_string(i));
        });
    for (auto& thread : threads) thread.join();
    // The writers are joined first, so a message missing from the file was lost by the log and not
    // cut off by the stop.
    StopDiagnosticLog();
    Log(LogLevel::Error, "after the log was switched off");

    std::set<std::string> messages;
    // The 23 characters are the time stamp up to its milliseconds. The late Error message would
    // not match [Info] and would fail the loop.
    const std::regex shape(R"(.{23} \[Info\] (thread \d message \d+))");
    const auto lines = ReadLines(path);
    for (const std::string& line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, shape)) << line;
        messages.insert(match[1]);
    }
    EXPECT_EQ(lines.size(), 200u);
    // Four threads with 50 messages give 200 distinct texts; with 200 lines as well, none is lost
    // or doubled.
    EXPECT_EQ(messages.size(), 200u);
}

TEST_F(DiagnosticLogTest, AnUnwritablePlaceLeavesTheMessagesDiscarded) {
    const auto path = FreshFolder("diagnostic-missing") / "missing" / kDiagnosticLogName;
    EXPECT_FALSE(StartDiagnosticLog(path.string()));
    Log(LogLevel::Error, "nowhere to go");
    EXPECT_FALSE(std::filesystem::exists(path.parent_path()));
}

} // namespace
} // namespace kt::diagnostics
