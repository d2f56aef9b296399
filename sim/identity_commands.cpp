#include "firmware.h"

#include "protocol/device_link.h"

namespace kt::sim {
namespace {

using protocol::ByteReader;
using protocol::kStatusBadParameters;
using protocol::kStatusUnknownCommand;

// Channel status byte: present, idle.
constexpr std::uint8_t kChannelPresent = 0x10;
// Bus status byte: EEPROM present.
constexpr std::uint8_t kBusEeprom = 0x01;

Reply text(const std::string& value) { return Reply{}.putText(value); }

} // namespace

void AddIdentityCommands(SimFirmware& fw) {
    fw.AddCommand(0x03, [](SimFirmware& f, ByteReader&) {
        return Reply{}.put16(f.options().deviceId);
    });
    fw.AddCommand(0x04, [](SimFirmware& f, ByteReader&) { return text(f.firmwareText()); });
    fw.AddCommand(0x05, [](SimFirmware& f, ByteReader&) { return text(f.deviceInfoText()); });
    fw.AddCommand(0x08, [](SimFirmware& f, ByteReader&) {
        SimOptions o = f.options();
        if (o.firmware < 334) return Reply::error(kStatusUnknownCommand);
        return Reply{}.put16(static_cast<std::uint16_t>(o.serialNumber));
    });
    fw.AddCommand(0x4A, [](SimFirmware&, ByteReader&) {
        return Reply{}.put8(kBusEeprom).put8(kChannelPresent).put8(kChannelPresent);
    });
    fw.AddCommand(0x4B, [](SimFirmware& f, ByteReader& in) {
        std::lock_guard lock(f.stateLock());
        SimOptions& s = f.state();
        if (in.remaining() == 0)
            return Reply{}.put8(s.interface).put8(s.wakeMode).put8(s.baudCode);
        if (in.remaining() != 3) return Reply::error(kStatusBadParameters);
        std::uint8_t interface = in.get8(), wakeMode = in.get8(), baudCode = in.get8();
        if (baudCode > 4) return Reply::error(kStatusBadParameters);
        s.interface = interface;
        s.wakeMode = wakeMode;
        s.baudCode = baudCode;
        return Reply{};
    });
    fw.AddCommand(0x54, [](SimFirmware& f, ByteReader& in) {
        std::lock_guard lock(f.stateLock());
        SimOptions& s = f.state();
        if (s.firmware <= 339) return Reply::error(kStatusUnknownCommand);
        if (in.remaining() > 1) return Reply::error(kStatusBadParameters);
        if (in.remaining() == 1) {
            std::uint8_t options = in.get8();
            s.lcdScreen = options & 0x0F;
            s.unit = (options >> 4) & 0x0F;
        }
        return Reply{}.put8(static_cast<std::uint8_t>((s.unit << 4) | s.lcdScreen));
    });
}

} // namespace kt::sim
