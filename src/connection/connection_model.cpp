/*
 * Scans the serial ports into a table, opens the ticked ones of one group and hands each to the
 * controller object, as slot 0 for commands or slot 1 for free-running telemetry. The table rows
 * keep the handles those slots hold, so a port closed through the controller object must also be
 * marked closed in its row. RowChanged puts the current row's settings into the serial module's
 * working records and sets lineSettingsShown_; the opening and slot code reads both, so a new
 * current row needs RowChanged first.
 */
#include "connection/connection_model.h"

#include "common/temperature_unit.h"
#include "connection/port_open_error.h"
#include "diagnostics/logger.h"
#include "serial/port_io.h"
#include "serial/serial_port.h"

#include <cctype>
#include <cstring>
#include <utility>

namespace kt::connection {

int BaudRateIndex(std::uint32_t baud) {
    for (int i = 0; i < 5; ++i)
        if (kBaudRates[i] == baud) return i;
    return -1;
}

std::string LostConnectionMessage(const std::vector<std::string>& ports) {
    std::string names;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        // The last name is joined with "and", the ones before it with commas: COM3, COM4, COM5
        // give "COM3, COM4 and COM5".
        if (i > 0) names += i + 1 == ports.size() ? " and " : ", ";
        names += ports[i];
    }
    const bool several = ports.size() > 1;
    return "The connection to " + names +
           " was lost: the device was disconnected or switched off. " +
           (several ? "The ports were closed" : "The port was closed") +
           "; connect the device again, press Rescan and then Open.";
}

namespace {

// The number at the end of a port's name: COM3 → 3, ttyUSB1 → 1.
std::uint32_t portNumberOf(const std::string& portName) {
    std::size_t digits = portName.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(portName[digits - 1])))
        --digits;
    // At most three digits are taken, from the front of the trailing run, which keeps stoul in
    // range: COM12 gives 12, COM1234 gives 123. Without trailing digits the string is empty and
    // the result 0.
    const std::string number = portName.substr(digits, 3);
    return number.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(number));
}

} // namespace

ConnectionModel::ConnectionModel(protocol::TKT7200Adv& device, common::SettingsStore& store,
                                 const serial::PortEnumerator& enumerator)
    : device_(device), store_(store), enumerator_(enumerator) {}

bool ConnectionModel::GetSerealList(std::uint32_t baud, std::string& error) {
    const ScanResult scan = ScanPorts(baud, ScanAddress());
    ApplyScan(scan);
    error = scan.error;
    return scan.error.empty();
}

ConnectionModel::ScanResult ConnectionModel::ScanPorts(std::uint32_t baud,
                                                       std::uint8_t address) const {
    diagnostics::Log(diagnostics::LogLevel::Debug, "GetSerealList(" + std::to_string(baud) + ")");
    ScanResult scan;
    try {
        // The list is filled in place, so entries added before a DiscoveryError are kept beside
        // its text. This reads extra_, which must therefore not be replaced while a scan runs on a
        // worker thread.
        connection::DiscoverPorts(scan.ports, false, baud, address, enumerator_, extra_);
    } catch (const serial::DiscoveryError& failure) {
        scan.error = failure.what();
    }
    for (const auto& port : scan.ports)
        diagnostics::Log(diagnostics::LogLevel::Debug, "scanned " + port.devicePath);
    return scan;
}

void ConnectionModel::ApplyScan(const ScanResult& scan) {
    table_.Rebuild(scan.ports, LastCommandPort(store_));
    RowChanged();
}

RowView ConnectionModel::SelectRow(int index) {
    table_.setCurrent(index);
    return RowChanged();
}

RowView ConnectionModel::RowChanged() {
    RowView view;
    lineSettingsShown_ = false;
    const PortRow* row = table_.currentRow();
    if (!row) return view;
    switch (row->State) {
    case kPortOpen: {
        view.closeEnabled = true;
        serial::LineRecords records{};
        // Both reads must succeed before the working records are replaced; otherwise they keep
        // their old content and no settings are shown.
        if (serial::getState(row->Handle, records.lineSettings) &&
            serial::getTimeouts(row->Handle, records.timeouts)) {
            serial::setWorkingRecords(records);
            lineSettingsShown_ = true;
        }
        view.deviceActions = row->CommandInterface == 1;
        break;
    }
    case kPortBusy:
        break;
    default: {
        view.openEnabled = true;
        // Loading goes into a copy, so a port without stored settings leaves the working records
        // untouched.
        serial::LineRecords records = serial::workingRecords();
        if (LoadPortSettings(store_, row->PortName, records)) {
            serial::setWorkingRecords(records);
            lineSettingsShown_ = true;
        }
        break;
    }
    }
    view.lineSettingsShown = lineSettingsShown_;
    return view;
}

