#pragma once
// Why a serial port would not open, in words that tell the user what to do about it. The
// command-line tool, the connection and the port list all report a failed open with it.

#include <cstdint>
#include <string>

namespace kt::connection {

// "cannot open <port>: <reason>" for the system error of the failed open (errno here,
// GetLastError() on Windows).
std::string PortOpenErrorText(const std::string& port, std::uint32_t error);

// The same reason in a few words, for a column of a port list: "busy", "permission denied
// (dialout)", "no such port", "not a serial port" or the system's text.
std::string PortOpenErrorShort(std::uint32_t error);

} // namespace kt::connection
