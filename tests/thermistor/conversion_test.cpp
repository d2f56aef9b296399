// The conversion functions and the three-point fit against the values the sensor
// catalogue and the controller's tooling give.

#include "thermistor/conversion.h"
#include "thermistor/thermistor_tables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kt::thermistor {
namespace {

// `set` indexes TypeCoefficients. Sets 1 and 3 are held to half a millikelvin and sets 0 and 2 to
// 0.01 K. The last case takes set 0 to twice its ice-point resistance, where the band widens to
// 0.1 K.
TEST(PolyTemperature, PlatinumSetsGiveIcePointAtNominal) {
    const ThermistorTables tables;
    struct Case {
        int set;
        float ohm;
        float kelvin;
        float within;
    } cases[] = {
        {1, 1000, 273.1497f, 0.0005f}, {3, 100, 273.1497f, 0.0005f}, {0, 1000, 273.15f, 0.01f},
        {2, 100, 273.15f, 0.01f},      {0, 2000, 546.0f, 0.1f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PolyTemperature(tables.TypeCoefficients[c.set], c.ohm), c.kelvin, c.within)
            << "set " << c.set << " at " << c.ohm << " ohm";
}

// The logarithm of a resistance has no value at or below zero, so the function answers exactly 0
// there instead of passing on an infinity or NaN.
TEST(ShTemperature, NonPositiveResistanceGivesZero) {
    EXPECT_EQ(ShTemperature(1e-3f, 2e-4f, 1e-7f, 0), 0);
    EXPECT_EQ(ShTemperature(1e-3f, 2e-4f, 1e-7f, -5), 0);
}

// -1 marks a temperature that cannot be inverted. It is distinct from the 0 that ShResistance
// gives when the temperature is valid but the closed form has no root.
TEST(ShResistance, NonPositiveTemperatureGivesMinusOne) {
    EXPECT_EQ(ShResistance(1e-3f, 2e-4f, 1e-7f, 0), -1);
    EXPECT_EQ(ShResistance(1e-3f, 2e-4f, 1e-7f, -10), -1);
}

class RefitCatalogue : public ::testing::Test {
protected:
    // The refit turns the three points of a record into its A, B and C, which the tests below
    // read. A failed assertion here keeps the test body from running on unfitted records.
    void SetUp() override { ASSERT_TRUE(tables.RefitThermistorModels(0)); }
    ThermistorTables tables;
};

// Seven significant digits, as the catalogue lists them.
void ExpectDigits(float actual, double expected) {
    // The band scales with the value: 8.905286e-04 may be off by about 5.3e-10, five units of its
    // last digit, while 1.097367e-07 may be off by less than one. fabs keeps the band positive for
    // a negative expectation.
    EXPECT_NEAR(actual, expected, std::fabs(expected) * 6e-7) << "expected " << expected;
}

TEST_F(RefitCatalogue, RecordsZeroAndThreeMatchTheCatalogue) {
    const SThermistorModel& m0 = tables.ThermistorModels[0];
    ExpectDigits(m0.A, 8.905286e-04);
    ExpectDigits(m0.B, 2.736037e-04);
    ExpectDigits(m0.C, 9.098368e-10);
    const SThermistorModel& m3 = tables.ThermistorModels[3];
    ExpectDigits(m3.A, 9.650611e-04);
    ExpectDigits(m3.B, 3.305377e-04);
    ExpectDigits(m3.C, 1.097367e-07);
}

// The curve is fitted through all three points, so the middle one has to come back; 0.01 K is left
// for rounding. The loop takes in the user-defined record too, so its initial points must also
// give a fit.
TEST_F(RefitCatalogue, EveryRecordReproducesItsMiddlePoint) {
    for (const SThermistorModel& m : tables.ThermistorModels)
        EXPECT_NEAR(ShTemperature(m.A, m.B, m.C, m.R2), m.T2, 0.01) << m.Name;
}

TEST_F(RefitCatalogue, ClosedFormInverseOfRecordZero) {
    const SThermistorModel& m0 = tables.ThermistorModels[0];
    EXPECT_NEAR(ShResistance(m0.A, m0.B, m0.C, 293.15f), 10000, 1);
    // Forward check: ln 24894 is about 10.122, so A + B ln R + C (ln R)^3 is about 3.6610e-03, and
    // its reciprocal is 273.15 K.
    EXPECT_NEAR(ShResistance(m0.A, m0.B, m0.C, 273.15f), 24894, 2);
}

// With a negative C the closed form finds no root over the tested 203 K to 403 K and returns 0.
// That 0 is a signal to search for the resistance instead, not a resistance to use.
TEST_F(RefitCatalogue, RecordOneHasNoClosedFormRoot) {
    const SThermistorModel& m1 = tables.ThermistorModels[1];
    EXPECT_LT(m1.C, 0);
    EXPECT_NEAR(m1.C, -1.45e-10, 0.01e-10);
    for (float t : {203.0f, 250.0f, 293.15f, 350.0f, 403.0f})
        EXPECT_EQ(ShResistance(m1.A, m1.B, m1.C, t), 0) << t;
}

TEST(RefitThermistorModels, SkipsRecordsWithAZeroPointAndKeepsCatalogueNominals) {
    ThermistorTables tables;
    tables.ThermistorModels[2].R3 = 0;
    // The argument becomes the Nominal of the user-defined record alone. A skipped record does not
    // make the refit fail.
    ASSERT_TRUE(tables.RefitThermistorModels(4321));
    EXPECT_EQ(tables.ThermistorModels[2].A, 0);
    // Record 4 comes after the skipped record 2, so this shows that the refit carries on past a
    // skip.
    EXPECT_NE(tables.ThermistorModels[4].A, 0);
    EXPECT_EQ(tables.ThermistorModels[kUserDefinedModel].Nominal, 4321);
    for (int k = 0; k < kUserDefinedModel; ++k)
        EXPECT_EQ(tables.ThermistorModels[k].Nominal, InitialThermistorModels()[k].Nominal);
}

// A true result from FitSteinhartHart says that the type was accepted, not that the curve is
// usable. Callers have to ask SteinhartHartFitProblem about the points and coefficients.
TEST(FitSteinhartHart, EqualResistancesGiveNonFiniteCoefficientsAndZeroTail) {
    ThermistorTables tables;
    // Starting from nonzero values proves that the fit clears the three coefficients it does not
    // use.
    tables.TypeCoefficients[kUserDefinedType] = SCoefficientSet{{1, 2, 3, 4, 5, 6}};
    ASSERT_TRUE(
        tables.FitSteinhartHart(kUserDefinedType, {213.15f, 293.15f, 398.15f}, {5000, 5000, 300}));
    const auto& c = tables.TypeCoefficients[kUserDefinedType].c;
    EXPECT_TRUE(std::isinf(c[1]));
    EXPECT_TRUE(std::isnan(c[0]));
    EXPECT_TRUE(std::isnan(c[2]));
    EXPECT_EQ(c[3], 0);
    EXPECT_EQ(c[4], 0);
    EXPECT_EQ(c[5], 0);
}

// An empty string means that no problem was found.
TEST_F(RefitCatalogue, EveryCatalogueRecordGivesAUsableCurve) {
    for (const SThermistorModel& m : tables.ThermistorModels)
        EXPECT_EQ(SteinhartHartFitProblem({m.T1, m.T2, m.T3}, {m.R1, m.R2, m.R3}, {m.A, m.B, m.C}),
                  "")
            << m.Name;
}

TEST(SteinhartHartFitProblem, RefusesSingularAndNonMonotonicPoints) {
    struct Case {
        const char* fault;
        std::array<double, 3> t, r;
        const char* words;
    } cases[] = {
        {"equal resistances", {213.15, 293.15, 398.15}, {5000, 5000, 300}, "share a temperature"},
        {"equal temperatures", {293.15, 293.15, 398.15}, {9000, 5000, 300}, "share a temperature"},
        {"zero temperature", {0, 293.15, 398.15}, {9000, 5000, 300}, "above 0"},
        {"resistance rises with temperature", {213.15, 293.15, 398.15}, {300, 5000, 90000},
         "does not fall"},
        {"order broken in the middle", {213.15, 293.15, 398.15}, {90000, 300, 5000},
         "does not fall"},
        // In order, but so bent that the curve turns back between the points.
        {"curve turns between the points", {250, 250.5, 400}, {100000, 1000, 900},
         "does not fall steadily"},
    };
    for (const Case& c : cases) {
        // The solver runs on unusable points as well, so the check that follows must cope with
        // infinite or NaN coefficients.
        const ShCoefficients fit = SolveSteinhartHart(c.t, c.r);
        const std::string problem = SteinhartHartFitProblem(c.t, c.r, fit);
        // An empty problem text fails here too, since none of the expected words can be found in
        // it.
        EXPECT_NE(problem.find(c.words), std::string::npos) << c.fault << ": " << problem;
    }
}

// Types count from 0, so kTypeCount is the first index past the end.
TEST(FitSteinhartHart, RefusesATypeOutOfRange) {
    ThermistorTables tables;
    EXPECT_FALSE(tables.FitSteinhartHart(kTypeCount, {1, 2, 3}, {1, 2, 3}));
    EXPECT_FALSE(tables.FitSteinhartHart(kNoType, {1, 2, 3}, {1, 2, 3}));
}

TEST(PickThermistorLine, Boundaries) {
    const auto& lines = InitialThermistorLines();
    struct Case {
        float ohm;
        std::optional<int> line;
    } cases[] = {
        {464.9f, 12},  {465, 11},  {0, 12},   {995999.9f, 0},       {996000, std::nullopt},
        {11895.9f, 7}, {11896, 6}, {232, 12}, {2e9f, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickThermistorLine(lines, c.ohm), c.line) << c.ohm;
}

// The position of a name is its type number, so catalogue record k sits at k + 4: record 0 is type
// 4 and record 5 is type 9.
TEST(ThermistorTypeNames, PlatinumThenCatalogueThenUserDefined) {
    const auto names = ThermistorTypeNames(InitialThermistorModels());
    ASSERT_EQ(names.size(), std::size_t(kTypeCount));
    EXPECT_EQ(names[0], "Pt 1000 (3.75E-03)");
    EXPECT_EQ(names[3], "Pt 100 (3.85E-03)");
    EXPECT_EQ(names[4], "RX62-418 10 kOhm");
    EXPECT_EQ(names[9], "ZD-369 2.2 kOhm");
    EXPECT_EQ(names[10], "User defined");
}

} // namespace
} // namespace kt::thermistor
