#pragma once
// The KT7207 board's settings: per input line the programs its falling and rising edges
// start and whether it is a digital input, and the digital output (the relay that follows
// the temperature-settled criterion). Read and written through the board's commands.

#include "protocol/kt7200_adv.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kt::settings {

struct Kt7207Settings {
    int fallingProgram[2] = {0, 0}; // 0..15, per input line (channel)
    int risingProgram[2] = {0, 0};  // 0..15
    bool digitalInput[2] = {true, true};
    bool digitalOutput = false;
};

// The program byte of one line: rising program in the high nibble, falling in the low.
std::uint8_t InputProgramsByte(int risingProgram, int fallingProgram);
// The board register with the two "not a digital input" bits set from `settings`; the
// other bits kept.
std::uint8_t BoardRegisterWith(std::uint8_t boardRegister, const Kt7207Settings& settings);

struct Kt7207Reading {
    bool programsRead[2] = {false, false}; // a line not read keeps its programs as they were
    bool registerRead = false;
    bool outputRead = false;
    std::vector<std::string> failures; // what was not read and why, one line each
    // Why each part was not read (the same texts), empty for a part that was.
    std::string programsWhy[2];
    std::string registerWhy;
    std::string outputWhy;
};

// The parts of the board a write sends; a part whose value is unknown is left alone.
struct Kt7207Parts {
    bool programs[2] = {true, true};
    bool inputs = true; // both lines' input bits, one register
    bool output = true;
};

// Reads into `settings`; only what was answered changes.
Kt7207Reading ReadKt7207(protocol::TKT7200Adv& device, Kt7207Settings& settings);

// Writes the `parts` asked for: each line's programs, the input bits (the register read
// first, its other bits kept) and the output. Every step is tried; the failures say which and
// why. The output is in force as the controller answered it (`outputNow`).
std::vector<std::string> WriteKt7207(protocol::TKT7200Adv& device, const Kt7207Settings& settings,
                                     bool& outputNow, const Kt7207Parts& parts = {});

} // namespace kt::settings
