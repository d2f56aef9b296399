// The desktop program's connections record into the journal from the moment they are made.

#include "connection/connection_model.h"
#include "serial/virtual_ports.h"
#include "sim/sim_server.h"
#include "test_files.h"
#include "tracker_recording_sink.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kt {
namespace {

// With no system ports, the list holds only the virtual ones added below, and the test does not
// depend on the machine it runs on.
class NoSystemPorts : public serial::PortEnumerator {
public:
    std::vector<serial::EnumeratedPort> Enumerate() const override { return {}; }
};

TEST(ConnectionJournal, ACommandConnectionRecordsItsControllerAndWritesUntilItCloses) {
    sim::SimServer sim({.firmware = 340, .address = 1, .serialNumber = 777});
    protocol::TKT7200Adv device;
    NoSystemPorts noPorts;
    const std::string settings = ::kt::testing::TempPath("connection-journal.ini").string();
    common::IniSettingsStore store(settings);
    connection::ConnectionModel model(device, store, noPorts);
    model.setExtraPorts(serial::VirtualControllerPorts(sim.commandPortPath(), sim.freeRunPortPath(),
                                                       "virtual/test"));
    testing::RecordingSink sink;
    // The sink is attached before the port is opened, because the controller is reported while the
    // connection is being made.
    model.RecordJournal(&sink);

    std::string error;
    // The port list has to be built first: row 0, chosen next, does not exist before that.
    ASSERT_TRUE(model.GetSerealList(19200, error)) << error;
    model.table().ClickCommand(0);
    ASSERT_TRUE(model.OpenSelected(19200).commandConnected);
    ASSERT_EQ(sink.controllers().size(), 1u);
    EXPECT_EQ(sink.controllers()[0].serialNumber, 777);
    EXPECT_TRUE(sink.writes().empty()) << "identification only reads";

    // The write is not checked in the sink yet, since it may still be waiting for its read-back;
    // closing completes it.
    ASSERT_TRUE(device.WritePidCoefficients(0, 2.0f, 0.5f, 0.25f));
    // Closing hands over the write that waited for a read-back, and stops recording.
    EXPECT_TRUE(model.CloseAll().empty());
    // The sink is declared after the model and so is destroyed before it. The device must not keep
    // pointing to it once the connection is closed.
    EXPECT_EQ(device.GetExchangeObserver(), nullptr);
    ASSERT_EQ(sink.writes().size(), 1u);
    EXPECT_EQ(sink.writes()[0].command, "WritePidCoefficients");
    EXPECT_EQ(sink.writes()[0].serialNumber, 777);
    std::filesystem::remove(settings);
}

} // namespace
} // namespace kt
