// Connecting to the virtual controller the way the port pane does: scan, tick, open,
// rescan, close.

#include "connection/connection_model.h"
#include "serial/virtual_ports.h"
#include "sim/sim_server.h"
#include "test_files.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kt {
namespace {

// Runs the connection model against a simulated controller instead of hardware. The enumerator
// here reports no system ports, so the table is filled from the two simulator paths alone, handed
// over as extra ports: row 0 is the command line and row 1 the free-running one. Ticks and opens
// act on rows that only a scan creates, so GetSerealList comes first in every test that uses the
// model. Device, settings store and model share their state over the steps of a test, and later
// steps rely on what earlier ones saved or left open.
class NoSystemPorts : public serial::PortEnumerator {
public:
    std::vector<serial::EnumeratedPort> Enumerate() const override { return {}; }
};

class ConnectionModelTest : public ::testing::Test {
protected:
    ConnectionModelTest()
        : sim({.firmware = 340, .address = 1, .unit = 1}), store(settingsPath()),
          model(device, store, noPorts) {
        // Set once here, the extra ports serve each later scan of the test, rescans included.
        model.setExtraPorts(serial::VirtualControllerPorts(sim.commandPortPath(),
                                                           sim.freeRunPortPath(), "virtual/test"));
    }
    // Closing writes the port settings, so the file is removed only afterwards; the other order
    // could leave a new file behind.
    ~ConnectionModelTest() override {
        model.CloseAll();
        std::filesystem::remove(settingsPath());
    }
    // The test's name is part of the file name. Settings saved by one test therefore cannot turn
    // up as stored settings in another, above all in the one that needs a port without any.
    static std::string settingsPath() {
        return ::kt::testing::TempPath("connection-").string() +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
    }
    // Looks the row up afresh at each call, so it shows the state after the latest scan. The index
    // is not checked.
    const connection::PortRow& row(int i) { return model.table().rows()[i]; }

