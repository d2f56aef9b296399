// The workbook read back (unzip and the sheet's XML), the CSV export and the continuous log.

#include "common/atomic_file.h"
#include "common/csv.h"
#include "monitor/chart_parameters.h"
#include "monitor/monitor_export.h"
#include "monitor/telemetry_log.h"
#include "run_program.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <regex>

namespace kt::monitor {
namespace {

namespace fs = std::filesystem;

// Checks what the export functions and the log put on disk by reading the files back. Fixture
// tests get an empty folder and a SeriesExport that has headers and a date but no values; a test
// adds the points it needs, calls a writer and inspects the result. A workbook is a zip archive,
// so part() extracts one XML member and cell() searches its text, while CSV files and the log go
// through ReadWholeFile and ParseCsv. Row 1 holds the headers, so point i, counted from 0, belongs
// in row i + 2.
struct ExportFixture : ::testing::Test {
    void SetUp() override {
        folder = ::kt::testing::TempPath(
            std::string("export-") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an earlier run left here if it ended before TearDown; a stale file could
        // otherwise satisfy a check.
        fs::remove_all(folder);
        fs::create_directories(folder);
        data.header[0] = ExportHeader(3, -273.15);
        data.header[1] = ExportHeader(1, -273.15);
        // A fixed date and time, so that the cells E1 and F1 can be compared with exact numbers.
        data.stamp = {2024, 5, 1, 13, 45};
    }
    void TearDown() override { fs::remove_all(folder); }

    // A member of the workbook's zip archive; empty when missing.
    std::string part(const fs::path& book, const std::string& name) {
        // With -p unzip writes the member to standard output. A failed unzip and a missing member
        // both give an empty string, so a test should see a non-empty part before it trusts that
        // some text is absent from it.
        const auto result = testing::RunProgram("/usr/bin/unzip", {"-p", book.string(), name});
        return result.exitCode == 0 ? result.out : std::string();
    }
    // The value written into `cell` ("A2") of the sheet, or nothing.
    std::optional<std::string> cell(const std::string& sheet, const std::string& ref) {
        std::smatch match;
        // The quote after the reference keeps "A2" from matching A20. A formula may precede the
        // value, which makes the value group 2. A cell that has a style but no <v> does not match
        // and counts as empty, just like a cell that is absent.
        const std::regex pattern("<c r=\"" + ref + "\"[^>]*>(<f>[^<]*</f>)?<v>([^<]*)</v>");
        if (!std::regex_search(sheet, match, pattern)) return std::nullopt;
        return match[2].str();
    }

    fs::path folder;
    SeriesExport data;
};

TEST_F(ExportFixture, WorkbookHoldsBothSeriesTheirChartsAndTheLayout) {
    // The last point is 20 + 99 * 0.25 = 44.75. It lands in A101 and is also the largest value,
    // which the axis check below relies on.
    for (int i = 0; i < 100; ++i)
        data.values[0].push_back(20.0 + i * 0.25);
    for (int i = 0; i < 80; ++i)
        data.values[1].push_back(-1.5 + i * 0.01);
    const fs::path book = folder / "monitor.xlsx";
    const ExportResult result = WriteWorkbook(book, data);
    ASSERT_TRUE(result.ok) << result.message;
    // The writer must not leave a partly written file beside the finished one.
    EXPECT_FALSE(fs::exists(folder / "monitor.xlsx.part"));

    const std::string sheet = part(book, "xl/worksheets/sheet1.xml");
    ASSERT_FALSE(sheet.empty());
    EXPECT_EQ(cell(sheet, "A2"), "20");
    EXPECT_EQ(cell(sheet, "A101"), "44.75");
    EXPECT_EQ(cell(sheet, "B2"), "-1.5");
    EXPECT_TRUE(cell(sheet, "B81"));
    EXPECT_FALSE(cell(sheet, "B82")) << "chart 2 ends at its 80th point";
    EXPECT_FALSE(cell(sheet, "A102"));
    EXPECT_NE(sheet.find("<pane ySplit=\"1\" topLeftCell=\"A2\""), std::string::npos) << "frozen";

    const std::string strings = part(book, "xl/sharedStrings.xml");
    // Header texts are looked up in the shared strings because a text cell in the sheet holds only
    // an index into that table.
    for (const char* text : {"TEC 1 temperature [°C]", "TEC 1 voltage [V]"})
        EXPECT_NE(strings.find(text), std::string::npos) << text;
    EXPECT_NE(part(book, "xl/workbook.xml").find("<sheet name=\"data\""), std::string::npos);
    const std::string styles = part(book, "xl/styles.xml");
    EXPECT_NE(styles.find("FFF2DCDB"), std::string::npos) << "the header shade";
    EXPECT_NE(styles.find("formatCode=\"0.00\""), std::string::npos);

    const std::string drawing = part(book, "xl/drawings/drawing1.xml");
    EXPECT_NE(drawing.find("descr=\"Chart1\""), std::string::npos);
    EXPECT_NE(drawing.find("descr=\"Chart2\""), std::string::npos);
    const std::string chart1 = part(book, "xl/charts/chart1.xml");
    EXPECT_NE(chart1.find("data!$A$2:$A$101"), std::string::npos);
    EXPECT_NE(chart1.find("<c:max val=\"44.75\"/>"), std::string::npos) << "value axis fixed";
    // Chart 2 has 80 points, yet its range ends at row 101: both charts span the rows of the
    // longer series, so their category axes have the same length.
    EXPECT_NE(part(book, "xl/charts/chart2.xml").find("data!$B$2:$B$101"), std::string::npos);
}

TEST_F(ExportFixture, WorkbookColumnRangesAreDisjoint) {
    // Overlapping <col> ranges make the spreadsheet report the workbook as damaged.
    const fs::path book = folder / "columns.xlsx";
    // The series are still empty here; the column layout has to be written whether or not there
    // are points.
    ASSERT_TRUE(WriteWorkbook(book, data).ok);
    const std::string sheet = part(book, "xl/worksheets/sheet1.xml");
    const std::regex column("<col min=\"(\\d+)\" max=\"(\\d+)\" width=\"([^\"]+)\"");
    std::vector<std::pair<int, int>> ranges;
    std::string dateWidth, nextWidth;
    for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), column);
         it != std::sregex_iterator(); ++it) {
        const int first = std::stoi((*it)[1]), last = std::stoi((*it)[2]);
        ranges.emplace_back(first, last);
        // Columns are numbered from 1, so 5 is E and 6 is F. Ranges include both ends, and one
        // range may cover several columns, hence the test for containment rather than equality.
        if (first <= 5 && 5 <= last) dateWidth = (*it)[3];
        if (first <= 6 && 6 <= last) nextWidth = (*it)[3];
    }
    ASSERT_FALSE(ranges.empty()) << sheet;
    // Once sorted by first column, comparing each range with the one before it is enough to find
    // an overlap.
    std::sort(ranges.begin(), ranges.end());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_LE(ranges[i].first, ranges[i].second);
        if (i > 0) {
            // Strictly less, because both ends are inclusive: 1:5 followed by 5:6 would claim
            // column 5 twice.
            EXPECT_LT(ranges[i - 1].second, ranges[i].first)
                << ranges[i - 1].first << ":" << ranges[i - 1].second << " overlaps "
                << ranges[i].first << ":" << ranges[i].second;
        }
    }
    EXPECT_EQ(ranges.front().first, 1);
    EXPECT_EQ(ranges.back().second, 26) << "A to Z";
    EXPECT_NE(dateWidth, nextWidth) << "the date column E keeps its own width";
}

