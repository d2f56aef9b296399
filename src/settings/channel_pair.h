#pragma once
// One entry of the settings table for both channels at once, as the settings pages read and
// write it: channel 1 first, then channel 2, each failure named with its channel and why.

#include "settings/channel_settings.h"

#include <array>
#include <string>
#include <vector>

namespace kt::settings {

using ChannelPairValues = std::array<std::vector<double>, 2>;

struct ChannelPairOutcome {
    std::array<bool, 2> ok{};
    std::array<bool, 2> sent{};     // a write: whether the channel was tried at all
    std::string failure;            // one line per failed channel; empty when both succeeded
    std::array<std::string, 2> why; // that line of each failed channel
    bool AllOk() const { return ok[0] && ok[1]; }
};

// Reads `key` of both channels into `values`; a channel whose read fails keeps what
// `values` held.
ChannelPairOutcome ReadChannelPair(protocol::TKT7200Adv& device, const std::string& key,
                                   ChannelPairValues& values);
// Writes `key` to channel 1, then channel 2; after a failure on channel 1 channel 2 is not
// tried when `stopAtFailure`. A channel whose values are empty has nothing to send and is left
// alone (not ok, not sent, no failure line).
ChannelPairOutcome WriteChannelPair(protocol::TKT7200Adv& device, const std::string& key,
                                    const ChannelPairValues& values, bool stopAtFailure = false);

} // namespace kt::settings
