// What the journal records of a connection's exchanges with the virtual controller.

#include "journal/journal_attachment.h"
#include "journal/write_command.h"
#include "journal/write_source.h"
#include "sim_controller.h"
#include "terminal/terminal.h"
#include "tracker_recording_sink.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace kt::journal {
namespace {

using protocol::Cmd;
using testing::RecordingSink;

// Three writes to channel 1 end in three different states. The first has a read before and a read
// after it, the second has a value before but no read-back, and the third has no value before.
TEST(WriteTracker, ASettingsWriteIsRecordedWithTheValueBeforeAndTheReadBack) {
    testing::SimConnection sim;
    RecordingSink sink;
    auto attachment = AttachJournal(sim.device, &sink);
    const ScopedWriteSource source("PID page");

    // The controller is identified before the first write. The expectations below want exactly one
    // controller record, and serial number 1234 on the write entry.
    protocol::BusStatus bus;
    protocol::ChannelStatus ch1, ch2;
    ASSERT_TRUE(sim.device.Identify(bus, ch1, ch2));
    float kp = 0, ki = 0, kd = 0;
    // This read gives the journal the value the first write replaces. Without it the entry would
    // have no value before, which is what happens to the third write.
    ASSERT_TRUE(sim.device.ReadPidCoefficients(1, kp, ki, kd));
    ASSERT_TRUE(sim.device.WritePidCoefficients(1, 1.5f, 0.25f, 0.125f));
    // One read serves two entries: it is the read-back of the first write and the value before of
    // the second.
    ASSERT_TRUE(sim.device.ReadPidCoefficients(1, kp, ki, kd));
    // The read-back is not waited for past the next exchange.
    ASSERT_TRUE(sim.device.WritePidCoefficients(1, 2.5f, 0.25f, 0.125f));
    // Reading channel 0 ends the wait for the second write's read-back without supplying one,
    // because the write went to channel 1. It also gives the third write no value before.
    ASSERT_TRUE(sim.device.ReadPidCoefficients(0, kp, ki, kd));
    ASSERT_TRUE(sim.device.WritePidCoefficients(1, 3.5f, 0.25f, 0.125f));
    // No exchange follows the third write, so its entry may still be waiting for a read-back. The
    // attachment is ended before the sink is examined, so that all three entries are there.
    attachment.reset();

    const std::vector<ControllerIdentity> seen = sink.controllers();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].serialNumber, 1234);
    EXPECT_EQ(seen[0].firmware, "KT7200 firmware v2.334");
    EXPECT_EQ(seen[0].identity, "KT7200 two-channel TEC controller #S1234-2026");

    const std::vector<WriteEntry> writes = sink.writes();
    ASSERT_EQ(writes.size(), 3u) << "reads are not journalled";
    const WriteEntry& first = writes[0];
    EXPECT_EQ(first.command, "WritePidCoefficients");
    EXPECT_EQ(first.channel, 1);
    // The text is the channel followed by the values in the order they were passed. 1.5, 0.25 and
    // 0.125 are exact in binary, so the text needs no rounding.
    EXPECT_EQ(first.sent, "1 1.5 0.25 0.125");
    ASSERT_TRUE(first.before.has_value());
    // The coefficients the simulator starts with are not fixed here. The check is only that the
    // text begins with channel 1 and differs from what was sent.
    EXPECT_EQ(first.before->substr(0, 2), "1 ");
    EXPECT_NE(*first.before, first.sent);
    EXPECT_EQ(first.readBack, "1 1.5 0.25 0.125");
    EXPECT_EQ(first.outcome, WriteOutcome::Accepted);
    EXPECT_EQ(first.serialNumber, 1234);
    EXPECT_EQ(first.source, "PID page");
    EXPECT_GT(first.timeMs, 0);

    // The read-back is what the next write replaced; a read of the other channel is no
    // read-back, and a value not read since a write is no value before.
    EXPECT_EQ(writes[1].before, "1 1.5 0.25 0.125");
    EXPECT_FALSE(writes[1].readBack.has_value());
    EXPECT_FALSE(writes[2].before.has_value());
    EXPECT_EQ(writes[2].sent, "1 3.5 0.25 0.125");
}

