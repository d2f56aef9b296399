// What every command method puts on the line, byte for byte.

#include "scripted_device.h"

#include <gtest/gtest.h>

#include <functional>

namespace kt::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::AnswerWith;
using testing::ScriptedDevice;

// One call and the frame it must produce. `request` is the data part alone: the address and the
// command code are compared separately.
struct LayoutCase {
    const char* name;
    // Takes the device as its argument, so the table can be built before any device exists.
    std::function<bool(TKT7200Adv&)> call;
    std::uint8_t command;
    Bytes request;
};

// These only receive what the methods decode. Their values are not checked, so one variable may
// serve several parameters of the same call and be reused from case to case. Being at namespace
// scope, they can be used by lambdas that capture nothing.
float f = 0;
std::uint8_t b = 0;
std::uint16_t w = 0;
std::uint32_t dw = 0;
std::int16_t s = 0;
ReplyBuffer buffer;
BusStatus bus;
ChannelStatus c1, c2;
TelemetryRecord record;

// Numbers of more than one byte go out high byte first: mask 0x3341 as 33 41, 600 as 02 58, and
// 300.0f as its IEEE 754 pattern 43 96 00 00. Several codes serve both reading and writing and
// differ in their data: 0x34 with the channel alone reads the setpoint, with a float after it
// writes it. The data need not follow the arguments: WriteCommSettings(1, 4, 0) sends 01 00 04,
// and the final 2 of SetRegulationMode leaves no byte in this request.
const LayoutCase kCases[] = {
    {"ReadDeviceId", [](TKT7200Adv& d) { return d.ReadDeviceId(buffer); }, 0x03, {}},
    {"ReadFirmwareVersion", [](TKT7200Adv& d) { return d.ReadFirmwareVersion(buffer); }, 0x04, {}},
    {"ReadDeviceInfo", [](TKT7200Adv& d) { return d.ReadDeviceInfo(buffer); }, 0x05, {}},
    {"WriteDeviceAddress", [](TKT7200Adv& d) { return d.WriteDeviceAddress(5); }, 0x07, {0x05}},
    {"ReadSerialNumber", [](TKT7200Adv& d) { return d.ReadSerialNumber(s); }, 0x08, {}},
    {"SetTelemetryOutput",
     [](TKT7200Adv& d) { return d.SetTelemetryOutput(50, 0x3341); },
     0x40,
     {0x32, 0x33, 0x41}},
    {"ReadTelemetry", [](TKT7200Adv& d) { return d.ReadTelemetry(record); }, 0x46, {}},
    {"ReadDeviceStatus", [](TKT7200Adv& d) { return d.ReadDeviceStatus(bus, c1, c2); }, 0x4A, {}},
    {"ReadCommSettings", [](TKT7200Adv& d) { return d.ReadCommSettings(b, b, b); }, 0x4B, {}},
    {"WriteCommSettings",
     [](TKT7200Adv& d) { return d.WriteCommSettings(1, 4, 0); },
     0x4B,
     {0x01, 0x00, 0x04}},
    {"ResetDevice", [](TKT7200Adv& d) { return d.ResetDevice(); }, 0x53, {}},
    {"ReadGeneralOptions", [](TKT7200Adv& d) { return d.ReadGeneralOptions(b); }, 0x54, {}},
    {"WriteGeneralOptions",
     [](TKT7200Adv& d) { return d.WriteGeneralOptions(0x11); },
     0x54,
     {0x11}},

    {"SetRegulationMode",
     [](TKT7200Adv& d) { return d.SetRegulationMode(1, 3, 300.0f, 2); },
     0x35,
     {0x01, 0x03, 0x43, 0x96, 0x00, 0x00}},
    {"ReadSetpoint", [](TKT7200Adv& d) { return d.ReadSetpoint(1, f, f, b, b); }, 0x34, {0x01}},
    {"WriteSetpoint",
     [](TKT7200Adv& d) {
         // Of the five arguments, the channel and this value reach the line; the remaining three
         // add nothing to the request.
         float tset = 300.0f;
         return d.WriteSetpoint(0, tset, f, b, b);
     },
     0x34,
     {0x00, 0x43, 0x96, 0x00, 0x00}},
    {"WriteSignalCriterion",
     [](TKT7200Adv& d) { return d.WriteSignalCriterion(1, 5, 6, 0.5f); },
     0x49,
     {0x01, 0x05, 0x06, 0x3F, 0x00, 0x00, 0x00}},
    {"ReadTemperatureLimits",
     [](TKT7200Adv& d) { return d.ReadTemperatureLimits(0, f, f, b); },
     0x3D,
     {0x00}},
    {"WriteTemperatureLimits",
     [](TKT7200Adv& d) { return d.WriteTemperatureLimits(1, 250.0f, 350.0f, 20); },
     0x3C,
     {0x01, 0x43, 0x7A, 0x00, 0x00, 0x43, 0xAF, 0x00, 0x00, 0x14}},
    {"ReadAutoStart", [](TKT7200Adv& d) { return d.ReadAutoStart(0, b, f, w); }, 0x3B, {0x00}},
    {"WriteAutoStart",
     [](TKT7200Adv& d) { return d.WriteAutoStart(1, 1, 3.0f, 600); },
     0x3B,
     {0x01, 0x01, 0x40, 0x40, 0x00, 0x00, 0x02, 0x58}},
    {"ReadPidCoefficients",
     [](TKT7200Adv& d) { return d.ReadPidCoefficients(1, f, f, f); },
     0x32,
     {0x01}},
    {"WritePidCoefficients",
     [](TKT7200Adv& d) { return d.WritePidCoefficients(0, 1.0f, 0.5f, 0); },
     0x31,
     {0x00, 0x3F, 0x80, 0, 0, 0x3F, 0x00, 0, 0, 0, 0, 0, 0}},
    {"StartAutoPid", [](TKT7200Adv& d) { return d.StartAutoPid(1); }, 0x51, {0x01}},
    {"ReadTRegulationVoltage",
     [](TKT7200Adv& d) { return d.ReadTRegulationVoltage(0, f); },
     0x26,
     {0x00}},
    {"WriteTRegulationVoltage",
     [](TKT7200Adv& d) { return d.WriteTRegulationVoltage(1, -2.0f); },
     0x26,
     {0x01, 0xC0, 0x00, 0x00, 0x00}},
    {"ReadDacParameters",
     [](TKT7200Adv& d) { return d.ReadDacParameters(0, f, f, f); },
     0x24,
     {0x00}},
    {"WriteDacCoefficients",
     [](TKT7200Adv& d) { return d.WriteDacCoefficients(1, 1.0f, 0); },
     0x23,
     {0x01, 0x3F, 0x80, 0, 0, 0, 0, 0, 0}},
    {"WriteVoltageLimit",
     [](TKT7200Adv& d) { return d.WriteVoltageLimit(0, 6.0f); },
     0x25,
     {0x00, 0x40, 0xC0, 0x00, 0x00}},
    {"StartZMeasurement",
     [](TKT7200Adv& d) { return d.StartZMeasurement(1, 20, 1); },
     0x37,
     {0x01, 0x14, 0x01}},
    {"StoreZResult", [](TKT7200Adv& d) { return d.StoreZResult(); }, 0x38, {}},
    {"ReadZResult", [](TKT7200Adv& d) { return d.ReadZResult(b, f, f, f); }, 0x3E, {}},
    {"ReadZReference", [](TKT7200Adv& d) { return d.ReadZReference(1, f, f, f); }, 0x3F, {0x01}},

    {"WriteThermistorFunction",
     [](TKT7200Adv& d) { return d.WriteThermistorFunction(0, 3); },
     0x1A,
     {0x00, 0x03}},
    {"WriteThermistorCoefficient",
     [](TKT7200Adv& d) { return d.WriteThermistorCoefficient(1, 4, 1.0f); },
     0x1A,
     {0x01, 0x04, 0x3F, 0x80, 0x00, 0x00}},
    {"ReadThermistorCoefficient",
     [](TKT7200Adv& d) {
         // Set to 2 in a variable of its own because it is sent as the second byte, while the
         // shared `b` has no fixed value. The flag `true` shows up as the leading 06.
         std::uint8_t index = 2;
         return d.ReadThermistorCoefficient(true, b, index, f);
     },
     0x1B,
     {0x06, 0x02}},
    {"ReadCurrentCode", [](TKT7200Adv& d) { return d.ReadCurrentCode(1, b, b); }, 0x33, {0x01}},
    {"WriteCurrentCode",
     [](TKT7200Adv& d) { return d.WriteCurrentCode(0, 1); },
     0x33,
     {0x00, 0x01}},
    {"WriteGainCode", [](TKT7200Adv& d) { return d.WriteGainCode(6, 3); }, 0x19, {0x06, 0x03}},
    {"WriteRangeCode single",
     [](TKT7200Adv& d) { return d.WriteRangeCode(1, 0x0B, true); },
     0x1D,
     {0x01, 0x0B}},
    {"WriteRangeCode twice",
     [](TKT7200Adv& d) { return d.WriteRangeCode(1, 0x0B, false); },
     0x1D,
     {0x01, 0x0B, 0x0B}},
    {"ReadInputRange", [](TKT7200Adv& d) { return d.ReadInputRange(5, f, b, b); }, 0x14, {0x05}},
    {"AdcCalibrationStep",
     [](TKT7200Adv& d) { return d.AdcCalibrationStep(5, 4); },
     0x10,
     {0x05, 0x04}},
    {"WriteCalibrationResistor",
     [](TKT7200Adv& d) { return d.WriteCalibrationResistor(6, 1000.0f); },
     0x11,
     {0x06, 0x44, 0x7A, 0x00, 0x00}},
    {"ReadAdc", [](TKT7200Adv& d) { return d.ReadAdc(5, dw, f, f); }, 0x16, {0x05}},
    {"ReadAdcChannels", [](TKT7200Adv& d) { return d.ReadAdcChannels(b); }, 0x18, {}},
    {"WriteAdcChannels", [](TKT7200Adv& d) { return d.WriteAdcChannels(0x33); }, 0x18, {0x33}},

    {"ProgramLine",
     [](TKT7200Adv& d) {
         // The fields are sent in order without padding: three single bytes, the float -1.0 as BF
         // 80 00 00, the 16-bit value as two bytes and the last two as one each, 11 bytes in all.
         ProgramLineRecord line{1, 3, 7, -1.0f, 0xFFFF, 0xFF, 0xFF};
         return d.ProgramLine(line);
     },
     0x45,
     {0x01, 0x03, 0x07, 0xBF, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"WriteParameter",
     [](TKT7200Adv& d) { return d.WriteParameter(0, 6408, 255); },
     0x44,
     {0x00, 0x00, 0x19, 0x08, 0xFF}},
    {"ReadParameter",
     [](TKT7200Adv& d) { return d.ReadParameter(4, 0, b); },
     0x44,
     {0x01, 0x04, 0x00, 0x00, 0x01}},
    {"ReadInputPrograms", [](TKT7200Adv& d) { return d.ReadInputPrograms(1, b, b); }, 0x4E, {0x01}},
    {"WriteInputPrograms",
     [](TKT7200Adv& d) { return d.WriteInputPrograms(1, 0x52); },
     0x4E,
     {0x01, 0x52}},
    {"ReadDigitalOutput", [](TKT7200Adv& d) { return d.ReadDigitalOutput(b); }, 0x4D, {}},
    {"WriteDigitalOutput", [](TKT7200Adv& d) { return d.WriteDigitalOutput(1, b); }, 0x4D, {0x01}},
};

// All cases run on one device, so this also shows that no call leaves anything behind that changes
// the next request.
TEST(CommandLayoutTest, EveryCommandSendsItsDocumentedRequest) {
    // A long enough reply of zeros lets every method decode.
    ScriptedDevice line(AnswerWith(Bytes(32, 0)));
    std::size_t sent = 0;
    for (const LayoutCase& c : kCases) {
        // The method must accept the reply too, so a case fails if its decoding rejects the zeros.
        EXPECT_TRUE(c.call(line.device)) << c.name;
        // The peer's list grows over the whole run. This local copy keeps the reference to its
        // last element valid for the rest of the pass.
        const auto requests = line.peer.requests();
        // Each call must add exactly one frame, so a repeated or missing request is caught. The
        // test stops here on a mismatch because the counts of all later cases would be off as
        // well.
        ASSERT_EQ(requests.size(), sent + 1) << c.name;
        const wake::Frame& request = requests.back();
        // The device was made without an address, so the frame carries 0 and the data has no
        // address bytes in front.
        EXPECT_EQ(request.address, 0) << c.name;
        EXPECT_EQ(request.command, c.command) << c.name;
        EXPECT_EQ(request.data, c.request) << c.name;
        ++sent;
    }
}

TEST(CommandLayoutTest, AnAddressedControllerGetsTheExtendedAddressFirst) {
    // Here 5 is the frame's own address and 0x0300 the extended one, which travels inside the data
    // as 03 00, high byte first. An empty reply is enough for these two writing commands.
    ScriptedDevice line(AnswerWith({}), 5, 0x0300);
    // Both calls also appear in the table with the same arguments, so their expected data differs
    // from the entries there by the two leading bytes alone.
    EXPECT_TRUE(line.device.SetRegulationMode(1, 3, 300.0f, 2));
    EXPECT_TRUE(line.device.WriteInputPrograms(1, 0x52));
    const auto requests = line.peer.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].address, 5);
    EXPECT_EQ(requests[0].data, (Bytes{0x03, 0x00, 0x01, 0x03, 0x43, 0x96, 0x00, 0x00}));
    EXPECT_EQ(requests[1].data, (Bytes{0x03, 0x00, 0x01, 0x52}));
}

TEST(CommandLayoutTest, ProgramLinesLiveAtTheirParameterAddresses) {
    // Addresses start at 16, with 8 per line and 400 per program, which makes 50 lines to a
    // program. Both numbers count from 0.
    EXPECT_EQ(ProgramLineAddress(0, 0), 16);
    EXPECT_EQ(ProgramLineAddress(15, 49), 6408);
    // Written as a sum to show the parts: the start, three programs of 400 and seven lines of 8,
    // together 1272.
    EXPECT_EQ(ProgramLineAddress(3, 7), 16 + 1200 + 56);
}

} // namespace
} // namespace kt::protocol
