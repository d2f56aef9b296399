// The port table: grouping of converter channels, the tick rules, and rescans.

#include "connection/port_table.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kt {
namespace {

using connection::SSerInfo;
using connection::TPortTable;

// Hands TPortTable made-up scan results, with no real port behind them, and reads its rows back.
// Rebuild turns each entry into a row, puts the channels of one converter into a group and picks
// the current row; the click methods then move ticks, selected port and groups together. The
// entries look like those of a scan: a busy port has no interface name, and only RS232 or a name
// containing 485 counts as found at an address. A rescan is a second Rebuild on the same table,
// which must carry open ports over.
SSerInfo port(const std::string& name, const std::string& interface, const std::string& container,
              const std::string& description = "", bool busy = false) {
    SSerInfo info;
    info.portName = name;
    info.devicePath = "/dev/" + name;
    info.friendlyName = "Port (" + name + ")";
    info.description = description;
    info.container = container;
    info.container2 = container;
    info.interfaceName = busy ? "" : interface;
    info.busy = busy;
    info.foundAtAddress = interface == "RS232" || interface.find("485") != std::string::npos;
    return info;
}

TEST(PortTableTest, ABusyPortSaysWhyItWouldNotOpen) {
    TPortTable table;
    SSerInfo denied = port("ttyUSB0", "", "/sys/devices/usb1/1-3", "", true);
    // The reason shown is derived from this error code: EACCES leads to the advice about the
    // dialout group, EBUSY to the port being in use. A free port has an empty reason.
    denied.openError = EACCES;
    SSerInfo held = port("ttyUSB1", "", "/sys/devices/usb1/1-4", "", true);
    held.openError = EBUSY;
    table.Rebuild({denied, held, port("ttyS0", "Unknown", "")}, "");
    const auto& rows = table.rows();
    EXPECT_EQ(rows[0].State, connection::kPortBusy);
    EXPECT_NE(rows[0].BusyReason.find("dialout"), std::string::npos) << rows[0].BusyReason;
    EXPECT_NE(rows[1].BusyReason.find("in use by another program"), std::string::npos);
    EXPECT_TRUE(rows[2].BusyReason.empty());
}

TEST(PortTableTest, GroupsTheChannelsOfOneConverter) {
    TPortTable table;
    // COM7 stands between the two channels of the first converter, so grouping cannot depend on
    // neighbouring rows.
    table.Rebuild(
        {port("COM3", "RS232", "USB\\VID_0403&PID_6010\\{5a1b-77}A", "USB Serial Converter A"),
         port("COM7", "RS232", "/sys/devices/usb1/1-2", "Serial"),
         port("COM4", "Unknown", "USB\\VID_0403&PID_6010\\{5a1b-77}B", "USB Serial Converter B"),
         port("ttyUSB0", "Unknown", "/sys/devices/usb1/1-3", "USB Serial Converter A"),
         port("ttyUSB1", "Unknown", "/sys/devices/usb1/1-3", "USB Serial Converter B"),
         port("ttyS0", "Unknown", "")},
        "");
    const auto& rows = table.rows();
    EXPECT_EQ(rows[0].ID_Group, 0);
    EXPECT_EQ(rows[2].ID_Group, 0) << "identifiers that differ in their last character";
    // COM3, described as Converter A, is interface 0 and COM4, Converter B, is 1. COM7 has no such
    // letter and gets -1.
    EXPECT_EQ(rows[0].ID_Interface, 0);
    EXPECT_EQ(rows[2].ID_Interface, 1);
    EXPECT_EQ(rows[1].ID_Group, 1);
    EXPECT_EQ(rows[1].ID_Interface, -1);
    // Group numbers may have gaps: row 2 joins group 0 but still uses up number 2, so row 3 opens
    // group 3.
    EXPECT_EQ(rows[3].ID_Group, 3) << "the counter moves on for every row";
    EXPECT_EQ(rows[4].ID_Group, 3) << "sysfs paths are shared whole";
    EXPECT_EQ(rows[5].ID_Group, -1) << "a port of no device joins no group";
    // The map keeps the group found by the scan under the row's ID, so a port moved to another
    // group by a click can be put back.
    EXPECT_EQ(table.PortGroupById.at(rows[4].ID), 3);
    EXPECT_EQ(table.current(), 0);
}

// One row for each case of the tick rules: the answering and the silent channel of one converter
// (0 and 1), an RS-485 controller (2), a silent port of another device (3) and a busy port (4).
// The tests address the rows by these numbers.
class TickRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        table.Rebuild({port("A1", "RS232", "/dev/a", "USB Serial Converter A"),
                       port("A2", "Unknown", "/dev/a", "USB Serial Converter B"),
                       port("B1", "RS485 (network)", "/dev/b"), port("C1", "Unknown", "/dev/c"),
                       port("D1", "", "/dev/d", "", true)},
                      "");
    }
    const connection::PortRow& row(int i) { return table.rows()[i]; }
    TPortTable table;
};

