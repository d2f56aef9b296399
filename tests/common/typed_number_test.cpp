// The one reader of typed numbers: either decimal separator whatever the locale, and every
// text whose meaning would depend on who typed it refused.

#include "common/typed_number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>

namespace kt::common {
namespace {

// One text with its expected result from each of the two readers; nullopt means refused. The
// columns are independent: "5." is a number but no integer.
struct Case {
    const char* text;
    std::optional<double> number;
    std::optional<long long> integer;
};

// Among the edge rows, "1e999" overflows a double and is refused instead of becoming infinity,
// while twenty nines fit a double, rounded to 1e20, but exceed long long. For "-0" the comparison
// cannot tell 0.0 from -0.0.
const Case kCases[] = {
    {"90,5", 90.5, std::nullopt},
    {"90.5", 90.5, std::nullopt},
    {"  -8,25\t", -8.25, std::nullopt},
    {"+5", 5.0, 5},
    {"15", 15.0, 15},
    {"-0", 0.0, 0},
    {",5", 0.5, std::nullopt},
    {"5.", 5.0, std::nullopt},
    {"1e-3", 0.001, std::nullopt},
    {"2,5E4", 25000.0, std::nullopt},
    {"1.000,5", std::nullopt, std::nullopt},
    {"1,000.5", std::nullopt, std::nullopt},
    {"1 000", std::nullopt, std::nullopt},
    {"", std::nullopt, std::nullopt},
    {"   ", std::nullopt, std::nullopt},
    {"abc", std::nullopt, std::nullopt},
    {"12abc", std::nullopt, std::nullopt},
    {"8.5V", std::nullopt, std::nullopt},
    {"+-5", std::nullopt, std::nullopt},
    {"--1", std::nullopt, std::nullopt},
    {"++1", std::nullopt, std::nullopt},
    {"+", std::nullopt, std::nullopt},
    {"0x10", std::nullopt, std::nullopt},
    {"nan", std::nullopt, std::nullopt},
    {"inf", std::nullopt, std::nullopt},
    {"1e999", std::nullopt, std::nullopt},
    {"99999999999999999999", 1e20, std::nullopt},
};

TEST(TypedNumberTest, EitherSeparatorNoGroupSeparatorNothingElse) {
    for (const Case& c : kCases) {
        EXPECT_EQ(ParseTypedNumber(c.text), c.number) << '"' << c.text << '"';
        EXPECT_EQ(ParseTypedInteger(c.text), c.integer) << '"' << c.text << '"';
    }
}

TEST(TypedNumberTest, TheLocaleChangesNothing) {
    // Copied into a string because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"}) {
        // setlocale returns null for a locale the machine lacks and changes nothing, so that
        // locale is skipped.
        if (!std::setlocale(LC_NUMERIC, locale)) continue;
        EXPECT_EQ(ParseTypedNumber("360.5"), 360.5) << locale;
        EXPECT_EQ(ParseTypedNumber("360,5"), 360.5) << locale;
        EXPECT_EQ(FormatUpToTwoDecimals(-8.5), "-8.5") << locale;
    }
    // The locale belongs to the whole process; left changed, it would reach the tests that run
    // next.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST(TypedNumberTest, MessagesNameTheFieldAndTheBounds) {
    const TypedValue empty = ReadTypedNumber("Max T", " ");
    EXPECT_FALSE(empty.value);
    EXPECT_EQ(empty.error, "Max T: nothing typed");

    const TypedValue grouped = ReadTypedNumber("Max T", "1.000,5");
    EXPECT_FALSE(grouped.value);
    // Searching backwards from position 0 can match only at the start, so this checks a prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(grouped.error.rfind("Max T: \"1.000,5\" is not a number", 0), 0u) << grouped.error;

    const TypedValue outside = ReadTypedNumber("Kp", "12,5", 0, 10);
    EXPECT_FALSE(outside.value);
    EXPECT_EQ(outside.error, "Kp: 12.5 is outside 0 … 10");

    const TypedValue inside = ReadTypedNumber("Kp", "0,5", 0, 10);
    EXPECT_EQ(inside.value, 0.5);
    EXPECT_TRUE(inside.error.empty());
}

TEST(TypedNumberTest, UpToTwoDecimals) {
    EXPECT_EQ(FormatUpToTwoDecimals(8.0), "8");
    EXPECT_EQ(FormatUpToTwoDecimals(-8.5), "-8.5");
    // 263.15f is about 263.149994, so the difference is near -10.000006; rounding gives -10.00,
    // and the trailing zeros and point are dropped.
    EXPECT_EQ(FormatUpToTwoDecimals(263.15f - 273.15), "-10");
}

} // namespace
} // namespace kt::common