// Each block has its own connection and sink, so the refused write and the unanswered one cannot
// mix. Both calls return false to the caller, and only the journal's outcome tells them apart.
TEST(WriteTracker, AnswersGiveTheOutcome) {
    {
        testing::SimConnection sim;
        RecordingSink sink;
        auto attachment = AttachJournal(sim.device, &sink);
        ASSERT_FALSE(sim.device.WriteVoltageLimit(0, 99.0f)); // above what the controller takes
        attachment.reset();
        ASSERT_EQ(sink.writes().size(), 1u);
        const WriteEntry refused = sink.writes()[0];
        EXPECT_EQ(refused.command, "WriteVoltageLimit");
        EXPECT_EQ(refused.channel, 0);
        EXPECT_EQ(refused.sent, "0 99");
        EXPECT_EQ(refused.outcome, WriteOutcome::Refused);
        // Only the low byte of the status is compared, so the test leaves the bits above it open.
        EXPECT_EQ(refused.status & 0xFF, protocol::kStatusBadParameters);
    }
    {
        // With a drop probability of 1.0 the write fails for want of an answer and not because the
        // controller turned it down.
        testing::SimConnection sim({}, {.dropProbability = 1.0});
        RecordingSink sink;
        // Unlike the block above, the attachment stays alive while the sink is read. The entry
        // therefore has to arrive by itself, without the attachment's end pushing it out.
        const auto attachment = AttachJournal(sim.device, &sink);
        ASSERT_FALSE(sim.device.WriteTRegulationVoltage(1, 3.0f));
        // Not held back for a read-back that cannot tell anything.
        ASSERT_EQ(sink.writes().size(), 1u);
        EXPECT_EQ(sink.writes()[0].command, "WriteTRegulationVoltage");
        EXPECT_EQ(sink.writes()[0].outcome, WriteOutcome::NoAnswer);
    }
}

// Holds just the two commands the terminal tests send. The three c fields of 4B match the three
// bytes in the line "4B 01 00 01".
terminal::TCommands terminalCatalogue() {
    terminal::TCommands catalogue;
    catalogue.LoadText("[02]\nDESCRIPTION=Service access\nOUT=xx s\nIN=x x\n"
                       "[4B]\nDESCRIPTION=Settings\nOUT=xx c c c\nIN=c c c x x\n");
    return catalogue;
}

// Code 4B is both a read and a write: with no bytes after it the settings are read, with three
// they are written. The journal has to make that distinction from the request itself, since the
// terminal calls no named device method.
TEST(WriteTracker, ATerminalWriteIsToldFromItsReadByItsLength) {
    testing::SimConnection sim;
    RecordingSink sink;
    auto attachment = AttachJournal(sim.device, &sink);
    const ScopedWriteSource source("Terminal");
    const terminal::TCommands catalogue = terminalCatalogue();
    terminal::TerminalTarget target{sim.device.GetPortSlot(0).handle, "01-0200", false};
    // The terminal gets the bare port handle and not the device, so it has to be handed the
    // observer as well for its exchanges to reach the journal. The observer is fetched after the
    // journal has been attached.
    target.observer = sim.device.GetExchangeObserver();
    // Read, write, read: the first answer becomes the value before (0 0 1) and the last one the
    // read-back (1 0 1). Only the middle line makes an entry.
    for (const char* line : {"4B", "4B 01 00 01", "4B"})
        ASSERT_FALSE(terminal::TerminalSendFailed(terminal::TerminalSend(catalogue, target, line)))
            << line;
    attachment.reset();

    ASSERT_EQ(sink.writes().size(), 1u);
    const WriteEntry entry = sink.writes()[0];
    EXPECT_EQ(entry.command, "WriteCommSettings");
    // The settings belong to the whole controller. The first of the three bytes is a setting and
    // must not be taken for a channel, so the entry carries -1.
    EXPECT_EQ(entry.channel, -1);
    EXPECT_EQ(entry.before, "0 0 1");
    EXPECT_EQ(entry.sent, "1 0 1");
    EXPECT_EQ(entry.readBack, "1 0 1");
    EXPECT_EQ(entry.outcome, WriteOutcome::Accepted);
    EXPECT_EQ(entry.source, "Terminal");
}

TEST(WriteTracker, TheServiceAccessCodeIsNeverRecorded) {
    sim::SimOptions options;
    // This is the same code the terminal line sends below, so the access is accepted. The check
    // thus covers an exchange that succeeded and whose request really carried the code.
    options.accessCode = "Qz9!";
    testing::SimConnection sim(options);
    RecordingSink sink;
    auto attachment = AttachJournal(sim.device, &sink);
    const terminal::TCommands catalogue = terminalCatalogue();
    terminal::TerminalTarget target{sim.device.GetPortSlot(0).handle, "01-0200", false};
    target.observer = sim.device.GetExchangeObserver();
    ASSERT_FALSE(
        terminal::TerminalSendFailed(terminal::TerminalSend(catalogue, target, "02 \"Qz9!\"")));
    attachment.reset();

    ASSERT_EQ(sink.writes().size(), 1u);
    const WriteEntry entry = sink.writes()[0];
    EXPECT_EQ(entry.command, kServiceAccessName);
    EXPECT_EQ(entry.outcome, WriteOutcome::Accepted);
    // Every text of the entry is searched, not just the sent one, because the code could also slip
    // in through the value before or the read-back. An absent optional is searched as an empty
    // text.
    for (const std::string& field : {entry.user, entry.source, entry.command, entry.sent,
                                     entry.before.value_or(""), entry.readBack.value_or("")})
        EXPECT_EQ(field.find("Qz9!"), std::string::npos) << field;
}

