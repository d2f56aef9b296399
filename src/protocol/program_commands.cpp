// Program lines, direct access to the parameter memory, and the KT7207 board's digital
// inputs and output.

#include "protocol/command_call.h"
#include "protocol/kt7200_adv.h"

namespace kt::protocol {
namespace {

constexpr std::uint8_t kReadOneByte = 1;

} // namespace

// The reply is decoded into the same seven fields the request was built from, so l no longer holds
// what was sent once a reply has been taken; a caller that compares the two keeps a copy.
bool TKT7200Adv::ProgramLine(ProgramLineRecord& l) {
    return Call<Cmd::ProgramLine>(
               *this, Send(l.operation, l.program, l.line, l.value, l.time, l.modeNext, l.nextLine),
               Into(l.operation, l.program, l.line, l.value, l.time, l.modeNext, l.nextLine))
        .result;
}

bool TKT7200Adv::WriteParameter(std::uint8_t area, std::uint16_t address, std::uint8_t value) {
    return Call<Cmd::WriteParameter>(*this, Send(kParameterWrite, area, address, value)).result;
}

// kReadOneByte is the requested length and matches the single byte that Into decodes; a longer
// read has to change both.
bool TKT7200Adv::ReadParameter(std::uint8_t area, std::uint16_t address, std::uint8_t& value) {
    return Call<Cmd::ReadParameter>(*this, Send(kParameterRead, area, address, kReadOneByte),
                                    Into(value))
        .result;
}

// The first byte of the reply goes to the caller as echo; it is not compared with line here.
bool TKT7200Adv::ReadInputPrograms(std::uint8_t line, std::uint8_t& echo, std::uint8_t& programs) {
    return Call<Cmd::ReadInputPrograms>(*this, Send(line), Into(echo, programs)).result;
}

bool TKT7200Adv::WriteInputPrograms(std::uint8_t line, std::uint8_t programs) {
    return Call<Cmd::WriteInputPrograms>(*this, Send(line, programs)).result;
}

bool TKT7200Adv::ReadDigitalOutput(std::uint8_t& state) {
    return Call<Cmd::ReadDigitalOutput>(*this, Send(), Into(state)).result;
}

// stateNow is filled from the reply and not from state, so the caller can compare the two.
bool TKT7200Adv::WriteDigitalOutput(std::uint8_t state, std::uint8_t& stateNow) {
    return Call<Cmd::WriteDigitalOutput>(*this, Send(state), Into(stateNow)).result;
}

} // namespace kt::protocol
