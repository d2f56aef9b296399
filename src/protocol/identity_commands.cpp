// Identity, status, communication settings, general options, address and reset.

#include "protocol/command_call.h"
#include "protocol/kt7200_adv.h"

namespace kt::protocol {

// Hands back the reply's bytes uninterpreted, as the next two methods do; Identify reads this one
// as a binary number and the other two as zero-ended text.
bool TKT7200Adv::ReadDeviceId(ReplyBuffer& buffer) {
    return ReadReplyBuffer(Cmd::ReadDeviceId, buffer);
}

bool TKT7200Adv::ReadFirmwareVersion(ReplyBuffer& buffer) {
    return ReadReplyBuffer(Cmd::ReadFirmwareVersion, buffer);
}

bool TKT7200Adv::ReadDeviceInfo(ReplyBuffer& buffer) {
    return ReadReplyBuffer(Cmd::ReadDeviceInfo, buffer);
}

bool TKT7200Adv::WriteDeviceAddress(std::uint8_t address) {
    return Call<Cmd::WriteDeviceAddress>(*this, Send(address)).result;
}

bool TKT7200Adv::ReadSerialNumber(std::int16_t& serial) {
    return Call<Cmd::ReadSerialNumber>(*this, Send(), Into(serial)).result;
}

bool TKT7200Adv::ReadDeviceStatus(BusStatus& bus, ChannelStatus& ch1, ChannelStatus& ch2) {
    // Decoded into locals first, so the caller's records change only once all three bytes are
    // there. The method reports decode rather than result, so an exchange that ended in an error
    // can still return true.
    std::uint8_t busByte = 0, ch1Byte = 0, ch2Byte = 0;
    if (!Call<Cmd::ReadDeviceStatus>(*this, Send(), Into(busByte, ch1Byte, ch2Byte)).decode)
        return false;
    bus = DecodeBusStatus(busByte);
    ch1 = DecodeChannelStatus(ch1Byte);
    ch2 = DecodeChannelStatus(ch2Byte);
    return true;
}

bool TKT7200Adv::ReadCommSettings(std::uint8_t& interfaceOut, std::uint8_t& wakeModeOut,
                                  std::uint8_t& baudCodeOut) {
    return Call<Cmd::ReadCommSettings>(*this, Send(), Into(interfaceOut, wakeModeOut, baudCodeOut))
        .result;
}

bool TKT7200Adv::WriteCommSettings(std::uint8_t interfaceValue, std::uint8_t baudCodeValue,
                                   std::uint8_t wakeModeValue) {
    // The wake mode is sent before the baud code, the reverse of this method's parameters. All
    // three are bytes, so swapped arguments compile without complaint.
    return Call<Cmd::WriteCommSettings>(*this, Send(interfaceValue, wakeModeValue, baudCodeValue))
        .result;
}

bool TKT7200Adv::ResetDevice() {
    return Call<Cmd::ResetDevice>(*this, Send()).result;
}

bool TKT7200Adv::ReadGeneralOptions(std::uint8_t& options) {
    const Outcome outcome = Call<Cmd::ReadGeneralOptions>(*this, Send(), Into(options));
    // The unit codes follow any decoded answer, even when the method then returns false.
    if (outcome.decode) {
        SetUnitCodes(options);
    }
    return outcome.result;
}

bool TKT7200Adv::WriteGeneralOptions(std::uint8_t options) {
    std::uint8_t now = 0;
    const Outcome outcome = Call<Cmd::WriteGeneralOptions>(*this, Send(options), Into(now));
    if (outcome.decode) {
        // Takes the options from the controller's answer, not the ones sent, so the unit codes
        // follow what it reports.
        SetUnitCodes(now);
    }
    return outcome.result;
}

} // namespace kt::protocol
