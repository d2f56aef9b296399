#pragma once
// The auto-start page's logic: a channel's mode and the field of that mode, to and from the
// auto-start record {mode, value, delay [s]}; the checks of the typed values against the
// channel's limits; the general options byte (boot screen and unit).

#include <cstdint>
#include <string>
#include <vector>

namespace kt::settings {

// One channel's fields; temperatures in the display unit they are shown in.
struct AutoStartFields {
    int mode = 0;    // 0 idle, 1 program, 2 T-regulation, 3 PID, 4 constant voltage
    int program = 0; // 0..15
    int delay = 0;   // [s] 0..255, program mode only
    double tRegulation = 0;
    double pid = 0;
    double volts = 0; // [V]
};

// What a channel's values may be: its temperature limits and voltage limit.
struct AutoStartBounds {
    float tminK = 0;
    float tmaxK = 0;
    float vmax = 0; // [V]
};

// The record to write; value and delay are 0 where the mode has none.
std::vector<double> AutoStartRecord(const AutoStartFields& fields, double temperatureOffset);
// Sets the mode and the mode's field from a record read; the other fields stay.
void ShowAutoStartRecord(const std::vector<double>& record, double temperatureOffset,
                         AutoStartFields& fields);
// Empty when the selected mode's value may be sent, else the text of the "Input ERROR!" box.
std::string CheckAutoStartFields(const AutoStartFields& fields, const AutoStartBounds& bounds,
                                 double temperatureOffset);

// The general options as the controller holds them before it answers: screen "Channel 1 & 2"
// and no valid unit.
constexpr std::uint8_t kGeneralOptionsUnread = 0x30;
constexpr int kBootScreens = 4; // "Channel 1 & 2", "Channel 1", "Channel 2", "Device Info"
constexpr int kUnits = 2;       // kelvin, degrees Celsius

// Whether a controller of this firmware has the general options at all: older ones answer
// their command with "Unknown command".
constexpr bool HasGeneralOptions(unsigned firmwareVersion) {
    return firmwareVersion >= 340;
}

std::uint8_t GeneralOptionsByte(int screen, int unit);
int BootScreenOf(std::uint8_t options);
int UnitOf(std::uint8_t options);

} // namespace kt::settings
