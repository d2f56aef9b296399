/*
 * Classifies requests by the protocol's command table and turns their bytes into text.
 * RecogniseRequest finds the command behind a code and its data and takes the write flag from
 * ChangesController, except where an operation byte decides. kPairs joins a write to the read that
 * shows its effect, and is searched from either side by PairOfWrite and PairOfRead. ChannelOf and
 * FieldsText draw the channel and the readable fields from the raw bytes. Nothing here keeps state
 * between calls.
 */
#include "journal/write_command.h"

#include "protocol/byte_codec.h"
#include "protocol/kt7200_adv.h"

#include <array>
#include <charconv>
#include <utility>

namespace kt::journal {

using protocol::Cmd;

// The switch has no default, so a compiler that warns about unhandled enumerators points at a
// command added to the table but not sorted here. ProgramLine counts as a change here although the
// same command also reads; RecogniseRequest settles that by the operation byte.
bool ChangesController(Cmd command) {
    switch (command) {
    case Cmd::WriteDeviceAddress:
    case Cmd::WriteCommSettings:
    case Cmd::ResetDevice:
    case Cmd::WriteGeneralOptions:
    case Cmd::SetRegulationMode:
    case Cmd::WriteSetpoint:
    case Cmd::WriteSignalCriterion:
    case Cmd::WriteTemperatureLimits:
    case Cmd::WriteAutoStart:
    case Cmd::WritePidCoefficients:
    case Cmd::StartAutoPid:
    case Cmd::WriteTRegulationVoltage:
    case Cmd::WriteDacCoefficients:
    case Cmd::WriteVoltageLimit:
    case Cmd::StartZMeasurement:
    case Cmd::StoreZResult:
    case Cmd::WriteThermistorFunction:
    case Cmd::WriteThermistorCoefficient:
    case Cmd::WriteCurrentCode:
    case Cmd::WriteGainCode:
    case Cmd::WriteRangeCode:
    case Cmd::WriteRangeCodeTwice:
    case Cmd::AdcCalibrationStep:
    case Cmd::WriteCalibrationResistor:
    case Cmd::WriteAdcChannels:
    case Cmd::ProgramLine:
    case Cmd::WriteParameter:
    case Cmd::WriteInputPrograms:
    case Cmd::WriteDigitalOutput:
    case Cmd::WriteDacVoltage:
    case Cmd::WriteDacCode:
    case Cmd::SetOutputState:
        return true;
    // What the controller streams to the program: the program sets it on every connection
    // and monitor run, and it configures nothing a user chose.
    case Cmd::SetTelemetryOutput:
        return false;
    case Cmd::ReadDeviceId:
    case Cmd::ReadFirmwareVersion:
    case Cmd::ReadDeviceInfo:
    case Cmd::ReadSerialNumber:
    case Cmd::ReadTelemetry:
    case Cmd::ReadDeviceStatus:
    case Cmd::ReadCommSettings:
    case Cmd::ReadGeneralOptions:
    case Cmd::ReadSetpoint:
    case Cmd::ReadTemperatureLimits:
    case Cmd::ReadAutoStart:
    case Cmd::ReadPidCoefficients:
    case Cmd::ReadTRegulationVoltage:
    case Cmd::ReadDacParameters:
    case Cmd::ReadZResult:
    case Cmd::ReadZReference:
    case Cmd::ReadThermistorCoefficient:
    case Cmd::ReadCurrentCode:
    case Cmd::ReadInputRange:
    case Cmd::ReadAdc:
    case Cmd::ReadAdcChannels:
    case Cmd::ReadParameter:
    case Cmd::ReadInputPrograms:
    case Cmd::ReadDigitalOutput:
        return false;
    }
    // Reached only by a value that is none of the enumerators above.
    return false;
}

// Goes through the whole table without stopping at a match, so if several rows fit the code and
// the length, the last one stands. The length is compared before any byte is looked at, which is
// what lets the parameter checks read the first byte.
std::optional<RequestKind> RecogniseRequest(std::uint8_t code,
                                            std::span<const std::uint8_t> request) {
    std::optional<Cmd> found;
    for (const protocol::CommandLayout& row : protocol::kCommandTable) {
        if (row.code != code || protocol::RequestBytes(row.id) != request.size()) continue;
        // Parameter access reads and writes in one layout: its first byte says which.
        if (row.id == Cmd::WriteParameter && request[0] != protocol::kParameterWrite) continue;
        if (row.id == Cmd::ReadParameter && request[0] != protocol::kParameterRead) continue;
        found = row.id;
    }
    if (!found) return std::nullopt;
    // One table row serves reading, writing and marking a program line, so the operation byte
    // decides instead of ChangesController. A request that starts with kProgramReadLine comes out
    // as ProgramLine with write false.
    if (*found == Cmd::ProgramLine)
        return RequestKind{*found, request[0] == protocol::kProgramWriteLine ||
                                       request[0] == protocol::kProgramMark};
    return RequestKind{*found, ChangesController(*found)};
}

namespace {

// The two numbers are a half-open byte range that must name the same target in the write and in
// the read. 0, 0 is an empty key, for settings with a single target. With 0, 2 a thermistor
// coefficient write that begins with bytes 1 and 3 matches the read that begins with 1 and 3.
// Ranges that start at 1 step over the operation byte, which differs between the two sides. Two
// writes share ReadDacParameters, and their ranges must stay equal, because PairOfRead returns the
// first row that fits.
constexpr std::array kPairs = {
    ReadPair{Cmd::WriteCommSettings, Cmd::ReadCommSettings, 0, 0},
    ReadPair{Cmd::WriteGeneralOptions, Cmd::ReadGeneralOptions, 0, 0},
    ReadPair{Cmd::WriteSetpoint, Cmd::ReadSetpoint, 0, 1},
    ReadPair{Cmd::WriteTemperatureLimits, Cmd::ReadTemperatureLimits, 0, 1},
    ReadPair{Cmd::WriteAutoStart, Cmd::ReadAutoStart, 0, 1},
    ReadPair{Cmd::WritePidCoefficients, Cmd::ReadPidCoefficients, 0, 1},
    ReadPair{Cmd::WriteTRegulationVoltage, Cmd::ReadTRegulationVoltage, 0, 1},
    ReadPair{Cmd::WriteDacCoefficients, Cmd::ReadDacParameters, 0, 1},
    ReadPair{Cmd::WriteVoltageLimit, Cmd::ReadDacParameters, 0, 1},
    ReadPair{Cmd::WriteThermistorCoefficient, Cmd::ReadThermistorCoefficient, 0, 2},
    ReadPair{Cmd::WriteCurrentCode, Cmd::ReadCurrentCode, 0, 1},
    ReadPair{Cmd::WriteAdcChannels, Cmd::ReadAdcChannels, 0, 0},
    ReadPair{Cmd::WriteParameter, Cmd::ReadParameter, 1, 4},
    ReadPair{Cmd::WriteInputPrograms, Cmd::ReadInputPrograms, 0, 1},
    ReadPair{Cmd::WriteDigitalOutput, Cmd::ReadDigitalOutput, 0, 0},
    ReadPair{Cmd::ProgramLine, Cmd::ProgramLine, 1, 3, protocol::kProgramWriteLine,
             protocol::kProgramReadLine},
};

// A pair without an operation byte fits any request; one with it never fits an empty request.
bool OperationFits(const std::optional<std::uint8_t>& operation,
                   std::span<const std::uint8_t> request) {
    return !operation || (!request.empty() && request[0] == *operation);
}

} // namespace

// Null when no read shows the effect. A program mark ends here too: its command has a pair, but
// only for the line-writing operation. The pointer is into the constant table and stays valid.
const ReadPair* PairOfWrite(Cmd write, std::span<const std::uint8_t> request) {
    for (const ReadPair& pair : kPairs)
        if (pair.write == write && OperationFits(pair.writeOperation, request)) return &pair;
    return nullptr;
}

// The row found may name a different write than the one last sent; callers that want the read and
// its key range can rely on both.
const ReadPair* PairOfRead(Cmd read, std::span<const std::uint8_t> request) {
    for (const ReadPair& pair : kPairs)
        if (pair.read == read && OperationFits(pair.readOperation, request)) return &pair;
    return nullptr;
}

// Only commands whose first byte is a channel are listed, so a new per-channel write has to be
// added here or it is recorded with -1. An empty request gives -1 as well.
int ChannelOf(Cmd command, std::span<const std::uint8_t> request) {
    switch (command) {
    case Cmd::SetRegulationMode:
    case Cmd::WriteSetpoint:
    case Cmd::WriteSignalCriterion:
    case Cmd::WriteTemperatureLimits:
    case Cmd::WriteAutoStart:
    case Cmd::WritePidCoefficients:
    case Cmd::StartAutoPid:
    case Cmd::WriteTRegulationVoltage:
    case Cmd::WriteDacCoefficients:
    case Cmd::WriteVoltageLimit:
    case Cmd::StartZMeasurement:
    case Cmd::WriteThermistorFunction:
    case Cmd::WriteThermistorCoefficient:
    case Cmd::WriteCurrentCode:
    case Cmd::WriteRangeCode:
    case Cmd::WriteRangeCodeTwice:
    case Cmd::WriteDacVoltage:
    case Cmd::WriteDacCode:
    case Cmd::SetOutputState:
        return request.empty() ? -1 : request[0];
    default:
        return -1; // none, or an ADC input, a program or an address the sent fields show
    }
}

namespace {

// to_chars ignores the locale, so the decimal point is always a dot, and for a float it writes the
// shortest digits that read back to the same value. 32 characters hold any 32-bit integer or float
// in that form.
template <typename T> void appendNumber(std::string& text, T value) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

} // namespace

// Walks the layout letter by letter while the reader moves through the bytes. For the layout "c
// f", a byte 1 followed by the float 25.5 gives "1 25.5". Blanks in the layout are skipped, and
// the separator is written before each field but the first, so the text never ends in a blank.
// Bytes left over after the layout are ignored.
std::optional<std::string> FieldsText(std::string_view layout,
                                      std::span<const std::uint8_t> bytes) {
    protocol::ByteReader reader(bytes.data(), bytes.size());
    std::string text;
    bool first = true;
    for (const char field : layout) {
        if (field == ' ') continue;
        if (!std::exchange(first, false)) text += ' ';
        switch (field) {
        case 'c':
            appendNumber(text, unsigned{reader.get8()});
            break;
        case 'd':
            appendNumber(text, unsigned{reader.get16()});
            break;
        case 'l':
            appendNumber(text, reader.get32());
            break;
        case 'f':
            appendNumber(text, reader.getFloat());
            break;
        // Takes the bytes up to the first zero, or all that remain when there is none, so
        // unterminated text does not run past the reply.
        case 's': { // text ends every layout that holds it
            const auto rest = bytes.subspan(reader.position());
            std::size_t length = 0;
            while (length < rest.size() && rest[length] != 0)
                ++length;
            text.append(reinterpret_cast<const char*>(rest.data()), length);
            return text;
        }
        default:
            return std::nullopt;
        }
        // Checked after each field, because the overrun shows only once the read was tried. The
        // text gathered so far, with the bad value in it, is dropped.
        if (reader.overrun()) return std::nullopt;
    }
    return text;
}

} // namespace kt::journal
