// POSIX back end of the serial module: termios for line settings, poll() for the Win32
// time-out rules, flock + TIOCEXCL for exclusive access; a line attached with attachLine
// (port_io_line.h) stands in for the driver where a path names one.
#ifndef _WIN32

#include "serial/port_io.h"
#include "serial/port_io_line.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/serial.h>
#endif

namespace kt::serial {
namespace {

thread_local std::uint32_t lastErrorCode = 0;

bool fail(int error) {
    lastErrorCode = static_cast<std::uint32_t>(error);
    return false;
}

bool failWithErrno() {
    return fail(errno);
}

using Clock = std::chrono::steady_clock;

// What one open port is in this back end. termios cannot hold every DCB member (limits,
// special characters, the DTR/RTS control modes), so the last applied record is kept
// here and merged with what the driver reports.
struct PosixPort {
    int fd = -1;
    LineDriver* line = nullptr; // instead of fd, for a line no driver serves
    termios found{};            // the whole line state at open, given back at close
    bool foundKnown = false;
    DCB dcb{};
    COMMTIMEOUTS timeouts{};
    std::atomic<DWORD> eventMask{0};
    std::atomic<unsigned> maskGeneration{0};
    // Bytes already taken from the driver but not yet handed to a reader. Single-byte
    // reads are the WAKE receiver's normal case; serving them from here saves a system
    // call per byte. Purging the input clears it together with the driver queue.
    std::uint8_t ahead[512];
    std::size_t aheadStart = 0;
    std::size_t aheadEnd = 0;
};

PosixPort* portOf(HANDLE handle) {
    return static_cast<PosixPort*>(handle);
}

struct BaudPair {
    DWORD rate;
    speed_t code;
};

constexpr BaudPair kBaudRates[] = {
    {50, B50},         {75, B75},         {110, B110},        {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},        {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},      {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},  {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}};

bool speedCodeOf(DWORD rate, speed_t& code) {
    for (const auto& pair : kBaudRates)
        if (pair.rate == rate) {
            code = pair.code;
            return true;
        }
    return false;
}

DWORD rateOf(speed_t code) {
    for (const auto& pair : kBaudRates)
        if (pair.code == code) return pair.rate;
    return 0;
}

DCB initialDcb() {
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    dcb.fBinary = 1;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fTXContinueOnXoff = 1;
    dcb.XonLim = 2048;
    dcb.XoffLim = 512;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    return dcb;
}

// Modem lines follow the DCB's control modes where the driver has modem lines at all;
// pseudo-terminals and some adapters have none, which is not a failure of the settings.
void applyModemLines(int fd, const DCB& dcb) {
    auto setLine = [fd](int line, bool on) { ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line); };
    if (dcb.fDtrControl != DTR_CONTROL_HANDSHAKE)
        setLine(TIOCM_DTR, dcb.fDtrControl == DTR_CONTROL_ENABLE);
    if (dcb.fRtsControl == RTS_CONTROL_DISABLE || dcb.fRtsControl == RTS_CONTROL_ENABLE)
        setLine(TIOCM_RTS, dcb.fRtsControl == RTS_CONTROL_ENABLE);
}

struct AttachedLines {
    std::mutex mutex;
    std::map<std::string, LineDriver*> byPath;
};

AttachedLines& attachedLines() {
    static AttachedLines lines;
    return lines;
}

LineDriver* attachedLine(const char* path) {
    std::lock_guard lock(attachedLines().mutex);
    auto found = attachedLines().byPath.find(path);
    return found == attachedLines().byPath.end() ? nullptr : found->second;
}

HANDLE openLine(LineDriver& line) {
    if (!line.claim()) {
        fail(EBUSY);
        return nullptr;
    }
    auto* port = new PosixPort;
    port->line = &line;
    port->dcb = initialDcb();
    // What a freshly opened tty reports.
    port->dcb.BaudRate = 9600;
    port->dcb.ByteSize = 8;
    return port;
}

// Milliseconds left until the deadline, for poll(); -1 waits without limit.
int remainingMs(const Clock::time_point* deadline) {
    if (!deadline) return -1;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool hangUpBits(short revents) {
    return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// A hung-up line (adapter unplugged, peer gone) reports POLLHUP for good; a tty in raw mode
// answers read() with 0 both when it is empty and when it has hung up, so this tells them
// apart.
bool lineHungUp(int fd) {
    pollfd entry{fd, 0, 0};
    return poll(&entry, 1, 0) > 0 && hangUpBits(entry.revents);
}

enum class Wait { Readable, TimedOut, Failed };

// Waits until the port has input or the deadline passes. A hang-up or a driver error ends
// the wait at once as Failed, with the error recorded.
Wait waitReadable(PosixPort& port, const Clock::time_point* deadline) {
    if (port.line) {
        if (port.line->queued() > 0) return Wait::Readable;
        if (!port.line->hungUp()) return Wait::TimedOut; // nothing arrives during a wait
        fail(EIO);
        return Wait::Failed;
    }
    for (;;) {
        pollfd entry{port.fd, POLLIN, 0};
        int ready = poll(&entry, 1, remainingMs(deadline));
        if (ready > 0) {
            if (entry.revents & POLLIN) return Wait::Readable;
            fail(EIO);
            return Wait::Failed;
        }
        if (ready == 0) {
            if (deadline && Clock::now() < *deadline) continue; // poll rounds down to ms
            return Wait::TimedOut;
        }
        if (errno != EINTR) {
            failWithErrno();
            return Wait::Failed;
        }
    }
}

// Takes whatever is queued, without waiting. -1 on a driver error or a hang-up, with the
// error recorded.
long takeQueued(PosixPort& port, std::uint8_t* out, std::size_t wanted) {
    if (port.aheadStart == port.aheadEnd) {
        ssize_t got;
        if (port.line) {
            got = static_cast<ssize_t>(port.line->take(port.ahead, sizeof port.ahead));
        } else {
            do {
                got = ::read(port.fd, port.ahead, sizeof port.ahead);
            } while (got < 0 && errno == EINTR);
        }
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
            failWithErrno();
            return -1;
        }
        if (got == 0 && (port.line ? port.line->hungUp() : lineHungUp(port.fd))) {
            fail(EIO);
            return -1;
        }
        port.aheadStart = 0;
        port.aheadEnd = static_cast<std::size_t>(got);
    }
    std::size_t n = std::min(wanted, port.aheadEnd - port.aheadStart);
    std::memcpy(out, port.ahead + port.aheadStart, n);
    port.aheadStart += n;
    return static_cast<long>(n);
}

} // namespace

std::uint32_t lastError() {
    return lastErrorCode;
}

HANDLE openPort(const char* path) {
    if (!path) {
        fail(EINVAL);
        return nullptr;
    }
    if (LineDriver* line = attachedLine(path)) return openLine(*line);
    int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failWithErrno();
        return nullptr;
    }
    if (!isatty(fd)) {
        ::close(fd);
        fail(ENOTTY);
        return nullptr;
    }
    // flock keeps out every other program that plays by the lock, root included;
    // TIOCEXCL also refuses opens by programs that do not.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        fail(EBUSY);
        return nullptr;
    }
    ioctl(fd, TIOCEXCL);
    auto* port = new PosixPort;
    port->fd = fd;
    port->foundKnown = tcgetattr(fd, &port->found) == 0;
    port->dcb = initialDcb();
    port->timeouts = COMMTIMEOUTS{};
    return port;
}

