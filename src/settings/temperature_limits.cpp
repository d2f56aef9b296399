#include "settings/temperature_limits.h"

#include <cmath>

namespace kt::settings {

std::string TemperatureLimitsDescription(double temperatureOffset) {
    std::string text = "<b>Description</b><br>"
                       "-\tStore values of maximal and minimal temperature. Breaking these "
                       "limitations causes correspondent signal and switching "
                       "off the PID-Controller – conditions of emergency.<br><b>Examples:</b><br>";
    if (temperatureOffset == 0)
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
    return {values.at(0) + temperatureOffset, values.at(1) + temperatureOffset, values.at(2)};
}

std::vector<double> LimitFieldsToKelvin(const LimitFields& fields, double temperatureOffset) {
    return {fields.minimum - temperatureOffset, fields.maximum - temperatureOffset,
            std::trunc(fields.time)};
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
    if (saved) return kLimitsSaved;
    return failure;
}

LimitsApplyResult ApplyTemperatureLimits(protocol::TKT7200Adv& device,
                                         const std::array<LimitFields, 2>& fields,
                                         double temperatureOffset) {
    const ChannelPairValues written = {LimitFieldsToKelvin(fields[0], temperatureOffset),
                                       LimitFieldsToKelvin(fields[1], temperatureOffset)};
    const ChannelPairOutcome write = WriteChannelPair(device, "limits", written);
    ChannelPairValues readBack = {std::vector<double>{-1.0, -1.0, 0},
                                  std::vector<double>{-1.0, -1.0, 0}};
    const ChannelPairOutcome read = ReadChannelPair(device, "limits", readBack);

    LimitsApplyResult result;
    result.failure = write.failure;
    if (!read.failure.empty())
        result.failure += (result.failure.empty() ? "" : "\n") + read.failure;
    result.saved = write.AllOk() && read.AllOk() && LimitsMatch(written[0], readBack[0]) &&
                   LimitsMatch(written[1], readBack[1]);
    return result;
}

} // namespace kt::settings