// A command code alone does not name a command. The number of bytes after it decides, and for 0x44
// and 0x45 the first byte does too, so the table pairs codes with whole requests.
TEST(WriteCommand, RequestsAreToldApartAsTheControllerTellsThem) {
    struct Case {
        std::uint8_t code;
        std::vector<std::uint8_t> request;
        std::optional<Cmd> command; // nothing: no layout fits, the controller refuses it
        bool write;
    };
    // An eleven-byte program line request. Byte 0 is the operation, which the cases below replace.
    const std::vector<std::uint8_t> line{0, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0};
    // The bytes are taken by value, so each case gets its own copy and the shared line stays as it
    // is.
    auto withOperation = [](std::vector<std::uint8_t> bytes, std::uint8_t operation) {
        bytes[0] = operation;
        return bytes;
    };
    // For 0x34 one byte reads and five bytes write; for 0x1D two and three bytes are two different
    // writes. For 0x44 all requests have five bytes and the first one decides: 0 writes, 1 reads,
    // 2 fits nothing. The four operations of 0x45 share one command, so only the write flag
    // separates them.
    const Case cases[] = {
        {0x4B, {}, Cmd::ReadCommSettings, false},
        {0x4B, {1, 0, 1}, Cmd::WriteCommSettings, true},
        {0x34, {0}, Cmd::ReadSetpoint, false},
        {0x34, {0, 0, 0, 0, 0}, Cmd::WriteSetpoint, true},
        {0x1D, {0, 1}, Cmd::WriteRangeCode, true},
        {0x1D, {0, 1, 1}, Cmd::WriteRangeCodeTwice, true},
        {0x44, {0, 0, 0, 9, 5}, Cmd::WriteParameter, true},
        {0x44, {1, 0, 0, 9, 1}, Cmd::ReadParameter, false},
        {0x44, {2, 0, 0, 9, 1}, std::nullopt, false},
        {0x45, withOperation(line, protocol::kProgramWriteLine), Cmd::ProgramLine, true},
        {0x45, withOperation(line, protocol::kProgramReadLine), Cmd::ProgramLine, false},
        {0x45, withOperation(line, protocol::kProgramMark), Cmd::ProgramLine, true},
        {0x45, withOperation(line, protocol::kProgramQuery), Cmd::ProgramLine, false},
        {0x53, {}, Cmd::ResetDevice, true},
        {0x46, {}, Cmd::ReadTelemetry, false},
        {0x31, {0, 0, 0, 0}, std::nullopt, false},
        {0x7F, {}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const auto kind = RecogniseRequest(c.code, c.request);
        // This has to be an ASSERT, because both optionals are dereferenced below once the request
        // is recognised.
        ASSERT_EQ(kind.has_value(), c.command.has_value())
            << int(c.code) << " " << c.request.size();
        if (!kind) continue;
        EXPECT_EQ(kind->command, *c.command) << protocol::Layout(*c.command).name;
        EXPECT_EQ(kind->write, c.write) << protocol::Layout(*c.command).name;
    }
    // Whatever reads changes nothing, nor does the program's own telemetry output; every
    // other command of the table does.
    for (const protocol::CommandLayout& row : protocol::kCommandTable)
        EXPECT_EQ(ChangesController(row.id),
                  !row.name.starts_with("Read") && row.id != Cmd::SetTelemetryOutput)
            << row.name;
}

TEST(WriteSource, AThreadsOwnNameStandsBeforeTheProcesssWhileItLasts) {
    // This sets the name for the whole process. The menu text loses its number and its ampersand,
    // and the true flag adds "page": "9. &PID Tuning" becomes "PID Tuning page".
    SetWriteSource(ActionWriteSource("9. &PID Tuning", true));
    EXPECT_EQ(CurrentWriteSource(), "PID Tuning page");
    {
        const ScopedWriteSource macro("Macro");
        EXPECT_EQ(CurrentWriteSource(), "Macro");
        std::string elsewhere;
        // A new thread has no scoped name of its own, so it sees the process's name even while
        // this thread is "Macro". The join comes before the string is read, so the two threads
        // never touch it at once.
        std::thread([&elsewhere] { elsewhere = CurrentWriteSource(); }).join();
        EXPECT_EQ(elsewhere, "PID Tuning page");
    }
    EXPECT_EQ(CurrentWriteSource(), "PID Tuning page");
    EXPECT_EQ(ActionWriteSource("Reset Device", false), "Reset Device");
    // The name outlives the test because it belongs to the process, so it is replaced here for the
    // tests that run after this one.
    SetWriteSource("");
}

} // namespace
} // namespace kt::journal
