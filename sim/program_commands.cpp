// Stored programs, direct parameter memory access and the KT7207 digital I/O board.

#include "firmware.h"

#include "protocol/device_link.h"
#include "protocol/kt7200_adv.h"
#include "regulation.h"

namespace kt::sim {
namespace {

using namespace protocol;

// Programs run from 0 to 15 and lines from 0 to 49. The first 16 bytes of the parameter memory
// hold one validity mark per program.
constexpr unsigned kPrograms = 16;
constexpr unsigned kLines = 50;

// Uses the field order of the request, so the same builder serves accepted answers and refused
// echoes.
Reply lineReply(std::uint8_t op, std::uint8_t program, std::uint8_t line, const StoredLine& s) {
    return Reply{}
        .put8(op)
        .put8(program)
        .put8(line)
        .putFloat(s.value)
        .put16(s.time)
        .put8(s.modeNext)
        .put8(s.nextLine);
}

// The operation byte selects between writing a line, reading one, setting a program's validity
// mark and querying it. The whole request is parsed first, so that a refusal can echo it.
void addProgramLine(SimFirmware& fw) {
    fw.AddCommand(Cmd::ProgramLine, [](SimFirmware& f, ByteReader& in) {
        const std::uint8_t op = in.get8(), program = in.get8(), line = in.get8();
        StoredLine stored;
        stored.value = in.getFloat();
        stored.time = in.get16();
        stored.modeNext = in.get8();
        stored.nextLine = in.get8();
        // A refused line comes back as it was asked for.
        const Reply refused = lineReply(op, program, line, stored).refused();
        // This must come before the switch, because the mark and query operations index the memory
        // by program without a further check.
        if (program >= kPrograms) return refused;
        std::lock_guard lock(f.stateLock());
        std::vector<std::uint8_t>& memory = f.device().parameters;
        switch (op) {
        case kProgramWriteLine:
            if (line >= kLines) return refused;
            WriteStoredLine(memory, program, line, stored);
            // StartMode refuses a program whose mark is not kProgramValid, so after its last edit
            // a client has to send the mark operation before the program can start.
            memory[program] = kProgramNotValid; // an edited program is valid once finished
            // Reading the line back makes the answer show what the memory now holds.
            return lineReply(op, program, line, ReadStoredLine(memory, program, line));
        case kProgramReadLine:
            if (line >= kLines) return refused;
            return lineReply(op, program, line, ReadStoredLine(memory, program, line));
        case kProgramMark:
            // Here the line byte carries the mark itself, so it is not held to the line range.
            memory[program] = line;
            return lineReply(op, program, memory[program], StoredLine{});
        case kProgramQuery:
            // The mark comes back in the line field, followed by a zeroed line.
            return lineReply(op, program, memory[program], StoredLine{});
        default:
            return refused;
        }
    });
}

// Both commands share this handler, and the operation byte, 0 to write and 1 to read, decides what
// happens.
void addParameterAccess(SimFirmware& fw) {
    fw.AddCommand({Cmd::WriteParameter, Cmd::ReadParameter}, [](SimFirmware& f, ByteReader& in) {
        const std::uint8_t op = in.get8(), area = in.get8();
        const std::uint16_t address = in.get16();
        const std::uint8_t value = in.get8();
        if (op > 1) return BadRequest();
        const bool read = op == 1;
        // A read has to carry 1 in its value byte. Refused reads still return one data byte, a
        // zero.
        if (read && value != 1) return Reply{}.put8(0).refused();
        std::lock_guard lock(f.stateLock());
        DeviceState& d = f.device();
        // The pointer stays null unless area and address name an existing cell, so one test below
        // covers every refusal. The I/O board's area has a single register, at address 0, and
        // exists only while the board is present.
        std::uint8_t* cell = nullptr;
        if (area == kAreaParameters && address < d.parameters.size()) cell = &d.parameters[address];
        if (area == kAreaKt7207 && address == 0 && d.kt7207Present) cell = &d.kt7207Register;
        if (!cell) return read ? Reply{}.put8(0).refused() : BadRequest();
        if (read) return Reply{}.put8(*cell);
        *cell = value;
        return Reply{};
    });
}

void addDigitalIo(SimFirmware& fw) {
    fw.AddCommand(
        {Cmd::ReadInputPrograms, Cmd::WriteInputPrograms}, [](SimFirmware& f, ByteReader& in) {
            // The payload length tells a write from a read, so it must be measured before the
            // first byte is taken.
            const bool write = in.remaining() == RequestBytes(Cmd::WriteInputPrograms);
            const std::uint8_t line = in.get8();
            std::lock_guard lock(f.stateLock());
            DeviceState& d = f.device();
            if (!d.kt7207Present || line > 1)
                return write ? BadRequest() : NothingAt(Cmd::ReadInputPrograms, line).refused();
            if (!write) return Reply{}.put8(line).put8(d.inputPrograms[line]);
            d.inputPrograms[line] = in.get8();
            return Reply{};
        });
    fw.AddCommand({Cmd::ReadDigitalOutput, Cmd::WriteDigitalOutput},
                  [](SimFirmware& f, ByteReader& in) {
                      std::lock_guard lock(f.stateLock());
                      DeviceState& d = f.device();
                      if (!d.kt7207Present) return Reply{}.put8(0).refused();
                      // Nothing has been read from the request yet, so the remaining length is
                      // still the full payload that marks a write.
                      if (in.remaining() == RequestBytes(Cmd::WriteDigitalOutput)) {
                          const std::uint8_t state = in.get8();
                          // A refused state changes nothing, and the reply carries the output's
                          // present value.
                          if (state > 1) return Reply{}.put8(d.digitalOutput).refused();
                          d.digitalOutput = state;
                      }
                      return Reply{}.put8(d.digitalOutput);
                  });
}

} // namespace

void AddProgramCommands(SimFirmware& fw) {
    addProgramLine(fw);
    addParameterAccess(fw);
    addDigitalIo(fw);
}

} // namespace kt::sim
