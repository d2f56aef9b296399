// The program operations against the virtual controller: lines written and read back,
// refusals kept with their reason, clearing at the line's own addresses, the valid mark.

#include "regulation/program_device.h"
#include "regulation/program_editor.h"
#include "sim_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kt::regulation {
namespace {

sim::SimOptions stoppedClock() {
    sim::SimOptions options;
    options.speed = 0;
    return options;
}

// The bytes are copied while the lock is held, so the caller can compare them later without it.
// The range must lie within the parameter memory, as nothing here checks it.
std::vector<std::uint8_t> memory(testing::SimConnection& sim, std::size_t from, std::size_t n) {
    std::lock_guard lock(sim.server.firmware().stateLock());
    const auto& bytes = sim.server.firmware().device().parameters;
    return {bytes.begin() + long(from), bytes.begin() + long(from + n)};
}

TEST(ProgramDeviceTest, ALineIsWrittenAsModeAndNextProgramInOneByteAndReadBack) {
    testing::SimConnection sim(stoppedClock());
    ProgramRow row = FillerRow(3, 7);
    // 301.25 has an exact 32-bit float form, so the value read back can be compared for equality.
    row.Val = 301.25;
    row.Time = 600;
    row.Mode = 3;
    row.NextProgNum = 15;
    row.NextProgLine = 8;
    // After the four value bytes come the time, 600 = 0x0258, high byte first, then one byte with
    // mode 3 in the upper half and program 15 in the lower, 0x3F, and last the next line, 8.
    const LineResult written = WriteProgramLine(sim.device, 3, row);
    ASSERT_TRUE(written.ok) << written.reason;
    EXPECT_EQ(memory(sim, protocol::ProgramLineAddress(3, 7) + 4, 4),
              (std::vector<std::uint8_t>{0x02, 0x58, 0x3F, 0x08}));
    const LineResult read = ReadProgramLine(sim.device, 3, 7);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.stored.Val, 301.25);
    EXPECT_EQ(read.stored.Mode, 3);
    EXPECT_EQ(read.stored.NextProgNum, 15);
    EXPECT_EQ(read.stored.StateImage, kStateImageTarget) << "program 15 is a target like any";

    // The other fields still hold what was just accepted, so the mode alone causes this refusal.
    row.Mode = 1;
    EXPECT_EQ(WriteProgramLine(sim.device, 3, row).reason, "not a mode of a program line");
}

TEST(ProgramDeviceTest, ARefusedWriteSaysWhy) {
    testing::SimConnection sim(stoppedClock());
    ProgramRow row = FillerRow(16, 0); // the controller has no program 16
    // The filler values are replaced by valid ones, so that program number 16 is all there is to
    // refuse. The reason quotes the controller's own error, which shows that the request went out
    // to it.
    row.Mode = 0;
    row.NextProgLine = 0;
    row.NextProgNum = 0;
    const LineResult result = WriteProgramLine(sim.device, 16, row);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, "the controller refused it (Error in parameters or command format)");
}

TEST(ProgramDeviceTest, ClearingErasesTheLinesOwnBytesEvenTheLastLineOfTheLastProgram) {
    testing::SimConnection sim(stoppedClock());
    // The very first and the very last line are the edges where a wrong address would run outside
    // the program table.
    for (auto [program, line] : {std::pair{0, 0}, std::pair{15, 49}}) {
        ProgramRow row = FillerRow(program, line);
        row.Val = 1;
        row.Time = 1;
        row.Mode = 4;
        row.NextProgNum = 0;
        row.NextProgLine = 0;
        ASSERT_TRUE(WriteProgramLine(sim.device, program, row).ok);
        const std::size_t address = protocol::ProgramLineAddress(unsigned(program), unsigned(line));
        const auto neighbour = memory(sim, address - 8, 8);
        const LineResult cleared = ClearProgramLine(sim.device, program, line);
        ASSERT_TRUE(cleared.ok) << cleared.reason;
        EXPECT_TRUE(IsEmptyLine(cleared.stored));
        // Four 0xFF bytes read as a 32-bit float are not a number, so an erased line has no value.
        // NaN is unequal even to itself, hence isnan.
        EXPECT_TRUE(std::isnan(cleared.stored.Val));
        EXPECT_EQ(memory(sim, address, 8), std::vector<std::uint8_t>(8, 0xFF));
        EXPECT_EQ(memory(sim, address - 8, 8), neighbour) << "nothing before the line";
    }
}

// Line l of program 3 holds the value 100 + l in the controller's memory.
void storeNumberedLines(testing::SimConnection& sim, int lines) {
    std::lock_guard lock(sim.server.firmware().stateLock());
    auto& bytes = sim.server.firmware().device().parameters;
    for (int line = 0; line < lines; ++line) {
        const float value = float(100 + line);
        std::uint32_t bits = 0;
        // memcpy gives the float's bit pattern without breaking the aliasing rules. The record
        // then takes it high byte first, followed by time 10, mode 3 and program 3 in one byte,
        // and the following line as the next one.
        std::memcpy(&bits, &value, sizeof bits);
        const std::size_t at = protocol::ProgramLineAddress(3, unsigned(line));
        const std::uint8_t record[8] = {std::uint8_t(bits >> 24),
                                        std::uint8_t(bits >> 16),
                                        std::uint8_t(bits >> 8),
                                        std::uint8_t(bits),
                                        0,
                                        10,
                                        0x33,
                                        std::uint8_t(line + 1)};
        std::copy(std::begin(record), std::end(record), bytes.begin() + long(at));
    }
}

TEST(ProgramDeviceTest, AReplyThatCameTooLateNeverFillsTheNextLine) {
    // Replies slower than the link waits: each request's answer reaches the one after it.
    sim::FaultOptions late;
    late.delayMs = 900;
    testing::SimConnection sim(stoppedClock(), late);
    storeNumberedLines(sim, 3);
    int answered = 0;
    for (int line = 0; line < 3; ++line) {
        const LineResult read = ReadProgramLine(sim.device, 3, line);
        if (!read.ok) {
            EXPECT_TRUE(IsEmptyLine(read.stored)) << "placeholders, and the result says so";
            EXPECT_FALSE(read.reason.empty());
            continue;
        }
        ++answered;
        EXPECT_EQ(read.stored.Val, 100 + line) << "line " << line;
        EXPECT_EQ(read.stored.NextProgLine, line + 1) << "line " << line;
    }
    // Without this the test would also pass if every read failed.
    EXPECT_GT(answered, 0) << "asking again reaches the reply meant for the line";
}

TEST(ProgramDeviceTest, TheValidMarkIsSetAndQueried) {
    testing::SimConnection sim(stoppedClock());
    EXPECT_EQ(QueryProgramValid(sim.device, 4), false);
    EXPECT_EQ(MarkProgram(sim.device, 4, true), true);
    EXPECT_EQ(QueryProgramValid(sim.device, 4), true);
    // MarkProgram returns the mark as it stands afterwards and not whether the call succeeded, so
    // removing the mark gives false.
    EXPECT_EQ(MarkProgram(sim.device, 4, false), false);
    EXPECT_EQ(QueryProgramValid(sim.device, 4), false);
}

} // namespace
} // namespace kt::regulation
