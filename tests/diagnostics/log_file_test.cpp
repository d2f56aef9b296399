/*
 * Tests the log file that the reports are written to: appending across openings, moving a full log
 * to a single older generation, and ignoring writes when the file cannot be opened. Size is
 * handled by record, so a writer calls StartRecord before the lines that must stay together.
 */
#include "diagnostics/log_file.h"

#include "test_files.h"

#include <gtest/gtest.h>

namespace kt::diagnostics {
namespace {

using kt::testing::FreshFolder;
using kt::testing::ReadLines;
using kt::testing::ReadText;

// The report of the crash the user just had must survive the program's next start.
TEST(LogFile, OpeningKeepsWhatALogAlreadyHolds) {
    const auto path = FreshFolder("log-append") / "KT7200 Ostra.log";
    // The temporary LogFile ends with its statement, so the second line is written by a new object
    // that finds the file already there.
    LogFile(path.string()).WriteLine("first run");
    LogFile(path.string()).WriteLine("second run");
    EXPECT_EQ(ReadText(path), "first run\nsecond run\n");
}

TEST(LogFile, AFullLogMovesToOneOlderGenerationAndNoRecordIsSplitOrLost) {
    const auto path = FreshFolder("log-rotation") / "KT7200 Ostra.log";
    const std::string rotated = RotatedLogPath(path.string());
    LogFile log(path.string(), 100);
    // A record takes 30 bytes up to number 9 and 32 from 10 on, 620 in all, so the limit of 100 is
    // passed several times and the older generation is replaced more than once.
    for (int record = 0; record < 20; ++record) {
        log.StartRecord();
        log.WriteLine("record " + std::to_string(record) + " begins");
        log.WriteLine("record " + std::to_string(record) + " ends");
    }
    EXPECT_EQ(rotated, path.string() + ".1");
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".2"));
    const auto newest = ReadLines(path);
    const auto older = ReadLines(rotated);
    ASSERT_FALSE(newest.empty());
    EXPECT_EQ(newest.back(), "record 19 ends");
    // A file that starts with "begins" and an older one that ends with "ends" show that the move
    // happened between two records.
    EXPECT_EQ(newest.front().substr(newest.front().size() - 6), "begins");
    EXPECT_EQ(older.front().substr(older.front().size() - 6), "begins");
    EXPECT_EQ(older.back().substr(older.back().size() - 4), "ends");
    // The two generations follow each other without a gap.
    const std::string lastOlder = older.back().substr(0, older.back().find(" ends"));
    const std::string firstNewest = newest.front().substr(0, newest.front().find(" begins"));
    // substr(7) drops "record " and leaves the number, so the newest file must start with the
    // record right after the last one in the older file.
    EXPECT_EQ(std::stoi(firstNewest.substr(7)), std::stoi(lastOlder.substr(7)) + 1);
    // The limit is passed by at most one record.
    EXPECT_LT(std::filesystem::file_size(path), 100u + 40u);
}

// The missing folder is not created either; the object stays usable and its calls do nothing.
TEST(LogFile, ALogThatCannotBeOpenedIgnoresWrites) {
    const auto path = FreshFolder("log-missing") / "no such folder" / "KT7200 Ostra.log";
    LogFile log(path.string());
    EXPECT_FALSE(log.isOpen());
    log.StartRecord();
    log.WriteLine("lost quietly");
    EXPECT_FALSE(std::filesystem::exists(path.parent_path()));
}

} // namespace
} // namespace kt::diagnostics
