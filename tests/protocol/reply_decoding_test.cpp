// How replies are decoded: the reply rule, the methods with results of their own, replies
// too short for their layout, and the last-known setpoints.

#include "scripted_device.h"

#include <gtest/gtest.h>

namespace kt::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::AnswerWith;
using testing::ScriptedDevice;
using testing::ScriptedReply;

// Channel 1, TSet 300.0, dTSet 0.5, d1 4, d2 6.
const Bytes kSetpointReply = {0x01, 0x43, 0x96, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x04, 0x06};

// Feeds scripted replies to single TKT7200Adv methods and checks three things apart from each
// other: the returned result, the status flags kept in the device, and which output arguments were
// written. Outputs therefore start with values that no reply here contains, such as the -1 and
// 0xEE of this struct, so an untouched one can be told from a decoded one. A ScriptedDevice
// answers each request through its responder and records the requests, which also shows when a
// method sends nothing or sends twice.
struct Setpoint {
    float tset = -1, dtset = -1;
    std::uint8_t d1 = 0xEE, d2 = 0xEE;
};

TEST(ReplyDecodingTest, ParameterErrorStillDecodesUnknownCommandDoesNot) {
    struct Case {
        std::uint8_t status;
        bool result;
        bool decoded;
    };
    // Bit 0x10 makes the call fail but its data are still decoded; bit 0x02 stops the decoding.
    // With 0x12 both are set and 0x02 decides.
    for (const Case c : {Case{0x00, true, true}, Case{0x10, false, true}, Case{0x02, false, false},
                         Case{0x12, false, false}}) {
        ScriptedDevice line(AnswerWith(kSetpointReply, c.status));
        Setpoint s;
        EXPECT_EQ(line.device.ReadSetpoint(1, s.tset, s.dtset, s.d1, s.d2), c.result)
            << int(c.status);
        EXPECT_EQ(line.device.GetFlags(), c.status);
        if (c.decoded) {
            EXPECT_EQ(s.tset, 300.0f);
            EXPECT_EQ(s.dtset, 0.5f);
            EXPECT_EQ(s.d1, 4);
            EXPECT_EQ(s.d2, 6);
            // A decoded reply also updates the device's last-known setpoint; one that is not
            // decoded leaves it at its initial 0.
            EXPECT_EQ(line.device.LastSetpoint(1), 300.0f);
        } else {
            EXPECT_EQ(s.tset, -1.0f) << int(c.status);
            EXPECT_EQ(s.d1, 0xEE);
            EXPECT_EQ(line.device.LastSetpoint(1), 0.0f);
        }
    }
}

// A setpoint reply has eleven data bytes. With three, not even the leading part is used: tset
// stays -1 although half of its bytes are there.
TEST(ReplyDecodingTest, AReplyShorterThanItsLayoutFillsNothingAndFails) {
    // Only three data bytes: decoding must not reach the status word.
    ScriptedDevice line(AnswerWith({0x01, 0x43, 0x96}));
    Setpoint s;
    EXPECT_FALSE(line.device.ReadSetpoint(1, s.tset, s.dtset, s.d1, s.d2));
    EXPECT_EQ(s.tset, -1.0f);
    EXPECT_EQ(s.d2, 0xEE);
    std::uint8_t function = 0, index = 2;
    float value = -1;
    EXPECT_FALSE(line.device.ReadThermistorCoefficient(false, function, index, value));
    EXPECT_EQ(value, -1.0f);
}

