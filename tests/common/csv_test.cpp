// The shared CSV reader and writer.

#include "common/csv.h"

#include <gtest/gtest.h>

#include <limits>

namespace kt::common {
namespace {

using Row = std::vector<std::string>;

// Checks the CSV writer and reader against each other and each on its own: quoting, number texts,
// line endings, broken input and other separators. fieldsOf strips the parsed records down to
// their fields so that a test can compare whole tables, while line numbers and warnings are
// checked separately.
std::vector<Row> fieldsOf(const CsvParseResult& result) {
    std::vector<Row> rows;
    for (const auto& record : result.records)
        rows.push_back(record.fields);
    return rows;
}

TEST(Csv, WrittenFieldsReadBackUnchanged) {
    // The last row is one empty field. The reader skips empty lines, so the writer has to make
    // this row look different from one, or it would be lost on the way back.
    const std::vector<Row> rows = {
        {"plain", "a,b", "say \"hi\"", ""},
        {"two\r\nlines", " padded ", "\"", ","},
        {""},
    };
    const std::string text = WriteCsv(rows);
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "plain,\"a,b\",\"say \"\"hi\"\"\",");
    const CsvParseResult result = ParseCsv(text);
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_EQ(fieldsOf(result), rows);
}

TEST(Csv, NumbersReadBackAndNonFiniteOnesAreEmpty) {
    EXPECT_EQ(CsvNumber(-1.5), "-1.5");
    EXPECT_EQ(CsvNumber(300.25), "300.25");
    // Widened to double, 0.1f would print as 0.10000000149011612.
    EXPECT_EQ(CsvNumber(0.1f), "0.1") << "a float's own digits, not its double's";
    for (double odd :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(CsvNumber(odd), "") << odd;
    EXPECT_EQ(CsvNumber(std::numeric_limits<float>::quiet_NaN()), "");
}

TEST(Csv, ReadsLineEndingsBomAndEmptyLines) {
    // The literal is split after the byte order mark because the a that follows is a hex digit and
    // would be taken into the escape.
    const CsvParseResult result = ParseCsv("\xEF\xBB\xBF"
                                           "a,b\n\r\nc,\"d\ne\"\r\n\nf");
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_EQ(fieldsOf(result), (std::vector<Row>{{"a", "b"}, {"c", "d\ne"}, {"f"}}));
    ASSERT_EQ(result.records.size(), 3u);
    EXPECT_EQ(result.records[1].line, 3u);
    EXPECT_EQ(result.records[2].line, 6u);
}

TEST(Csv, ForgivesBrokenQuotingWithWarnings) {
    struct Case {
        const char* text;
        std::vector<Row> rows;
    };
    // Text after a closing quote is joined to the field, a quote inside an unquoted field is kept
    // as it stands, and an unclosed field runs to the end of the text.
    const Case cases[] = {
        {"\"ab\"c,d", {{"abc", "d"}}},
        {"a\"b,c", {{"a\"b", "c"}}},
        {"x,\"never closed\nstill", {{"x", "never closed\nstill"}}},
    };
    for (const auto& c : cases) {
        const CsvParseResult result = ParseCsv(c.text);
        EXPECT_EQ(fieldsOf(result), c.rows) << c.text;
        EXPECT_EQ(result.warnings.size(), 1u) << c.text;
    }
}

TEST(Csv, OtherSeparators) {
    const CsvOptions semicolon{';'};
    EXPECT_EQ(CsvLine({"a;b", "c,d"}, semicolon), "\"a;b\";c,d\r\n");
    EXPECT_EQ(fieldsOf(ParseCsv("\"a;b\";c,d", semicolon)), (std::vector<Row>{{"a;b", "c,d"}}));
}

} // namespace
} // namespace kt::common