TEST_F(ExportFixture, ValuesThatAreNotFiniteLeaveEmptyCellsAndStayOutOfTheAxis) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Six values fill rows 2 to 7, so the NaN belongs in A3 and the infinities in A5 and A7. The
    // second series has its only finite value in B3.
    data.values[0] = {20, nan, 25, inf, 22, -inf};
    data.values[1] = {-inf, 1.5, nan};
    const fs::path book = folder / "odd.xlsx";
    ASSERT_TRUE(WriteWorkbook(book, data).ok);
    const std::string sheet = part(book, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(cell(sheet, "A2"), "20");
    EXPECT_FALSE(cell(sheet, "A3"));
    EXPECT_EQ(cell(sheet, "A4"), "25");
    EXPECT_FALSE(cell(sheet, "A5"));
    EXPECT_FALSE(cell(sheet, "A7"));
    EXPECT_FALSE(cell(sheet, "B2"));
    EXPECT_EQ(cell(sheet, "B3"), "1.5");
    const std::string chart1 = part(book, "xl/charts/chart1.xml");
    const std::string chart2 = part(book, "xl/charts/chart2.xml");
    // The axis limits come from the finite values 20, 25 and 22 alone; an infinity among them
    // would leave no usable limit.
    EXPECT_NE(chart1.find("<c:min val=\"20\"/>"), std::string::npos) << chart1;
    EXPECT_NE(chart1.find("<c:max val=\"25\"/>"), std::string::npos) << chart1;
    EXPECT_NE(chart1.find("data!$A$2:$A$7"), std::string::npos) << "every row keeps its place";
    for (const std::string* xml : {&sheet, &chart1, &chart2})
        for (const char* text : {"INF", "NAN", "inf", "nan"})
            EXPECT_EQ(xml->find(text), std::string::npos) << text << " in " << *xml;

    const fs::path csv = folder / "odd.csv";
    ASSERT_TRUE(WriteSeriesCsv(csv, data).ok);
    std::string text, error;
    ASSERT_TRUE(common::ReadWholeFile(csv, text, error));
    const common::CsvParseResult parsed = common::ParseCsv(text);
    // One header record and six rows. Record n corresponds to sheet row n + 1.
    ASSERT_EQ(parsed.records.size(), 7u);
    EXPECT_EQ(parsed.records[1].fields, (std::vector<std::string>{"20", ""}));
    EXPECT_EQ(parsed.records[2].fields, (std::vector<std::string>{"", "1.5"}));
    EXPECT_EQ(parsed.records[3].fields, (std::vector<std::string>{"25", ""}));
    // The first field is blank because the value is infinite, the second because that series has
    // already ended; the file does not tell the two apart.
    EXPECT_EQ(parsed.records[4].fields, (std::vector<std::string>{"", ""}));
}

