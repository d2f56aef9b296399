/*
 * Opens serial ports, configures their line and time-outs, and puts back what it found when they
 * are closed. Both ways of opening run configureOpenPort, which reads the port's records,
 * publishes them process-wide and applies new ones. They differ in who remembers the old records:
 * OpenCOM hands out a bare handle and CloseCOM restores from the shared saved pair, while
 * openOwnedPort keeps them inside the OwnedPort. One mutex guards the shared pairs and is released
 * before any call to the device.
 */
#include "serial/serial_port.h"

#include "serial/port_io.h"

#include <mutex>
#include <utility>

namespace kt::serial {
namespace {

struct ModuleRecords {
    std::mutex mutex;
    LineRecords working{};
    LineRecords saved{};
};

// The static is built on the first call, and C++ makes that safe across threads, so no caller
// depends on initialization order.
ModuleRecords& module() {
    static ModuleRecords records;
    return records;
}

// The members a caller's line settings may change; the rest come from the port.
void copyCallerMembers(DCB& to, const DCB& from) {
    // DCBlength is not copied, so the size getState filled in stands even when the caller left its
    // own unset.
    to.BaudRate = from.BaudRate;
    to.ByteSize = from.ByteSize;
    to.Parity = from.Parity;
    to.StopBits = from.StopBits;
    to.fOutxCtsFlow = from.fOutxCtsFlow;
    to.fOutxDsrFlow = from.fOutxDsrFlow;
    to.fDtrControl = from.fDtrControl;
    to.fDsrSensitivity = from.fDsrSensitivity;
    to.fTXContinueOnXoff = from.fTXContinueOnXoff;
    to.fOutX = from.fOutX;
    to.fInX = from.fInX;
    to.fErrorChar = from.fErrorChar;
    to.fNull = from.fNull;
    to.fRtsControl = from.fRtsControl;
    to.fAbortOnError = from.fAbortOnError;
    to.XonLim = from.XonLim;
    to.XoffLim = from.XoffLim;
    to.XonChar = from.XonChar;
    to.XoffChar = from.XoffChar;
    to.ErrorChar = from.ErrorChar;
    to.EofChar = from.EofChar;
    to.EvtChar = from.EvtChar;
}

// Returns the given handle on success and nullptr on failure, but never closes it: that is the
// caller's job. found receives the records from before any change.
HANDLE configureOpenPort(HANDLE port, DWORD baudRate, const DCB* lineSettings,
                         const COMMTIMEOUTS* timeouts, LineRecords& found) {
    // Failing here leaves the shared records untouched.
    if (!getState(port, found.lineSettings) || !getTimeouts(port, found.timeouts)) return nullptr;

    // Starting from the port's own records keeps valid values in members that nothing below sets.
    LineRecords applied = found;
    DCB& dcb = applied.lineSettings;
    // With caller settings, baudRate is ignored and the speed comes from the DCB.
    if (lineSettings) {
        copyCallerMembers(dcb, *lineSettings);
    } else {
        dcb.BaudRate = baudRate;
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        dcb.fDtrControl = DTR_CONTROL_DISABLE;
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
        // What a freshly plugged tty reports (hardware handshake, parity checks) must not
        // decide how the controller's line runs.
        dcb.fOutxCtsFlow = 0;
        dcb.fOutxDsrFlow = 0;
        // With this set, the driver drops received bytes while DSR is low, so a cable without that
        // wire would deliver nothing.
        dcb.fDsrSensitivity = 0;
    }
    // The frames are binary: XON/XOFF would swallow 0x11 and 0x13 in data and CRC and let a
    // stray 0x13 freeze the transmitter, so no open leaves software flow control on, even
    // from a stored record that carried it over from the port's defaults.
    dcb.fOutX = 0;
    dcb.fInX = 0;
    // Win32 supports binary mode only. Set after both branches, so a caller's record cannot change
    // it.
    dcb.fBinary = 1;
    dcb.fDummy2 = 0;
    dcb.wReserved = 0;
    // By the Win32 rules the default's two MAXDWORD values with 1000 make a read return at once
    // with whatever is queued, or wait up to 1000 ms for the first byte. A write gets 1000 ms
    // whatever its length.
    applied.timeouts = timeouts ? *timeouts : kDefaultTimeouts;

    {
        // The working pair first joins the new line settings to the port's old time-outs; the new
        // time-outs follow once the line settings and queue sizes are accepted.
        std::lock_guard lock(module().mutex);
        module().working = found;
        module().saved = found;
        module().working.lineSettings = dcb;
    }
    if (!setState(port, dcb) || !setQueueSizes(port, kQueueBytes, kQueueBytes)) return nullptr;
    {
        std::lock_guard lock(module().mutex);
        module().working.timeouts = applied.timeouts;
    }
    if (!setTimeouts(port, applied.timeouts)) return nullptr;
    // The result is ignored because the Win32 back end always answers false; treating that as an
    // error would fail every open there.
    requestLowLatency(port);
    // Purging last discards bytes that arrived before or during the change of settings.
    if (!purgePort(port, kPurgeAll)) return nullptr;
    return port;
}

} // namespace

LineRecords workingRecords() {
    std::lock_guard lock(module().mutex);
    return module().working;
}

// Changes the stored pair only; an open port keeps its settings until they are applied to it.
void setWorkingRecords(const LineRecords& records) {
    std::lock_guard lock(module().mutex);
    module().working = records;
}

LineRecords savedRecords() {
    std::lock_guard lock(module().mutex);
    return module().saved;
}

// Other members keep their working values: after a default open, 250 gives a wait of up to 250 ms
// for the first byte. The value stays in the working pair for later calls.
bool applyReadTimeout(HANDLE port, DWORD milliseconds) {
    COMMTIMEOUTS timeouts;
    {
        std::lock_guard lock(module().mutex);
        module().working.timeouts.ReadTotalTimeoutConstant = milliseconds;
        timeouts = module().working.timeouts;
    }
    return setTimeouts(port, timeouts);
}

OwnedPort::OwnedPort(OwnedPort&& other) noexcept
    : port_(std::exchange(other.port_, nullptr)), found_(other.found_) {}

// Without the self-check, close() would shut the very port being kept. The result of closing the
// old port is dropped.
OwnedPort& OwnedPort::operator=(OwnedPort&& other) noexcept {
    if (this == &other) return *this;
    close();
    port_ = std::exchange(other.port_, nullptr);
    found_ = other.found_;
    return *this;
}

// Clearing port_ first makes a second call, or the destructor, find nothing to close. Each step
// runs into its own variable because a chained && would skip closing after a failed restore.
bool OwnedPort::close() noexcept {
    HANDLE port = std::exchange(port_, nullptr);
    if (!port) return true;
    const bool stateRestored = setState(port, found_.lineSettings);
    const bool timeoutsRestored = setTimeouts(port, found_.timeouts);
    const bool closed = closePort(port);
    return stateRestored && timeoutsRestored && closed;
}

OwnedPort openOwnedPort(const char* path, DWORD baudRate, const DCB* lineSettings,
                        const COMMTIMEOUTS* timeouts) {
    HANDLE port = openPort(path);
    if (!port) return {};
    LineRecords found{};
    if (configureOpenPort(port, baudRate, lineSettings, timeouts, found)) return {port, found};
    closePort(port); // a failed open never leaves the port held
    return {};
}

} // namespace kt::serial

