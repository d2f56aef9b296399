/*
 * Turns the status bytes of a telemetry record into state texts and returns a log line when a text
 * changes. Presence is kept per channel, texts per list and channel. SetPresentNow has to take a
 * record before Update gets it, because Update goes by the stored flags and reads only status and
 * setpoint from the record.
 */
#include "monitor/channel_state.h"

#include "common/number_format.h"
#include "common/temperature_unit.h"
#include "protocol/device_status.h"

namespace kt::monitor {
namespace {

constexpr std::uint8_t kFirstHiddenStatus = 160; // mode 5 and above
constexpr const char* kLineMarker = "//";

// The offset does two jobs: it shifts the setpoint from kelvin and selects the unit symbol.
std::string setpointText(float setpointK, double offset) {
    return "(setpoint " + common::FormatFixed(setpointK + offset, 2) + " " +
           common::UnitSymbol(offset) + ")";
}

} // namespace

std::optional<std::string> StateText(std::uint8_t status, float setpointK,
                                     double temperatureOffset) {
    if (status >= kFirstHiddenStatus) return std::nullopt;
    std::string text = (status & protocol::kChRunPrg) ? "[PRG] " : "";
    switch (status >> protocol::kChModeShift) {
    case protocol::kModeIdle:
        return text + "idle";
    case protocol::kModeProgram:
        return text + "program";
    case protocol::kModeTRegulation:
        return text + "T-regulation, " + setpointText(setpointK, temperatureOffset);
    case protocol::kModePid:
        return text + "PID, " + setpointText(setpointK, temperatureOffset);
    // Modes 5 and above have returned already, so this takes only a lower mode without its own
    // case.
    default:
        return text + "constant voltage";
    }
}

void ChannelStateLog::SetAcceptedPresence(int channel, bool present) {
    accepted_[channel] = present;
}

// Clears lastShown as well, so the next Update logs a state again even if it is unchanged;
// presence flags and absence counts stay.
void ChannelStateLog::ResetTexts() {
    for (auto& list : lists_)
        for (Shown& shown : list)
            shown = Shown{};
}

void ChannelStateLog::SetPresentNow(const protocol::TelemetryRecord& record) {
    presentNow_[0] = (record.status1 & protocol::kChPresent) != 0;
    presentNow_[1] = (record.status2 & protocol::kChPresent) != 0;
}

std::optional<std::string> ChannelStateLog::Update(int channel, int list,
                                                   const protocol::TelemetryRecord& record,
                                                   double temperatureOffset,
                                                   const std::string& clockText) {
    Shown& shown = lists_[list][channel];
    if (presentNow_[channel]) {
        absence_[channel] = 0;
        const std::uint8_t status = channel == 0 ? record.status1 : record.status2;
        const float setpoint = channel == 0 ? record.setpoint1 : record.setpoint2;
        if (auto text = StateText(status, setpoint, temperatureOffset)) {
            shown.text = *text;
            if ((status >> protocol::kChModeShift) == protocol::kModeProgram)
                shown.marker = kLineMarker;
        }
    } else {
        if (accepted_[channel]) {
            // Misses 1 to 10 return here with the shown text untouched; the 11th falls through to
            // "NO PRESENT". A channel not accepted skips the wait.
            if (++absence_[channel] < kAbsenceUpdates) return std::nullopt;
            accepted_[channel] = false;
        }
        shown.marker = kLineMarker;
        shown.text = "NO PRESENT";
    }
    std::optional<std::string> line;
    // Only the text is compared, so a new clock time alone adds no line.
    if (shown.text != shown.lastShown) line = shown.marker + clockText + shown.text;
    shown.lastShown = shown.text;
    return line;
}

} // namespace kt::monitor
