/*
 * Tests the text of a whole report as it stands in the log file. A sample input is written through
 * a real LogFile, read back as lines and compared by position, so both the wording and the order
 * of sections and entries are fixed. Machine-dependent values are checked by their labels only.
 * Further cases change the severity and leave out optional parts to see which lines move or
 * disappear.
 */
#include "diagnostics/report.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kt::diagnostics {
namespace {

using kt::testing::FreshFolder;
using kt::testing::ReadLines;

// An unhandled exception from a button, with sender and form both filled in. The other tests start
// from this input and change what they need.
ReportInput buttonOnAPage() {
    ReportInput input;
    input.exception = {"boom", "std::runtime_error", std::nullopt};
    input.sender =
        ReportedObject{"QPushButton", "btOpenCOM", 0xBEEF, "TabCOM (QWidget)", true, std::nullopt};
    // The three empty values leave no blank entries: the FORM section expected below has just the
    // form, its active control and the owner.
    input.form = ReportedForm{"frmMainOstra (MainWindow)", "btOpenCOM (QPushButton)", std::nullopt,
                              std::nullopt, std::nullopt};
    return input;
}

// Writes the input to a fresh log and returns its lines. The inner block ends the LogFile before
// the file is read. lastError is the system error number that the report shows under "Win32
// Error".
std::vector<std::string> written(const ReportInput& input, int lastError = 0) {
    const auto path = FreshFolder("report") / "KT7200 Ostra.log";
    {
        LogFile log(path.string());
        WriteReport(log, input, {"1.2.3", "GCC 12"}, lastError);
    }
    return ReadLines(path);
}

TEST(Report, SectionsAndEntriesComeInTheirOrder) {
    const auto lines = written(buttonOnAPage(), ENOENT);
    const std::vector<std::string> head = {
        " ",
        "ERROR INFORMATION",
        "        Handler: Qt Exception",
        "          ERROR: boom",
        " Exception type: std::runtime_error",
        "OBJECT THROWING EXCEPTION",
        "    Calling Obj: btOpenCOM (QPushButton)",
        "  -> Class Name: QPushButton",
        "     -> Address: 0xBEEF",
        "      Component: btOpenCOM (QPushButton)",
        "       -> Class: QPushButton",
        "       -> Owner: TabCOM (QWidget)",
        "        -> Name: btOpenCOM",
        "     -> Showing: True",
        "FORM",
        "           Form: frmMainOstra (MainWindow)",
        "-> Active Cntrl: btOpenCOM (QPushButton)",
        "       -> Owner: Application",
        "APPLICATION STATE",
        "       Severity: Unhandled exception",
        "        Version: 1.2.3",
        "       Compiler: GCC 12",
        "SYSTEM",
    };
    // Must stop the test when lines are missing, because the next check steps head.size() lines
    // into the vector.
    ASSERT_GT(lines.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + head.size()), head);

    const std::vector<std::string> systemLabels = {
        "Thread ID",      "Win32 Error",    "Date & Time",    "Computer Name",
        "Windows User",   "Current Path",   "Processor",      "Min Address",
        "Max Address",    "Mem Load",       "Total Phys Mem", "Avail Phys Mem",
        "Total Virt Mem", "Avail Virt Mem", "Total Page Mem", "Avail Page Mem"};
    ASSERT_EQ(lines.size(), head.size() + systemLabels.size());
    // The first 17 characters are the fifteen of the label, the colon and a space; the values
    // after them differ between machines and runs.
    for (std::size_t i = 0; i < systemLabels.size(); ++i)
        EXPECT_EQ(lines[head.size() + i].substr(0, 17), EntryLine(systemLabels[i], ""))
            << lines[head.size() + i];
    // ENOENT, passed in as the last error, is 2 and is printed with the system's text for it.
    EXPECT_EQ(lines[head.size() + 1], "    Win32 Error: 2 - No such file or directory");
    EXPECT_EQ(lines.back().substr(lines.back().size() - 3), " MB");
}

TEST(Report, SeverityDecidesTheFirstLinesAndSystemErrorsAddDetails) {
    ReportInput message = buttonOnAPage();
    message.severity = kSeverityMessage;
    message.sender.reset();
    message.form.reset();
    auto lines = written(message);
    EXPECT_EQ(lines[1], "MESSAGE");
    EXPECT_EQ(lines[5], "APPLICATION STATE");
    EXPECT_EQ(lines[6], "       Severity: System message only");

    ReportInput fatal = message;
    fatal.severity = kSeverityFatal;
    fatal.exception.errorCode = "13 (generic)";
    lines = written(fatal);
    // The fatal headline comes before the blank line and moves the rest down by one. The error
    // code adds a heading and an entry at 6 and 7, which puts the severity at 9.
    EXPECT_EQ(lines[0], "*** FATAL EXCEPTION - Attempting to log system's state ***");
    EXPECT_EQ(lines[2], "ERROR INFORMATION");
    EXPECT_EQ(lines[6], "ERROR DETAILS");
    EXPECT_EQ(lines[7], "     Error Code: 13 (generic)");
    EXPECT_EQ(lines[9], "       Severity: * FATAL *");
}

} // namespace
} // namespace kt::diagnostics
