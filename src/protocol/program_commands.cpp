// Program lines, direct access to the parameter memory, and the KT7207 board's digital
// inputs and output.

#include "protocol/kt7200_adv.h"

namespace kt::protocol {

bool TKT7200Adv::ProgramLine(ProgramLineRecord& line) {
    CommandFrame frame(0x45);
    BeginRequest(frame);
    frame.writer.put8(line.operation);
    frame.writer.put8(line.program);
    frame.writer.put8(line.line);
    frame.writer.putFloat(line.value);
    frame.writer.put16(line.time);
    frame.writer.put8(line.modeNext);
    frame.writer.put8(line.nextLine);
    auto [ok, decode] = Exchange(frame, 11);
    if (decode) {
        line.operation = frame.reader.get8();
        line.program = frame.reader.get8();
        line.line = frame.reader.get8();
        line.value = frame.reader.getFloat();
        line.time = frame.reader.get16();
        line.modeNext = frame.reader.get8();
        line.nextLine = frame.reader.get8();
    }
    return ok;
}

bool TKT7200Adv::WriteParameter(std::uint8_t area, std::uint16_t address, std::uint8_t value) {
    CommandFrame frame(0x44);
    BeginRequest(frame);
    frame.writer.put8(0);
    frame.writer.put8(area);
    frame.writer.put16(address);
    frame.writer.put8(value);
    return Exchange(frame, 0).result;
}

bool TKT7200Adv::ReadParameter(std::uint8_t area, std::uint16_t address, std::uint8_t& value) {
    CommandFrame frame(0x44);
    BeginRequest(frame);
    frame.writer.put8(1);
    frame.writer.put8(area);
    frame.writer.put16(address);
    frame.writer.put8(1);
    auto [ok, decode] = Exchange(frame, 1);
    if (decode) value = frame.reader.get8();
    return ok;
}

bool TKT7200Adv::ReadInputPrograms(std::uint8_t line, std::uint8_t& echo, std::uint8_t& programs) {
    CommandFrame frame(0x4E);
    BeginRequest(frame);
    frame.writer.put8(line);
    auto [ok, decode] = Exchange(frame, 2);
    if (decode) {
        echo = frame.reader.get8();
        programs = frame.reader.get8();
    }
    return ok;
}

bool TKT7200Adv::WriteInputPrograms(std::uint8_t line, std::uint8_t programs) {
    CommandFrame frame(0x4E);
    BeginRequest(frame);
    frame.writer.put8(line);
    frame.writer.put8(programs);
    return Exchange(frame, 0).result;
}

bool TKT7200Adv::ReadDigitalOutput(std::uint8_t& state) {
    CommandFrame frame(0x4D);
    BeginRequest(frame);
    auto [ok, decode] = Exchange(frame, 1);
    if (decode) state = frame.reader.get8();
    return ok;
}

bool TKT7200Adv::WriteDigitalOutput(std::uint8_t state, std::uint8_t& stateNow) {
    CommandFrame frame(0x4D);
    BeginRequest(frame);
    frame.writer.put8(state);
    auto [ok, decode] = Exchange(frame, 1);
    if (decode) stateNow = frame.reader.get8();
    return ok;
}

} // namespace kt::protocol
