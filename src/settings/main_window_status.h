#pragma once
// What the program knows of the controller's bus devices and channels: filled by "Get All
// Devices Status" and refreshed quietly by the monitor, which takes channel presence from
// it.

#include "protocol/kt7200_adv.h"

#include <string>
#include <vector>

namespace kt::settings {

struct MainWindowStatus {
    protocol::BusStatus bus;
    protocol::ChannelStatus channel[2];
    float lastTSet[2] = {0, 0}; // [K] the last setpoint read per channel
};

// A present channel's setpoint as read along with the status.
struct SetpointReading {
    bool read = false;
    float tset = 0, dtset = 0; // [K]
    std::uint8_t d1 = 0, d2 = 0;
};

struct DevicesStatusReading {
    bool statusRead = false; // false leaves every flag at zero: both channels count as absent
    SetpointReading setpoint[2];
};

// Reads the bus and channel status and each present channel's setpoint into `status`;
// the setpoints come back whole with the reading.
DevicesStatusReading ReadDevicesStatus(protocol::TKT7200Adv& device, MainWindowStatus& status);

// ReadDevicesStatus with the listing for the terminal, line by line; in quiet mode there
// is none.
std::vector<std::string> ReadAllDevicesStatus(protocol::TKT7200Adv& device,
                                              MainWindowStatus& status, bool quiet);

} // namespace kt::settings
