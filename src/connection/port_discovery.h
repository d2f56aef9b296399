#pragma once
// The machine's serial ports: what they are called, which are in use, and on which a
// controller answers (and whether over RS-232 or an RS-485 network).

#include "serial/port_enumerator.h"
#include "serial/win32_types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kt::connection {

struct SSerInfo {
    std::string devicePath;   // what opens the port
    std::string portName;     // "ttyUSB0", "COM3"
    std::string friendlyName; // "<product> (ttyUSB0)"
    std::string description;  // device description; "USB Serial Converter A/B" on a
                              // two-channel converter
    std::string container;    // the device the port belongs to; shared by the channels
    std::string container2;
    std::string interfaceName;   // "RS232", "RS485 (network)", "Unknown", "" when not probed
    std::uint16_t busy = 0;      // 1 when the port could not be opened
    std::uint32_t openError = 0; // then the system's reason (errno, GetLastError())
    std::uint16_t foundAtAddress = 0;
};

constexpr const char* kInterfaceRs232 = "RS232";
constexpr const char* kInterfaceRs485 = "RS485 (network)";
constexpr const char* kInterfaceUnknown = "Unknown";

// Fills `list` with the enumerated ports followed by `extra` (ports the user named, the
// virtual controller's), marks or drops the busy ones and probes the free ones.
void DiscoverPorts(std::vector<SSerInfo>& list, bool dropBusy, std::uint32_t baud,
                   std::uint8_t address, const serial::PortEnumerator& source,
                   const std::vector<serial::EnumeratedPort>& extra = {});

// The interface a communication-settings reply (0x4B) reports, judged by its first data
// byte, the interface code: 0 "RS232", anything else "RS485 (network)". Every probe that
// records an interface (the port scan, the address probe, the bus walk) uses this one rule.
std::string InterfaceFromSettingsReply(std::uint8_t interfaceCode);

// Asks for the communication settings at `address` and judges the raw answer.
std::string ProbePort(HANDLE port, std::uint32_t baud, std::uint8_t address);

// The text in the last parentheses of a friendly name: "USB Serial (COM1)" → "COM1".
std::string PortNameFromFriendlyName(const std::string& friendlyName);

} // namespace kt::connection
