// The thermistor page's logic: recognition of the controller's settings, the type change
// with line choice and clamping, the check, and the range rules around ambient.

#include "fake_thermistor_device.h"
#include "thermistor/resistance_search.h"
#include "thermistor/thermistor_page_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kt::thermistor {
namespace {

using testing::FakeThermistorDevice;

// Drives the page model against a fake controller: a test loads the fake with codes, coefficients
// or flags, calls the page, then reads back the type, the line, the ranges and the texts in view.
// The page keeps its state between calls, so tests that loop over cases set again what an earlier
// case could have left. Temperatures are in kelvin except where temperatureOffset is set.
class PageModelTest : public ::testing::Test {
protected:
    // Declared before page, which takes its address: members are destroyed in reverse order, so
    // the device outlives the page.
    FakeThermistorDevice device;
    ThermistorPageModel page{&device};
};

TEST_F(PageModelTest, RecognisesAPlatinumSet) {
    device.function = kPolynomialFunction;
    device.coefficients = page.tables.TypeCoefficients[1];
    ASSERT_TRUE(page.ShowCurrentSettings());
    EXPECT_EQ(page.typeIndex, 1);
    EXPECT_EQ(page.view.typeText, "Pt 1000 (3.85E-03)");
}

// The measurement line is what the controller answered for this channel, never the line the
// range recommends, and "not read" where no answer stands for it.
TEST_F(PageModelTest, TheLineInForceIsTheControllersAnswerForTheChannel) {
    // The read is made on channel 0 in every case and channelShown is switched to only afterwards,
    // so the last case shows that channel 0's answer is not offered for channel 1.
    struct Case {
        const char* what;
        std::uint8_t current, gain;
        bool answered;
        int channelShown;
        const char* text;
    } cases[] = {
        {"a line", 1, 3, true, 0, "Measurement line: up to 3718 Ohm, I 84, PGA 8 (1Dh = 0B)"},
        {"no line's codes", 0, 0, true, 0, "Measurement line: code 0, none of the table's lines"},
        {"no answer", 1, 3, false, 0, "Measurement line: not read from the controller"},
        {"the other channel", 1, 3, true, 1, "Measurement line: not read from the controller"},
    };
    for (const Case& c : cases) {
        device.currentCode = c.current;
        device.gainCode = c.gain;
        device.answerRangeReads = c.answered;
        page.channel = 0;
        page.SelectType(4);
        EXPECT_EQ(page.ReadLineInForce(), c.answered) << c.what;
        page.channel = c.channelShown;
        EXPECT_EQ(page.LineInForceText(), c.text) << c.what;
        EXPECT_EQ(page.RecommendedLineText(),
                  "Recommended line: up to 996000 Ohm, I 1, PGA 2 (1Dh = 01)")
            << c.what;
    }
    page.channel = 0;
    // The last case left a good answer for channel 0; taking the device away has to discard it.
    page.setDevice(nullptr);
    EXPECT_EQ(page.LineInForceText(), "Measurement line: not read from the controller");
}

TEST_F(PageModelTest, AnAlteredPlatinumSetIsAUserPolynomial) {
    device.function = kPolynomialFunction;
    device.coefficients = page.tables.TypeCoefficients[1];
    // The stored value is about 34.6184, so 34.7 is off by roughly 0.24 percent, enough to stop
    // the match with type 1.
    device.coefficients.c[0] = 34.7f;
    ASSERT_TRUE(page.ShowCurrentSettings());
    EXPECT_EQ(page.typeIndex, kUserDefinedType);
    EXPECT_EQ(page.userFunction, ThermistorPageModel::kUserPolynomial);
    EXPECT_EQ(page.tables.TypeCoefficients[kUserDefinedType], device.coefficients);
    EXPECT_NE(page.view.chartTitle.find("R = 1000 [Ohm] at T = 273.15 [K]"), std::string::npos)
        << page.view.chartTitle;
    EXPECT_FALSE(page.view.curve.empty());
}

TEST(PlatinumCoefficientsEqual, RelativeToleranceWithAnAbsoluteFloor) {
    EXPECT_TRUE(PlatinumCoefficientsEqual(34.6184f, 34.6184f * 1.00009f));
    EXPECT_FALSE(PlatinumCoefficientsEqual(34.6184f, 34.7f));
    // As a ratio these two are far apart; they pass only because their gap of 5e-5 is under the
    // absolute floor, which the next check places below 0.0002.
    EXPECT_TRUE(PlatinumCoefficientsEqual(1e-15f, 5e-5f)); // below the floor
    EXPECT_FALSE(PlatinumCoefficientsEqual(0, 0.0002f));
}

TEST_F(PageModelTest, RecognisesACatalogueModelFromItsRefit) {
    // A second set of tables is refitted so that the device's coefficients do not come from
    // page.tables, and a match means the page reached the same fit itself.
    ThermistorTables reference;
    reference.RefitThermistorModels(0);
    const SThermistorModel& m0 = reference.ThermistorModels[0];
    device.function = kSteinhartHartFunction;
    device.coefficients = SCoefficientSet{{m0.A, m0.B, m0.C, 0, 0, 0}};
    ASSERT_TRUE(page.ShowCurrentSettings());
    EXPECT_EQ(page.typeIndex, 4);
    EXPECT_EQ(page.view.typeText, "RX62-418 10 kOhm");
    EXPECT_EQ(page.nominal.value, 10000);
}

TEST_F(PageModelTest, AnUnknownSteinhartHartSetIsUserDefinedWithItsNominal) {
    // The middle pair, 5000 Ohm at 293.15 K, is the nominal expected below. The device passes on
    // only coefficients, so the page has to work it out from the fit, hence the tolerance of 2
    // Ohm.
    const ShCoefficients fit = SolveSteinhartHart({220, 293.15, 380}, {60000, 5000, 400});
    device.function = kSteinhartHartFunction;
    device.coefficients = SCoefficientSet{{fit.A, fit.B, fit.C, 0, 0, 0}};
    ASSERT_TRUE(page.ShowCurrentSettings());
    EXPECT_EQ(page.typeIndex, kUserDefinedType);
    EXPECT_EQ(page.userFunction, ThermistorPageModel::kUserSteinhartHart);
    EXPECT_NEAR(page.nominal.value, 5000, 2);
    EXPECT_EQ(page.view.chartTitle, "User defined");
    ASSERT_FALSE(page.view.curve.empty());
    EXPECT_GT(page.view.curve.back().temperatureK, 403);
    // The catalogue keeps its printed nominals.
    EXPECT_EQ(page.tables.ThermistorModels[2].Nominal, 10000);
}

TEST_F(PageModelTest, CheckInCelsiusSearchesInKelvinAndReportsTheTypedTemperature) {
    // An offset of -273.15 means Celsius on screen: the typed 25 becomes 25 + 273.15 = 298.15 K
    // for the search, yet the answer quotes 25.00.
    page.temperatureOffset = -273.15f;
    page.SelectType(0);
    const float expected =
        FindResistanceAt(Conversion::Polynomial(page.tables.TypeCoefficients[0]), 298.15f, 0.01);
    ASSERT_GT(expected, 1000);
    const auto text = page.Check(25, 0);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "at a temperature of 25.00 degrees the resistance is " +
                         std::to_string(static_cast<long>(std::lround(expected))) + " ohms");
}

