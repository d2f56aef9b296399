// kt7200 get KEY CH: read one per-channel setting.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"
#include "settings/channel_settings.h"

#include <ostream>

namespace kt::cli {
namespace {

using settings::ChannelSetting;
using settings::ChannelSettingKeys;
using settings::FindChannelSetting;
using settings::SettingValue;

int runGet(CliContext& context, const std::vector<std::string>& args) {
    if (args.size() != 2) return context.usageError("get needs KEY CH");
    const ChannelSetting* setting = FindChannelSetting(args[0]);
    if (!setting)
        return context.usageError("unknown setting " + args[0] + " (" + ChannelSettingKeys() + ")");
    const auto ch = ParseChannel(args[1]);
    if (!ch) return context.usageError("the channel is 1 or 2: " + args[1]);
    protocol::TKT7200Adv* device = context.controller();
    if (!device) return kExitFailed;

    std::vector<double> values;
    if (!setting->get(*device, *ch, values)) {
        context.err() << "kt7200: reading " << setting->key << " failed (flags "
                      << device->GetFlags() << ")\n";
        return kExitFailed;
    }
    std::ostream& out = context.out();
    if (context.options().json) {
        out << "{\"channel\":" << *ch + 1;
        for (std::size_t i = 0; i < values.size(); ++i)
            out << ",\"" << setting->read[i].name << "\":" << JsonNumber(float(values[i]));
        out << "}\n";
        return kExitOk;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const SettingValue& spec = setting->read[i];
        out << spec.name << " " << JsonNumber(float(values[i]));
        if (*spec.unit) out << " " << spec.unit;
        out << "\n";
    }
    return kExitOk;
}

const CliCommandRegistration registration{
    {"get", "get KEY CH  read setpoint|criterion|limits|autostart|pid|treg-voltage|dac", runGet}};

} // namespace
} // namespace kt::cli
