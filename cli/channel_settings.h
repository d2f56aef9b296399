#pragma once
// The per-channel settings that `get` and `set` reach, described once: the values each
// one reads and writes, with their units and ranges, and the controller calls behind them.

#include "protocol/kt7200_adv.h"

#include <functional>
#include <string>
#include <vector>

namespace kt::cli {

struct SettingValue {
    const char* name; // the key in JSON output
    const char* unit; // "" when none
    bool integer;
    double lo, hi; // accepted range for `set`
};

struct ChannelSetting {
    const char* key;
    std::vector<SettingValue> read;  // what `get` prints
    std::vector<SettingValue> write; // what `set` takes, in order
    std::function<bool(protocol::TKT7200Adv&, std::uint8_t ch, std::vector<double>& out)> get;
    std::function<bool(protocol::TKT7200Adv&, std::uint8_t ch, const std::vector<double>& in)> set;
};

const std::vector<ChannelSetting>& ChannelSettings();
const ChannelSetting* FindChannelSetting(const std::string& key);
std::string ChannelSettingKeys(); // "setpoint, criterion, ..."

} // namespace kt::cli
