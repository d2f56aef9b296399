#pragma once
// Connecting to the controller: the port table, which ports become the command and the
// non-command interface, opening and closing them, and the per-port settings they keep.
// The desktop program binds its port pane to this; nothing here shows anything.

#include "connection/bus_walk.h"
#include "connection/port_discovery.h"
#include "connection/port_settings.h"
#include "connection/port_table.h"
#include "journal/journal_attachment.h"
#include "protocol/kt7200_adv.h"
#include "serial/serial_port.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kt::connection {

// The baud-rate selector's items; also the controller's baud codes 0..4.
constexpr std::uint32_t kBaudRates[] = {9600, 19200, 38400, 57600, 115200};
// The item index of `baud`, -1 when it is not one of the list.
int BaudRateIndex(std::uint32_t baud);

// What the user is told when open ports hung up; `ports` as LostPorts() names them.
std::string LostConnectionMessage(const std::vector<std::string>& ports);

// What the port pane shows for the current row.
struct RowView {
    bool openEnabled = false;
    bool closeEnabled = false;
    bool deviceActions = false;     // the current row is an open command interface
    bool lineSettingsShown = false; // the working records hold this port's settings
};

struct OpenOutcome {
    bool commandConnected = false; // a command interface was opened and identified
    bool freeRunStarted = false;   // a non-command interface reads telemetry
    double temperatureOffset = 0;  // 0 kelvin, -273.15 Celsius: the controller's unit
    protocol::BusStatus bus;
    protocol::ChannelStatus channel1, channel2;
    std::vector<std::string> warnings; // ports that would not open, identification problems
};

class ConnectionModel {
public:
    ConnectionModel(protocol::TKT7200Adv& device, common::SettingsStore& store,
                    const serial::PortEnumerator& enumerator);

    // Where the writes of each command connection made from now on are recorded; none
    // records nothing.
    void RecordJournal(journal::JournalSink* sink) { journalSink_ = sink; }

    TPortTable& table() { return table_; }
    const TPortTable& table() const { return table_; }

    // Ports that join every scan after the system's (virtual controllers, named ports).
    void setExtraPorts(std::vector<serial::EnumeratedPort> ports) { extra_ = std::move(ports); }

    // Rebuilds the table from a new scan at `baud`; open ports stay open. False with
    // `error` when the system could not be asked; the table then holds what was found.
    bool GetSerealList(std::uint32_t baud, std::string& error);

    // GetSerealList in two steps, so the slow part (opening and probing every port) can
    // run on a worker thread: ScanPorts touches no state of the model.
    struct ScanResult {
        std::vector<connection::SSerInfo> ports;
        std::string error; // empty when the system could be asked
    };
    ScanResult ScanPorts(std::uint32_t baud, std::uint8_t address) const;
    std::uint8_t ScanAddress() const { return table_.ScanAddress(); }
    void ApplyScan(const ScanResult& scan);

    // The current row changed: which buttons apply, and the line settings to show (the open
    // port's, or the closed port's stored ones, into the working records).
    RowView RowChanged();
    RowView SelectRow(int index);

    // Opens the ticked ports of the selected group at the selector's baud rate.
    OpenOutcome OpenSelected(std::uint32_t serialBaud);
    // Saves every port's settings and closes every open port. Errors (settings that could
    // not be written) are returned; the ports are closed regardless.
    std::vector<std::string> CloseAll();
    bool AnyOpen() const;

    // The open ports that have hung up (adapter unplugged, controller's line gone), by
    // name; empty while every open port is there. Cheap enough to ask a few times a second.
    // The caller closes the connection (CloseAll) and tells the user.
    std::vector<std::string> LostPorts() const;
    // Whether the controller can still be told anything: a command interface is open and
    // has not hung up. Whoever winds down before a close asks this first, so nothing is
    // sent on a line that is gone.
    bool ControllerReachable() const;

    // The line settings and time-outs shown for the current row (RowView::lineSettingsShown).
    serial::LineRecords LineSettings() const;
    // Applies new time-outs to the current open port. False with the system's error text.
    bool ApplyTimeouts(const COMMTIMEOUTS& timeouts, std::string& error);

    // The connection tools of the grid menu (connection_tools.cpp).
    //
    // Asks the controller at `address` on the current row's port for its communication
    // settings: on the row's own handle when it is open, else on the port opened for the
    // probe at `serialBaud` (with the port's stored settings when it has them) and closed
    // again. A controller that
    // answers gives the row its interface ("Firmware") and address.
    bool ProbePortAddress(std::uint8_t address, std::uint16_t advAddress, std::uint32_t serialBaud);
    struct AddressOutcome {
        bool found = false;
        OpenOutcome connection; // commandConnected when the open command port was identified
    };
    // The address the user chose for the current row: stored in the row (which becomes the
    // command interface), probed, and when a controller answers and the row is the open
    // command interface, given to the controller object and identified.
    AddressOutcome SelectDeviceAddress(std::uint8_t address, std::uint32_t serialBaud);
    // The current row's port for a walk of its RS-485 line: its own handle when it is the open
    // command interface (`opened` stays empty), else opened as "Open" would at `serialBaud`
    // into `opened`. Null when it would not open (serial::lastError() says why).
    HANDLE PortForWalk(std::uint32_t serialBaud, serial::OwnedPort& opened) const;
    // Makes the controller found at `address` by a walk the current row's command connection:
    // the row is ticked and opened as "Open" does, or re-addressed when it is open already.
    OpenOutcome ConnectFound(const connection::ControllerAnswer& found, std::uint32_t serialBaud);

    // The current row's command connection, for the terminal and the pages.
    const PortRow* commandRow() const;
    PortRow* commandRow();

private:
    // The rest of an opened port's slot record: its number, line settings and WAKE mode.
    void describeSlot(protocol::PortSlot& slot, const PortRow& row, bool addressed) const;
    // Gives an opened port to the controller's slot 0 or 1.
    void handOver(int index, protocol::PortSlot& slot);
    static void markClosed(PortRow& row);
    // The selector's baud rate with the stored settings, or `bareBaud` and the defaults
    // when the port has none ("Open" uses 19200 then).
    serial::OwnedPort openLikeOpen(const PortRow& row, std::uint32_t serialBaud,
                                   std::uint32_t bareBaud = 19200) const;
    // SetAddress and Identify on the open command interface, as after "Open".
    void identifyCommand(OpenOutcome& outcome);

    protocol::TKT7200Adv& device_;
    journal::JournalSink* journalSink_ = nullptr;
    std::unique_ptr<journal::JournalAttachment> journal_; // the open command connection's
    common::SettingsStore& store_;
    const serial::PortEnumerator& enumerator_;
    std::vector<serial::EnumeratedPort> extra_;
    TPortTable table_;
    bool lineSettingsShown_ = false;
    std::uint32_t shownBaud_ = 0;
};

} // namespace kt::connection
