/*
 * Checks the two steps from a unit code to what is shown: a known code yields an additive offset
 * from kelvin, and that offset then selects the symbol and drives the conversion both ways.
 */
#include "common/temperature_unit.h"

#include <gtest/gtest.h>

#include <optional>

namespace kt::common {
namespace {

TEST(TemperatureUnitTest, UnitCodesMapToOffsetsAndUnknownCodesToNone) {
    EXPECT_EQ(OffsetOfUnitCode(0), std::optional<double>(0));
    EXPECT_EQ(OffsetOfUnitCode(1), std::optional<double>(-273.15));
    // An unread or undefined code must not multiply into an offset of -546.3 or worse.
    EXPECT_EQ(OffsetOfUnitCode(2), std::nullopt);
    EXPECT_EQ(OffsetOfUnitCode(15), std::nullopt);
}

TEST(TemperatureUnitTest, TextsAndConversionsFollowTheOffset) {
    EXPECT_EQ(UnitSymbol(kKelvinOffset), "K");
    EXPECT_EQ(UnitSymbol(kCelsiusOffset), "°C");
    EXPECT_EQ(BracketedUnit(kKelvinOffset), "[K]");
    EXPECT_EQ(BracketedUnit(kCelsiusOffset), "[°C]");
    // 300 + (-273.15) = 26.85; the tolerance absorbs binary rounding.
    EXPECT_NEAR(KelvinToDisplay(300, kCelsiusOffset), 26.85, 1e-9);
    EXPECT_NEAR(DisplayToKelvin(26.85, kCelsiusOffset), 300, 1e-9);
    EXPECT_DOUBLE_EQ(DisplayToKelvin(300, kKelvinOffset), 300);
}

} // namespace
} // namespace kt::common
