/*
 * Converts one channel's auto-start fields to the three-number record and back, and checks the
 * field its mode uses. Records hold kelvin while the fields hold the shown unit, so the offset is
 * subtracted on the way out and added on the way in; callers must use the same offset for both
 * directions and for the check. The last functions pack and unpack the general options byte.
 */
#include "settings/auto_start.h"

#include "common/number_format.h"
#include "protocol/device_status.h"
#include "settings/run_control.h"

#include <cmath>

namespace kt::settings {

using namespace protocol;

// With an offset of -273.15 a shown 25 is stored as 298.15. A mode not listed here is written as
// idle.
std::vector<double> AutoStartRecord(const AutoStartFields& fields, double temperatureOffset) {
    switch (fields.mode) {
    case kModeProgram:
        return {double(kModeProgram), double(fields.program), double(fields.delay)};
    case kModeTRegulation:
        return {double(kModeTRegulation), fields.tRegulation - temperatureOffset, 0};
    case kModePid:
        return {double(kModePid), fields.pid - temperatureOffset, 0};
    case kModeConstantVoltage:
        return {double(kModeConstantVoltage), fields.volts, 0};
    default:
        return {double(kModeIdle), 0, 0};
    }
}

void ShowAutoStartRecord(const std::vector<double>& record, double temperatureOffset,
                         AutoStartFields& fields) {
    // at() throws std::out_of_range on a record of fewer than two numbers, even for idle; the
    // third is read in program mode only.
    fields.mode = int(record.at(0));
    const double value = record.at(1);
    switch (fields.mode) {
    case kModeProgram:
        fields.program = int(std::trunc(value));
        fields.delay = int(record.at(2));
        break;
    case kModeTRegulation:
        fields.tRegulation = value + temperatureOffset;
        break;
    case kModePid:
        fields.pid = value + temperatureOffset;
        break;
    case kModeConstantVoltage:
        fields.volts = value;
        break;
    default:
        break;
    }
}

std::string CheckAutoStartFields(const AutoStartFields& fields, const AutoStartBounds& bounds,
                                 double temperatureOffset) {
    // The run menu's checks, so that both places accept and refuse the same values.
    const auto text = [](double value) { return common::FormatGeneral(value); };
    switch (fields.mode) {
    case kModeProgram:
        return settings::CheckProgramNumber(std::to_string(fields.program)).message;
    case kModeTRegulation:
        return settings::CheckSetpoint(text(fields.tRegulation), bounds.tminK, bounds.tmaxK,
                                       temperatureOffset)
            .message;
    case kModePid:
        return settings::CheckSetpoint(text(fields.pid), bounds.tminK, bounds.tmaxK,
                                       temperatureOffset)
            .message;
    case kModeConstantVoltage:
        return settings::CheckVoltage(text(fields.volts), bounds.vmax).message;
    default:
        return {};
    }
}

// Unit 1 and screen 2 give 0x12. A screen above 15 would spill into the unit's nibble.
std::uint8_t GeneralOptionsByte(int screen, int unit) {
    return static_cast<std::uint8_t>(unit * 16 + screen);
}

int BootScreenOf(std::uint8_t options) {
    return options & 0x0F;
}

int UnitOf(std::uint8_t options) {
    return options >> 4;
}

} // namespace kt::settings
