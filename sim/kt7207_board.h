#pragma once
// The KT7207 board's two digital inputs and its relay. An edge on an input line that is a
// digital input starts the program configured for that edge on the line's channel; the
// relay is closed while the output is enabled and a channel's temperature has settled
// (the in-range signal of the signal criterion).

#include "device_state.h"

namespace kt::sim {

// Sets input `line` (0 or 1) to `high`; a change is an edge. Call under the state lock.
void SetBoardInput(DeviceState& d, unsigned line, bool high);

// Recomputes the relay from the output setting and the channels' in-range signals.
void UpdateBoardRelay(DeviceState& d);

} // namespace kt::sim
