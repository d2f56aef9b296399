// Identity, status, communication settings, general options, address and reset.

#include "protocol/kt7200_adv.h"

namespace kt::protocol {

bool TKT7200Adv::ReadDeviceId(ReplyBuffer& buffer) {
    return ReadReplyBuffer(0x03, buffer);
}

bool TKT7200Adv::ReadFirmwareVersion(ReplyBuffer& buffer) {
    return ReadReplyBuffer(0x04, buffer);
}

bool TKT7200Adv::ReadDeviceInfo(ReplyBuffer& buffer) {
    return ReadReplyBuffer(0x05, buffer);
}

bool TKT7200Adv::WriteDeviceAddress(std::uint8_t address) {
    CommandFrame frame(0x07);
    BeginRequest(frame);
    frame.writer.put8(address);
    return Exchange(frame, 0).result;
}

bool TKT7200Adv::ReadSerialNumber(std::int16_t& serial) {
    CommandFrame frame(0x08);
    BeginRequest(frame);
    auto [ok, decode] = Exchange(frame, 2);
    if (decode) serial = frame.reader.getI16();
    return ok;
}

bool TKT7200Adv::ReadDeviceStatus(BusStatus& bus, ChannelStatus& ch1, ChannelStatus& ch2) {
    CommandFrame frame(0x4A);
    BeginRequest(frame);
    if (!Exchange(frame, 3).decode) return false;
    bus = DecodeBusStatus(frame.reader.get8());
    ch1 = DecodeChannelStatus(frame.reader.get8());
    ch2 = DecodeChannelStatus(frame.reader.get8());
    return true;
}

bool TKT7200Adv::ReadCommSettings(std::uint8_t& interfaceOut, std::uint8_t& wakeModeOut,
                                  std::uint8_t& baudCodeOut) {
    CommandFrame frame(0x4B);
    BeginRequest(frame);
    auto [ok, decode] = Exchange(frame, 3);
    if (decode) {
        interfaceOut = frame.reader.get8();
        wakeModeOut = frame.reader.get8();
        baudCodeOut = frame.reader.get8();
    }
    return ok;
}

bool TKT7200Adv::WriteCommSettings(std::uint8_t interfaceValue, std::uint8_t baudCodeValue,
                                   std::uint8_t wakeModeValue) {
    CommandFrame frame(0x4B);
    BeginRequest(frame);
    frame.writer.put8(interfaceValue);
    frame.writer.put8(wakeModeValue);
    frame.writer.put8(baudCodeValue);
    return Exchange(frame, 0).result;
}

bool TKT7200Adv::ResetDevice() {
    CommandFrame frame(0x53);
    BeginRequest(frame);
    return Exchange(frame, 0).result;
}

bool TKT7200Adv::ReadGeneralOptions(std::uint8_t& options) {
    CommandFrame frame(0x54);
    BeginRequest(frame);
    auto [ok, decode] = Exchange(frame, 1);
    if (decode) {
        options = frame.reader.get8();
        unitCodeLow = options & 0x0F;
        unitCodeHigh = options >> 4;
    }
    return ok;
}

bool TKT7200Adv::WriteGeneralOptions(std::uint8_t options) {
    CommandFrame frame(0x54);
    BeginRequest(frame);
    frame.writer.put8(options);
    auto [ok, decode] = Exchange(frame, 1);
    if (decode) {
        const std::uint8_t now = frame.reader.get8();
        unitCodeLow = now & 0x0F;
        unitCodeHigh = now >> 4;
    }
    return ok;
}

} // namespace kt::protocol
