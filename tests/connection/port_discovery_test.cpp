// Port discovery with a recorded port list: names, busy ports, and the probe against the
// virtual controller over real pseudo-terminals.

#include "connection/port_discovery.h"
#include "pty_peer.h"
#include "serial/serial_port.h"
#include "sim/sim_server.h"

#include <gtest/gtest.h>

namespace kt {
namespace {

using connection::SSerInfo;
using serial::EnumeratedPort;

// Feeds DiscoverPorts a fixed port list in place of the system's, so names and order are known
// beforehand. The paths in it are live: simulators that answer the probe at their own address, or
// peers that stay silent. Discovery replaces the caller's list and keeps the enumeration order,
// with extra ports at the end, which is why the tests read entries by index. The flag after the
// list decides whether busy ports are left out or kept and marked.
class RecordedPorts : public serial::PortEnumerator {
public:
    explicit RecordedPorts(std::vector<EnumeratedPort> ports) : ports_(std::move(ports)) {}
    std::vector<EnumeratedPort> Enumerate() const override { return ports_; }

private:
    std::vector<EnumeratedPort> ports_;
};

// The last pair of parentheses counts: "Dual (rev. 2) (ttyUSB0)" gives ttyUSB0, not "rev. 2". Text
// without parentheses gives an empty name, not an error.
TEST(PortDiscoveryTest, TakesThePortNameFromTheFriendlyName) {
    const std::pair<const char*, const char*> cases[] = {
        {"USB Serial Port (COM1)", "COM1"},
        {"Communications Port (COM12)", "COM12"},
        {"FT2232H (ttyUSB1)", "ttyUSB1"},
        {"Dual (rev. 2) (ttyUSB0)", "ttyUSB0"},
        {"no parentheses", ""},
        {"", ""},
    };
    for (const auto& [friendly, name] : cases)
        EXPECT_EQ(connection::PortNameFromFriendlyName(friendly), name) << friendly;
}

TEST(PortDiscoveryTest, ProbesEachFreePortAndFindsTheController) {
    sim::SimServer rs232({.address = 1, .interface = 0});
    sim::SimServer rs485({.address = 1, .interface = 1});
    testing::PtyPeer silent;
    // Each entry holds device path, friendly name, description and container. The second has only
    // its path, to show what discovery fills in by itself.
    RecordedPorts recorded({
        {rs232.commandPortPath(), "Virtual controller (ctl232)", "", "/dev/kt/a"},
        {rs485.commandPortPath(), "", "", ""},
        {silent.portPath(), "Serial port (silent)", "Serial port", "/dev/kt/c"},
    });
    std::vector<SSerInfo> list(3); // replaced, not appended to
    connection::DiscoverPorts(list, true, 19200, 1, recorded);
    ASSERT_EQ(list.size(), 3u);

    EXPECT_EQ(list[0].portName, "ctl232");
    EXPECT_EQ(list[0].interfaceName, "RS232");
    EXPECT_EQ(list[0].foundAtAddress, 1);
    EXPECT_EQ(list[0].description, "Virtual controller") << "filled from the friendly name";
    EXPECT_EQ(list[0].container, "/dev/kt/a");
    EXPECT_EQ(list[0].container2, "/dev/kt/a");

    EXPECT_EQ(list[1].interfaceName, "RS485 (network)");
    EXPECT_EQ(list[1].foundAtAddress, 1);
    EXPECT_EQ(list[1].friendlyName, list[1].portName) << "no friendly name: the port's name";

    EXPECT_EQ(list[2].interfaceName, "Unknown");
    // Silent is not busy: the port could be opened, but nothing answered, so the address stays 0,
    // which is not a valid one.
    EXPECT_EQ(list[2].busy, 0);
    EXPECT_EQ(list[2].foundAtAddress, 0);

    connection::DiscoverPorts(list, true, 19200, 7, recorded);
    EXPECT_EQ(list[0].interfaceName, "Unknown") << "a controller at another address stays silent";
}

TEST(PortDiscoveryTest, BusyPortsAreDroppedOrMarked) {
    // The busy ports stand side by side in the middle. A loop that removes an entry and then steps
    // on would skip the second of them.
    testing::PtyPeer first, busyA, busyB, last;
    // The test's own open handles make these ports busy, so they must stay open until both scans
    // are done.
    HANDLE heldA = OpenCOM(busyA.portPath().c_str(), 19200, nullptr, nullptr);
    HANDLE heldB = OpenCOM(busyB.portPath().c_str(), 19200, nullptr, nullptr);
    ASSERT_NE(heldA, nullptr);
    ASSERT_NE(heldB, nullptr);
    RecordedPorts recorded({{first.portPath(), "P (one)", "", ""},
                            {busyA.portPath(), "P (two)", "", ""},
                            {busyB.portPath(), "P (three)", "", ""},
                            {last.portPath(), "P (four)", "", ""}});

    std::vector<SSerInfo> list;
    connection::DiscoverPorts(list, true, 19200, 1, recorded);
    ASSERT_EQ(list.size(), 2u) << "two busy ports in a row are both dropped";
    EXPECT_EQ(list[0].portName, "one");
    EXPECT_EQ(list[1].portName, "four");

    // With the flag off, all four entries stay in their recorded places, so the busy ones are at 1
    // and 2.
    connection::DiscoverPorts(list, false, 19200, 1, recorded);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1].busy, 1);
    EXPECT_EQ(list[2].busy, 1);
    EXPECT_EQ(list[1].interfaceName, "") << "busy ports are not probed";
    EXPECT_EQ(list[3].busy, 0);
    CloseCOM(heldA);
    CloseCOM(heldB);
}

TEST(PortDiscoveryTest, ExtraPortsFollowTheSystemOnes) {
    testing::PtyPeer system, named;
    RecordedPorts recorded({{system.portPath(), "S (sys)", "", ""}});
    std::vector<SSerInfo> list;
    connection::DiscoverPorts(list, false, 19200, 1, recorded,
                              {{named.portPath(), "", "Named by the user", ""}});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].devicePath, named.portPath());
    // With no friendly name, the port's name is the last part of its path: for /dev/pts/5 it is 5,
    // as rfind finds the last slash and + 1 steps past it.
    EXPECT_EQ(list[1].portName, named.portPath().substr(named.portPath().rfind('/') + 1));
    EXPECT_EQ(list[1].description, "Named by the user");
}

TEST(PortDiscoveryTest, SystemEnumerationAnswers) {
    auto system = serial::SystemPortEnumerator();
    // The machine may have any ports or none, so only their form is checked: a path, and a
    // friendly name that yields a port name. With no ports the loop checks nothing.
    std::vector<EnumeratedPort> ports;
    ASSERT_NO_THROW(ports = system->Enumerate());
    for (const auto& port : ports) {
        EXPECT_FALSE(port.devicePath.empty());
        EXPECT_FALSE(connection::PortNameFromFriendlyName(port.friendlyName).empty());
    }
}

} // namespace
} // namespace kt
