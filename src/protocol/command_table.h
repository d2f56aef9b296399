#pragma once
// Every controller command's wire layout, written once. The command methods put and decode
// their fields by it (command_call.h), the virtual controller refuses requests whose length
// fits no row of their code, and a test holds it against the shipped "CmdFormat.ini".
//
// A layout lists the fields in wire order with the catalogue's letters: c byte, d 16-bit,
// l 32-bit, f float (all big-endian), s zero-terminated text (any length), * the fields of
// the telemetry mask in force. The request layout is what follows the extended address
// that BeginRequest puts first on an addressed link; the reply layout is what precedes the
// status word. Commands that share a code (read and write variants) are told apart by the
// length of their request, the two of 0x44 by its leading operation byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kt::protocol {

enum class Cmd : std::uint8_t {
    // identification, status, telemetry
    ReadDeviceId,
    ReadFirmwareVersion,
    ReadDeviceInfo,
    WriteDeviceAddress,
    ReadSerialNumber,
    SetTelemetryOutput,
    ReadTelemetry,
    ReadDeviceStatus,
    ReadCommSettings,
    WriteCommSettings,
    ResetDevice,
    ReadGeneralOptions,
    WriteGeneralOptions,
    // regulation, channel settings, Z-meter
    SetRegulationMode,
    ReadSetpoint,
    WriteSetpoint,
    WriteSignalCriterion,
    ReadTemperatureLimits,
    WriteTemperatureLimits,
    ReadAutoStart,
    WriteAutoStart,
    ReadPidCoefficients,
    WritePidCoefficients,
    StartAutoPid,
    ReadTRegulationVoltage,
    WriteTRegulationVoltage,
    ReadDacParameters,
    WriteDacCoefficients,
    WriteVoltageLimit,
    StartZMeasurement,
    StoreZResult,
    ReadZResult,
    ReadZReference,
    // thermistor and ADC
    WriteThermistorFunction,
    WriteThermistorCoefficient,
    ReadThermistorCoefficient,
    ReadCurrentCode,
    WriteCurrentCode,
    WriteGainCode,
    WriteRangeCode,
    WriteRangeCodeTwice,
    ReadInputRange,
    AdcCalibrationStep,
    WriteCalibrationResistor,
    ReadAdc,
    ReadAdcChannels,
    WriteAdcChannels,
    // programs, parameter memory, digital I/O
    ProgramLine,
    WriteParameter,
    ReadParameter,
    ReadInputPrograms,
    WriteInputPrograms,
    ReadDigitalOutput,
    WriteDigitalOutput,
    // output DAC
    WriteDacVoltage,
    WriteDacCode,
    SetOutputState,
};

// The extended address a controller answers to unless it was given another; an addressed
// request carries it first.
constexpr std::uint16_t kDefaultAdvAddress = 0x0200;

// Service access takes the access code as text of its own length, so no row of the table
// describes it; the virtual controller and the recovery worker both speak it.
constexpr std::uint8_t kServiceAccessCode = 0x02;

// The flash transfers: one frame that carries the extended address alone (as its four
// digits on a symbolic line) announces raw characters on the port, and no reply frame
// follows. A row describes a request and its reply, so none describes these.
constexpr std::uint8_t kReadDumpCode = 0x41;
constexpr std::uint8_t kWriteDumpCode = 0x42;
constexpr std::uint8_t kReadTableBlockCode = 0x1E;

// Every reply ends with the status word, high byte first; its low byte holds the device
// error bits, and a reply is good only when none is set.
constexpr std::size_t kStatusBytes = 2;
constexpr bool StatusSaysGood(std::uint8_t statusLow) {
    return statusLow == 0;
}

// The count of a command that the caller chooses (regulation mode); a raw exchange of it
// without a count is sent once.
constexpr int kCallersAttempts = 0;

struct CommandLayout {
    Cmd id;
    std::uint8_t code;
    std::string_view name;
    std::string_view request;
    std::string_view reply;
    int attempts; // sends before the exchange counts as failed
};

