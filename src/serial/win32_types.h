#pragma once
// The Win32 serial records and constants that the serial module's interface is made of.
// On Windows they come from the system; elsewhere they are our own definitions with the
// same fields, order and sizes, because the records are stored as binary blobs and must
// read back the same on either platform.

#ifdef _WIN32
#include <windows.h>
#define KT_SERIAL_API extern "C" __declspec(dllexport)
#define KT_SERIAL_CALL __stdcall
#else
#include <cstdint>

#define KT_SERIAL_API extern "C" __attribute__((visibility("default")))
#define KT_SERIAL_CALL

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using BOOL = int;
using HANDLE = void*;

struct DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
};

struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;         // [ms] between two bytes; MAXDWORD with the others: see below
    DWORD ReadTotalTimeoutMultiplier;  // [ms per byte asked for]
    DWORD ReadTotalTimeoutConstant;    // [ms]
    DWORD WriteTotalTimeoutMultiplier; // [ms per byte]
    DWORD WriteTotalTimeoutConstant;   // [ms]
};

constexpr DWORD MAXDWORD = 0xFFFFFFFFu;

// Parity / StopBits values
constexpr BYTE NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2, MARKPARITY = 3, SPACEPARITY = 4;
constexpr BYTE ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2;

// fDtrControl / fRtsControl values
constexpr DWORD DTR_CONTROL_DISABLE = 0, DTR_CONTROL_ENABLE = 1, DTR_CONTROL_HANDSHAKE = 2;
constexpr DWORD RTS_CONTROL_DISABLE = 0, RTS_CONTROL_ENABLE = 1, RTS_CONTROL_HANDSHAKE = 2,
                RTS_CONTROL_TOGGLE = 3;

// Escape function codes of SetModLns
constexpr DWORD SETXOFF = 1, SETXON = 2, SETRTS = 3, CLRRTS = 4, SETDTR = 5, CLRDTR = 6,
                RESETDEV = 7, SETBREAK = 8, CLRBREAK = 9;

// Modem status bits of GetModLns
constexpr DWORD MS_CTS_ON = 0x10, MS_DSR_ON = 0x20, MS_RING_ON = 0x40, MS_RLSD_ON = 0x80;

// Purge flags
constexpr DWORD PURGE_TXABORT = 0x01, PURGE_RXABORT = 0x02, PURGE_TXCLEAR = 0x04,
                PURGE_RXCLEAR = 0x08;

// Event mask bits of GetMaskCOM / SetMaskCOM / WaitEventCOM
constexpr DWORD EV_RXCHAR = 0x0001, EV_RXFLAG = 0x0002, EV_TXEMPTY = 0x0004, EV_CTS = 0x0008,
                EV_DSR = 0x0010, EV_RLSD = 0x0020, EV_BREAK = 0x0040, EV_ERR = 0x0080,
                EV_RING = 0x0100;
#endif

static_assert(sizeof(DCB) == 28, "DCB must keep the Win32 layout");
static_assert(sizeof(COMMTIMEOUTS) == 20, "COMMTIMEOUTS must keep the Win32 layout");
