#pragma once
// Restarting the controller: the reset command, then waiting for the controller to answer
// again (a restarting controller is silent for a moment), then identifying it anew, since
// what it reports may have changed with the restart.

#include "protocol/kt7200_adv.h"

#include <chrono>
#include <functional>
#include <string>

namespace kt::connection {

struct ResetResult {
    bool answered = false;                // the controller answered again within the limit
    bool identified = false;              // and identification succeeded
    bool lost = false;                    // the port hung up: the controller is gone
    std::chrono::milliseconds silence{0}; // from the reset until the first answer
    std::string message;                  // what to tell the user
};

// `waitLimit` bounds the wait for the first answer; `pause` is the time between probes.
// A port that hangs up ends the wait at once: nothing on it can answer again.
ResetResult ResetAndIdentify(protocol::TKT7200Adv& device, protocol::BusStatus& bus,
                             protocol::ChannelStatus& ch1, protocol::ChannelStatus& ch2,
                             std::chrono::milliseconds waitLimit = std::chrono::seconds(15),
                             std::chrono::milliseconds pause = std::chrono::milliseconds(200));

} // namespace kt::connection
