// The shared JSON string writer.

#include "common/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kt::common {
namespace {

TEST(JsonText, QuotesAndEscapesWhatJsonRequires) {
    EXPECT_EQ(JsonString(""), "\"\"");
    EXPECT_EQ(JsonString("ttyUSB0"), "\"ttyUSB0\"");
    EXPECT_EQ(JsonString("a \"b\" \\c"), "\"a \\\"b\\\" \\\\c\"");
    EXPECT_EQ(JsonString(std::string("\n\t\x1F\0", 4)), "\"\\u000A\\u0009\\u001F\\u0000\"");
    EXPECT_EQ(JsonString("/ \x7F \xC3\xA9"), "\"/ \x7F \xC3\xA9\""); // UTF-8 passes through
}

} // namespace
} // namespace kt::common
