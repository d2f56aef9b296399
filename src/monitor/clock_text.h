#pragma once
// Local wall-clock texts for the monitor's lists, exports and log.

#include <string>

namespace kt::monitor {

// strftime-style `format` of the local time now.
std::string LocalTimeText(const char* format);
// "2024-05-01 13:45:07.123"
std::string LocalTimestampMs();

} // namespace kt::monitor
