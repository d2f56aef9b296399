// The terminal's writes reach the journal in either WAKE mode: a symbolic frame's text is
// seen as the bytes the controller reads from it.

#include "../journal/tracker_recording_sink.h"
#include "journal/write_tracker.h"
#include "sim_controller.h"
#include "terminal/terminal.h"

#include <gtest/gtest.h>

namespace kt::terminal {
namespace {

using journal::WriteOutcome;

TEST(TerminalJournal, WritesAreRecordedWithTheirAnswerInBothWakeModes) {
    struct Case {
        std::uint8_t wakeMode;
        const char* write;
        WriteOutcome outcome;
        const char* sent;
        // Filled by the bare 4B that follows the write. It stays empty for a refused write,
        // although that read is sent as well.
        std::optional<std::string> readBack;
    };
    const Case cases[] = {
        {0, "4B 00 00 01", WriteOutcome::Accepted, "0 0 1", "0 0 1"},
        {1, "4B 00 01 01", WriteOutcome::Accepted, "0 1 1", "0 1 1"},
        // Baud code 9 does not exist: the controller refuses and keeps its settings.
        {1, "4B 00 01 09", WriteOutcome::Refused, "0 1 9", std::nullopt},
    };
    TCommands catalogue;
    catalogue.Load(KT_DATA_DIR "/CmdFormat.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write);
        testing::SimConnection connection({.wakeMode = c.wakeMode});
        testing::RecordingSink sink;
        {
            // The inner block destroys the tracker before the sink is read, so the checks below
            // see everything it records over its whole life.
            journal::WriteTracker tracker(sink);
            const TerminalTarget target{connection.device.GetPortSlot(0).handle, "01-0200",
                                        c.wakeMode == 1, &tracker};
            // A refusal is still an answer, so the send does not count as failed even in the third
            // case; only the journal's outcome tells the two apart.
            EXPECT_FALSE(TerminalSendFailed(TerminalSend(catalogue, target, c.write)));
            // A 4B without parameters reads the settings. It completes the write's record with
            // readBack and adds no record of its own, which is why exactly one is expected.
            EXPECT_FALSE(TerminalSendFailed(TerminalSend(catalogue, target, "4B")));
        }
        const auto writes = sink.writes();
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].command, "WriteCommSettings");
        // The numbers are compared as values, not as typed: "00 01 01" is recorded as "0 1 1" in
        // either mode.
        EXPECT_EQ(writes[0].sent, c.sent);
        EXPECT_EQ(writes[0].outcome, c.outcome);
        EXPECT_EQ(writes[0].readBack, c.readBack);
    }
}

TEST(TerminalJournal, ASymbolicWriteNobodyAnswersIsRecordedAsUnanswered) {
    testing::SimConnection connection({.wakeMode = 1});
    testing::RecordingSink sink;
    {
        journal::WriteTracker tracker(sink);
        // Address 2: no controller there.
        const TerminalTarget target{connection.device.GetPortSlot(0).handle, "02-0200", true,
                                    &tracker};
        TCommands catalogue;
        // The catalogue is left empty on purpose: a symbolic request carries the typed text
        // itself, so nothing has to be encoded from a format. The journal still has to name the
        // values sent.
        EXPECT_TRUE(TerminalSendFailed(TerminalSend(catalogue, target, "4B 00 01 01")));
    }
    const auto writes = sink.writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].sent, "0 1 1");
    EXPECT_EQ(writes[0].outcome, WriteOutcome::NoAnswer);
}

} // namespace
} // namespace kt::terminal
