/*
 * Moves the board's programs, input bits and output between a Kt7207Settings and the controller,
 * one exchange after another. A failed step adds a line to the failures and the next step still
 * runs, so a result can be partly read or partly written. The two input bits share a register with
 * other bits, so a write of them starts from the register's present value.
 */
#include "settings/kt7207_settings.h"

#include "protocol/exchange_failure.h"

namespace kt::settings {
namespace {

std::string why(const protocol::TKT7200Adv& device) {
    return protocol::ExchangeFailureText(device);
}

std::string channelText(int line) {
    return "Channel #" + std::to_string(line + 1);
}

} // namespace

std::uint8_t InputProgramsByte(int risingProgram, int fallingProgram) {
    // Each program is cut to four bits: rising 3 and falling 10 give 0x3A, while 16 would wrap to
    // 0. The range 0..15 is therefore for the caller to keep.
    return std::uint8_t(((risingProgram & 0x0F) << 4) | (fallingProgram & 0x0F));
}

std::uint8_t BoardRegisterWith(std::uint8_t boardRegister, const Kt7207Settings& settings) {
    const std::uint8_t bits[2] = {protocol::kKt7207Line1NotInput, protocol::kKt7207Line2NotInput};
    // The register bits mean "not an input", the reverse of digitalInput: true clears the line's
    // bit and false sets it. With both lines as inputs both bits end up clear, whatever they were
    // before.
    for (int line = 0; line < 2; ++line)
        boardRegister = settings.digitalInput[line] ? std::uint8_t(boardRegister & ~bits[line])
                                                    : std::uint8_t(boardRegister | bits[line]);
    return boardRegister;
}

Kt7207Reading ReadKt7207(protocol::TKT7200Adv& device, Kt7207Settings& settings) {
    Kt7207Reading reading;
    for (int line = 0; line < 2; ++line) {
        std::uint8_t echo = 0, programs = 0;
        reading.programsRead[line] = device.ReadInputPrograms(std::uint8_t(line), echo, programs);
        if (!reading.programsRead[line]) {
            reading.programsWhy[line] = channelText(line) + " programs: " + why(device);
            reading.failures.push_back(reading.programsWhy[line]);
            // Skipping the rest keeps this line's programs in the settings as they were; the other
            // line is still read.
            continue;
        }
        // Takes apart what InputProgramsByte packs: 0x3A gives falling 10 and rising 3.
        settings.fallingProgram[line] = programs & 0x0F;
        settings.risingProgram[line] = programs >> 4;
    }
    std::uint8_t boardRegister = 0;
    reading.registerRead = device.ReadParameter(protocol::kAreaKt7207, 0, boardRegister);
    if (reading.registerRead) {
        // Both flags come from the one register read, so they are updated together or not at all.
        settings.digitalInput[0] = !(boardRegister & protocol::kKt7207Line1NotInput);
        settings.digitalInput[1] = !(boardRegister & protocol::kKt7207Line2NotInput);
    } else {
        reading.registerWhy = "Digital Input: " + why(device);
        reading.failures.push_back(reading.registerWhy);
    }
    std::uint8_t output = 0;
    reading.outputRead = device.ReadDigitalOutput(output);
    if (reading.outputRead)
        settings.digitalOutput = output == 1;
    else {
        reading.outputWhy = "Digital Output: " + why(device);
        reading.failures.push_back(reading.outputWhy);
    }
    return reading;
}

std::vector<std::string> WriteKt7207(protocol::TKT7200Adv& device, const Kt7207Settings& settings,
                                     bool& outputNow, const Kt7207Parts& parts) {
    std::vector<std::string> failures;
    for (int line = 0; line < 2; ++line)
        if (parts.programs[line] &&
            !device.WriteInputPrograms(
                std::uint8_t(line),
                InputProgramsByte(settings.risingProgram[line], settings.fallingProgram[line])))
            failures.push_back(channelText(line) + " programs: " + why(device));
    // Only the two input bits are ours: the register is read so that its other bits survive,
    // and left alone when it cannot be read.
    if (parts.inputs) {
        std::uint8_t boardRegister = 0;
        if (!device.ReadParameter(protocol::kAreaKt7207, 0, boardRegister))
            failures.push_back("Digital Input: " + why(device));
        else if (!device.WriteParameter(protocol::kAreaKt7207, 0,
                                        BoardRegisterWith(boardRegister, settings)))
            failures.push_back("Digital Input: " + why(device));
    }
    if (parts.output) {
        std::uint8_t stateNow = 0;
        // The caller's outputNow changes only when the controller answers, and then to the
        // answered state rather than the requested one. After a failure it keeps its earlier
        // value.
        if (device.WriteDigitalOutput(settings.digitalOutput ? 1 : 0, stateNow))
            outputNow = stateNow == 1;
        else
            failures.push_back("Digital Output: " + why(device));
    }
    return failures;
}

} // namespace kt::settings
