/*
 * Checks text typed for a run against given limits, and words the prompts, refusals and close
 * query around it. The Check functions return either a value to send or a message, so a caller
 * tests the optional value first. Temperatures are kept in kelvin and an offset is added for
 * display, so the same offset must serve the prompt, the check and the listing.
 */
#include "settings/run_control.h"

#include "common/number_format.h"
#include "common/temperature_unit.h"
#include "common/typed_number.h"

#include <algorithm>
#include <cmath>

namespace kt::settings {
namespace {

using common::FormatFixed;
using common::FormatUpToTwoDecimals;
using common::ParseTypedInteger;
using common::ParseTypedNumber;

constexpr const char* kProgramMessage =
    "You entered an invalid value. Enter an integer value from 0 to 15.";

std::string temperatureMessage(float tminK, float tmaxK, double offset) {
    const std::string unit = common::BracketedUnit(offset);
    return "You entered an invalid value. \nEnter value between " +
           FormatUpToTwoDecimals(tminK + offset) + unit + " and " +
           FormatUpToTwoDecimals(tmaxK + offset) + unit +
           ".\nOr change the temperature limits on the corresponding tab.";
}

std::string voltageMessage(float vmax) {
    return "You entered an invalid value. \nEnter value between " + FormatUpToTwoDecimals(-vmax) +
           " [V] and " + FormatUpToTwoDecimals(vmax) +
           " [V].\nOr change the voltage limits on the corresponding tab.";
}

std::string voltageRange(float vmax) {
    return FormatUpToTwoDecimals(-vmax) + " and " + FormatUpToTwoDecimals(vmax);
}

// Limits are compared as the user sees them, so a typed bound is always accepted.
bool within(double value, double low, double high) {
    // The tolerance grows with the larger limit but is never below 1e-6. For limits of -50 and 90
    // it is 0.00009, which covers the float rounding of a stored 363.15 K (at most about
    // 0.000015), so a typed 90 passes. NaN fails both comparisons and is refused.
    const double tolerance = 1e-6 * std::max({1.0, std::fabs(low), std::fabs(high)});
    return value >= low - tolerance && value <= high + tolerance;
}

std::string stateOf(const protocol::ChannelStatus& channel, float tset, double offset) {
    const std::string setpoint =
        "(setpoint " + FormatFixed(tset + offset, 2) + " " + common::UnitSymbol(offset) + ")";
    // Only the two modes that hold a temperature show the setpoint. A mode number not listed here
    // is still shown, as "mode 9" for example, rather than hidden from the user.
    switch (channel.Mode) {
    case protocol::kModeIdle:
        return "idle";
    case protocol::kModeProgram:
        return "program";
    case protocol::kModeTRegulation:
        return "T-regulation, " + setpoint;
    case protocol::kModePid:
        return "PID, " + setpoint;
    case protocol::kModeConstantVoltage:
        return "constant voltage";
    default:
        return "mode " + std::to_string(channel.Mode);
    }
}

} // namespace

RunInput CheckProgramNumber(std::string_view text) {
    const auto number = ParseTypedInteger(text);
    // The test for a missing number comes first, since the optional may not be dereferenced when
    // parsing failed.
    if (!number || *number < 0 || *number > kLastProgram) return {std::nullopt, kProgramMessage};
    return {double(*number), {}};
}

RunInput CheckSetpoint(std::string_view text, float tminK, float tmaxK, double temperatureOffset) {
    const auto typed = ParseTypedNumber(text);
    if (!typed ||
        !within(*typed, double(tminK) + temperatureOffset, double(tmaxK) + temperatureOffset))
        return {std::nullopt, temperatureMessage(tminK, tmaxK, temperatureOffset)};
    // Taking the offset away undoes the display conversion: 25 typed with an offset of -273.15
    // becomes 298.15 K. The value is not clamped to the limits.
    return {*typed - temperatureOffset, {}};
}

RunInput CheckVoltage(std::string_view text, float vmax) {
    const auto typed = ParseTypedNumber(text);
    if (!typed || !within(*typed, -double(vmax), double(vmax)))
        return {std::nullopt, voltageMessage(vmax)};
    return {*typed, {}};
}

std::string SetpointPrompt(double temperatureOffset) {
    return "Input setpoint " + common::BracketedUnit(temperatureOffset);
}

std::string TRegulationVoltagePrompt(float vmax) {
    return "Input new value [V] between " + voltageRange(vmax);
}

std::string ConstantVoltagePrompt(float vmax) {
    return "Input setpoint [V] between " + voltageRange(vmax);
}

std::string TRegulationVoltageCaption(float volts) {
    return "Voltage = " + FormatFixed(volts, 2) + " V";
}

float TRegulationVoltageToSend(float volts, std::uint16_t firmware) {
    // At firmware 333 a voltage of -3 is sent as 3; from 334 on it stays -3.
    return firmware < 334 ? std::fabs(volts) : volts;
}

bool CanChangeSetpointOnly(std::uint16_t firmware) {
    // 333 is the first version that qualifies, one earlier than the signed voltage above.
    return firmware > 332;
}

std::string RegulatingChannelLines(const settings::MainWindowStatus& status,
                                   double temperatureOffset) {
    std::string lines;
    for (int i = 0; i < 2; ++i) {
        const protocol::ChannelStatus& channel = status.channel[i];
        // A channel in idle mode is still listed while RunPRG is set, so a program in progress
        // also prompts the question. An absent channel is skipped whatever its mode says.
        if (!channel.ChlPresent || (channel.Mode == protocol::kModeIdle && !channel.RunPRG))
            continue;
        lines += "Channel " + std::to_string(i + 1) + ": " + (channel.RunPRG ? " [PRG] " : "") +
                 stateOf(channel, status.lastTSet[i], temperatureOffset) + "\n";
    }
    return lines;
}

std::string TerminateRegulationQuestion(const std::string& lines) {
    // Each line already ends in a newline, so the closing question starts on a row of its own.
    return "Device is running in regulation mode.\n" + lines + "Terminate regulation?";
}

} // namespace kt::settings
