#pragma once
// The PID chart's settings file "PID.tee": how the chart looks, never its data points.
// A small text file of our own:
//
//   KT7200 PID chart 1
//   Title=PID Tuning
//   TitleVisible=0
//   Legend=1
//   Grid=1
//   LineWidth=1
//
// Unknown keys and bad values are reported as warnings and leave their default, so a file
// from a later version or edited by hand still loads what it can.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kt::regulation {

constexpr const char* kPidChartFile = "PID.tee";
// The file is a few lines; a larger one is no settings file and is refused before it is read.
constexpr std::uintmax_t kPidChartFileLimitBytes = 16u << 10;

struct PidChartSettings {
    std::string title = "PID Tuning";
    bool titleVisible = false;
    bool legendVisible = true;
    bool gridVisible = true;
    int lineWidth = 1; // [px] 1..5
};

std::string FormatPidChartSettings(const PidChartSettings& settings);

struct PidChartSettingsResult {
    bool ok = false; // false: not a settings file at all; `error` says why
    PidChartSettings settings;
    std::vector<std::string> warnings;
    std::string error;
};
PidChartSettingsResult ParsePidChartSettings(std::string_view text);

// Written to a temporary file and renamed; false with `error` set.
bool SavePidChartSettings(const std::string& path, const PidChartSettings& settings,
                          std::string& error);
PidChartSettingsResult LoadPidChartSettings(const std::string& path);

} // namespace kt::regulation
