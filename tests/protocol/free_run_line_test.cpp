// Free-running telemetry text: scanning lines, parsing tokens by mask, and the line
// lengths the reader asks for.

#include "protocol/free_run_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kt::protocol {
namespace {

// Follows telemetry text through its two stages: FreeRunLineScanner cuts lines out of arriving
// chunks, and ParseFreeRunLine spreads a line's tokens over the record fields that the mask
// selects. ExpectedLineLength is checked separately as a function of mask and firmware. This
// helper feeds one chunk and copies each line into a string of its own, because the view handed to
// the callback is not an owner of its text.
std::vector<std::string> scan(FreeRunLineScanner& scanner, const std::string& text) {
    std::vector<std::string> lines;
    scanner.Feed(text.data(), text.size(),
                 [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

TEST(FreeRunLineTest, ScannerCutsLinesBetweenLineFeedAndSemicolon) {
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
    };
    const std::string eighty(80, '7');
    const Case cases[] = {
        {"one line", {"\n1234 27.5 300.10;"}, {"1234 27.5 300.10"}},
        {"text before the first line feed is ignored", {"99 1.0;\r\n5 6;"}, {"5 6"}},
        {"a line split over reads", {"\n12", "34 2", "7.5;\r"}, {"1234 27.5"}},
        {"a line feed restarts the line", {"\n1 2\n3 4;"}, {"3 4"}},
        {"eighty characters are a line", {"\n" + eighty + ";"}, {eighty}},
        {"the 81st character drops the line", {"\n" + eighty + "8;\n5;"}, {"5"}},
        {"after a line, wait for the next line feed", {"\n1;2;\n3;"}, {"1", "3"}},
    };
    for (const Case& c : cases) {
        // One scanner lives through all chunks of a case, since what it keeps between calls to
        // Feed joins "12", "34 2" and "7.5" to "1234 27.5". A new one for each case keeps the
        // cases apart.
        FreeRunLineScanner scanner;
        std::vector<std::string> lines;
        for (const std::string& chunk : c.chunks)
            for (std::string& line : scan(scanner, chunk))
                lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

TEST(FreeRunLineTest, TokensFillTheMaskedFieldsInWireOrder) {
    TelemetryRecord record;
    // This field is not in the mask below, so its value has to survive the parse.
    record.tec2Temperature = 77.0f;
    // The counter comes first without a mask bit of its own, so the two bits of 0x0021 go with
    // three tokens: 0x0001 is the supply voltage and 0x0020 the first temperature.
    ParseFreeRunLine("1234 27.5 300.10", 0x0021, record);
    EXPECT_EQ(record.counter, 1234);
    EXPECT_FLOAT_EQ(record.supplyVoltage, 27.5f);
    EXPECT_FLOAT_EQ(record.tec1Temperature, 300.10f);
    EXPECT_EQ(record.tec2Temperature, 77.0f);

    // Status bytes, flag word in hexadecimal; setpoints last.
    ParseFreeRunLine("  -5 1.25 70 1F 0003 300.00 280.5 ", 0xB702 | 0x0400, record);
    // Seven tokens were read: the counter, then one each for 0x0002, 0x0100, 0x0200, 0x0400,
    // 0x1000 and 0x2000. Bit 0x8000 is set in the mask too but has no token.
    EXPECT_EQ(record.counter, -5);
    EXPECT_FLOAT_EQ(record.tec1Voltage, 1.25f);
    EXPECT_EQ(record.status1, 0x70);
    EXPECT_EQ(record.status2, 0x1F);
    EXPECT_EQ(record.flags, 3);
    EXPECT_FLOAT_EQ(record.setpoint1, 300.0f);
    EXPECT_FLOAT_EQ(record.setpoint2, 280.5f);
}

TEST(FreeRunLineTest, TokensThatDoNotParseLeaveTheirFieldsAlone) {
    TelemetryRecord record;
    record.counter = 7;
    record.supplyVoltage = 24.0f;
    record.status1 = 0x10;
    record.setpoint1 = 290.0f;
    // The token 2a.0 starts like a number but is refused whole, so the supply voltage does not
    // become 2.
    ParseFreeRunLine("x1 2a.0 zz", 0x1101, record); // and the setpoint token is missing
    EXPECT_EQ(record.counter, 7);
    EXPECT_EQ(record.supplyVoltage, 24.0f);
    EXPECT_EQ(record.status1, 0x10);
    EXPECT_EQ(record.setpoint1, 290.0f);
    ParseFreeRunLine("8 26.0 1A5", 0x0101, record); // wider hex text is kept as 8 bits
    EXPECT_EQ(record.counter, 8);
    EXPECT_EQ(record.status1, 0xA5);
}

// The same mask gives different lengths on either side of firmware 334: 0x0001 asks for 21
// characters on 333 and 17 on 334, and an empty mask for 5 and 0. Bit 0x8000 alone adds nothing on
// 334.
TEST(FreeRunLineTest, ExpectedLineLengthFollowsMaskAndFirmware) {
    struct Case {
        std::uint16_t mask;
        std::uint16_t firmware;
        std::size_t length;
    };
    const Case cases[] = {
        {0x0000, 333, 5},  {0x0000, 334, 0},  {0x8000, 334, 0},  {0x0001, 333, 21},
        {0x0001, 334, 17}, {0x0018, 333, 25}, {0x0018, 334, 24}, {0x0060, 333, 29},
        {0x3300, 340, 30}, {0x0400, 332, 20}, {0x377F, 333, 82}, {0x377F, 334, kFreeRunReadBuffer},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpectedLineLength(c.mask, c.firmware), c.length)
            << std::hex << c.mask << std::dec << " firmware " << c.firmware;
}

} // namespace
} // namespace kt::protocol