    // Members are built in this order and destroyed in reverse. Device, noPorts and store go into
    // the model's constructor and so must stand above it; the simulator, at the top, outlives them
    // all.
    sim::SimServer sim;
    protocol::TKT7200Adv device;
    NoSystemPorts noPorts;
    common::IniSettingsStore store;
    connection::ConnectionModel model;
};

TEST_F(ConnectionModelTest, OpensTheCommandAndTheFreeRunningInterfaceOfOneConverter) {
    std::string error;
    ASSERT_TRUE(model.GetSerealList(19200, error)) << error;
    ASSERT_EQ(model.table().rows().size(), 2u);
    EXPECT_EQ(row(0).Firmware, "RS232");
    // The free-running line does not answer the scan, so its interface stays Unknown. It must
    // still land in the group of row 0, which marks the two as one converter.
    EXPECT_EQ(row(1).Firmware, "Unknown");
    EXPECT_EQ(row(0).ID_Group, row(1).ID_Group);

    // Tick the silent port first: the answering one still becomes the command interface.
    model.table().ClickCommand(0);
    model.table().ClickNoCommand(1);
    const connection::OpenOutcome outcome = model.OpenSelected(19200);
    EXPECT_TRUE(outcome.commandConnected);
    EXPECT_TRUE(outcome.freeRunStarted);
    EXPECT_TRUE(outcome.warnings.empty());
    EXPECT_DOUBLE_EQ(outcome.temperatureOffset, -273.15) << "the controller works in Celsius";
    EXPECT_EQ(row(0).CommandInterface, 1);
    EXPECT_EQ(row(1).CommandInterface, 0);
    EXPECT_EQ(row(0).State, connection::kPortOpen);
    EXPECT_EQ(row(1).State, connection::kPortOpen);
    EXPECT_EQ(model.table().current(), 0);
    EXPECT_EQ(device.FirmwareVersion(), 340);
    EXPECT_EQ(device.connectionDescription, "command interface RS232 WAKE-BIN 19200 baud");
    EXPECT_TRUE(device.ReaderActive());
    // Slot 1 of the device belongs to the free-running port and slot 0 to the command port. Slot
    // and table row hold the same handle, so a close has to clear the slots too, as checked
    // further down.
    EXPECT_EQ(device.GetPortSlot(1).handle, row(1).Handle);
    EXPECT_TRUE(outcome.channel1.ChlPresent);

    // A rescan keeps both ports open and returns to the saved command port.
    EXPECT_TRUE(model.GetSerealList(19200, error));
    EXPECT_EQ(row(0).State, connection::kPortOpen);
    EXPECT_TRUE(row(0).Selected1);
    EXPECT_EQ(row(0).CommandInterface, 1);
    EXPECT_EQ(row(1).State, connection::kPortOpen);

    EXPECT_TRUE(model.CloseAll().empty());
    EXPECT_FALSE(model.AnyOpen());
    EXPECT_FALSE(device.ReaderActive());
    EXPECT_EQ(device.GetPortSlot(0).handle, nullptr);
    EXPECT_EQ(device.GetPortSlot(1).handle, nullptr);
    // Empty slots alone would not show that the ports were released, so both paths are tried as
    // well.
    EXPECT_EQ(AccessCOM(sim.commandPortPath().c_str()), 1);
    EXPECT_EQ(AccessCOM(sim.freeRunPortPath().c_str()), 1);
}

// Only row 0 is ticked, yet both rows must have settings in the file afterwards: closing saves the
// whole table, not just the port that was opened.
TEST_F(ConnectionModelTest, ClosingSavesEveryPortAndTheLastCommandPort) {
    std::string error;
    ASSERT_TRUE(model.GetSerealList(19200, error));
    model.table().ClickCommand(0);
    ASSERT_TRUE(model.OpenSelected(19200).commandConnected);
    const std::string commandPort = row(0).PortName;
    EXPECT_TRUE(model.CloseAll().empty());

    EXPECT_EQ(connection::LastCommandPort(store), commandPort);
    for (int i = 0; i < 2; ++i) {
        // Fresh records on each turn, so the baud rate checked below comes from the file and not
        // from the port before.
        serial::LineRecords records{};
        EXPECT_TRUE(connection::LoadPortSettings(store, row(i).PortName, records)) << i;
        EXPECT_EQ(records.lineSettings.BaudRate, 19200u);
    }
    EXPECT_EQ(connection::LoadPortSettingValues(store, row(0).PortName).commandInterface, 1);
    EXPECT_EQ(connection::LoadPortSettingValues(store, row(1).PortName).commandInterface, 0);

    // Stored settings now exist: the next open uses the selector's baud rate.
    ASSERT_TRUE(model.GetSerealList(19200, error));
    // The line settings are shown because the close above stored some. On a port without stored
    // settings the same call reports false.
    const connection::RowView view = model.SelectRow(0);
    EXPECT_TRUE(view.lineSettingsShown);
    EXPECT_TRUE(view.openEnabled);
    model.table().ClickCommand(0);
    // 57600 differs from the 19200 that was stored and scanned with, so finding it in the working
    // records proves that the argument won.
    ASSERT_TRUE(model.OpenSelected(57600).commandConnected);
    EXPECT_EQ(serial::workingRecords().lineSettings.BaudRate, 57600u);
}

// The rate passed to OpenSelected counts only for a port with stored settings. Here there are
// none, so a request for 115200 still opens at 19200, and the working records and the device slot
// must agree on that.
TEST_F(ConnectionModelTest, WithoutStoredSettingsTheDefaultsApplyAt19200) {
    std::string error;
    ASSERT_TRUE(model.GetSerealList(19200, error));
    EXPECT_FALSE(model.SelectRow(0).lineSettingsShown);
    model.table().ClickCommand(0);
    ASSERT_TRUE(model.OpenSelected(115200).commandConnected);
    EXPECT_EQ(serial::workingRecords().lineSettings.BaudRate, 19200u);
    EXPECT_EQ(device.GetPortSlot(0).baudRate, 19200u);
}

TEST(ConnectionModelLossTest, AVanishedControllerIsNoticedClosedAndCanBeOpenedAgain) {
    const std::string settings = ::kt::testing::TempPath("connection-loss.ini").string();
    protocol::TKT7200Adv device;
    NoSystemPorts noPorts;
    common::IniSettingsStore store(settings);
    connection::ConnectionModel model(device, store, noPorts);
    // Plays the plugging in of a converter: a new simulator, its paths registered before the scan
    // that should find them, then both lines ticked and opened. The caller must keep the returned
    // pointer, since destroying the simulator is what unplugs it.
    auto plugIn = [&] {
        auto sim = std::make_unique<sim::SimServer>(sim::SimOptions{});
        model.setExtraPorts(serial::VirtualControllerPorts(sim->commandPortPath(),
                                                           sim->freeRunPortPath(), "virtual/loss"));
        // The scan's probe waits only briefly for an answer; on a busy machine the
        // controller may miss it once.
        EXPECT_TRUE(testing::WaitUntil([&] {
            std::string error;
            // A scan can succeed although the probe went unanswered, so the interface name is
            // checked too and the scan repeated until it fits. The test for empty rows guards the
            // access to the first one.
            return model.GetSerealList(19200, error) && !model.table().rows().empty() &&
                   model.table().rows()[0].Firmware == connection::kInterfaceRs232;
        }));
        model.table().ClickCommand(0);
        model.table().ClickNoCommand(1);
        // An ASSERT would not compile here: it returns without a value, and this lambda returns
        // the simulator.
        EXPECT_TRUE(model.OpenSelected(19200).commandConnected);
        return sim;
    };

    auto sim = plugIn();
    EXPECT_TRUE(model.LostPorts().empty());
    EXPECT_TRUE(model.ControllerReachable());
    const std::string commandPort = model.table().rows()[0].PortName;
    sim.reset(); // the converter is unplugged, reader running

    const std::vector<std::string> lost = model.LostPorts();
    // Both lines go with the converter, the command port first. A wrong count ends the test,
    // because lost[0] is read next.
    ASSERT_EQ(lost.size(), 2u);
    EXPECT_EQ(lost[0], commandPort);
    EXPECT_FALSE(model.ControllerReachable()) << "nothing is to be sent on a line that is gone";
    protocol::BusStatus bus;
    protocol::ChannelStatus ch1, ch2;
    // The device has to report the loss by itself as well, for callers that do not ask the model:
    // the read fails and the flag is set.
    EXPECT_FALSE(device.ReadDeviceStatus(bus, ch1, ch2));
    EXPECT_TRUE(device.GetFlags() & protocol::kFlagPortLost);
    model.CloseAll();
    EXPECT_FALSE(model.AnyOpen());
    EXPECT_FALSE(device.ReaderActive());
    EXPECT_TRUE(model.LostPorts().empty()) << "closed ports are no longer watched";

    sim = plugIn();
    // The same device object is read again, so nothing left over from the loss may block a new
    // connection.
    EXPECT_TRUE(device.ReadDeviceStatus(bus, ch1, ch2)) << "plugged back in, it works again";
    EXPECT_TRUE(model.ControllerReachable());
    model.CloseAll();
    std::filesystem::remove(settings);
}

// One name stands alone, two are joined by "and", and three take a comma before the last pair. The
// sentence about closing follows the count: "The port was closed" for one, "The ports were closed"
// for two.
TEST(ConnectionModelLossTest, TheMessageNamesEveryLostPort) {
    EXPECT_EQ(connection::LostConnectionMessage({"ttyUSB0"}),
              "The connection to ttyUSB0 was lost: the device was disconnected or switched off. "
              "The port was closed; connect the device again, press Rescan and then Open.");
    const std::string two = connection::LostConnectionMessage({"ttyUSB0", "ttyUSB1"});
    EXPECT_NE(two.find("to ttyUSB0 and ttyUSB1 was lost"), std::string::npos) << two;
    EXPECT_NE(two.find("The ports were closed"), std::string::npos) << two;
    const std::string three = connection::LostConnectionMessage({"ttyS0", "ttyUSB0", "ttyUSB1"});
    EXPECT_NE(three.find("to ttyS0, ttyUSB0 and ttyUSB1 was lost"), std::string::npos) << three;
}

} // namespace
} // namespace kt
