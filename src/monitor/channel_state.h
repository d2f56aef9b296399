#pragma once
// The regulation state of each channel as the monitor's two state lists show it: a text
// per list and channel derived from the telemetry's status bytes, logged as a new line
// only when it changes. A channel that was present must be missing from eleven updates in
// a row before it is shown as "NO PRESENT", so a single odd record does not flap the list.

#include "protocol/telemetry.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kt::monitor {

// The text of a present channel's status byte `status` with its setpoint [K], or nothing
// for a byte of 160 or more (modes 5..7), which leaves the shown text as it is.
std::optional<std::string> StateText(std::uint8_t status, float setpointK,
                                     double temperatureOffset);

// Updates in a row a channel that was present may be missing before it counts as absent.
constexpr int kAbsenceUpdates = 11;

class ChannelStateLog {
public:
    // Whether the channel (0 or 1) is taken as present; from the device status at opening.
    void SetAcceptedPresence(int channel, bool present);
    bool AcceptedPresence(int channel) const { return accepted_[channel]; }
    // Start clears the texts and the markers of both lists.
    void ResetTexts();
    // Takes the present-now flags from the record's status bytes.
    void SetPresentNow(const protocol::TelemetryRecord& record);
    bool PresentNow(int channel) const { return presentNow_[channel]; }

    // Derives the text of `channel` for `list` (0 or 1) and returns the line to add to the
    // list ("//" marker, `clockText` "hh:mm:ss ", text) when the text changed.
    std::optional<std::string> Update(int channel, int list,
                                      const protocol::TelemetryRecord& record,
                                      double temperatureOffset, const std::string& clockText);
    const std::string& Text(int list, int channel) const { return lists_[list][channel].text; }

private:
    struct Shown {
        std::string text;
        std::string lastShown;
        std::string marker;
    };
    bool presentNow_[2] = {false, false};
    bool accepted_[2] = {false, false};
    int absence_[2] = {0, 0};
    Shown lists_[2][2];
};

} // namespace kt::monitor
