// Identification across the firmware generations, and firmware texts it cannot read.

#include "scripted_device.h"
#include "sim_controller.h"

#include <gtest/gtest.h>

namespace kt::protocol {
namespace {

using testing::ScriptedDevice;
using testing::ScriptedReply;

// Runs Identify against simulated controllers of several firmware versions and against scripted
// ones whose texts the test picks. Identify leaves its findings in the device object (firmware
// version and text, serial number, baud code, unit codes, connection description) and fills the
// status records passed in. Those findings outlive a connection, so some tests identify twice with
// one object to show that the second controller's values replace the first's. The rest cover
// firmware texts without a readable version and an object without a port.
TEST(IdentifyTest, EachFirmwareGenerationIsReadTheWayItOffersIt) {
    struct Case {
        std::uint16_t firmware;
        std::uint8_t interface, wakeMode;
        std::uint8_t baudCode; // what identification finds
        const char* connection;
        std::uint8_t unit; // the unit nibble as read, 0 when never read
    };
    // The controller reports 38400 baud; the port runs at 57600.
    const Case cases[] = {
        {332, 0, 0, 3, "command interface RS232 WAKE-BIN 57600 baud", 0},
        {333, 0, 0, 2, "command interface RS232 WAKE-BIN 38400 baud", 0},
        {334, 1, 0, 2, "command interface RS485 WAKE-BIN 38400 baud", 0},
        {340, 1, 0, 2, "command interface RS485 WAKE-BIN 38400 baud", 1},
    };
    // For 332 the result is the port's own 57600 baud, code 3; from 333 on it is the 38400 baud
    // that the controller reports, code 2. The unit is set to 1 in every case but shows up for 340
    // alone.
    for (const Case& c : cases) {
        sim::SimOptions options;
        options.firmware = c.firmware;
        options.interface = c.interface;
        options.wakeMode = c.wakeMode;
        options.baudCode = 2;
        options.unit = 1;
        options.serialNumber = 4321;
        // A bit mask of channels: 0x02 takes away the second, so ch1 is present below and ch2 is
        // not.
        options.absentChannels = 0x02;
        // Which source identification takes shows only with a port at another speed than
        // the one reported, so this controller hears any speed.
        testing::SimConnection sim(options, {.lineSpeed = false}, 57600);
        TKT7200Adv& device = sim.device;
        BusStatus bus;
        ChannelStatus ch1, ch2;
        ASSERT_TRUE(device.Identify(bus, ch1, ch2)) << c.firmware;
        EXPECT_EQ(device.FirmwareVersion(), c.firmware);
        EXPECT_EQ(device.firmwareText, "KT7200 firmware v2." + std::to_string(c.firmware));
        EXPECT_EQ(device.deviceId, 0x7200);
        EXPECT_EQ(device.deviceIdText, "7200");
        EXPECT_EQ(device.SerialNumber(), 4321);
        EXPECT_EQ(device.baudCode, c.baudCode) << c.firmware;
        EXPECT_EQ(device.connectionDescription, c.connection);
        EXPECT_EQ(device.UnitCodeHigh(), c.unit) << c.firmware;
        EXPECT_TRUE(bus.isEEPROM);
        EXPECT_TRUE(ch1.ChlPresent);
        EXPECT_FALSE(ch2.ChlPresent);
    }
}

TEST(IdentifyTest, AControllerWithoutOptionsDoesNotKeepThoseOfThePreviousOne) {
    sim::SimOptions celsius;
    celsius.firmware = 340;
    celsius.unit = 1;
    // Comes back as UnitCodeLow, while unit comes back as UnitCodeHigh.
    celsius.lcdScreen = 2;
    testing::SimConnection first(celsius);
    TKT7200Adv& device = first.device;
    BusStatus bus;
    ChannelStatus ch1, ch2;
    ASSERT_TRUE(device.Identify(bus, ch1, ch2));
    ASSERT_EQ(device.UnitCodeHigh(), 1);
    ASSERT_EQ(device.UnitCodeLow(), 2);

    // The same controller object connects to another controller, as after a reconnection.
    sim::SimOptions older;
    older.firmware = 339;
    // Set here as well, so that the 0 read below is due to the firmware version and not to a
    // controller without a unit.
    older.unit = 1;
    sim::SimServer second(older);
    // Only the port changes while the device object stays, so the codes 1 and 2 from the first
    // controller must be gone when the second Identify returns.
    device.CloseAllPorts();
    PortSlot slot = OpenPortSlot(second.commandPortPath(), 19200, true);
    ASSERT_NE(slot.handle, nullptr);
    device.SetPortSlots(&slot, nullptr);
    ASSERT_TRUE(device.Identify(bus, ch1, ch2));
    EXPECT_EQ(device.FirmwareVersion(), 339);
    EXPECT_EQ(device.UnitCodeHigh(), 0) << "firmware 339 reports no unit";
    EXPECT_EQ(device.UnitCodeLow(), 0);
}

// A controller of firmware 333 whose texts the test chooses.
testing::Responder texts(std::string info, std::string firmware) {
    // Both texts are captured by copy because the responder outlives this call.
    return [info, firmware](const wake::Frame& request) -> std::optional<ScriptedReply> {
        auto text = [](const std::string& value) {
            std::vector<std::uint8_t> bytes(value.begin(), value.end());
            // The device text and the firmware text travel with a closing zero byte.
            bytes.push_back(0);
            return ScriptedReply{bytes, 0, {}};
        };
        if (request.command == 0x05) return text(info);
        if (request.command == 0x04) return text(firmware);
        // Every other request is answered with three zero bytes, as many as a device status reply
        // has, and status 0.
        return ScriptedReply{std::vector<std::uint8_t>(3, 0), 0, {}};
    };
}

// The serial number is the run of digits after "#S", up to a dash or the end of the text. Without
// digits there, or without the mark, it is 0. So it is for 99999, because the number is kept in 16
// signed bits, which end at 32767.
TEST(IdentifyTest, OlderFirmwareTakesTheSerialNumberFromTheDeviceText) {
    struct Case {
        const char* info;
        std::int16_t serial;
    };
    // Each after a controller whose text gave 555: a text without a readable number must
    // not leave that one standing for this controller.
    const Case cases[] = {
        {"KT7200 #S1234-2026", 1234}, {"KT7200 #S77", 77},
        {"KT7200 #Sx12-1", 0},        {"KT7200 #S99999-1", 0}, // does not fit
        {"KT7200 without a mark", 0},
    };
    for (const Case& c : cases) {
        std::string info = "KT7200 #S555-1";
        const testing::Responder answer = texts("", "KT7200 firmware v2.333");
        // The responder holds info by reference and builds its answer at each request, so
        // assigning info later changes what the same connection replies. The firmware text stays
        // fixed in answer.
        ScriptedDevice line([&](const wake::Frame& request) -> std::optional<ScriptedReply> {
            if (request.command == 0x05) return texts(info, "")(request);
            return answer(request);
        });
        BusStatus bus;
        ChannelStatus ch1, ch2;
        ASSERT_TRUE(line.device.Identify(bus, ch1, ch2));
        // Makes sure that there is an old number to lose; otherwise a 0 after the second Identify
        // would prove nothing.
        ASSERT_EQ(line.device.SerialNumber(), 555);
        info = c.info;
        ASSERT_TRUE(line.device.Identify(bus, ch1, ch2));
        EXPECT_EQ(line.device.FirmwareVersion(), 333);
        EXPECT_EQ(line.device.SerialNumber(), c.serial) << c.info;
    }
}

// The version has to be digits up to the end of the text: "v2.334x" fails although 334 could be
// read from it, and so does "v2." with nothing after the point.
TEST(IdentifyTest, AFirmwareTextWithoutAVersionFailsWithAReason) {
    for (const char* firmware : {"KT7200 firmware v2.beta", "KT7200 firmware", "v2.334x", "v2."}) {
        ScriptedDevice line(texts("KT7200 #S1-1", firmware));
        // None of the texts contains a 7, so finding it afterwards shows that a failed
        // identification leaves the version alone.
        line.device.SetFirmwareVersion(7);
        BusStatus bus;
        ChannelStatus ch1, ch2;
        EXPECT_FALSE(line.device.Identify(bus, ch1, ch2)) << firmware;
        EXPECT_EQ(line.device.FirmwareVersion(), 7);
        // The reason quotes the text that could not be read.
        EXPECT_NE(line.device.lastError.find(firmware), std::string::npos) << line.device.lastError;
    }
}

// Identify returns true here although it learned nothing, so a caller who needs a known controller
// has to look at the findings and not just at the result.
TEST(IdentifyTest, WithoutACommandPortNothingIsAsked) {
    TKT7200Adv device;
    BusStatus bus;
    ChannelStatus ch1, ch2;
    EXPECT_TRUE(device.Identify(bus, ch1, ch2));
    EXPECT_TRUE(device.firmwareText.empty());
    EXPECT_TRUE(device.lastError.empty());
}

} // namespace
} // namespace kt::protocol