using namespace kt::serial;

// Opens and closes without configuring, so the shared records stay as they are. The Win32 back end
// opens without sharing, so a port already in use yields 0.
BYTE KT_SERIAL_CALL AccessCOM(const char* path) {
    HANDLE port = openPort(path);
    if (!port) return 0;
    closePort(port);
    return 1;
}

HANDLE KT_SERIAL_CALL OpenCOM(const char* path, DWORD baudRate, const DCB* lineSettings,
                              const COMMTIMEOUTS* timeouts) {
    HANDLE port = openPort(path);
    if (!port) return nullptr;
    LineRecords found{};
    if (configureOpenPort(port, baudRate, lineSettings, timeouts, found)) return port;
    closePort(port); // a failed open never leaves the port held
    return nullptr;
}

// A null handle counts as failure here, whereas OwnedPort::close() reports success when it holds
// nothing.
BYTE KT_SERIAL_CALL CloseCOM(HANDLE port) {
    if (!port) return 0;
    LineRecords saved = savedRecords();
    bool stateRestored = setState(port, saved.lineSettings);
    bool timeoutsRestored = setTimeouts(port, saved.timeouts);
    bool closed = closePort(port);
    return stateRestored && timeoutsRestored && closed;
}

BYTE KT_SERIAL_CALL SetModLns(HANDLE port, DWORD function) {
    return escapeFunction(port, function);
}

BYTE KT_SERIAL_CALL GetModLns(HANDLE port, DWORD* modemStatusOut) {
    if (!modemStatusOut) return 0;
    return modemStatus(port, *modemStatusOut);
}

BYTE KT_SERIAL_CALL PurgeCOM(HANDLE port) {
    return purgePort(port, kPurgeAll);
}

// Waits until written bytes have been sent, where PurgeCOM throws them away.
BYTE KT_SERIAL_CALL FlushCOM(HANDLE port) {
    return flushPort(port);
}

BYTE KT_SERIAL_CALL GetMaskCOM(HANDLE port, DWORD* eventMask) {
    if (!eventMask) return 0;
    return getEventMask(port, *eventMask);
}

BYTE KT_SERIAL_CALL SetMaskCOM(HANDLE port, DWORD eventMask) {
    return setEventMask(port, eventMask);
}

// Blocks until an event chosen with SetMaskCOM occurs; the port's time-outs do not limit this
// wait.
BYTE KT_SERIAL_CALL WaitEventCOM(HANDLE port, DWORD* eventMask) {
    if (!eventMask) return 0;
    return waitEvent(port, *eventMask);
}