TEST_F(TickRulesTest, WhichBoxesAreDrawn) {
    // Command boxes: only on free ports that answered.
    EXPECT_TRUE(table.CommandTickShown(0));
    EXPECT_FALSE(table.CommandTickShown(1));
    EXPECT_TRUE(table.CommandTickShown(2));
    EXPECT_FALSE(table.CommandTickShown(4));
    // No-command boxes: none before a command port is chosen.
    for (std::size_t i = 0; i < table.rows().size(); ++i)
        EXPECT_FALSE(table.NoCommandTickShown(i));

    table.ClickCommand(0);
    // The boxes appear on free silent ports, whether of the same converter (1) or another device
    // (3), but not on the command port, the other answering port or the busy one.
    const bool shown[] = {false, true, false, true, false};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(table.NoCommandTickShown(i), shown[i]) << i;

    table.ClickCommand(2); // an RS-485 controller has no second interface
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_FALSE(table.NoCommandTickShown(i)) << i;
}

TEST_F(TickRulesTest, ClicksFollowTheSelectionRules) {
    table.ClickCommand(0);
    EXPECT_TRUE(row(0).Selected1);
    EXPECT_EQ(table.SelectedPortId, row(0).ID);
    EXPECT_EQ(table.SelectedGroup, 0);

    table.ClickNoCommand(3); // a silent port of another device joins the command group
    EXPECT_TRUE(row(3).Selected2);
    EXPECT_EQ(row(3).ID_Group, 0);
    table.ClickNoCommand(1); // ... and gives way to the next silent port
    EXPECT_TRUE(row(1).Selected2);
    EXPECT_FALSE(row(3).Selected2);
    // Losing its tick leaves the port without a group for now. Its group from the scan returns
    // when another command port is chosen, as checked below.
    EXPECT_EQ(row(3).ID_Group, -1);

    table.ClickCommand(2); // a second answering port takes over and clears the others
    EXPECT_TRUE(row(2).Selected1);
    EXPECT_FALSE(row(0).Selected1);
    EXPECT_FALSE(row(1).Selected2);
    EXPECT_EQ(row(3).ID_Group, table.PortGroupById.at(row(3).ID));
    EXPECT_TRUE(table.SelectedIsRS485);

    table.ClickCommand(2); // clicking the ticked port clears the selection
    EXPECT_FALSE(row(2).Selected1);
    EXPECT_EQ(table.SelectedPortId, -1);

    table.ClickCommand(3); // a silent port is simply ticked
    EXPECT_TRUE(row(3).Selected1);
    // The tick alone is set; the selected ID stays -1, since the port never answered.
    EXPECT_EQ(table.SelectedPortId, -1);
}

TEST_F(TickRulesTest, RescanKeepsOpenPortsAndReturnsToTheLastCommandPort) {
    table.ClickCommand(0);
    // The row is marked open by hand. The handle is an invented value that is only compared, to
    // see whether the rescan preserves it.
    connection::PortRow& open = table.row(0);
    open.bOpened = true;
    open.State = connection::kPortOpen;
    open.Handle = reinterpret_cast<HANDLE>(0x1234);
    open.CommandInterface = 1;
    open.DevAddress = 5;
    // The next scan has to ask at the address of the open controller, 5 here, because a controller
    // does not answer at another one.
    EXPECT_EQ(table.ScanAddress(), 5);

    // A1 comes back busy and without an interface name, as a port does while it is held open, and
    // has moved from row 0 to row 1. It must stay open rather than turn into a busy row.
    std::vector<SSerInfo> rescan = {port("Z9", "Unknown", "/dev/z"),
                                    port("A1", "", "/dev/a", "USB Serial Converter A", true),
                                    port("B1", "RS485 (network)", "/dev/b")};
    table.Rebuild(rescan, "A1");
    // Read anew from the table, as the reference taken before Rebuild may no longer be valid.
    const connection::PortRow& kept = table.rows()[1];
    EXPECT_EQ(kept.State, connection::kPortOpen);
    EXPECT_TRUE(kept.bOpened);
    EXPECT_EQ(kept.Handle, reinterpret_cast<HANDLE>(0x1234));
    EXPECT_EQ(kept.CommandInterface, 1);
    EXPECT_TRUE(kept.Selected1);
    EXPECT_EQ(table.current(), 1);

    table.Rebuild(rescan, "gone");
    EXPECT_EQ(table.current(), 0) << "an unknown last port: the first row";
}

} // namespace
} // namespace kt
