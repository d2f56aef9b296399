/*
 * Runs one settings-table entry for channel 1 and then channel 2 and gathers the results. The key
 * is looked up once, each channel then goes through that entry's get or set, and addFailure
 * records a failed one both in the joint text and under its channel.
 */
#include "settings/channel_pair.h"

#include "protocol/exchange_failure.h"

#include <stdexcept>

namespace kt::settings {
namespace {

const ChannelSetting& settingOf(const std::string& key) {
    const ChannelSetting* setting = FindChannelSetting(key);
    // An unknown key is a mistake in the calling code, so it throws instead of being reported as a
    // channel failure.
    if (!setting) throw std::logic_error("no channel setting " + key);
    return *setting;
}

void addFailure(ChannelPairOutcome& outcome, std::uint8_t ch, std::string line) {
    if (!outcome.failure.empty()) outcome.failure += "\n";
    outcome.failure += line;
    outcome.why[ch] = std::move(line);
}

} // namespace

ChannelPairOutcome ReadChannelPair(protocol::TKT7200Adv& device, const std::string& key,
                                   ChannelPairValues& values) {
    const ChannelSetting& setting = settingOf(key);
    ChannelPairOutcome outcome;
    for (std::uint8_t ch = 0; ch < 2; ++ch) {
        // The table's getters fill their output even when they fail, so values is touched only
        // after success.
        std::vector<double> read;
        outcome.ok[ch] = setting.get(device, ch, read);
        if (outcome.ok[ch])
            values[ch] = read;
        else
            addFailure(outcome, ch, protocol::ChannelFailureText(ch, "reading", device));
    }
    return outcome;
}

ChannelPairOutcome WriteChannelPair(protocol::TKT7200Adv& device, const std::string& key,
                                    const ChannelPairValues& values, bool stopAtFailure) {
    const ChannelSetting& setting = settingOf(key);
    ChannelPairOutcome outcome;
    for (std::uint8_t ch = 0; ch < 2; ++ch) {
        if (values[ch].empty()) continue;
        outcome.sent[ch] = true;
        outcome.ok[ch] = setting.set(device, ch, values[ch]);
        if (outcome.ok[ch]) continue;
        addFailure(outcome, ch, protocol::ChannelFailureText(ch, "writing", device));
        if (stopAtFailure) break;
    }
    return outcome;
}

} // namespace kt::settings
