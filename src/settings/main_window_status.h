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

// Reads the bus and channel status and each present channel's setpoint into `status`.
// The listing for the terminal comes back line by line; in quiet mode there is none.
std::vector<std::string> ReadAllDevicesStatus(protocol::TKT7200Adv& device,
                                              MainWindowStatus& status, bool quiet);

} // namespace kt::settings
