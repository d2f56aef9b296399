#include "thermistor_cli.h"

#include "cli_command.h"
#include "flash_link.h"
#include "thermistor/controller_thermistor_device.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kt::cli {

using namespace kt::thermistor;

// Numbers with "." or "," as the decimal separator.
std::optional<double> ParseNumber(std::string text) {
    for (char& c : text)
        if (c == ',') c = '.';
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> ParseType(const std::string& text) {
    const auto value = ParseNumber(text);
    if (!value || *value != std::trunc(*value) || *value < 0 || *value >= kTypeCount)
        return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<double> ThermistorOptions::get(const std::string& name) const {
    for (const auto& [key, value] : named)
        if (key == name) return value;
    return std::nullopt;
}

bool ThermistorOptions::has(const std::string& name) const {
    for (const auto& key : switches)
        if (key == name) return true;
    return false;
}

bool ParseOptions(CliContext& context, const std::vector<std::string>& args,
                  const std::vector<std::string>& allowed, ThermistorOptions& options,
                  int& exitCode, const std::vector<std::string>& switches) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i].rfind("--", 0) != 0) {
            options.positional.push_back(args[i]);
            continue;
        }
        if (std::find(switches.begin(), switches.end(), args[i]) != switches.end()) {
            options.switches.push_back(args[i]);
            continue;
        }
        bool known = false;
        for (const auto& name : allowed)
            known = known || name == args[i];
        if (!known) {
            exitCode = context.usageError("unknown option " + args[i]);
            return false;
        }
        const auto value = i + 1 < args.size() ? ParseNumber(args[i + 1]) : std::nullopt;
        if (!value) {
            exitCode = context.usageError("missing or bad number after " + args[i]);
            return false;
        }
        options.named.emplace_back(args[i], *value);
        ++i;
    }
    return true;
}

// A page showing the type over the range, the way the thermistor page builds it.
void ShowType(ThermistorPageModel& page, int type, double fromK, double toK) {
    page.rangeLimits = {static_cast<float>(fromK), static_cast<float>(toK)};
    page.lowerRange = {fromK, 0, 1000};
    page.upperRange = {toK, 0, 1000};
    page.userFunction = ThermistorPageModel::kUserSteinhartHart;
    page.SelectType(type);
}

std::unique_ptr<ThermistorDevice> OpenThermistorDevice(CliContext& context) {
    protocol::TKT7200Adv* device = FlashController(context);
    if (!device) return nullptr;
    return std::make_unique<TKT7200AdvThermistorDevice>(*device);
}

} // namespace kt::cli
