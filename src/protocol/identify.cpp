// Identification after a connection: identity texts, firmware generation, serial number,
// communication settings and the unit option, each read the way its generation offers it.

#include "protocol/baud_code.h"
#include "protocol/kt7200_adv.h"
#include "serial/serial_port.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

namespace kt::protocol {
namespace {

// Stops at the first zero byte or at the buffer's end, so a reply that fills all 64 bytes needs no
// terminator.
std::string bufferText(const ReplyBuffer& buffer) {
    std::size_t length = 0;
    while (length < buffer.size() && buffer[length] != 0)
        ++length;
    return std::string(reinterpret_cast<const char*>(buffer.data()), length);
}

// Nothing but the number may be present: empty text, a trailing character or a value too large for
// T gives nullopt.
template <typename T> std::optional<T> parseDecimal(std::string_view text) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The integer after the last "." of the firmware text ("… v2.334" → 334).
std::optional<std::uint16_t> firmwareVersionOf(const std::string& text) {
    // Without a dot the whole text has to be the number.
    const std::size_t dot = text.rfind('.');
    return parseDecimal<std::uint16_t>(
        std::string_view(text).substr(dot == std::string::npos ? 0 : dot + 1));
}

std::string baudRateText(std::uint8_t code) {
    const std::uint32_t rate = BaudRateOfCode(code);
    return rate ? std::to_string(rate) : "unknown";
}

void copyWorkingRecords(PortSlot& slot) {
    const serial::LineRecords records = serial::workingRecords();
    slot.lineSettings = records.lineSettings;
    slot.timeouts = records.timeouts;
}

} // namespace

// The firmware version has to be settled before the later steps, because it picks the source of
// the serial number and of the communication settings. Reads that fail are passed over; with slot
// 0's port closed only the resets happen and the result is still true.
bool TKT7200Adv::Identify(BusStatus& bus, ChannelStatus& ch1, ChannelStatus& ch2) {
    bus = BusStatus{};
    ch1 = ChannelStatus{};
    ch2 = ChannelStatus{};
    lastError.clear();
    // The options are only read from firmware 340 on, and an older controller's info text
    // may carry no serial number: none keeps the unit or the number of the one before it.
    SetUnitCodes(0);
    SetSerialNumber(0);
    tableBlock_.assign(kTableBlockBytes, '\0');
    tableValid_.fill(false);
    lastTableBlockResult_ = 0;
    PortSlot& slot = GetPortSlot(0);
    if (!slot.handle) return true;
    copyWorkingRecords(slot);

    ReplyBuffer buffer{};
    if (ReadDeviceInfo(buffer) && buffer[0] != 0) deviceInfo = bufferText(buffer);
    // Zeroed between reads so that bytes of the previous reply cannot pass for this one.
    buffer.fill(0);
    if (ReadFirmwareVersion(buffer) && buffer[0] != 0) {
        firmwareText = bufferText(buffer);
        const auto version = firmwareVersionOf(firmwareText);
        if (!version) {
            lastError =
                "the firmware text \"" + firmwareText + "\" does not end in a version number";
            return false;
        }
        SetFirmwareVersion(*version);
    }
    buffer.fill(0);
    if (ReadDeviceId(buffer) && buffer[0] != 0) {
        // High byte first: 0x12, 0x34 becomes 0x1234 and the text "1234".
        deviceId = static_cast<std::uint16_t>((buffer[0] << 8) | buffer[1]);
        char text[5];
        std::snprintf(text, sizeof text, "%04X", deviceId);
        deviceIdText = text;
    }

    copyWorkingRecords(slot);
    // A status that cannot be decoded leaves the three records at the defaults set at the top.
    ReadDeviceStatus(bus, ch1, ch2);

    if (FirmwareVersion() < 334) {
        const std::size_t mark = deviceInfo.find("#S");
        if (mark != std::string::npos) {
            // "#S123-4" yields 123. Without a "-" the rest of the text is taken, and digits that
            // do not parse or exceed 32767 give 0.
            std::string_view digits = std::string_view(deviceInfo).substr(mark + 2);
            digits = digits.substr(0, digits.find('-'));
            SetSerialNumber(parseDecimal<std::int16_t>(digits).value_or(0));
        }
    } else {
        std::int16_t serial = 0;
        ReadSerialNumber(serial);
        SetSerialNumber(serial);
        std::uint8_t options = 0;
        // The byte itself is not needed here, since ReadGeneralOptions stores the unit codes on
        // its own.
        if (FirmwareVersion() > 339) ReadGeneralOptions(options);
    }

    // Firmware before 333 is not asked for its settings; the baud code is derived from the rate
    // kept in the slot.
    if (FirmwareVersion() < 333) {
        wakeMode = 0;
        baudCode = BaudCodeOf(slot.baudRate);
    } else {
        ReadCommSettings(commInterface, wakeMode, baudCode);
    }

    // With interface 0, wake mode 0 and baud code 1 this reads "command interface RS232 WAKE-BIN
    // 19200 baud".
    connectionDescription = std::string("command interface ") +
                            (commInterface ? "RS485" : "RS232") + " WAKE-" +
                            (wakeMode ? "SYM" : "BIN") + " " + baudRateText(baudCode) + " baud";
    return true;
}

} // namespace kt::protocol
