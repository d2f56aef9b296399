/*
 * Keeps each port's settings under a key of its own in the settings store, and the name of the
 * last command port in the unnamed value of the parent key. Line settings and time-outs are stored
 * as raw bytes of their records, the other values as numbers. Loading is split in two: the records
 * load completely or not at all, while each number falls back to its default separately.
 */
#include "connection/port_settings.h"

#include <cstring>

namespace kt::connection {
namespace {

// A plain memory image, so Record must be trivially copyable, and a change to its layout makes
// stored data unusable.
template <typename Record> std::vector<std::uint8_t> bytesOf(const Record& record) {
    std::vector<std::uint8_t> bytes(sizeof(Record));
    std::memcpy(bytes.data(), &record, sizeof(Record));
    return bytes;
}

template <typename Record>
bool recordOf(const std::optional<std::vector<std::uint8_t>>& bytes, Record& out) {
    // The size is the only check: a record of another length is refused, but one of equal length
    // with other fields would be accepted.
    if (!bytes || bytes->size() != sizeof(Record)) return false;
    std::memcpy(&out, bytes->data(), sizeof(Record));
    return true;
}

} // namespace

std::string PortSettingsKey(const std::string& portName) {
    return std::string(kSerialPortsKey) + "/" + portName;
}

bool SavePortSettings(common::SettingsStore& store, const std::string& portName,
                      const serial::LineRecords& records, const PortSettingValues& values,
                      std::string& error) {
    const std::string key = PortSettingsKey(portName);
    // The chain stops at the first failed write; values written before it stay in the store.
    bool ok = store.WriteBinary(key, "dcb", bytesOf(records.lineSettings), error) &&
              store.WriteBinary(key, "commtimeouts", bytesOf(records.timeouts), error) &&
              store.WriteNumber(key, "DeviceAddress", values.devAddress, error) &&
              store.WriteNumber(key, "DeviceAdvAddress", values.devAdvAddress, error) &&
              store.WriteNumber(key, "WakeMode", values.wakeMode, error) &&
              store.WriteNumber(key, "CommandInterface", values.commandInterface, error);
    // Reached only after the port's own values are stored. Saving a port that is not the command
    // interface leaves the remembered name alone.
    if (ok && values.commandInterface != 0)
        ok = store.WriteString(kSerialPortsKey, "", portName, error);
    return ok;
}

bool LoadPortSettings(const common::SettingsStore& store, const std::string& portName,
                      serial::LineRecords& records) {
    const std::string key = PortSettingsKey(portName);
    // Read into a local copy first, so the caller's records stay untouched when either part is
    // missing.
    serial::LineRecords loaded{};
    if (!recordOf(store.ReadBinary(key, "dcb"), loaded.lineSettings) ||
        !recordOf(store.ReadBinary(key, "commtimeouts"), loaded.timeouts))
        return false;
    records = loaded;
    return true;
}

PortSettingValues LoadPortSettingValues(const common::SettingsStore& store,
                                        const std::string& portName) {
    const std::string key = PortSettingsKey(portName);
    PortSettingValues values;
    auto number = [&](const char* name, std::uint16_t& out) {
        // An absent value leaves the default from PortSettingValues in place; a present one is cut
        // to its low 16 bits.
        if (auto value = store.ReadNumber(key, name)) out = static_cast<std::uint16_t>(*value);
    };
    number("DeviceAddress", values.devAddress);
    number("DeviceAdvAddress", values.devAdvAddress);
    number("WakeMode", values.wakeMode);
    number("CommandInterface", values.commandInterface);
    return values;
}

std::string LastCommandPort(const common::SettingsStore& store) {
    return store.ReadString(kSerialPortsKey, "").value_or("");
}

} // namespace kt::connection
