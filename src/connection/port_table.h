#pragma once
// The port table: one row per serial port found, grouped by the USB device the ports
// belong to, with the ticks that choose the command and the non-command interface.

#include "connection/port_discovery.h"
#include "protocol/command_table.h"
#include "serial/win32_types.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kt::connection {

enum PortState { kPortClosed = 0, kPortOpen = 1, kPortBusy = 2 };

struct PortRow {
    int ID = 0;
    std::string PortName;
    std::string DevPath;
    std::string FriendlyName;
    std::string PortDesc;
    std::string DeviceParent;   // the device the port belongs to; shared by its channels
    std::string DeviceLocation; // "USB Serial Converter A" / "B" on a two-channel converter
    bool Busy = false;
    std::string BusyReason; // why a busy port would not open, in the user's words
    int ID_Group = -1;
    bool bOpened = false;
    int State = kPortClosed;
    HANDLE Handle = nullptr; // null while closed
    int ID_Interface = -1;   // 0 first channel, 1 second channel, -1 otherwise
    std::uint16_t DevAddress = 0;
    std::uint16_t DevAdvAddress = protocol::kDefaultAdvAddress;
    std::uint16_t CommandInterface = 0;
    std::uint16_t WakeMode = 0; // 0 "BINARY", 1 "SYMBOLIC"
    std::string Firmware;       // probe result: "RS232", "RS485 (network)", "Unknown"
    bool Selected1 = false;     // ticked: command interface
    bool Selected2 = false;     // ticked: non-command interface
};

// The key under which ports of one device are found: for Windows container identifiers
// the tail from the last "\" (at most 50 characters) without its last character, which
// differs between the channels; sysfs paths are shared whole by the channels.
std::string DeviceParentKey(const std::string& deviceParent);
bool SameDeviceParent(const std::string& key, const std::string& deviceParent);

class TPortTable {
public:
    const std::vector<PortRow>& rows() const { return rows_; }
    PortRow& row(std::size_t index) { return rows_.at(index); }
    int current() const { return current_; }
    void setCurrent(int index);
    PortRow* currentRow();
    const PortRow* currentRow() const;
    int indexOfId(int id) const;
    int indexOfPort(const std::string& portName) const;

    // The address to probe with: that of the last open row, else 1.
    std::uint8_t ScanAddress() const;
    // Replaces the rows with a new scan. Open rows keep their handle, state and ticks;
    // the current row becomes `preferredPort` when listed, else the first row.
    void Rebuild(const std::vector<connection::SSerInfo>& scan, const std::string& preferredPort);

    // Whether the grid draws the tick boxes of a row.
    bool CommandTickShown(std::size_t index) const;
    bool NoCommandTickShown(std::size_t index) const;
    void ClickCommand(std::size_t index);
    void ClickNoCommand(std::size_t index);

    int SelectedPortId = -1;
    int SelectedGroup = -1;
    std::map<int, int> PortGroupById;
    bool SelectedIsRS485 = false;

private:
    void group();

    std::vector<PortRow> rows_;
    int current_ = -1;
    int nextId_ = 1;
};

} // namespace kt::connection
