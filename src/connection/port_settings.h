#pragma once
// What the program remembers of each serial port between sessions: its line settings and
// time-outs, the controller's address on it, the WAKE mode, and whether it was the command
// interface. The last port saved as a command interface is remembered too.

#include "common/settings_store.h"
#include "protocol/command_table.h"
#include "serial/serial_port.h"

#include <cstdint>
#include <string>

namespace kt::connection {

struct PortSettingValues {
    std::uint16_t devAddress = 0;
    std::uint16_t devAdvAddress = protocol::kDefaultAdvAddress;
    std::uint16_t wakeMode = 0;
    std::uint16_t commandInterface = 0;
};

constexpr const char* kSerialPortsKey = "SerialPorts";
std::string PortSettingsKey(const std::string& portName); // "SerialPorts/<port>"

bool SavePortSettings(common::SettingsStore& store, const std::string& portName,
                      const serial::LineRecords& records, const PortSettingValues& values,
                      std::string& error);
// The stored line settings and time-outs; false when the port has none (or they are not
// the size of the records).
bool LoadPortSettings(const common::SettingsStore& store, const std::string& portName,
                      serial::LineRecords& records);
PortSettingValues LoadPortSettingValues(const common::SettingsStore& store,
                                        const std::string& portName);
// The port last saved while it was the command interface, empty when none.
std::string LastCommandPort(const common::SettingsStore& store);

} // namespace kt::connection