// Commands whose reply the controller may be slow to prepare get a second chance; program
// lines a third, since a whole program is read line by line.
inline constexpr std::array kCommandTable = {
    // clang-format off
    //            id                               code  name                          request          reply            attempts
    CommandLayout{Cmd::ReadDeviceId,               0x03, "ReadDeviceId",               "",              "d",             1},
    CommandLayout{Cmd::ReadFirmwareVersion,        0x04, "ReadFirmwareVersion",        "",              "s",             1},
    CommandLayout{Cmd::ReadDeviceInfo,             0x05, "ReadDeviceInfo",             "",              "s",             1},
    CommandLayout{Cmd::WriteDeviceAddress,         0x07, "WriteDeviceAddress",         "c",             "",              1},
    CommandLayout{Cmd::ReadSerialNumber,           0x08, "ReadSerialNumber",           "",              "d",             2},
    CommandLayout{Cmd::SetTelemetryOutput,         0x40, "SetTelemetryOutput",         "c d",           "",              2},
    CommandLayout{Cmd::ReadTelemetry,              0x46, "ReadTelemetry",              "",              "l *",           2},
    CommandLayout{Cmd::ReadDeviceStatus,           0x4A, "ReadDeviceStatus",           "",              "c c c",         2},
    CommandLayout{Cmd::ReadCommSettings,           0x4B, "ReadCommSettings",           "",              "c c c",         1},
    CommandLayout{Cmd::WriteCommSettings,          0x4B, "WriteCommSettings",          "c c c",         "",              1},
    CommandLayout{Cmd::ResetDevice,                0x53, "ResetDevice",                "",              "",              1},
    CommandLayout{Cmd::ReadGeneralOptions,         0x54, "ReadGeneralOptions",         "",              "c",             1},
    CommandLayout{Cmd::WriteGeneralOptions,        0x54, "WriteGeneralOptions",        "c",             "c",             1},

    CommandLayout{Cmd::SetRegulationMode,          0x35, "SetRegulationMode",          "c c f",         "",              kCallersAttempts},
    CommandLayout{Cmd::ReadSetpoint,               0x34, "ReadSetpoint",               "c",             "c f f c c",     1},
    CommandLayout{Cmd::WriteSetpoint,              0x34, "WriteSetpoint",              "c f",           "c f f c c",     1},
    CommandLayout{Cmd::WriteSignalCriterion,       0x49, "WriteSignalCriterion",       "c c c f",       "",              1},
    CommandLayout{Cmd::ReadTemperatureLimits,      0x3D, "ReadTemperatureLimits",      "c",             "c f f c",       1},
    CommandLayout{Cmd::WriteTemperatureLimits,     0x3C, "WriteTemperatureLimits",     "c f f c",       "",              1},
    CommandLayout{Cmd::ReadAutoStart,              0x3B, "ReadAutoStart",              "c",             "c c f d",       1},
    CommandLayout{Cmd::WriteAutoStart,             0x3B, "WriteAutoStart",             "c c f d",       "",              1},
    CommandLayout{Cmd::ReadPidCoefficients,        0x32, "ReadPidCoefficients",        "c",             "c f f f",       1},
    CommandLayout{Cmd::WritePidCoefficients,       0x31, "WritePidCoefficients",       "c f f f",       "",              1},
    CommandLayout{Cmd::StartAutoPid,               0x51, "StartAutoPid",               "c",             "",              1},
    CommandLayout{Cmd::ReadTRegulationVoltage,     0x26, "ReadTRegulationVoltage",     "c",             "c f",           1},
    CommandLayout{Cmd::WriteTRegulationVoltage,    0x26, "WriteTRegulationVoltage",    "c f",           "",              1},
    CommandLayout{Cmd::ReadDacParameters,          0x24, "ReadDacParameters",          "c",             "c f f f",       1},
    CommandLayout{Cmd::WriteDacCoefficients,       0x23, "WriteDacCoefficients",       "c f f",         "",              1},
    CommandLayout{Cmd::WriteVoltageLimit,          0x25, "WriteVoltageLimit",          "c f",           "",              1},
    CommandLayout{Cmd::StartZMeasurement,          0x37, "StartZMeasurement",          "c c c",         "",              2},
    CommandLayout{Cmd::StoreZResult,               0x38, "StoreZResult",               "",              "",              1},
    CommandLayout{Cmd::ReadZResult,                0x3E, "ReadZResult",                "",              "c f f f",       2},
    CommandLayout{Cmd::ReadZReference,             0x3F, "ReadZReference",             "c",             "c f f f",       1},

    CommandLayout{Cmd::WriteThermistorFunction,    0x1A, "WriteThermistorFunction",    "c c",           "",              1},
    CommandLayout{Cmd::WriteThermistorCoefficient, 0x1A, "WriteThermistorCoefficient", "c c f",         "",              1},
    CommandLayout{Cmd::ReadThermistorCoefficient,  0x1B, "ReadThermistorCoefficient",  "c c",           "c c c f",       1},
    CommandLayout{Cmd::ReadCurrentCode,            0x33, "ReadCurrentCode",            "c",             "c c",           1},
    CommandLayout{Cmd::WriteCurrentCode,           0x33, "WriteCurrentCode",           "c c",           "",              1},
    CommandLayout{Cmd::WriteGainCode,              0x19, "WriteGainCode",              "c c",           "",              1},
    CommandLayout{Cmd::WriteRangeCode,             0x1D, "WriteRangeCode",             "c c",           "c",             1},
    CommandLayout{Cmd::WriteRangeCodeTwice,        0x1D, "WriteRangeCode, code twice", "c c c",         "c",             1},
    CommandLayout{Cmd::ReadInputRange,             0x14, "ReadInputRange",             "c",             "c f c c",       1},
    CommandLayout{Cmd::AdcCalibrationStep,         0x10, "AdcCalibrationStep",         "c c",           "",              1},
    CommandLayout{Cmd::WriteCalibrationResistor,   0x11, "WriteCalibrationResistor",   "c f",           "",              1},
    CommandLayout{Cmd::ReadAdc,                    0x16, "ReadAdc",                    "c",             "c l f f",       2},
    CommandLayout{Cmd::ReadAdcChannels,            0x18, "ReadAdcChannels",            "",              "c",             1},
    CommandLayout{Cmd::WriteAdcChannels,           0x18, "WriteAdcChannels",           "c",             "",              1},

    CommandLayout{Cmd::ProgramLine,                0x45, "ProgramLine",                "c c c f d c c", "c c c f d c c", 3},
    CommandLayout{Cmd::WriteParameter,             0x44, "WriteParameter",             "c c d c",       "",              2},
    CommandLayout{Cmd::ReadParameter,              0x44, "ReadParameter",              "c c d c",       "c",             2},
    CommandLayout{Cmd::ReadInputPrograms,          0x4E, "ReadInputPrograms",          "c",             "c c",           1},
    CommandLayout{Cmd::WriteInputPrograms,         0x4E, "WriteInputPrograms",         "c c",           "",              1},
    CommandLayout{Cmd::ReadDigitalOutput,          0x4D, "ReadDigitalOutput",          "",              "c",             1},
    CommandLayout{Cmd::WriteDigitalOutput,         0x4D, "WriteDigitalOutput",         "c",             "c",             1},

    CommandLayout{Cmd::WriteDacVoltage,            0x21, "WriteDacVoltage",            "c f",           "",              1},
    CommandLayout{Cmd::WriteDacCode,               0x22, "WriteDacCode",               "c d",           "",              1},
    CommandLayout{Cmd::SetOutputState,             0x30, "SetOutputState",             "c c",           "",              1},
    // clang-format on
};