// Expects the row to be current and RowChanged to have run, since the settings come from the
// working records. The handle is the caller's to fill in.
void ConnectionModel::describeSlot(protocol::PortSlot& slot, const PortRow& row,
                                   bool addressed) const {
    const serial::LineRecords records = serial::workingRecords();
    slot.portNumber = slot.portNumber2 = portNumberOf(row.PortName);
    // Only a listed rate of shown settings is recorded; with none shown, or a rate such as 14400,
    // the slot gets 19200.
    const bool listed = lineSettingsShown_ && BaudRateIndex(records.lineSettings.BaudRate) >= 0;
    slot.baudRate = listed ? records.lineSettings.BaudRate : 19200;
    slot.lineSettings = records.lineSettings;
    slot.timeouts = records.timeouts;
    slot.open = true;
    slot.addressed = addressed;
    slot.wakeMode = row.WakeMode != 0;
}

serial::OwnedPort ConnectionModel::openLikeOpen(const PortRow& row, std::uint32_t serialBaud,
                                                std::uint32_t bareBaud) const {
    // Without stored settings for the port the defaults apply at 19200 baud; with them,
    // the stored settings at the chosen baud rate.
    const serial::LineRecords stored = serial::workingRecords();
    if (!lineSettingsShown_ || BaudRateIndex(stored.lineSettings.BaudRate) < 0)
        return serial::openOwnedPort(row.DevPath.c_str(), bareBaud, nullptr, nullptr);
    DCB lineSettings = stored.lineSettings;
    lineSettings.BaudRate = serialBaud;
    return serial::openOwnedPort(row.DevPath.c_str(), serialBaud, &lineSettings, &stored.timeouts);
}

void ConnectionModel::identifyCommand(OpenOutcome& outcome) {
    // A new connection: nothing read on the one before tells what this controller held.
    journal_.reset();
    // The reset above ends the old attachment first; assignment alone would create the new one
    // while the old still existed. Attaching before Identify puts identification under the new
    // journal.
    journal_ = journal::AttachJournal(device_, journalSink_);
    // A failed identification only adds a warning: the port stays open and commandConnected is
    // still set below.
    if (!device_.Identify(outcome.bus, outcome.channel1, outcome.channel2))
        outcome.warnings.push_back(device_.lastError);
    outcome.temperatureOffset =
        common::OffsetOfUnitCode(device_.UnitCodeHigh()).value_or(common::kKelvinOffset);
    outcome.commandConnected = true;
}

// Changes only the record; closing the handle is the caller's part. Address and WAKE mode stay for
// the next opening.
void ConnectionModel::markClosed(PortRow& row) {
    row.bOpened = false;
    row.Busy = false; // a rescan saw it held by us
    row.State = kPortClosed;
    row.Handle = nullptr;
    row.CommandInterface = 0;
}

void ConnectionModel::handOver(int index, protocol::PortSlot& slot) {
    // The new port's row already holds its own handle, so comparing with the slot's previous
    // handle finds only the row being displaced.
    if (HANDLE previous = device_.GetPortSlot(index).handle) {
        // Taking the slot closes the port it held; its row must not keep the handle.
        for (std::size_t i = 0; i < table_.rows().size(); ++i)
            if (table_.rows()[i].Handle == previous) markClosed(table_.row(i));
        if (index == 1) device_.CloseFreeRunPort();
    }
    if (index == 0)
        device_.SetPortSlots(&slot, nullptr);
    else
        device_.SetPortSlots(nullptr, &slot);
}