// ReadSetpoint returns false for status 0x10, while the methods here return true for it. Only 0x02
// makes them fail, as the second half shows.
TEST(ReplyDecodingTest, MethodsWithTheirOwnResultRuleSucceedOnAParameterError) {
    ScriptedDevice line(AnswerWith({0x06, 0x03, 0x02, 0x3F, 0x80, 0x00, 0x00}, 0x10));
    std::uint8_t function = 0, index = 2;
    float value = 0;
    // After the first byte come the function, 03, the index, 02, and the value with its high byte
    // first: 3F 80 00 00 is 1.0.
    EXPECT_TRUE(line.device.ReadThermistorCoefficient(true, function, index, value));
    EXPECT_EQ(function, 3);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(value, 1.0f);

    float range = 0;
    std::uint8_t b1 = 255, b2 = 255;
    EXPECT_TRUE(line.device.ReadInputRange(6, range, b1, b2)); // the same seven bytes
    // This layout places the float two bytes earlier, so it takes in 03 02 3F 80, and the last two
    // bytes become b1 and b2. Those start at 255 so that the zeros are seen to be written.
    EXPECT_EQ(range, std::bit_cast<float>(0x03023F80u));
    EXPECT_EQ(b1, 0x00);
    EXPECT_EQ(b2, 0x00);

    EXPECT_TRUE(line.device.WriteSignalCriterion(0, 5, 5, 0.5f));
    EXPECT_TRUE(line.device.SetTelemetryOutput(50, 0x3321));
    EXPECT_EQ(line.device.GetTelemetryMask(), 0x3321);
    BusStatus bus;
    ChannelStatus ch1, ch2;
    EXPECT_TRUE(line.device.ReadDeviceStatus(bus, ch1, ch2));

    // From here on the same device gets status 0x02 for every request.
    line.peer.setResponder(AnswerWith({}, 0x02));
    EXPECT_FALSE(line.device.WriteSignalCriterion(0, 5, 5, 0.5f));
    EXPECT_FALSE(line.device.SetTelemetryOutput(10, 0));
    EXPECT_EQ(line.device.GetTelemetryMask(), 0); // kept before sending, answered or not
    EXPECT_FALSE(line.device.ReadThermistorCoefficient(true, function, index, value));
}

// The three bytes are the bus and the two channels. In a channel byte the mode sits above bit
// 0x10: 0x77 shifted right by 5 is 3, and 0x18 gives 0. Bit 0x10, set in both, marks the channel
// as present.
TEST(ReplyDecodingTest, DeviceStatusBytesFillTheRecords) {
    ScriptedDevice line(AnswerWith({0x11, 0x18, 0x77}));
    BusStatus bus;
    ChannelStatus ch1, ch2;
    ASSERT_TRUE(line.device.ReadDeviceStatus(bus, ch1, ch2));
    EXPECT_TRUE(bus.isEEPROM);
    EXPECT_TRUE(bus.isKT7207);
    EXPECT_FALSE(bus.isRTCDS1307);
    EXPECT_TRUE(ch1.ChlPresent && ch1.RunPRG);
    EXPECT_FALSE(ch1.Running);
    EXPECT_EQ(ch1.Mode, 0);
    EXPECT_TRUE(ch2.Running && ch2.TempInRange && ch2.Heating && ch2.ChlPresent);
    EXPECT_EQ(ch2.Mode, 3);
}

TEST(ReplyDecodingTest, ACommandAnsweredByAnotherIsNotDecoded) {
    ScriptedDevice line([](const wake::Frame&) {
        // The data are a proper setpoint reply, but the third member makes it name command 0x33,
        // and that alone has it rejected.
        return ScriptedReply{kSetpointReply, 0, std::uint8_t(0x33)};
    });
    Setpoint s;
    EXPECT_FALSE(line.device.ReadSetpoint(1, s.tset, s.dtset, s.d1, s.d2));
    EXPECT_EQ(line.device.GetFlags(), kFlagCommandMismatch);
    EXPECT_EQ(s.tset, -1.0f);
}

