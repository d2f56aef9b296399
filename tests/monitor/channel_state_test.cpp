// The state texts of the status bytes, the absence counter and the list lines.

#include "monitor/channel_state.h"

#include <gtest/gtest.h>

namespace kt::monitor {
namespace {

using protocol::TelemetryRecord;

TEST(ChannelStateTest, StatusBytesGiveTheirTexts) {
    struct Case {
        std::uint8_t status;
        double offset;
        std::optional<std::string> text;
    };
    // Bits 5 to 7 hold the mode: 0x10 is mode 0, 0x30 mode 1, 0x70 mode 3, 0xB0 mode 5. Bit 3 adds
    // the [PRG] prefix, and bit 4 is set in all of these. Modes 5 and 7 give no text. An offset of
    // -273.15 turns 298.15 K into 25.00 °C.
    const Case cases[] = {
        {0x10, 0, "idle"},
        {0x18, 0, "[PRG] idle"},
        {0x30, 0, "program"},
        {0x50, 0, "T-regulation, (setpoint 298.15 K)"},
        {0x70, 0, "PID, (setpoint 298.15 K)"},
        {0x70, -273.15, "PID, (setpoint 25.00 °C)"},
        {0x78, 0, "[PRG] PID, (setpoint 298.15 K)"},
        {0x90, 0, "constant voltage"},
        {0xB0, 0, std::nullopt},
        {0xF0, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StateText(c.status, 298.15f, c.offset), c.text) << int(c.status);
}

struct StateFixture : ::testing::Test {
    // Presence is taken from the record before the text is updated from the same record, as one
    // step.
    std::optional<std::string> update(std::uint8_t status1, int list = 0) {
        record.status1 = status1;
        log.SetPresentNow(record);
        return log.Update(0, list, record, 0, "12:00:00 ");
    }
    ChannelStateLog log;
    TelemetryRecord record{.setpoint1 = 300.0f};
};

TEST_F(StateFixture, ALineOnlyWhenTheTextChangesAndModeFiveKeepsTheText) {
    log.SetAcceptedPresence(0, true);
    EXPECT_EQ(update(0x10), "12:00:00 idle");
    EXPECT_EQ(update(0x10), std::nullopt);
    EXPECT_EQ(update(0xB0), std::nullopt);
    EXPECT_EQ(log.Text(0, 0), "idle");
    EXPECT_EQ(update(0x70), "12:00:00 PID, (setpoint 300.00 K)");
    EXPECT_EQ(update(0x30), "//12:00:00 program") << "a program marks the list's lines";
    EXPECT_EQ(update(0x10), "//12:00:00 idle") << "the marker stays until Start";
    EXPECT_EQ(update(0x10, 1), "12:00:00 idle") << "each list has its own text";
    // Clears the texts and the marker together: the same idle state gives a line again, this time
    // without the slashes.
    log.ResetTexts();
    EXPECT_EQ(update(0x10), "12:00:00 idle");
}

TEST_F(StateFixture, AnAcceptedChannelMustBeMissingElevenTimesBeforeItIsShownAbsent) {
    log.SetAcceptedPresence(0, true);
    EXPECT_EQ(update(0x10), "12:00:00 idle");
    // 0x40 lacks the presence bit 0x10. Ten such records change nothing, and the eleventh gives
    // the line and withdraws the accepted presence.
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(update(0x40), std::nullopt) << i;
    EXPECT_EQ(log.Text(0, 0), "idle");
    EXPECT_EQ(update(0x40), "//12:00:00 NO PRESENT");
    EXPECT_FALSE(log.AcceptedPresence(0));

    EXPECT_EQ(update(0x10), "//12:00:00 idle") << "present again: shown at once";
    EXPECT_EQ(update(0x00), "//12:00:00 NO PRESENT") << "absence accepted: shown at once";
}

TEST_F(StateFixture, BothListsOnOneChannelAdvanceTheSharedCounterTwice) {
    log.SetAcceptedPresence(0, true);
    record.status1 = 0x00;
    log.SetPresentNow(record);
    // Five records shown in two lists make ten counts, so the sixth record brings the eleventh and
    // with it the line.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(log.Update(0, 0, record, 0, ""), std::nullopt);
        EXPECT_EQ(log.Update(0, 1, record, 0, ""), std::nullopt);
    }
    EXPECT_EQ(log.Update(0, 0, record, 0, ""), "//NO PRESENT");
}

TEST_F(StateFixture, AChannelAbsentAtOpeningIsShownAbsentAtOnce) {
    // With absence already accepted there is nothing to count, so the first record gives the line.
    log.SetAcceptedPresence(0, false);
    EXPECT_EQ(update(0x00), "//12:00:00 NO PRESENT");
}

} // namespace
} // namespace kt::monitor
