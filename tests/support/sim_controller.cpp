#include "sim_controller.h"

#include "serial/serial_port.h"

#include <stdexcept>

namespace kt::testing {

SimConnection::SimConnection(sim::SimOptions options, sim::FaultOptions faults,
                             std::uint32_t baud)
    : server(options, faults) {
    HANDLE handle = OpenCOM(server.commandPortPath().c_str(), baud, nullptr, nullptr);
    if (!handle) throw std::runtime_error("cannot open the virtual controller's port");
    protocol::PortSlot slot;
    slot.baudRate = baud;
    slot.handle = handle;
    slot.open = true;
    slot.addressed = options.address != 0;
    device.SetPortSlots(&slot, nullptr);
    device.SetAddress(options.address, options.advAddress);
}

SimConnection::~SimConnection() { device.CloseAllPorts(); }

} // namespace kt::testing
