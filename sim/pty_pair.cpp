/*
 * Opens a pseudo-terminal pair, gives its slave side the settings of a new serial port and reports
 * what a client sets there later. The constructor either yields two open descriptors or throws
 * after closing what it had opened. Settings are read through the held slave descriptor, so they
 * are no longer available after hangUp.
 */
#include "pty_pair.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace kt::sim {
namespace {

// Builds its message from errno, so nothing that may change errno can come between the failed call
// and this one.
[[noreturn]] void raise(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

} // namespace

PtyPair::PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) raise("posix_openpt");
    char name[128] = {};
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name, sizeof name) != 0) {
        // The destructor does not run when a constructor throws, so the master is closed here.
        // errno is saved because close may overwrite it.
        int error = errno;
        ::close(master_);
        errno = error;
        raise("pseudo-terminal setup");
    }
    slavePath_ = name;
    heldSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (heldSlave_ < 0) {
        int error = errno;
        ::close(master_);
        errno = error;
        raise("open pseudo-terminal slave");
    }
    // Where a freshly plugged serial port starts (what `stty sane` leaves): line editing,
    // echo, XON/XOFF and CR/NL translation on, so only the client's own set-up makes the
    // line fit for binary frames.
    termios tio{};
    // Read first so that the fields not set below, such as the control characters, keep the
    // terminal's own values.
    tcgetattr(heldSlave_, &tio);
    tio.c_iflag = BRKINT | ICRNL | IMAXBEL | IXON | IUTF8;
    tio.c_oflag = OPOST | ONLCR;
    tio.c_lflag = ISIG | ICANON | IEXTEN | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE;
    tio.c_cflag = (tio.c_cflag & ~(CSIZE | PARENB | CSTOPB | CRTSCTS)) | CS8 | CREAD | HUPCL;
    cfsetispeed(&tio, B19200);
    cfsetospeed(&tio, B19200);
    tcsetattr(heldSlave_, TCSANOW, &tio);
    // Non-blocking, so a read with no data waiting returns at once instead of stalling its thread.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
    hangUp();
}

// Setting both descriptors to -1 makes a second call, such as the destructor's, harmless.
void PtyPair::hangUp() {
    if (heldSlave_ >= 0) ::close(heldSlave_);
    if (master_ >= 0) ::close(master_);
    heldSlave_ = master_ = -1;
}

bool PtyPair::lineSettings(termios& out) const {
    return tcgetattr(heldSlave_, &out) == 0;
}

unsigned PtyPair::baudRate() const {
    termios tio{};
    if (!lineSettings(tio)) return 0;
    // The B constants are codes that need not equal the rate, hence the table. A speed outside it
    // counts as unknown.
    switch (cfgetospeed(&tio)) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    default:
        return 0;
    }
}

} // namespace kt::sim