// The first row ticked with Selected1 picks the group; closed rows of that group ticked either way
// are then opened in table order. A port that fails adds a warning and the loop goes on to the
// next.
OpenOutcome ConnectionModel::OpenSelected(std::uint32_t serialBaud) {
    OpenOutcome outcome;
    const auto& rows = table_.rows();
    int first = -1;
    for (std::size_t i = 0; i < rows.size() && first < 0; ++i)
        if (rows[i].Selected1) first = static_cast<int>(i);
    if (first < 0) return outcome;

    const int group = rows[first].ID_Group;
    const int rememberedId = rows[first].ID;
    bool commandAssigned = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        PortRow& row = table_.row(i);
        if (row.ID_Group != group || row.State != kPortClosed || !(row.Selected1 || row.Selected2))
            continue;
        if (!AccessCOM(row.DevPath.c_str())) {
            outcome.warnings.push_back(PortOpenErrorText(row.PortName, serial::lastError()));
            continue;
        }
        protocol::PortSlot slot;
        slot.handle = openLikeOpen(row, serialBaud);
        if (!slot.handle) {
            outcome.warnings.push_back(PortOpenErrorText(row.PortName, serial::lastError()));
            continue;
        }
        PurgeCOM(slot.handle);
        row.bOpened = true;
        row.State = kPortOpen;
        row.Handle = slot.handle;
        // The first opened row with a known address becomes the command interface, later ones do
        // not. Rows with addresses 0, 1, 1 become non-command, command, non-command.
        if (commandAssigned) {
            row.CommandInterface = 0;
        } else if (row.DevAddress > 0) {
            device_.SetAddress(static_cast<std::uint8_t>(row.DevAddress),
                               protocol::kDefaultAdvAddress);
            commandAssigned = true;
            row.CommandInterface = 1;
        } else {
            row.CommandInterface = 0;
        }
        // State and handle are set by now, so RowChanged reads the settings from the opened port;
        // describeSlot copies them next.
        table_.setCurrent(static_cast<int>(i));
        RowChanged();

        describeSlot(slot, row, commandAssigned);
        if (row.CommandInterface == 1) {
            handOver(0, slot);
            identifyCommand(outcome);
        } else {
            handOver(1, slot);
            device_.SetTelemetryOutput(10, 0);
            outcome.freeRunStarted = device_.StartFreeRunReader();
        }
    }

    // The loop moved the current row. It now goes to the first command interface, or back to the
    // row that chose the group.
    int back = -1;
    for (std::size_t i = 0; i < rows.size() && back < 0; ++i)
        if (rows[i].CommandInterface == 1) back = static_cast<int>(i);
    table_.setCurrent(back >= 0 ? back : table_.indexOfId(rememberedId));
    RowChanged();
    // Kept in the row so that CloseAll stores the controller's mode with the port.
    if (PortRow* row = table_.currentRow(); row && outcome.commandConnected)
        row->WakeMode = device_.wakeMode != 0 ? 1 : 0;
    return outcome;
}

std::vector<std::string> ConnectionModel::CloseAll() {
    std::vector<std::string> errors;
    const int current = table_.current();
    const serial::LineRecords working = serial::workingRecords();
    for (std::size_t i = 0; i < table_.rows().size(); ++i) {
        PortRow& row = table_.row(i);
        std::string error;
        // Saved before markClosed, which zeroes the CommandInterface stored here. Closed rows are
        // saved too, and a failed save does not stop the closing.
        if (!SavePortSettings(
                store_, row.PortName, working,
                {row.DevAddress, row.DevAdvAddress, row.WakeMode, row.CommandInterface}, error))
            errors.push_back(error);
        if (!row.Handle) continue;
        if (row.CommandInterface == 1) {
            device_.CloseAllPorts();
        } else if (device_.GetPortSlot(1).handle == row.Handle) {
            // Closing the command interface first has closed this port with it already.
            device_.CloseFreeRunPort();
        }
        markClosed(row);
    }
    journal_.reset();
    table_.setCurrent(current);
    RowChanged();
    return errors;
}

std::vector<std::string> ConnectionModel::LostPorts() const {
    std::vector<std::string> lost;
    for (const PortRow& row : table_.rows())
        if (row.State == kPortOpen && row.Handle && serial::hungUp(row.Handle))
            lost.push_back(row.PortName);
    return lost;
}

bool ConnectionModel::ControllerReachable() const {
    const PortRow* row = commandRow();
    return row && row->Handle && !serial::hungUp(row->Handle);
}

bool ConnectionModel::AnyOpen() const {
    for (const PortRow& row : table_.rows())
        if (row.State == kPortOpen && row.Handle) return true;
    return false;
}

serial::LineRecords ConnectionModel::LineSettings() const {
    return serial::workingRecords();
}

bool ConnectionModel::ApplyTimeouts(const COMMTIMEOUTS& timeouts, std::string& error) {
    PortRow* row = table_.currentRow();
    if (!row || !row->Handle) {
        error = "no open port";
        return false;
    }
    serial::LineRecords records = serial::workingRecords();
    records.timeouts = timeouts;
    // Stored before the port is asked, so the working records hold the new values even if the port
    // refuses them.
    serial::setWorkingRecords(records);
    const bool ok = serial::setTimeouts(row->Handle, timeouts);
    // The error is fetched before PurgeCOM, whose own calls could replace it.
    if (!ok) error = std::strerror(static_cast<int>(serial::lastError()));
    PurgeCOM(row->Handle);
    return ok;
}

const PortRow* ConnectionModel::commandRow() const {
    for (const PortRow& row : table_.rows())
        if (row.State == kPortOpen && row.CommandInterface == 1) return &row;
    return nullptr;
}

PortRow* ConnectionModel::commandRow() {
    // as_const selects the const overload; without it this would call itself. The cast is valid
    // because the object is not const here.
    return const_cast<PortRow*>(std::as_const(*this).commandRow());
}

} // namespace kt::connection
