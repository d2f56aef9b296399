#pragma once
// The bus status byte and the channel status byte that 0x4A reports; the channel status
// byte is also the status field of the telemetry record.

#include <cstdint>

namespace kt::protocol {

// Devices found on the controller's I2C bus.
struct BusStatus {
    bool isEEPROM = false;
    bool isPCF8574DataLcd = false;
    bool isPCF8574CntrlLcd = false;
    bool isRTCDS1307 = false;
    bool isKT7207 = false; // the add-on digital input-output board
};

// Regulation modes: the channel status byte's Mode field and the mode codes of 0x35.
enum RegulationMode : std::uint8_t {
    kModeIdle = 0,
    kModeProgram = 1,
    kModeTRegulation = 2,
    kModePid = 3,
    kModeConstantVoltage = 4,
};

struct ChannelStatus {
    bool Running = false;
    bool TempInRange = false;
    bool Heating = false;
    bool ChlPresent = false;
    bool RunPRG = false; // the mode was started by a program
    std::uint8_t Mode = 0;
};

// Channel status byte bits; the mode sits in bits 5..7.
constexpr std::uint8_t kChRunning = 0x01;
constexpr std::uint8_t kChTempInRange = 0x02;
constexpr std::uint8_t kChHeating = 0x04;
constexpr std::uint8_t kChRunPrg = 0x08;
constexpr std::uint8_t kChPresent = 0x10;
constexpr int kChModeShift = 5;

// Bus status byte bits.
constexpr std::uint8_t kBusEeprom = 0x01;
constexpr std::uint8_t kBusPcf8574DataLcd = 0x02;
constexpr std::uint8_t kBusPcf8574CntrlLcd = 0x04;
constexpr std::uint8_t kBusRtcDs1307 = 0x08;
constexpr std::uint8_t kBusKt7207 = 0x10;

constexpr BusStatus DecodeBusStatus(std::uint8_t byte) {
    return BusStatus{(byte & kBusEeprom) != 0, (byte & kBusPcf8574DataLcd) != 0,
                     (byte & kBusPcf8574CntrlLcd) != 0, (byte & kBusRtcDs1307) != 0,
                     (byte & kBusKt7207) != 0};
}

constexpr ChannelStatus DecodeChannelStatus(std::uint8_t byte) {
    return ChannelStatus{(byte & kChRunning) != 0, (byte & kChTempInRange) != 0,
                         (byte & kChHeating) != 0, (byte & kChPresent) != 0,
                         (byte & kChRunPrg) != 0,  std::uint8_t(byte >> kChModeShift)};
}

constexpr std::uint8_t EncodeChannelStatus(const ChannelStatus& s) {
    return std::uint8_t((s.Running ? kChRunning : 0) | (s.TempInRange ? kChTempInRange : 0) |
                        (s.Heating ? kChHeating : 0) | (s.RunPRG ? kChRunPrg : 0) |
                        (s.ChlPresent ? kChPresent : 0) | ((s.Mode & 0x07) << kChModeShift));
}

} // namespace kt::protocol