bool closePort(HANDLE handle) {
    PosixPort* port = portOf(handle);
    if (!port) return fail(EBADF);
    if (port->line) {
        port->line->release();
        delete port;
        return true;
    }
    // The next program to open the port finds it as we found it, not in our raw mode.
    if (port->foundKnown) tcsetattr(port->fd, TCSANOW, &port->found);
    ioctl(port->fd, TIOCNXCL);
    int result = ::close(port->fd);
    int error = errno;
    delete port;
    return result == 0 ? true : fail(error);
}

bool getState(HANDLE handle, DCB& dcb) {
    PosixPort* port = portOf(handle);
    if (!port) return fail(EBADF);
    if (port->line) {
        dcb = port->dcb;
        return true;
    }
    termios tio{};
    if (tcgetattr(port->fd, &tio) != 0) return failWithErrno();
    dcb = port->dcb;
    dcb.DCBlength = sizeof(DCB);
    dcb.fBinary = 1;
    dcb.BaudRate = rateOf(cfgetospeed(&tio));
    switch (tio.c_cflag & CSIZE) {
    case CS5:
        dcb.ByteSize = 5;
        break;
    case CS6:
        dcb.ByteSize = 6;
        break;
    case CS7:
        dcb.ByteSize = 7;
        break;
    default:
        dcb.ByteSize = 8;
        break;
    }
    if (!(tio.c_cflag & PARENB))
        dcb.Parity = NOPARITY;
    else if (tio.c_cflag & CMSPAR)
        dcb.Parity = (tio.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    else
        dcb.Parity = (tio.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    if (tio.c_cflag & CSTOPB)
        dcb.StopBits = dcb.ByteSize == 5 ? ONE5STOPBITS : TWOSTOPBITS;
    else
        dcb.StopBits = ONESTOPBIT;
    dcb.fParity = (tio.c_iflag & INPCK) ? 1 : 0;
    bool hardwareFlow = (tio.c_cflag & CRTSCTS) != 0;
    dcb.fOutxCtsFlow = hardwareFlow ? 1 : 0;
    if (hardwareFlow)
        dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    else if (dcb.fRtsControl == RTS_CONTROL_HANDSHAKE)
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = (tio.c_iflag & IXON) ? 1 : 0;
    dcb.fInX = (tio.c_iflag & IXOFF) ? 1 : 0;
    dcb.XonChar = static_cast<char>(tio.c_cc[VSTART]);
    dcb.XoffChar = static_cast<char>(tio.c_cc[VSTOP]);
    return true;
}

bool setState(HANDLE handle, const DCB& dcb) {
    PosixPort* port = portOf(handle);
    if (!port) return fail(EBADF);
    speed_t speed;
    if (!speedCodeOf(dcb.BaudRate, speed) || dcb.ByteSize < 5 || dcb.ByteSize > 8 ||
        dcb.Parity > SPACEPARITY || dcb.StopBits > TWOSTOPBITS)
        return fail(EINVAL);
    if (port->line) {
        port->line->configure(dcb);
        port->dcb = dcb;
        return true;
    }
    termios tio{};
    if (tcgetattr(port->fd, &tio) != 0) return failWithErrno();

    // Always raw: the controller's frames are binary and must pass untouched.
    tio.c_iflag &=
        ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= CLOCAL | CREAD;
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    tio.c_cflag |= kSizes[dcb.ByteSize - 5];
    switch (dcb.Parity) {
    case ODDPARITY:
        tio.c_cflag |= PARENB | PARODD;
        break;
    case EVENPARITY:
        tio.c_cflag |= PARENB;
        break;
    case MARKPARITY:
        tio.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case SPACEPARITY:
        tio.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    if (dcb.StopBits != ONESTOPBIT) tio.c_cflag |= CSTOPB;
    if (dcb.fParity) tio.c_iflag |= INPCK;
    if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) tio.c_cflag |= CRTSCTS;
    if (dcb.fOutX) tio.c_iflag |= IXON;
    if (dcb.fInX) tio.c_iflag |= IXOFF;
    tio.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
    tio.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    if (tcsetattr(port->fd, TCSANOW, &tio) != 0) return failWithErrno();
    applyModemLines(port->fd, dcb);
    port->dcb = dcb;
    return true;
}

bool getTimeouts(HANDLE handle, COMMTIMEOUTS& timeouts) {
    PosixPort* port = portOf(handle);
    if (!port) return fail(EBADF);
    timeouts = port->timeouts;
    return true;
}

bool setTimeouts(HANDLE handle, const COMMTIMEOUTS& timeouts) {
    PosixPort* port = portOf(handle);
    if (!port) return fail(EBADF);
    port->timeouts = timeouts;
    return true;
}

bool setQueueSizes(HANDLE handle, DWORD, DWORD) {
    // The tty layer sizes its own queues; the request is accepted as a hint.
    return portOf(handle) ? true : fail(EBADF);
}

bool readPort(HANDLE handle, void* buffer, DWORD wanted, DWORD& got) {
    got = 0;
    PosixPort* port = portOf(handle);
    if (!port) return fail(EBADF);
    if (wanted == 0) return true;
    auto* out = static_cast<std::uint8_t*>(buffer);
    const COMMTIMEOUTS& t = port->timeouts;

    auto take = [&]() -> bool {
        long n = takeQueued(*port, out + got, wanted - got);
        if (n < 0) return false;
        got += static_cast<DWORD>(n);
        return true;
    };

    // MAXDWORD / 0 / 0: return at once with whatever is queued.
    if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
        t.ReadTotalTimeoutConstant == 0)
        return take();

    // MAXDWORD / MAXDWORD / c: what is queued at once, else the first byte to arrive
    // within c ms together with whatever came with it.
    if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
        t.ReadTotalTimeoutConstant != 0 && t.ReadTotalTimeoutConstant != MAXDWORD) {
        if (!take()) return false;
        const auto deadline = Clock::now() + std::chrono::milliseconds(t.ReadTotalTimeoutConstant);
        while (got == 0) {
            Wait wait = waitReadable(*port, &deadline);
            if (wait == Wait::Failed) return false;
            if (wait == Wait::TimedOut) return true;
            if (!take()) return false;
        }
        return true;
    }

    // General rule: a total limit of multiplier × wanted + constant (none when both are
    // 0) and an interval limit between bytes once the first has arrived (none when 0).
    const std::uint64_t totalMs =
        std::uint64_t(t.ReadTotalTimeoutMultiplier) * wanted + t.ReadTotalTimeoutConstant;
    const bool hasTotal = totalMs != 0;
    const Clock::time_point totalDeadline =
        Clock::now() + std::chrono::milliseconds(hasTotal ? totalMs : 0);
    for (;;) {
        if (!take()) return false;
        if (got == wanted) return true;
        Clock::time_point deadline = totalDeadline;
        bool limited = hasTotal;
        if (got > 0 && t.ReadIntervalTimeout != 0 && t.ReadIntervalTimeout != MAXDWORD) {
            auto interval = Clock::now() + std::chrono::milliseconds(t.ReadIntervalTimeout);
            if (!limited || interval < deadline) deadline = interval;
            limited = true;
        }
        Wait wait = waitReadable(*port, limited ? &deadline : nullptr);
        if (wait == Wait::Failed) return false;
        if (wait == Wait::TimedOut) return true;
    }
}

