// The Z-meter's texts: the result and reference lines with their units and Z as
// "0.00E+00", and the comparison of a result with the reference.

#include "regulation/zmeter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kt::regulation {
namespace {

TEST(ZMeterTest, ResultAndReferenceTexts) {
    const ZReading r{1, 2.004f, 0.0025f, 7.407f};
    EXPECT_EQ(ResultText(r), "Ch 2; R 2.00 Ohm; Z 2.50E-03 1/K; tau 7.41 s")
        << "the controller counts channels from 0, the pages from 1";
    EXPECT_EQ(ReferenceText(r), "R 2.00 Ohm; Z 2.50E-03 1/K; tau 7.41 s");
    EXPECT_EQ(FormatZ(0), "0.00E+00");
    EXPECT_EQ(FormatZ(123456), "1.23E+05");
    EXPECT_EQ(FormatZ(std::nan("")), "NAN");
}

TEST(ZMeterTest, ComparisonWithTheReference) {
    const ZReading reference{0, 2.0f, 0.0025f, 0.0f};
    const ZReading now{0, 2.1f, 0.002f, 7.0f};
    EXPECT_EQ(ComparisonText(now, reference),
              "against the reference: R +5.0 %, Z -20.0 %, tau n/a");
}

} // namespace
} // namespace kt::regulation
