#pragma once
// Why a serial port would not open, in words that tell the user what to do about it. The
// command-line tool, the connection and the port list all report a failed open with it.

#include <cstdint>
#include <string>

namespace kt::connection {

// "cannot open <port>: <reason>" for the system error of the failed open (errno here,
// GetLastError() on Windows).
std::string PortOpenErrorText(const std::string& port, std::uint32_t error);

} // namespace kt::connection
