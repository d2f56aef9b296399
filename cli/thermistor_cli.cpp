/*
 * Turns the arguments of the thermistor commands into checked values, a prepared page model and a
 * device. ParseOptions sorts the arguments into ThermistorOptions, whose lookups take the full
 * name with its dashes. It stops at the first bad argument with the exit code set, and the options
 * are then only partly filled, so a caller returns that code without using them.
 */
#include "thermistor_cli.h"

#include "cli_command.h"
#include "flash_link.h"

#include "common/typed_number.h"
#include "thermistor/controller_thermistor_device.h"

#include <algorithm>

namespace kt::cli {

using namespace kt::thermistor;

std::optional<int> ParseType(const std::string& text) {
    const auto value = common::ParseTypedInteger(text);
    if (!value || *value < 0 || *value >= kTypeCount) return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<double> ThermistorOptions::get(const std::string& name) const {
    // The first match wins when an option is repeated: "--t1 290 --t1 300" gives 290.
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
        // Only two dashes mark an option, so a negative coefficient such as -5.775e-7 stays a
        // positional.
        if (args[i].rfind("--", 0) != 0) {
            options.positional.push_back(args[i]);
            continue;
        }
        // Switches are looked up first because they take no value, while a name in `allowed`
        // consumes the next argument.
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
        if (i + 1 == args.size()) {
            exitCode = context.usageError(args[i] + " needs a number");
            return false;
        }
        const common::TypedValue typed = common::ReadTypedNumber(args[i], args[i + 1]);
        if (!typed.value) {
            exitCode = context.usageError(typed.error);
            return false;
        }
        options.named.emplace_back(args[i], *typed.value);
        ++i;
    }
    return true;
}

// A page showing the type over the range, the way the thermistor page builds it.
void ShowType(ThermistorPageModel& page, int type, double fromK, double toK) {
    page.rangeLimits = {static_cast<float>(fromK), static_cast<float>(toK)};
    page.lowerRange = {fromK, kLowestRangeK, kHighestRangeK};
    page.upperRange = {toK, kLowestRangeK, kHighestRangeK};
    // Replaces whatever user function was chosen before, so a caller that wants the polynomial has
    // to select it after ShowType.
    page.userFunction = ThermistorPageModel::kUserSteinhartHart;
    page.SelectType(type);
}

std::unique_ptr<ThermistorDevice> OpenThermistorDevice(CliContext& context) {
    protocol::TKT7200Adv* device = FlashController(context);
    if (!device) return nullptr;
    return std::make_unique<TKT7200AdvThermistorDevice>(*device);
}

} // namespace kt::cli
