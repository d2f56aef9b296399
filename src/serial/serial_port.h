#pragma once
// The serial port module: opens, configures, restores and closes a port for the
// controller, and keeps one working and one saved pair of line settings and time-outs per
// process. The connection pages read, edit and apply the working pair; CloseCOM writes
// the saved pair (that of the port opened last) back.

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

constexpr DWORD kQueueBytes = 512;
constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
constexpr COMMTIMEOUTS kDefaultTimeouts{MAXDWORD, MAXDWORD, 1000, 0, 1000};

} // namespace kt::serial

KT_SERIAL_API BYTE KT_SERIAL_CALL AccessCOM(const char* path);
KT_SERIAL_API HANDLE KT_SERIAL_CALL OpenCOM(const char* path, DWORD baudRate, const DCB* lineSettings,
                                            const COMMTIMEOUTS* timeouts);
KT_SERIAL_API BYTE KT_SERIAL_CALL CloseCOM(HANDLE port);
KT_SERIAL_API BYTE KT_SERIAL_CALL SetModLns(HANDLE port, DWORD function);
KT_SERIAL_API BYTE KT_SERIAL_CALL GetModLns(HANDLE port, DWORD* modemStatus);
KT_SERIAL_API BYTE KT_SERIAL_CALL PurgeCOM(HANDLE port);
KT_SERIAL_API BYTE KT_SERIAL_CALL FlushCOM(HANDLE port);
KT_SERIAL_API BYTE KT_SERIAL_CALL GetMaskCOM(HANDLE port, DWORD* eventMask);
KT_SERIAL_API BYTE KT_SERIAL_CALL SetMaskCOM(HANDLE port, DWORD eventMask);
KT_SERIAL_API BYTE KT_SERIAL_CALL WaitEventCOM(HANDLE port, DWORD* eventMask);
