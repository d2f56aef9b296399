#pragma once
// The controller object connected to a ScriptedLine, for byte-exact request and reply tests.

#include "protocol/kt7200_adv.h"
#include "scripted_peer.h"

#include <stdexcept>

namespace kt::testing {

struct ScriptedDevice {
    explicit ScriptedDevice(Responder responder, std::uint8_t address = 0,
                            std::uint32_t advAddress = protocol::kDefaultAdvAddress)
        : peer(std::move(responder)) {
        protocol::PortSlot slot = protocol::OpenPortSlot(peer.portPath(), 115200, false);
        if (!slot.handle) throw std::runtime_error("cannot open the scripted peer's port");
        device.SetPortSlots(&slot, nullptr);
        device.SetAddress(address, advAddress);
    }

    ScriptedLine peer;
    protocol::TKT7200Adv device;
};

} // namespace kt::testing
