// kt7200 set KEY CH VALUES...: write one per-channel setting.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"
#include "settings/channel_settings.h"

#include <cmath>
#include <ostream>

namespace kt::cli {
namespace {

using settings::ChannelSetting;
using settings::ChannelSettingKeys;
using settings::FindChannelSetting;
using settings::SettingValue;

int runSet(CliContext& context, const std::vector<std::string>& args) {
    if (args.size() < 2) return context.usageError("set needs KEY CH VALUES...");
    const ChannelSetting* setting = FindChannelSetting(args[0]);
    if (!setting)
        return context.usageError("unknown setting " + args[0] + " (" + ChannelSettingKeys() + ")");
    const auto ch = ParseChannel(args[1]);
    if (!ch) return context.usageError("the channel is 1 or 2: " + args[1]);
    if (args.size() - 2 != setting->write.size()) {
        std::string names;
        for (const SettingValue& spec : setting->write)
            names += std::string(" ") + spec.name;
        return context.usageError("set " + std::string(setting->key) + " CH needs" + names);
    }
    std::vector<double> values;
    for (std::size_t i = 0; i < setting->write.size(); ++i) {
        const SettingValue& spec = setting->write[i];
        const auto value = ParseReal(args[i + 2]);
        if (!value || *value < spec.lo || *value > spec.hi ||
            (spec.integer && std::trunc(*value) != *value))
            return context.usageError(std::string("bad value for ") + spec.name + ": " +
                                      args[i + 2]);
        values.push_back(*value);
    }

    protocol::TKT7200Adv* device = context.controller();
    if (!device) return kExitFailed;
    const bool ok = setting->set(*device, *ch, values);
    if (context.options().json)
        context.out() << "{\"ok\":" << JsonBool(ok) << ",\"status\":" << device->GetLastStatus()
                      << ",\"flags\":" << device->GetFlags() << "}\n";
    if (!ok) {
        context.err() << "kt7200: writing " << setting->key << " failed (status "
                      << device->GetLastStatus() << ", flags " << device->GetFlags() << ")\n";
        return kExitFailed;
    }
    return kExitOk;
}

const CliCommandRegistration registration{
    {"set", "set KEY CH VALUES...  write a setting (see get); values in K, V, s", runSet}};

} // namespace
} // namespace kt::cli