bool writePort(HANDLE handle, const void* data, DWORD length, DWORD& written) {
    written = 0;
    PosixPort* port = portOf(handle);
    if (!port) return fail(EBADF);
    if (port->line) {
        if (!port->line->transmit(static_cast<const std::uint8_t*>(data), length)) return fail(EIO);
        written = length;
        return true;
    }
    const COMMTIMEOUTS& t = port->timeouts;
    const std::uint64_t totalMs =
        std::uint64_t(t.WriteTotalTimeoutMultiplier) * length + t.WriteTotalTimeoutConstant;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(totalMs);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (written < length) {
        ssize_t n = ::write(port->fd, bytes + written, length - written);
        if (n > 0) {
            written += static_cast<DWORD>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return failWithErrno();
        pollfd entry{port->fd, POLLOUT, 0};
        int ready = poll(&entry, 1, totalMs ? remainingMs(&deadline) : -1);
        if (ready == 0) return true; // time-out: the caller sees the short count
        if (ready < 0 && errno != EINTR) return failWithErrno();
        if (ready > 0 && !(entry.revents & POLLOUT) && hangUpBits(entry.revents)) return fail(EIO);
    }
    return true;
}

bool queuedInput(HANDLE handle, DWORD& bytes) {
    PosixPort* port = portOf(handle);
    if (!port) return fail(EBADF);
    int queued = 0;
    if (port->line)
        queued = static_cast<int>(port->line->queued());
    else if (ioctl(port->fd, FIONREAD, &queued) != 0)
        return failWithErrno();
    bytes = static_cast<DWORD>(queued) + static_cast<DWORD>(port->aheadEnd - port->aheadStart);
    return true;
}

bool purgePort(HANDLE handle, DWORD flags) {
    PosixPort* port = portOf(handle);
    if (!port) return fail(EBADF);
    bool input = flags & (PURGE_RXABORT | PURGE_RXCLEAR);
    bool output = flags & (PURGE_TXABORT | PURGE_TXCLEAR);
    if (input) port->aheadStart = port->aheadEnd = 0;
    if (port->line) {
        if (input) port->line->clearInput();
        return true; // a line's output is gone as soon as it is written
    }
    int queue = input && output ? TCIOFLUSH : input ? TCIFLUSH : output ? TCOFLUSH : -1;
    if (queue >= 0 && tcflush(port->fd, queue) != 0) return failWithErrno();
    return true;
}

bool flushPort(HANDLE handle) {
    PosixPort* port = portOf(handle);
    if (!port) return fail(EBADF);
    if (port->line) return true;
    return tcdrain(port->fd) == 0 ? true : failWithErrno();
}

bool escapeFunction(HANDLE handle, DWORD function) {
    PosixPort* port = portOf(handle);
    if (!port) return fail(EBADF);
    if (port->line) return function >= SETXOFF && function <= CLRBREAK ? true : fail(EINVAL);
    int line = 0;
    int result = 0;
    switch (function) {
    case SETXOFF:
        result = tcflow(port->fd, TCOOFF);
        break;
    case SETXON:
        result = tcflow(port->fd, TCOON);
        break;
    case SETRTS:
        line = TIOCM_RTS;
        result = ioctl(port->fd, TIOCMBIS, &line);
        break;
    case CLRRTS:
        line = TIOCM_RTS;
        result = ioctl(port->fd, TIOCMBIC, &line);
        break;
    case SETDTR:
        line = TIOCM_DTR;
        result = ioctl(port->fd, TIOCMBIS, &line);
        break;
    case CLRDTR:
        line = TIOCM_DTR;
        result = ioctl(port->fd, TIOCMBIC, &line);
        break;
    case RESETDEV:
        return true; // meaningful for printers only
    case SETBREAK:
        result = ioctl(port->fd, TIOCSBRK);
        break;
    case CLRBREAK:
        result = ioctl(port->fd, TIOCCBRK);
        break;
    default:
        return fail(EINVAL);
    }
    return result == 0 ? true : failWithErrno();
}

bool modemStatus(HANDLE handle, DWORD& status) {
    PosixPort* port = portOf(handle);
    if (!port) return fail(EBADF);
    int lines = 0;
    if (port->line) {
        status = 0; // no modem lines
        return true;
    }
    if (ioctl(port->fd, TIOCMGET, &lines) != 0) return failWithErrno();
    status = ((lines & TIOCM_CTS) ? MS_CTS_ON : 0) | ((lines & TIOCM_DSR) ? MS_DSR_ON : 0) |
             ((lines & TIOCM_RI) ? MS_RING_ON : 0) | ((lines & TIOCM_CD) ? MS_RLSD_ON : 0);
    return true;
}

bool getEventMask(HANDLE handle, DWORD& mask) {
    PosixPort* port = portOf(handle);
    if (!port) return fail(EBADF);
    mask = port->eventMask.load();
    return true;
}

bool setEventMask(HANDLE handle, DWORD mask) {
    PosixPort* port = portOf(handle);
    if (!port) return fail(EBADF);
    port->eventMask.store(mask);
    port->maskGeneration.fetch_add(1); // ends a wait in progress, as on Windows
    return true;
}

bool waitEvent(HANDLE handle, DWORD& events) {
    events = 0;
    PosixPort* port = portOf(handle);
    if (!port) return fail(EBADF);
    const unsigned generation = port->maskGeneration.load();
    DWORD mask = port->eventMask.load();
    if (mask == 0) return fail(EINVAL);
    if (port->line) {
        // Nothing happens on such a line during a wait: only what is there now counts.
        if ((mask & EV_RXCHAR) && (port->aheadStart != port->aheadEnd || port->line->queued()))
            events = EV_RXCHAR;
        if (events) return true;
        return fail(port->line->hungUp() ? EIO : ETIMEDOUT);
    }

    DWORD modem = 0;
    const bool watchModem = mask & (EV_CTS | EV_DSR | EV_RLSD | EV_RING);
    if (watchModem && !modemStatus(handle, modem)) return false;
    int outputQueued = 0;
    ioctl(port->fd, TIOCOUTQ, &outputQueued);

    constexpr int kPassMs = 20; // how soon a changed mask or a modem line is noticed
    for (;;) {
        if (port->maskGeneration.load() != generation) return true;
        if ((mask & EV_RXCHAR) && port->aheadStart != port->aheadEnd) events |= EV_RXCHAR;
        pollfd entry{port->fd, static_cast<short>((mask & EV_RXCHAR) ? POLLIN : 0), 0};
        int ready = poll(&entry, 1, events ? 0 : kPassMs);
        if (ready < 0 && errno != EINTR) return failWithErrno();
        if (ready > 0 && hangUpBits(entry.revents)) {
            int queued = 0;
            ioctl(port->fd, FIONREAD, &queued);
            if (queued == 0 && port->aheadStart == port->aheadEnd) return fail(EIO);
        }
        if (ready > 0 && (entry.revents & POLLIN)) events |= EV_RXCHAR;
        if (!events && lineHungUp(port->fd)) return fail(EIO);
        if (watchModem) {
            DWORD now = 0;
            if (!modemStatus(handle, now)) return false;
            DWORD changed = now ^ modem;
            if ((mask & EV_CTS) && (changed & MS_CTS_ON)) events |= EV_CTS;
            if ((mask & EV_DSR) && (changed & MS_DSR_ON)) events |= EV_DSR;
            if ((mask & EV_RLSD) && (changed & MS_RLSD_ON)) events |= EV_RLSD;
            if ((mask & EV_RING) && (changed & MS_RING_ON)) events |= EV_RING;
            modem = now;
        }
        if (mask & EV_TXEMPTY) {
            int queued = 0;
            ioctl(port->fd, TIOCOUTQ, &queued);
            if (outputQueued > 0 && queued == 0) events |= EV_TXEMPTY;
            outputQueued = queued;
        }
        if (events) return true;
    }
}

bool hungUp(HANDLE handle) {
    PosixPort* port = portOf(handle);
    return port && (port->line ? port->line->hungUp() : lineHungUp(port->fd));
}

bool requestLowLatency(HANDLE handle) {
#ifdef __linux__
    PosixPort* port = portOf(handle);
    if (!port) return false;
    serial_struct info{};
    if (ioctl(port->fd, TIOCGSERIAL, &info) != 0) return false;
    info.flags |= ASYNC_LOW_LATENCY;
    // Some drivers accept the call and drop the flag: only a read-back tells.
    if (ioctl(port->fd, TIOCSSERIAL, &info) != 0 || ioctl(port->fd, TIOCGSERIAL, &info) != 0)
        return false;
    return (info.flags & ASYNC_LOW_LATENCY) != 0;
#else
    (void)handle;
    return false;
#endif
}

void attachLine(const std::string& path, LineDriver* driver) {
    std::lock_guard lock(attachedLines().mutex);
    if (driver)
        attachedLines().byPath[path] = driver;
    else
        attachedLines().byPath.erase(path);
}

} // namespace kt::serial

#endif
