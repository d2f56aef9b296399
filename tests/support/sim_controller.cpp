/*
 * Opens the virtual controller's command port and hands it to the device, at the speed of the
 * controller's own baud code when the caller gives 0.
 */
#include "sim_controller.h"

#include "protocol/baud_code.h"

#include <stdexcept>

namespace kt::testing {

SimConnection::SimConnection(sim::SimOptions options, sim::FaultOptions faults, std::uint32_t baud)
    : server(options, faults) {
    if (baud == 0) baud = protocol::BaudRateOfCode(options.baudCode);
    protocol::PortSlot slot =
        protocol::OpenPortSlot(server.commandPortPath(), baud, options.address != 0);
    // The destructor does not run after this throw, but the members already built are destroyed.
    if (!slot.handle) throw std::runtime_error("cannot open the virtual controller's port");
    device.SetPortSlots(&slot, nullptr);
    device.SetAddress(options.address, options.advAddress);
}

SimConnection::~SimConnection() {
    device.CloseAllPorts();
}

} // namespace kt::testing
