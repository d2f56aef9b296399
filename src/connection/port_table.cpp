/*
 * Holds the rows of the port list and the rules for its two tick columns. Rebuild makes the rows
 * anew from a scan, groups those that share a parent device, and then carries over the state of
 * ports that were open. The click methods work on the rows together with SelectedPortId,
 * SelectedGroup and SelectedIsRS485, which describe the chosen command port. PortGroupById keeps
 * the grouping found by the scan, so that changes made by clicks can be undone.
 */
#include "connection/port_table.h"

#include "connection/port_open_error.h"

namespace kt::connection {

// Takes the text from the last backslash, at most 50 characters, and drops its final character, so
// "HUB\AB12A" and "HUB\AB12B" both give "\AB12". Text without a backslash is its own key.
std::string DeviceParentKey(const std::string& deviceParent) {
    const auto slash = deviceParent.rfind('\\');
    if (slash == std::string::npos) return deviceParent;
    std::string key = deviceParent.substr(slash, 50);
    if (!key.empty()) key.pop_back();
    return key;
}

bool SameDeviceParent(const std::string& key, const std::string& deviceParent) {
    // Rows with no parent would otherwise all match each other and fall into one group.
    if (key.empty()) return false;
    if (deviceParent.find('\\') == std::string::npos) return key == deviceParent;
    return deviceParent.find(key) != std::string::npos;
}

void TPortTable::setCurrent(int index) {
    // An index out of range means no current row; this also covers Rebuild asking for row 0 of an
    // empty table.
    current_ = (index >= 0 && index < static_cast<int>(rows_.size())) ? index : -1;
}

// The pointer goes stale at the next Rebuild, which clears rows_.
PortRow* TPortTable::currentRow() {
    return current_ >= 0 ? &rows_[current_] : nullptr;
}

const PortRow* TPortTable::currentRow() const {
    return current_ >= 0 ? &rows_[current_] : nullptr;
}

int TPortTable::indexOfId(int id) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].ID == id) return static_cast<int>(i);
    return -1;
}

int TPortTable::indexOfPort(const std::string& portName) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].PortName == portName) return static_cast<int>(i);
    return -1;
}

// With several open rows the last one decides; with none the address is 1.
std::uint8_t TPortTable::ScanAddress() const {
    std::uint8_t address = 1;
    for (const PortRow& row : rows_)
        if (row.bOpened) address = static_cast<std::uint8_t>(row.DevAddress);
    return address;
}

void TPortTable::Rebuild(const std::vector<connection::SSerInfo>& scan,
                         const std::string& preferredPort) {
    // Copied before rows_ is cleared, since the handles and ticks of open ports are not in the
    // scan.
    std::vector<PortRow> open;
    for (const PortRow& row : rows_)
        if (row.bOpened) open.push_back(row);

    rows_.clear();
    for (const connection::SSerInfo& port : scan) {
        PortRow row;
        row.ID = nextId_++;
        row.Busy = port.busy != 0;
        if (row.Busy) row.BusyReason = PortOpenErrorText(port.portName, port.openError);
        row.DeviceLocation = port.description;
        row.DeviceParent = port.container;
        row.DevPath = port.devicePath;
        row.FriendlyName = port.friendlyName;
        row.PortName = port.portName;
        row.PortDesc = port.description;
        row.Firmware = port.interfaceName;
        row.DevAddress = port.foundAtAddress;
        row.State = row.Busy ? kPortBusy : kPortClosed;
        rows_.push_back(std::move(row));
    }
    PortGroupById.clear();
    group();
    for (PortRow& row : rows_) {
        for (const PortRow& kept : open) {
            // Matched by name because each rebuild gives the rows new IDs.
            if (kept.PortName != row.PortName) continue;
            row.Handle = kept.Handle;
            // Replaces the state set from the scan, which may have found this port busy.
            row.State = kPortOpen;
            row.bOpened = true;
            row.CommandInterface = kept.CommandInterface;
            row.Selected1 = kept.Selected1;
            row.Selected2 = kept.Selected2;
            row.DevAddress = kept.DevAddress;
        }
    }
    const int preferred = preferredPort.empty() ? -1 : indexOfPort(preferredPort);
    setCurrent(preferred >= 0 ? preferred : 0);
}

// Each row's key claims the rows that have no group yet. The counter also advances for a row that
// claims nothing, so numbers are distinct but can have gaps: two channels of one device get 0, and
// a separate third port gets 2.
void TPortTable::group() {
    int counter = 0;
    for (const PortRow& row : rows_) {
        const std::string key = DeviceParentKey(row.DeviceParent);
        for (PortRow& member : rows_) {
            if (member.ID_Group >= 0 || !SameDeviceParent(key, member.DeviceParent)) continue;
            member.ID_Group = counter;
            PortGroupById[member.ID] = counter;
            if (member.DeviceLocation == "USB Serial Converter A") member.ID_Interface = 0;
            if (member.DeviceLocation == "USB Serial Converter B") member.ID_Interface = 1;
        }
        ++counter;
    }
}

bool TPortTable::CommandTickShown(std::size_t index) const {
    const PortRow& row = rows_.at(index);
    return row.Firmware != connection::kInterfaceUnknown && !row.Busy;
}

bool TPortTable::NoCommandTickShown(std::size_t index) const {
    const PortRow& row = rows_.at(index);
    return SelectedPortId != -1 && !row.Selected1 &&
           row.Firmware == connection::kInterfaceUnknown && !SelectedIsRS485;
}

void TPortTable::ClickCommand(std::size_t index) {
    PortRow& row = rows_.at(index);
    if (row.Selected1) {
        row.Selected1 = false;
        SelectedPortId = -1;
        return;
    }
    // Such a row is only ticked; the recorded command port and the other rows' ticks stay as they
    // are.
    if (row.Firmware == connection::kInterfaceUnknown || row.Busy) {
        row.Selected1 = true;
        return;
    }
    SelectedPortId = row.ID;
    SelectedGroup = row.ID_Group;
    // Matches "RS485 (network)" but not "RS232".
    SelectedIsRS485 = row.Firmware.find("485") != std::string::npos;
    // A row that already has the second tick gets both, and the other rows are left untouched.
    if (row.Selected2) {
        row.Selected1 = true;
        return;
    }
    // Clears both ticks everywhere and restores the groups found by the scan, undoing what
    // ClickNoCommand moved. The loop covers the clicked row too, so its own tick is set
    // afterwards.
    for (PortRow& other : rows_) {
        other.Selected2 = false;
        auto group = PortGroupById.find(other.ID);
        other.ID_Group = group != PortGroupById.end() ? group->second : -1;
        other.Selected1 = false;
    }
    row.Selected1 = true;
}

void TPortTable::ClickNoCommand(std::size_t index) {
    PortRow& row = rows_.at(index);
    if (row.Selected2) {
        row.Selected2 = false;
        return;
    }
    row.Selected2 = true;
    // Regrouping is only for a row of unknown interface that is not the command port, and only
    // while the command port is not on RS-485.
    if (row.Selected1 || row.Firmware != connection::kInterfaceUnknown || SelectedIsRS485) return;
    for (PortRow& other : rows_) {
        // One such companion is allowed at a time: the previous holder loses its tick and its
        // group.
        if (&other == &row || !other.Selected2) continue;
        other.Selected2 = false;
        other.ID_Group = -1;
    }
    // The row joins the command port's group even when the scan placed it elsewhere; PortGroupById
    // is not changed.
    row.ID_Group = SelectedGroup;
}

} // namespace kt::connection
