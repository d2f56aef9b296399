/*
 * Turns level changes on the board's inputs into program starts and derives the relay from the
 * output setting and the channels, all within the DeviceState passed in.
 */
#include "kt7207_board.h"

#include "protocol/device_status.h"
#include "protocol/kt7200_adv.h"
#include "regulation.h"

namespace kt::sim {

void SetBoardInput(DeviceState& d, unsigned line, bool high) {
    if (!d.kt7207Present || line > 1 || d.inputLevel[line] == high) return;
    d.inputLevel[line] = high;
    // The new level is kept even when the line is no input, so later edges are judged against it.
    const std::uint8_t notInput =
        line == 0 ? protocol::kKt7207Line1NotInput : protocol::kKt7207Line2NotInput;
    if (d.kt7207Register & notInput) return;
    const std::uint8_t programs = d.inputPrograms[line];
    // With 0x52 a rising edge starts program 5, a falling one program 2.
    const int program = high ? programs >> 4 : programs & 0x0F;
    // A program not marked valid is refused, as by the start command.
    StartMode(d.channels[line], d.parameters, protocol::kModeProgram, float(program));
}

void UpdateBoardRelay(DeviceState& d) {
    bool settled = false;
    for (const ChannelState& ch : d.channels)
        settled = settled || (ch.present && ch.inRange);
    d.relayClosed = d.kt7207Present && d.digitalOutput == 1 && settled;
}

} // namespace kt::sim
