// The virtual controller's command families over its pseudo-terminal, driven through the
// controller object, with the model's clock stepped by the test.

#include "serial/serial_port.h"
#include "sim_controller.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace kt::sim {
namespace {

using namespace protocol;

// With speed 0 the model's time moves when a test calls Advance, not with the host's clock, so a
// test decides exactly when a measurement or program step is over. The five seconds for a Z
// measurement are why the tests below step 6.0 seconds to get past one.
SimOptions steppedClock() {
    SimOptions options;
    options.speed = 0;
    options.zmeterSeconds = 5;
    return options;
}

TEST(SimCommandsTest, ChannelSettingsReadBackAsWritten) {
    testing::SimConnection sim(steppedClock());
    TKT7200Adv& d = sim.device;
    // These variables go in by reference and are overwritten by replies, so they serve both as the
    // values to send and as the place for what comes back.
    float tset = 310.0f, dtset = 0;
    std::uint8_t d1 = 0, d2 = 0;
    ASSERT_TRUE(d.WriteSetpoint(1, tset, dtset, d1, d2));
    // The setpoint and its criterion are written by two commands but read by one: the read below
    // has to return 310 from the first write together with 7, 9 and 0.25 from the second.
    ASSERT_TRUE(d.WriteSignalCriterion(1, 7, 9, 0.25f));
    ASSERT_TRUE(d.ReadSetpoint(1, tset, dtset, d1, d2));
    EXPECT_EQ(tset, 310.0f);
    EXPECT_EQ(dtset, 0.25f);
    EXPECT_EQ(d1, 7);
    EXPECT_EQ(d2, 9);

    float tmin = 0, tmax = 0, a = 0, b = 0, vmax = 0, kp = 0, ki = 0, kd = 0, volts = 0, value = 0;
    std::uint8_t time = 0, mode = 0;
    std::uint16_t delay = 0;
    // Writes and reads here name the same channel number, and the numbers vary between 0 and 1 so
    // that both channels are exercised. The floats are compared exactly, since a setting has to
    // come back unchanged.
    ASSERT_TRUE(d.WriteTemperatureLimits(0, 250.0f, 350.0f, 30));
    ASSERT_TRUE(d.ReadTemperatureLimits(0, tmin, tmax, time));
    EXPECT_EQ(tmin, 250.0f);
    EXPECT_EQ(tmax, 350.0f);
    EXPECT_EQ(time, 30);
    ASSERT_TRUE(d.WriteAutoStart(0, 1, 4.0f, 120));
    ASSERT_TRUE(d.ReadAutoStart(0, mode, value, delay));
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(value, 4.0f);
    EXPECT_EQ(delay, 120);
    ASSERT_TRUE(d.WritePidCoefficients(1, 1.5f, 0.25f, 0.125f));
    ASSERT_TRUE(d.ReadPidCoefficients(1, kp, ki, kd));
    EXPECT_EQ(kp, 1.5f);
    EXPECT_EQ(ki, 0.25f);
    EXPECT_EQ(kd, 0.125f);
    ASSERT_TRUE(d.WriteTRegulationVoltage(0, 2.5f));
    ASSERT_TRUE(d.ReadTRegulationVoltage(0, volts));
    EXPECT_EQ(volts, 2.5f);
    // The two DAC coefficients and the voltage limit are also separate writes that share one read,
    // so the later write of 5.0 must leave 1.02 and -0.01 in place.
    ASSERT_TRUE(d.WriteDacCoefficients(1, 1.02f, -0.01f));
    ASSERT_TRUE(d.WriteVoltageLimit(1, 5.0f));
    ASSERT_TRUE(d.ReadDacParameters(1, a, b, vmax));
    EXPECT_EQ(a, 1.02f);
    EXPECT_EQ(b, -0.01f);
    EXPECT_EQ(vmax, 5.0f);
}

TEST(SimCommandsTest, BadRequestsAreRefusedWithTheirStatusBits) {
    SimOptions options = steppedClock();
    // The value is a bit mask: bit 1 takes away the channel numbered 1, and channel 0 stays. The
    // device status at the end of the test shows the same, with ch1 present and ch2 not.
    options.absentChannels = 0x02;
    options.kt7207 = false;
    testing::SimConnection sim(options);
    TKT7200Adv& d = sim.device;
    float volts = 0;
    std::uint8_t state = 0;
    struct Case {
        const char* name;
        bool result;
    };
    // The commands run while this array is being built, in the order of its rows. The loop below
    // just looks at the stored results, so a status read after it belongs to the last row, the
    // parameter address 6416.
    const Case cases[] = {
        {"absent channel", d.ReadTRegulationVoltage(1, volts)},
        {"no such channel", d.ReadTRegulationVoltage(2, volts)},
        {"setpoint beyond the limits", d.SetRegulationMode(0, kModePid, 500.0f, 1)},
        {"voltage beyond Vmax", d.SetRegulationMode(0, kModeConstantVoltage, 9.0f, 1)},
        {"program not valid", d.SetRegulationMode(0, kModeProgram, 3.0f, 1)},
        {"auto-start setpoint beyond the limits", d.WriteAutoStart(0, kModePid, 500.0f, 0)},
        {"auto-start voltage beyond Vmax", d.WriteAutoStart(0, kModeConstantVoltage, -9.0f, 0)},
        {"auto-start program past 15", d.WriteAutoStart(0, kModeProgram, 16.0f, 5)},
        {"auto-start mode past 4", d.WriteAutoStart(0, 5, 0.0f, 0)},
        {"no KT7207 board", d.ReadDigitalOutput(state)},
        {"parameter address past the memory", d.WriteParameter(0, 6416, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.result) << c.name;
    }
    EXPECT_EQ(d.GetLastStatus(), kStatusBadParameters);
    // The criterion reports success on a parameter error; the status tells.
    EXPECT_TRUE(d.WriteSignalCriterion(0, 1, 5, 0.5f));
    // Since the return value is true here, a caller that checks nothing else would miss the
    // refusal.
    EXPECT_EQ(d.GetLastStatus(), kStatusBadParameters);

    // This frame is built by hand because the controller object has no method for a code the
    // device does not know. The low byte of the status is compared with the expected bits.
    CommandFrame frame(0x60);
    d.BeginRequest(frame);
    EXPECT_FALSE(d.Transact(frame, 1));
    EXPECT_EQ(d.GetLastStatus() & 0xFF, kStatusUnknownCommand);

    BusStatus bus;
    ChannelStatus ch1, ch2;
    // An ordinary request still gets its answer after the refusals, so none of them has left the
    // line or the controller stuck.
    ASSERT_TRUE(d.ReadDeviceStatus(bus, ch1, ch2));
    EXPECT_FALSE(bus.isKT7207);
    EXPECT_TRUE(ch1.ChlPresent);
    EXPECT_FALSE(ch2.ChlPresent);
}

TEST(SimCommandsTest, GeneralOptionsTakeOnlyKnownScreensAndUnits) {
    SimOptions options = steppedClock();
    options.firmware = 340;
    testing::SimConnection sim(options);
    TKT7200Adv& d = sim.device;
    EXPECT_TRUE(d.WriteGeneralOptions(0x13));
    // Against the accepted 0x13, 0x04 has a low digit one higher (4 after 3) and 0x20 a high digit
    // one higher (2 after 1). 0xFF goes beyond it in both digits.
    for (std::uint8_t refused : {0x04, 0x20, 0xFF}) {
        EXPECT_FALSE(d.WriteGeneralOptions(refused)) << int(refused);
        EXPECT_EQ(d.GetLastStatus(), kStatusBadParameters);
    }
    // A refused write must not be stored in part: the value read is still the 0x13 written before
    // the loop.
    std::uint8_t now = 0;
    ASSERT_TRUE(d.ReadGeneralOptions(now));
    EXPECT_EQ(now, 0x13);
}

TEST(SimCommandsTest, ARequestOfALengthNoLayoutHasIsRefusedBeforeItActs) {
    testing::SimConnection sim(steppedClock());
    TKT7200Adv& d = sim.device;
    // The table is walked row by row, so a command added to it is covered here without a new test
    // case.
    for (const CommandLayout& row : kCommandTable) {
        // One byte past the longest variant of the code: no layout of it.
        std::size_t longest = 0;
        // One code can have several layouts of different length. Measuring against the row's own
        // length could hit a longer variant: with layouts of 3 and 4 bytes, one byte past the
        // first is a valid length for the second.
        for (const CommandLayout& other : kCommandTable)
            if (other.code == row.code) longest = std::max(longest, RequestBytes(other.id));
        CommandFrame frame(row.code);
        d.BeginRequest(frame);
        // The `<=` is what makes the request too long: for a longest layout of 4 bytes the loop
        // writes 5 zeros. With a length of 0 it still writes one.
        for (std::size_t i = 0; i <= longest; ++i)
            frame.writer.put8(0);
        EXPECT_FALSE(d.Transact(frame, 1)) << row.name;
        EXPECT_EQ(d.GetLastStatus() & 0xFF, kStatusBadParameters) << row.name;
        EXPECT_EQ(frame.replyLength, 2) << row.name << ": the status word alone";
    }
    // None of them ran: an auto-PID or a Z measurement would have silenced the controller,
    // an address or settings write would have moved it off this line.
    float volts = 0;
    // This read is the proof that nothing ran. It would fail on a controller that is busy
    // measuring or has changed its address, speed or interface.
    EXPECT_TRUE(d.ReadTRegulationVoltage(0, volts));
}

TEST(SimCommandsTest, ARefusedRequestStillCarriesItsReplyFields) {
    SimOptions options = steppedClock();
    options.absentChannels = 0x02;
    options.kt7207 = false;
    testing::SimConnection sim(options);
    TKT7200Adv& d = sim.device;

    // A setpoint beyond the limits: refused, and the reply shows the settings in force.
    float tset = 500.0f, dtset = 0;
    std::uint8_t d1 = 0, d2 = 0;
    // 500 goes out in tset and is replaced by the reply, even though the call returns false. The
    // checks below therefore look at the controller's values, not at those sent.
    EXPECT_FALSE(d.WriteSetpoint(0, tset, dtset, d1, d2));
    EXPECT_EQ(d.GetLastStatus() & 0xFF, kStatusBadParameters);
    EXPECT_FLOAT_EQ(tset, 298.15f);
    EXPECT_GT(dtset, 0.0f);
    EXPECT_GE(d1, 2);
    EXPECT_GE(d2, 2);

    // Reads of what is not there: every field is decoded, as zeros, with the number echoed.
    constexpr float kUnread = -7.0f;
    constexpr std::uint8_t kUnreadByte = 0xEE;
    struct Case {
        const char* name;
        // The call is kept as a function and made inside the loop, so the status checked after
        // each case is that case's own. Storing plain results, as the refusal test above does,
        // would leave just the last status.
        std::function<bool()> fieldsDecoded;
    };
    const Case cases[] = {
        {"ReadSetpoint",
         [&] {
             float t = kUnread, dt = kUnread;
             std::uint8_t a = kUnreadByte, b = kUnreadByte;
             // The return value is dropped on purpose in these cases: the call is refused, and
             // what counts is whether the fields were filled.
             d.ReadSetpoint(1, t, dt, a, b);
             return t == 0 && dt == 0 && a == 0 && b == 0;
         }},
        {"ReadTemperatureLimits",
         [&] {
             float lo = kUnread, hi = kUnread;
             std::uint8_t time = kUnreadByte;
             d.ReadTemperatureLimits(1, lo, hi, time);
             return lo == 0 && hi == 0 && time == 0;
         }},
        {"ReadAutoStart",
         [&] {
             std::uint8_t mode = kUnreadByte;
             float value = kUnread;
             std::uint16_t delay = 0xEEEE;
             d.ReadAutoStart(1, mode, value, delay);
             return mode == 0 && value == 0 && delay == 0;
         }},
        {"ReadPidCoefficients",
         [&] {
             float kp = kUnread, ki = kUnread, kd = kUnread;
             d.ReadPidCoefficients(1, kp, ki, kd);
             return kp == 0 && ki == 0 && kd == 0;
         }},
        {"ReadTRegulationVoltage",
         [&] {
             float volts = kUnread;
             d.ReadTRegulationVoltage(1, volts);
             return volts == 0;
         }},
        {"ReadDacParameters",
         [&] {
             float a = kUnread, b = kUnread, vmax = kUnread;
             d.ReadDacParameters(1, a, b, vmax);
             return a == 0 && b == 0 && vmax == 0;
         }},
        {"ReadZReference",
         [&] {
             float r = kUnread, z = kUnread, tau = kUnread;
             d.ReadZReference(1, r, z, tau);
             return r == 0 && z == 0 && tau == 0;
         }},
        {"ReadZResult before any measurement",
         [&] {
             std::uint8_t ch = kUnreadByte;
             float r = kUnread, z = kUnread, tau = kUnread;
             // This request names no channel. It is refused because this controller has not
             // measured yet, so the channel number comes back as 0 too.
             d.ReadZResult(ch, r, z, tau);
             return ch == 0 && r == 0 && z == 0 && tau == 0;
         }},
        {"ReadThermistorCoefficient",
         [&] {
             // The index is an input as well as an output, so it starts at a valid 2 instead of
             // 0xEE and has to come back as 2.
             std::uint8_t function = kUnreadByte, index = 2;
             float value = kUnread;
             d.ReadThermistorCoefficient(true, function, index, value);
             return function == 0 && index == 2 && value == 0;
         }},
        {"ReadCurrentCode",
         [&] {
             std::uint8_t echo = kUnreadByte, code = kUnreadByte;
             d.ReadCurrentCode(1, echo, code);
             // The channel number is echoed from the request while the code is zero, so a refused
             // reply still tells which channel it is about.
             return echo == 1 && code == 0;
         }},
        {"ReadInputRange",
         [&] {
             float range = kUnread;
             std::uint8_t b1 = kUnreadByte, b2 = kUnreadByte;
             // Input 6 is the sensor of the absent channel, as input 5 is that of channel 0; the
             // calibration test below uses them the same way.
             d.ReadInputRange(6, range, b1, b2);
             return range == 0 && b1 == 0 && b2 == 0;
         }},
        {"ReadAdc",
         [&] {
             std::uint32_t raw = 0xEEEEEEEE;
             float value = kUnread, value2 = kUnread;
             d.ReadAdc(6, raw, value, value2);
             return raw == 0 && value == 0 && value2 == 0;
         }},
        {"ReadParameter without the board",
         [&] {
             std::uint8_t value = kUnreadByte;
             d.ReadParameter(kAreaKt7207, 0, value);
             return value == 0;
         }},
        {"ReadInputPrograms without the board",
         [&] {
             std::uint8_t echo = kUnreadByte, programs = kUnreadByte;
             d.ReadInputPrograms(1, echo, programs);
             return echo == 1 && programs == 0;
         }},
        {"ReadDigitalOutput without the board",
         [&] {
             std::uint8_t state = kUnreadByte;
             d.ReadDigitalOutput(state);
             return state == 0;
         }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.fieldsDecoded()) << c.name;
        EXPECT_EQ(d.GetLastStatus() & 0xFF, kStatusBadParameters) << c.name;
    }
}

TEST(SimCommandsTest, CommunicationSettingsTakeOnlyKnownValuesInEitherWakeMode) {
    SimOptions options = steppedClock();
    // Interface 1 and baud code 3 differ from what the recovery frame sets at the end, 0 and 1, so
    // the final checks cannot pass on the starting values.
    options.interface = 1;
    options.baudCode = 3;
    testing::SimConnection sim(options);
    TKT7200Adv& d = sim.device;
    // WriteCommSettings takes interface, baud code, WAKE mode.
    EXPECT_FALSE(d.WriteCommSettings(2, 1, 0)) << "no interface 2";
    EXPECT_EQ(d.GetLastStatus() & 0xFF, kStatusBadParameters);
    EXPECT_FALSE(d.WriteCommSettings(0, 1, 2)) << "no WAKE mode 2";
    EXPECT_FALSE(d.WriteCommSettings(0, 5, 0)) << "no baud code 5";
    // A refusal applies to the whole request. The last two asked for interface 0, which is valid,
    // along with a bad WAKE mode or baud code, and the interface is still 1.
    EXPECT_EQ(sim.server.firmware().options().interface, 1);
    // Interface and baud code repeat the current values, so this changes just the WAKE mode and
    // the line stays usable for the frame below.
    ASSERT_TRUE(d.WriteCommSettings(1, 3, 1)); // symbolic from here on

    // The recovery frame of a controller in symbolic mode: plain decimal fields.
    HANDLE port = d.GetPortSlot(0).handle;
    // After the extended address the baud code comes last, while WriteCommSettings takes it
    // second. Swapping the fields here would send 1 as the WAKE mode, and the checks at the end
    // would fail.
    const std::string settings = "0200 0 0 1";
    ASSERT_TRUE(TxFrame(port, 1, 0x4B, BYTE(settings.size()),
                        reinterpret_cast<const BYTE*>(settings.data())));
    BYTE address = 0, command = 0, length = 0;
    BYTE reply[wake::kMaxData + 1] = {};
    ASSERT_TRUE(RxFrame(port, 2000, &address, &command, &length, reply));
    // The frame switches the controller to mode 0, yet its reply is still in symbolic text: the
    // answer keeps the mode in which the request was made.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply), length), "00 00");
    const SimOptions now = sim.server.firmware().options();
    EXPECT_EQ(now.interface, 0);
    EXPECT_EQ(now.wakeMode, 0);
    EXPECT_EQ(now.baudCode, 1);
}

TEST(SimCommandsTest, ThermistorFunctionRangeAndCalibrationSteps) {
    testing::SimConnection sim(steppedClock());
    TKT7200Adv& d = sim.device;
    const float coefficients[6] = {1.125e-3f, 2.347e-4f, 8.566e-8f, 0, 0, 0};
    // The three zero coefficients are written too, so the channel's function rests on known values
    // and on nothing left from the defaults.
    ASSERT_TRUE(d.WriteThermistorFunction(1, 3));
    for (std::uint8_t i = 0; i < 6; ++i)
        ASSERT_TRUE(d.WriteThermistorCoefficient(1, i, coefficients[i]));
    for (std::uint8_t i = 0; i < 6; ++i) {
        // The index tells which coefficient to read and is then overwritten by the reply, hence
        // the fresh variable in each pass. The value starts at -1, which none of the six
        // coefficients equals.
        std::uint8_t function = 0, index = i;
        float value = -1;
        ASSERT_TRUE(d.ReadThermistorCoefficient(true, function, index, value));
        EXPECT_EQ(function, 3);
        EXPECT_EQ(index, i);
        EXPECT_EQ(value, coefficients[i]);
    }
    std::uint32_t raw = 0;
    float ohms = 0, kelvin = 0;
    // Input 6 belongs to channel 1, whose function was just written. The resistance has a wide
    // margin because it follows from the coefficients, while the temperature must come back almost
    // exactly.
    ASSERT_TRUE(d.ReadAdc(6, raw, ohms, kelvin));
    EXPECT_NEAR(kelvin, 298.15, 0.01);
    EXPECT_NEAR(ohms, 10000.0, 300.0); // a 10 kOhm thermistor at room temperature

    // One byte carries two settings. 0x0B is 1011 in binary, and the reads below return 1 as the
    // current code and 3 as b2.
    ASSERT_TRUE(d.WriteRangeCode(0, 0x0B, true));
    // b1 and b2 start at 255 so that the 3 has to come from the reply.
    std::uint8_t echo = 0, code = 0, b1 = 255, b2 = 255;
    float range = 0;
    ASSERT_TRUE(d.ReadCurrentCode(0, echo, code));
    EXPECT_EQ(code, 1);
    ASSERT_TRUE(d.ReadInputRange(5, range, b1, b2));
    EXPECT_EQ(b2, 3);
    EXPECT_GT(range, 0.0f);

    // Step 1 and the user shorts the terminals; step 4 captures the zero and the step 3
    // after it measures again, still the short. Naming the calibration resistor: the bench's
    // references (10000, 4700 Ohm) follow in turn, then the sensor again.
    ASSERT_TRUE(d.AdcCalibrationStep(5, 1));
    // The order matters: step 4 is accepted after step 1 has begun a calibration, and the same
    // step is refused further down, once the calibration is over.
    ASSERT_TRUE(d.AdcCalibrationStep(5, 4));
    ASSERT_TRUE(d.AdcCalibrationStep(5, 3));
    ASSERT_TRUE(d.ReadAdc(5, raw, ohms, kelvin));
    EXPECT_LT(raw, 1678u) << "the zero reads the shorted terminals";
    ASSERT_TRUE(d.WriteCalibrationResistor(5, 10000.0f));
    // Each read here uses up one reference: the first returns 10000, the second 4700, and the
    // third, after the loop, the sensor. An extra read among them would shift the values and fail
    // the test.
    for (float reference : {10000.0f, 4700.0f}) {
        ASSERT_TRUE(d.ReadAdc(5, raw, ohms, kelvin));
        EXPECT_EQ(ohms, reference);
    }
    ASSERT_TRUE(d.ReadAdc(5, raw, ohms, kelvin));
    EXPECT_NEAR(kelvin, 298.15, 0.01) << "after the last reference the sensor is back";
    // A step 3 that completes no zero capture leaves the calibration: the sensor again.
    ASSERT_TRUE(d.AdcCalibrationStep(5, 1));
    ASSERT_TRUE(d.AdcCalibrationStep(5, 3));
    ASSERT_TRUE(d.ReadAdc(5, raw, ohms, kelvin));
    EXPECT_NEAR(kelvin, 298.15, 0.01) << "step 3 returns the input to its sensor";
    // Outside a calibration there is no zero to capture and no resistor to name.
    EXPECT_FALSE(d.AdcCalibrationStep(5, 4));
    EXPECT_FALSE(d.WriteCalibrationResistor(5, 1000.0f));
    // 1, 3 and 4 are the steps that succeed in this test; the modes beside and between them are
    // refused.
    for (std::uint8_t mode : {0, 2, 5})
        EXPECT_FALSE(d.AdcCalibrationStep(5, mode)) << int(mode);

    std::uint8_t mask = 0;
    // The mask sets bits 0 and 5, one low and one high, so a shifted or reversed mask would not
    // read back the same.
    ASSERT_TRUE(d.WriteAdcChannels(0x21));
    ASSERT_TRUE(d.ReadAdcChannels(mask));
    EXPECT_EQ(mask, 0x21);
}

TEST(SimCommandsTest, ProgramsAreStoredAtTheirAddressesAndRun) {
    testing::SimConnection sim(steppedClock());
    TKT7200Adv& d = sim.device;
    // Program 2: 3 s PID at 290 K, then constant 1 V for 2 s, then a cleared line ends it.
    ProgramLineRecord line0{kProgramWriteLine, 2, 0, 290.0f, 3, 0x32, 1};
    ProgramLineRecord line1{kProgramWriteLine, 2, 1, 1.0f, 2, 0x42, 2};
    ASSERT_TRUE(d.ProgramLine(line0));
    ASSERT_TRUE(d.ProgramLine(line1));
    // The reply is decoded into the same record, so this checks that the controller returned the
    // value that was sent.
    EXPECT_EQ(line0.value, 290.0f);
    std::uint8_t byte = 0;
    // A stored line is eight bytes: the value in the first four, the time in the next two with its
    // high byte first, then the two last fields. A time of 3 is 00 03, so offset 4 holds 0 and
    // offset 6 holds 0x32.
    ASSERT_TRUE(d.ReadParameter(0, ProgramLineAddress(2, 0) + 4, byte));
    EXPECT_EQ(byte, 0x00); // time, high byte
    ASSERT_TRUE(d.ReadParameter(0, ProgramLineAddress(2, 0) + 6, byte));
    EXPECT_EQ(byte, 0x32);

    // Writing the lines is not enough: a program has to be marked valid before SetRegulationMode
    // will start it, and an unmarked one is refused, as the refusal test above shows.
    ProgramLineRecord mark{kProgramMark, 2, kProgramValid, 0, 0, 0, 0};
    ASSERT_TRUE(d.ProgramLine(mark));
    // The line field starts at 0xFF, so finding kProgramValid there afterwards means the reply put
    // it in.
    ProgramLineRecord query{kProgramQuery, 2, 0xFF, 0, 0, 0, 0};
    ASSERT_TRUE(d.ProgramLine(query));
    EXPECT_EQ(query.line, kProgramValid);

    // The mode's value is a float for each mode, so the program number 2 is passed as 2.0f.
    ASSERT_TRUE(d.SetRegulationMode(0, kModeProgram, 2.0f, 2));
    BusStatus bus;
    ChannelStatus ch1, ch2;
    // Stepping the clock and reading the status go together, because bus, ch1 and ch2 are copies
    // that would otherwise show an earlier moment.
    auto after = [&](double seconds) {
        sim.server.firmware().Advance(seconds);
        EXPECT_TRUE(d.ReadDeviceStatus(bus, ch1, ch2));
    };
    // The steps land inside the parts of the program: 1 s is within the 3 s PID line, 4 s within
    // the constant voltage line from 3 to 5 s, and 6 s after the end.
    after(1.0);
    EXPECT_EQ(ch1.Mode, kModeProgram);
    EXPECT_TRUE(ch1.RunPRG && ch1.Running);
    float tset = 0, dtset = 0;
    std::uint8_t d1 = 0, d2 = 0;
    ASSERT_TRUE(d.ReadSetpoint(0, tset, dtset, d1, d2));
    // No setpoint was written in this test; 290 comes from the running program line.
    EXPECT_EQ(tset, 290.0f);
    after(3.0);
    {
        // The state is shared with the server, so reading it directly needs the lock. The inner
        // block releases it before the next after(), which advances the model and sends a request.
        std::lock_guard lock(sim.server.firmware().stateLock());
        EXPECT_EQ(sim.server.firmware().device().channels[0].outputVoltage, 1.0);
    }
    after(2.0);
    EXPECT_EQ(ch1.Mode, kModeIdle);
    EXPECT_TRUE(ch1.RunPRG); // idle, as the program left it

    // Clearing a line writes 0xFF to its eight bytes.
    for (std::uint16_t i = 0; i < 8; ++i)
        ASSERT_TRUE(d.WriteParameter(0, ProgramLineAddress(2, 0) + i, 255));
    ProgramLineRecord cleared{kProgramReadLine, 2, 0, -1.0f, 0xFFFF, 0xFF, 0xFF};
    ASSERT_TRUE(d.ProgramLine(cleared));
    // Four 0xFF bytes read as a float are not a number, and such a value never equals itself, so
    // isnan is the check that works.
    EXPECT_TRUE(std::isnan(cleared.value));
    EXPECT_EQ(cleared.time, 0xFFFF);
    // 6408 + 7 is 6415, the highest address in use; the refusal test above shows 6416 turned down.
    ASSERT_TRUE(d.WriteParameter(0, 6408 + 7, 0x12)); // the last byte of program 15
}

TEST(SimCommandsTest, ZMeasurementAndAutoPidSilenceTheControllerThenReport) {
    testing::SimConnection sim(steppedClock());
    TKT7200Adv& d = sim.device;
    ASSERT_TRUE(d.StartZMeasurement(1, 20, 0));
    // The clock stands still until Advance, so the controller is certain to be still measuring
    // when this probe goes unanswered.
    EXPECT_FALSE(d.ProbeDevice());
    sim.server.firmware().Advance(6.0);
    EXPECT_TRUE(d.ProbeDevice());
    // The channel starts at 9, so the 1 below must come from the result.
    std::uint8_t ch = 9;
    float r = 0, z = 0, tau = 0;
    ASSERT_TRUE(d.ReadZResult(ch, r, z, tau));
    EXPECT_EQ(ch, 1);
    EXPECT_NEAR(r, 2.0f, 0.5f);
    EXPECT_GT(z, 1e-3f);
    EXPECT_LT(z, 1e-2f);
    EXPECT_GT(tau, 1.0f);
    // Storing takes the last result over as the reference of the channel it was measured on, so
    // channel 1 has to return exactly the r and z just read.
    ASSERT_TRUE(d.StoreZResult());
    float rr = 0, zr = 0, taur = 0;
    ASSERT_TRUE(d.ReadZReference(1, rr, zr, taur));
    EXPECT_EQ(rr, r);
    EXPECT_EQ(zr, z);

    // A measurement started on a driven TEC reports that its voltage did not drop.
    ASSERT_TRUE(d.SetRegulationMode(0, kModeConstantVoltage, 1.0f, 2));
    // This short step lets the model run with the voltage applied before the measurement begins;
    // without it no time would pass between the two commands.
    sim.server.firmware().Advance(0.5);
    ASSERT_TRUE(d.StartZMeasurement(0, 20, 1));
    sim.server.firmware().Advance(6.0);
    // The controller answers again after the measurement, so this is a refusal with a status that
    // names the cause, not a missing reply.
    EXPECT_FALSE(d.ReadZResult(ch, r, z, tau));
    EXPECT_EQ(d.GetLastStatus() & 0xFF, kStatusZMeterVoltage);

    float kp = 0, ki = 0, kd = 0;
    // These are the coefficients before tuning, kept so that the result of auto-PID can be told
    // from them.
    ASSERT_TRUE(d.ReadPidCoefficients(0, kp, ki, kd));
    ASSERT_TRUE(d.StartAutoPid(0));
    EXPECT_FALSE(d.ReadPidCoefficients(0, kp, ki, kd));
    sim.server.firmware().Advance(6.0);
    float tuned = 0;
    ASSERT_TRUE(d.ReadPidCoefficients(0, tuned, ki, kd));
    EXPECT_NE(tuned, kp);
    EXPECT_GT(tuned, 0.0f);
}

TEST(SimCommandsTest, Kt7207BoardRegisterInputProgramsAndOutput) {
    testing::SimConnection sim(steppedClock());
    TKT7200Adv& d = sim.device;
    ASSERT_TRUE(d.WriteInputPrograms(1, 0x52));
    std::uint8_t echo = 0, programs = 0, reg = 0, state = 0;
    ASSERT_TRUE(d.ReadInputPrograms(1, echo, programs));
    EXPECT_EQ(echo, 1);
    EXPECT_EQ(programs >> 4, 5);   // rising edge
    EXPECT_EQ(programs & 0x0F, 2); // falling edge
    // The board's register is reached by the parameter commands, with the area number choosing the
    // board instead of the program memory that area 0 holds.
    ASSERT_TRUE(d.WriteParameter(kAreaKt7207, 0, kKt7207Line2NotInput));
    ASSERT_TRUE(d.ReadParameter(kAreaKt7207, 0, reg));
    EXPECT_EQ(reg, kKt7207Line2NotInput);
    // The state starts at 0 and is filled by the reply to the write, then confirmed by a separate
    // read.
    ASSERT_TRUE(d.WriteDigitalOutput(1, state));
    EXPECT_EQ(state, 1);
    ASSERT_TRUE(d.ReadDigitalOutput(state));
    EXPECT_EQ(state, 1);
}

TEST(SimCommandsTest, TelemetryByCommandWaitsForEachNewSample) {
    testing::SimConnection sim(steppedClock());
    TKT7200Adv& d = sim.device;
    TelemetryRecord record;
    EXPECT_FALSE(d.ReadTelemetry(record)); // output not configured
    EXPECT_EQ(record.flags, kStatusNoTelemetry);
    ASSERT_TRUE(d.SetTelemetryOutput(50, 0x3321));
    // The output is now configured, but no model time has passed, so there is no sample to hand
    // out yet.
    EXPECT_FALSE(d.ReadTelemetry(record));
    sim.server.firmware().Advance(0.55);
    ASSERT_TRUE(d.ReadTelemetry(record));
    // The counter runs in hundredths of a second: 0.55 s gives about 55, with one count of
    // tolerance for rounding.
    EXPECT_NEAR(record.counter, 55, 1);
    EXPECT_FALSE(d.ReadTelemetry(record)); // the same sample is not served twice
}

} // namespace
} // namespace kt::sim
