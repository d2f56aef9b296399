// The virtual controller's start options for the calibration bench.

#include "sim/sim_arguments.h"

#include <gtest/gtest.h>

namespace kt::sim {
namespace {

// The first two calls share one `parsed`, so the second shows that a new list replaces the earlier
// one: after 1800,1000.5 and then 470, just 470 is left.
TEST(SimArguments, ReferencesAreOneOrMoreResistancesInOrder) {
    SimArguments parsed;
    std::string error;
    ASSERT_TRUE(ParseSimArguments({"--references", "1800,1000.5"}, parsed, error)) << error;
    EXPECT_EQ(parsed.options.referenceOhms, (std::vector<double>{1800, 1000.5}));
    ASSERT_TRUE(ParseSimArguments({"--references", "470"}, parsed, error));
    EXPECT_EQ(parsed.options.referenceOhms, (std::vector<double>{470}));
    // An empty item is refused wherever it stands, so "1800," and ",1800" fail although 1800 alone
    // would be a value.
    for (const char* bad : {"", "1800,", ",1800", "0", "abc", "1800;1000", "2e7"}) {
        SimArguments rejected;
        EXPECT_FALSE(ParseSimArguments({"--references", bad}, rejected, error)) << bad;
        EXPECT_EQ(error, std::string("bad value for --references: ") + bad);
        // A refused list leaves the default pair untouched; the 1800 in "1800," does not get in.
        EXPECT_EQ(rejected.options.referenceOhms, (std::vector<double>{10000, 4700}));
    }
}

TEST(SimArguments, RestartSilenceIsSecondsWithinReason) {
    SimArguments parsed;
    std::string error;
    ASSERT_TRUE(ParseSimArguments({"--restart-seconds", "2.5"}, parsed, error)) << error;
    EXPECT_EQ(parsed.options.restartSeconds, 2.5);
    // Zero silence is not among these: -1 and 601 are numbers out of range, "soon" is no number.
    for (const char* bad : {"-1", "601", "soon"}) {
        SimArguments rejected;
        EXPECT_FALSE(ParseSimArguments({"--restart-seconds", bad}, rejected, error)) << bad;
    }
}

} // namespace
} // namespace kt::sim
