// The resistance scans: their bounds, and the fast searches against the plain
// step-by-step scans they stand in for.

#include "literal_scans.h"
#include "thermistor/resistance_search.h"
#include "thermistor/thermistor_tables.h"

#include <gtest/gtest.h>

namespace kt::thermistor {
namespace {

// Gives each test its own tables with a Steinhart-Hart curve fitted for the catalogue types and
// the user-defined one. The platinum types keep the coefficients they were built with.
class ScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        tables.RefitThermistorModels(0);
        for (int type = kFirstCatalogueType; type <= kUserDefinedType; ++type) {
            // Types and records are numbered apart by kFirstCatalogueType: type 4 is record 0.
            const SThermistorModel& m = tables.ThermistorModels[type - kFirstCatalogueType];
            tables.FitSteinhartHart(type, {m.T1, m.T2, m.T3}, {m.R1, m.R2, m.R3});
        }
    }
    ThermistorTables tables;
};

TEST_F(ScanTest, PolynomialScanBounds) {
    const SCoefficientSet& pt = tables.TypeCoefficients[1];
    EXPECT_EQ(PolyResistanceAtMin(20, pt), 1);        // exceeded at R = 0 already
    EXPECT_EQ(PolyResistanceAtMin(5000, pt), 996000); // never reached
    // A rising polynomial: the first R that reaches the target, for both limits.
    const float atMax = PolyResistanceAtMax(373.15f, pt);
    // These two lines pin the answer to a single ohm: the limit is met at atMax and not yet met
    // one ohm below.
    EXPECT_GE(PolyTemperature(pt, atMax), 373.15f);
    EXPECT_LT(PolyTemperature(pt, atMax - 1), 373.15f);
    // The minimum scan steps on before it stops, so it returns one ohm past the R that reached the
    // limit. That is also why a limit exceeded at R = 0 gives 1.
    EXPECT_EQ(PolyResistanceAtMin(373.15f, pt), atMax + 1);
    // Never reached: the R of the curve's highest point over the whole scan.
    const float peak = PolyResistanceAtMax(5000, pt);
    // The peak must lie inside the scan, not at an end, so that both neighbours compared below
    // exist.
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 996000);
    EXPECT_GE(PolyTemperature(pt, peak), PolyTemperature(pt, peak - 1));
    EXPECT_GE(PolyTemperature(pt, peak), PolyTemperature(pt, peak + 1));
}

TEST_F(ScanTest, SteinhartHartScanBounds) {
    const Conversion rx62 = tables.ConversionOf(4);
    // The plain scan starts from a last temperature of 1000 K and runs while that is above the
    // limit, so a limit of 1000 ends it at once with 0. The minimum scan starts from 0 K in the
    // same way.
    EXPECT_EQ(ScanResistanceAtMax(rx62, 1000), 0);     // the scan never starts
    EXPECT_EQ(ScanResistanceAtMax(rx62, 1), 0);        // never cold enough below 996000 Ω
    EXPECT_EQ(ScanResistanceAtMin(rx62, 0), 996000);   // the scan never starts
    EXPECT_EQ(ScanResistanceAtMin(rx62, 5000), 0);     // never warm enough
    // The first test at 996000 ohm succeeds, but the step down has already been taken when the
    // loop ends.
    EXPECT_EQ(ScanResistanceAtMin(rx62, 150), 995999); // reached at the top at once
}

// ShResistance returns 0 for this type, so both limits must come out exactly as the one-ohm scans
// give them.
TEST_F(ScanTest, RecordOneFallsBackToTheScans) {
    const int type = 5; // "RX62-506 2.2 kOhm": negative C, no closed-form root
    const Conversion conversion = tables.ConversionOf(type);
    for (float limit : {203.0f, 213.15f, 293.15f, 398.15f, 403.0f}) {
        const float atMax = tables.ShResistanceAtMax(type, limit);
        const float atMin = tables.ShResistanceAtMin(type, limit);
        EXPECT_EQ(atMax, literal::ScanResistanceAtMax(conversion, limit)) << limit;
        EXPECT_EQ(atMin, literal::ScanResistanceAtMin(conversion, limit)) << limit;
        EXPECT_LE(
            ShTemperature(conversion.set.c[0], conversion.set.c[1], conversion.set.c[2], atMax),
            limit);
    }
    // The scan returns the first whole ohm at or below the limit temperature, which can lie just
    // above the nominal 2200.
    EXPECT_NEAR(tables.ShResistanceAtMax(type, 293.15f), 2200, 1);
}

// The results are whole ohms below 2^24, which a float holds exactly, so plain equality is the
// right comparison. The limits run from 150 K to 600 K to include ones a curve may not reach.
TEST_F(ScanTest, FastScansMatchThePlainScansForEveryThermistor) {
    for (int type = kFirstCatalogueType; type <= kUserDefinedType; ++type) {
        const Conversion conversion = tables.ConversionOf(type);
        for (float limit : {150.0f, 203.0f, 250.0f, 303.15f, 403.0f, 600.0f}) {
            EXPECT_EQ(ScanResistanceAtMax(conversion, limit),
                      literal::ScanResistanceAtMax(conversion, limit))
                << type << " " << limit;
            EXPECT_EQ(ScanResistanceAtMin(conversion, limit),
                      literal::ScanResistanceAtMin(conversion, limit))
                << type << " " << limit;
        }
    }
}

struct FindCase {
    const char* what;
    int type;
    float targetK;
    double toleranceK;
};

// The fixture supplies the fitted tables and the parameter interface the case; SetUp runs anew for
// each case.
class FindResistanceAtTest : public ScanTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindResistanceAtTest, MatchesThePlainScan) {
    const FindCase& c = GetParam();
    const Conversion conversion = tables.ConversionOf(c.type);
    const float fast = FindResistanceAt(conversion, c.targetK, c.toleranceK);
    EXPECT_EQ(fast, literal::FindResistanceAt(conversion, c.targetK, c.toleranceK));
    // 0 means that no resistance was found, so there is no temperature to compare. Any other
    // answer is also checked against the tolerance directly, without relying on the reference
    // scan.
    if (fast != 0) {
        EXPECT_LE(std::fabs(c.targetK - conversion(fast)), c.toleranceK);
    }
}

// Tests are named by index, counting from 0, because the spaces in `what` are not allowed in a
// test name: case5 is the RX62-418 at 20 C. In the stuck case the resistance is above 524288 ohm,
// where neighbouring floats are 0.0625 apart and a step under half of that rounds away.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindResistanceAtTest,
    ::testing::Values(FindCase{"Pt1000 ice point", 1, 273.15f, 0.01},
                      FindCase{"Pt1000 hot", 0, 400.0f, 0.01},
                      FindCase{"Pt100 steep: the fine steps may jump the window", 2, 300.0f, 0.01},
                      FindCase{"Pt100 ice point", 3, 273.15f, 0.01},
                      FindCase{"polynomial never reaches", 1, 5000.0f, 0.01},
                      FindCase{"RX62-418 at 20 C, display tolerance", 4, 293.15f, 0.00001},
                      FindCase{"RX62-418 cold, stuck fine steps", 4, 214.0f, 0.001},
                      FindCase{"RX62-506 check", 5, 298.15f, 0.001},
                      FindCase{"RX62-506 display tolerance", 5, 293.15f, 0.00001},
                      FindCase{"PK44-917 hot: steep at small R", 7, 400.0f, 0.001},
                      FindCase{"ZD-369 hot", 9, 420.0f, 0.00001},
                      FindCase{"no such temperature", 6, 5.0f, 0.001}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

} // namespace
} // namespace kt::thermistor
