#pragma once
// What the thermistor subcommands share: numbers and options as they are typed, the page
// model set up for a type and range, and the controller as the thermistor logic sees it.

#include "cli_context.h"
#include "thermistor/thermistor_device.h"
#include "thermistor/thermistor_page_model.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kt::cli {

// A type index 0 to 10.
std::optional<int> ParseType(const std::string& text);

// Positional arguments, --name NUMBER options (numbers as typed: "." or "," decimal separator) and
// --switch flags, in any order.
struct ThermistorOptions {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, double>> named;
    std::vector<std::string> switches;
    std::optional<double> get(const std::string& name) const;
    bool has(const std::string& name) const;
};

// False after a usage message in `exitCode` when an option is unknown or lacks its number.
bool ParseOptions(CliContext& context, const std::vector<std::string>& args,
                  const std::vector<std::string>& allowed, ThermistorOptions& options,
                  int& exitCode, const std::vector<std::string>& switches = {});

// The bounds of a range the page takes [K]; a conversion result outside them is no
// temperature of the sensor.
constexpr double kLowestRangeK = 0;
constexpr double kHighestRangeK = 1000;

// The page showing `type` over the range from..to [K], as the thermistor page builds it.
void ShowType(thermistor::ThermistorPageModel& page, int type, double fromK, double toK);

// The controller on --port as the thermistor logic talks to it; null after a message.
std::unique_ptr<thermistor::ThermistorDevice> OpenThermistorDevice(CliContext& context);

int ThermistorRead(CliContext& context, const std::vector<std::string>& args);
int ThermistorWrite(CliContext& context, const std::vector<std::string>& args);
int ThermistorCalibrate(CliContext& context, const std::vector<std::string>& args);

} // namespace kt::cli
