#pragma once
// The per-channel settings of the controller, and its two general options, described once: the
// values each one reads and writes, with their units and ranges, and the controller calls behind
// them. The tool's `get` and `set` and the settings pages share the table.

#include "protocol/kt7200_adv.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kt::settings {

struct ValueRange {
    double lo, hi;
};

struct SettingValue {
    const char* name; // the key in the tool's JSON output
    const char* unit; // "" when none
    bool integer;
    double lo, hi; // accepted range for a write
    // Names the tool takes and shows for the values lo, lo + 1, ... ("k", "c"); none: a number.
    std::vector<const char*> choices = {};
    // What a settings page's field offers where that differs from the range above: a bound a
    // person may sensibly type, or a wider one whose refusal the controller names itself.
    std::optional<ValueRange> field = std::nullopt;

    ValueRange FieldRange() const { return field.value_or(ValueRange{lo, hi}); }
};

struct ChannelSetting {
    const char* key;
    std::vector<SettingValue> read;  // what a read returns
    std::vector<SettingValue> write; // what a write takes, in order
    std::function<bool(protocol::TKT7200Adv&, std::uint8_t ch, std::vector<double>& out)> get;
    std::function<bool(protocol::TKT7200Adv&, std::uint8_t ch, const std::vector<double>& in)> set;
    // False for the controller's general options, which belong to no channel (ch is ignored).
    bool perChannel = true;
    // A value whose meaning follows another ("value" by "mode"): each meaning, for the fields
    // that show one of them.
    std::vector<SettingValue> meanings = {};
};

const std::vector<ChannelSetting>& ChannelSettings();
const ChannelSetting* FindChannelSetting(const std::string& key);
// The value `name` of the setting `key`, as written (or else as read, or one of its meanings);
// null when none.
const SettingValue* FindSettingValue(const std::string& key, const std::string& name);
std::string ChannelSettingKeys(); // "setpoint, criterion, ..."

} // namespace kt::settings
