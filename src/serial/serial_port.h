#pragma once
// The serial port module: opens, configures, restores and closes a port for the
// controller, and keeps one working and one saved pair of line settings and time-outs per
// process. The connection pages read, edit and apply the working pair; CloseCOM writes
// the saved pair (that of the port opened last) back. Inside the program a port is held by
// an OwnedPort, which gives back that port's own records instead.

#include "serial/win32_types.h"

namespace kt::serial {

struct LineRecords {
    DCB lineSettings;
    COMMTIMEOUTS timeouts;
};

// Copies of the process-wide records; safe from any thread.
LineRecords workingRecords();
void setWorkingRecords(const LineRecords& records);
LineRecords savedRecords();

// RxFrame's per-call read time-out: sets the working ReadTotalTimeoutConstant and applies
// the working time-outs to the port.
bool applyReadTimeout(HANDLE port, DWORD milliseconds);

// One open port with a single owner. It is closed once: by close(), by moving another
// port over it, or by destruction, and it is then given back with the line settings and
// time-outs it had when it was opened, whichever port was opened after it.
class OwnedPort {
public:
    OwnedPort() = default;
    OwnedPort(HANDLE port, const LineRecords& found) : port_(port), found_(found) {}
    ~OwnedPort() { close(); }
    OwnedPort(OwnedPort&& other) noexcept;
    OwnedPort& operator=(OwnedPort&& other) noexcept;
    OwnedPort(const OwnedPort&) = delete;
    OwnedPort& operator=(const OwnedPort&) = delete;

    HANDLE get() const { return port_; }
    // Read access wherever a port handle is expected; ownership never leaves this way.
    operator HANDLE() const { return port_; }

    // False when the port could not be given back whole; it is closed either way.
    // Nothing to close is not a failure.
    bool close() noexcept;

private:
    HANDLE port_ = nullptr;
    LineRecords found_{};
};

// Opens and configures a port as OpenCOM does; empty when it would not open (lastError()
// says why).
OwnedPort openOwnedPort(const char* path, DWORD baudRate, const DCB* lineSettings,
                        const COMMTIMEOUTS* timeouts);

constexpr DWORD kQueueBytes = 512;
constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
constexpr COMMTIMEOUTS kDefaultTimeouts{MAXDWORD, MAXDWORD, 1000, 0, 1000};

} // namespace kt::serial

KT_SERIAL_API BYTE KT_SERIAL_CALL AccessCOM(const char* path);
KT_SERIAL_API HANDLE KT_SERIAL_CALL OpenCOM(const char* path, DWORD baudRate,
                                            const DCB* lineSettings, const COMMTIMEOUTS* timeouts);
KT_SERIAL_API BYTE KT_SERIAL_CALL CloseCOM(HANDLE port);
KT_SERIAL_API BYTE KT_SERIAL_CALL SetModLns(HANDLE port, DWORD function);
KT_SERIAL_API BYTE KT_SERIAL_CALL GetModLns(HANDLE port, DWORD* modemStatus);
KT_SERIAL_API BYTE KT_SERIAL_CALL PurgeCOM(HANDLE port);
KT_SERIAL_API BYTE KT_SERIAL_CALL FlushCOM(HANDLE port);
KT_SERIAL_API BYTE KT_SERIAL_CALL GetMaskCOM(HANDLE port, DWORD* eventMask);
KT_SERIAL_API BYTE KT_SERIAL_CALL SetMaskCOM(HANDLE port, DWORD eventMask);
KT_SERIAL_API BYTE KT_SERIAL_CALL WaitEventCOM(HANDLE port, DWORD* eventMask);
