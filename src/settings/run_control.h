#pragma once
// The checks and texts of the monitor's run menu and of its close query: values typed for
// a regulation mode are checked against the controller's own limits before anything is
// sent, and closing the window while a channel regulates asks whether to stop it.

#include "settings/main_window_status.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kt::settings {

// Attempts of a mode change the user asks for: the run menu, the close query, kt7200 run.
constexpr int kRunAttempts = 2;
constexpr int kLastProgram = 15;

// A checked input: the value to send, or the message that explains the refusal.
struct RunInput {
    std::optional<double> value; // program number, setpoint [K] or [V]
    std::string message;
};

RunInput CheckProgramNumber(std::string_view text);
// `text` in the display unit; the value comes back in kelvin.
RunInput CheckSetpoint(std::string_view text, float tminK, float tmaxK, double temperatureOffset);
// Between -`vmax` and `vmax` [V].
RunInput CheckVoltage(std::string_view text, float vmax);

// "Input setpoint [K]"
std::string SetpointPrompt(double temperatureOffset);
// "Input new value [V] between -8 and 8"
std::string TRegulationVoltagePrompt(float vmax);
// "Input setpoint [V] between -8 and 8"
std::string ConstantVoltagePrompt(float vmax);
// "Voltage = 3.00 V"
std::string TRegulationVoltageCaption(float volts);
// Firmware before 334 takes the T-regulation voltage without a sign.
float TRegulationVoltageToSend(float volts, std::uint16_t firmware);
// "Only setpoint change" needs firmware above 332.
bool CanChangeSetpointOnly(std::uint16_t firmware);

// The close query's lines, one per regulating present channel, from a freshly read status
// (its setpoints included); empty when no channel regulates.
std::string RegulatingChannelLines(const settings::MainWindowStatus& status,
                                   double temperatureOffset);
// The question around those lines.
std::string TerminateRegulationQuestion(const std::string& lines);

} // namespace kt::settings
