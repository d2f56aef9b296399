// The connection tools of the port list's grid menu: the controller's RS-485 address on the
// current port, and connecting to a controller that a walk of the line found.

#include "connection/connection_model.h"

namespace kt::connection {

// Works on the row's open handle when there is one; otherwise a port is opened for this call alone
// and held by opened until it returns. Firmware and DevAddress change only after an answer, so a
// failed probe leaves the row as it was.
bool ConnectionModel::ProbePortAddress(std::uint8_t address, std::uint16_t advAddress,
                                       std::uint32_t serialBaud) {
    connection::PortRow* row = table_.currentRow();
    if (!row) return false;
    serial::OwnedPort opened;
    HANDLE port = row->Handle;
    if (!port) {
        opened = openLikeOpen(*row, serialBaud, serialBaud);
        port = opened.get();
    }
    if (!port) return false;
    const auto answer =
        connection::ProbeAddress(port, address, advAddress, connection::kAddressProbeTimeoutMs);
    if (!answer) return false;
    row->Firmware = answer->interfaceName;
    row->DevAddress = answer->address;
    return true;
}

ConnectionModel::AddressOutcome ConnectionModel::SelectDeviceAddress(std::uint8_t address,
                                                                     std::uint32_t serialBaud) {
    AddressOutcome outcome;
    PortRow* row = table_.currentRow();
    if (!row) return outcome;
    // The choice is written before the probe and stays in the row even when nothing answers.
    row->DevAddress = address;
    row->DevAdvAddress = protocol::kDefaultAdvAddress;
    row->CommandInterface = 1;
    outcome.found = ProbePortAddress(address, protocol::kDefaultAdvAddress, serialBaud);
    // device_ is switched to the new address only when its first slot holds this row's handle;
    // otherwise the outcome reports just whether the address answered.
    if (!outcome.found || !row->Handle || device_.GetPortSlot(0).handle != row->Handle)
        return outcome;
    device_.SetAddress(address, protocol::kDefaultAdvAddress);
    identifyCommand(outcome.connection);
    row->WakeMode = device_.wakeMode != 0 ? 1 : 0;
    return outcome;
}

// The handle is borrowed, either from the row or from opened, which the caller must keep alive for
// the whole walk. Null covers no current row, a busy port and a failed open too.
HANDLE ConnectionModel::PortForWalk(std::uint32_t serialBaud, serial::OwnedPort& opened) const {
    const PortRow* row = table_.currentRow();
    if (!row || row->State == connection::kPortBusy) return nullptr;
    // An open port is walked only as the command interface: the free-running reader owns
    // the other one's input.
    if (row->Handle) return row->CommandInterface == 1 ? row->Handle : nullptr;
    opened = openLikeOpen(*row, serialBaud);
    if (opened) PurgeCOM(opened);
    return opened.get();
}

OpenOutcome ConnectionModel::ConnectFound(const connection::ControllerAnswer& found,
                                          std::uint32_t serialBaud) {
    PortRow* row = table_.currentRow();
    if (!row) return {};
    if (row->Handle) return SelectDeviceAddress(found.address, serialBaud).connection;
    row->DevAddress = found.address;
    row->DevAdvAddress = protocol::kDefaultAdvAddress;
    // Set before the click below: ClickCommand only ticks a row still marked Unknown and does not
    // record it as the selected command port.
    row->Firmware = found.interfaceName;
    // A click on a ticked row would untick it.
    if (!row->Selected1) table_.ClickCommand(static_cast<std::size_t>(table_.current()));
    return OpenSelected(serialBaud);
}

} // namespace kt::connection
