// Win32 back end of the serial module: each operation is the system call of the same
// meaning on a synchronous (non-overlapped) handle.
#ifdef _WIN32

#include "serial/port_io.h"

namespace kt::serial {

std::uint32_t lastError() {
    return GetLastError();
}

HANDLE openPort(const char* path) {
    HANDLE port =
        CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    return port == INVALID_HANDLE_VALUE ? nullptr : port;
}

bool closePort(HANDLE port) {
    return CloseHandle(port) != 0;
}

bool getState(HANDLE port, DCB& dcb) {
    dcb.DCBlength = sizeof(DCB);
    return GetCommState(port, &dcb) != 0;
}

bool setState(HANDLE port, const DCB& dcb) {
    DCB copy = dcb;
    return SetCommState(port, &copy) != 0;
}

bool getTimeouts(HANDLE port, COMMTIMEOUTS& timeouts) {
    return GetCommTimeouts(port, &timeouts) != 0;
}

bool setTimeouts(HANDLE port, const COMMTIMEOUTS& timeouts) {
    COMMTIMEOUTS copy = timeouts;
    return SetCommTimeouts(port, &copy) != 0;
}

bool setQueueSizes(HANDLE port, DWORD inputBytes, DWORD outputBytes) {
    return SetupComm(port, inputBytes, outputBytes) != 0;
}

bool readPort(HANDLE port, void* buffer, DWORD wanted, DWORD& got) {
    got = 0;
    return ReadFile(port, buffer, wanted, &got, nullptr) != 0;
}

bool writePort(HANDLE port, const void* data, DWORD length, DWORD& written) {
    written = 0;
    return WriteFile(port, data, length, &written, nullptr) != 0;
}

bool queuedInput(HANDLE port, DWORD& bytes) {
    COMSTAT status{};
    DWORD errors = 0;
    if (!ClearCommError(port, &errors, &status)) return false;
    bytes = status.cbInQue;
    return true;
}

bool purgePort(HANDLE port, DWORD flags) {
    return PurgeComm(port, flags) != 0;
}
bool flushPort(HANDLE port) {
    return FlushFileBuffers(port) != 0;
}
bool escapeFunction(HANDLE port, DWORD function) {
    return EscapeCommFunction(port, function) != 0;
}
bool modemStatus(HANDLE port, DWORD& status) {
    return GetCommModemStatus(port, &status) != 0;
}
bool getEventMask(HANDLE port, DWORD& mask) {
    return GetCommMask(port, &mask) != 0;
}
bool setEventMask(HANDLE port, DWORD mask) {
    return SetCommMask(port, mask) != 0;
}
bool waitEvent(HANDLE port, DWORD& events) {
    return WaitCommEvent(port, &events, nullptr) != 0;
}

// Windows drivers have no such switch; USB adapters set their latency in the driver's
// own properties.
// A removed USB adapter leaves its handle open, but every comm call on it then fails.
bool hungUp(HANDLE port) {
    DWORD errors = 0;
    COMSTAT status{};
    return ClearCommError(port, &errors, &status) == 0;
}

// The latency timer of a USB adapter is a driver setting on Windows, out of a program's reach.
bool requestLowLatency(HANDLE) {
    return false;
}

} // namespace kt::serial

#endif
