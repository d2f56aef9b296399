/*
 * Turns program rows into exchanges with the controller and the replies back into rows. Reads and
 * writes pass through a packed line record, which is decoded in one place, so a row looks the same
 * whichever call produced it. A clear overwrites the line's parameter bytes and then relies on the
 * read to show what is stored there. No state is kept between calls: the outcome, the row and a
 * reason in words go back to the caller.
 */
#include "regulation/program_device.h"

#include "protocol/exchange_failure.h"
#include "regulation/program_editor.h"

#include <cmath>
#include <limits>

namespace kt::regulation {
namespace {

using protocol::ProgramLineRecord;

// Program and line come from the caller, not from the record. The mode and next program share one
// byte: 0x35 gives mode 3 and next program 5, and the erased byte 0xFF gives 15 and 15. StateImage
// is worked out last because it depends on both jump fields.
ProgramRow rowFrom(const ProgramLineRecord& record, int program, int line) {
    ProgramRow row;
    row.ProgramNum = program;
    row.LineNum = line;
    row.Val = record.value;
    row.Time = record.time;
    row.Mode = record.modeNext >> 4;
    row.NextProgNum = record.modeNext & 0x0F;
    row.NextProgLine = record.nextLine;
    row.StateImage = TargetStateImage(row, kLastProgram);
    return row;
}

// Stale replies queue up behind a slow line; a few more requests drain them.
constexpr int kEchoAttempts = 4;

std::string failure(const protocol::TKT7200Adv& device) {
    return protocol::ExchangeFailureText(device);
}

} // namespace

LineResult ReadProgramLine(protocol::TKT7200Adv& device, int program, int line) {
    LineResult result;
    result.stored = FillerRow(program, line);
    // A reply that came too late for its own request is taken by the next one: the echoed
    // numbers tell it apart, and asking again reaches the reply meant for this line.
    for (int attempt = 0; attempt < kEchoAttempts; ++attempt) {
        // The record is rebuilt on each attempt because the exchange writes its reply into it.
        // After a mismatched reply it would otherwise ask for the wrong line.
        ProgramLineRecord record{protocol::kProgramReadLine,
                                 std::uint8_t(program),
                                 std::uint8_t(line),
                                 -1.0f,
                                 0xFFFF,
                                 0xFF,
                                 0xFF};
        // A failed exchange ends the read at once; just the replies for another line use up the
        // attempts.
        if (!device.ProgramLine(record)) {
            result.reason = "read: " + failure(device);
            return result;
        }
        if (record.operation == protocol::kProgramReadLine && record.program == program &&
            record.line == line) {
            result.ok = true;
            result.reason.clear();
            result.stored = rowFrom(record, program, line);
            return result;
        }
        result.reason = "read: the controller answered for program " +
                        std::to_string(record.program) + " line " + std::to_string(record.line);
    }
    // Four mismatched replies end here with ok false, the filler row, and a reason naming the line
    // of the last reply.
    return result;
}

// The mode check also keeps filler rows off the wire, since their mode 15 is not one a line may
// hold. Time is unsigned, so its upper bound is enough. A finite double such as 1e39 is refused
// because it does not fit a 32-bit float.
std::string LineWireProblem(const ProgramRow& row) {
    if (row.LineNum < 0 || row.LineNum > kLastLine) return "the line must be 0..49";
    if (!IsProgramMode(row.Mode)) return "not a mode of a program line";
    if (row.NextProgNum < 0 || row.NextProgNum > kLastProgram)
        return "the next program must be 0..15";
    if (row.NextProgLine < 0 || row.NextProgLine > kLastLine) return "the next line must be 0..49";
    if (row.Time > 0xFFFF) return "the time must be 0..65535 s";
    if (!std::isfinite(row.Val) || std::fabs(row.Val) > std::numeric_limits<float>::max())
        return "the value must be a number";
    return {};
}

LineResult WriteProgramLine(protocol::TKT7200Adv& device, int program, const ProgramRow& row) {
    LineResult result;
    result.stored = row;
    result.reason = LineWireProblem(row);
    if (!result.reason.empty()) return result;
    // The casts below lose nothing but float precision, because the row's ranges were checked
    // above. Mode 6 with next program 2 packs as 16 * 6 + 2 = 98, or 0x62, which rowFrom splits
    // again.
    const ProgramLineRecord sent{protocol::kProgramWriteLine,
                                 std::uint8_t(program),
                                 std::uint8_t(row.LineNum),
                                 float(row.Val),
                                 std::uint16_t(row.Time),
                                 std::uint8_t(16 * row.Mode + row.NextProgNum),
                                 std::uint8_t(row.NextProgLine)};
    ProgramLineRecord reply = sent;
    if (!device.ProgramLine(reply)) {
        result.reason = failure(device);
        return result;
    }
    // The reply is compared with the record as sent, not with the row: 0.1 as a double differs
    // from its float form, and comparing with the row would reject a correct echo.
    const bool same = reply.program == sent.program && reply.line == sent.line &&
                      (reply.value == sent.value ||
                       (std::isnan(reply.value) && std::isnan(sent.value))) &&
                      reply.time == sent.time && reply.modeNext == sent.modeNext &&
                      reply.nextLine == sent.nextLine;
    if (!same) {
        result.reason = "the controller stored something else";
        return result;
    }
    result.ok = true;
    result.stored = rowFrom(reply, program, row.LineNum);
    return result;
}

LineResult ClearProgramLine(protocol::TKT7200Adv& device, int program, int line) {
    LineResult result;
    if (program < 0 || program > kLastProgram || line < 0 || line > kLastLine) {
        result.reason = "no such line";
        return result;
    }
    const std::uint16_t address = protocol::ProgramLineAddress(unsigned(program), unsigned(line));
    // The bytes go out one at a time and the first failure stops the loop, so the bytes before it
    // have already been sent and the line may be partly erased.
    for (std::uint16_t i = 0; i < 8; ++i)
        if (!device.WriteParameter(protocol::kAreaParameters, std::uint16_t(address + i), 0xFF)) {
            result.reason = "clear: " + failure(device);
            result.stored = FillerRow(program, line);
            return result;
        }
    return ReadProgramLine(device, program, line);
}

std::optional<bool> QueryProgramValid(protocol::TKT7200Adv& device, int program) {
    ProgramLineRecord record{protocol::kProgramQuery, std::uint8_t(program), 0, 0, 0, 0, 0};
    if (!device.ProgramLine(record)) return std::nullopt;
    // The mark comes back in the record's line field. A value other than the valid mark counts as
    // not valid; a failed exchange gives nothing instead of false.
    return record.line == protocol::kProgramValid;
}

std::optional<bool> MarkProgram(protocol::TKT7200Adv& device, int program, bool valid) {
    ProgramLineRecord record{protocol::kProgramMark, std::uint8_t(program),
                             valid ? protocol::kProgramValid : protocol::kProgramNotValid,
                             0, 0, 0, 0};
    if (!device.ProgramLine(record)) return std::nullopt;
    // The result is the mark in the reply, not the one requested, so a caller that asked for valid
    // can still get false.
    return record.line == protocol::kProgramValid;
}

} // namespace kt::regulation