// The setpoint is remembered without waiting for an answer, so after a failed call LastSetpoint
// holds what was asked for and not what the controller confirmed.
TEST(ReplyDecodingTest, RegulationModeKeepsTheSetpointOfModesTwoAndThreeAnsweredOrNot) {
    ScriptedDevice line([](const wake::Frame&) { return std::optional<ScriptedReply>(); });
    EXPECT_FALSE(line.device.SetRegulationMode(1, 3, 300.0f, 1));
    EXPECT_EQ(line.device.GetFlags(), kFlagNoReply);
    EXPECT_EQ(line.device.LastSetpoint(1), 300.0f);
    EXPECT_FALSE(line.device.SetRegulationMode(1, 2, 280.0f, 0)); // sends nothing
    // No exchange took place, so the flags are still those of the call before.
    EXPECT_EQ(line.device.GetFlags(), kFlagNoReply);
    EXPECT_EQ(line.device.LastSetpoint(1), 280.0f);
    // Mode 4 neither keeps the value nor sends anything: channel 0 stays at 0, and the single
    // request counted below belongs to mode 3.
    EXPECT_FALSE(line.device.SetRegulationMode(0, 4, 5.0f, 0));
    EXPECT_EQ(line.device.LastSetpoint(0), 0.0f);
    EXPECT_EQ(line.peer.requests().size(), 1u);
}

TEST(ReplyDecodingTest, ProgramLineReplyOverwritesAllSevenFields) {
    ScriptedDevice line(
        AnswerWith({0x01, 0x03, 0x07, 0x43, 0x96, 0x00, 0x00, 0x00, 0x3C, 0x35, 0x02}));
    // The last four fields start with values that differ from the reply, so each must have been
    // overwritten. The bytes 43 96 00 00 give 300.0 and 00 3C gives 60.
    ProgramLineRecord record{1, 3, 7, -1.0f, 0xFFFF, 0xFF, 0xFF};
    ASSERT_TRUE(line.device.ProgramLine(record));
    EXPECT_EQ(record.value, 300.0f);
    EXPECT_EQ(record.time, 60);
    EXPECT_EQ(record.modeNext, 0x35); // PID, next program 5
    EXPECT_EQ(record.nextLine, 2);
}

TEST(ReplyDecodingTest, ReadAdcTriesTwiceWhenTheFirstExchangeGetsNoReply) {
    // The lambda is mutable so that calls goes on counting from one request to the next.
    ScriptedDevice line([calls = 0](const wake::Frame&) mutable -> std::optional<ScriptedReply> {
        if (++calls == 1) return std::nullopt;
        return ScriptedReply{
            {0x05, 0x00, 0x00, 0x06, 0x8E, 0x44, 0x7A, 0x00, 0x00, 0x43, 0x96, 0x00, 0x00}, 0, {}};
    });
    std::uint32_t raw = 0;
    float ohms = 0, kelvin = 0;
    // After the channel byte come three values of four bytes: 00 00 06 8E is 1678, 44 7A 00 00 is
    // 1000.0 and 43 96 00 00 is 300.0.
    ASSERT_TRUE(line.device.ReadAdc(5, raw, ohms, kelvin));
    EXPECT_EQ(line.peer.requests().size(), 2u);
    EXPECT_EQ(raw, 1678u);
    EXPECT_EQ(ohms, 1000.0f);
    EXPECT_EQ(kelvin, 300.0f);
}

TEST(ReplyDecodingTest, ReplyTextsAreCopiedWithTheirStatusWord) {
    ScriptedDevice line(AnswerWith({'v', '2', '.', '3', '3', '4', 0}));
    ReplyBuffer text;
    // Filled with 0xAA beforehand, so the zeros checked below can only come from the call. The
    // text with its closing zero takes bytes 0 to 6, which puts the status word at 7 and 8.
    text.fill(0xAA);
    ASSERT_TRUE(line.device.ReadFirmwareVersion(text));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data())), "v2.334");
    EXPECT_EQ(text[7], 0x00); // status high
    EXPECT_EQ(text[8], 0x00); // status low
    EXPECT_EQ(text[9], 0x00); // the rest is cleared
}

} // namespace
} // namespace kt::protocol
