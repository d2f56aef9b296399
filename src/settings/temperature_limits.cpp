/*
 * Converts temperature limits between display fields and kelvin, writes them per channel and
 * judges the result by reading them back. ApplyTemperatureLimits fills a LimitsApplyResult, and
 * its Text() turns that into the message for the user. Values travel as minimum, maximum, time in
 * that order, and the offset applies to the first two only.
 */
#include "settings/temperature_limits.h"

#include "common/temperature_unit.h"

#include <cmath>

namespace kt::settings {

std::string TemperatureLimitsDescription(double temperatureOffset) {
    std::string text = "<b>Description</b><br>"
                       "-\tStore values of maximal and minimal temperature. Breaking these "
                       "limitations causes correspondent signal and switching "
                       "off the PID-Controller – conditions of emergency.<br><b>Examples:</b><br>";
    if (common::IsKelvin(temperatureOffset))
        text += "<IND x=\"25\">If fl1=223.0, fl2=363.0, d=10 then:<br>"
                "The signal of the temperature limits breaking appears 10 s after temperature "
                "drop below 223 K, or 10 s after temperature rise above 363 K";
    else
        text += "<IND x=\"25\">If fl1=-50.0, fl2=90.0, d=10 then:<br>"
                "The signal of the temperature limits breaking appears 10 s after temperature "
                "drop below -50 °C , or 10 s after temperature rise above 90 °C";
    return text;
}

LimitFields LimitFieldsFromKelvin(const std::vector<double>& values, double temperatureOffset) {
    // at() throws std::out_of_range when fewer than three values come in, so the caller must pass
    // a complete set.
    return {common::KelvinToDisplay(values.at(0), temperatureOffset),
            common::KelvinToDisplay(values.at(1), temperatureOffset), values.at(2)};
}

std::vector<double> LimitFieldsToKelvin(const LimitFields& fields, double temperatureOffset) {
    // The time loses its fraction toward zero, 10.9 becoming 10. LimitsMatch compares it exactly,
    // so it has to be whole before it is written.
    return {common::DisplayToKelvin(fields.minimum, temperatureOffset),
            common::DisplayToKelvin(fields.maximum, temperatureOffset), std::trunc(fields.time)};
}

bool LimitsMatch(const std::vector<double>& written, const std::vector<double>& readBack) {
    // A float on the wire holds 363.15 only to about 1e-5 K; the tolerance covers that and
    // a hair more, not a real difference.
    return written.size() == 3 && readBack.size() == 3 &&
           std::fabs(readBack[0] - written[0]) <= kLimitReadBackToleranceK + 1e-5 &&
           std::fabs(readBack[1] - written[1]) <= kLimitReadBackToleranceK + 1e-5 &&
           readBack[2] == written[2];
}

std::string LimitsApplyResult::Text() const {
    if (saved && sent[0] && sent[1]) return kLimitsSaved;
    // One channel had nothing to send: the line names the one saved, never both.
    if (saved)
        return "Channel #" + std::to_string(sent[0] ? 1 : 2) +
               ": the values have been saved into the controller and read back.";
    std::string text = failure;
    for (int ch = 0; ch < 2; ++ch)
        if (differs[ch])
            text += (text.empty() ? "" : "\n") + std::string("Channel #") + std::to_string(ch + 1) +
                    ": the controller holds other values than were written (shown above)";
    return text;
}

LimitsApplyResult ApplyTemperatureLimits(protocol::TKT7200Adv& device, const LimitChannels& fields,
                                         double temperatureOffset) {
    ChannelPairValues written;
    // A channel without fields gets no values here.
    for (int ch = 0; ch < 2; ++ch)
        if (fields[ch]) written[ch] = LimitFieldsToKelvin(*fields[ch], temperatureOffset);
    const ChannelPairOutcome write = WriteChannelPair(device, "limits", written);
    LimitsApplyResult result;
    // The read comes after the write, so it shows what the controller now holds.
    const ChannelPairOutcome read = ReadChannelPair(device, "limits", result.readBack);
    result.failure = write.failure;
    if (!read.failure.empty())
        result.failure += (result.failure.empty() ? "" : "\n") + read.failure;
    result.sent = write.sent;
    result.written = write.ok;
    result.readOk = read.ok;
    // Starts true if anything was sent, and the loop can only take it back. With nothing sent it
    // stays false, so an empty request is not reported as saved.
    result.saved = write.sent[0] || write.sent[1];
    for (int ch = 0; ch < 2; ++ch) {
        if (!write.sent[ch]) continue;
        // A difference is judged only when both exchanges succeeded; otherwise the failure text
        // speaks for the channel. A written maximum of 363.15 read back as 360 sets differs and
        // clears saved.
        result.differs[ch] =
            write.ok[ch] && read.ok[ch] && !LimitsMatch(written[ch], result.readBack[ch]);
        result.saved = result.saved && write.ok[ch] && read.ok[ch] && !result.differs[ch];
    }
    return result;
}

} // namespace kt::settings