TEST_F(ExportFixture, OnlyNonEmptySeriesGetACharts) {
    const fs::path empty = folder / "empty.xlsx";
    ASSERT_TRUE(WriteWorkbook(empty, data).ok);
    // Without a chart the drawing member is absent, which part() reports as an empty string.
    EXPECT_EQ(part(empty, "xl/drawings/drawing1.xml"), "") << "no chart";
    EXPECT_TRUE(cell(part(empty, "xl/worksheets/sheet1.xml"), "F1")) << "the time";

    data.values[1].assign(50, 1.25);
    const fs::path second = folder / "second.xlsx";
    ASSERT_TRUE(WriteWorkbook(second, data).ok);
    // The row count follows the longer series, even when that is the second one and the first is
    // empty.
    EXPECT_EQ(WorkbookRows(data), 50u);
    const std::string sheet = part(second, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(cell(sheet, "B51"), "1.25");
    const std::string drawing = part(second, "xl/drawings/drawing1.xml");
    EXPECT_EQ(drawing.find("descr=\"Chart1\""), std::string::npos);
    EXPECT_NE(drawing.find("descr=\"Chart2\""), std::string::npos);
    // Drawing anchors count columns and rows from 0, so column 2 and row 1 mean C2. The second
    // chart takes this place when the first is missing.
    EXPECT_NE(drawing.find("<xdr:from><xdr:col>2</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</"
                           "xdr:row><xdr:rowOff>0</xdr:rowOff>"),
              std::string::npos)
        << "at C2's top: " << drawing;
}

TEST_F(ExportFixture, MeasuredFloatsAreWrittenWithTheirShortestText) {
    // Neither 0.1f nor 298.15f is exact. Widened to double, 298.15f is about 298.149994, and such
    // a tail of digits must not reach the cells, the axis limits or the CSV.
    protocol::TelemetryRecord record{.tec1Voltage = 0.1f, .tec1Temperature = 298.15f};
    data.values[0] = {*ChartValue(3, record, -273.15), *ChartValue(3, record, 0)};
    // In double 0.1 + 0.2 is 0.30000000000000004; narrowed to float, its shortest text is 0.3. The
    // same value is written again further down with measuredAsFloat off.
    data.values[1] = {*ChartValue(1, record, 0), 0.1 + 0.2};
    const fs::path book = folder / "shortest.xlsx";
    ASSERT_TRUE(WriteWorkbook(book, data).ok);
    const std::string sheet = part(book, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(cell(sheet, "A2"), "25") << "298.15 K in °C";
    EXPECT_EQ(cell(sheet, "A3"), "298.15");
    EXPECT_EQ(cell(sheet, "B2"), "0.1");
    EXPECT_EQ(cell(sheet, "B3"), "0.3") << "as a float";
    const std::string chart1 = part(book, "xl/charts/chart1.xml");
    EXPECT_NE(chart1.find("<c:max val=\"298.15\"/>"), std::string::npos) << chart1;

    const fs::path csv = folder / "shortest.csv";
    ASSERT_TRUE(WriteSeriesCsv(csv, data).ok);
    std::string text, error;
    ASSERT_TRUE(common::ReadWholeFile(csv, text, error));
    // Opened as UTF-8 by a spreadsheet thanks to the byte-order mark; read back without it.
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(common::ParseCsv(text).records[0].fields[0], "TEC 1 temperature [°C]");
    // The leading line break ends the header record, so this also fixes that the data starts right
    // after it and that lines end in CR LF.
    EXPECT_NE(text.find("\r\n25,0.1\r\n298.15,0.3\r\n"), std::string::npos) << text;

    // Values computed in double keep every digit that tells them apart.
    data.measuredAsFloat = false;
    ASSERT_TRUE(WriteSeriesCsv(csv, data).ok);
    ASSERT_TRUE(common::ReadWholeFile(csv, text, error));
    EXPECT_NE(text.find(",0.30000000000000004\r\n"), std::string::npos) << text;
}

TEST_F(ExportFixture, DateAndTimeAreDateCells) {
    const fs::path book = folder / "stamp.xlsx";
    ASSERT_TRUE(WriteWorkbook(book, data).ok);
    const std::string sheet = part(book, "xl/worksheets/sheet1.xml");
    // 1 January 2024 is day 45292, and 1 May comes 31 + 29 + 31 + 30 = 121 days later.
    EXPECT_EQ(cell(sheet, "E1"), "45413") << "1 May 2024 as a spreadsheet day number";
    // 13:45 is 825 minutes, and 825 / 1440 = 0.572916..., written with the digits a double needs.
    EXPECT_EQ(cell(sheet, "F1"), "0.5729166666666666") << "13:45 as a fraction of a day";
    // Each cell's style (s="n", the n-th cell format) shows it with a date or time format.
    const std::string styles = part(book, "xl/styles.xml");
    // Follows the chain from a cell to its format code: the cell's s index, the <xf> at that
    // index, its numFmtId and the <numFmt> with that id. Where a step fails it returns a text that
    // cannot equal the expected code, so the failure shows how far it got.
    const auto formatOf = [&](const std::string& ref) {
        std::smatch match;
        if (!std::regex_search(sheet, match, std::regex("<c r=\"" + ref + "\" s=\"(\\d+)\"")))
            return std::string("no style");
        // Counting starts at <cellXfs because the style sheet can hold other <xf> lists, such as
        // cellStyleXfs, which the s index does not refer to.
        const std::size_t formats = styles.find("<cellXfs");
        std::size_t at = formats;
        // The index counts from 0, so s="2" takes three searches. Starting at + 1 steps past the
        // entry just found.
        for (int i = 0; i <= std::stoi(match[1]); ++i)
            at = styles.find("<xf ", at + 1);
        std::smatch id;
        const std::string xf = styles.substr(at, styles.find('>', at) - at);
        if (!std::regex_search(xf, id, std::regex("numFmtId=\"(\\d+)\""))) return xf;
        std::smatch code;
        std::regex_search(
            styles, code,
            std::regex("<numFmt numFmtId=\"" + id[1].str() + "\" formatCode=\"([^\"]*)\""));
        return code[1].str();
    };
    EXPECT_EQ(formatOf("E1"), "dd.mm.yyyy");
    EXPECT_EQ(formatOf("F1"), "hh:mm");
}

TEST(GridlineInterval, GivesAboutTenGridlinesOfARoundStep) {
    // The expected steps are 1, 2 or 5 times a power of ten. They agree with a tenth of the rows,
    // in whole numbers, raised to the next such step: 201 gives 20 and stays, 250 gives 25 and
    // becomes 50. Zero rows still give 1, not 0.
    const std::pair<std::size_t, std::size_t> cases[] = {{0, 1},      {9, 1},      {30, 5},
                                                         {100, 10},   {201, 20},   {250, 50},
                                                         {1000, 100}, {2500, 500}, {90000, 10000}};
    for (const auto& [rows, interval] : cases)
        EXPECT_EQ(GridlineInterval(rows), interval) << rows << " rows";
}

TEST_F(ExportFixture, ChartGridlinesFollowThePointCount) {
    data.values[0].assign(1000, 300);
    const fs::path book = folder / "long.xlsx";
    ASSERT_TRUE(WriteWorkbook(book, data).ok);
    const std::string chart = part(book, "xl/charts/chart1.xml");
    // 1000 points give the interval 100, as in the table above; labels and tick marks must use the
    // same one to stay aligned.
    EXPECT_NE(chart.find("<c:tickLblSkip val=\"100\"/>"), std::string::npos) << chart;
    EXPECT_NE(chart.find("<c:tickMarkSkip val=\"100\"/>"), std::string::npos) << chart;
}

TEST_F(ExportFixture, AnUnwritableWorkbookIsReportedAndLeavesNothing) {
    // The folder "missing" is not created, so the file cannot be opened; the writer reports this
    // instead of making the folder.
    const ExportResult result = WriteWorkbook(folder / "missing" / "book.xlsx", data);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("book.xlsx"), std::string::npos) << result.message;
}

TEST_F(ExportFixture, CsvHoldsBothSeriesInFull) {
    data.values[0] = {1.5, 2.25, 3};
    data.values[1] = {-0.5};
    const fs::path csv = folder / "series.csv";
    ASSERT_TRUE(WriteSeriesCsv(csv, data).ok);
    std::string text, error;
    ASSERT_TRUE(common::ReadWholeFile(csv, text, error));
    const common::CsvParseResult parsed = common::ParseCsv(text);
    ASSERT_EQ(parsed.records.size(), 4u);
    EXPECT_EQ(parsed.records[0].fields,
              (std::vector<std::string>{"TEC 1 temperature [°C]", "TEC 1 voltage [V]"}));
    EXPECT_EQ(parsed.records[1].fields, (std::vector<std::string>{"1.5", "-0.5"}));
    // A series that has ended leaves an empty field rather than a shorter record, so the columns
    // stay aligned.
    EXPECT_EQ(parsed.records[3].fields, (std::vector<std::string>{"3", ""}));
}

TEST_F(ExportFixture, TheLogAppendsEveryRecordWithTheMaskedFieldsOnly) {
    const fs::path path = folder / "log.csv";
    protocol::TelemetryRecord record{
        .counter = 12, .supplyVoltage = 24.5f, .tec1Temperature = 300.25f};
    record.status1 = 0x70;
    std::string error;
    {
        // The scope destroys the first log before the second opens the same path, as two sessions
        // of the program would.
        TelemetryLog log;
        ASSERT_TRUE(log.Open(path, error)) << error;
        EXPECT_TRUE(log.Append("t1", record, 0x3321));
    }
    {
        TelemetryLog log;
        ASSERT_TRUE(log.Open(path, error)) << error;
        record.counter = 13;
        record.supplyVoltage = std::numeric_limits<float>::infinity();
        // The record still carries 300.25 as its temperature; only the narrower mask keeps it out
        // of this row.
        EXPECT_TRUE(log.Append("t2", record, 0x0001));
    }
    std::string text;
    ASSERT_TRUE(common::ReadWholeFile(path, text, error));
    const common::CsvParseResult parsed = common::ParseCsv(text);
    ASSERT_EQ(parsed.records.size(), 3u) << "one header for both sessions";
    EXPECT_EQ(parsed.records[0].fields[7], "TEC 1 temperature [K]");
    const auto& first = parsed.records[1].fields;
    // The number of columns does not depend on the mask: fields not asked for stay blank, so rows
    // logged with different masks fit under one header.
    ASSERT_EQ(first.size(), 14u);
    EXPECT_EQ(first[0], "t1");
    EXPECT_EQ(first[1], "12");
    EXPECT_EQ(first[2], "24.5");
    EXPECT_EQ(first[3], "") << "TEC1 voltage was not asked for";
    EXPECT_EQ(first[7], "300.25");
    EXPECT_EQ(first[9], "112");
    EXPECT_EQ(parsed.records[2].fields[2], "") << "a value that is not finite";
    EXPECT_EQ(parsed.records[2].fields[7], "");

    TelemetryLog refused;
    EXPECT_FALSE(refused.Open(folder / "missing" / "log.csv", error));
    // Appending after a failed Open must return false rather than pretend that the row was
    // written.
    EXPECT_FALSE(refused.Append("t", record, 1));
}

} // namespace
} // namespace kt::monitor
