/*
 * Tests the two text helpers behind a report's lines: the entry with its right-aligned label and
 * the wording of the severity codes.
 */
#include "diagnostics/report_layout.h"

#include <gtest/gtest.h>

namespace kt::diagnostics {
namespace {

TEST(ReportLayout, LabelsAreRightAlignedInFifteenCharactersAndCut) {
    struct Case {
        const char* label;
        const char* value;
        const char* line;
    };
    // "-> Active Cntrl" fills the fifteen characters exactly and gets no padding, a longer label
    // loses its end, and an empty one still gives fifteen spaces before the colon.
    const Case cases[] = {
        {"Exception type", "std::runtime_error", " Exception type: std::runtime_error"},
        {"ERROR", "boom", "          ERROR: boom"},
        {"-> Active Cntrl", "btOpenCOM", "-> Active Cntrl: btOpenCOM"},
        {"Label over fifteen characters", "x", "Label over fift: x"},
        {"", "", "               : "},
    };
    for (const Case& c : cases) EXPECT_EQ(EntryLine(c.label, c.value), c.line) << c.label;
}

TEST(ReportLayout, SeverityCodesHaveTheirTexts) {
    EXPECT_STREQ(SeverityText(0), "System message only");
    EXPECT_STREQ(SeverityText(1), "Exception handled");
    EXPECT_STREQ(SeverityText(2), "Unhandled exception");
    EXPECT_STREQ(SeverityText(3), "* FATAL *");
    // Codes on either side of the range 0 to 3 fall back to the same text.
    EXPECT_STREQ(SeverityText(4), "* Unknown *");
    EXPECT_STREQ(SeverityText(-1), "* Unknown *");
}

} // namespace
} // namespace kt::diagnostics
