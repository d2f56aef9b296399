/*
 * Builds the port list in three passes: the enumerated and extra ports are copied into records,
 * each one is opened and probed in turn, and missing names are filled in last. A port that cannot
 * be opened is either dropped or kept with the system's error. The probe sends one settings
 * request and classifies the port by the shape of the raw reply, so silence and a malformed answer
 * both end as Unknown.
 */
#include "connection/port_discovery.h"

#include "protocol/command_table.h"
#include "serial/port_io.h"
#include "serial/serial_port.h"
#include "serial/wake.h"

namespace kt::connection {

// The last closing parenthesis is found first and the opening one is sought leftwards from it, so
// "Dock (rear) (COM3)" gives "COM3". Without such a pair the result is empty, and DiscoverPorts
// falls back to the device path.
std::string PortNameFromFriendlyName(const std::string& friendlyName) {
    const auto close = friendlyName.rfind(')');
    if (close == std::string::npos) return {};
    const auto open = friendlyName.rfind('(', close);
    if (open == std::string::npos) return {};
    return friendlyName.substr(open + 1, close - open - 1);
}

std::string InterfaceFromSettingsReply(std::uint8_t interfaceCode) {
    return interfaceCode != 0 ? kInterfaceRs485 : kInterfaceRs232;
}

// Leaves its own line settings and time-outs on the port; a caller that needs the old ones must
// save them first, as DiscoverPorts does.
std::string ProbePort(HANDLE port, std::uint32_t baud, std::uint8_t address) {
    PurgeCOM(port);
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = baud;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = 1;
    dcb.fParity = 1;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    // A read ends after a 30 ms gap between bytes or 50 ms in all, so the 64-byte request below
    // returns with a shorter answer instead of waiting for a full buffer.
    if (!serial::setState(port, dcb) || !serial::setTimeouts(port, COMMTIMEOUTS{30, 0, 50, 0, 0}))
        return kInterfaceUnknown;

    using protocol::Cmd;
    const BYTE advAddress[2] = {BYTE(protocol::kDefaultAdvAddress >> 8),
                                BYTE(protocol::kDefaultAdvAddress)};
    if (!TxFrame(port, address, protocol::Code(Cmd::ReadCommSettings), sizeof advAddress,
                 advAddress))
        return kInterfaceUnknown;
    // The raw answer is judged as it comes: exactly FEND, address, command, N, the setting
    // bytes, the status word and the CRC. The interface code is its fifth byte.
    constexpr DWORD kAnswerBytes =
        4 + protocol::ReplyBytes(Cmd::ReadCommSettings) + protocol::kStatusBytes + 1;
    BYTE answer[64] = {};
    DWORD got = 0;
    if (!serial::readPort(port, answer, sizeof answer, got) || got != kAnswerBytes ||
        answer[0] != wake::FEND)
        return kInterfaceUnknown;
    return InterfaceFromSettingsReply(answer[4]);
}

namespace {

void fillMissingNames(SSerInfo& info) {
    // Filled first, because an empty description is then copied from it.
    if (info.friendlyName.empty()) info.friendlyName = info.portName;
    if (!info.description.empty()) return;
    info.description = info.friendlyName;
    // "Serial port (ttyS0)" describes itself as "Serial port".
    if (info.description.empty() || info.description.back() != ')') return;
    const auto open = info.description.rfind('(');
    // A parenthesis at position 0 is left alone, as cutting there would empty the description.
    if (open != std::string::npos && open > 0) {
        info.description.erase(open);
        while (!info.description.empty() && info.description.back() == ' ')
            info.description.pop_back();
    }
}

} // namespace

void DiscoverPorts(std::vector<SSerInfo>& list, bool dropBusy, std::uint32_t baud,
                   std::uint8_t address, const serial::PortEnumerator& source,
                   const std::vector<serial::EnumeratedPort>& extra) {
    list.clear();
    std::vector<serial::EnumeratedPort> ports = source.Enumerate();
    ports.insert(ports.end(), extra.begin(), extra.end());
    for (const serial::EnumeratedPort& port : ports) {
        SSerInfo info;
        info.devicePath = port.devicePath;
        info.friendlyName = port.friendlyName;
        info.portName = PortNameFromFriendlyName(port.friendlyName);
        if (info.portName.empty()) {
            // "/dev/ttyUSB0" gives "ttyUSB0"; a path with no separator is used whole.
            const auto slash = port.devicePath.find_last_of("/\\");
            info.portName = port.devicePath.substr(slash == std::string::npos ? 0 : slash + 1);
        }
        info.description = port.description;
        info.container = port.container;
        info.container2 = port.container;
        list.push_back(std::move(info));
    }

    for (std::size_t i = 0; i < list.size();) {
        SSerInfo& info = list[i];
        info.interfaceName.clear();
        info.foundAtAddress = 0;
        HANDLE handle = serial::openPort(info.devicePath.c_str());
        if (!handle) {
            if (dropBusy) {
                // The next port moves into position i, so i is not advanced, and info no longer
                // refers to this port.
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            info.busy = 1;
            info.openError = serial::lastError();
            ++i;
            continue;
        }
        info.busy = 0;
        // The probe changes the line settings; give the port back as it was found.
        DCB found{};
        COMMTIMEOUTS foundTimeouts{};
        const bool saved =
            serial::getState(handle, found) && serial::getTimeouts(handle, foundTimeouts);
        info.interfaceName = ProbePort(handle, baud, address);
        if (info.interfaceName != kInterfaceUnknown) info.foundAtAddress = address;
        // Restored only when both reads succeeded; otherwise found or foundTimeouts might not hold
        // the port's own values.
        if (saved) {
            serial::setState(handle, found);
            serial::setTimeouts(handle, foundTimeouts);
        }
        serial::closePort(handle);
        ++i;
    }
    for (SSerInfo& info : list)
        fillMissingNames(info);
}

} // namespace kt::connection
