// "PID.tee": the settings go round a file; a damaged file loads what it can and says what
// it left; a file of another kind is refused.

#include "regulation/pid_chart_settings.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kt::regulation {
namespace {

TEST(PidChartSettingsTest, SettingsGoRoundAFile) {
    const std::string path = ::kt::testing::TempPath("PID.tee").string();
    PidChartSettings settings;
    // The width of 3 and the hidden legend differ from the defaults (1 and shown, as the test of
    // bad lines proves), so a setting lost on the way would show up here.
    settings.title = "Bench 3";
    settings.titleVisible = true;
    settings.legendVisible = false;
    settings.gridVisible = false;
    settings.lineWidth = 3;
    std::string error;
    ASSERT_TRUE(SavePidChartSettings(path, settings, error)) << error;
    const PidChartSettingsResult loaded = LoadPidChartSettings(path);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_TRUE(loaded.warnings.empty());
    EXPECT_EQ(loaded.settings.title, "Bench 3");
    EXPECT_TRUE(loaded.settings.titleVisible);
    EXPECT_FALSE(loaded.settings.legendVisible);
    EXPECT_FALSE(loaded.settings.gridVisible);
    EXPECT_EQ(loaded.settings.lineWidth, 3);
    std::filesystem::remove(path);
}

TEST(PidChartSettingsTest, BadLinesAreReportedAndKeepTheirDefault) {
    const PidChartSettingsResult r = ParsePidChartSettings(
        "KT7200 PID chart 1\r\nLineWidth=9\nLegend=yes\nColour=red\nnonsense\nGrid=0\n");
    ASSERT_TRUE(r.ok);
    // One warning for each bad line: a width of 9, a Legend that is not a number, an unknown key
    // and a line without an equals sign. Grid=0 comes after them and still counts, so a bad line
    // does not end the reading. Both line endings are accepted.
    EXPECT_EQ(r.warnings.size(), 4u);
    EXPECT_EQ(r.settings.lineWidth, 1);
    EXPECT_TRUE(r.settings.legendVisible);
    EXPECT_FALSE(r.settings.gridVisible);
}

TEST(PidChartSettingsTest, OtherFilesAreRefused) {
    // Without the heading line nothing is accepted, not even the last text, whose Legend=1 would
    // be a valid setting in the right file.
    for (const char* text : {"", "\n\n", "TPF0\x0bTChart", "[ProgramParams]\nLegend=1\n"}) {
        const PidChartSettingsResult r = ParsePidChartSettings(text);
        EXPECT_FALSE(r.ok) << text;
        EXPECT_FALSE(r.error.empty());
    }
    EXPECT_FALSE(LoadPidChartSettings(::kt::testing::TempPath("no-such-PID.tee").string()).ok);
}

TEST(PidChartSettingsTest, AHugeFileIsRefusedAsTooLargeBeforeItIsRead) {
    const std::string path = ::kt::testing::TempPath("huge-PID.tee").string();
    {
        std::ofstream out(path, std::ios::binary);
        // The file starts as a valid one, so its size is the only ground for refusing it. The
        // inner scope closes the stream, which puts everything on disk before the load.
        out << FormatPidChartSettings({});
        const std::string line = "Colour=red\n"; // each one a warning, were it read
        for (int i = 0; i < 300000; ++i)         // about 3.3 MB
            out << line;
    }
    const PidChartSettingsResult r = LoadPidChartSettings(path);
    EXPECT_FALSE(r.ok);
    // A reader that went through the lines would have gathered a warning for each unknown key. An
    // empty list shows that the size was checked first.
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_NE(r.error.find("too large"), std::string::npos) << r.error;
    std::filesystem::remove(path);
}

} // namespace
} // namespace kt::regulation
