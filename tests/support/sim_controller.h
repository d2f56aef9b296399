#pragma once
// A virtual controller on real pseudo-terminals and a controller object connected to its
// command port, the way the program connects: OpenPortSlot, then slot 0 and the address.

#include "protocol/kt7200_adv.h"
#include "sim/sim_server.h"

#include <memory>

namespace kt::testing {

struct SimConnection {
    explicit SimConnection(sim::SimOptions options = {}, sim::FaultOptions faults = {},
                           std::uint32_t baud = 0); // 0: the controller's own speed
    ~SimConnection();

    sim::SimServer server;
    protocol::TKT7200Adv device;
};

} // namespace kt::testing
