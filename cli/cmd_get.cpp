// kt7200 get KEY CH: read one per-channel setting; kt7200 get unit|boot-screen: one of the
// controller's general options.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"
#include "settings/channel_settings.h"

#include <optional>
#include <ostream>

namespace kt::cli {
namespace {

using settings::ChannelSetting;
using settings::ChannelSettingKeys;
using settings::FindChannelSetting;
using settings::SettingValue;

// A named choice as a JSON string or word, a number otherwise.
std::string valueText(const SettingValue& spec, double value, bool json) {
    // Choices are numbered from spec.lo: with lo 1, the value 2 gives index 1, the second name.
    const auto index = static_cast<std::size_t>(value - spec.lo);
    // A value past the last name is printed as its number, so an unexpected code stays visible.
    if (spec.choices.empty() || value < spec.lo || index >= spec.choices.size())
        return JsonNumber(float(value));
    const std::string name = spec.choices[index];
    // The name is quoted without escaping, so a choice must not contain a quote or a backslash.
    return json ? "\"" + name + "\"" : name;
}

int runGet(CliContext& context, const std::vector<std::string>& args) {
    if (args.empty()) return context.usageError("get needs KEY CH");
    const ChannelSetting* setting = FindChannelSetting(args[0]);
    if (!setting)
        return context.usageError("unknown setting " + args[0] + " (" + ChannelSettingKeys() + ")");
    // The setting is looked up first because it decides how many arguments are right.
    if (args.size() != (setting->perChannel ? 2u : 1u))
        return context.usageError(setting->perChannel ? "get needs KEY CH"
                                                      : "get " + args[0] + " takes no channel");
    // A general option gets a placeholder channel 0. The refusal below can therefore only concern
    // a per-channel setting, for which args[1] exists.
    const auto ch = setting->perChannel ? ParseChannel(args[1]) : std::optional<std::uint8_t>(0);
    if (!ch) return context.usageError("the channel is 1 or 2: " + args[1]);
    protocol::TKT7200Adv* device = context.controller();
    if (!device) return kExitFailed;

    std::vector<double> values;
    // The values come back in the order of setting->read; both output forms pair them by index.
    if (!setting->get(*device, *ch, values)) {
        context.err() << "kt7200: reading " << setting->key << " failed (flags "
                      << device->GetFlags() << ")\n";
        return kExitFailed;
    }
    std::ostream& out = context.out();
    if (context.options().json) {
        // The separator also opens the object when no channel is printed: the first value is
        // preceded by "{" for a general option and by "," after "channel".
        const char* separator = "{";
        if (setting->perChannel) {
            out << "{\"channel\":" << *ch + 1;
            separator = ",";
        }
        for (std::size_t i = 0; i < values.size(); ++i, separator = ",")
            out << separator << "\"" << setting->read[i].name
                << "\":" << valueText(setting->read[i], values[i], true);
        out << "}\n";
        return kExitOk;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const SettingValue& spec = setting->read[i];
        out << spec.name << " " << valueText(spec, values[i], false);
        // A value without a unit has an empty text here, which avoids a trailing space.
        if (*spec.unit) out << " " << spec.unit;
        out << "\n";
    }
    return kExitOk;
}

const CliCommandRegistration registration{
    {"get",
     "get KEY [CH]  read setpoint|criterion|limits|autostart|pid|treg-voltage|dac|vmax "
     "of CH, or the general option unit|boot-screen",
     runGet}};

} // namespace
} // namespace kt::cli