TEST_F(PageModelTest, CheckWithAResistanceUsesTheTypesFunction) {
    page.SelectType(5); // negative C: the closed form has no root, the scan answers
    const auto byT = page.Check(293.15, 0);
    ASSERT_TRUE(byT);
    EXPECT_NE(byT->find("resistance is 2200 ohms"), std::string::npos) << *byT;
    // A resistance other than zero turns the check round, so 2200 Ohm has to lead back to the
    // 293.15 K it came from.
    const auto byR = page.Check(0, 2200);
    ASSERT_TRUE(byR);
    EXPECT_NE(byR->find("temperature of 293.15 degrees"), std::string::npos) << *byR;
}

TEST_F(PageModelTest, CatalogueTypeBeyondTheWidestLineTakesLineZero) {
    page.rangeLimits = {203, 403};
    page.SelectType(4); // 10 kOhm: well above 996000 Ohm at 203 K; the scan stops at the top
    EXPECT_EQ(page.lowerRange.value, 203);
    EXPECT_EQ(page.CurrentLine.CMD1D, 1);
    EXPECT_EQ(page.CurrentLine.R, 996000u);
    EXPECT_FALSE(page.view.curve.empty());
    EXPECT_EQ(page.view.chartTitle, "RX62-418 10 kOhm");
    EXPECT_NE(page.view.description.find("Steinhart and Hart equation"), std::string::npos);
}