constexpr const CommandLayout& Layout(Cmd id) {
    return kCommandTable[static_cast<std::size_t>(id)];
}

constexpr std::uint8_t Code(Cmd id) {
    return Layout(id).code;
}

// The bytes a layout takes; nothing when its length varies (text, telemetry fields).
constexpr std::optional<std::size_t> LayoutBytes(std::string_view layout) {
    std::size_t bytes = 0;
    for (const char field : layout) {
        switch (field) {
        case 'c':
            bytes += 1;
            break;
        case 'd':
            bytes += 2;
            break;
        case 'l':
        case 'f':
            bytes += 4;
            break;
        case ' ':
            break;
        default:
            return std::nullopt;
        }
    }
    return bytes;
}

// Request lengths are fixed for every command; a reply of variable length counts 0 here
// and its method takes what it needs itself.
constexpr std::size_t RequestBytes(Cmd id) {
    return *LayoutBytes(Layout(id).request);
}
constexpr std::size_t ReplyBytes(Cmd id) {
    return LayoutBytes(Layout(id).reply).value_or(0);
}

// Whether some command of the table has this code.
constexpr bool InCommandTable(std::uint8_t code) {
    for (const CommandLayout& row : kCommandTable)
        if (row.code == code) return true;
    return false;
}

// Whether a request of `length` data bytes (after the extended address) is one of the
// code's layouts.
constexpr bool RequestFits(std::uint8_t code, std::size_t length) {
    for (const CommandLayout& row : kCommandTable)
        if (row.code == code && RequestBytes(row.id) == length) return true;
    return false;
}

// How many times a command is sent before the exchange counts as failed; codes outside the
// table once.
constexpr int CommandAttempts(std::uint8_t code) {
    for (const CommandLayout& row : kCommandTable)
        if (row.code == code) return row.attempts == kCallersAttempts ? 1 : row.attempts;
    return 1;
}

namespace detail {
constexpr bool TableIsSound() {
    for (std::size_t i = 0; i < kCommandTable.size(); ++i) {
        const CommandLayout& row = kCommandTable[i];
        if (static_cast<std::size_t>(row.id) != i) return false; // Layout() indexes by id
        if (!LayoutBytes(row.request)) return false;
        // Variants of one code are one command to the link: the same count of attempts.
        for (std::size_t j = 0; j < i; ++j)
            if (kCommandTable[j].code == row.code && kCommandTable[j].attempts != row.attempts)
                return false;
    }
    return true;
}
} // namespace detail
static_assert(detail::TableIsSound(),
              "a command table row out of order, or variants with different attempts");

} // namespace kt::protocol
