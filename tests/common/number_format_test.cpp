// The shared number formats of the texts the program shows.

#include "common/number_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace kt::common {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NumberFormat, ScientificHasSixDecimalsAndATwoDigitExponent) {
    EXPECT_EQ(FormatScientific(0), "0.000000e+00");
    EXPECT_EQ(FormatScientific(1.2345678e-3), "1.234568e-03");
    EXPECT_EQ(FormatScientific(-2.5e120), "-2.500000e+120");
}

TEST(NumberFormat, FixedRoundsToItsDecimalsWithoutANegativeZero) {
    EXPECT_EQ(FormatFixed(293.154, 2), "293.15");
    EXPECT_EQ(FormatFixed(2.5e3, 0), "2500");
    EXPECT_EQ(FormatFixed(-1.25, 6), "-1.250000");
    // Two decimals round -0.001 to zero, where printf would still write "-0.00"; the sign has to
    // go with the digits.
    EXPECT_EQ(FormatFixed(-0.001, 2), "0.00");
    EXPECT_EQ(FormatFixed(-0.0, 0), "0");
}

TEST(NumberFormat, GeneralIsTheShortestPlainFormToFifteenDigits) {
    EXPECT_EQ(FormatGeneral(10000), "10000");
    EXPECT_EQ(FormatGeneral(0.1), "0.1");
    // Fifteen digits do not identify every double, so this text need not read back as exactly 1.0
    // / 3.
    EXPECT_EQ(FormatGeneral(1.0 / 3), "0.333333333333333");
}

TEST(NumberFormat, ShortestReadsBackAsTheSameNumberOfItsOwnType) {
    EXPECT_EQ(FormatShortest(298.15f), "298.15") << "not the 298.1499938964844 of its double";
    // Widening keeps the float's binary value but not its short text: the argument's type, not
    // only its value, decides the digits.
    EXPECT_EQ(FormatShortest(double(298.15f)), "298.1499938964844");
    EXPECT_EQ(FormatShortest(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(FormatShortest(-2.5e-7f), "-2.5e-07");
    EXPECT_EQ(FormatShortest(1e6f), "1e+06") << "the shorter of the two forms";
    // Goes by the float's shortest decimal, 298.15, and gives the double nearest to that; a plain
    // cast would give 298.1499938964844.
    EXPECT_EQ(ShortestDouble(298.15f), 298.15);
    EXPECT_EQ(FormatShortest(kNan), "NAN");
    EXPECT_EQ(FormatShortest(-std::numeric_limits<float>::infinity()), "-INF");
}

TEST(NumberFormat, NonFiniteValuesAreNamed) {
    // The unary plus turns each captureless lambda into a plain function pointer. All three then
    // share one type, which the braced list needs to be deduced.
    for (const auto& format : {+[](double v) { return FormatScientific(v); },
                               +[](double v) { return FormatFixed(v, 2); },
                               +[](double v) { return FormatGeneral(v); }}) {
        EXPECT_EQ(format(kNan), "NAN");
        EXPECT_EQ(format(kInf), "INF");
        EXPECT_EQ(format(-kInf), "-INF");
    }
}

} // namespace
} // namespace kt::common
