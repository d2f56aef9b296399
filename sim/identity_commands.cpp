/*
 * Answers the requests for identity, status, communication settings, general options, reset and
 * service access. AddIdentityCommands registers the handlers with the firmware; each reads what it
 * needs from the request's data and returns a Reply. Handlers that use state() or device() take
 * the state lock themselves, so they must be called without it.
 */
#include "firmware.h"
#include "parameter_image.h"

#include "protocol/device_link.h"
#include "protocol/device_status.h"
#include "protocol/service_access.h"
#include "regulation.h"

namespace kt::sim {
namespace {

using protocol::ByteReader;
using protocol::Cmd;
using protocol::kStatusUnknownCommand;
using protocol::RequestBytes;

constexpr std::uint8_t kLastBootScreen = 3; // "Device Info"
constexpr std::uint8_t kLastUnit = 1;       // degrees Celsius

// Service access, 0x02: the four characters of the access code and a zero byte. A wrong
// code is refused like any bad parameter and closes access.
Reply openServiceAccess(SimFirmware& f, ByteReader& in) {
    // No row of the command table describes this code, so the length is checked here. A request of
    // another length returns before the flag is touched and leaves access as it was.
    if (in.remaining() != protocol::kAccessCodeLength + 1) return BadRequest();
    std::string code;
    for (std::size_t i = 0; i < protocol::kAccessCodeLength; ++i)
        code.push_back(char(in.get8()));
    const bool terminated = in.get8() == 0;
    std::lock_guard lock(f.stateLock());
    f.device().serviceAccess = terminated && code == f.state().accessCode;
    return f.device().serviceAccess ? Reply{} : BadRequest();
}

// Returning by value copies the reply before the temporary that putText refers to is gone.
Reply text(const std::string& value) {
    return Reply{}.putText(value);
}

} // namespace

void AddIdentityCommands(SimFirmware& fw) {
    fw.AddCommand(protocol::kServiceAccessCode, openServiceAccess);
    fw.AddCommand(Cmd::ReadDeviceId,
                  [](SimFirmware& f, ByteReader&) { return Reply{}.put16(f.options().deviceId); });
    fw.AddCommand(Cmd::ReadFirmwareVersion,
                  [](SimFirmware& f, ByteReader&) { return text(f.firmwareText()); });
    fw.AddCommand(Cmd::ReadDeviceInfo,
                  [](SimFirmware& f, ByteReader&) { return text(f.deviceInfoText()); });
    fw.AddCommand(Cmd::ReadSerialNumber, [](SimFirmware& f, ByteReader&) {
        SimOptions o = f.options();
        if (o.firmware < 334) return Reply::error(kStatusUnknownCommand);
        // A negative number goes out in two's complement: -1 becomes 0xFFFF.
        return Reply{}.put16(static_cast<std::uint16_t>(o.serialNumber));
    });
    fw.AddCommand(Cmd::WriteDeviceAddress, [](SimFirmware& f, ByteReader& in) {
        const std::uint8_t address = in.get8();
        // Zero is refused here although the options can start a controller without an address.
        if (address < 1 || address > 127) return BadRequest();
        // This reply still goes out from the old address; the next request needs the new one.
        std::lock_guard lock(f.stateLock());
        f.state().address = address;
        NoteAddressLocked(f);
        return Reply{};
    });
    fw.AddCommand(Cmd::ReadDeviceStatus, [](SimFirmware& f, ByteReader&) {
        std::lock_guard lock(f.stateLock());
        const DeviceState& d = f.device();
        const std::uint8_t bus =
            protocol::kBusEeprom | (d.kt7207Present ? protocol::kBusKt7207 : 0);
        return Reply{}
            .put8(bus)
            .put8(ChannelStatusByte(d.channels[0]))
            .put8(ChannelStatusByte(d.channels[1]));
    });
    fw.AddCommand(Cmd::ResetDevice, [](SimFirmware& f, ByteReader&) {
        std::lock_guard lock(f.stateLock());
        f.RestartLocked();
        return Reply{};
    });
    fw.AddCommand(
        {Cmd::ReadCommSettings, Cmd::WriteCommSettings}, [](SimFirmware& f, ByteReader& in) {
            std::lock_guard lock(f.stateLock());
            SimOptions& s = f.state();
            // The length tells a read from a write: a request as long as the read layout gets the
            // current values, the other goes on as a write.
            if (in.remaining() == RequestBytes(Cmd::ReadCommSettings))
                return Reply{}.put8(s.interface).put8(s.wakeMode).put8(s.baudCode);
            // Separate declarators are evaluated left to right, which keeps the bytes in wire
            // order. All three values are checked before the first is stored, so a refused write
            // changes nothing.
            std::uint8_t interface = in.get8(), wakeMode = in.get8(), baudCode = in.get8();
            if (interface > 1 || wakeMode > 1 || baudCode > 4) return BadRequest();
            s.interface = interface;
            s.wakeMode = wakeMode;
            s.baudCode = baudCode;
            NoteCommunicationLocked(f);
            return Reply{};
        });
    fw.AddCommand({Cmd::ReadGeneralOptions, Cmd::WriteGeneralOptions},
                  [](SimFirmware& f, ByteReader& in) {
                      std::lock_guard lock(f.stateLock());
                      SimOptions& s = f.state();
                      if (s.firmware <= 339) return Reply::error(kStatusUnknownCommand);
                      // A write falls through to the read's reply, so it answers with the stored
                      // value. 0x13 stores unit 1 and screen 3 and comes back as 0x13; 0x21 is
                      // refused because unit 2 exceeds the last one.
                      if (in.remaining() == RequestBytes(Cmd::WriteGeneralOptions)) {
                          std::uint8_t options = in.get8();
                          if ((options & 0x0F) > kLastBootScreen || (options >> 4) > kLastUnit)
                              return BadRequest();
                          s.lcdScreen = options & 0x0F;
                          s.unit = (options >> 4) & 0x0F;
                      }
                      return Reply{}.put8(static_cast<std::uint8_t>((s.unit << 4) | s.lcdScreen));
                  });
}

} // namespace kt::sim
