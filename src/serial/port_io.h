#pragma once
// The platform back end under the serial module: the handful of Win32 communication calls
// the module is written against, under names of our own. On Windows each is one system
// call; the POSIX back end builds them on termios and poll().

#include "serial/win32_types.h"

#include <cstdint>

namespace kt::serial {

// Opens an existing port for reading and writing, held exclusively; null when the port is
// missing or held by another program. Records the system error for lastError().
HANDLE openPort(const char* path);
bool closePort(HANDLE port);

bool getState(HANDLE port, DCB& dcb);
bool setState(HANDLE port, const DCB& dcb);
bool getTimeouts(HANDLE port, COMMTIMEOUTS& timeouts);
bool setTimeouts(HANDLE port, const COMMTIMEOUTS& timeouts);
bool setQueueSizes(HANDLE port, DWORD inputBytes, DWORD outputBytes);

// One read or write call, bounded by the time-outs in force on the port.
bool readPort(HANDLE port, void* buffer, DWORD wanted, DWORD& got);
bool writePort(HANDLE port, const void* data, DWORD length, DWORD& written);

// Bytes received and not yet read.
bool queuedInput(HANDLE port, DWORD& bytes);
bool purgePort(HANDLE port, DWORD flags);
bool flushPort(HANDLE port);
bool escapeFunction(HANDLE port, DWORD function);
bool modemStatus(HANDLE port, DWORD& status);
bool getEventMask(HANDLE port, DWORD& mask);
bool setEventMask(HANDLE port, DWORD mask);
bool waitEvent(HANDLE port, DWORD& events);

// Whether the line has hung up for good: the adapter was unplugged or the far end of a
// pseudo-terminal went away. Reads and writes on such a port fail at once.
bool hungUp(HANDLE port);

// Asks the driver to pass received bytes on at once instead of batching them; drivers
// that do not offer it (pseudo-terminals among them) are left as they are. True when the
// mode is in force afterwards.
bool requestLowLatency(HANDLE port);

// The system error code of the last failed call on this thread.
std::uint32_t lastError();

} // namespace kt::serial
