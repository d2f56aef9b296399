// kt7200 set KEY CH VALUES...: write one per-channel setting; kt7200 set unit k|c and
// kt7200 set boot-screen both|ch1|ch2|info: one of the controller's general options.

#include "cli_command.h"
#include "cli_context.h"
#include "cli_values.h"
#include "common/typed_number.h"
#include "settings/channel_settings.h"

#include <cmath>
#include <optional>
#include <ostream>
#include <strings.h>

namespace kt::cli {
namespace {

using settings::ChannelSetting;
using settings::ChannelSettingKeys;
using settings::FindChannelSetting;
using settings::SettingValue;

// A value as typed: a number, or for a setting with named choices one of the names.
std::optional<double> typedValue(const SettingValue& spec, const std::string& text) {
    // The position of a name gives its value, counted from lo: with lo 0 the third choice becomes
    // 2. Reordering the choices therefore changes what is written. Case is ignored.
    for (std::size_t i = 0; i < spec.choices.size(); ++i)
        if (strcasecmp(text.c_str(), spec.choices[i]) == 0) return spec.lo + double(i);
    // Reached also by settings with named choices, so their number can be typed directly; runSet
    // then checks its range.
    return common::ParseTypedNumber(text);
}

// Works from the setting's own description: it says whether a channel is expected, how many values
// follow and what limits they have. Each value is checked before the controller is asked for, so a
// bad last value cannot leave a setting half written.
int runSet(CliContext& context, const std::vector<std::string>& args) {
    if (args.empty()) return context.usageError("set needs KEY CH VALUES...");
    const ChannelSetting* setting = FindChannelSetting(args[0]);
    if (!setting)
        return context.usageError("unknown setting " + args[0] + " (" + ChannelSettingKeys() + ")");
    // "unit c" has its value at index 1; a per-channel setting has the channel there and its
    // values from index 2.
    const std::size_t first = setting->perChannel ? 2 : 1; // the first value's argument
    if (args.size() < first) return context.usageError("set needs KEY CH VALUES...");
    // A general option gets channel 0 as a filler, so the test below can fail only for a typed
    // channel. The size check above makes args[1] valid to read.
    const auto ch = setting->perChannel ? ParseChannel(args[1]) : std::optional<std::uint8_t>(0);
    if (!ch) return context.usageError("the channel is 1 or 2: " + args[1]);
    // The count must match exactly, and the message lists the names of the expected values.
    if (args.size() - first != setting->write.size()) {
        std::string names;
        for (const SettingValue& spec : setting->write)
            names += std::string(" ") + spec.name;
        return context.usageError("set " + std::string(setting->key) +
                                  (setting->perChannel ? " CH" : "") + " needs" + names);
    }
    std::vector<double> values;
    for (std::size_t i = 0; i < setting->write.size(); ++i) {
        const SettingValue& spec = setting->write[i];
        const auto value = typedValue(spec, args[i + first]);
        // Both limits are themselves allowed. An integer setting refuses 2.5, since trunc gives 2,
        // but takes 2.0.
        if (!value || *value < spec.lo || *value > spec.hi ||
            (spec.integer && std::trunc(*value) != *value))
            return context.usageError(std::string("bad value for ") + spec.name + ": " +
                                      args[i + first]);
        values.push_back(*value);
    }

    protocol::TKT7200Adv* device = context.controller();
    if (!device) return kExitFailed;
    const bool ok = setting->set(*device, *ch, values);
    // Printed before the failure is handled, so a failed write gives the JSON object and the
    // message on standard error.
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
    {"set",
     "set KEY [CH] VALUES...  write a setting (see get); values in K, V, s; "
     "unit k|c, boot-screen both|ch1|ch2|info",
     runSet}};

} // namespace
} // namespace kt::cli