TEST_F(PageModelTest, TypeChangePicksTheLineForTheLargestResistance) {
    // Platinum rises with temperature, so the upper limit decides; a thermistor falls, so the
    // lower one does. The tightest line that still covers that resistance wins: about 1500 Ohm
    // takes code 12, which reaches 1859 Ohm, and not code 11 with 3718.
    struct Case {
        int type;
        float lower, upper;
        std::uint8_t lineCode;
    } cases[] = {
        {1, 203, 403, 12}, // Pt 1000: about 1500 Ohm at 403 K
        {3, 203, 403, 14}, // Pt 100: about 150 Ohm
        {4, 295, 403, 9},  // about 9000 Ohm at 295 K
        {5, 250, 403, 7},  // scan fallback: about 17000 Ohm at 250 K
    };
    for (const Case& c : cases) {
        page.rangeLimits = {c.lower, c.upper};
        // The page is shared by all cases, so a minimum left by one must not hold up the next
        // one's lower value.
        page.lowerRange.minimum = 0;
        page.SelectType(c.type);
        EXPECT_EQ(page.CurrentLine.CMD1D, c.lineCode) << "type " << c.type;
    }
}

TEST_F(PageModelTest, TypeChangeCopiesTheControllersValidFlags) {
    // Sixteen flags per channel, found at 16 * channel + code: index 28 is code 12 of the second
    // channel, and everything else stays false.
    TableValidity flags{};
    flags[16 + 12] = true; // channel 2, line code 12
    device.validity = flags;
    page.SelectType(1);
    EXPECT_EQ(page.CurrentLine.CMD1D, 12);
    EXPECT_EQ(page.CurrentLine.Valid[0], 0);
    EXPECT_EQ(page.CurrentLine.Valid[1], 1);
}

TEST_F(PageModelTest, AmbientRaisesTheUpperMinimumForAColdRange) {
    page.SelectType(kUserDefinedType);
    page.lowerRange = {250, 0, 1000};
    page.upperRange = {260, 0, 1000};
    // The range 250 to 260 lies wholly on the cold side, so the upper end gets a minimum of 303
    // and its value of 260 is pulled up to it.
    page.EditRange(false);
    EXPECT_EQ(page.upperRange.minimum, 303);
    EXPECT_EQ(page.upperRange.value, 303);

    // Both ends are set afresh because the edit above left 303 in upperRange. Now the range is
    // wholly warm, and the lower value drops from 300 to its new maximum of 283.
    page.lowerRange = {300, 0, 1000};
    page.upperRange = {350, 0, 1000};
    page.EditRange(false);
    EXPECT_EQ(page.lowerRange.maximum, 283);
    EXPECT_EQ(page.lowerRange.value, 283);
}

TEST_F(PageModelTest, UncheckingAmbientNeedsConfirmation) {
    // The second argument is the user's confirmation; without it ambient stays on.
    page.ClickAmbient(false, false);
    EXPECT_TRUE(page.ambient);
    page.ClickAmbient(false, true);
    EXPECT_FALSE(page.ambient);
    page.lowerRange.value = 290;
    EXPECT_NE(page.AmbientCaption().find("#FF0000"), std::string::npos);
    page.ClickAmbient(true, false);
    EXPECT_NE(page.AmbientCaption().find("#3c3c78"), std::string::npos);
}

TEST_F(PageModelTest, UserPointsAreFittedAndKeepTheCatalogueNominals) {
    page.userFunction = ThermistorPageModel::kUserSteinhartHart;
    page.SelectType(kUserDefinedType);
    // Three temperatures, then their three resistances in the same order: 220 K goes with 60000
    // Ohm and 380 K with 400.
    page.pointFields = {220, 293.15, 380, 60000, 5000, 400};
    page.nominal.value = 5000;
    page.ConfirmPoints();
    EXPECT_EQ(page.tables.ThermistorModels[kUserDefinedModel].Nominal, 5000);
    EXPECT_EQ(page.tables.ThermistorModels[0].Nominal, 10000);
    const auto& c = page.tables.TypeCoefficients[kUserDefinedType].c;
    EXPECT_NEAR(ShTemperature(c[0], c[1], c[2], 5000), 293.15, 0.01);
    EXPECT_NE(page.CurrentLine.I, 0);
}

TEST_F(PageModelTest, UnusableUserPointsShowWhyInsteadOfACurve) {
    page.userFunction = ThermistorPageModel::kUserSteinhartHart;
    page.SelectType(kUserDefinedType);
    page.pointFields = {220, 293.15, 380, 400, 5000, 60000}; // rising with temperature
    page.ConfirmPoints();
    EXPECT_NE(page.view.description.find("does not fall as the temperature rises"),
              std::string::npos)
        << page.view.description;
    EXPECT_TRUE(page.view.curve.empty());
    EXPECT_NE(page.FitProblem(), "");
}

} // namespace
} // namespace kt::thermistor
